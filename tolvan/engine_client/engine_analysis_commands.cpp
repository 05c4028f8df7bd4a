/*
 * Sends a spectrum to the engine for analysis and turns the answer block into numbers or text.
 * Each public function creates a zeroed result block, attaches it to the caller's request for one
 * call and reads it afterwards. The molecular-weight and substructure analyses also send hits and
 * share RunHitAnalysis; the chlorine and bromine estimate needs the spectrum alone. The pointers
 * set in the request are cleared after the call, because they refer to data that does not outlive
 * the function.
 */
#include "tolvan/engine_client/engine_analysis_commands.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr unsigned kStrClBr = 578;
constexpr unsigned kStrClBrPresence = 579;
constexpr unsigned kStrClPresence = 580;
constexpr unsigned kStrBrPresence = 581;
constexpr int kMaxClBrLines = 8;

std::unique_ptr<EngineAnalysisResult> ZeroedAnalysis() {
  auto analysis = std::make_unique<EngineAnalysisResult>();
  // The blank block matters because two of the callers read it without looking at the engine's
  // result: whatever the engine leaves unwritten reads as 0.
  std::memset(analysis.get(), 0, sizeof *analysis);
  return analysis;
}

// Runs command 38 or 39 on the hits; the analysis block holds the answer afterwards.
int32_t RunHitAnalysis(EngineRequest& request, int32_t code, const EngineSpectrumRecord& query,
                       const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                       const std::vector<SpectrumLocator>& hits, EngineAnalysisResult& analysis) {
  // Index i must mean the same hit in all three arrays, so the longer ones are cut: lengths 100,
  // 100 and 80 send 80 hits.
  const size_t n = std::min({match.size(), reverse.size(), hits.size()});
  // The request gets pointers to these local copies, which leaves the caller's const vectors
  // untouched. They have to live until CallEngine returns.
  std::vector<int32_t> matchCopy(match.begin(), match.begin() + n);
  std::vector<int32_t> reverseCopy(reverse.begin(), reverse.begin() + n);
  std::vector<EngineHit> engineHits(n);
  for (size_t i = 0; i < n; ++i) engineHits[i] = EngineHit{hits[i].id, hits[i].extra, hits[i].library};
  request.values1 = matchCopy.data();
  request.aux = reverseCopy.data();
  request.hits = engineHits.data();
  request.hitCount = static_cast<int32_t>(n);
  request.record = const_cast<EngineSpectrumRecord*>(&query);  // read only
  request.analysis = &analysis;
  const int32_t result = CallEngine(request, code);
  // The arrays end with this function, so the request must not keep their addresses. hitCount is
  // left at n.
  request.values1 = nullptr;
  request.aux = nullptr;
  request.hits = nullptr;
  request.record = nullptr;
  request.analysis = nullptr;
  return result;
}

}  // namespace

int32_t EngineEstimateMWFromHits(EngineRequest& request, const EngineSpectrumRecord& query,
                                 const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                                 const std::vector<SpectrumLocator>& hits, std::vector<int32_t>* mws,
                                 std::vector<int32_t>* scores) {
  auto analysis = ZeroedAnalysis();
  RunHitAnalysis(request, ENGINE_ESTIMATE_MW_FROM_HITS, query, match, reverse, hits, *analysis);
  if (mws != nullptr && scores != nullptr) {
    mws->clear();
    scores->clear();
    for (int i = 0; i < 5; ++i) {
      // The first candidate is kept even with score 0, so the lists are never empty. Scores 80, 0,
      // 35, 0, 0 give two entries, from positions 0 and 2.
      if (i > 0 && analysis->mwScores[i] == 0) continue;
      mws->push_back(static_cast<int32_t>(analysis->mwCandidates[i]));
      scores->push_back(static_cast<int32_t>(analysis->mwScores[i]));
    }
  }
  return analysis->mwCandidates[0];
}

bool EngineSubstructureScores(EngineRequest& request, const EngineSpectrumRecord& query,
                              const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                              const std::vector<SpectrumLocator>& hits,
                              std::array<int32_t, kSubstructureValueCount>& values) {
  auto analysis = ZeroedAnalysis();
  // On failure values keeps what the caller had in it.
  if (RunHitAnalysis(request, ENGINE_SUBSTRUCTURE_SCORES, query, match, reverse, hits, *analysis) != 0) return false;
  // std::copy checks no bounds, so kSubstructureValueCount must not be smaller than the engine's
  // array.
  std::copy(std::begin(analysis->substructureValues), std::end(analysis->substructureValues), values.begin());
  return true;
}

std::string EngineEstimateClBr(EngineRequest& request, const EngineSpectrumRecord& record) {
  auto analysis = ZeroedAnalysis();
  request.record = const_cast<EngineSpectrumRecord*>(&record);  // read only
  request.analysis = analysis.get();
  CallEngine(request, ENGINE_ESTIMATE_CL_BR);
  request.record = nullptr;
  request.analysis = nullptr;
  const EngineAnalysisResult& a = *analysis;
  const int32_t chlorine = a.chlorineCount, bromine = a.bromineCount, probability = a.probability;
  const int32_t clProbability = a.chlorineProbability, brProbability = a.bromineProbability;
  std::string text = FormatPrintfArgs(AppString(kStrClBr), chlorine, bromine, probability).text;
  // A negative probability means none was given, while 0 counts as given. With 90 for chlorine and
  // -1 for bromine only the chlorine text is added.
  if (clProbability >= 0 && brProbability >= 0) {
    text += FormatPrintfArgs(AppString(kStrClBrPresence), clProbability, brProbability).text;
  } else if (clProbability >= 0) {
    text += FormatPrintfArgs(AppString(kStrClPresence), clProbability).text;
  } else if (brProbability >= 0) {
    text += FormatPrintfArgs(AppString(kStrBrPresence), brProbability).text;
  }
  // Keeps the loop within the eight lines whatever count the engine returned: 12 becomes 8 and -1
  // becomes 0.
  const int lines = std::clamp(int32_t{a.lineCount}, 0, kMaxClBrLines);
  // The slot size goes along because each line is a fixed-size character array.
  for (int i = 0; i < lines; ++i) text += SlotText(a.lines[i], sizeof a.lines[i]) + "\n";
  return text;
}

}  // namespace tolvan
