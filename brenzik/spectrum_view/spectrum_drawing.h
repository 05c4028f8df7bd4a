#pragma once
// Draws the "Mass Spectrum" pane through the drawing interface, on the screen (pane 0) or
// on a printed page (pane 1): margins, title, frame, abundance axis, m/z axis, sticks, m/z
// labels placed without overlap, the marks of close peaks and of the selected peaks. It
// fills the pane rectangles and the abundance window of the plot state that the hit tests
// and zooms read.

#include <functional>
#include <string>
#include <vector>

#include "brenzik/document/doc_spectrum.h"
#include "brenzik/spectrum_view/plot_state.h"
#include "common/canvas/canvas.h"

namespace brenzik {

class PeakSelectionModel;

inline constexpr char kLogScaleText[] = "Log   ";
inline constexpr char kMzAxisText[] = "m/z:";

struct SpectrumScene {
  const std::vector<DocPeak>* peaks = nullptr;  // the peak set on show, ascending m/z
  double maxAbundance = 0;                      // of the whole spectrum
  std::string title;
  const PeakSelectionModel* selection = nullptr;
  std::function<bool(double mz)> unexplained;   // peaks the quality rating leaves unexplained
  bool printBlackAndWhite = false;
  // The current fragment's m/z (0: none): its peak in red (its tick is the fragment ticks').
  double currentFragmentMz = 0;
  double fragmentWindow = 0.5;  // how far its peak may lie from it
  // The isotope peaks the current fragment should bring: a bar at each expected height,
  // yellow, or red where the expected peak rises above the plot.
  const std::vector<PeakPoint>* isotopeMarks = nullptr;
};

// What the last drawing leaves for the mouse: the window's first peak, which peaks of the
// window are close to a neighbour (linear scale only) and how high each was drawn.
struct DrawnWindow {
  size_t firstPeak = 0;
  std::vector<bool> closePeaks;
  std::vector<double> shown;
};

void DrawSpectrumPane(canvas::Canvas& c, SpectrumPlotState& s, int pane, const SpectrumScene& scene,
                      DrawnWindow* drawn = nullptr);

// The title cut to `width` pixels: characters dropped from its end and its last four
// replaced by "... "; empty when fewer than four would remain.
std::string FitTitle(const canvas::Canvas& c, std::string title, int width);
// Decimals of the linear abundance labels, 0..4.
int AbundanceLabelDecimals(double high, double low, double scale);

}  // namespace brenzik
