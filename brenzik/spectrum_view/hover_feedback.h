#pragma once
// What follows the mouse over the spectrum: a line at the peak under it (from the tick band
// through a dotted part down the peak's stick), the tick under it highlighted, and while a
// parent is pending the loss being measured from that parent to the mouse. The figure is
// worked out from the point first and painted over the pane afterwards.

#include <vector>

#include "brenzik/document/doc_spectrum.h"
#include "brenzik/spectrum_view/fragment_ticks.h"
#include "brenzik/spectrum_view/plot_state.h"
#include "brenzik/spectrum_view/spectrum_drawing.h"
#include "common/canvas/canvas.h"

namespace brenzik {

class PeakSelectionModel;

struct HoverInput {
  const std::vector<DocPeak>* peaks = nullptr;  // as drawn, ascending m/z
  const DrawnWindow* drawn = nullptr;           // the heights of the last drawing
  const FragmentTickSet* ticks = nullptr;
  const PeakSelectionModel* selection = nullptr;
  double pendingParent = 0;  // the parent a loss is measured from, 0 when none
  bool lowResolution = false;
};

struct HoverFigure {
  double cursorMz = 0;  // the line at the peak under the mouse, 0: none
  int tick = -1;        // the highlighted tick's position, -1: none
  double lossParent = 0, lossMz = 0;  // the measured loss, 0: none
  bool operator==(const HoverFigure&) const = default;
};

// The y of the peak top nearest `mz` within 5 % of the visible span (the axis when none).
int PeakTopY(double mz, const SpectrumPlotState& s, int pane, const HoverInput& in);

// The pointed m/z moved onto the nearest peak within 5 % of the visible span (the m/z a
// formula click and the cursor line take).
double SnapToPeak(double pointed, const SpectrumPlotState& s, const HoverInput& in);

HoverFigure ComputeHover(const SpectrumPlotState& s, canvas::Point at, const HoverInput& in);
void DrawHover(canvas::Canvas& c, const SpectrumPlotState& s, const HoverFigure& figure, const HoverInput& in);

}  // namespace brenzik
