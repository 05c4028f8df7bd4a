#pragma once
// The window of m/z and intensity values a spectrum plot shows, its defaults for one
// spectrum (normal and neutral-loss display), the two windows of a search spectrum and its
// hit chosen by the user's m/z range settings, and the zoom by a rectangle dragged in a
// plot.

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/canvas/canvas.h"
#include "platform/profile.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct PlotRange {
  int32_t mzMin = 0;  // in 1/divisor m/z; from the reference mass in neutral-loss display
  int32_t mzMax = 2000;
  int32_t intensityMin = 0;  // 0 to 1000 is the whole height
  int32_t intensityMax = 1000;
  bool zoomed = false;
  int32_t divisor = 1;  // 1, 10, 100, 1000 or 10000
  int32_t labelThreshold = -1;  // percent; -1 none
  int32_t referenceMass = 0;    // neutral-loss anchor, 0 in normal display
  bool operator==(const PlotRange&) const = default;
};

// The "m/z range" settings of a two-spectrum display.
struct PlotRangeSettings {
  bool neutralLoss = false;
  int32_t scale = 2;  // 0 as the search spectrum, 1 as the hit, 2 both, 3 fixed
  int32_t fixedMin = 0;
  int32_t fixedMax = 1000;
  bool searchAnchorFromSpectrum = true;
  int32_t searchAnchor = 0;
  bool hitAnchorFromSpectrum = true;
  int32_t hitAnchor = 0;
  int32_t maxLoss = 70;
  int32_t aboveAnchor = 10;
  bool operator==(const PlotRangeSettings&) const = default;

  void Load(const platform::Profile& profile, std::string_view section);
  bool Save(platform::Profile& profile, std::string_view section) const;
};

// The whole window: m/z 0 to 2000, intensity 0 to 1000, divisor 1, no threshold.
void InitPlotRange(PlotRange& range);
void SetPlotRange(PlotRange& range, int32_t labelThreshold, int32_t mzMin, int32_t mzMax, int32_t reference);

// The m/z window of `from` in `to`: its bounds with the divisor they are counted in, and the
// zoom mark. `to` keeps its intensity bounds, label threshold and loss reference.
void CopyMzWindow(const PlotRange& from, PlotRange& to);
// The m/z window and the intensity bounds of `from` in `to`; `to` keeps its label threshold
// and loss reference (each plot measures losses from its own spectrum).
void CopyPlotWindow(const PlotRange& from, PlotRange& to);

// y0 + (x - x0)(y1 - y0) / (x1 - x0); 0 when x0 equals x1.
double MapLinear(double x, double x0, double x1, double y0, double y1);

// The engine's estimate of a spectrum's molecular weight, 0 when it has none; may be empty.
using MwEstimator = std::function<int32_t(const SpectrumRef&)>;

// The default window of a spectrum: whole tens around its peaks and its precursor or MW.
void ComputePlotRange(const SpectrumRef& spectrum, PlotRange& range, int32_t labelThreshold);
// The default neutral-loss window, measured from `reference` (-1: from the spectrum's
// precursor, MW, estimated MW or last peak, in that order of preference).
void ComputeNeutralLossPlotRange(int32_t reference, const SpectrumRef& spectrum, PlotRange& range,
                                 int32_t labelThreshold, const MwEstimator& estimate = {});
// The reference mass of a spectrum in neutral-loss display (see above).
int32_t NeutralLossReference(const SpectrumRef& spectrum, const MwEstimator& estimate = {});

void ComputePairPlotRanges(PlotRange& hitRange, PlotRange& searchRange, const PlotRangeSettings& settings,
                           const SpectrumRef& searchSpectrum, const SpectrumRef& hitSpectrum,
                           int32_t searchLabelThreshold, int32_t hitLabelThreshold, const MwEstimator& estimate = {});

// Applies a selection dragged in a plot's data rectangle to its range; `upwards` when the
// intensity axis grows upwards. False when nothing changed (a selection under 5 pixels both
// ways, or one outside the data).
bool ApplyZoomSelection(const canvas::Rect& data, PlotRange& range, const canvas::Rect& selection, bool upwards);
// The zoom of a single plot drawn in `view`, and of a head-to-tail plot (upper and lower
// range); true when a range changed.
bool ZoomSinglePlot(canvas::Canvas& c, const canvas::Rect& selection, PlotRange& range, const canvas::Rect& view);
bool ZoomMirrorPlot(PlotRange& upper, PlotRange& lower, canvas::Canvas& c, const canvas::Rect& view,
                    const canvas::Rect& selection);

}  // namespace tolvan
