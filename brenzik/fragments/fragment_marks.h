#pragma once
// The structure pane's view of the current fragment: which bonds and labels of the drawn
// structure belong to it (from the library's segment points), the labels whose hydrogen
// count a rearrangement changed, and the copy of the structure handed to the library
// without the drawing's marks.

#include <optional>
#include <string>
#include <string_view>

#include "brenzik/depiction/fragment_highlight.h"
#include "common/structure_record.h"

namespace brenzik {

// Marks the fragment in `highlight` (zeroed first): `points` is the library's point buffer
// (a count, then up to 254 (x, y), then one flag per point; two points a segment, a flag of
// 1 where that end belongs to the fragment), `shifted` the four rearrangement points (two
// segments) or null. Points match within 3 drawing units. The number of marked bonds.
int HighlightFragmentBonds(FragmentHighlight& highlight, const StructureRecord& structure, const int32_t* points,
                           const int32_t* shifted);

// The label with one hydrogen more (+1) or less (-1): "NH" +1 is "NH2", "OH" -1 is "O".
// Nothing for a label without letters or digits, or one that has no hydrogen to lose.
std::optional<std::string> AdjustLabelHydrogens(std::string_view label, int delta);

// A copy in which every label that begins with '^' loses it and is cut at its first
// character of "+-:^.".
void CopyStructureStrippingMarks(StructureRecord& copy, const StructureRecord& structure);

}  // namespace brenzik
