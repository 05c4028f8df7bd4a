#pragma once
// The fourth compare display: the upper spectrum less the lower one, scaled at the lower
// spectrum's base peak, drawn as one spectrum over the upper spectrum's window. Its title
// carries the factor the remainder was scaled by. A press on its caption strip in the
// normal (not neutral-loss) display drags the remainder to other windows.

#include <functional>
#include <string>

#include "tolvan/library_search/ui/compare_display_view.h"

namespace tolvan {

class CompareSubtractionView : public CompareDisplayView {
 public:
  explicit CompareSubtractionView(QWidget* parent = nullptr);

  // The difference spectrum (a new in-memory spectrum each time) and its factor; the shift
  // moves the lower spectrum by the difference of the loss references.
  SpectrumRef Subtraction(double& factor) const;
  // "Subtraction  x<factor>".
  std::string Title() const override;

  // The drag of the remainder; the window keeps it in memory and runs the drag.
  std::function<void()> dragSubtraction;

 protected:
  void DrawComparison(canvas::Canvas& c, const canvas::Rect& plot, bool useViewColors) override;
  void PressOnCaption() override;
};

}  // namespace tolvan
