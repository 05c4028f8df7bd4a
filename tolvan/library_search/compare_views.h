#pragma once
// The compare pane of the "Lib. Search" window: the unknown and the current hit drawn
// together, as two plots side by side, head to tail (the hit mirrored below the unknown) and
// as their difference, one tab each. The up and down keys and the mouse wheel step the hit.

#include <functional>
#include <vector>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/spectrum_plot.h"
#include "tolvan/views/tabbed_wnd.h"
#include "tolvan/views/tolvan_view.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

struct CompareStyle;

enum class CompareDisplay { SideBySide, HeadToTail, Difference };

class CCompareResultView : public CTolvanView {
 public:
  explicit CCompareResultView(CompareDisplay display, QWidget* parent = nullptr);

  CompareDisplay Display() const { return display_; }
  const SpectrumRef& First() const { return first_; }
  const SpectrumRef& Second() const { return second_; }
  // A new second spectrum drops the moved peaks of the one before.
  void SetSpectra(const SpectrumRef& first, const SpectrumRef& second, const PlotRange& firstRange,
                  const PlotRange& secondRange);
  // The moved peaks of the second spectrum, from the last comparison of the pair ("Head to
  // Tail" draws them).
  void SetSplits(std::vector<SplitPeakEntry> splits);
  const std::vector<SplitPeakEntry>& Splits() const { return splits_; }
  void ApplyViewProp(const CCompareResultViewProp& prop);
  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;

  // -1 one hit up, +1 one hit down.
  std::function<void(int step)> stepHit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  CompareDisplay display_;
  SpectrumRef first_;
  SpectrumRef second_;
  PlotRange firstRange_;
  PlotRange secondRange_;
  std::vector<SplitPeakEntry> splits_;
  CCompareResultViewProp prop_;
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

 private:
  CCompareResultView* views_[3];
};

}  // namespace tolvan
