#pragma once
// What the structure grids draw into one cell: a caption at the top that never runs into the
// next cell (cut with "..." when too wide; a two-line caption keeps both lines), and the
// structure in the rest of the cell.

#include <string>
#include <string_view>

#include "common/canvas/canvas.h"
#include "tolvan/engine_client/molecule_ref.h"

namespace tolvan {

// Draws `caption` (lines separated by CR LF) centred at the top of `rect` in `color`; on a
// printer the rectangle loses one average character on the right. Returns the height used.
int DrawCellCaption(const canvas::Rect& rect, canvas::Canvas& c, canvas::Color color, std::string_view caption);

// The caption at the top, the structure in the rest of the cell inset by 8 pixels.
void DrawStructureCell(const canvas::Rect& rect, canvas::Canvas& c, std::string_view formula, const MoleculeRef& molecule,
                       std::string_view caption, canvas::Color bondColor, canvas::Color labelColor,
                       canvas::Color captionColor);

// `text` cut to fit `width` with "..." at its end (the whole text when it fits).
std::string FitWithEllipsis(canvas::Canvas& c, std::string_view text, int width);

}  // namespace tolvan
