#pragma once
// The fourth compare display: the upper spectrum less the lower one, scaled at the lower
// spectrum's base peak, drawn as one spectrum over the upper spectrum's window. Its title
// carries the factor the remainder was scaled by.

#include <string>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/views/tolvan_view.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

class CompareSubtractionView : public CTolvanView {
 public:
  explicit CompareSubtractionView(QWidget* parent = nullptr);

  void SetSpectra(const SpectrumRef& upper, const SpectrumRef& lower, const PlotRange& upperRange,
                  const PlotRange& lowerRange);
  void ApplyViewProp(const CCompareResultViewProp& prop);
  // The difference spectrum (a new in-memory spectrum each time) and its factor; the shift
  // moves the lower spectrum by the difference of the loss references.
  SpectrumRef Subtraction(double& factor) const;
  // "Subtraction  x<factor>".
  std::string Title() const;

  void Draw(canvas::Canvas& c, const canvas::Rect& area, bool useViewColors) override;

 private:
  SpectrumRef upper_;
  SpectrumRef lower_;
  PlotRange upperRange_;
  PlotRange lowerRange_;
  CCompareResultViewProp prop_;
};

}  // namespace tolvan
