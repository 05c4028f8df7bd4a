#pragma once
// The small drawing routines around structure pictures: a MoleculeRef's structure in a
// rectangle with given colours, with a caption above it, formula text with subscripts and
// raised charges, a direction triangle and the question-mark picture.

#include <string>
#include <string_view>

#include "common/canvas/canvas.h"
#include "tolvan/depiction/structure_layout.h"
#include "tolvan/engine_client/molecule_ref.h"

namespace tolvan {

inline constexpr std::string_view kChargeStopSet = "^.:+-";

// Draws `text` from (x, y) (its top) onwards, character after character: digits lowered by
// `lift` until a character of `stop` turns up, everything from there on raised by `lift`.
// Returns the x after the text.
int DrawFormulaText(std::string_view text, int y, int x, canvas::Canvas& c, int lift, std::string_view stop);

// Lays the molecule out, paints it and frees the layout; nothing for an empty rectangle.
// The fallback text (the formula, usually) stands in for a picture too small to read.
void DrawStructure(const canvas::Rect& rect, const MoleculeRef& ref, canvas::Canvas& c, canvas::Color bondColor,
                   canvas::Color labelColor, std::string_view fallback, canvas::Color background = canvas::kWhite);
// Bonds in a solid pen and brush of the bond colour (2 pixels on a printer), labels in the
// label colour; the canvas state is restored afterwards.
void PaintStructureLayout(canvas::Color bondColor, StructureLayout& layout, const canvas::Rect& rect,
                          canvas::Color labelColor, canvas::Canvas& c);

struct NamedStructure {
  MoleculeRef molecule;
  std::string caption;
};
// The structure with its caption above it: just above the picture when there is room,
// at the top of the rectangle when the caption takes less than half its height, else none.
void DrawNamedStructure(const NamedStructure& s, canvas::Canvas& c, const canvas::Rect& rect, canvas::Color bondColor,
                        canvas::Color labelColor, std::string_view fallback);

// A filled triangle with its apex at (x, y) pointing left (0), right (1), up (2) or down (3).
void DrawTriangle(int x, int y, int direction, canvas::Canvas& c, int size);

// The 20 by 20 question-mark picture centred in `rect`; nothing when the rectangle is smaller.
inline constexpr int kQuestionMarkSize = 20;
void DrawQuestionMark(const canvas::Rect& rect, canvas::Canvas& c);

}  // namespace tolvan
