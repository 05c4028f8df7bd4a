#pragma once
// The compare pane of the "Lib. Search" window: the unknown and the current hit drawn
// together, as two plots side by side, head to tail (the hit mirrored below the unknown) and
// as their difference, one tab each. The up and down keys and the mouse wheel step the hit;
// the mouse zooms as in every compare display.

#include <functional>
#include <vector>

#include "tolvan/library_search/ui/compare_display_view.h"
#include "tolvan/plot/spectrum_plot.h"
#include "tolvan/views/ui/tabbed_wnd.h"

namespace tolvan {

struct CompareStyle;

enum class CompareDisplay { SideBySide, HeadToTail, Difference };

class CCompareResultView : public CompareDisplayView {
 public:
  explicit CCompareResultView(CompareDisplay display, QWidget* parent = nullptr);

  CompareDisplay Display() const { return display_; }
  std::string Title() const override;
  // The moved peaks of the second spectrum, from the last comparison of the pair ("Head to
  // Tail" draws them); they hold only while that spectrum is shown.
  void SetSplits(std::vector<SplitPeakEntry> splits);
  const std::vector<SplitPeakEntry>& Splits() const;

  // -1 one hit up, +1 one hit down.
  std::function<void(int step)> stepHit;

 protected:
  void DrawComparison(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  CompareDisplay display_;
  std::vector<SplitPeakEntry> splits_;
  SpectrumRef splitsOf_;
};

CompareStyle CompareStyleOf(const CCompareResultViewProp& prop, bool useViewColors);

class CCompareResultTabsWnd : public CTabbedWnd {
 public:
  explicit CCompareResultTabsWnd(QWidget* parent = nullptr);

  CCompareResultView* View(CompareDisplay display) const;
  CCompareResultView* ShownView() const;
  // Every display shows the pair; only the one shown is repainted now.
  void SetSpectra(const SpectrumRef& first, const SpectrumRef& second, const PlotRange& firstRange,
                  const PlotRange& secondRange);
  void SetSplits(const std::vector<SplitPeakEntry>& splits);
  void ApplyViewProp(const CCompareResultViewProp& prop);
  void SetStepHit(const std::function<void(int step)>& step);
  // What a zoom in any of the displays reports, and its undoing.
  void SetZoomHandlers(const std::function<void(const PlotRange& upper, const PlotRange& lower)>& rangesChanged,
                       const std::function<void()>& zoomOut);

 private:
  CCompareResultView* views_[3];
};

}  // namespace tolvan
