#include "common/canvas_qt/qt_canvas.h"

#include <QPolygon>
#include <QString>

#include <algorithm>

namespace canvas {

namespace {

QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QtCanvas::QtCanvas(QPainter& painter, bool printer)
    : painter_(painter), printer_(printer), font_(ToQFont(GetFont())), metrics_(font_, painter.device()),
      appliedFont_(GetFont()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setFont(font_);
}

QColor QtCanvas::ToQColor(Color c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QFont QtCanvas::ToQFont(const FontSpec& wanted) {
  QFont font(QString::fromStdString(wanted.family));
  font.setPixelSize(std::max(wanted.pixelHeight, 1));
  font.setBold(wanted.bold);
  font.setItalic(wanted.italic);
  return font;
}

void QtCanvas::OnStateChanged() {
  shapeStateDirty_ = true;
  if (!(GetFont() == appliedFont_)) {
    appliedFont_ = GetFont();
    font_ = ToQFont(appliedFont_);
    metrics_ = QFontMetrics(font_, painter_.device());
    painter_.setFont(font_);
  }
}

FontMetrics QtCanvas::Metrics() const {
  FontMetrics m;
  m.ascent = metrics_.ascent();
  m.descent = metrics_.descent();
  m.height = m.ascent + m.descent;
  m.averageWidth = std::max(metrics_.averageCharWidth(), 1);
  return m;
}

Size QtCanvas::TextExtent(std::string_view text) const {
  return Size{metrics_.horizontalAdvance(ToQString(text)), metrics_.ascent() + metrics_.descent()};
}

void QtCanvas::ApplyShapeState() {
  if (!shapeStateDirty_) return;
  shapeStateDirty_ = false;
  const Pen& pen = GetPen();
  if (pen.none) {
    painter_.setPen(Qt::NoPen);
  } else {
    QPen qpen(ToQColor(pen.color));
    // Widths are in device pixels, the thinnest line one pixel, unless the painter scales the
    // drawing (a page laid out in screen pixels): then in pixels of the drawing, scaled with
    // it. On a printed page a device-pixel pen is cosmetic, which prints the same and keeps
    // its pixels where the page is shown smaller than printed: a print preview shows the
    // printer's page shrunk to the screen, where a two-dot line of a 1200-dpi page would be a
    // tenth of a pixel wide, which Qt paints as a faint grey trace.
    const bool scaled = painter_.worldTransform().isScaling();
    qpen.setWidth(std::max(pen.width, 1) == 1 && !scaled ? 0 : std::max(pen.width, 1));
    qpen.setCosmetic(printer_ && !scaled);
    qpen.setCapStyle(Qt::FlatCap);
    switch (pen.style) {
      case LineStyle::kSolid: break;
      case LineStyle::kDot: qpen.setStyle(Qt::DotLine); break;
      case LineStyle::kDashDotDot: qpen.setStyle(Qt::DashDotDotLine); break;
    }
    painter_.setPen(qpen);
  }
  const Brush& brush = GetBrush();
  painter_.setBrush(brush.none ? QBrush(Qt::NoBrush) : QBrush(ToQColor(brush.color)));
}

void QtCanvas::DrawLine(Point from, Point to) {
  ApplyShapeState();
  painter_.drawLine(from.x, from.y, to.x, to.y);
}

void QtCanvas::DrawPolygon(const std::vector<Point>& points) {
  if (points.empty()) return;
  ApplyShapeState();
  QPolygon polygon(static_cast<int>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) polygon.setPoint(static_cast<int>(i), points[i].x, points[i].y);
  painter_.drawPolygon(polygon);
}

void QtCanvas::DrawEllipse(const Rect& box) {
  ApplyShapeState();
  painter_.drawEllipse(QRect(box.left, box.top, box.Width() - 1, box.Height() - 1));
}

void QtCanvas::DrawRectangle(const Rect& box) {
  ApplyShapeState();
  painter_.drawRect(QRect(box.left, box.top, box.Width() - 1, box.Height() - 1));
}

void QtCanvas::FillRect(const Rect& box, Color color) {
  if (box.IsEmpty()) return;
  painter_.fillRect(QRect(box.left, box.top, box.Width(), box.Height()), ToQColor(color));
}

void QtCanvas::DrawText(int x, int y, std::string_view text, HAlign h, VAlign v) {
  if (text.empty()) return;
  const QString s = ToQString(text);
  int left = x;
  if (h != HAlign::kLeft) {
    const int width = metrics_.horizontalAdvance(s);
    left = h == HAlign::kCenter ? x - width / 2 : x - width;
  }
  int baseline = y;
  if (v == VAlign::kTop) baseline = y + metrics_.ascent();
  if (v == VAlign::kBottom) baseline = y - metrics_.descent();
  if (v == VAlign::kCenter) baseline = y - (metrics_.ascent() + metrics_.descent()) / 2 + metrics_.ascent();
  painter_.setPen(ToQColor(GetTextColor()));
  shapeStateDirty_ = true;
  painter_.drawText(left, baseline, s);
}

}  // namespace canvas
