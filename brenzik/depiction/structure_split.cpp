#include "brenzik/depiction/structure_split.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "brenzik/chem/structure_atoms.h"

namespace brenzik {
namespace {

using picture_detail::RingRadius;
using picture_detail::SetRingRadius;

bool SamePlace(const StructureRecord& a, int i, const StructureRecord& b, int j) {
  return a.pointX[i] == b.pointX[j] && a.pointY[i] == b.pointY[j];
}

int FindPoint(const StructureRecord& r, int32_t x, int32_t y) {
  for (int p = 0; p < r.pointCount; ++p)
    if (r.pointX[p] == x && r.pointY[p] == y) return p;
  return -1;
}

// Bond orders for counting the hydrogens of an unlabelled carbon; aromatic bonds count
// one and a half.
double BondWeight(uint8_t type) {
  switch (type) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 1.5;
    default: return 0;
  }
}

// Gives every unlabelled bonded atom of the record a carbon label with its hydrogens, so
// that both parts name their carbons.
void LabelCarbons(StructureRecord& r, int bonds) {
  const int capacity = StructureLabelCapacity(StructureLabelSlotWidth(r.mode));
  for (int e = 0; e < 2 * bonds; ++e) {
    bool seen = false;
    for (int f = 0; f < e && !seen; ++f) seen = SamePlace(r, f, r, e);
    if (seen) continue;
    double valence = 0;
    for (int f = 0; f < 2 * bonds; ++f)
      if (SamePlace(r, f, r, e)) valence += BondWeight(r.bondType[f / 2]);
    bool labelled = false;
    for (int l = 0; l < r.labelCount && !labelled; ++l) labelled = r.labelX[l] == r.pointX[e] && r.labelY[l] == r.pointY[e];
    if (labelled || r.labelCount >= capacity) continue;
    static constexpr const char* kCarbons[] = {"C?", "CH3", "CH2", "CH", "C"};
    const int v = static_cast<int>(std::floor(valence));
    const int l = r.labelCount++;
    r.labelX[l] = r.pointX[e];
    r.labelY[l] = r.pointY[e];
    r.labelPoint[l] = static_cast<uint8_t>(e);
    SetRecordLabel(r, l, kCarbons[v >= 1 && v <= 4 ? v : 0]);
  }
}

void AppendLoosePoint(StructureRecord& part, int32_t x, int32_t y) {
  if (FindPoint(part, x, y) >= 0 || part.pointCount >= kStructureMaxPoints) return;
  part.pointX[part.pointCount] = x;
  part.pointY[part.pointCount] = y;
  ++part.pointCount;
}

// Adds a bond after the part's bonds; the atoms without bonds move up, and those at the
// bond's ends are dropped, since the bond now holds them.
void InsertBond(StructureRecord& part, const StructureRecord& r, int bond) {
  if (part.pointCount + 2 > kStructureMaxPoints || part.bondEndCount / 2 >= kStructureMaxBonds) return;
  const int at = part.bondEndCount;
  for (int p = part.pointCount - 1; p >= at; --p) {
    part.pointX[p + 2] = part.pointX[p];
    part.pointY[p + 2] = part.pointY[p];
  }
  for (int k = 0; k < 2; ++k) {
    part.pointX[at + k] = r.pointX[2 * bond + k];
    part.pointY[at + k] = r.pointY[2 * bond + k];
  }
  part.bondType[at / 2] = r.bondType[bond];
  part.bondEndCount += 2;
  part.pointCount += 2;
  int kept = part.bondEndCount;
  for (int p = part.bondEndCount; p < part.pointCount; ++p) {
    if (SamePlace(part, p, part, at) || SamePlace(part, p, part, at + 1)) continue;
    part.pointX[kept] = part.pointX[p];
    part.pointY[kept] = part.pointY[p];
    ++kept;
  }
  part.pointCount = kept;
}

// One part: the bonds with both ends on the side, the on-side ends of the bonds the region
// cuts, the atoms without bonds on the side, the rings whose atoms all lie on the side and
// the labels of the part's points. The highlight marks the bonds and labels of this part.
void SplitStructure(const StructureRecord& r, FragmentHighlight& hl, canvas::Point o, const SelectionRegion& region,
                    bool insideSide, StructureRecord& out) {
  const StructureRecordCounts n = CheckedStructureCounts(r);
  const auto onSide = [&](int p) { return region.Contains({o.x + r.pointX[p], o.y + r.pointY[p]}) == insideSide; };

  hl.highlightedBondCount = 0;
  for (int i = 0; i < n.bonds; ++i) {
    const int ends = (onSide(2 * i) ? 1 : 0) + (onSide(2 * i + 1) ? 1 : 0);
    hl.bondMark[i] = static_cast<int8_t>(ends > 0 ? kMarkHighlighted : 0);
    hl.dashed[i] = static_cast<int8_t>(ends == 1 ? 1 : 0);
    if (ends > 0) ++hl.highlightedBondCount;
  }

  StructureRecord part;
  std::memset(&part, 0, sizeof part);
  // A ring's atoms are the bond ends closest to its centre.
  for (int j = 0; j < n.rings; ++j) {
    const auto distance = [&](int e) {
      return std::hypot(static_cast<double>(r.pointX[e] - r.ringX[j]), static_cast<double>(r.pointY[e] - r.ringY[j]));
    };
    double nearest = 100.0;
    for (int e = 0; e < 2 * n.bonds; ++e) nearest = std::min(nearest, distance(e));
    bool atoms = false, allOnSide = true;
    for (int e = 0; e < 2 * n.bonds; ++e) {
      const double d = distance(e);
      if (d < nearest - 2 || d > nearest + 2) continue;
      atoms = true;
      allOnSide = allOnSide && onSide(e);
    }
    if (!atoms || !allOnSide) continue;
    part.ringX[part.ringCount] = r.ringX[j];
    part.ringY[part.ringCount] = r.ringY[j];
    ++part.ringCount;
  }
  if (n.rings > 0) SetRingRadius(part, RingRadius(r));

  for (int i = 0; i < n.bonds; ++i) {
    const bool first = onSide(2 * i), second = onSide(2 * i + 1);
    if (first && second)
      InsertBond(part, r, i);
    else if (first || second)
      AppendLoosePoint(part, r.pointX[first ? 2 * i : 2 * i + 1], r.pointY[first ? 2 * i : 2 * i + 1]);
  }
  for (int p = 2 * n.bonds; p < n.points; ++p)
    if (onSide(p)) AppendLoosePoint(part, r.pointX[p], r.pointY[p]);

  for (int l = 0; l < n.labels; ++l) {
    const int p = FindPoint(part, r.labelX[l], r.labelY[l]);
    hl.labelMark[l] = static_cast<int8_t>(p >= 0 ? kMarkHighlighted : 0);
    if (p < 0) continue;
    std::string text = RecordLabel(r, l);
    if (!text.empty() && text[0] == '^') text = text.substr(1, 5);
    const int k = part.labelCount++;
    part.labelX[k] = r.labelX[l];
    part.labelY[k] = r.labelY[l];
    part.labelPoint[k] = static_cast<uint8_t>(p);
    SetRecordLabel(part, k, text);
  }
  out = part;
}

}  // namespace

bool SelectionRegion::Contains(canvas::Point p) const {
  bool inside = false;
  for (size_t i = 0, j = corners_.size() - 1; i < corners_.size(); j = i++) {
    const canvas::Point a = corners_[i], b = corners_[j];
    if ((a.y > p.y) == (b.y > p.y)) continue;
    const double crossing = a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (p.x < crossing) inside = !inside;
  }
  return inside;
}

int DrawStructureWithRegions(canvas::Canvas& c, const StructureRecord& record, FragmentHighlight& highlight,
                             const StructureDrawing& drawing, const SelectionRegion& region, StructureRecord& inside,
                             StructureRecord& outside, StructureRecord& labelled) {
  StructureDrawing marked = drawing;
  marked.highlight = &highlight;
  StructureRecord work = record;
  bool split = false;
  const int result =
      picture_detail::RenderStructure(c, work, marked, [&](const canvas::Rect& box, const canvas::FontMetrics& m) {
        canvas::Point offset;
        if (const int fit = picture_detail::FitStructure(work, m, box, offset); fit != 0) return fit;
        LabelCarbons(work, CheckedStructureCounts(work).bonds);
        // The inside part last, so that the highlight shows it.
        SplitStructure(work, highlight, offset, region, false, outside);
        SplitStructure(work, highlight, offset, region, true, inside);
        split = true;
        return 0;
      });
  if (split) {
    // The same labels in the caller's coordinates: carbon labels go where they went in the
    // fitted copy, after the highlight's extra labels.
    labelled = record;
    labelled.labelCount += highlight.extraLabelCount;
    LabelCarbons(labelled, CheckedStructureCounts(labelled).bonds);
    highlight.extraLabelCount = 0;
  }
  return result;
}

}  // namespace brenzik
