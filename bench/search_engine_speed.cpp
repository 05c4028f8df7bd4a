// Speed of the library search through EngineCall, as the program sends it (set-up, first
// pass, refining pass), on a main library generated from the public EI spectra: every real
// spectrum, then perturbed copies up to the count. Queries are the first replicate queries
// of identity_eval.py, perturbed with other seeds so that none equals a library record.
// The first search builds the library's search index; it is timed on its own.
//
//   search_engine_speed [spectra=1000000] [queries=1000] [queries with presearch Off=1000]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/engine_client/engine_request.h"
#include "common/formats/record_conversion.h"

using namespace tolvan;  // the engine client's requests and records

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Milliseconds of each engine command of the searches, by command code.
std::map<int32_t, std::vector<double>> gCommandMs;

int32_t TimedEngineCall(EngineRequest* request, int32_t code) {
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t result = EngineCall(request, code);
  gCommandMs[code].push_back(1000.0 * SecondsSince(t0));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const size_t queryCount = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
  const size_t offCount = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1000;
  const auto real = bench::ReadMsp(bench::EiMsp());
  if (real.empty()) {
    std::fprintf(stderr, "cannot read %s\n", bench::EiMsp().c_str());
    return 1;
  }
  const auto folder = bench::DataFolder() / ("GENERATED_" + std::to_string(count));
  auto t0 = std::chrono::steady_clock::now();
  if (!bench::EnsureGeneratedLibrary(folder, real, count)) return 1;
  std::printf("library %s ready in %.1f s\n", folder.c_str(), SecondsSince(t0));

  std::vector<bench::MspSpectrum> queries;
  for (size_t q : bench::ReplicateQueries(real)) {
    if (queries.size() >= std::max(queryCount, offCount)) break;
    queries.push_back(bench::Perturbed(real[q], 0xC0FFEEull + q));
  }
  std::vector<std::unique_ptr<tolvan32::OwnedEngineRecord>> records;
  for (const auto& q : queries) {
    records.push_back(std::make_unique<tolvan32::OwnedEngineRecord>());
    bench::FillQueryRecord(q, records.back()->record);
  }

  const size_t before = bench::ResidentBytes();
  t0 = std::chrono::steady_clock::now();
  if (!bench::OpenEngineWith(folder)) {
    std::fprintf(stderr, "cannot register %s\n", folder.c_str());
    return 1;
  }
  const size_t registered = bench::ResidentBytes();
  std::printf("open and register: %.2f s, resident set %+.0f MB\n", SecondsSince(t0),
              bench::ResidentChangeMb(before, registered));
  std::vector<bench::EngineHitScore> hits;
  t0 = std::chrono::steady_clock::now();
  bench::SearchMainLibrary(records[0]->record, kAlgorithmIdent, kPresearchDefault, hits);
  std::printf("first search (builds the search index): %.2f s, resident set %+.0f MB since registering\n",
              SecondsSince(t0), bench::ResidentMbSince(registered));
  std::fflush(stdout);

  auto run = [&](const char* name, int32_t type, int32_t presearch, size_t n) {
    std::vector<double> ms, cpuMs;
    gCommandMs.clear();
    const ScopedEngineEntry timed(&TimedEngineCall);
    size_t failed = 0, withHits = 0;
    for (size_t i = 0; i < n && i < records.size(); ++i) {
      const auto a = std::chrono::steady_clock::now();
      const double cpu = bench::ProcessCpuMs();
      failed += bench::SearchMainLibrary(records[i]->record, type, presearch, hits) ? 0 : 1;
      cpuMs.push_back(bench::ProcessCpuMs() - cpu);
      ms.push_back(1000.0 * SecondsSince(a));
      withHits += hits.empty() ? 0 : 1;
    }
    const double median = bench::Percentile(ms, 0.5), p90 = bench::Percentile(ms, 0.9);
    std::printf("%-26s median %7.2f ms (processor %.2f ms), 90th percentile %7.2f ms, max %7.2f ms (%zu queries, %zu "
                "with hits, %zu failed)\n",
                name, median, bench::Percentile(cpuMs, 0.5), p90, ms.empty() ? 0.0 : ms.back(), ms.size(), withHits,
                failed);
    for (auto& [code, times] : gCommandMs) {
      std::printf("    command %2d: median %7.3f ms\n", code, bench::Percentile(times, 0.5));
    }
    std::fflush(stdout);
  };
  run("Ident, presearch Default", kAlgorithmIdent, kPresearchDefault, queryCount);
  run("Ident, presearch Fast", kAlgorithmIdent, kPresearchFast, queryCount);
  run("Quick, presearch Default", kAlgorithmQuick, kPresearchDefault, queryCount);
  run("Ident, presearch Off", kAlgorithmIdent, kPresearchOff, offCount);
  std::printf("resident set after the searches: %+.0f MB since registering\n",
              bench::ResidentMbSince(registered));
  bench::CloseEngine();
  return 0;
}
