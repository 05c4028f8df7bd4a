#pragma once
// The drawing interface that plot, structure and text code paints through. A canvas holds
// the drawing state a painter needs (pen, brush, text colour, font) and draws lines,
// polygons, ellipses, rectangles and single-line texts in device pixels, with y growing
// downwards. Two kinds exist: the Qt canvas (screen, image, PDF, printer, SVG; see
// common/canvas_qt) and the recording canvas (recording_canvas.h), which keeps every call
// and measures text with fixed metrics so that layout tests do not depend on fonts.
//
// Fonts: FontSpec::pixelHeight is the requested height of the font in device pixels; the
// metrics a canvas reports for it (ascent, descent, their sum `height`, average character
// width) are what layout code must use, since a real font's cell is usually taller than
// the size asked for. Fonts derived from the current one (smaller label fonts) scale
// pixelHeight.
//
// Colours are 0x00BBGGRR values (red in the low byte), the form stored colour settings use.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace canvas {

using Color = uint32_t;
constexpr Color Rgb(int r, int g, int b) {
  return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Color c) { return static_cast<int>((c >> 16) & 0xFF); }
inline constexpr Color kBlack = 0;
inline constexpr Color kWhite = 0xFFFFFF;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Right and bottom are exclusive, as in the device rectangles the plots are given.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const Rect&) const = default;
};

struct FontSpec {
  std::string family = "Liberation Sans";
  int pixelHeight = 13;
  bool bold = false;
  bool italic = false;
  bool operator==(const FontSpec&) const = default;
};

struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int height = 0;        // ascent + descent
  int averageWidth = 0;  // of a typical character
};

// Line patterns; printers and image files reproduce them as drawn on the screen.
enum class LineStyle { kSolid, kDot, kDashDotDot };

struct Pen {
  Color color = kBlack;
  int width = 1;  // 0 draws a one-pixel line, as 1 does
  bool none = false;
  LineStyle style = LineStyle::kSolid;
  bool operator==(const Pen&) const = default;
};

struct Brush {
  Color color = kWhite;
  bool none = false;
  bool operator==(const Brush&) const = default;
};

// Where a text's reference point lies: its left, centre or right edge, and its top,
// baseline or bottom (bottom = baseline + descent).
enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kBaseline, kBottom, kCenter };

class Canvas {
 public:
  virtual ~Canvas() = default;

  // A printer page draws thicker lines and keeps room for its margins.
  virtual bool IsPrinter() const { return false; }

  // State. Set* return the previous value so that callers can restore it.
  Pen SetPen(const Pen& pen);
  Brush SetBrush(const Brush& brush);
  Color SetTextColor(Color color);
  FontSpec SetFont(const FontSpec& font);
  const Pen& GetPen() const { return pen_; }
  const Brush& GetBrush() const { return brush_; }
  Color GetTextColor() const { return textColor_; }
  const FontSpec& GetFont() const { return font_; }

  // Metrics of the current font, and the extent of one line of text in it (width, and the
  // font's height). Text is UTF-8.
  virtual FontMetrics Metrics() const = 0;
  virtual Size TextExtent(std::string_view text) const = 0;

  // Shapes in the current pen; polygons, ellipses and rectangles are filled with the
  // current brush. Ellipse and rectangle take their bounding box (right and bottom
  // exclusive).
  virtual void DrawLine(Point from, Point to) = 0;
  virtual void DrawPolygon(const std::vector<Point>& points) = 0;
  virtual void DrawEllipse(const Rect& box) = 0;
  virtual void DrawRectangle(const Rect& box) = 0;
  // Fills without outline, in `color`, leaving pen and brush alone.
  virtual void FillRect(const Rect& box, Color color) = 0;

  // One line of text in the current font and text colour with its reference point at (x, y).
  virtual void DrawText(int x, int y, std::string_view text, HAlign h = HAlign::kLeft, VAlign v = VAlign::kTop) = 0;
  // One line of text placed in `box` by the alignments (no clipping: the box only places it).
  void DrawTextInBox(const Rect& box, std::string_view text, HAlign h, VAlign v);

 protected:
  // Called after the state changed, for canvases that keep a device of their own in step.
  virtual void OnStateChanged() {}

 private:
  Pen pen_;
  Brush brush_;
  Color textColor_ = kBlack;
  FontSpec font_;
};

// Restores pen, brush, text colour and font of a canvas when it goes out of scope.
class CanvasStateSaver {
 public:
  explicit CanvasStateSaver(Canvas& c)
      : canvas_(c), pen_(c.GetPen()), brush_(c.GetBrush()), text_(c.GetTextColor()), font_(c.GetFont()) {}
  ~CanvasStateSaver() {
    canvas_.SetPen(pen_);
    canvas_.SetBrush(brush_);
    canvas_.SetTextColor(text_);
    canvas_.SetFont(font_);
  }
  CanvasStateSaver(const CanvasStateSaver&) = delete;
  CanvasStateSaver& operator=(const CanvasStateSaver&) = delete;

 private:
  Canvas& canvas_;
  Pen pen_;
  Brush brush_;
  Color text_;
  FontSpec font_;
};

}  // namespace canvas
