/*
 * Matches the library's drawing coordinates back to the bonds and labels of a structure record.
 * HighlightFragmentBonds first finds the two rearrangement bonds, then walks the fragment's
 * segments, marking at most one bond for each and the labels at its flagged ends. Labels touched
 * by a rearrangement segment go through AdjustLabelHydrogens for their replacement text.
 * CopyStructureStrippingMarks works apart from this, on the label texts alone.
 */
#include "brenzik/fragments/fragment_marks.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brenzik/chem/structure_atoms.h"
#include "dormik/dormik.h"

namespace brenzik {
namespace {

constexpr int kMatchDistance = 3;

struct XY {
  int32_t x, y;
};

bool Near(XY a, XY b) { return std::abs(a.x - b.x) <= kMatchDistance && std::abs(a.y - b.y) <= kMatchDistance; }

// A segment may run in either direction, so both pairings of its ends are tried.
bool SegmentMatchesBond(XY a, XY b, const StructureRecord& s, int bond) {
  const XY p{s.pointX[2 * bond], s.pointY[2 * bond]}, q{s.pointX[2 * bond + 1], s.pointY[2 * bond + 1]};
  return (Near(a, p) && Near(b, q)) || (Near(a, q) && Near(b, p));
}

bool IsLabelCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

int HighlightFragmentBonds(FragmentHighlight& h, const StructureRecord& s, const int32_t* points,
                           const int32_t* shifted) {
  std::memset(&h, 0, sizeof h);
  h.dottedBond = h.doubleBond = -1;
  const StructureRecordCounts n = CheckedStructureCounts(s);
  XY shift[4]{};
  if (shifted != nullptr) {
    for (int i = 0; i < 4; ++i) shift[i] = {shifted[2 * i], shifted[2 * i + 1]};
    // The first segment wins where both match one bond. This runs before the null test on points,
    // so both bond numbers are set even without a fragment.
    for (int b = 0; b < n.bonds; ++b) {
      if (SegmentMatchesBond(shift[0], shift[1], s, b))
        h.dottedBond = b;
      else if (SegmentMatchesBond(shift[2], shift[3], s, b))
        h.doubleBond = b;
    }
  }
  if (points == nullptr) return 0;
  // The clamp keeps the reads inside the buffer, and an odd count loses its last point because a
  // segment needs two: 7 becomes 6.
  const int count = std::clamp(points[0], 0, DORMIK_HIGHLIGHT_POINTS) & ~1;
  const int32_t* xy = points + 1;
  // The flags follow the full room for coordinates, whatever the count.
  const int32_t* flags = points + 1 + 2 * DORMIK_HIGHLIGHT_POINTS;
  for (int seg = 0; seg + 1 < count; seg += 2) {
    const XY a{xy[2 * seg], xy[2 * seg + 1]}, b{xy[2 * seg + 2], xy[2 * seg + 3]};
    for (int bond = 0; bond < n.bonds; ++bond) {
      // A bond already marked is passed over, so a repeated segment is not counted twice for it.
      if ((h.bondMark[bond] & 0x0F) == kMarkHighlighted || !SegmentMatchesBond(a, b, s, bond)) continue;
      h.bondMark[bond] = static_cast<int8_t>((h.bondMark[bond] & ~0x0F) | kMarkHighlighted);
      h.dashed[bond] = flags[seg] != 0 && flags[seg + 1] != 0 ? 0 : 1;
      ++h.highlightedBondCount;
      break;
    }
    for (int end = 0; end < 2; ++end) {
      if (flags[seg + end] == 0) continue;
      const XY at = end == 0 ? a : b;
      for (int l = 0; l < n.labels; ++l) {
        if (!Near(at, {s.labelX[l], s.labelY[l]}) || (h.labelMark[l] & 0x0F) == kMarkHighlighted) continue;
        h.labelMark[l] = static_cast<int8_t>((h.labelMark[l] & ~0x0F) | kMarkHighlighted);
        ++h.highlightedLabelCount;
        if (shifted == nullptr) continue;
        // An end on the first rearrangement segment gains a hydrogen, one on the second loses one.
        // An end on both or on neither keeps its label text.
        const int onA = Near(shift[0], at) + Near(shift[1], at);
        const int onB = Near(shift[2], at) + Near(shift[3], at);
        if ((onA != 0) == (onB != 0) || h.replacementCount >= kHighlightReplacements) continue;
        const std::optional<std::string> text = AdjustLabelHydrogens(RecordLabel(s, l), onA != 0 ? 1 : -1);
        if (!text) continue;
        std::snprintf(h.replacementText[h.replacementCount], kHighlightReplacementText, "%s", text->c_str());
        h.replacedLabel[h.replacementCount] = static_cast<uint8_t>(l);
        ++h.replacementCount;
      }
    }
  }
  return h.highlightedBondCount;
}

std::optional<std::string> AdjustLabelHydrogens(std::string_view label, int delta) {
  label = label.substr(0, std::min(label.find('\0'), label.size()));
  size_t first = 0;
  while (first < label.size() && !IsLabelCharacter(label[first])) ++first;
  if (first == label.size()) return std::nullopt;
  size_t last = label.size() - 1;
  while (!IsLabelCharacter(label[last])) --last;
  // Without an H the part is empty and sits behind the last letter or digit, so "N+" with +1
  // becomes "NH+".
  size_t partFrom = last + 1, partTo = last + 1;
  int count = 0;
  for (size_t i = first; i <= last; ++i) {
    // A lower-case letter after the H means another element, such as Hg. Only the first hydrogen
    // part is adjusted.
    if (label[i] != 'H' || (i + 1 < label.size() && std::islower(static_cast<unsigned char>(label[i + 1])))) continue;
    partFrom = i;
    partTo = i + 1;
    while (partTo <= last && std::isdigit(static_cast<unsigned char>(label[partTo]))) ++partTo;
    count = partTo == i + 1 ? 1 : std::atoi(std::string(label.substr(i + 1, partTo - i - 1)).c_str());
    break;
  }
  const int wanted = count + delta;
  if (wanted < 0) return std::nullopt;
  const std::string part = wanted == 0 ? "" : wanted == 1 ? "H" : "H" + std::to_string(wanted);
  return std::string(label.substr(0, partFrom)) + part + std::string(label.substr(partTo));
}

void CopyStructureStrippingMarks(StructureRecord& copy, const StructureRecord& structure) {
  std::memcpy(&copy, &structure, sizeof copy);
  const StructureRecordCounts n = CheckedStructureCounts(copy);
  for (int l = 0; l < n.labels; ++l) {
    std::string text = RecordLabel(copy, l);
    if (text.empty() || text[0] != '^') continue;
    text.erase(0, 1);
    // The leading '^' is erased first because it is also a cutting character: "^NH+" becomes "NH".
    // With none of them left, the whole text stays.
    text = text.substr(0, text.find_first_of("+-:^."));
    SetRecordLabel(copy, l, text);
  }
}

}  // namespace brenzik
