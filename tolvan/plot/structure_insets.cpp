/*
 * Searches a built plot for empty rectangles that can hold one or two structure pictures.
 * FindStructureInsetRects picks the spans by plot type and calls FindLargestFreeRect, whose
 * InsetSearch divides a span at its most protruding stick and recurses into both sides. Candidates
 * are compared by InsetFit scale, then by shorter side. The plot's labels must be placed and in
 * ascending x before the search.
 */
#include "tolvan/plot/structure_insets.h"

#include <algorithm>

namespace tolvan {

using canvas::Rect;

namespace {

int ShorterSide(const Rect& r) { return std::min(r.Width(), r.Height()); }

// Margins can turn a narrow rectangle inside out; this collapses it to zero size at its left or
// top edge.
Rect Normalized(Rect r) {
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

double Score(const InsetFit& fit, const Rect& r) {
  return r.Height() > 2 * fit.FontHeight() ? fit.FitScale(r) : 0;
}

// Holds references to the plot and the fit, so it must not outlive either.
struct InsetSearch {
  const SpectrumPlot& plot;
  int horizontalMargin;
  int verticalMargin;
  int lineHeight;
  int axisY;
  const InsetFit& fit;
  int widestReach = 0;

  // A label's text is centred on its stick: a text wider than the margins on either side of
  // the stick reaches into a rectangle that stops a margin short of it, by this much.
  int Reach(const PlotLabel& label) const {
    // With a text 61 wide and a margin of 10, the reach is 30 + 1 - 10 = 21.
    return std::max(0, label.textSize.width / 2 + 1 - horizontalMargin);
  }
  // How far a label's text stands out beyond its stick's end past the one line kept free.
  int Overhang(const PlotLabel& label) const { return std::max(0, label.textSize.height - lineHeight); }

  Rect Find(int left, int right, int top, int bottom) const {
    // In the lower half sticks hang from the axis, so the free space lies below their ends and the
    // largest y is the extreme.
    const bool lower = plot.type == PlotType::kHeadToTail && top >= axisY;
    int extreme = lower ? top : bottom;
    const PlotLabel* split = nullptr;
    for (const PlotLabel& label : plot.labels) {
      // Later labels stand further right and none reaches further than widestReach, so nothing
      // after this one can touch the span. Labels out of x order would be missed.
      if (left >= right || label.x - widestReach >= right) break;
      const int reach = Reach(label);
      if (label.x + reach <= left || label.x - reach >= right) continue;
      const int end = lower ? label.y + Overhang(label) : label.y - Overhang(label);
      if (lower ? end > extreme : end < extreme) {
        extreme = end;
        split = &label;
      } else if (split == nullptr) {
        // The first label in the span becomes the split even if it doesn't pass the extreme, so
        // the areas beside it are still tried.
        split = &label;
      }
    }
    Rect space = lower ? Rect{left, extreme, right, bottom} : Rect{left, top, right, extreme};
    space.left += horizontalMargin;
    space.right -= horizontalMargin;
    space.top += verticalMargin;
    space.bottom -= verticalMargin;
    space = Normalized(space);
    if (split == nullptr) return space;
    // The halves leave out the stick and its label's text.
    const int reach = Reach(*split);
    // Both halves end where the split label's reach ends, so the overlap test skips that label in
    // them. Each level has at least one label fewer, which ends the recursion.
    const Rect leftHalf = Find(left, split->x - reach, top, bottom);
    const Rect rightHalf = Find(split->x + reach, right, top, bottom);
    const double sFree = Score(fit, space);
    const double sLeft = Score(fit, leftHalf);
    const double sRight = Score(fit, rightHalf);
    // The undivided space wins only when strictly better than both halves; if the halves tie, the
    // right one is taken.
    if (IsBetterInset(sFree, sLeft, space, leftHalf) && IsBetterInset(sFree, sRight, space, rightHalf)) return space;
    if (!IsBetterInset(sFree, sLeft, space, leftHalf) && IsBetterInset(sLeft, sRight, leftHalf, rightHalf)) {
      return leftHalf;
    }
    return rightHalf;
  }
};

InsetSearch SearchFor(const SpectrumPlot& plot, const InsetFit& fit) {
  const PlotArea& area = *plot.area;
  InsetSearch search{plot, area.border + area.charWidth, area.border + area.lineHeight, area.lineHeight,
                     plot.AxisY(), fit};
  // Reach depends on the horizontal margin, so the search is set up before its widest reach is
  // measured.
  for (const PlotLabel& label : plot.labels) search.widestReach = std::max(search.widestReach, search.Reach(label));
  return search;
}

}  // namespace

bool IsBetterInset(double a, double b, const Rect& A, const Rect& B) {
  return a > b || (a == b && ShorterSide(A) > ShorterSide(B));
}

Rect FindLargestFreeRect(const SpectrumPlot& plot, int left, int right, int top, int bottom, const InsetFit& fit) {
  if (!plot.area) return Rect{left, top, left, top};
  return SearchFor(plot, fit).Find(left, right, top, bottom);
}

void SplitInsetForSecondStructure(const InsetFit& secondFit, Rect& second, Rect& first, const InsetFit& firstFit) {
  const int midX = (first.left + first.right) / 2;
  const int midY = (first.top + first.bottom) / 2;
  const Rect leftHalf{first.left, first.top, midX, first.bottom};
  const Rect rightHalf{midX, first.top, first.right, first.bottom};
  const Rect topHalf{first.left, first.top, first.right, midY};
  const Rect bottomHalf{first.left, midY, first.right, first.bottom};
  // The worse of the two scales counts, since both structures must be legible. One half is
  // measured for both, as they differ by a pixel at most.
  const double sLR = std::min(firstFit.FitScale(leftHalf), secondFit.FitScale(leftHalf));
  const double sTB = std::min(firstFit.FitScale(topHalf), secondFit.FitScale(topHalf));
  if (!second.IsEmpty() && secondFit.FitScale(second) >= std::max(sLR, sTB)) return;
  // On a tie the halves stand side by side.
  if (sTB <= sLR) {
    first = leftHalf;
    second = rightHalf;
  } else {
    first = topHalf;
    second = bottomHalf;
  }
}

void FindStructureInsetRects(const InsetFit* secondFit, const SpectrumPlot& plot, Rect& first,
                             const InsetFit& firstFit, Rect& second) {
  first = Rect{};
  // For the other plot types `second` keeps the caller's rectangle, apart from the normalizing at
  // the end.
  if (plot.type == PlotType::kSideBySide || plot.type == PlotType::kHeadToTail) second = Rect{};
  if (!plot.area || !plot.area->IsLargeEnough()) return;
  const Rect r = plot.area->GetInnerRect();
  const int axis = plot.AxisY();
  switch (plot.type) {
    case PlotType::kSingle:
      first = FindLargestFreeRect(plot, r.left, r.right, r.top, r.bottom, firstFit);
      break;
    case PlotType::kSideBySide: {
      first = FindLargestFreeRect(plot, r.left, r.right, r.top, r.bottom, firstFit);
      if (first.IsEmpty() || secondFit == nullptr) break;
      Rect left;
      Rect right;
      // The second structure may use only the spans beside the first one's rectangle, so the two
      // can't overlap.
      if (first.left > r.left) left = FindLargestFreeRect(plot, r.left, first.left, r.top, r.bottom, *secondFit);
      if (r.right > first.right) right = FindLargestFreeRect(plot, first.right, r.right, r.top, r.bottom, *secondFit);
      if (left.IsEmpty()) {
        second = right;
      } else if (right.IsEmpty()) {
        second = left;
      } else {
        const double sl = secondFit->FitScale(left);
        const double sr = secondFit->FitScale(right);
        second = IsBetterInset(sr, sl, right, left) ? right : left;
      }
      // Also covers the case where neither side had room: `second` is then empty and the first
      // rectangle is shared.
      SplitInsetForSecondStructure(*secondFit, second, first, firstFit);
      break;
    }
    case PlotType::kHeadToTail:
      first = FindLargestFreeRect(plot, r.left, r.right, r.top, axis, firstFit);
      // Starting at the axis makes Find treat the span as the lower half.
      if (secondFit != nullptr) second = FindLargestFreeRect(plot, r.left, r.right, axis, r.bottom, *secondFit);
      break;
    case PlotType::kDifference:
      break;
  }
  first = Normalized(first);
  second = Normalized(second);
}

}  // namespace tolvan
