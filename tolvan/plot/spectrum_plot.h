#pragma once
// Spectrum plots: a stick per peak from the m/z axis up to its intensity, with labels above
// the sticks. A SpectrumPlot is built for one canvas and rectangle every time a plot is
// painted (screen, image or printed page): building does all the geometry (the frame, one
// PlotLabel per stick, which labels are shown); Draw paints axes, sticks and labels.
//
// Four kinds exist: one spectrum; two side by side on one axis; two head to tail, the
// second mirrored below a midline; and the difference of two. Intensities are on the
// engine's scale of 0 to 999, intensity ranges run to 1000, m/z windows lie within 1 to
// 2000 (or around a reference mass in neutral-loss display).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/canvas/canvas.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/plot/plot_area.h"
#include "tolvan/plot/plot_labels.h"
#include "tolvan/plot/plot_range.h"

namespace tolvan {

enum class PlotType { kSingle = 0, kSideBySide = 1, kHeadToTail = 2, kDifference = 3 };

// What a plot knows of one of its spectra.
struct PlotSpectrumInfo {
  int intensityLow = 0;
  int intensityHigh = 1000;
  int mzShift = 0;
  double precursorMz = 0;
  int dataMzLow = 2000;  // floor of the first peak's m/z, after the shift
  int dataMzHigh = 1;    // ceiling of the last peak's
  bool precursorHasPeak = false;
};

// A part of a peak of the second spectrum of a head-to-tail plot moved to another m/z.
struct SplitPeakEntry {
  int index = 0;       // the peak, in the second spectrum's list
  int percentage = 0;  // of its abundance
  std::string mzText;
};

// A window of a two-spectrum plot: m/z low to high (in m/z) and the divisor it came with.
struct PlotWindow {
  double mzLow = 0;
  double mzHigh = 2000;
  int divisor = 1;
};

// Receives the tooltips of peptide fragment labels.
class PlotTooltipTarget {
 public:
  virtual ~PlotTooltipTarget() = default;
  virtual void AddTool(int id, const canvas::Rect& rect, const std::string& text) = 0;
};

// The colours of a plot (0x00BBGGRR) and the stick pen width.
struct PlotColors {
  canvas::Color firstStick = canvas::kBlack;
  canvas::Color axis = canvas::kBlack;
  canvas::Color firstLabel = canvas::kBlack;
  canvas::Color secondStick = canvas::kBlack;
  canvas::Color secondLabel = canvas::kBlack;
  canvas::Color differenceStick = canvas::kBlack;
  canvas::Color differenceLabel = canvas::kBlack;
  canvas::Color splitPartStick = canvas::kBlack;
  canvas::Color splitPartLabel = canvas::kBlack;
  canvas::Color splitPeakStick = canvas::kBlack;
  canvas::Color splitPeakLabel = canvas::kBlack;
  int penWidth = 1;
};

struct SpectrumPlot {
  PlotType type = PlotType::kSingle;
  double mzLow = 0;
  double mzHigh = 0;
  int divisor = 1;
  int labelThreshold = 0;
  PlotSpectrumInfo first;
  PlotSpectrumInfo second;
  int labelFlags = 0;
  std::unique_ptr<PlotArea> area;
  std::vector<PlotLabel> labels;
  bool emptySpectrum = false;  // one peak below 0.5: sticks and labels only, no axes

  // Draws axes, sticks and labels; nothing when the area is too small.
  void Draw(const PlotColors& colors) const;
  // The axis the sticks stand on: the midline with two halves, else the inner bottom.
  int AxisY() const;
  LabelFonts Fonts() const;
  int XOfMz(double mz) const;
};

// A peak's m/z or abundance text read as a number ("Tr" and other words read as 0).
double PeakTextValue(const std::string& text);

bool HasPeakNearMz(double mz, const std::vector<PeakAnnotation>& peaks);
void ShiftPeakTexts(double shift, std::vector<PeakAnnotation>& peaks);
int MirrorIntensityToY(double low, double high, int top, int bottom, double value);
bool AddPlotPeak(const std::string& annotation, bool firstSpectrum, int colorFlags, double abundance,
                 const std::string& mzText, SpectrumPlot& plot);
void AddDifferencePeak(int difference, const std::string& mzText, SpectrumPlot& plot);

// The sequence of a peptide spectrum name ("K.PEPTIDER.A/2" gives PEPTIDER and charge 2).
bool ParsePeptideName(int& charge, std::string& name, std::string_view text);

void BuildSpectrumPlot(SpectrumPlot& plot, std::string_view spectrumName, PlotTooltipTarget* tooltips,
                       canvas::Canvas& c, const canvas::Rect& rect, const PlotRange& range,
                       std::vector<PeakAnnotation> peaks, int labelFlags, double precursorMz);

struct PairPlotInput {
  int firstIntensityLow = 0, firstIntensityHigh = 1000;
  int secondIntensityLow = 0, secondIntensityHigh = 1000;
  PlotWindow window;
  int firstShift = 0, secondShift = 0;
  int labelThreshold = -1;
  int labelFlags = kLabelShowMz;
  double firstPrecursor = 0, secondPrecursor = 0;
};

void BuildSideBySidePlot(SpectrumPlot& plot, canvas::Canvas& c, const canvas::Rect& rect, const PairPlotInput& in,
                         std::vector<PeakAnnotation> firstPeaks, std::vector<PeakAnnotation> secondPeaks);
void BuildHeadToTailPlot(SpectrumPlot& plot, canvas::Canvas& c, const canvas::Rect& rect, const PairPlotInput& in,
                         std::vector<PeakAnnotation> firstPeaks, std::vector<PeakAnnotation> secondPeaks,
                         std::vector<SplitPeakEntry> splits);
void BuildDifferencePlot(SpectrumPlot& plot, canvas::Canvas& c, const canvas::Rect& rect, const PairPlotInput& in,
                         const std::vector<SpectrumPeak>& firstPeaks, const std::vector<SpectrumPeak>& secondPeaks);

}  // namespace tolvan
