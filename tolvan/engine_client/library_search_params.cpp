/*
 * Translates the search and RI options into the flag bytes, limits and tolerances of an engine
 * request. SetLibrarySearchParams works through the fields in a fixed order, and later steps rely
 * on or overwrite what earlier ones wrote, so the blocks cannot be shuffled freely. Its one engine
 * call, the MW estimate, runs on a separate request and leaves the one being filled alone.
 * SetRiSearchParams is independent of it and touches only the RI fields.
 */
#include "tolvan/engine_client/library_search_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/packed_mass.h"
#include "platform/codepage.h"
#include "tolvan/engine_client/engine_request.h"

namespace tolvan {

namespace {

// Indexed by the penalty rate, 0 to 5; the last entry, -1, is also what larger rates get.
constexpr int16_t kRiSlopes[] = {10, 20, 50, 100, 200, -1};
// One byte short of the field, so a key of full length still ends in a zero.
constexpr size_t kInchiKeyMax = sizeof(EngineRequest::inchiKey) - 1;  // 27

// The precursor MW of types 3..5 taken from the search spectrum.
int32_t SpectrumPrecursorMw(EngineRequest& request, const EngineSpectrumRecord& query) {
  const int32_t mw = query.nominalMW;
  if (mw != 0) return mw;
  // Set before the estimate is tried, so it also stays 1 when the highest m/z is used in the end.
  request.mwEstimated = 1;
  EngineRequestPtr estimate = MakeEngineRequest();
  estimate->record = const_cast<EngineSpectrumRecord*>(&query);  // read only
  // A failed call and an estimate of 0 are treated alike: both go on to the peaks.
  if (CallEngine(*estimate, ENGINE_ESTIMATE_MW) == 0 && estimate->result != 0) return estimate->result;
  // Bounds the loop whatever the record's count says; with no peaks the result is 0.
  const int32_t peaks = std::clamp(int32_t{query.peakCount}, 0, kEngineMaxPeaks);
  int32_t highest = 0;
  for (int32_t i = 0; i < peaks; ++i) highest = std::max(highest, int32_t{query.peakMz[i]});
  return highest;
}

int32_t PackedParentMass(const SearchOptions& options) {
  if (options.precursorFromSpectrum) return 0;
  return static_cast<int32_t>(PackMass(options.parentMass));  // 0 outside the packable range
}

// A range test: it depends on the numeric order of the algorithm constants, so a new one placed
// between these two becomes tandem as well.
bool IsTandem(int32_t type) { return type >= kAlgorithmMsMs && type <= kAlgorithmMsMsHybrid; }

}  // namespace

// For example 0.5 becomes 50.0 and then about 50.000004, the next float up. Zero stays exactly 0.
float EngineTolerance(double tolerance) {
  float value = static_cast<float>(tolerance * 100.0);
  if (value > 0.0f) value = std::nextafter(value, std::numeric_limits<float>::infinity());
  return value;
}

void SetLibrarySearchParams(EngineRequest& request, const SearchOptions& options, const EngineSpectrumRecord& query) {
  const int32_t type = options.searchType;
  const int32_t presearch = options.presearch;
  // 1. Type and ion mode.
  request.searchType = IsTandem(type) ? kAlgorithmMsMs : type;
  // Must precede step 2, where SpectrumPrecursorMw may raise it to 1.
  request.mwEstimated = 0;
  request.ionMode = options.matchIonMode ? 1 : 0;
  // 2. Precursor MW of the MW-based types.
  request.targetMW = 0;
  if (type >= kAlgorithmHybrid && type <= kAlgorithmMsMsInEi) {
    request.targetMW = options.precursorMwFromSpectrum ? SpectrumPrecursorMw(request, query) : options.precursorMw;
  }
  // 3. Scoring switches.
  request.penalize = (type == kAlgorithmQuick || type == kAlgorithmIdent) && options.penalize ? 1 : 0;
  request.reverse = options.reverse ? 1 : 0;
  request.presearchOff = presearch == kPresearchOff ? 1 : 0;
  // 4. Limits.
  request.minMass = 0;
  request.maxMass = 0;
  request.minAbundance = 1;
  if (options.applyLimits) {
    // The sign carries the mode: a minimum of 50 is sent as 50 in mode 1 and as -50 in mode 2;
    // other modes send 0.
    request.minMass = options.minMzMode == 1 ? options.minMz : options.minMzMode == 2 ? -options.minMz : 0;
    request.maxMass = options.maxMzOn != 0 ? options.maxMz : 0;
    request.minAbundance = options.minAbundanceOn != 0 ? options.minAbundance : 1;
  }
  // 5. Presearch speed, precursor window and tolerances.
  request.presearchFast = presearch == kPresearchFast ? 1 : 0;
  request.ignorePrecursor = options.ignorePrecursor ? 1 : 0;
  request.ignorePrecursorTol = EngineTolerance(options.ignoreTolerance);
  request.precursorTol = EngineTolerance(options.precursorTolerance);
  request.const615 = 1;
  request.tandemFlags = 0;
  // 6. Tandem fields.
  request.tandemMode = 0;
  request.mwPresearchKind = 0;
  if (type == kAlgorithmMsMs) {
    // For this type the default presearch switches the general presearch off and is expressed
    // through bit 0x01 of tandemPresearch instead.
    if (presearch == kPresearchDefault) request.presearchOff = 1;
    request.productTol = EngineTolerance(options.productTolerance);
    // Gives 3 for the default presearch, 0 when it is off and 2 for the other choices.
    request.tandemPresearch = static_cast<uint8_t>((presearch == kPresearchDefault ? 1 : 0) |
                                                   (presearch != kPresearchOff ? 2 : 0));
    request.precursorMz = PackedParentMass(options);
  } else if (type == kAlgorithmHiRes || type == kAlgorithmMsMsHybrid) {
    request.productTol = EngineTolerance(options.productTolerance);
    request.tandemPresearch = 0;
    request.precursorMz = PackedParentMass(options);
    request.tandemMode = type == kAlgorithmHiRes ? 1 : 3;
    if (type == kAlgorithmMsMsHybrid) request.mwPresearchKind = 1;
  } else {
    // The remaining types clear the product tolerance and precursor m/z, so a reused request
    // carries nothing over from an earlier tandem search.
    request.mwPresearchKind = type == kAlgorithmHybrid || type == kAlgorithmNeutralLoss ? 1 : 0;
    request.productTol = 0.0f;
    request.tandemPresearch = 0;
    request.precursorMz = 0;
  }
  if (IsTandem(type)) {
    // This bit is inverted: it is set when peptide scoring is off. With scoring off and both
    // precursor and product units at 1, the flags are 0x01 | 0x04 | 0x08 = 0x0D.
    if (!options.peptideScoring) request.tandemFlags |= 0x01;
    if (options.precursorToleranceUnits == 1) request.tandemFlags |= 0x04;
    if (options.productToleranceUnits == 1) request.tandemFlags |= 0x08;
    if (options.ignoreToleranceUnits == 1) request.tandemFlags |= 0x20;
  }
  // 7. Constants.
  request.const658 = 0;
  request.const616 = 1;
  request.const617[0] = request.const617[1] = 0;
  request.const622 = 1;
  std::memset(request.const623, 0, sizeof request.const623);
  request.const619 = 1;
  request.const626 = 2;
  // 8. Presearch by InChIKey.
  request.inchiKeyPresearch = 0;
  std::memset(request.inchiKey, 0, sizeof request.inchiKey);
  // Has to stay last, because it overrides presearchOff, presearchFast and tandemPresearch as set
  // in steps 3, 5 and 6.
  if (presearch == kPresearchByInchiKey) {
    request.inchiKeyPresearch = 1;
    request.presearchOff = 1;
    const std::string key = platform::Utf8ToCp1252Lossy(options.inchiKey);
    // The field was zeroed above, so a shorter key is followed by zeros and a longer one is cut to
    // 27 bytes.
    std::memcpy(request.inchiKey, key.data(), std::min(key.size(), kInchiKeyMax));
    request.presearchFast = 0;
    request.tandemPresearch &= static_cast<uint8_t>(~0x01);
  }
}

// Collects the bits in a local and stores them once. RI in use, column type 1 and no column
// override give 0x40 | 0x01 | 0x10 = 0x51.
void SetRiSearchParams(EngineRequest& request, const RiSearchOptions& ri) {
  uint8_t flags = 0;
  if (ri.useRi != 0) flags |= 0x40;
  // The bits do not follow the numbering: type 0 is 0x02 and type 1 is 0x01. An unknown type sets
  // none of the three.
  switch (ri.columnType) {
    case 0: flags |= 0x02; break;
    case 1: flags |= 0x01; break;
    case 2: flags |= 0x04; break;
    default: break;
  }
  if (ri.overrideColumn == 0) flags |= 0x10;
  if (ri.useOtherNonPolar != 0) flags |= 0x08;
  if (ri.unspecifiedAsSelected != 0) flags |= 0x20;
  request.riFlags = flags;
  // Saturates instead of wrapping: a window of 40000 becomes 32767.
  request.riWindow = static_cast<int16_t>(std::clamp<int32_t>(ri.window, INT16_MIN, INT16_MAX));
  // Rate 2 selects 50, a negative rate selects 10 and anything from 5 up selects -1.
  const int32_t slope = std::clamp<int32_t>(ri.penaltyRate, 0, static_cast<int32_t>(std::size(kRiSlopes)) - 1);
  request.riSlope = kRiSlopes[slope];
  request.riFlag2 = 1;
}

}  // namespace tolvan
