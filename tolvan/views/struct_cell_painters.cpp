/*
 * Paints a grid cell from the top down. DrawCellCaption draws the caption lines, each shortened by
 * FitWithEllipsis, and returns the height they took; DrawStructureCell gives what is left to the
 * structure.
 */
#include "tolvan/views/struct_cell_painters.h"

#include <algorithm>

#include "tolvan/depiction/structure_drawing.h"

namespace tolvan {

namespace {

// The length of the longest start of `text` that ends on a whole UTF-8 character.
size_t WholeCharacters(std::string_view text, size_t length) {
  while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

std::string FitWithEllipsis(canvas::Canvas& c, std::string_view text, int width) {
  if (c.TextExtent(text).width <= width) return std::string(text);
  // The longest start that fits with the dots, found by halving.
  size_t fits = 0;
  size_t tooLong = text.size();
  while (tooLong - fits > 1) {
    const size_t middle = WholeCharacters(text, (fits + tooLong) / 2);
    // Rounding back to a whole character can land on `fits` again; without this exit the loop
    // would not end.
    if (middle <= fits) break;
    if (c.TextExtent(std::string(text.substr(0, middle)) + "...").width <= width) {
      fits = middle;
    } else {
      tooLong = middle;
    }
  }
  return std::string(text.substr(0, fits)) + "...";
}

int DrawCellCaption(const canvas::Rect& rect, canvas::Canvas& c, canvas::Color color, std::string_view caption) {
  if (caption.empty() || rect.IsEmpty()) return 0;
  canvas::Rect area = rect;
  // The narrower area also shifts the centred text to the left by half a character.
  if (c.IsPrinter()) area.right -= c.Metrics().averageWidth;
  const canvas::Color saved = c.SetTextColor(color);
  const int lineHeight = c.Metrics().height;
  int y = area.top;
  size_t start = 0;
  // Lines that would cross the bottom are left out whole. A caption ending in CR LF takes up one
  // more, blank line.
  while (start <= caption.size() && y + lineHeight <= area.bottom) {
    const size_t end = caption.find("\r\n", start);
    const std::string_view line = caption.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    c.DrawTextInBox({area.left, y, area.right, y + lineHeight}, FitWithEllipsis(c, line, area.Width()),
                    canvas::HAlign::kCenter, canvas::VAlign::kTop);
    y += lineHeight;
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  c.SetTextColor(saved);
  return std::min(y - rect.top, rect.Height());
}

void DrawStructureCell(const canvas::Rect& rect, canvas::Canvas& c, std::string_view formula, const MoleculeRef& molecule,
                       std::string_view caption, canvas::Color bondColor, canvas::Color labelColor,
                       canvas::Color captionColor) {
  const int used = DrawCellCaption(rect, c, captionColor, caption);
  const canvas::Rect rest{rect.left + 8, rect.top + used + 8, rect.right - 8, rect.bottom - 8};
  // A 40-pixel cell whose caption took 24 has no height left after the two insets of 8, so it
  // shows the caption alone.
  if (!rest.IsEmpty()) DrawStructure(rest, molecule, c, bondColor, labelColor, formula);
}

}  // namespace tolvan
