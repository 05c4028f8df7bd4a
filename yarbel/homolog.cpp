// Homolog variants of a query structure and their look-up in the hash database.

#include "yarbel/homolog.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <unistd.h>

#include "platform/files.h"
#include "yarbel/structure_hash.h"
#include "yarbel/uvector_database.h"

namespace yarbel {

HomologOptions::HomologOptions() {
  // The first index is the line number in the options file, so rows 0 and 1 are filled here too
  // although no edit reads them.
  for (auto& line : flags) std::fill(std::begin(line), std::end(line), true);
  flags[17][2] = false;
  lastFlag = true;
}

// The constructor switches nearly everything on, so each flag has to be cleared again here.
HomologOptions HomologOptions::NoneSet() {
  HomologOptions o;
  for (auto& line : o.flags) std::fill(std::begin(line), std::end(line), false);
  o.lastFlag = false;
  return o;
}

namespace {

// Shared by all searches in the process. GenerateHomologCandidates reads the file into it first
// and then works from it.
HomologOptions gOptions;

bool Is(const PerceivedAtom& a, const char* symbol) { return std::strcmp(a.symbol, symbol) == 0; }

// The ringSize test only means something after ring perception, so the molecule must have been
// perceived with rings.
bool IsChainMethylene(const PerceivedAtom& a) {
  return Is(a, "C") && a.neighbourCount == 2 && a.hydrogens == 2 && a.ringSize == 0;
}
bool IsMethyl(const PerceivedAtom& a) { return Is(a, "C") && a.neighbourCount == 1 && a.hydrogens == 3; }

// Atoms beyond the limit are dropped silently, so the lists keep the lowest-numbered sites.
void Push(std::vector<int>& list, size_t limit, int atom) {
  if (list.size() < limit) list.push_back(atom);
}

// A capital T anywhere in the word sets the flag: "T" and "True" do, while "true", "F" and a
// missing value do not.
bool IsSet(const std::string& value) { return value.find('T') != std::string::npos; }

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

using Edit = bool (*)(PerceivedMolecule&, int);

struct Variant {
  HomologCandidate candidate;
  std::unique_ptr<PerceivedMolecule> molecule;  // kept only where a later pass edits it again
};

// Binomial coefficient for k of 1 to 3. The guards matter because m is unsigned and m - 1 would
// wrap at 0. For m = 5 the results are 5, 10 and 10.
uint64_t Choose(uint64_t m, int k) {
  if (k == 1) return m;
  if (k == 2) return m > 1 ? m * (m - 1) / 2 : 0;
  return m > 2 ? m * (m - 1) * (m - 2) / 6 : 0;
}

class CandidateList {
 public:
  // The cap counts variants as they are generated, before equal keys collapse, and over both
  // passes of a search. The unedited query is not counted.
  explicit CandidateList(size_t cap) : cap_(cap) {}

  std::vector<Variant> list;
  bool failed = false;

  // A copy of `base` with the edit at every combination of 1, 2 and 3 sites, as the flags
  // ask; each batch sorted by key with equal keys collapsed.
  void AtSiteCombinations(const PerceivedMolecule& base, Edit edit, const std::vector<int>& sites, const bool* flags,
                          bool keepMolecules) {
    for (int size = 1; size <= 3 && !failed; ++size) {
      if (!flags[size - 1]) continue;
      const uint64_t count = Choose(sites.size(), size);
      if (count == 0) continue;
      // Tested before any variant is built, so an oversized request costs nothing. With 150 sites,
      // triples alone are 150 * 149 * 148 / 6 = 551300, far above the default cap of 20000.
      if (made_ + count > cap_) {
        failed = true;
        return;
      }
      made_ += count;
      std::vector<Variant> batch;
      batch.reserve(static_cast<size_t>(count));
      std::vector<int> pick(static_cast<size_t>(size));
      for (size_t i = 0; i < static_cast<size_t>(size); ++i) pick[i] = static_cast<int>(i);
      const int m = static_cast<int>(sites.size());
      while (true) {
        // A fresh list for each combination, holding atom indexes taken from the site list; pick
        // holds only positions in that list.
        std::vector<int> at(pick.size());
        for (size_t i = 0; i < pick.size(); ++i) at[i] = sites[static_cast<size_t>(pick[i])];
        AddVariant(batch, base, edit, at, keepMolecules);
        if (failed) return;
        // Position i can rise no further than m - size + i. For m = 4 and size = 3 the picks run 0
        // 1 2, 0 1 3, 0 2 3, 1 2 3, and then every position is at its limit and the loop ends.
        int i = size - 1;  // next combination in lexicographic order
        while (i >= 0 && pick[static_cast<size_t>(i)] == m - size + i) --i;
        if (i < 0) break;
        ++pick[static_cast<size_t>(i)];
        for (int j = i + 1; j < size; ++j) pick[static_cast<size_t>(j)] = pick[static_cast<size_t>(j - 1)] + 1;
      }
      // This collapses within one batch only; equal keys from different batches stay until
      // GenerateHomologCandidates sorts the whole list.
      SortAndCollapse(batch);
      for (Variant& v : batch) list.push_back(std::move(v));
    }
  }

  // One copy of `base` with the edit at every site, in list order.
  void AtAllSites(const PerceivedMolecule& base, Edit edit, const std::vector<int>& sites) {
    if (made_ + 1 > cap_) {
      failed = true;
      return;
    }
    ++made_;
    AddVariant(list, base, edit, sites, false);
  }

  // Sorting first brings equal keys together, which std::unique needs. The sort is stable, so the
  // variant generated first survives, and its eigenvalues are the ones later compared with the
  // database.
  static void SortAndCollapse(std::vector<Variant>& v) {
    std::stable_sort(v.begin(), v.end(),
                     [](const Variant& a, const Variant& b) { return a.candidate.key < b.candidate.key; });
    v.erase(std::unique(v.begin(), v.end(),
                        [](const Variant& a, const Variant& b) { return a.candidate.key == b.candidate.key; }),
            v.end());
  }

 private:
  size_t cap_;
  uint64_t made_ = 0;

  // False only when memory ran out (the variant is dropped then, and the search fails).
  bool Hash(const PerceivedMolecule& m, Variant& v, bool keepMolecule) {
    // Hashing runs on a separate copy, and it is this copy, as the hash call leaves it, that a
    // later pass edits.
    auto copy = std::make_unique<PerceivedMolecule>(m);
    HashRecord record;
    const int hashed = ComputeStructureHash(*copy, v.candidate.eigenvalues, record);
    if (hashed == -69) return false;
    // A variant that cannot be hashed is no error: it stays in the list with key 0, and all such
    // variants collapse into one.
    v.candidate.key = hashed == 1 ? record.key : 0;
    if (keepMolecule) v.molecule = std::move(copy);
    return true;
  }

  // Applies the edit to one copy of the base at each site in turn. A site whose condition fails is
  // passed over and the variant is still added. The site list is taken by value because it is
  // renumbered on the way.
  void AddVariant(std::vector<Variant>& into, const PerceivedMolecule& base, Edit edit, std::vector<int> at,
                  bool keepMolecule) {
    auto m = std::make_unique<PerceivedMolecule>(base);
    for (size_t i = 0; i < at.size(); ++i) {
      if (!edit(*m, at[i])) continue;
      // With sites 4, 7 and 9, removing atom 4 turns the other two into 6 and 8. Without this the
      // next edit would hit the wrong atom.
      for (size_t j = i + 1; j < at.size(); ++j) {  // an atom was removed: later sites move down
        if (at[j] > at[i]) --at[j];
      }
    }
    Variant v;
    if (!Hash(*m, v, keepMolecule)) {
      failed = true;
      return;
    }
    into.push_back(std::move(v));
  }
};

bool AppendCarbon(PerceivedMolecule& m, int hydrogens, int& added) {
  // Both limits are tested before anything changes, so a caller that gets false can return with
  // the molecule untouched.
  if (m.atomCount >= kMaxAtoms || m.bondCount >= 175) return false;
  added = m.atomCount++;
  PerceivedAtom& c = m.atoms[added];
  c = PerceivedAtom{};
  SetElement(c, "C");
  c.hydrogens = static_cast<int8_t>(hydrogens);
  // One more bond is right for both callers: a methyl adds one, and a CH2 put into a bond replaces
  // one bond by two. The caller has to fill in the neighbour lists.
  ++m.bondCount;
  ++m.carbonCount;
  return true;
}

// Changes one end of a bond only, so callers handle the other end themselves. With `single` unset
// the slot keeps its old bond type.
void Relink(PerceivedAtom& atom, int from, int to, bool single) {
  for (int i = 0; i < atom.neighbourCount; ++i) {
    if (atom.neighbours[i] != from) continue;
    atom.neighbours[i] = static_cast<uint8_t>(to);
    if (single) atom.bondTypes[i] = 1;
    return;
  }
}

}  // namespace

int ReadHomologOptions(const std::string& path) {
  const std::optional<std::string> text = platform::ReadWholeFile(path);
  // Returning before gOptions is touched is what keeps the previous options in force.
  if (!text) return kDamaged;
  std::istringstream in(*text);
  HomologOptions read = HomologOptions::NoneSet();  // what the file does not set is not set
  std::string line;
  for (int number = 1; number <= 20 && std::getline(in, line); ++number) {
    // The first line is skipped whatever it holds.
    if (number == 1) continue;
    if (line.size() > 511) line.resize(511);
    std::vector<std::string> values;
    // Only words after the first semicolon count; a line without one gives no values, so its flags
    // end up off. "CH2; T F T" gives the three values T, F and T.
    const size_t semicolon = line.find(';');
    if (semicolon != std::string::npos) {
      size_t at = semicolon + 1;
      while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string::npos) break;
        // When no blank follows the last word, find_first_of returns npos and the minimum turns
        // that into the end of the line.
        const size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        values.push_back(line.substr(start, end - start));
        at = end;
      }
    }
    const auto value = [&](size_t i) { return i < values.size() ? values[i] : std::string(); };
    if (number <= 17) {
      const size_t wanted = (number >= 9 && number <= 16) ? 1 : 3;
      for (size_t i = 0; i < 3; ++i) read.flags[number][i] = i < wanted && IsSet(value(i));
    } else if (number <= 19) {
      read.further[number - 18] = std::atoi(value(0).c_str());
    } else {
      read.lastFlag = IsSet(value(0));
    }
  }
  gOptions = read;
  return 1;
}

const HomologOptions& CurrentHomologOptions() { return gOptions; }
void ResetHomologOptions() { gOptions = HomologOptions(); }

std::string DefaultHomologOptionsPath() {
  char path[4096];
  // readlink writes no terminating NUL, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "HomologOpts.txt";
  std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  // Without a slash, npos + 1 wraps to 0 and the bare file name remains.
  return exe.substr(0, slash + 1) + "HomologOpts.txt";
}

std::vector<int> FindMethyleneChains(const PerceivedMolecule& m) {
  std::vector<int> chain;
  for (int a = 0; a < m.atomCount; ++a) {
    if (IsChainMethylene(m.atoms[a])) chain.push_back(a);
  }
  std::vector<int> sites;
  if (chain.size() >= 150) return sites;  // beyond the chain search
  const auto chainNeighbours = [&](int a) {
    int n = 0;
    for (int i = 0; i < m.atoms[a].neighbourCount; ++i) n += IsChainMethylene(m.atoms[m.atoms[a].neighbours[i]]);
    return n;
  };
  std::vector<bool> used(static_cast<size_t>(m.atomCount), false);
  for (int start : chain) {
    // Walks begin only at an end of a run, a CH2 with at most one CH2 neighbour, so one walk
    // covers the whole run.
    if (used[static_cast<size_t>(start)] || chainNeighbours(start) > 1) continue;
    int recorded = 0;
    for (int at = start; at >= 0;) {
      used[static_cast<size_t>(at)] = true;
      // Taking a CH2 out of an unbranched run, or adding one, gives the same structure wherever it
      // is done, and a combination has at most three sites, so three per run are enough. The walk
      // still goes on to mark the rest as used; otherwise the far end would start a second walk.
      if (recorded++ < 3) Push(sites, 150, at);
      int next = -1;
      for (int i = 0; i < m.atoms[at].neighbourCount && next < 0; ++i) {
        const int n = m.atoms[at].neighbours[i];
        if (IsChainMethylene(m.atoms[n]) && !used[static_cast<size_t>(n)]) next = n;
      }
      at = next;
    }
  }
  return sites;
}

void FindHomologSites(const PerceivedMolecule& m, HomologSites& s) {
  s = HomologSites{};
  s.chainMethylenes = FindMethyleneChains(m);
  for (int a = 0; a < m.atomCount; ++a) {
    const PerceivedAtom& atom = m.atoms[a];
    const auto neighbour = [&](int i) -> const PerceivedAtom& { return m.atoms[atom.neighbours[i]]; };
    if (IsMethyl(atom)) {
      const PerceivedAtom& n = neighbour(0);
      // A methyl on a CH2 is left out because lengthening there gives the same structure as
      // inserting at that CH2, which the chain sites cover.
      if (!(Is(n, "C") && n.neighbourCount == 2 && n.hydrogens == 2)) Push(s.lonelyMethyls, 150, a);
      Push(s.methyls, 150, a);
    }
    // The neighbour count is tested before neighbour(1) is read, since a hydroxyl oxygen has only
    // one entry.
    if (Is(atom, "O") && atom.neighbourCount == 2 && atom.hydrogens == 0 && Is(neighbour(0), "C") &&
        Is(neighbour(1), "C")) {
      if (atom.ringSize == 0 && neighbour(0).ringSize == 0 && neighbour(1).ringSize == 0) Push(s.chainEthers, 50, a);
      Push(s.ethers, 35, a);
    }
    if (Is(atom, "C") && atom.neighbourCount == 2 && atom.hydrogens == 1) {
      // Two neighbours and one hydrogen leave a carbon one valence for a double or aromatic bond,
      // so these are unsaturated CH groups, not saturated branch points.
      Push(atom.ringSize != 0 ? s.ringMethines : s.chainMethines, 150, a);
    }
    if (Is(atom, "O") && atom.hydrogens == 1) Push(s.hydroxyls, 40, a);
    if (Is(atom, "N") && atom.hydrogens == 2) Push(s.aminos, 25, a);
    if (Is(atom, "Cl")) Push(s.chlorines, 25, a);
    if (Is(atom, "Br")) Push(s.bromines, 25, a);
    if (Is(atom, "I")) Push(s.iodines, 25, a);
  }
}

bool RemoveMethylene(PerceivedMolecule& m, int s) {
  PerceivedAtom& atom = m.atoms[s];
  if (!(Is(atom, "C") && atom.hydrogens == 2 && atom.ringSize == 0 && atom.neighbourCount >= 2)) return false;
  const int a = atom.neighbours[0], b = atom.neighbours[1];
  // Bonds a and b directly to each other: a-s-b becomes a-b.
  Relink(m.atoms[a], s, b, false);  // each keeps its own bond type
  Relink(m.atoms[b], s, a, false);
  // Takes a and b off the atom's own list before RemoveAtom runs. They have already got a new bond
  // in place of the old one, so they must not gain a hydrogen as well.
  for (int i = 2; i < atom.neighbourCount; ++i) atom.neighbours[i - 2] = atom.neighbours[i];
  atom.neighbourCount = static_cast<int8_t>(atom.neighbourCount - 2);
  RemoveAtom(m, s);
  --m.carbonCount;
  return true;
}

bool InsertMethylene(PerceivedMolecule& m, int s) {
  if (!(Is(m.atoms[s], "C") && m.atoms[s].hydrogens >= 2 && m.atoms[s].neighbourCount >= 1)) return false;
  int c;
  if (!AppendCarbon(m, 2, c)) return false;
  PerceivedAtom& atom = m.atoms[s];
  // Read before slot 0 is overwritten, as the new carbon goes between the site and this first
  // neighbour.
  const int first = atom.neighbours[0];
  atom.neighbours[0] = static_cast<uint8_t>(c);
  atom.bondTypes[0] = 1;
  Relink(m.atoms[first], s, c, true);
  PerceivedAtom& added = m.atoms[c];
  added.neighbourCount = 2;
  added.neighbours[0] = static_cast<uint8_t>(s);
  added.neighbours[1] = static_cast<uint8_t>(first);
  added.bondTypes[0] = added.bondTypes[1] = 1;
  // False tells AddVariant that no atom was removed. The new carbon sits at the end of the table,
  // so the remaining site indexes still hold.
  return false;
}

bool RemoveMethyl(PerceivedMolecule& m, int s) {
  const PerceivedAtom& atom = m.atoms[s];
  if (!(IsMethyl(atom) && atom.ringSize == 0)) return false;
  RemoveAtom(m, s);  // the neighbour gains the hydrogen
  --m.carbonCount;
  return true;
}

bool AddMethyl(PerceivedMolecule& m, int s) {
  // The free neighbour slot is checked before AppendCarbon, because a failure after it would leave
  // an unbonded carbon behind.
  if (m.atoms[s].hydrogens < 1 || m.atoms[s].neighbourCount >= kMaxNeighbours) return false;
  int c;
  if (!AppendCarbon(m, 3, c)) return false;
  PerceivedAtom& atom = m.atoms[s];
  atom.neighbours[atom.neighbourCount] = static_cast<uint8_t>(c);
  atom.bondTypes[atom.neighbourCount] = 1;
  ++atom.neighbourCount;
  --atom.hydrogens;
  PerceivedAtom& added = m.atoms[c];
  added.neighbourCount = 1;
  added.neighbours[0] = static_cast<uint8_t>(s);
  added.bondTypes[0] = 1;
  return false;
}

namespace {
// Swaps the element in place and leaves the bonds alone. A negative hydrogen count keeps the
// present one, as the halogen swaps need. The result is false because no atom goes away.
bool Become(PerceivedMolecule& m, int s, const char* symbol, int hydrogens) {
  SetElement(m.atoms[s], symbol);
  if (hydrogens >= 0) m.atoms[s].hydrogens = static_cast<int8_t>(hydrogens);
  return false;
}
}  // namespace

bool OxygenToMethylene(PerceivedMolecule& m, int s) { return Become(m, s, "C", 2); }
bool HydroxylToAmino(PerceivedMolecule& m, int s) { return Become(m, s, "N", 2); }
bool AminoToHydroxyl(PerceivedMolecule& m, int s) { return Become(m, s, "O", 1); }
bool HalogenToBromine(PerceivedMolecule& m, int s) { return Become(m, s, "Br", -1); }
bool BromineToChlorine(PerceivedMolecule& m, int s) { return Become(m, s, "Cl", -1); }
bool BromineToIodine(PerceivedMolecule& m, int s) { return Become(m, s, "I", -1); }

bool EigenvaluesAgree(const std::vector<double>& c, const std::vector<double>& s) {
  if (c.size() != s.size()) return false;
  const double zero = static_cast<double>(0.004f), relative = static_cast<double>(0.0004f);
  for (size_t i = 0; i < c.size(); ++i) {
    // Near zero the relative test below would divide by a tiny sum, so two values both under 0.004
    // in size count as equal.
    if (std::fabs(s[i]) < zero && std::fabs(c[i]) < zero) continue;
    // The difference is measured against the sum, so about 0.08 percent of the value is allowed.
    // For 2.000 and 2.001 the ratio is 0.00025 and passes; for 2.000 and 2.004 it is about 0.001
    // and fails. The negated form also rejects NaN.
    if (!(std::fabs((s[i] - c[i]) / (s[i] + c[i])) < relative)) return false;
  }
  return true;
}

int GenerateHomologCandidates(const PerceivedMolecule& query, const HomologSearch& search,
                              std::vector<HomologCandidate>& out) {
  // Cleared first and filled only at the end, so a cancelled or failed run hands back an empty
  // list.
  out.clear();
  try {
    // The result is ignored on purpose of the fallback: if the file cannot be opened, the options
    // already in force are used.
    ReadHomologOptions(search.optionsPath);
    const HomologOptions& o = gOptions;
    CandidateList c(search.candidateCap);
    {
      // The unedited query is the first candidate, so the search also finds the structure itself.
      // Without a key for it there is no search at all.
      Variant self;
      auto m = std::make_unique<PerceivedMolecule>(query);
      HashRecord record;
      const int hashed = ComputeStructureHash(*m, self.candidate.eigenvalues, record);
      if (hashed == -69) return -69;
      if (hashed != 1) return 0;
      self.candidate.key = record.key;
      c.list.push_back(std::move(self));
    }
    HomologSites s;
    FindHomologSites(query, s);
    const auto any = [&](int line) { return o.flags[line][0] || o.flags[line][1] || o.flags[line][2]; };
    const auto combinations = [&](int line, Edit edit, const std::vector<int>& sites, bool keep = false) {
      if (any(line) && !sites.empty()) c.AtSiteCombinations(query, edit, sites, o.flags[line], keep);
    };
    const auto allSites = [&](int line, Edit edit, const std::vector<int>& sites) {
      if (o.flags[line][0] && !sites.empty()) c.AtAllSites(query, edit, sites);
    };
    combinations(2, RemoveMethylene, s.chainMethylenes);
    combinations(3, InsertMethylene, s.chainMethylenes);
    combinations(4, InsertMethylene, s.lonelyMethyls);
    combinations(5, RemoveMethyl, s.methyls);
    const size_t ringMethylsFrom = c.list.size();
    combinations(6, AddMethyl, s.ringMethines, any(17));
    const size_t ringMethylsTo = c.list.size();
    combinations(7, AddMethyl, s.chainMethines);
    combinations(8, OxygenToMethylene, s.ethers);
    allSites(9, OxygenToMethylene, s.ethers);
    allSites(10, OxygenToMethylene, s.chainEthers);
    allSites(11, HydroxylToAmino, s.hydroxyls);
    allSites(12, AminoToHydroxyl, s.aminos);
    allSites(13, HalogenToBromine, s.chlorines);
    allSites(14, BromineToChlorine, s.bromines);
    allSites(15, BromineToIodine, s.bromines);
    allSites(16, HalogenToBromine, s.iodines);
    if (c.failed) return -69;

    // Second pass: a CH2 next to the lonely methyls of every ring-methylated variant,
    // bounded in time.
    if (any(17) && ringMethylsTo > ringMethylsFrom) {
      const auto now = search.milliseconds ? search.milliseconds : std::function<int64_t()>(SteadyMilliseconds);
      const int64_t began = now();
      const size_t total = ringMethylsTo - ringMethylsFrom;
      for (size_t k = 0; k < total; ++k) {
        if (!ReportProgress(search.progress, k, total, k == 0 ? "homolog search" : nullptr)) return 0;
        // Whole seconds are compared, so 10999 ms still goes on and 11000 ms stops. Stopping here
        // is not a failure: the variants made so far are used.
        if ((now() - began) / 1000 > 10) break;
        const PerceivedMolecule base = *c.list[ringMethylsFrom + k].molecule;
        HomologSites variantSites;
        // Sites are searched anew because the variant has atoms the query lacks. A methyl just
        // added to a ring carbon is lonely, so inserting a CH2 there makes an ethyl group.
        FindHomologSites(base, variantSites);
        if (!variantSites.lonelyMethyls.empty())
          c.AtSiteCombinations(base, InsertMethylene, variantSites.lonelyMethyls, o.flags[17], false);
        if (c.failed) return -69;
      }
    }
    // Collapses equal keys across all batches, so no key is looked up twice, and gives the
    // ascending key order in which hits are reported.
    CandidateList::SortAndCollapse(c.list);
    out.reserve(c.list.size());
    for (Variant& v : c.list) out.push_back(std::move(v.candidate));
    return 1;
  } catch (const std::bad_alloc&) {
    out.clear();
    return -69;
  }
}

int SearchHomologs(const char* hashPath, const char* eigenvaluePath, const StructureRecord* query,
                   const HomologSearch& search, size_t capacity, std::vector<HomologHit>& hits) {
  hits.clear();
  // The "e" in the mode asks for close-on-exec. The owning pointers close both files on every
  // return path.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> hash(std::fopen(hashPath, "rbe"), std::fclose);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> values(std::fopen(eigenvaluePath, "rbe"), std::fclose);
  if (!hash || !values) return kDamaged;
  auto m = std::unique_ptr<PerceivedMolecule>(new (std::nothrow) PerceivedMolecule);
  if (!m) return kDamaged;
  if (PerceiveRecord(query, kWithRings, m.get()) != 1) return 0;
  std::vector<HomologCandidate> candidates;
  const int generated = GenerateHomologCandidates(*m, search, candidates);
  if (generated != 1) return generated;
  int64_t hashSize = 0, valuesSize = 0;
  if (std::fseek(hash.get(), 0, SEEK_END) != 0 || (hashSize = std::ftell(hash.get())) < 0 ||
      std::fseek(values.get(), 0, SEEK_END) != 0 || (valuesSize = std::ftell(values.get())) < 0)
    return kDamaged;
  // Integer division leaves an incomplete record at the end of the file out of the search.
  const int64_t records = hashSize / kHashRecordSize;
  std::vector<double> stored;
  for (const HomologCandidate& candidate : candidates) {
    int64_t first = 0, last = -1;
    if (FindKeyRun(hash.get(), records, candidate.key, first, last) != 1) continue;
    // The run is inclusive at both ends. Once `capacity` is reached, the remaining candidates add
    // nothing.
    for (int64_t r = first; r <= last && hits.size() < capacity; ++r) {
      HashRecord record;
      if (ReadHashRecord(hash.get(), r, record) != 1 ||
          ReadEigenvalueRecord(values.get(), valuesSize, record.offset, stored) != 1)
        continue;
      // Different structures can share a key, so a key match alone is not a hit; the stored
      // eigenvalues have to agree too.
      if (EigenvaluesAgree(candidate.eigenvalues, stored)) hits.push_back(HomologHit{record.identifier});
    }
  }
  return 1;
}

}  // namespace yarbel
