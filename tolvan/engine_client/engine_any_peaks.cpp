#include "tolvan/engine_client/engine_any_peaks.h"

#include <algorithm>

#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/engine_constraint_checks.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

namespace {

// Fills the condition's fields and sends command 18; returns its answer.
int32_t AddCondition(EngineRequest& request, const PeakCondition& condition) {
  request.rangeLow = condition.mz;
  request.rangeHigh = condition.lowIntensity;
  request.peakValue = condition.highIntensity;
  request.peakKind = static_cast<uint32_t>(condition.kind);
  const int32_t rangeCode = MassRangeCommandOf(condition.kind);
  if (rangeCode != 0) {
    SetRequestText(request, FormatPeakConditionQuery(condition));
    if (CallEngine(request, rangeCode) == 0) {
      // Two int16 halves: the condition's intensity limits.
      const uint32_t low = static_cast<uint16_t>(condition.lowIntensity);
      const uint32_t high = static_cast<uint16_t>(condition.highIntensity);
      request.peakValue = static_cast<int32_t>(low | (high << 16));
    }
    if (condition.kind != kPeakExactMass) {
      if (condition.polarity == 1) request.peakKind |= 0x20000;
      if (condition.polarity == 2) request.peakKind |= 0x10000;
    }
  }
  return CallEngine(request, ENGINE_ANYPEAKS_ADD);
}

// The spectra of the open peak query meeting at least k + 1 of its `conditions`, for each k,
// each counted up to kSearchHitCapacity + 1. Fewer conditions meet fewer spectra: the count
// goes from all of them down, and once one count is over the limit so are those below it.
void CountMeetingAtLeast(EngineRequest& request, size_t conditions, std::vector<int32_t>& meeting) {
  constexpr int32_t kCountedTo = kSearchHitCapacity + 1;
  meeting.assign(conditions, kCountedTo);
  AttachedHits buffer(request, kCountedTo);
  for (size_t k = conditions; k-- > 0;) {
    request.minConditions = static_cast<int32_t>(k + 1);
    request.maxHits = kCountedTo;
    const int32_t result = CallEngine(request, ENGINE_ANYPEAKS_RUN);
    if (result == kEngineTooManySimilar) return;
    meeting[k] = result == 0 ? std::min(CheckedHitCount(request), kCountedTo) : 0;
  }
}

}  // namespace

bool EngineSearchAnyPeaks(EngineRequest& request, const std::vector<PeakCondition>& conditions, int32_t minConditions,
                          const EngineConstraintBlock* constraints, int32_t hitLimit,
                          std::vector<SpectrumLocator>& hits) {
  if (conditions.empty()) return true;
  CallEngine(request, ENGINE_ANYPEAKS_BEGIN);
  const auto fail = [&](int32_t result) {
    ShowMessage(kMsgSearchFailed, result);
    CallEngine(request, ENGINE_ANYPEAKS_END);
    return false;
  };
  for (const PeakCondition& condition : conditions) {
    const int32_t result = AddCondition(request, condition);
    if (result != 0) return fail(result);
  }
  AttachedHits buffer(request, kSearchHitCapacity);
  request.minConditions = minConditions;
  const int32_t result = CallEngine(request, ENGINE_ANYPEAKS_RUN);
  if (result == kEngineTooManySimilar) {
    ShowMessage(kMsgTooManySimilar);  // a full list: its hits are valid
  } else if (result != 0) {
    return fail(result);
  }
  if (constraints != nullptr) {
    request.maxHits = hitLimit < 0 || hitLimit > kSearchHitCapacity ? kSearchHitCapacity : hitLimit;
    request.constraints = const_cast<EngineConstraintBlock*>(constraints);  // the engine only reads it
    CallEngine(request, ENGINE_APPLY_CONSTRAINTS);
    request.constraints = nullptr;
  }
  CopyEngineHits(request, hits);
  CallEngine(request, ENGINE_ANYPEAKS_END);
  return true;
}

bool EngineCountAnyPeaks(EngineRequest& request, std::vector<PeakCondition>& conditions,
                         std::vector<std::pair<int32_t, int32_t>>& counts, std::vector<int32_t>* meeting) {
  // The request has room for the answers of this many conditions.
  if (conditions.size() > static_cast<size_t>(kMaxPerConditionCounts)) conditions.resize(kMaxPerConditionCounts);
  counts.assign(conditions.size(), {0, 0});
  CallEngine(request, ENGINE_ANYPEAKS_BEGIN);
  bool all = true;
  for (size_t k = 0; k < conditions.size(); ++k) {
    if (AddCondition(request, conditions[k]) != 0) {
      conditions.resize(k);
      counts.resize(k);
      all = false;
      break;
    }
    counts[k].first = request.combinedCount;
    const PackedInt32Array perCondition = PerConditionCounts(request);
    for (size_t j = 0; j <= k; ++j) counts[j].second = perCondition[static_cast<int>(j)];
  }
  if (meeting != nullptr) CountMeetingAtLeast(request, conditions.size(), *meeting);
  CallEngine(request, ENGINE_ANYPEAKS_END);
  return all;
}

}  // namespace tolvan
