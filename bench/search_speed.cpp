// Speed and memory of the library search on a library of 1,000,000 spectra generated
// deterministically from an MSP file: every real spectrum, then perturbed copies (each
// abundance times a log-normal factor of 15% spread, peaks under 5% of the base peak
// dropped with probability 0.3) until the count is reached. Queries are the first
// replicate queries of identity_eval.py, perturbed with other seeds, so that no query
// equals a library record. Besides the searches: how often the presearches find the full
// scan's best hit first, what the full scan's parts cost (reading the peaks' bytes alone,
// its bound pass alone), what each level of the vector units gives, and whether its hits
// depend on the number of threads. The threaded full scan and the one-thread scan it is
// set against run in turn, ten queries at a time (SPEED_TURN=N: N at a time). SPEED_PAUSE_MS=N
// waits N ms before each of its queries, as a user's searches come (a second: 1000; the
// threads then sleep through every pause).
//
//   search_speed FILE.msp [spectra=1000000] [queries=1000] [threads for the full scan=4]

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "tolvan32/search/bound_columns.h"
#include "tolvan32/search/library_search.h"
#include "tolvan32/search/vector_kernels.h"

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
              index->spectrumCount(), flat.mz.size(), index->memoryBytes() / 1e6, bench::ResidentMbSince(before),
              buildSeconds);
  const size_t beforeColumns = bench::ResidentBytes();
  const auto c0 = std::chrono::steady_clock::now();
  const size_t columnBytes = index->columns().memoryBytes();
  std::printf("the full scan's columns (made on the first full scan): %.0f MB (resident set %+.0f MB), made in %.2f s; "
              "vector units: %s\n",
              columnBytes / 1e6, bench::ResidentMbSince(beforeColumns),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - c0).count(),
              VectorLevelName(SupportedVectorLevel()));

  std::vector<bench::MspSpectrum> queries;
  for (size_t q : bench::ReplicateQueries(real)) {
    if (queries.size() >= queryCount) break;
    queries.push_back(bench::Perturbed(real[q], 0xC0FFEEull + q));
  }
  // Best hit of each query, to compare the presearches with the full scan.
  struct Run {
    std::vector<int64_t> best;  // best hit of each query
    std::vector<double> times;  // of each query, ms
    double median = 0, processor = 0;
  };
  const auto perTurn = [] {
    const char* setting = std::getenv("SPEED_TURN");
    return std::max<size_t>(1, setting != nullptr ? std::strtoul(setting, nullptr, 10) : 10);
  };
  // The same search with each of `threadCounts` in turn, `perTurn` queries at a time (the order
  // turned round from one turn to the next), so that the machine's speed, which drifts from
  // minute to minute, falls on every count alike; one Run for each count. A team's members
  // sleep while another count runs, and on a virtual machine the queries after their waking
  // pay for it too: the shorter the turn, the slower the threaded scan (SPEED_TURN=1000 runs
  // each count's queries back to back).
  auto runInTurn = [&](const char* name, SearchType type, PresearchKind presearch, const std::vector<int>& threadCounts,
                       size_t n, int hits = 100) {
    const size_t counts = threadCounts.size();
    std::vector<Run> results(counts);
    // A scratch for each count: a scratch's worker team is remade when the count changes.
    std::vector<SearchScratch> scratches(counts);
    std::vector<SearchRequest> requests(counts);
    // SPEED_HITS=PREFIX writes each run's hit lists to PREFIX.TYPE-PRESEARCH-Nt-Hh-Qq.txt (the
    // full scans' as PREFIX.off-...), to compare the hits of two builds or thread counts byte
    // for byte.
    std::vector<std::FILE*> hitsOut(counts, nullptr);
    for (size_t k = 0; k < counts; ++k) {
      SearchRequest& request = requests[k];
      request.type = type;
      request.presearch = presearch;
      request.threads = threadCounts[k];
      request.maxHits = hits;
      if (const char* prefix = std::getenv("SPEED_HITS"); prefix != nullptr) {
        const std::string label = presearch == PresearchKind::kOff ? "off"
                                : std::string(type == SearchType::kQuick ? "quick-" : "ident-") +
                                      (presearch == PresearchKind::kFast ? "fast" : "default");
        const std::string path = std::string(prefix) + "." + label + "-" + std::to_string(threadCounts[k]) + "t-" +
                                 std::to_string(hits) + "h-" + std::to_string(std::min(n, queries.size())) + "q.txt";
        hitsOut[k] = std::fopen(path.c_str(), "w");
      }
    }
    std::vector<std::vector<double>> cpuTimes(counts);
    std::vector<size_t> scored(counts, 0), inFull(counts, 0), postings(counts, 0), kept(counts, 0), watched(counts, 0);
    const size_t total = std::min(n, queries.size());
    const char* pauseSetting = std::getenv("SPEED_PAUSE_MS");
    const auto pause = std::chrono::milliseconds(pauseSetting != nullptr ? std::strtoul(pauseSetting, nullptr, 10) : 0);
    for (size_t first = 0; first < total; first += perTurn()) {
      for (size_t turn = 0; turn < counts; ++turn) {
        const size_t k = first / perTurn() % 2 == 0 ? turn : counts - 1 - turn;
        SearchScratch& scratch = scratches[k];
        for (size_t i = first; i < std::min(total, first + perTurn()); ++i) {
          if (pause.count() > 0) std::this_thread::sleep_for(pause);
          const auto a = std::chrono::steady_clock::now();
          const double cpu = bench::ProcessCpuMs();
          const SearchOutcome out = SearchLibrary(*index, bench::QueryOf(queries[i]), requests[k], &scratch);
          cpuTimes[k].push_back(bench::ProcessCpuMs() - cpu);
          results[k].times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
          scored[k] += out.spectraScored;
          inFull[k] += out.scoredInFull;
          // Whether the team's waiting members watched for their signal before sleeping (they do
          // when the machine has a processor free for each, worker_team.h): when they sleep at
          // once, each meeting point of the scan costs a wake-up.
          const WorkerTeam* team = scratch.team();
          watched[k] += threadCounts[k] > 1 && team != nullptr && team->members() > 1 && team->watching() ? 1 : 0;
          if (presearch == PresearchKind::kDefault || presearch == PresearchKind::kFast) {
            postings[k] += scratch.presearchPostings;
            kept[k] += scratch.presearchKept;
          }
          results[k].best.push_back(out.hits.empty() ? -1 : static_cast<int64_t>(out.hits[0].spectrum));
          if (hitsOut[k]) {
            for (size_t h = 0; h < out.hits.size(); ++h) {
              const SearchHit& hit = out.hits[h];
              std::fprintf(hitsOut[k], "%zu %zu %u %u %d %d %d %.9g %.9g %d\n", i, h, hit.library, hit.spectrum,
                           hit.match, hit.reverseMatch, hit.commonPeaks, static_cast<double>(hit.dot),
                           static_cast<double>(hit.ratio), hit.probability);
            }
          }
        }
      }
    }
    for (size_t k = 0; k < counts; ++k) {
      if (hitsOut[k]) std::fclose(hitsOut[k]);
      std::vector<double> times = results[k].times;  // a copy: Percentile sorts it, and the order is the queries
      const double median = bench::Percentile(times, 0.5), p90 = bench::Percentile(times, 0.9);
      std::printf("%-34s threads %d: median %7.2f ms (processor %.2f ms), 90th percentile %7.2f ms, max %7.2f ms per "
                  "query (%zu queries, %.0f spectra compared, %.0f of them scored in full per query)\n",
                  name, threadCounts[k], median, bench::Percentile(cpuTimes[k], 0.5), p90,
                  *std::max_element(times.begin(), times.end()), times.size(),
                  static_cast<double>(scored[k]) / times.size(), static_cast<double>(inFull[k]) / times.size());
      if (threadCounts[k] > 1) {
        std::printf("%-34s the waiting members watched in %zu of %zu queries\n", "", watched[k], times.size());
      }
      if (postings[k] > 0) {
        std::printf("%-34s the presearch read %.0f postings and kept %.0f spectra over its cut per query\n", "",
                    static_cast<double>(postings[k]) / times.size(), static_cast<double>(kept[k]) / times.size());
      }
      results[k].median = median;
      results[k].processor = bench::Percentile(cpuTimes[k], 0.5);
    }
    std::fflush(stdout);
    return results;
  };
  auto run = [&](const char* name, SearchType type, PresearchKind presearch, int thr, size_t n, int hits = 100) {
    return std::move(runInTurn(name, type, presearch, {thr}, n, hits)[0]);
  };
  // The full scan with `threads`; with more than one, in turn with one thread, and the
  // threads' gain: the ratio of the two medians and the median of each query's own ratio.
  const auto fullScan = [&]() {
    if (threads <= 1) return run("Ident, presearch Off", SearchType::kIdent, PresearchKind::kOff, 1, queryCount);
    std::vector<Run> both =
        runInTurn("Ident, presearch Off", SearchType::kIdent, PresearchKind::kOff, {threads, 1}, queryCount);
    const Run& many = both[0];
    const Run& alone = both[1];
    std::vector<double> ratios;
    // The same by a query's place in its turn: the first after the other count's turn finds
    // the team asleep.
    std::vector<std::vector<double>> byPlace(std::min<size_t>(perTurn(), 10));
    for (size_t i = 0; i < many.times.size(); ++i) {
      ratios.push_back(alone.times[i] / many.times[i]);
      if (i % perTurn() < byPlace.size()) byPlace[i % perTurn()].push_back(alone.times[i] / many.times[i]);
    }
    std::printf("full scan, %d threads against one, in turn: %.2f times faster (medians), %.2f (the median of each "
                "query's own), %.2f times the processor time\n",
                threads, alone.median / many.median, bench::Percentile(ratios, 0.5), many.processor / alone.processor);
    if (byPlace.size() > 1) {
      std::printf("the median of each query's own by its place in the turn:");
      for (std::vector<double>& place : byPlace) std::printf(" %.2f", bench::Percentile(place, 0.5));
      std::printf("\n");
    }
    return std::move(both[0]);
  };
  // SPEED_SCAN_ONLY=1: those scans alone, for profiling the threads' gain.
  if (std::getenv("SPEED_SCAN_ONLY")) {
    fullScan();
    return 0;
  }
  const auto byDefault = run("Ident, presearch Default", SearchType::kIdent, PresearchKind::kDefault, 1, queryCount).best;
  const auto byFast = run("Ident, presearch Fast", SearchType::kIdent, PresearchKind::kFast, 1, queryCount).best;
  run("Quick, presearch Default", SearchType::kQuick, PresearchKind::kDefault, 1, queryCount);
  if (std::getenv("SPEED_PRESEARCH_ONLY")) return 0;  // for profiling the presearch
  const Run scan = fullScan();
  const auto& byScan = scan.best;
  // The full scan as EngineCall asks for it (400 hits without presearch) on one thread: the
  // yardstick of search_engine_speed's "Ident, presearch Off" on the same queries.
  run("Ident, presearch Off, 400 hits", SearchType::kIdent, PresearchKind::kOff, 1, queryCount, 400);
  // Copies of one real spectrum sit real.size() positions apart.
  auto source = [&](int64_t s) { return s < 0 ? s : s % static_cast<int64_t>(real.size()); };
  size_t sameDefault = 0, sameFast = 0, sourceDefault = 0, sourceFast = 0;
  for (size_t i = 0; i < byScan.size(); ++i) {
    sameDefault += byDefault[i] == byScan[i] ? 1 : 0;
    sameFast += byFast[i] == byScan[i] ? 1 : 0;
    sourceDefault += source(byDefault[i]) == source(byScan[i]) ? 1 : 0;
    sourceFast += source(byFast[i]) == source(byScan[i]) ? 1 : 0;
  }
  // What bounds the full scan: reading the m/z and stored weight of every peak (summed so
  // that nothing is optimised away), and its bound pass alone (the columns of the query's
  // m/z values, block by block).
  {
    const StoredPeaks peaks = index->storedPeaks();
    const size_t total = peaks.start[index->spectrumCount()];
    const BoundColumns& columns = index->columns();
    std::vector<double> readTimes, boundTimes, gatherTimes;
    std::vector<uint16_t> bounds(index->spectrumCount());
    std::vector<uint32_t> found(bounds.size());
    std::vector<uint64_t> sums(BoundColumns::kBlockSpectra, 0);
    DenseQuery dense;
    ColumnQuery columnQuery;
    const ScoringParams params = ScoringParamsFor(SearchType::kIdent);
    const WeightTable table(params, true);
    uint64_t sink = 0, entries = 0;
    for (size_t i = 0; i < std::min<size_t>(queries.size(), 20); ++i) {
      auto a = std::chrono::steady_clock::now();
      uint64_t sum = 0;
      for (size_t s = 0; s < index->spectrumCount(); ++s) {
        const StoredSpectrum stored = peaks.spectrum(s);
        for (size_t j = 0; j < stored.count; ++j) sum += stored.mz[j] + stored.weight[j];
      }
      sink += sum;
      readTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
      dense.Load(PrepareQuery(bench::QueryOf(queries[i]), params, {}), params.ratioFloor);
      columnQuery.Load(dense, columns, table);
      for (const ColumnQuery::Column& c : columnQuery.columns) {
        for (size_t b = 0; b < columns.blocks(); ++b) {
          entries += columns.start[b * columns.mz.size() + c.k + 1] - columns.start[b * columns.mz.size() + c.k];
        }
      }
      a = std::chrono::steady_clock::now();
      for (size_t b = 0; b < columns.blocks(); ++b) {
        BlockBounds(columnQuery, columns, b, sums.data(), bounds.data() + b * BoundColumns::kBlockSpectra);
      }
      boundTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
      sink += bounds[i];
      // Gathering the first tranche (the best 4,096 bounds) from every block on one thread:
      // the step that ran on the caller's thread alone before the workers gathered it.
      std::array<size_t, kMatchScale + 1> withBound{};
      for (const uint16_t b : bounds) ++withBound[b];
      int32_t low = kMatchScale + 1;
      for (size_t have = 0; low > 0 && have < 4096;) have += withBound[static_cast<size_t>(--low)];
      a = std::chrono::steady_clock::now();
      size_t got = 0;
      for (size_t first = 0; first < bounds.size(); first += BoundColumns::kBlockSpectra) {
        got += Kernels().boundsInRange(bounds.data() + first, std::min(BoundColumns::kBlockSpectra, bounds.size() - first),
                                       static_cast<uint16_t>(low), kMatchScale + 1, static_cast<uint32_t>(first),
                                       found.data() + got);
      }
      gatherTimes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
      sink += got;
    }
    std::printf("full scan parts: reading the %.0f MB of m/z and weights %.2f ms; the bound pass %.2f ms, reading %.1f "
                "million column entries (%.0f%% of the %.1f million kept); gathering the best 4,096 bounds on one "
                "thread %.3f ms a query (medians of %zu; %llu)\n",
                total * 4 / 1e6, bench::Percentile(readTimes, 0.5), bench::Percentile(boundTimes, 0.5),
                entries / 1e6 / readTimes.size(), 100.0 * entries / readTimes.size() / columns.entries.size(),
                columns.entries.size() / 1e6, bench::Percentile(gatherTimes, 0.5), readTimes.size(), static_cast<unsigned long long>(sink % 10));
    // The bytes the bound pass moves a query (memory_bandwidth's pass size): the column
    // entries read (their weights hold the spectra's norms) and every spectrum's bound
    // written; each tranche then reads the bounds again.
    const double n = static_cast<double>(index->spectrumCount());
    std::printf(
        "full scan bytes a query: the bound pass %.1f MB (column entries %.1f MB, bounds %.1f MB written), "
        "each tranche's gathering %.1f MB\n",
        (entries * sizeof(uint32_t) / static_cast<double>(readTimes.size()) + n * sizeof(uint16_t)) / 1e6,
        entries * sizeof(uint32_t) / static_cast<double>(readTimes.size()) / 1e6, n * sizeof(uint16_t) / 1e6,
        n * sizeof(uint16_t) / 1e6);
  }
  // What the vector units give: the one-thread full scan on every level the processor has.
  for (int level = 0; level <= static_cast<int>(SupportedVectorLevel()); ++level) {
    UseVectorLevel(static_cast<VectorLevel>(level));
    const std::string name = std::string("Ident, presearch Off, ") + VectorLevelName(static_cast<VectorLevel>(level));
    run(name.c_str(), SearchType::kIdent, PresearchKind::kOff, 1, std::min<size_t>(queryCount, 100));
  }
  UseVectorLevel(SupportedVectorLevel());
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
