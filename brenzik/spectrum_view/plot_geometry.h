#pragma once
// The mapping between m/z, abundance and pixels of the spectrum pane, the zoom arithmetic of
// the mouse and the keys, and the number texts of its axes and mouse position. Every
// function accepts degenerate windows and boxes (no width, no height, no peaks) and never
// divides by zero.

#include <string>
#include <vector>

#include "brenzik/document/doc_spectrum.h"
#include "brenzik/spectrum_view/plot_state.h"

namespace brenzik {

inline constexpr double kMzCeiling = 4000;

// `value` rounded to `decimals` (0 rounds half up to an integer; above 16 unchanged).
double RoundMz(double value, int decimals);
// The smallest m/z window a zoom may leave: 2 units without decimals, else 7 steps.
double MinimumZoomSpan(int decimals);

int MzToX(double mz, const SpectrumPlotState& s, int pane);
// The m/z under pixel column x of the screen box, at most 4000; -1 without a usable window.
double PixelToMz(int x, const SpectrumPlotState& s);
int AbundanceToY(double abundance, const SpectrumPlotState& s, int pane);
// The abundance under row y of the screen box; 0 when the box has no height.
double PixelToAbundance(const SpectrumPlotState& s, int y);

double LogAbundance(double value, double base, bool on);
double InverseLogAbundance(double y, double base);

// Zooms the m/z window onto the columns x1..x2 of the screen box; false (nothing changed)
// for a reversed or empty result.
bool ZoomMzToPixels(SpectrumPlotState& s, int x1, int x2);
// Zooms the abundance window onto rows y1..y2; false when nothing changes.
bool ZoomAbundanceToPixels(SpectrumPlotState& s, int y1, int y2);

// The m/z window that shows the whole spectrum, and the full abundance range.
struct UnzoomInput {
  const DocSpectrum* full = nullptr;
  const DocSpectrum* loaded = nullptr;
  int nominalWeight = 0;
  int ionisationMode = 0;
};
void UnzoomSpectrum(SpectrumPlotState& s, const UnzoomInput& in);

// A drag of the mouse in the screen box from `start` to `end`: zooms when it moved 6 pixels
// or more and the new m/z window is wider than the minimum span. A shorter drag is a click.
enum class DragResult { kClick, kZoomed, kRefused };
DragResult ApplyDragZoom(SpectrumPlotState& s, canvas::Point start, canvas::Point end, double maxAbundance);

// The window keys: arrows with Control or Space move one end, plus and minus with Control
// zoom around the middle. `highestMz` bounds the growth to the right. When the window
// changed (minus with Control always counts) the abundance window is reset to 0..`maxAbundance`.
enum class WindowKey { kLeft, kRight, kPlus, kMinus };
struct KeyState {
  int repeat = 1;
  bool control = false;
  bool space = false;
};
bool ApplyWindowKey(SpectrumPlotState& s, WindowKey key, KeyState keys, double highestMz, double maxAbundance);

// Peaks whose neighbour lies within `threshold` m/z (1.5 pixels' worth).
std::vector<bool> FindClosePeaks(const std::vector<DocPeak>& peaks, size_t first, size_t last, double threshold);

// Axis and label texts with trailing zeros cut.
std::string FormatTickLabel(double value, int stepDecimals);
std::string FormatMzLabel(double value, int displayDecimals, int stepDecimals);
// "12.5 m/z" or, with a positive abundance, "12.5 m/z, 41.20 ab " (the abundance / 100);
// " " for a negative m/z.
std::string MousePositionText(double mz, double abundance, int decimals);

}  // namespace brenzik
