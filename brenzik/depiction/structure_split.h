#pragma once
// Splitting a drawn structure along a region the user drew around part of it: the part
// inside and the part outside become records of their own, and the highlight marks the
// inside part for the next paint. Bonds the region cuts are marked dashed; their end on
// the side of a part stays in it as an atom without bonds.

#include <vector>

#include "brenzik/depiction/structure_picture.h"

namespace brenzik {

// A closed polygon in device coordinates; a point is inside by the even-odd rule.
class SelectionRegion {
 public:
  explicit SelectionRegion(std::vector<canvas::Point> corners) : corners_(std::move(corners)) {}
  bool Contains(canvas::Point p) const;

 private:
  std::vector<canvas::Point> corners_;
};

// Fits a copy of the record into the box as DrawHighlightedStructure does, labels its
// unlabelled carbons, and fills `inside` and `outside` in the fitted coordinates. Draws only
// the information box and the title. `labelled` receives the caller's record as the next
// paint should draw it: the highlight's extra labels counted and the carbon labels appended
// (the highlight's extra label count becomes 0, its label marks index these labels).
// Returns 1 when the split was made or the record is empty ("No Structure"), 0 when the
// record exceeds its limits ("Cannot draw"; the outputs unchanged). `drawing.highlight` is
// ignored: `highlight` is the record the split marks.
int DrawStructureWithRegions(canvas::Canvas& c, const StructureRecord& record, FragmentHighlight& highlight,
                             const StructureDrawing& drawing, const SelectionRegion& region, StructureRecord& inside,
                             StructureRecord& outside, StructureRecord& labelled);

}  // namespace brenzik
