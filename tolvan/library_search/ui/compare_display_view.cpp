/*
 * Paints two spectra as one comparison above a caption strip and lets the mouse zoom it. Draw and
 * mousePressEvent both split their area with LayoutDisplay, so that a click is tested against the
 * plot and caption as painted. A drag goes through ZoomCompareRanges into the two stored ranges,
 * and rangesChanged then reports them to the owner. Painting and dragging both need a pair of
 * spectra with peaks.
 */
#include "tolvan/library_search/ui/compare_display_view.h"

#include <QMouseEvent>
#include <algorithm>

#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/measuring_canvas.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/views/edge_drawing.h"
#include "tolvan/views/struct_cell_painters.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

constexpr int kTriangleUp = 2;
constexpr int kTriangleDown = 3;

// One box of the caption strip: a sunken well with an optional triangle pointing at the
// spectrum it names, and the text, centred when it fits.
void DrawCaptionBox(canvas::Canvas& c, const canvas::Rect& box, int triangle, const std::string& text,
                    canvas::Color color) {
  DrawSunkenEdge(c, box);
  canvas::Rect textBox{box.left + 2, box.top, box.right - 2, box.bottom};
  c.SetTextColor(color);
  if (triangle != 0) {
    // The triangle shrinks with the box: a height of 20 gives 8, and a height of 5 or less gives
    // none.
    const int size = std::min(10, box.Height() / 2 - 2);
    if (size > 0) {
      const int middle = (box.top + box.bottom) / 2;
      c.SetPen({color, 1, false});
      c.SetBrush({color, false});
      DrawTriangle(box.left + size + 2, triangle == kTriangleUp ? middle - size / 2 : middle + size / 2, triangle, c,
                   size);
      // The text starts beyond the triangle, 20 pixels in for a size of 8, but not beyond the
      // right edge of a narrow box.
      textBox.left = std::min(box.left + 2 * size + 4, box.right);
    }
  }
  // A name too long for its box is cut, never drawn over the next box.
  const std::string shown = FitWithEllipsis(c, text, textBox.Width());
  // A changed length means the name was cut; it is then drawn from the left instead of centred.
  const bool fits = shown.size() == text.size();
  c.DrawTextInBox(textBox, shown, fits ? canvas::HAlign::kCenter : canvas::HAlign::kLeft, canvas::VAlign::kCenter);
}

}  // namespace

// Changes the ranges and returns true only when the selection gave a zoom. The lower range keeps a
// window of its own only with two ranges and independent zoom; otherwise it takes over the upper
// one's.
bool ZoomCompareRanges(canvas::Canvas& c, const canvas::Rect& plot, const canvas::Rect& selection, bool twoRanges,
                       bool independentZoom, PlotRange& upper, PlotRange& lower) {
  const bool zoomed = twoRanges ? ZoomMirrorPlot(upper, lower, c, plot, selection)
                                : ZoomSinglePlot(c, selection, upper, plot);
  if (!zoomed) return false;
  // A one-range picture draws both spectra over the upper window.
  if (!twoRanges || !independentZoom) CopyPlotWindow(upper, lower);
  return true;
}

CompareDisplayView::CompareDisplayView(bool twoRangeZoom, QWidget* parent)
    : CTolvanView(parent), twoRangeZoom_(twoRangeZoom) {
  InitPlotRange(firstRange_);
  InitPlotRange(secondRange_);
  // Font and background are set here too, because ApplyViewProp returns early when it is given
  // properties equal to the initial ones.
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  setFocusPolicy(Qt::StrongFocus);
}

// Does not call rangesChanged, so an owner can hand ranges on from that callback without starting
// a loop.
void CompareDisplayView::SetSpectra(const SpectrumRef& first, const SpectrumRef& second, const PlotRange& firstRange,
                                    const PlotRange& secondRange) {
  first_ = first;
  second_ = second;
  firstRange_ = firstRange;
  secondRange_ = secondRange;
  UpdateCursor();
  if (isVisible()) viewport()->update();
}

void CompareDisplayView::ApplyViewProp(const CCompareResultViewProp& prop) {
  if (prop == prop_) return;
  prop_ = prop;
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  viewport()->update();
}

// One spectrum without peaks is enough to leave the display blank and to pass mouse presses on to
// the base class.
bool CompareDisplayView::HasPair() const { return !first_->Peaks.empty() && !second_->Peaks.empty(); }

bool CompareDisplayView::LayoutDisplay(canvas::Canvas& c, const canvas::Rect& client, canvas::Rect& caption,
                                       canvas::Rect& plot) {
  // With a font height of 14 the strip takes 18 pixels, so an area 200 high leaves 182 for the
  // plot. An area exactly 18 high still succeeds but with an empty plot, which is why Draw tests
  // the plot separately.
  const int height = c.Metrics().height + 4;
  if (client.Height() < height || client.IsEmpty()) {
    caption = plot = canvas::Rect{client.left, client.top, client.left, client.top};
    return false;
  }
  caption = canvas::Rect{client.left, client.bottom - height, client.right, client.bottom};
  plot = canvas::Rect{client.left, client.top, client.right, caption.top};
  return true;
}

void CompareDisplayView::Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  if (!HasPair()) return;
  canvas::Rect caption;
  canvas::Rect plot;
  if (!LayoutDisplay(c, area, caption, plot)) return;
  DrawCaption(c, caption, useViewColors);
  if (!plot.IsEmpty()) DrawComparison(c, plot, useViewColors);
}

void CompareDisplayView::DrawCaption(canvas::Canvas& c, const canvas::Rect& strip, bool useViewColors) {
  const canvas::CanvasStateSaver saver(c);
  const CompareStyle colors = CompareStyleOf(prop_, useViewColors);
  const std::string title = Title();
  // On paper the strip holds the title alone, without boxes or spectrum names.
  if (c.IsPrinter()) {
    c.SetTextColor(colors.difference);
    c.DrawTextInBox(strip, title, canvas::HAlign::kCenter, canvas::VAlign::kCenter);
    return;
  }
  const canvas::Rect inner{strip.left + 2, strip.top + 2, strip.right - 2, strip.bottom - 2};
  // Whole-number division can leave up to 2 pixels unused at the right: a width of 302 gives three
  // boxes of 100.
  const int third = inner.Width() / 3;
  const canvas::Rect left{inner.left, inner.top, inner.left + third, inner.bottom};
  const canvas::Rect middle{left.right, inner.top, left.right + third, inner.bottom};
  const canvas::Rect right{middle.right, inner.top, middle.right + third, inner.bottom};
  DrawCaptionBox(c, left, kTriangleUp, DisplayName(*first_), colors.first);
  DrawCaptionBox(c, right, kTriangleDown, DisplayName(*second_), colors.second);
  DrawCaptionBox(c, middle, 0, title, colors.difference);
}

void CompareDisplayView::UpdateCursor() {
  viewport()->setCursor(firstRange_.zoomed || secondRange_.zoomed ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CompareDisplayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !HasPair()) {
    CTolvanView::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // The layout and the zoom need the fonts the screen draws with.
  MeasuringCanvas measure(screenFont);
  canvas::Rect caption;
  canvas::Rect plot;
  if (!LayoutDisplay(measure.Canvas(), ToCanvasRect(viewport()->rect()), caption, plot)) return;
  const QPoint at = event->position().toPoint();
  // The caption is tested before the drag begins, so a press on it cannot start a selection.
  if (caption.Contains({at.x(), at.y()})) {
    PressOnCaption();
    return;
  }
  QRect selection;
  if (!TrackRubberBand(&selection, viewport(), at)) return;
  if (!ZoomCompareRanges(measure.Canvas(), plot, ToCanvasRect(selection), twoRangeZoom_, prop_.independentZoom,
                         firstRange_, secondRange_)) {
    return;
  }
  UpdateCursor();
  viewport()->update();
  // Called last, when the view already holds the new ranges, so the callback may safely set them
  // again through SetSpectra.
  if (rangesChanged) rangesChanged(firstRange_, secondRange_);
}

void CompareDisplayView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The ranges are not reset here; that is left to the zoomOut callback, which is called only
  // while at least one range is zoomed.
  if (event->button() == Qt::LeftButton && (firstRange_.zoomed || secondRange_.zoomed) && zoomOut) zoomOut();
}

}  // namespace tolvan
