#pragma once
// The fragment ticks above the spectrum: one short line per listed fragment of the structure
// in the tick band, coloured by its kind and drawn silver when no detectable peak explains
// it; the current fragment's tick red above all others. Also the tick under a point, which
// cycles through fragments sharing one m/z on repeated clicks.

#include <vector>

#include "brenzik/spectrum_view/plot_state.h"
#include "common/canvas/canvas.h"

namespace brenzik {

inline constexpr canvas::Color kCurrentTickColour = canvas::Rgb(255, 0, 0);
inline constexpr canvas::Color kUnexplainedTickColour = canvas::Rgb(192, 192, 192);

struct FragmentTick {
  double mz = 0;
  canvas::Color colour = canvas::kBlack;
  bool dotted = false;     // formed at a rate far below the best fragment's
  bool explained = false;  // a detectable peak lies at its m/z
};

// The listed fragments in list order and the current one (-1: none).
struct FragmentTickSet {
  std::vector<FragmentTick> ticks;
  int current = -1;
  // The structure pane shows the fragments picked at a point: ticks keep their own order.
  bool structurePick = false;

  bool empty() const { return ticks.empty(); }
  double CurrentMz() const { return current >= 0 && current < static_cast<int>(ticks.size()) ? ticks[static_cast<size_t>(current)].mz : 0; }
  // The first position at `mz` (within 0.00005), -1 when none.
  int FindAtMz(double mz) const;
};

void DrawFragmentTicks(canvas::Canvas& c, const SpectrumPlotState& s, int pane, const FragmentTickSet& set);

// The position of the tick under (x, y) of the screen pane, -1 when none: the tick nearest
// the pointed m/z within the axes, at most an average character width away unless it has
// the pointed m/z. A point on the current fragment's tick moves on to the next fragment of
// the same m/z. With `belowBandCheck` a point below the tick band finds nothing.
int FindFragmentTickAt(const SpectrumPlotState& s, const FragmentTickSet& set, int x, int y, bool belowBandCheck);

// The fragment a click at `mz` makes current in "Calculate formula" mode: the nearest within
// the screen box however far, walking through the fragments of the current one's m/z on
// repeated clicks; -1 when none.
int NearestFragmentTo(const SpectrumPlotState& s, const FragmentTickSet& set, double mz);

}  // namespace brenzik
