/*
 * Turns peak lists into positioned PlotLabels, the sticks and texts of a plot. Each Build function
 * resets the plot, looks for the precursor among the unshifted peaks, creates the area, and stops
 * there without labels when it is too small. Otherwise it shifts the peaks, keeps those inside the
 * m/z window, adds sticks through AddPlotPeak or AddDifferencePeak and places the label texts
 * last. XOfMz and the intensity mapping read the plot's window, ranges and area, so these must be
 * set before a stick is added. Peak lists must ascend in m/z, since range, window and merge steps
 * rely on it.
 */
#include "tolvan/plot/spectrum_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tolvan {

using canvas::Rect;

namespace {

// Cuts toward zero (-3.7 gives -3). Converting NaN, infinity or a value beyond int's range would
// be undefined, so non-finite input becomes 0 and the rest is limited to a thousand million either
// way.
int Trunc(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// A difference plot measures both spectra with the first range, so that its two halves share one
// scale.
const PlotSpectrumInfo& RangeFor(const SpectrumPlot& plot, bool firstSpectrum) {
  if (!firstSpectrum && (plot.type == PlotType::kSideBySide || plot.type == PlotType::kHeadToTail)) return plot.second;
  return plot.first;
}

int YOfAbundance(const SpectrumPlot& plot, const PlotSpectrumInfo& range, double value) {
  const Rect r = plot.area->GetInnerRect();
  if (plot.type == PlotType::kSingle || plot.type == PlotType::kSideBySide) {
    const int y = Trunc(MapLinear(value, range.intensityLow, range.intensityHigh, r.bottom, r.top));
    // Keeps the stick's end at least two pixels above the inner bottom, so a peak at the low end
    // of the range still has a short stick.
    return std::min(y, r.bottom - 2);
  }
  return MirrorIntensityToY(range.intensityLow, range.intensityHigh, r.top, r.bottom, value);
}

// Sets y and the clip flag of a new label.
void PlaceStickEnd(PlotLabel& label, const SpectrumPlot& plot, int y) {
  // With an inner rectangle from 10 to 110, a y of -5 becomes 10 and a y of 130 becomes 109, both
  // flagged as clipped. The inner max keeps the upper bound from falling below the lower one in a
  // flat rectangle, which std::clamp does not allow.
  const Rect r = plot.area->GetInnerRect();
  label.clipped = y < r.top || y > r.bottom;
  label.y = label.clipped ? std::clamp(y, r.top, std::max(r.bottom - 1, r.top)) : y;
}

// A negative threshold, such as the default -1 of PairPlotInput, counts as 0. The callers compare
// strictly, so a peak of abundance 0 still gets no visible label.
int VisibleThreshold(const SpectrumPlot& plot) { return std::max(plot.labelThreshold, 0); }

bool InWindow(const SpectrumPlot& plot, double mz) { return mz >= plot.mzLow && mz <= plot.mzHigh; }

std::string AnnotationText(const PeakAnnotation& entry, int labelFlags) {
  return PeakAnnotationLabel(entry, (labelFlags & kLabelAnnotationBefore) != 0,
                             (labelFlags & kLabelAnnotationAfter) != 0)
      .value_or(std::string());
}

// Takes the ends from the first and last peak, so the list must be sorted and already shifted. An
// empty list leaves the range as it was.
void SetDataRange(PlotSpectrumInfo& info, const std::vector<PeakAnnotation>& peaks) {
  if (peaks.empty()) return;
  info.dataMzLow = static_cast<int>(std::floor(PeakTextValue(peaks.front().mz)));
  info.dataMzHigh = static_cast<int>(std::ceil(PeakTextValue(peaks.back().mz)));
}

// Both window ends are included, and the walk stops at the first peak beyond the high end. The
// result points into `peaks`, which must outlive it and not be resized meanwhile.
std::vector<const PeakAnnotation*> PeaksInWindow(const SpectrumPlot& plot, const std::vector<PeakAnnotation>& peaks) {
  std::vector<const PeakAnnotation*> out;
  for (const auto& p : peaks) {
    const double mz = PeakTextValue(p.mz);
    if (mz > plot.mzHigh) break;
    if (mz >= plot.mzLow) out.push_back(&p);
  }
  return out;
}

void FillPair(SpectrumPlot& plot, PlotType type, const PairPlotInput& in) {
  // Drops the area and labels of an earlier build.
  plot = SpectrumPlot{};
  plot.type = type;
  plot.mzLow = in.window.mzLow;
  plot.mzHigh = in.window.mzHigh;
  // The pair window is already in m/z, so the divisor is only stored here, whereas
  // BuildSpectrumPlot divides by it.
  plot.divisor = std::max(in.window.divisor, 1);
  plot.labelThreshold = in.labelThreshold;
  plot.labelFlags = in.labelFlags;
  plot.first.intensityLow = in.firstIntensityLow;
  plot.first.intensityHigh = in.firstIntensityHigh;
  plot.first.mzShift = in.firstShift;
  plot.first.precursorMz = in.firstPrecursor;
  plot.second.intensityLow = in.secondIntensityLow;
  plot.second.intensityHigh = in.secondIntensityHigh;
  plot.second.mzShift = in.secondShift;
  plot.second.precursorMz = in.secondPrecursor;
}

// The area stays in the plot even when it is too small, so code that reads the plot later has to
// ask IsLargeEnough and not just test for null.
bool MakeArea(SpectrumPlot& plot, canvas::Canvas& c, const Rect& rect, bool twoHalves) {
  plot.area = std::make_unique<PlotArea>(true, c, rect, twoHalves);
  return plot.area->IsLargeEnough();
}

void SortAndPlace(SpectrumPlot& plot, int axisY) {
  // A stable sort keeps labels that compare equal in the order they were added. Sorting comes
  // first because the placement works on the list in its final order.
  std::stable_sort(plot.labels.begin(), plot.labels.end(),
                   [axisY](const PlotLabel& a, const PlotLabel& b) { return ComparePlotLabels(axisY, a, b); });
  PlacePlotLabels(plot.labels, plot.labelFlags, plot.Fonts(), plot.area->canvas, axisY);
}

}  // namespace

double PeakTextValue(const std::string& text) {
  // strtod reads a leading number and gives 0 for other words, but it also accepts "inf" and
  // "nan"; those become 0 here so that they can't spread into the geometry.
  const double v = std::strtod(text.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

int SpectrumPlot::AxisY() const {
  if (!area) return 0;
  return area->twoHalves ? area->Midline() : area->GetInnerRect().bottom;
}

LabelFonts SpectrumPlot::Fonts() const {
  if (!area) return LabelFonts{};
  return LabelFonts{area->smallFont, area->mediumFont};
}

// Needs an area. With an inner rectangle from 50 to 450 and a window of 100 to 500, m/z 200 gives
// 50 + 400 * 100 / 400 = 150. An m/z outside the window gives an x outside the rectangle.
int SpectrumPlot::XOfMz(double mz) const {
  const Rect r = area->GetInnerRect();
  // An empty window has no scale; its sticks stand at the left edge.
  if (mzHigh == mzLow) return r.left;
  return r.left + Trunc((r.right - r.left) * (mz - mzLow) / (mzHigh - mzLow));
}

bool HasPeakNearMz(double mz, const std::vector<PeakAnnotation>& peaks) {
  // An m/z of 0 stands for no precursor; without this test it would match a peak whose text reads
  // as 0.
  if (mz <= 0) return false;
  return std::any_of(peaks.begin(), peaks.end(),
                     [mz](const PeakAnnotation& p) { return std::fabs(PeakTextValue(p.mz) - mz) < 0.5; });
}

void ShiftPeakTexts(double shift, std::vector<PeakAnnotation>& peaks) {
  // Returning early keeps the texts exactly as they came. A real shift rewrites them with six
  // significant digits: "1234.5678" shifted by -100 becomes "1134.57".
  if (shift == 0) return;
  char text[64];
  for (auto& p : peaks) {
    std::snprintf(text, sizeof text, "%g", PeakTextValue(p.mz) + shift);
    p.mz = text;
  }
}

// The sign of `value` picks the half and its size the distance from the midline. With a range of 0
// to 1000 between y 0 and 200, 500 gives 100 - 50 = 50 and -500 gives 100 + 50 + 1 = 151; the
// extra pixel keeps the lower half off the midline. An empty range would divide by zero, so it
// gives the half's base line.
int MirrorIntensityToY(double low, double high, int top, int bottom, double value) {
  const int mid = (top + bottom) / 2;
  if (value >= 0) {
    if (high == low) return mid;
    return mid + Trunc((top - mid) * (value - low) / (high - low));
  }
  if (high == low) return mid + 1;
  return mid + Trunc((std::fabs(value) - low) * (bottom - mid) / (high - low)) + 1;
}

// Returns false, adding nothing, when the abundance is below the range. Callers that adjust
// `labels.back()` afterwards must check the result first.
bool AddPlotPeak(const std::string& annotation, bool firstSpectrum, int colorFlags, double abundance,
                 const std::string& mzText, SpectrumPlot& plot) {
  const PlotSpectrumInfo& range = RangeFor(plot, firstSpectrum);
  if (abundance < range.intensityLow) return false;
  PlotLabel label;
  label.mzText = mzText;
  label.annotation = annotation;
  label.source = firstSpectrum ? kSourceFirst : kSourceSecond;
  label.colorFlags = colorFlags;
  // The threshold is a percentage of 999: an abundance of 50 is about 5.005 percent and so is
  // labelled at a threshold of 5. The stick is added either way.
  label.visible = VisibleThreshold(plot) < abundance / 999.0 * 100.0;
  label.x = plot.XOfMz(PeakTextValue(mzText));
  const bool mirrored = plot.type == PlotType::kHeadToTail || plot.type == PlotType::kDifference;
  // The second spectrum's abundance is negated only after the range test above, which needs the
  // plain value; the sign sends the stick below the midline.
  const double value = mirrored && !firstSpectrum ? -abundance : abundance;
  PlaceStickEnd(label, plot, YOfAbundance(plot, range, value));
  plot.labels.push_back(std::move(label));
  return true;
}

// `difference` is first minus second: a positive one stands above the midline, a negative one
// hangs below it.
void AddDifferencePeak(int difference, const std::string& mzText, SpectrumPlot& plot) {
  PlotLabel label;
  label.mzText = mzText;
  label.source = kSourceDifference;
  // The percentage is cut to a whole number before the comparison, unlike in AddPlotPeak: a
  // difference of 59 counts as 5 and is not labelled at a threshold of 5, while 60 counts as 6 and
  // is.
  label.visible = VisibleThreshold(plot) < static_cast<int>(std::abs(difference) / 999.0 * 100.0);
  label.x = plot.XOfMz(PeakTextValue(mzText));
  const Rect r = plot.area->GetInnerRect();
  PlaceStickEnd(label, plot,
                MirrorIntensityToY(plot.first.intensityLow, plot.first.intensityHigh, r.top, r.bottom, difference));
  plot.labels.push_back(std::move(label));
}

// Without a slash the whole text is the name and the charge is 0. When false is returned for a
// single dot, `name` still holds the full text and `charge` may be set, so callers must go by the
// result.
bool ParsePeptideName(int& charge, std::string& name, std::string_view text) {
  charge = 0;
  name = std::string(text);
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return !name.empty();
  charge = std::atoi(std::string(text.substr(slash + 1)).c_str());
  std::string head(text.substr(0, slash));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  // Only the last word before the slash is kept, so words in front of the peptide are dropped.
  const size_t blank = head.rfind(' ');
  if (blank != std::string::npos) head = head.substr(blank + 1);
  const size_t firstDot = head.find('.');
  if (firstDot != std::string::npos) {
    // The sequence lies between the first and last dot, the flanking residues outside them. One
    // dot alone doesn't tell which side is the sequence, so it fails.
    const size_t lastDot = head.rfind('.');
    if (lastDot == firstDot) return false;
    head = head.substr(firstDot + 1, lastDot - firstDot - 1);
  }
  name = head;
  return !name.empty();
}

void BuildSpectrumPlot(SpectrumPlot& plot, std::string_view spectrumName, PlotTooltipTarget* tooltips,
                       canvas::Canvas& c, const Rect& rect, const PlotRange& range,
                       std::vector<PeakAnnotation> peaks, int labelFlags, double precursorMz) {
  plot = SpectrumPlot{};
  plot.type = PlotType::kSingle;
  plot.divisor = std::max(range.divisor, 1);
  // The range holds whole numbers scaled by the divisor: an mzMin of 1005 with divisor 10 gives
  // 100.5. The cast keeps the fraction.
  plot.mzLow = static_cast<double>(range.mzMin) / plot.divisor;
  plot.mzHigh = static_cast<double>(range.mzMax) / plot.divisor;
  plot.labelThreshold = range.labelThreshold;
  plot.first.intensityLow = range.intensityMin;
  plot.first.intensityHigh = range.intensityMax;
  plot.first.mzShift = range.referenceMass;
  // Low starts above high, which marks a range without data; SetDataRange replaces the first
  // spectrum's values once there are peaks.
  plot.first.dataMzLow = 2000 - plot.first.mzShift;
  plot.first.dataMzHigh = 1 - plot.first.mzShift;
  plot.second.dataMzLow = 2000;
  plot.second.dataMzHigh = 1 - plot.first.mzShift;
  plot.labelFlags = labelFlags;
  plot.first.precursorMz = precursorMz;

  // A lone peak of abundance 0.4 rounds to 0 and marks the spectrum empty, while 0.5 rounds to 1
  // and doesn't. An empty list leaves the flag false.
  plot.emptySpectrum = peaks.size() == 1 && static_cast<int>(PeakTextValue(peaks[0].abundance) + 0.5) == 0;
  // Must run before ShiftPeakTexts, because the precursor m/z is on the unshifted scale.
  plot.first.precursorHasPeak = HasPeakNearMz(precursorMz, peaks);
  if (!MakeArea(plot, c, rect, false)) return;

  if (!peaks.empty()) {
    // Moves the peaks onto the window's scale: with a reference mass of 300, a peak at 250 is
    // shown at -50.
    ShiftPeakTexts(-plot.first.mzShift, peaks);
    SetDataRange(plot.first, peaks);
    for (const PeakAnnotation* p : PeaksInWindow(plot, peaks)) {
      AddPlotPeak(AnnotationText(*p, labelFlags), true, 0, PeakTextValue(p->abundance), p->mz, plot);
    }
  }
  const int axisY = plot.area->GetInnerRect().bottom;
  PlacePlotLabels(plot.labels, plot.labelFlags, plot.Fonts(), c, axisY);

  if (tooltips == nullptr || c.IsPrinter()) return;
  int charge = 0;
  std::string sequence;
  if (!ParsePeptideName(charge, sequence, spectrumName)) return;
  // Ids are used up only by labels that get a tooltip, so they run from 1 without gaps.
  int id = 1;
  for (const PlotLabel& label : plot.labels) {
    // AddPlotPeak doesn't fill `main` and `subscript`, so this loop has to come after
    // PlacePlotLabels.
    if (!label.visible || label.main.empty() || (label.main[0] != 'y' && label.main[0] != 'b')) continue;
    const int n = std::atoi(label.subscript.c_str());
    if (label.subscript.empty() || n <= 0) continue;
    // A y fragment counts residues from the end, a b fragment from the start: for PEPTIDER, y3 is
    // DER and b3 is PEP. Limiting the count to the sequence length keeps the start position for y
    // from wrapping below zero.
    const size_t count = std::min<size_t>(static_cast<size_t>(n), sequence.size());
    const std::string text =
        label.main[0] == 'y' ? sequence.substr(sequence.size() - count) : sequence.substr(0, count);
    const canvas::Size size = MeasurePlotLabel(label, plot.Fonts(), c);
    tooltips->AddTool(id++, Rect{label.x - size.width / 2, label.y - size.height, label.x + size.width / 2, label.y},
                      text);
  }
}

void BuildSideBySidePlot(SpectrumPlot& plot, canvas::Canvas& c, const Rect& rect, const PairPlotInput& in,
                         std::vector<PeakAnnotation> firstPeaks, std::vector<PeakAnnotation> secondPeaks) {
  FillPair(plot, PlotType::kSideBySide, in);
  plot.first.precursorHasPeak = HasPeakNearMz(in.firstPrecursor, firstPeaks);
  plot.second.precursorHasPeak = HasPeakNearMz(in.secondPrecursor, secondPeaks);
  if (!MakeArea(plot, c, rect, false)) return;
  ShiftPeakTexts(-in.firstShift, firstPeaks);
  ShiftPeakTexts(-in.secondShift, secondPeaks);
  SetDataRange(plot.first, firstPeaks);
  SetDataRange(plot.second, secondPeaks);

  const auto a = PeaksInWindow(plot, firstPeaks);
  const auto b = PeaksInWindow(plot, secondPeaks);
  auto add = [&](const PeakAnnotation* p, bool first) {
    return AddPlotPeak(AnnotationText(*p, plot.labelFlags), first, 0, PeakTextValue(p->abundance), p->mz, plot);
  };
  size_t i = 0;
  size_t j = 0;
  // Merges the two ascending lists so that sticks are added in m/z order.
  while (i < a.size() && j < b.size()) {
    const double ma = PeakTextValue(a[i]->mz);
    const double mb = PeakTextValue(b[j]->mz);
    if (ma < mb) {
      add(a[i++], true);
    } else if (mb < ma) {
      add(b[j++], false);
    } else {
      // Peaks of equal m/z would cover each other, so they move one pixel apart: both at x 150
      // become 149 and 151. The nudge depends on the result because after a refused peak `back()`
      // would be some other label, or none.
      if (add(a[i++], true)) plot.labels.back().x -= 1;
      if (add(b[j++], false)) plot.labels.back().x += 1;
    }
  }
  for (; i < a.size(); ++i) add(a[i], true);
  for (; j < b.size(); ++j) add(b[j], false);
  SortAndPlace(plot, plot.area->GetInnerRect().bottom);
}

void BuildHeadToTailPlot(SpectrumPlot& plot, canvas::Canvas& c, const Rect& rect, const PairPlotInput& in,
                         std::vector<PeakAnnotation> firstPeaks, std::vector<PeakAnnotation> secondPeaks,
                         std::vector<SplitPeakEntry> splits) {
  FillPair(plot, PlotType::kHeadToTail, in);
  // The m/z texts of the split entries are not shifted, so they would not match a shifted second
  // spectrum.
  if (in.secondShift != 0) splits.clear();
  // An entry that names no peak of the second list has nothing to split.
  std::erase_if(splits, [&](const SplitPeakEntry& e) {
    return e.index < 0 || static_cast<size_t>(e.index) >= secondPeaks.size();
  });
  plot.first.precursorHasPeak = HasPeakNearMz(in.firstPrecursor, firstPeaks);
  plot.second.precursorHasPeak = HasPeakNearMz(in.secondPrecursor, secondPeaks);
  if (!MakeArea(plot, c, rect, true)) return;
  ShiftPeakTexts(-in.firstShift, firstPeaks);
  ShiftPeakTexts(-in.secondShift, secondPeaks);
  SetDataRange(plot.first, firstPeaks);
  SetDataRange(plot.second, secondPeaks);

  for (const PeakAnnotation* p : PeaksInWindow(plot, firstPeaks)) {
    AddPlotPeak(AnnotationText(*p, plot.labelFlags), true, 0, PeakTextValue(p->abundance), p->mz, plot);
  }
  // Walks the list by position instead of using PeaksInWindow, since split entries name peaks by
  // their index in the full list.
  for (size_t k = 0; k < secondPeaks.size(); ++k) {
    const PeakAnnotation& p = secondPeaks[k];
    const double mz = PeakTextValue(p.mz);
    if (mz > plot.mzHigh) break;
    if (mz < plot.mzLow) continue;
    int percent = 0;
    bool named = false;
    for (const auto& e : splits) {
      if (e.index == static_cast<int>(k)) {
        named = true;
        percent += e.percentage;
      }
    }
    const std::string text = AnnotationText(p, plot.labelFlags);
    const double abundance = PeakTextValue(p.abundance);
    // With an abundance of 800 and 30 percent moved, the full 800 is added in the split colour,
    // then a plain stick of 560 at the same m/z for what stayed; the loop below adds the moved
    // 240. When all 100 percent moved there is no rest.
    AddPlotPeak(text, false, named ? kColorSplitPeak : 0, abundance, p.mz, plot);
    if (named && percent != 0) {
      const double rest = (100 - percent) / 100.0 * abundance;
      if (rest > 0) AddPlotPeak(text, false, 0, rest, p.mz, plot);
    }
  }
  for (const auto& e : splits) {
    const double mz = PeakTextValue(e.mzText);
    // The target m/z decides, not the source peak's, so a moved part can show although its source
    // lies outside the window.
    if (!InWindow(plot, mz)) continue;
    const PeakAnnotation& p = secondPeaks[static_cast<size_t>(e.index)];
    AddPlotPeak(AnnotationText(p, plot.labelFlags), false, kColorSplitPart,
                PeakTextValue(p.abundance) * e.percentage / 100.0, e.mzText, plot);
  }
  SortAndPlace(plot, plot.area->Midline());
}

void BuildDifferencePlot(SpectrumPlot& plot, canvas::Canvas& c, const Rect& rect, const PairPlotInput& in,
                         const std::vector<SpectrumPeak>& firstPeaks, const std::vector<SpectrumPeak>& secondPeaks) {
  PairPlotInput input = in;
  // Peaks are added without annotations here, so only m/z labels are asked for, whatever the
  // caller's flags.
  input.labelFlags = kLabelShowMz;
  FillPair(plot, PlotType::kDifference, input);
  auto hasPeakAt = [](double precursor, const std::vector<SpectrumPeak>& peaks) {
    // These peaks have whole-number m/z, so the precursor is cut to match: 500.7 looks for a peak
    // at 500.
    const int p = static_cast<int>(precursor);
    return p >= 1 && std::any_of(peaks.begin(), peaks.end(), [p](const SpectrumPeak& k) { return k.mz == p; });
  };
  plot.first.precursorHasPeak = hasPeakAt(in.firstPrecursor, firstPeaks);
  plot.second.precursorHasPeak = hasPeakAt(in.secondPrecursor, secondPeaks);
  if (!MakeArea(plot, c, rect, true)) return;

  std::vector<SpectrumPeak> a = firstPeaks;
  std::vector<SpectrumPeak> b = secondPeaks;
  for (auto& p : a) p.mz -= in.firstShift;
  for (auto& p : b) p.mz -= in.secondShift;
  // Taken before the window filter, so the data range spans the whole list and not just the
  // visible part.
  if (!a.empty()) {
    plot.first.dataMzLow = a.front().mz;
    plot.first.dataMzHigh = a.back().mz;
  }
  if (!b.empty()) {
    plot.second.dataMzLow = b.front().mz;
    plot.second.dataMzHigh = b.back().mz;
  }
  std::erase_if(a, [&](const SpectrumPeak& p) { return !InWindow(plot, p.mz); });
  std::erase_if(b, [&](const SpectrumPeak& p) { return !InWindow(plot, p.mz); });

  char text[32];
  auto mzText = [&](int mz) {
    std::snprintf(text, sizeof text, "%d", mz);
    return std::string(text);
  };
  size_t i = 0;
  size_t j = 0;
  // Merges both lists by m/z. A peak found in one list only keeps its full abundance, upward for
  // the first and downward for the second; at equal m/z, 500 against 700 gives one stick of -200.
  while (i < a.size() || j < b.size()) {
    if (j >= b.size() || (i < a.size() && a[i].mz < b[j].mz)) {
      AddPlotPeak(std::string(), true, 0, a[i].abundance, mzText(a[i].mz), plot);
      ++i;
    } else if (i >= a.size() || b[j].mz < a[i].mz) {
      AddPlotPeak(std::string(), false, 0, b[j].abundance, mzText(b[j].mz), plot);
      ++j;
    } else {
      const int d = a[i].abundance - b[j].abundance;
      // The size of the difference is tested, so large negative ones stay too. With a low end of
      // 0, equal peaks still add a stick that ends on the midline.
      if (std::abs(d) >= plot.first.intensityLow) AddDifferencePeak(d, mzText(a[i].mz), plot);
      ++i;
      ++j;
    }
  }
  PlacePlotLabels(plot.labels, plot.labelFlags, plot.Fonts(), c, plot.area->Midline());
}

}  // namespace tolvan
