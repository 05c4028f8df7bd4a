/*
 * Paints formula text, structure pictures with or without a caption, and two small marks. The
 * structure routines first build a layout on the canvas, because the layout measures its labels
 * there, then paint it into a rectangle and free it on return. PaintStructureLayout() is their
 * shared last step, where pen, brush and text colour are set. The layout code in turn calls
 * DrawFormulaText() and DrawQuestionMark(), so the two sources depend on each other.
 */
#include "tolvan/depiction/structure_drawing.h"

#include <algorithm>

namespace tolvan {

using canvas::Canvas;
using canvas::Point;
using canvas::Rect;

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Walks the text in runs drawn at one height: `run(text, offset)` for each.
template <typename Run>
void ForEachFormulaRun(std::string_view text, int lift, std::string_view stop, Run&& run) {
  bool raised = false;
  size_t start = 0;
  int offset = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int want = offset;
    if (!raised) {
      if (stop.find(text[i]) != std::string_view::npos) {
        raised = true;
        want = -lift;
      } else {
        want = IsDigit(text[i]) ? lift : 0;
      }
    }
    // A run is handed out when the height changes, and the last one after the loop. C6H12 gives C,
    // 6, H, 12, with the digits lowered. Once a stop character is met the height stays raised, so
    // NH4+ ends in a raised plus and digits after it are not lowered.
    if (want != offset) {
      if (i > start) run(text.substr(start, i - start), offset);
      start = i;
      offset = want;
    }
  }
  if (text.size() > start) run(text.substr(start), offset);
}

}  // namespace

int DrawFormulaText(std::string_view text, int y, int x, Canvas& c, int lift, std::string_view stop) {
  ForEachFormulaRun(text, lift, stop, [&](std::string_view run, int offset) {
    c.DrawText(x, y + offset, run, canvas::HAlign::kLeft, canvas::VAlign::kTop);
    // x is captured by reference, so the next run starts where this one ends and the final value
    // is the return value.
    x += c.TextExtent(run).width;
  });
  return x;
}

void PaintStructureLayout(canvas::Color bondColor, StructureLayout& layout, const Rect& rect, canvas::Color labelColor,
                          Canvas& c) {
  canvas::CanvasStateSaver saver(c);
  c.SetTextColor(labelColor);
  c.SetPen(canvas::Pen{bondColor, c.IsPrinter() ? 2 : 1, false});
  c.SetBrush(canvas::Brush{bondColor, false});
  layout.DrawInRect(rect);
}

void DrawStructure(const Rect& rect, const MoleculeRef& ref, Canvas& c, canvas::Color bondColor,
                   canvas::Color labelColor, std::string_view fallback, canvas::Color background) {
  if (rect.IsEmpty()) return;
  const std::unique_ptr<StructureLayout> layout = BuildStructureLayout(c, ref.molecule(), std::string(fallback));
  layout->SetBackground(background);
  PaintStructureLayout(bondColor, *layout, rect, labelColor, c);
}

void DrawNamedStructure(const NamedStructure& s, Canvas& c, const Rect& rect, canvas::Color bondColor,
                        canvas::Color labelColor, std::string_view fallback) {
  if (rect.IsEmpty()) return;
  const std::unique_ptr<StructureLayout> layout =
      BuildStructureLayout(c, s.molecule.molecule(), std::string(fallback));
  Rect picture = rect;
  if (!s.caption.empty()) {
    const int h = c.TextExtent(s.caption).height;
    const int captionBottom = rect.top + h;
    // The edge is worked out for the whole rectangle. With top 0, caption height 12 and edge 30,
    // the caption takes 18 to 30 and the picture keeps its full rectangle.
    const int edge = layout->GetTopEdge(rect);
    const canvas::Color saved = c.SetTextColor(labelColor);
    if (captionBottom < edge) {
      c.DrawTextInBox(Rect{rect.left, edge - h, rect.right, edge}, s.caption, canvas::HAlign::kCenter,
                      canvas::VAlign::kTop);
    } else if (2 * h < rect.Height()) {
      c.DrawTextInBox(Rect{rect.left, rect.top, rect.right, captionBottom}, s.caption, canvas::HAlign::kCenter,
                      canvas::VAlign::kTop);
      // Shrinking the rectangle makes the layout fit itself again below the caption: a height of
      // 100 with a caption of 12 leaves 88 for the picture.
      picture.top = captionBottom;
    }
    c.SetTextColor(saved);
  }
  if (picture.Height() > 0) PaintStructureLayout(bondColor, *layout, picture, labelColor, c);
}

void DrawTriangle(int x, int y, int direction, Canvas& c, int size) {
  // The base lies `size` away from the apex and is twice `size` long: direction 0 at (10, 10) with
  // size 4 adds (14, 14) and (14, 6).
  std::vector<Point> corners{{x, y}};
  switch (direction) {
    case 0: corners.insert(corners.end(), {{x + size, y + size}, {x + size, y - size}}); break;
    case 1: corners.insert(corners.end(), {{x - size, y - size}, {x - size, y + size}}); break;
    case 2: corners.insert(corners.end(), {{x - size, y + size}, {x + size, y + size}}); break;
    case 3: corners.insert(corners.end(), {{x + size, y - size}, {x - size, y - size}}); break;
    default: return;
  }
  c.DrawPolygon(corners);
}

void DrawQuestionMark(const Rect& rect, Canvas& c) {
  if (rect.Width() < kQuestionMarkSize || rect.Height() < kQuestionMarkSize) return;
  const int left = (rect.left + rect.right - kQuestionMarkSize) / 2;
  const int top = (rect.top + rect.bottom - kQuestionMarkSize) / 2;
  const Rect box{left, top, left + kQuestionMarkSize, top + kQuestionMarkSize};
  canvas::CanvasStateSaver saver(c);
  c.SetPen(canvas::Pen{canvas::kBlack, 1, false});
  c.SetBrush(canvas::Brush{canvas::kWhite, false});
  c.DrawEllipse(box);
  canvas::FontSpec font = c.GetFont();
  font.pixelHeight = 14;
  font.bold = true;
  c.SetFont(font);
  c.SetTextColor(canvas::kBlack);
  c.DrawTextInBox(box, "?", canvas::HAlign::kCenter, canvas::VAlign::kCenter);
}

}  // namespace tolvan
