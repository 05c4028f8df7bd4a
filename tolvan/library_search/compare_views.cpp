/*
 * Shows a pair of spectra in three layouts, one view per tab, and turns arrow keys and the mouse
 * wheel into steps through the hits. The tab window hands spectra, moved peaks, properties and the
 * step callback to all three views, so a tab opened later already holds the current pair. Each
 * view keeps its layout for life, and Draw chooses the plot function by it. Set the spectra before
 * the moved peaks, since a new second spectrum empties that list.
 */
#include "tolvan/library_search/compare_views.h"

#include <QKeyEvent>
#include <QWheelEvent>

#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/views/qt_view_style.h"

namespace tolvan {

// Without view colors every part comes out black, while pen width and mass labels still follow the
// properties.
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

CCompareResultView::CCompareResultView(CompareDisplay display, QWidget* parent) : CTolvanView(parent), display_(display) {
  InitPlotRange(firstRange_);
  InitPlotRange(secondRange_);
  // ApplyViewProp returns early for properties equal to the defaults, so the font has to be set
  // here.
  screenFont = ToFontSpec(prop_.font);
  setFocusPolicy(Qt::StrongFocus);
}

void CCompareResultView::SetSpectra(const SpectrumRef& first, const SpectrumRef& second, const PlotRange& firstRange,
                                    const PlotRange& secondRange) {
  // Has to come before second_ is overwritten: afterwards the two would share their spectrum and
  // stale peaks would stay.
  if (!second_.SharesWith(second)) splits_.clear();
  first_ = first;
  second_ = second;
  firstRange_ = firstRange;
  secondRange_ = secondRange;
  // A hidden view only stores the pair; Qt paints it when its tab is shown.
  if (isVisible()) viewport()->update();
}

void CCompareResultView::SetSplits(std::vector<SplitPeakEntry> splits) {
  splits_ = std::move(splits);
  if (isVisible() && display_ == CompareDisplay::HeadToTail) viewport()->update();
}

void CCompareResultView::ApplyViewProp(const CCompareResultViewProp& prop) {
  if (prop == prop_) return;
  prop_ = prop;
  screenFont = ToFontSpec(prop_.font);
  backgroundColor = LookupColor(prop_.colors, kBackgroundColorId);
  viewport()->update();
}

void CCompareResultView::Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) {
  // One spectrum with peaks is enough to draw; nothing is drawn only when both have none.
  if (first_->Peaks.empty() && second_->Peaks.empty()) return;
  const CompareStyle style = CompareStyleOf(prop_, useViewColors);
  switch (display_) {
    case CompareDisplay::SideBySide:
      DrawSideBySidePlot(c, area, first_, second_, firstRange_, secondRange_, style);
      break;
    case CompareDisplay::HeadToTail:
      DrawHeadToTailPlot(c, area, first_, second_, firstRange_, secondRange_, style, splits_);
      break;
    case CompareDisplay::Difference:
      DrawDifferencePlot(c, area, first_, second_, firstRange_, secondRange_, style);
      break;
  }
}

void CCompareResultView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && stepHit) {
    stepHit(event->key() == Qt::Key_Up ? -1 : 1);
    return;
  }
  CTolvanView::keyPressEvent(event);
}

void CCompareResultView::wheelEvent(QWheelEvent* event) {
  // One event makes one step however far the wheel turned: 120 gives -1, -240 gives +1, and a
  // purely horizontal turn gives 0 and no step.
  const int delta = event->angleDelta().y();
  if (delta != 0 && stepHit) stepHit(delta > 0 ? -1 : 1);
  event->accept();
}

CCompareResultTabsWnd::CCompareResultTabsWnd(QWidget* parent) : CTabbedWnd(parent) {
  // Keep this order equal to the enum's: View indexes views_ by enum value and ShownView by tab
  // number.
  const CompareDisplay displays[3] = {CompareDisplay::SideBySide, CompareDisplay::HeadToTail, CompareDisplay::Difference};
  const char* labels[3] = {"Side by Side", "Head to Tail", "Difference"};
  for (int i = 0; i < 3; ++i) {
    views_[i] = new CCompareResultView(displays[i]);
    AddTabWindow(views_[i], QString::fromLatin1(labels[i]));
  }
}

CCompareResultView* CCompareResultTabsWnd::View(CompareDisplay display) const { return views_[static_cast<int>(display)]; }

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

}  // namespace tolvan
