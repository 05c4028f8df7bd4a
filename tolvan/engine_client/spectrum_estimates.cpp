/*
 * Asks the engine for a spectrum's molecular weight and its chlorine and bromine content, and
 * words the answers for display. Each query converts the spectrum into a record of its own and
 * sends it with a fresh request, so no state passes from one call to the next. The text functions
 * test first whether the spectrum converts, then let the estimate convert it again; the Show
 * functions put those texts in an information box.
 */
#include "tolvan/engine_client/spectrum_estimates.h"

#include "tolvan/base/printf_format.h"
#include "tolvan/base/information_box.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/engine_analysis_commands.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

namespace {

constexpr unsigned kStrMwEstimate = 351;  // "MW Estimates:-> %3d\n\n%s"

// The spectrum as the analyses read it: peaks and fields, no string list.
bool ToRecord(const SpectrumRef& spectrum, EngineRecordHolder& holder) {
  // Every status but kSpectrumRecordOk becomes false, and the callers then answer 0 or an empty
  // text without calling the engine.
  return SpectrumToEngineRecord(spectrum.get(), holder.record()) == kSpectrumRecordOk;
}

// Why the spectrum cannot be analysed (too many peaks for the engine), empty when it can.
std::string RefusalOf(const SpectrumRef& spectrum) {
  // This record serves only to obtain the conversion status and is dropped on return.
  EngineRecordHolder holder;
  return SpectrumRecordErrorText(SpectrumToEngineRecord(spectrum.get(), holder.record()), spectrum.get());
}

}  // namespace

int32_t EstimateNominalMW(const SpectrumRef& spectrum) {
  EngineRecordHolder holder;
  if (!ToRecord(spectrum, holder)) return 0;
  EngineRequestPtr request = MakeEngineRequest();
  request->record = &holder.record();
  CallEngine(*request, ENGINE_ESTIMATE_MW);
  // The holder owns the record, so the borrowed pointer is taken out before the request is given
  // up.
  request->record = nullptr;
  return request->result;
}

int32_t EstimateMwFromHits(const SpectrumRef& spectrum, const std::vector<SpectrumLocator>& hits,
                           const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                           std::vector<int32_t>* mws, std::vector<int32_t>* scores) {
  EngineRecordHolder holder;
  // On this early return `mws` and `scores` keep whatever the caller had in them.
  if (!ToRecord(spectrum, holder)) return 0;
  EngineRequestPtr request = MakeEngineRequest();
  return EngineEstimateMWFromHits(*request, holder.record(), match, reverse, hits, mws, scores);
}

std::string EstimateClBr(const SpectrumRef& spectrum) {
  EngineRecordHolder holder;
  if (!ToRecord(spectrum, holder)) return {};
  EngineRequestPtr request = MakeEngineRequest();
  return EngineEstimateClBr(*request, holder.record());
}

std::string EstimatedMWText(const SpectrumRef& spectrum) {
  // Must come before the estimate, whose 0 cannot tell a refused spectrum from one without an
  // estimate.
  if (std::string refusal = RefusalOf(spectrum); !refusal.empty()) return refusal;
  const std::string name = ConvertNameWithEngine(spectrum->Name);
  return FormatPrintfArgs(AppString(kStrMwEstimate), EstimateNominalMW(spectrum), name).text;
}

std::string ClBrEstimateText(const SpectrumRef& spectrum) {
  if (std::string refusal = RefusalOf(spectrum); !refusal.empty()) return refusal;
  return EstimateClBr(spectrum) + "\n" + ConvertNameWithEngine(spectrum->Name);
}

void ShowEstimatedMW(const SpectrumRef& spectrum) { ShowInformation(EstimatedMWText(spectrum)); }

void ShowClBrEstimate(const SpectrumRef& spectrum) { ShowInformation(ClBrEstimateText(spectrum)); }

}  // namespace tolvan
