#pragma once
// Free space inside a spectrum plot where a compound's structure picture can stand: the
// largest rectangle above the sticks (below them for the lower spectrum of a head-to-tail
// plot) that the structure fits best, searched by splitting the span at its tallest stick;
// a shown label's text is kept clear as its stick is.
// The structure side is reached through InsetFit, which the structure layout implements.

#include "common/canvas/canvas.h"
#include "tolvan/plot/spectrum_plot.h"

namespace tolvan {

// How well a laid-out structure fits into a rectangle: the scale it would be drawn at.
class InsetFit {
 public:
  virtual ~InsetFit() = default;
  virtual double FitScale(const canvas::Rect& rect) const = 0;
  // The font height of the canvas the structure is laid out for; rectangles not taller than
  // twice it score 0.
  virtual int FontHeight() const = 0;
};

// a > b, or a = b and A's shorter side is longer than B's.
bool IsBetterInset(double a, double b, const canvas::Rect& A, const canvas::Rect& B);

// The free rectangle for `fit` within the span of x and y; right >= left and bottom >= top.
canvas::Rect FindLargestFreeRect(const SpectrumPlot& plot, int left, int right, int top, int bottom,
                                 const InsetFit& fit);

// The second structure keeps its own rectangle when it fits there at least as well as in
// half of the first; otherwise the first rectangle is halved (side by side or one above the
// other, whichever suits both) between the two.
void SplitInsetForSecondStructure(const InsetFit& secondFit, canvas::Rect& second, canvas::Rect& first,
                                  const InsetFit& firstFit);

// The insets of a plot: the first structure's for every plot type but the difference, the
// second's for side-by-side and head-to-tail plots (`secondFit` may be null otherwise).
void FindStructureInsetRects(const InsetFit* secondFit, const SpectrumPlot& plot, canvas::Rect& first,
                             const InsetFit& firstFit, canvas::Rect& second);

}  // namespace tolvan
