/*
 * Draws the fragment ticks and answers which tick a point or an m/z means. Both lookups take the
 * nearest tick inside the screen box and then pass it through the same stepping routine, which
 * reads the set's current position but does not change it. Repeated clicks therefore advance only
 * if the caller stores the returned position as current.
 */
#include "brenzik/spectrum_view/fragment_ticks.h"

#include <algorithm>
#include <cmath>

#include "brenzik/spectrum_view/loss_brackets.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_geometry.h"

namespace brenzik {

int FragmentTickSet::FindAtMz(double mz) const {
  for (size_t i = 0; i < ticks.size(); ++i)
    if (SameMz(ticks[i].mz, mz)) return static_cast<int>(i);
  return -1;
}

void DrawFragmentTicks(canvas::Canvas& c, const SpectrumPlotState& s, int pane, const FragmentTickSet& set) {
  if (set.empty()) return;
  canvas::CanvasStateSaver saver(c);
  const canvas::Rect band = GetTickBand(s, pane);
  if (band.bottom <= band.top + 1) return;
  const auto tick = [&](int x, canvas::Color colour, bool dotted) {
    c.SetPen({colour, 1, false, dotted ? canvas::LineStyle::kDot : canvas::LineStyle::kSolid});
    c.DrawLine({x, band.top + 1}, {x, band.bottom});
  };
  const auto inside = [&](int x) { return x > band.left && x < band.right; };
  const double currentMz = set.CurrentMz();
  // -1 stands for no red tick; it also matches no tick in the loop, since columns outside the band
  // are skipped first.
  const int redX = currentMz > 0 ? MzToX(currentMz, s, pane) : -1;
  int previousX = -1;
  double previousMz = 0;
  for (const FragmentTick& t : set.ticks) {
    // The first m/z that is not above zero ends the list; the negated test stops at NaN too.
    if (!(t.mz > 0)) break;
    const int x = MzToX(t.mz, s, pane);
    if (!inside(x)) continue;
    // No other colour may cover the red tick of the current fragment: it is drawn last.
    if (!set.structurePick && x == redX) continue;
    tick(x, t.explained ? t.colour : kUnexplainedTickColour, t.dotted);
    // Two different m/z values falling on one column would look like a single tick, so the
    // column's lowest pixel is whitened as a sign. Fragments of the same m/z get no such mark.
    if (x == previousX && !SameMz(t.mz, previousMz))
      c.FillRect({x, band.bottom - 1, x + 1, band.bottom}, canvas::kWhite);
    previousX = x;
    previousMz = t.mz;
  }
  if (redX >= 0 && inside(redX)) tick(redX, kCurrentTickColour, false);
}

namespace {

// The tick nearest `mz` among those inside the screen box, -1 when none.
int NearestTickInBox(const SpectrumPlotState& s, const FragmentTickSet& set, double mz) {
  const PlotPane& p = s.screen();
  // The edges are rounded to the shown decimals like the pointed m/z. The range is half open: a
  // tick at the left edge counts, one at the right edge does not.
  const double lo = RoundMz(PixelToMz(p.box.left, s), s.decimals);
  const double hi = RoundMz(PixelToMz(p.box.right, s), s.decimals);
  int best = -1;
  for (size_t i = 0; i < set.ticks.size(); ++i) {
    const double tick = set.ticks[i].mz;
    if (!(tick > 0)) break;
    if (tick < lo || tick >= hi) continue;
    // The strict comparison keeps the earlier tick on a tie: with ticks at 100 and 102, an m/z of
    // 101 gives 100 if that is listed first.
    if (best < 0 || std::abs(tick - mz) < std::abs(set.ticks[static_cast<size_t>(best)].mz - mz))
      best = static_cast<int>(i);
  }
  return best;
}

// Repeated picks of the current fragment's m/z walk through the fragments sharing it.
int NextAtSameMz(const FragmentTickSet& set, int best) {
  const double mz = set.ticks[static_cast<size_t>(best)].mz;
  if (!SameMz(mz, set.CurrentMz())) return best;
  std::vector<int> shared;
  for (size_t i = 0; i < set.ticks.size(); ++i)
    if (SameMz(set.ticks[i].mz, mz)) shared.push_back(static_cast<int>(i));
  if (shared.size() < 2) return best;
  // With positions 2, 5 and 7 sharing the m/z, current 5 gives 7, and current 7 wraps round to 2.
  for (size_t k = 0; k < shared.size(); ++k)
    if (shared[k] == set.current) return shared[(k + 1) % shared.size()];
  return shared.front();
}

}  // namespace

int FindFragmentTickAt(const SpectrumPlotState& s, const FragmentTickSet& set, int x, int y, bool belowBandCheck) {
  const PlotPane& p = s.screen();
  if (set.current < 0 || set.empty()) return -1;
  if (belowBandCheck && y >= GetTickBand(s, kScreenPane).bottom) return -1;
  if (!p.frame.Contains({x, y})) return -1;
  const double pointed = RoundMz(PixelToMz(x, s), s.decimals);
  if (!(pointed > 0)) return -1;
  const int best = NearestTickInBox(s, set, pointed);
  if (best < 0) return -1;
  const double mz = set.ticks[static_cast<size_t>(best)].mz;
  const int width = std::max(p.metrics.averageWidth, 1);
  // A tick is refused only if it fails both tests. At a width of 6, a tick 9 pixels away is still
  // found when its m/z matches the pointed one.
  if (std::abs(MzToX(mz, s, kScreenPane) - x) > width && !SameMz(mz, pointed)) return -1;
  return NextAtSameMz(set, best);
}

int NearestFragmentTo(const SpectrumPlotState& s, const FragmentTickSet& set, double mz) {
  if (set.empty() || !(mz > 0)) return -1;
  const int best = NearestTickInBox(s, set, mz);
  return best < 0 ? -1 : NextAtSameMz(set, best);
}

}  // namespace brenzik
