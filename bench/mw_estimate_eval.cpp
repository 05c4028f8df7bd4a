// How well the engine reads an unknown spectrum's molecular weight and halogens, on
// MassBank's EI spectra:
//  - from the hits (command 38): each leave-one-out query of identity_eval.py searched in
//    the library built from the file, its own record dropped from the hits, the best ten
//    hits sent; right when the first candidate (or one of the five) is the record's MW;
//  - beside it the spectrum alone (command 32) and the plain rule "highest m/z with an
//    abundance above 1 % of the base peak";
//  - chlorine and bromine (command 40) over every record, judged against its formula.
//
//   mw_estimate_eval [queries=all] [FILE.msp]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tolvan/engine_client/engine_analysis_commands.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan32/testing/formula_atoms.h"
#include "tolvan32/testing/msp_sample.h"

using namespace tolvan;  // the engine client's requests and wrappers
using tolvan32::testing::AtomCount;

namespace {

constexpr size_t kHitsSent = 10;

int32_t HighestAboveOnePercent(const std::vector<int32_t>& mz, const std::vector<int32_t>& abundance) {
  const int32_t base = abundance.empty() ? 0 : *std::max_element(abundance.begin(), abundance.end());
  int32_t top = 0;
  for (size_t i = 0; i < mz.size(); ++i)
    if (abundance[i] * 100 > base) top = std::max(top, mz[i]);
  return top;
}

void FillPeaks(const std::vector<int32_t>& mz, const std::vector<int32_t>& abundance, EngineSpectrumRecord& r) {
  const size_t n = std::min<size_t>(mz.size(), kEngineMaxPeaks);
  r.peakCount = static_cast<int32_t>(n);
  for (size_t i = 0; i < n; ++i) {
    r.peakMz[i] = mz[i];
    r.peakAbundance[i] = abundance[i];
  }
}

double Share(size_t a, size_t b) { return b ? 100.0 * a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
  const size_t limit = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
  const std::filesystem::path msp = argc > 2 ? std::filesystem::path(argv[2]) : bench::EiMsp();
  const auto real = bench::ReadMsp(msp);
  if (real.empty()) {
    std::fprintf(stderr, "cannot read %s\n", msp.c_str());
    return 1;
  }
  const auto folder = bench::DataFolder() / ("MAIN_" + msp.stem().string());
  if (!bench::EnsureLibraryFromFile(folder, msp) || !bench::OpenEngineWith(folder)) {
    std::fprintf(stderr, "cannot build or register %s\n", folder.c_str());
    return 1;
  }

  // Command 38 on the leave-one-out queries, beside command 32 and the plain rule.
  size_t queries = 0, first = 0, amongFive = 0, alone = 0, rule = 0;
  auto record = std::make_unique<EngineSpectrumRecord>();
  for (size_t q : bench::ReplicateQueries(real)) {
    if (limit && queries == limit) break;
    const bench::MspSpectrum& s = real[q];
    if (s.nominalMw <= 0) continue;
    std::memset(record.get(), 0, sizeof *record);
    bench::FillQueryRecord(s, *record);
    std::vector<bench::EngineHitScore> found;
    if (!bench::SearchMainLibrary(*record, kAlgorithmIdent, kPresearchDefault, found)) continue;
    std::vector<SpectrumLocator> hits;
    std::vector<int32_t> match;
    for (const auto& h : found) {
      if (hits.size() == kHitsSent) break;
      if (bench::HitAccession(h.locator) == s.accession) continue;  // leave the query out
      hits.push_back(h.locator);
      match.push_back(h.match);
    }
    ++queries;
    EngineRequest request = bench::Fresh(ENGINE_ESTIMATE_MW_FROM_HITS);
    std::vector<int32_t> mws, scores;
    EngineEstimateMWFromHits(request, *record, match, match, hits, &mws, &scores);
    first += !mws.empty() && mws[0] == s.nominalMw;
    amongFive += std::find(mws.begin(), mws.end(), s.nominalMw) != mws.end();
    EngineRequest one = bench::Fresh(ENGINE_ESTIMATE_MW);
    one.record = record.get();
    CallEngine(one, ENGINE_ESTIMATE_MW);
    alone += one.result == s.nominalMw;
    rule += HighestAboveOnePercent(s.mz, s.abundance) == s.nominalMw;
  }
  std::printf("MW, %zu leave-one-out queries:\n", queries);
  std::printf("  from hits (38): first candidate right %.1f %%, among the five %.1f %%\n", Share(first, queries),
              Share(amongFive, queries));
  std::printf("  spectrum alone (32): %.1f %%\n", Share(alone, queries));
  std::printf("  highest m/z above 1 %%: %.1f %%\n", Share(rule, queries));

  // Command 40 on every record with a formula.
  size_t halogenated = 0, right = 0, rightWithIon = 0, withIon = 0, plain = 0, plainClean = 0;
  // The baseline: how often always answering the most common (Cl, Br) counts would be right.
  std::map<std::pair<int, int>, size_t> counts, countsWithIon;
  for (const auto& s : tolvan32::testing::ReadMspSample(msp, 0)) {
    if (s.formula.empty() || s.peaks.empty()) continue;
    std::vector<int32_t> mz, ab;
    for (const auto& p : s.peaks) {
      mz.push_back(p.mz);
      ab.push_back(p.abundance);
    }
    std::memset(record.get(), 0, sizeof *record);
    FillPeaks(mz, ab, *record);
    EngineAnalysisResult analysis{};
    EngineRequest request = bench::Fresh(ENGINE_ESTIMATE_CL_BR);
    request.record = record.get();
    request.analysis = &analysis;
    CallEngine(request, ENGINE_ESTIMATE_CL_BR);
    EngineRequest one = bench::Fresh(ENGINE_ESTIMATE_MW);
    one.record = record.get();
    CallEngine(one, ENGINE_ESTIMATE_MW);
    const int cl = AtomCount(s.formula, "Cl"), br = AtomCount(s.formula, "Br");
    const bool ok = analysis.chlorineCount == cl && analysis.bromineCount == br;
    if (cl + br == 0) {
      ++plain;
      plainClean += ok;
      continue;
    }
    ++halogenated;
    right += ok;
    ++counts[{cl, br}];
    if (one.result == s.nominalMW) {
      ++withIon;
      rightWithIon += ok;
      ++countsWithIon[{cl, br}];
    }
  }
  const auto mostCommon = [](const std::map<std::pair<int, int>, size_t>& m) {
    return std::max_element(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  };
  std::printf("Cl/Br (40): %zu records with Cl or Br: counts right %.1f %% (%.1f %% of the %zu whose molecular ion "
              "was found); %zu without: none reported %.1f %%\n",
              halogenated, Share(right, halogenated), Share(rightWithIon, withIon), withIon, plain,
              Share(plainClean, plain));
  if (!counts.empty() && !countsWithIon.empty()) {
    const auto all = mostCommon(counts), ion = mostCommon(countsWithIon);
    std::printf("  baseline, always the most common counts: Cl %d Br %d right %.1f %%; Cl %d Br %d for those whose "
                "molecular ion was found %.1f %%\n",
                all->first.first, all->first.second, Share(all->second, halogenated), ion->first.first,
                ion->first.second, Share(ion->second, withIon));
  }
  bench::CloseEngine();
  return 0;
}
