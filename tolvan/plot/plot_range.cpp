/*
 * Works out which m/z and intensity window a spectrum plot shows, from the spectra, the user's
 * settings or a zoom selection. Window bounds are integers, with m/z scaled by the range's
 * divisor, so the two belong together. ComputePairPlotRanges builds the search and hit windows
 * through the single-spectrum functions, in which neutral-loss windows are shifted by a reference
 * mass. The zoom functions rebuild the plot's layout to map pixels back to values, and
 * ApplyZoomSelection narrows the range in place.
 */
#include "tolvan/plot/plot_range.h"

#include <algorithm>
#include <cmath>

#include "common/packed_mass.h"
#include "tolvan/base/record_fields.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/plot/plot_area.h"
#include "tolvan/plot/spectrum_drawing.h"

namespace tolvan {

namespace {

using namespace record_fields;
using S = PlotRangeSettings;
// Load and Save both walk this table, so a setting is read and written under the same key.
// Changing a key cuts the link to values already stored under the old one.
constexpr auto kFields = Fields<S>(
    FlagField(&S::neutralLoss, "Neutral Loss", false),
    IntField(&S::scale, "Scale", 2).Range(0, 3, 2),
    IntField(&S::fixedMin, "Min mz", 0).Range(0, 2000, 0),
    IntField(&S::fixedMax, "Max mz", 1000).Range(0, 2000, 1000),
    FlagField(&S::searchAnchorFromSpectrum, "Default Search Anchor", true),
    IntField(&S::searchAnchor, "Search Anchor", 0).Range(0, 2000, 0),
    FlagField(&S::hitAnchorFromSpectrum, "Default Hit Anchor", true),
    IntField(&S::hitAnchor, "Hit Anchor", 0).Range(0, 2000, 0),
    IntField(&S::maxLoss, "Max Loss", 70).Range(0, 2000, 70),
    IntField(&S::aboveAnchor, "mz", 10).Range(0, 2000, 10));
static_assert(IsWellFormed(kFields));

struct Bounds {
  int32_t low = 0;
  int32_t high = 0;
};

// Neutral-loss bounds can be negative, where integer division would round towards zero: -137 must
// become -14, not -13, or the lowest peaks would fall outside the window.
int32_t FloorDiv10(int32_t v) { return static_cast<int32_t>(std::floor(v / 10.0)); }
int32_t CeilDiv10(int32_t v) { return static_cast<int32_t>(std::ceil(v / 10.0)); }

// The m/z span of the peaks, its top raised to the precursor (or the MW).
Bounds SpectrumBounds(const SpectrumRef& spectrum) {
  const auto [low, high] = GetSpectrumMzRange(spectrum);
  Bounds b{low, high};
  const uint32_t packed = spectrum->PrecursorMz;
  double mass = spectrum->NominalMW;
  if (IsPrecursorMzSet(packed)) {
    // A precursor that is set but unpacks to 0 leaves the nominal MW in use.
    const double unpacked = UnpackMass(packed);
    if (unpacked != 0) mass = unpacked;
  }
  // Rounds to the nearest integer, so 445.6 counts as 446. Only the top is raised; a mass below
  // the lowest peak does not widen the window.
  const int32_t nearest = static_cast<int32_t>(mass + 0.5);
  if (nearest > b.high) b.high = nearest;
  return b;
}

// A mapped bound as an integer, kept one inside the 32-bit range so that "+ 1" stays in it.
int32_t ToInt32(double v) {
  // Converting a non-finite or too large double to an integer is undefined, so both cases are
  // caught before the cast.
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483646.0));
}

// Leaves mzMin and mzMax as they were; callers must set them afterwards.
void Reset(PlotRange& range, int32_t labelThreshold) {
  range.intensityMin = 0;
  range.intensityMax = 1000;
  range.zoomed = false;
  range.divisor = 1;
  range.labelThreshold = labelThreshold;
  range.referenceMass = 0;
}

}  // namespace

void PlotRangeSettings::Load(const platform::Profile& profile, std::string_view section) {
  LoadFields(kFields, *this, profile, section);
}

bool PlotRangeSettings::Save(platform::Profile& profile, std::string_view section) const {
  return SaveFields(kFields, *this, profile, section);
}

void InitPlotRange(PlotRange& range) { range = PlotRange{}; }

void SetPlotRange(PlotRange& range, int32_t labelThreshold, int32_t mzMin, int32_t mzMax, int32_t reference) {
  range = PlotRange{};
  range.labelThreshold = labelThreshold;
  range.mzMin = mzMin;
  range.mzMax = mzMax;
  range.referenceMass = reference;
}

// The divisor is copied with the bounds because they mean nothing without it. Label threshold,
// reference mass and intensities of the target stay its own.
void CopyMzWindow(const PlotRange& from, PlotRange& to) {
  to.mzMin = from.mzMin;
  to.mzMax = from.mzMax;
  to.divisor = from.divisor;
  to.zoomed = from.zoomed;
}

void CopyPlotWindow(const PlotRange& from, PlotRange& to) {
  CopyMzWindow(from, to);
  to.intensityMin = from.intensityMin;
  to.intensityMax = from.intensityMax;
}

double MapLinear(double x, double x0, double x1, double y0, double y1) {
  // An empty source interval yields 0, not y0. The target may run downwards (y0 above y1), which
  // the zoom code uses for intensities.
  if (x0 == x1) return 0;
  return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
}

void ComputePlotRange(const SpectrumRef& spectrum, PlotRange& range, int32_t labelThreshold) {
  const Bounds b = SpectrumBounds(spectrum);
  Reset(range, labelThreshold);
  // Bounds of 0 to 0 would otherwise give a window of only 0 to 10.
  if (b.low == 0 && b.high == 0) {
    range.mzMin = 0;
    range.mzMax = 100;
    return;
  }
  // Rounds outwards to tens, with 5 added at the top so that the highest peak keeps clear of the
  // edge: 41 to 446 gives 40 to 460, and a top of 450 also gives 460.
  range.mzMin = 10 * FloorDiv10(b.low);
  range.mzMax = 10 * CeilDiv10(b.high + 5);
}

// Zero means unknown at each step: first the parent mass or MW, then the estimator if one was
// passed, and last the upper end of the spectrum's m/z range.
int32_t NeutralLossReference(const SpectrumRef& spectrum, const MwEstimator& estimate) {
  int32_t reference = static_cast<int32_t>(GetParentMassOrMW(spectrum) + 0.5);
  if (reference == 0 && estimate) reference = estimate(spectrum);
  if (reference == 0) reference = GetSpectrumMzRange(spectrum).second;
  return reference;
}

void ComputeNeutralLossPlotRange(int32_t reference, const SpectrumRef& spectrum, PlotRange& range,
                                 int32_t labelThreshold, const MwEstimator& estimate) {
  const Bounds b = SpectrumBounds(spectrum);
  // A reference of -1 asks for one derived from the spectrum. With reference 300, bounds 41 to 302
  // become a window of -260 to 10.
  if (reference == -1) reference = NeutralLossReference(spectrum, estimate);
  Reset(range, labelThreshold);
  range.mzMin = 10 * FloorDiv10(b.low - reference);
  range.mzMax = 10 * CeilDiv10(b.high + 5 - reference);
  range.referenceMass = reference;
}

void ComputePairPlotRanges(PlotRange& hitRange, PlotRange& searchRange, const PlotRangeSettings& settings,
                           const SpectrumRef& searchSpectrum, const SpectrumRef& hitSpectrum,
                           int32_t searchLabelThreshold, int32_t hitLabelThreshold, const MwEstimator& estimate) {
  // Scale 0 takes the search spectrum's window for both plots, 1 the hit's, 2 the union of both
  // and 3 the fixed limits. A spectrum without peaks cannot set the scale, so the other one does;
  // when both are empty, 0 wins.
  int32_t s = settings.scale;
  if (s != 3) {
    if (hitSpectrum->Peaks.empty()) {
      s = 0;
    } else if (searchSpectrum->Peaks.empty()) {
      s = 1;
    }
  }
  const bool loss = settings.neutralLoss;
  const int32_t searchAnchor = settings.searchAnchorFromSpectrum ? -1 : settings.searchAnchor;
  const int32_t hitAnchor = settings.hitAnchorFromSpectrum ? -1 : settings.hitAnchor;
  // SetPlotRange stores the reference as given, so -1 must be turned into a mass before the call.
  // ComputeNeutralLossPlotRange does this itself.
  auto resolved = [&](int32_t anchor, const SpectrumRef& spectrum) {
    return anchor == -1 ? NeutralLossReference(spectrum, estimate) : anchor;
  };
  auto own = [&](PlotRange& range, const SpectrumRef& spectrum, int32_t anchor, int32_t threshold) {
    if (loss) {
      ComputeNeutralLossPlotRange(anchor, spectrum, range, threshold, estimate);
    } else {
      ComputePlotRange(spectrum, range, threshold);
    }
  };
  switch (s) {
    case 0:
      own(searchRange, searchSpectrum, searchAnchor, searchLabelThreshold);
      // The hit plot borrows the window but keeps its own reference mass, so in neutral-loss mode
      // equal losses line up although the masses differ.
      SetPlotRange(hitRange, hitLabelThreshold, searchRange.mzMin, searchRange.mzMax,
                   loss ? resolved(hitAnchor, hitSpectrum) : 0);
      break;
    case 1:
      own(hitRange, hitSpectrum, hitAnchor, hitLabelThreshold);
      SetPlotRange(searchRange, searchLabelThreshold, hitRange.mzMin, hitRange.mzMax,
                   loss ? resolved(searchAnchor, searchSpectrum) : 0);
      break;
    case 2: {
      own(searchRange, searchSpectrum, searchAnchor, searchLabelThreshold);
      own(hitRange, hitSpectrum, hitAnchor, hitLabelThreshold);
      // The bounds can be compared directly because both ranges have just been reset to divisor 1.
      const int32_t low = std::min(searchRange.mzMin, hitRange.mzMin);
      const int32_t high = std::max(searchRange.mzMax, hitRange.mzMax);
      searchRange.mzMin = hitRange.mzMin = low;
      searchRange.mzMax = hitRange.mzMax = high;
      break;
    }
    default:
      if (loss) {
        // The limits are relative to the anchor: a maximum loss of 70 and 10 above the anchor show
        // -70 to 10 in both plots.
        SetPlotRange(searchRange, searchLabelThreshold, -settings.maxLoss, settings.aboveAnchor,
                     resolved(searchAnchor, searchSpectrum));
        SetPlotRange(hitRange, hitLabelThreshold, -settings.maxLoss, settings.aboveAnchor,
                     resolved(hitAnchor, hitSpectrum));
      } else {
        SetPlotRange(searchRange, searchLabelThreshold, settings.fixedMin, settings.fixedMax, 0);
        SetPlotRange(hitRange, hitLabelThreshold, settings.fixedMin, settings.fixedMax, 0);
      }
      break;
  }
}

// Returns false and leaves the range untouched when the selection is too small or misses the data.
// `upwards` tells whether intensity grows towards the top of the rectangle, as in single plots and
// the upper half of mirror plots.
bool ApplyZoomSelection(const canvas::Rect& data, PlotRange& range, const canvas::Rect& selection, bool upwards) {
  canvas::Rect sel = selection;
  if (sel.left > sel.right) std::swap(sel.left, sel.right);
  if (sel.top > sel.bottom) std::swap(sel.top, sel.bottom);
  // A drag under 5 pixels in one direction zooms only along the other and keeps the full current
  // extent of the first. Under 5 in both it counts as a click.
  const bool flat = sel.Height() < 5;
  const bool narrow = sel.Width() < 5;
  if (flat && narrow) return false;
  if (flat) {
    sel.top = data.top;
    sel.bottom = data.bottom;
  } else if (narrow) {
    sel.left = data.left;
    sel.right = data.right;
  }
  const canvas::Rect cut{std::max(sel.left, data.left), std::max(sel.top, data.top), std::min(sel.right, data.right),
                         std::min(sel.bottom, data.bottom)};
  if (cut.IsEmpty()) return false;

  const int32_t divisor = std::max(range.divisor, 1);
  // The old divisor is taken out first, so low and high are true m/z values and a zoom can start
  // from an already zoomed window.
  const double low = MapLinear(cut.left, data.left, data.right, static_cast<double>(range.mzMin) / divisor,
                               static_cast<double>(range.mzMax) / divisor);
  const double high = MapLinear(cut.right, data.left, data.right, static_cast<double>(range.mzMin) / divisor,
                                static_cast<double>(range.mzMax) / divisor);
  // Raises the divisor by tens until the selection spans at least one unit, since integer bounds
  // could not tell its ends apart. From 500.21 to 500.34 the divisor goes from 1 to 10, and the
  // bounds become 5002 and 5004.
  int32_t newDivisor = divisor;
  while (newDivisor < 10000 && (high - low) * newDivisor < 1) newDivisor *= 10;
  int32_t newMin = ToInt32(std::floor(low * newDivisor));
  int32_t newMax = ToInt32(std::ceil(high * newDivisor));
  if (newMax <= newMin) newMax = newMin + 1;

  // With a data height of 400 from 0, a range of 0 to 1000 and a selection from y = 100 to 300,
  // upwards gives 250 to 750. Downwards the end values are swapped, so the smaller intensity is at
  // the top.
  const double topValue = upwards ? range.intensityMax : range.intensityMin;
  const double bottomValue = upwards ? range.intensityMin : range.intensityMax;
  const double atTop = MapLinear(cut.top, data.top, data.bottom, topValue, bottomValue);
  const double atBottom = MapLinear(cut.bottom, data.top, data.bottom, topValue, bottomValue);
  int32_t intensityMin = ToInt32(upwards ? atBottom : atTop);
  int32_t intensityMax = ToInt32(upwards ? atTop : atBottom);
  if (intensityMax <= intensityMin) intensityMax = intensityMin + 1;
  if (newMax <= newMin) newMin = newMax - 1;
  if (intensityMax <= intensityMin) intensityMin = intensityMax - 1;

  // The range is written only here, after the old bounds and divisor have served in the mapping
  // above.
  range.divisor = newDivisor;
  range.mzMin = newMin;
  range.mzMax = newMax;
  range.intensityMin = intensityMin;
  range.intensityMax = intensityMax;
  range.zoomed = true;
  return true;
}

namespace {

// The maxima keep the rectangle from turning inside out when the view is smaller than the insets.
canvas::Rect ZoomDataRect(const PlotArea& area) {
  canvas::Rect r = area.frame;
  r.left += area.horizontalInset;
  r.right -= area.horizontalInset;
  r.top += 2 * area.smallAscent;
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

}  // namespace

// The area takes its margins from the canvas's current font, so the canvas must have the font the
// plot was painted with; otherwise the selection maps to wrong values.
bool ZoomSinglePlot(canvas::Canvas& c, const canvas::Rect& selection, PlotRange& range, const canvas::Rect& view) {
  const PlotArea area(true, c, view, false);
  return ApplyZoomSelection(ZoomDataRect(area), range, selection, true);
}

bool ZoomMirrorPlot(PlotRange& upper, PlotRange& lower, canvas::Canvas& c, const canvas::Rect& view,
                    const canvas::Rect& selection) {
  const PlotArea area(true, c, view, true);
  canvas::Rect r = ZoomDataRect(area);
  r.bottom = std::max(r.bottom - area.lineHeight, r.top);
  // Both halves share the midline as an edge, so a selection crossing it is divided between them
  // without a gap.
  const int mid = (r.top + r.bottom) / 2;
  const canvas::Rect top{r.left, r.top, r.right, mid};
  const canvas::Rect bottom{r.left, mid, r.right, r.bottom};
  // Both calls are made before the results are combined, because a short-circuit would leave the
  // lower half unzoomed. A flat selection is stretched to each half's full height, so it narrows
  // the m/z window of both.
  const bool a = ApplyZoomSelection(top, upper, selection, true);
  const bool b = ApplyZoomSelection(bottom, lower, selection, false);
  return a || b;
}

}  // namespace tolvan
