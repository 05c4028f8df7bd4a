/*
 * Paints, prints and zooms one spectrum from three pieces of state: the spectrum, the property set
 * and the plot range. A new spectrum or a changed property set recomputes the range, so a zoom
 * survives neither, while SetRange and the rubber band replace the range alone. Draw refills the
 * list of tooltip rectangles that viewportEvent searches later. The mouse code does not remember
 * where the caption and picture were drawn: it lays them out again through LayoutPane.
 */
#include "tolvan/library_search/ui/spect_plot_view.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

#include "tolvan/engine_client/locator_services.h"
#include "tolvan/library_search/ui/measuring_canvas.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/printing/report_print_job.h"
#include "tolvan/views/ui/qt_view_style.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"

namespace tolvan {

namespace {

// Colour elements of a one-spectrum plot set.
constexpr int32_t kPlotScaleColor = 673;
constexpr int32_t kPeakColor = 674;
constexpr int32_t kLabelColor = 675;
constexpr int32_t kPlotBondColor = 677;
constexpr int32_t kPlotAtomColor = 678;

// Empties the pane's list on construction, before anything is drawn, so a drawing that stops early
// leaves no rectangles of the previous one behind. It writes through a reference, so the list must
// outlive it.
class ToolCollector : public PlotTooltipTarget {
 public:
  explicit ToolCollector(std::vector<CSpectPlotView::Tool>& tools) : tools_(tools) { tools_.clear(); }
  void AddTool(int, const canvas::Rect& rect, const std::string& text) override { tools_.push_back({rect, text}); }

 private:
  std::vector<CSpectPlotView::Tool>& tools_;
};

}  // namespace

SpectrumDrawStyle PlotColorsOf(const ColorList& colors, bool useViewColors) {
  SpectrumDrawStyle style;
  const auto color = [&](int32_t id) { return useViewColors ? LookupColor(colors, id) : canvas::kBlack; };
  style.axis = color(kPlotScaleColor);
  style.stick = color(kPeakColor);
  style.label = color(kLabelColor);
  style.bond = color(kPlotBondColor);
  style.structureLabel = color(kPlotAtomColor);
  return style;
}

SpectrumDrawStyle PlotStyleOf(const CSpectPlotViewProp& prop, bool useViewColors) {
  SpectrumDrawStyle style = PlotColorsOf(prop.colors, useViewColors);
  style.penWidth = prop.peakWidth;
  // Flags of 0 leave the peaks without m/z labels.
  style.labelFlags = prop.massLabels ? kLabelShowMz : 0;
  style.withStructure = prop.showStructure;
  return style;
}

CSpectPlotView::CSpectPlotView(QWidget* parent) : CTolvanView(parent) {
  InitPlotRange(range_);
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  viewport()->setMouseTracking(true);
  // The second callback is asked at the time of a drag, not now, so the owner may set pasteSpectra
  // or acceptsDrops after construction.
  SpectrumDragDrop::Install(
      this, {}, [this](const std::vector<SpectrumLocator>& locators) { pasteSpectra(locators); },
      [this] { return AcceptsDrop(); });
}

bool CSpectPlotView::AcceptsDrop() const { return acceptsDrops && static_cast<bool>(pasteSpectra); }

std::string CSpectPlotView::Caption() const {
  // Without a library list the library name is an empty string; the rest of the caption is still
  // formatted.
  ReportSpectrum shown{spectrum_, libraries != nullptr ? GetLibraryDisplayName(*libraries, spectrum_->Locator) : ""};
  return FormatReportPlotCaption(shown, prop_.showMw, prop_.showCas, prop_.showFormula);
}

// Measures with the screen font and the same caption and wrap setting that Draw passes on. These
// must stay in step, or presses on the caption and zoom rectangles would be matched against a
// layout other than the painted one.
void CSpectPlotView::LayoutPane(canvas::Rect& captionRect, canvas::Rect& pictureRect) const {
  MeasuringCanvas measure(screenFont);
  LayoutCaption(captionRect, ToCanvasRect(viewport()->rect()), pictureRect, measure.Canvas(), 0, prop_.wrapLegend,
                Caption());
}

void CSpectPlotView::SetSpectrum(const SpectrumRef& spectrum) {
  spectrum_ = spectrum;
  ComputeRange();
}

bool CSpectPlotView::ApplyViewProp(const CSpectPlotViewProp& prop) {
  if (prop == prop_) return false;
  prop_ = prop;
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  // The threshold is part of the set and enters the range, so the range is computed again and not
  // merely repainted.
  ComputeRange();
  return true;
}

// Does not call rangeChanged: that hook reports the user's zooming only, so an owner can copy a
// range from one pane to another without being called back.
void CSpectPlotView::SetRange(const PlotRange& range) {
  range_ = range;
  viewport()->update();
}

void CSpectPlotView::ComputeRange() {
  ComputePlotRange(spectrum_, range_, Threshold());
  viewport()->update();
}

bool CSpectPlotView::Unzoom() {
  if (!range_.zoomed) return false;
  // ComputeRange itself is silent, so the owner is told here.
  ComputeRange();
  if (rangeChanged) rangeChanged(range_);
  return true;
}

PrintResult CSpectPlotView::Print() {
  const std::unique_ptr<PrintJob> job = MakePrintJob();
  return PrintAskedFrom(*job, this, printers ? printers() : nullptr);
}

void CSpectPlotView::PrintPreview() {
  const std::unique_ptr<PrintJob> job = MakePrintJob();
  PreviewAskedFrom(*job, this);
}

void CSpectPlotView::Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  // Built before the early return below, so that an empty drawing also clears the tooltips.
  ToolCollector tools(tools_);
  // A spectrum without peaks is still drawn when structures are to be shown.
  if (spectrum_->Peaks.empty() && !prop_.showStructure) return;
  DrawSpectrumWithCaption(range_, area, c, spectrum_, PlotStyleOf(prop_, useViewColors), Caption(), prop_.wrapLegend,
                          0, &tools);
}

// Tells a drag of the spectrum from a zoom by where the press falls. The caption is tested first,
// with right and bottom edges exclusive; a press anywhere else starts the rubber band. Other
// buttons, and presses on a pane without peaks, go to the base class.
void CSpectPlotView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || spectrum_->Peaks.empty()) {
    CTolvanView::mousePressEvent(event);
    return;
  }
  canvas::Rect captionRect;
  canvas::Rect pictureRect;
  LayoutPane(captionRect, pictureRect);
  const QPoint at = event->position().toPoint();
  if (at.x() >= captionRect.left && at.x() < captionRect.right && at.y() >= captionRect.top &&
      at.y() < captionRect.bottom) {
    SpectrumDragDrop::RunDrag(this, {spectrum_->Locator});
    return;
  }
  QRect selection;
  if (!TrackRubberBand(&selection, viewport(), at)) return;
  // The zoom needs the plot's frame, which depends on the font.
  MeasuringCanvas measure(screenFont);
  // Repaints and reports only when the selection really changed the range. The picture rectangle
  // is the one laid out above for this same press.
  if (ZoomSinglePlot(measure.Canvas(), ToCanvasRect(selection), range_, pictureRect)) {
    viewport()->update();
    if (rangeChanged) rangeChanged(range_);
  }
}

void CSpectPlotView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) Unzoom();
}

void CSpectPlotView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  FillPlotMenu(*this, menu);
  // The hook runs at each opening, on a menu that lives only for this call, so the owner's entries
  // can follow the current state.
  if (extendContextMenu) {
    menu.addSeparator();
    extendContextMenu(menu);
  }
  menu.exec(event->globalPos());
}

// Handles tooltips here because the viewport, not the pane, receives them; positions and
// rectangles are both in viewport coordinates. The first rectangle holding the point wins where
// several overlap.
bool CSpectPlotView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPoint p = help->pos();
    for (const Tool& tool : tools_) {
      if (p.x() >= tool.rect.left && p.x() < tool.rect.right && p.y() >= tool.rect.top && p.y() < tool.rect.bottom) {
        QToolTip::showText(help->globalPos(), QString::fromStdString(tool.text), viewport());
        return true;
      }
    }
    // Off every peak the old tooltip is hidden at once, and the event still counts as handled.
    QToolTip::hideText();
    return true;
  }
  return CTolvanView::viewportEvent(event);
}

}  // namespace tolvan
