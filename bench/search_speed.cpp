// Speed and memory of the library search on a library of 1,000,000 spectra generated
// deterministically from an MSP file: every real spectrum, then perturbed copies (each
// abundance times a log-normal factor of 15% spread, peaks under 5% of the base peak
// dropped with probability 0.3) until the count is reached. Queries are the first
// replicate queries of identity_eval.py, perturbed with other seeds, so that no query
// equals a library record. Besides the searches: how often the presearches find the full
// scan's best hit first, what the full scan's parts cost (reading its bytes alone, its
// bound pass alone), and whether its hits depend on the number of threads.
//
//   search_speed FILE.msp [spectra=1000000] [queries=1000] [threads for the full scan=4]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "tolvan32/search/library_search.h"

using namespace tolvan32::search;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: search_speed FILE.msp [spectra] [queries] [threads]\n");
    return 2;
  }
  const size_t target = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  const size_t queryCount = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000;
  const int threads = argc > 4 ? std::atoi(argv[4]) : 4;
  const auto real = bench::ReadMsp(argv[1]);
  bench::FlatLibrary flat;
  flat.start.reserve(target + 1);
  flat.mw.reserve(target);
  flat.keys.reserve(target * 28);
  for (size_t i = 0; flat.mw.size() < target; ++i) bench::Append(flat, bench::GeneratedSpectrum(real, i));
  const size_t before = bench::ResidentBytes();
  const auto t0 = std::chrono::steady_clock::now();
  const auto index = SearchIndex::Build(flat.arrays());
  const double buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("library: %zu spectra, %zu peaks; index %.0f MB (resident set %+.0f MB), built in %.1f s\n",
              index->spectrumCount(), flat.mz.size(), index->memoryBytes() / 1e6,
              bench::ResidentMbSince(before), buildSeconds);

  std::vector<bench::MspSpectrum> queries;
  for (size_t q : bench::ReplicateQueries(real)) {
    if (queries.size() >= queryCount) break;
    queries.push_back(bench::Perturbed(real[q], 0xC0FFEEull + q));
  }
  SearchScratch scratch;
  // Best hit of each query, to compare the presearches with the full scan.
  auto run = [&](const char* name, SearchType type, PresearchKind presearch, int thr, size_t n) {
    std::vector<int64_t> best;
    SearchRequest request;
    request.type = type;
    request.presearch = presearch;
    request.threads = thr;
    request.maxHits = 100;
    std::vector<double> times;
    size_t scored = 0, inFull = 0;
    for (size_t i = 0; i < std::min(n, queries.size()); ++i) {
      const auto a = std::chrono::steady_clock::now();
      const SearchOutcome out = SearchLibrary(*index, bench::QueryOf(queries[i]), request, &scratch);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
      scored += out.spectraScored;
      inFull += out.scoredInFull;
      best.push_back(out.hits.empty() ? -1 : static_cast<int64_t>(out.hits[0].spectrum));
    }
    const double median = bench::Percentile(times, 0.5), p90 = bench::Percentile(times, 0.9);
    std::printf("%-34s threads %d: median %7.2f ms, 90th percentile %7.2f ms, max %7.2f ms per query "
                "(%zu queries, %.0f spectra compared, %.0f of them scored in full per query)\n",
                name, thr, median, p90, *std::max_element(times.begin(), times.end()), times.size(),
                static_cast<double>(scored) / times.size(), static_cast<double>(inFull) / times.size());
    std::fflush(stdout);
    return best;
  };
  const auto byDefault = run("Ident, presearch Default", SearchType::kIdent, PresearchKind::kDefault, 1, queryCount);
  const auto byFast = run("Ident, presearch Fast", SearchType::kIdent, PresearchKind::kFast, 1, queryCount);
  run("Quick, presearch Default", SearchType::kQuick, PresearchKind::kDefault, 1, queryCount);
  if (std::getenv("SPEED_PRESEARCH_ONLY")) return 0;  // for profiling the presearch
  const auto byScan = run("Ident, presearch Off", SearchType::kIdent, PresearchKind::kOff, threads, queryCount);
  run("Ident, presearch Off", SearchType::kIdent, PresearchKind::kOff, 1, std::min<size_t>(queryCount, 100));
  // Copies of one real spectrum sit real.size() positions apart.
  auto source = [&](int64_t s) { return s < 0 ? s : s % static_cast<int64_t>(real.size()); };
  size_t sameDefault = 0, sameFast = 0, sourceDefault = 0, sourceFast = 0;
  for (size_t i = 0; i < byScan.size(); ++i) {
    sameDefault += byDefault[i] == byScan[i] ? 1 : 0;
    sameFast += byFast[i] == byScan[i] ? 1 : 0;
    sourceDefault += source(byDefault[i]) == source(byScan[i]) ? 1 : 0;
    sourceFast += source(byFast[i]) == source(byScan[i]) ? 1 : 0;
  }
  // What bounds the full scan: reading its bytes alone (the m/z and stored weight of every
  // peak, summed so that nothing is optimised away) and its bound pass alone.
  {
    const StoredPeaks peaks = index->storedPeaks();
    const size_t total = peaks.start[index->spectrumCount()];
    std::vector<double> readTimes, boundTimes;
    std::vector<int32_t> bounds(index->spectrumCount());
    DenseQuery dense;
    const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
    const WeightTable table(params, true);
    uint64_t sink = 0;
    for (size_t i = 0; i < std::min<size_t>(queries.size(), 20); ++i) {
      auto a = std::chrono::steady_clock::now();
      uint64_t sum = 0;
      for (size_t j = 0; j < total; ++j) sum += peaks.mz[j] + peaks.weight[j];
      sink += sum;
      readTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
      dense.Load(PrepareQuery(bench::QueryOf(queries[i]), params, {}), params.ratioFloor);
      a = std::chrono::steady_clock::now();
      MatchBounds(dense, table, peaks, 0, index->spectrumCount(), bounds.data());
      boundTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
      sink += static_cast<uint64_t>(bounds[i]);
    }
    std::printf("full scan parts: reading the %.0f MB of m/z and weights %.2f ms, the bound pass %.2f ms "
                "(medians of %zu; %llu)\n",
                total * 4 / 1e6, bench::Percentile(readTimes, 0.5), bench::Percentile(boundTimes, 0.5),
                readTimes.size(), static_cast<unsigned long long>(sink % 10));
  }
  std::printf("best hit of the full scan found first by presearch Default in %zu, Fast in %zu of %zu queries; "
              "a copy of the same real spectrum first in %zu and %zu\n",
              sameDefault, sameFast, byScan.size(), sourceDefault, sourceFast);

  // The same hits for any number of threads.
  const int many = threads > 1 ? threads : 4;
  size_t differ = 0;
  for (size_t i = 0; i < std::min<size_t>(queries.size(), 20); ++i) {
    SearchRequest request;
    request.presearch = PresearchKind::kOff;
    request.threads = 1;
    const SearchOutcome one = SearchLibrary(*index, bench::QueryOf(queries[i]), request);
    request.threads = many;
    const SearchOutcome other = SearchLibrary(*index, bench::QueryOf(queries[i]), request);
    bool same = one.hits.size() == other.hits.size();
    for (size_t h = 0; same && h < one.hits.size(); ++h) {
      same = one.hits[h].spectrum == other.hits[h].spectrum && one.hits[h].match == other.hits[h].match &&
             one.hits[h].probability == other.hits[h].probability;
    }
    differ += same ? 0 : 1;
  }
  std::printf("full scan, 1 against %d threads: %zu of 20 queries differ\n", many, differ);
  return 0;
}
