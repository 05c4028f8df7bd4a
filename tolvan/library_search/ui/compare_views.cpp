/*
 * Draws the pair of spectra in one of three pictures fixed at construction, and keeps one view for
 * each picture on a tab. The tab window passes spectra, split peaks, properties and handlers on to
 * its three views alike, so a tab brought to the front needs nothing set again. Split peaks are
 * tied to the second spectrum they were set for, which makes the order matter: SetSpectra first,
 * then SetSplits.
 */
#include "tolvan/library_search/ui/compare_views.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

// With useViewColors false the set's colours are passed over and the six parts come out black; pen
// width and mass labels follow the set either way.
CompareStyle CompareStyleOf(const CCompareResultViewProp& prop, bool useViewColors) {
  const auto color = [&](int32_t id) { return useViewColors ? LookupColor(prop.colors, id) : canvas::kBlack; };
  CompareStyle style;
  style.axis = color(668);
  style.first = color(669);
  style.second = color(670);
  style.difference = color(671);
  style.splitPart = color(754);
  style.splitPeak = color(755);
  style.penWidth = prop.peakWidth;
  style.labelFlags = prop.massLabels ? kLabelShowMz : 0;
  return style;
}

namespace {

// Side by side and head to tail show the pair over one window; the mirrored pictures zoom
// each half on its own.
bool ZoomsTwoRanges(CompareDisplay display) { return display != CompareDisplay::SideBySide; }

}  // namespace

// The base class is built before display_ is set, so the zoom mode has to come from the parameter.
CCompareResultView::CCompareResultView(CompareDisplay display, QWidget* parent)
    : CompareDisplayView(ZoomsTwoRanges(display), parent), display_(display) {}

std::string CCompareResultView::Title() const {
  switch (display_) {
    case CompareDisplay::SideBySide:
      return "Side by Side";
    case CompareDisplay::HeadToTail:
      return "Head to Tail";
    case CompareDisplay::Difference:
      return "Difference";
  }
  // Reached only by a value outside the enumeration.
  return {};
}

// Remembers the second spectrum of this moment as the owner of the splits; called before
// SetSpectra, it would tie them to the previous hit and Splits() would then hold them back.
void CCompareResultView::SetSplits(std::vector<SplitPeakEntry> splits) {
  splits_ = std::move(splits);
  splitsOf_ = second_;
  if (isVisible() && display_ == CompareDisplay::HeadToTail) viewport()->update();
}

// Returns a reference, hence the static empty list for splits whose spectrum is no longer the
// second one.
const std::vector<SplitPeakEntry>& CCompareResultView::Splits() const {
  static const std::vector<SplitPeakEntry> kNone;
  return splitsOf_.SharesWith(second_) ? splits_ : kNone;
}

void CCompareResultView::DrawComparison(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  const CompareStyle style = CompareStyleOf(prop_, useViewColors);
  switch (display_) {
    case CompareDisplay::SideBySide:
      DrawSideBySidePlot(c, area, first_, second_, firstRange_, secondRange_, style);
      break;
    case CompareDisplay::HeadToTail:
      DrawHeadToTailPlot(c, area, first_, second_, firstRange_, secondRange_, style, Splits());
      break;
    case CompareDisplay::Difference:
      DrawDifferencePlot(c, area, first_, second_, firstRange_, secondRange_, style);
      break;
  }
}

// Without a stepHit handler the arrow keys go on to the base class like other keys.
void CCompareResultView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && stepHit) {
    stepHit(event->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  CTolvanView::keyPressEvent(event);
}

// One event is one step whatever its size: a delta of 240 moves one hit up, just as 120 does. A
// purely sideways turn has delta 0 and steps nothing, but is accepted too.
void CCompareResultView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta != 0 && stepHit) stepHit(delta > 0 ? -1 : 1);
  event->accept();
}

// The order of this array has to match the enumeration, because View() uses the enumerator's value
// as the index and ShownView() the tab number.
CCompareResultTabsWnd::CCompareResultTabsWnd(QWidget* parent) : CTabbedWnd(parent) {
  const CompareDisplay displays[3] = {CompareDisplay::SideBySide, CompareDisplay::HeadToTail, CompareDisplay::Difference};
  for (int i = 0; i < 3; ++i) {
    views_[i] = new CCompareResultView(displays[i]);
    AddTabWindow(views_[i], QString::fromStdString(views_[i]->Title()));
  }
}

CCompareResultView* CCompareResultTabsWnd::View(CompareDisplay display) const { return views_[static_cast<int>(display)]; }

// Null when the current tab is none of the three.
CCompareResultView* CCompareResultTabsWnd::ShownView() const {
  const int tab = CurrentTab();
  return tab >= 0 && tab < 3 ? views_[tab] : nullptr;
}

void CCompareResultTabsWnd::SetSpectra(const SpectrumRef& first, const SpectrumRef& second, const PlotRange& firstRange,
                                       const PlotRange& secondRange) {
  for (CCompareResultView* view : views_) view->SetSpectra(first, second, firstRange, secondRange);
}

void CCompareResultTabsWnd::SetSplits(const std::vector<SplitPeakEntry>& splits) {
  for (CCompareResultView* view : views_) view->SetSplits(splits);
}

void CCompareResultTabsWnd::ApplyViewProp(const CCompareResultViewProp& prop) {
  for (CCompareResultView* view : views_) view->ApplyViewProp(prop);
}

void CCompareResultTabsWnd::SetStepHit(const std::function<void(int step)>& step) {
  for (CCompareResultView* view : views_) view->stepHit = step;
}

void CCompareResultTabsWnd::SetZoomHandlers(
    const std::function<void(const PlotRange& upper, const PlotRange& lower)>& rangesChanged,
    const std::function<void()>& zoomOut) {
  for (CCompareResultView* view : views_) {
    view->rangesChanged = rangesChanged;
    view->zoomOut = zoomOut;
  }
}

}  // namespace tolvan
