// Ring perception: every simple cycle of the part that holds atom 0 (up to 40 atoms),
// ring systems of rings that share atoms, and each atom's smallest ring size.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "yarbel/molecule.h"

namespace yarbel {
namespace {

constexpr int kMaxRings = 250;
constexpr size_t kRingBufferBytes = 5000;
constexpr size_t kLongestStoredRing = 40;

struct RingSearch {
  PerceivedMolecule* m;
  std::vector<std::string> rings;  // atom numbers (index + 1) in ring order
  size_t bufferUsed = 0;
  std::vector<uint8_t> path;
  bool onPath[kMaxAtoms] = {};
  bool failed = false;

  void AddRing(size_t from) {
    std::string ring;
    for (size_t i = from; i < path.size(); ++i) ring.push_back(static_cast<char>(path[i] + 1));
    if (ring.size() > kLongestStoredRing) return;
    const std::string twice = ring + ring;
    const std::string reversed(twice.rbegin(), twice.rend());
    for (const std::string& stored : rings) {
      if (stored.size() != ring.size()) continue;
      if (twice.find(stored) != std::string::npos || reversed.find(stored) != std::string::npos) return;
    }
    if (bufferUsed + ring.size() + 1 > kRingBufferBytes) {
      failed = true;
      return;
    }
    bufferUsed += ring.size() + 1;
    rings.push_back(std::move(ring));
  }

  void Walk(int a, int parent) {
    const PerceivedAtom& atom = m->atoms[a];
    for (int i = 0; i < atom.neighbourCount && !failed; ++i) {
      const int n = atom.neighbours[i];
      if (n == parent) continue;
      path.push_back(static_cast<uint8_t>(a));
      onPath[a] = true;
      if (onPath[n]) {
        if (rings.size() >= kMaxRings) {
          failed = true;
        } else {
          const auto at = std::find(path.begin(), path.end(), static_cast<uint8_t>(n));
          AddRing(static_cast<size_t>(at - path.begin()));
        }
      } else {
        Walk(n, a);
      }
      path.pop_back();
      onPath[a] = false;
    }
  }
};

}  // namespace

int PerceiveRings(PerceivedMolecule* m) {
  if (m->atomCount > kMaxAtoms - 1 || m->atomCount < 0) return -69;
  for (int a = 0; a < m->atomCount; ++a) {
    m->atoms[a].ringSystem = 0;
    m->atoms[a].ringSize = 0;
  }
  m->ringCount = 0;
  m->ringSystemCount = 0;
  if (m->atomCount == 0) return 0;
  for (int a = 0; a < m->atomCount; ++a) {
    for (int i = 0; i < m->atoms[a].neighbourCount; ++i) {
      if (m->atoms[a].neighbours[i] >= m->atomCount) return -1;
    }
  }
  RingSearch search;
  search.m = m;
  search.Walk(0, -1);
  if (search.failed) return -1;
  std::vector<std::string>& rings = search.rings;
  std::stable_sort(rings.begin(), rings.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  for (const std::string& ring : rings) {
    if (ring.size() >= kLongestStoredRing) return -1;
    for (char c : ring) m->atoms[static_cast<uint8_t>(c) - 1].ringSize = static_cast<uint8_t>(ring.size());
  }
  // Ring systems: rings sharing an atom take one label, spread until nothing changes.
  std::vector<int> label(rings.size(), 0);
  const auto share = [&](size_t a, size_t b) {
    return rings[a].find_first_of(rings[b]) != std::string::npos;
  };
  int labels = 0;
  for (size_t first = 0; first < rings.size(); ++first) {
    if (label[first] != 0) continue;
    label[first] = ++labels;
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t a = 0; a < rings.size(); ++a) {
        if (label[a] == 0) continue;
        for (size_t b = 0; b < rings.size(); ++b) {
          if (label[b] == 0 && share(a, b)) {
            label[b] = label[a];
            changed = true;
          }
        }
      }
    }
  }
  for (size_t r = 0; r < rings.size(); ++r) {
    for (char c : rings[r]) m->atoms[static_cast<uint8_t>(c) - 1].ringSystem = static_cast<uint8_t>(label[r]);
  }
  // Every simple cycle of up to 40 atoms through an atom is among the stored rings, so the
  // smallest ring through an atom is the shortest stored ring that holds it.
  for (const std::string& ring : rings) {
    for (char c : ring) {
      uint8_t& size = m->atoms[static_cast<uint8_t>(c) - 1].ringSize;
      size = std::min<uint8_t>(size, static_cast<uint8_t>(ring.size()));
    }
  }
  m->ringCount = static_cast<int16_t>(rings.size());
  m->ringSystemCount = static_cast<int16_t>(labels);
  return 0;
}

}  // namespace yarbel
