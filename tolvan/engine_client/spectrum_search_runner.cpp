/*
 * Runs a library search for one spectrum, or compares two spectra, by turning spectra and settings
 * into engine records and a request. LibrarySearchSetupOf gathers what both need from the search
 * context, and the overloads taking a context only build that setup and pass it on. A search
 * reports its problems to the user and returns null, while a comparison stays quiet about a
 * refused record and gives zero scores. Search results keep pointers to the query and the option
 * records, so those must live at least as long as the result.
 */
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/engine_client/spectrum_name.h"

#include <algorithm>
#include <cstring>

#include "common/engine_constraints.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/engine_constraint_checks.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/exact_mass_options.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {


// The record of a spectrum, or false after showing why it cannot be sent.
bool FillRecord(const Spectrum& spectrum, EngineSpectrumRecord& record) {
  // The -1 sets no limit on the number of strings; the buffer size still applies.
  const SpectrumRecordResult result = SpectrumToEngineRecord(spectrum, record, -1);
  if (result == kSpectrumRecordOk) return true;
  MessageBoxRequest box;
  box.kind = MessageKind::Error;
  box.caption = std::string(AppString(kStringAppTitle));
  box.text = std::string(AppString(kStringErrorPrefix)) + SpectrumRecordErrorText(result, spectrum);
  CurrentMessageSink().Show(box);
  return false;
}

}  // namespace

LibrarySearchSetup LibrarySearchSetupOf(const SearchContext& context) {
  LibrarySearchSetup setup;
  LibrarySelection selection{};
  const int count = context.libraries.FillSelection(selection, kSearchLibrarySpectrum);
  // The second condition keeps the loop inside the selection arrays even if the returned count
  // were larger.
  for (int i = 0; i < count && i < kSelectionCapacity; ++i) {
    setup.libraries.push_back(SelectedLibrary{selection.positions[i], selection.kinds[i]});
  }
  // These are addresses inside the context's settings, not copies: later changes to the settings
  // show through the setup and through results made with it.
  setup.options = &context.settings.searchOptions;
  setup.ri = &context.settings.riSearch;
  setup.constraints = &context.settings.constraints;
  // Adapts the engine function, where 0 means success, to a function that returns true for
  // success.
  setup.exactMassRange = [](const ExactMassOptions& options, uint32_t& low, uint32_t& high) {
    return GetExactMassRange(options, low, high) == 0;
  };
  return setup;
}

int32_t FillLibrarySelection(EngineRequest& request, const std::vector<SelectedLibrary>& libraries) {
  // Both arrays are cleared first, so no entry of an earlier selection stays behind the new count.
  std::memset(request.selection.positions, 0, sizeof request.selection.positions);
  std::memset(request.selection.kinds, 0, sizeof request.selection.kinds);
  // Libraries beyond the capacity are left out from the end of the list.
  const int32_t count = static_cast<int32_t>(std::min<size_t>(libraries.size(), kSelectionCapacity));
  for (int32_t i = 0; i < count; ++i) {
    request.selection.positions[i] = libraries[i].position;
    request.selection.kinds[i] = libraries[i].kind;
  }
  request.selection.count = count;
  return count;
}

std::unique_ptr<SearchResult> RunSpectrumSearch(const LibrarySearchSetup& setup, const SpectrumRef* query,
                                                intptr_t progressWindow, int progressStart, int progressEnd) {
  // Constraints are not checked here because null is a valid value for them, meaning none.
  if (setup.options == nullptr || setup.ri == nullptr || query == nullptr) return nullptr;
  EngineRequestPtr request = MakeEngineRequest(ProgressEngineCallback);
  if (FillLibrarySelection(*request, setup.libraries) == 0) {
    ShowMessage(kMsgNoLibraries);
    return nullptr;
  }
  auto result = std::make_unique<SearchResult>();
  // Both lists are created before the search because the engine call below fills them through
  // references.
  result->hitScores = std::make_unique<std::vector<HitScores>>();
  result->scoreColumns = std::make_unique<std::vector<ScoreColumn>>();

  std::unique_ptr<EngineConstraintBlock> block;
  // A block is built only when constraints are given, switched on for library searches and at
  // least one is active. Otherwise block stays null and the search runs without constraints.
  if (setup.constraints != nullptr && setup.constraints->useInLibrarySearch &&
      HasActiveConstraints(*setup.constraints, kSearchLibrarySpectrum, setup.exactMassRange)) {
    block = std::make_unique<EngineConstraintBlock>();
    ConstraintsToEngineBlock(kSearchLibrarySpectrum, *setup.constraints, *block, setup.exactMassRange);
  }

  // The query travels with its extra fields: its InChIKey is what the InChIKey presearch
  // looks for when no key is typed.
  EngineRecordHolder record(kStringListBufferSize);
  // FillRecord has already shown the reason, so no second message is needed before returning.
  if (!FillRecord(query->get(), record.record())) return nullptr;
  if (!EngineSearchSpectrum(result->total, record.record(), *request, *setup.options, *setup.ri, block.get(),
                            progressWindow, progressStart, progressEnd, result->hits, *result->hitScores,
                            *result->scoreColumns)) {
    return nullptr;
  }
  result->searchType = kSearchLibrarySpectrum;
  result->searchOptions = setup.options;
  result->riOptions = setup.ri;
  result->query = query;
  // Recorded only if a block was really sent, so the result does not name constraints that had no
  // part in the search.
  if (block) result->constraintsUsed = setup.constraints;
  result->title = DisplayName(query->get());
  return result;
}

bool ComparisonExplainsPeaks(int32_t searchType) {
  return searchType == kAlgorithmMsMsHybrid || searchType == kAlgorithmHybrid;
}

void CompareSpectra(const LibrarySearchSetup& setup, const SpectrumRef& a, const SpectrumRef& b, int32_t& match,
                    int32_t& reverseMatch, std::vector<PeakExplanation>& explanations) {
  // The outputs are reset before the first check, so each early return leaves zero scores and no
  // explanations.
  explanations.clear();
  match = 0;
  reverseMatch = 0;
  if (setup.options == nullptr || setup.ri == nullptr) return;
  EngineRecordHolder first(kStringListBufferSize);
  EngineRecordHolder second(kStringListBufferSize);
  // The conversion is called directly and not through FillRecord, so a spectrum with too many
  // peaks ends the comparison without a message.
  if (SpectrumToEngineRecord(a.get(), first.record(), -1) != kSpectrumRecordOk ||
      SpectrumToEngineRecord(b.get(), second.record(), -1) != kSpectrumRecordOk) {
    return;
  }
  std::vector<uint8_t> block;
  if (ComparisonExplainsPeaks(setup.options->searchType)) {
    // Room for two entries for each peak of the second spectrum, counted by its annotation
    // lines or by its peaks, whichever are more: the engine pairs by the peaks when the lines
    // carry no accurate m/z, for "MS/MS Hybrid" too.
    const int32_t n = std::max(int32_t{second.record().annotationLineCount}, int32_t{second.record().peakCount});
    block = MakePeakExplanationBlock(std::clamp<int32_t>(n, 0, kAnnotationLineCapacity));
  }
  EngineRequestPtr request = MakeEngineRequest();
  // An empty block is passed as null, which is how the call is told that no explanations are
  // wanted.
  if (!EngineCompareSpectra(*request, *setup.options, first.record(), second.record(), *setup.ri, match, reverseMatch,
                            block.empty() ? nullptr : &block)) {
    // The scores are cleared again, because the failed call was given both variables and may have
    // changed them.
    match = 0;
    reverseMatch = 0;
    return;
  }
  // Only the upper end is limited: 1003 becomes 999, and lower values pass unchanged.
  match = std::min(match, kMaxMatchScore);
  reverseMatch = std::min(reverseMatch, kMaxMatchScore);
  if (!block.empty()) explanations = PeakExplanationsOfBlock(block);
}

std::unique_ptr<SearchResult> RunSpectrumSearch(const SearchContext& context, const SpectrumRef* query,
                                                intptr_t progressWindow, int progressStart, int progressEnd) {
  // The temporary setup may end with this call: the pointers kept in the result lead to the
  // context's settings and the caller's query, not to the setup.
  return RunSpectrumSearch(LibrarySearchSetupOf(context), query, progressWindow, progressStart, progressEnd);
}

void CompareSpectra(const SearchContext& context, const SpectrumRef& a, const SpectrumRef& b, int32_t& match,
                    int32_t& reverseMatch, std::vector<PeakExplanation>& explanations) {
  CompareSpectra(LibrarySearchSetupOf(context), a, b, match, reverseMatch, explanations);
}

}  // namespace tolvan
