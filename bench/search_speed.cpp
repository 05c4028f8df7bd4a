// Speed and memory of the library search on a library of 1,000,000 spectra generated
// deterministically from an MSP file: every real spectrum, then perturbed copies (each
// abundance times a log-normal factor of 15% spread, peaks under 5% of the base peak
// dropped with probability 0.3) until the count is reached. Queries are the first
// replicate queries of identity_eval.py, perturbed with other seeds, so that no query
// equals a library record.
//
//   search_speed FILE.msp [spectra=1000000] [queries=1000] [threads for the full scan=4]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/massbank_spectra.h"
#include "tolvan32/search/library_search.h"

using namespace tolvan32::search;

namespace {

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Uniform(uint64_t& s) { return (SplitMix(s) >> 11) * (1.0 / 9007199254740992.0); }

double Normal(uint64_t& s) {
  const double u1 = std::max(Uniform(s), 1e-12), u2 = Uniform(s);
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

bench::MspSpectrum Perturbed(const bench::MspSpectrum& in, uint64_t seed) {
  bench::MspSpectrum out = in;
  out.mz.clear();
  out.abundance.clear();
  out.abundanceExact.clear();
  float base = 0;
  for (float a : in.abundanceExact) base = std::max(base, a);
  uint64_t s = seed;
  for (size_t i = 0; i < in.mz.size(); ++i) {
    const double a = in.abundanceExact[i];
    const bool small = base > 0 && a < 0.05 * base;
    const double noise = std::exp(0.15 * Normal(s));
    const double drop = Uniform(s);
    if (small && drop < 0.3) continue;
    out.mz.push_back(in.mz[i]);
    out.abundanceExact.push_back(static_cast<float>(a * noise));
  }
  float nb = 0;
  for (float a : out.abundanceExact) nb = std::max(nb, a);
  for (float a : out.abundanceExact) out.abundance.push_back(nb > 0 ? static_cast<int32_t>(std::lround(a * 999.0 / nb)) : 0);
  return out;
}

size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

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
  for (size_t i = 0; flat.mw.size() < target; ++i) {
    const size_t source = i % real.size();
    const size_t copy = i / real.size();
    if (copy == 0) bench::Append(flat, real[source]);
    else bench::Append(flat, Perturbed(real[source], (copy << 32) ^ source));
  }
  const size_t before = ResidentBytes();
  const auto t0 = std::chrono::steady_clock::now();
  const auto index = SearchIndex::Build(flat.arrays());
  const double buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("library: %zu spectra, %zu peaks; index %.0f MB (resident growth %.0f MB), built in %.1f s\n",
              index->spectrumCount(), flat.mz.size(), index->memoryBytes() / 1e6,
              (ResidentBytes() - before) / 1e6, buildSeconds);

  std::vector<bench::MspSpectrum> queries;
  for (size_t q : bench::ReplicateQueries(real)) {
    if (queries.size() >= queryCount) break;
    queries.push_back(Perturbed(real[q], 0xC0FFEEull + q));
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
    size_t scored = 0;
    for (size_t i = 0; i < std::min(n, queries.size()); ++i) {
      const auto a = std::chrono::steady_clock::now();
      const SearchOutcome out = SearchLibrary(*index, bench::QueryOf(queries[i]), request, &scratch);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
      scored += out.spectraScored;
      best.push_back(out.hits.empty() ? -1 : static_cast<int64_t>(out.hits[0].spectrum));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-34s threads %d: median %7.2f ms, 90th percentile %7.2f ms, max %7.2f ms per query "
                "(%zu queries, %.0f spectra scored per query)\n",
                name, thr, Median(times), times[times.size() * 9 / 10], times.back(), times.size(),
                static_cast<double>(scored) / times.size());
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
  std::printf("best hit of the full scan found first by presearch Default in %zu, Fast in %zu of %zu queries; "
              "a copy of the same real spectrum first in %zu and %zu\n",
              sameDefault, sameFast, byScan.size(), sourceDefault, sourceFast);

  // The same hits for any number of threads.
  size_t differ = 0;
  for (size_t i = 0; i < std::min<size_t>(queries.size(), 20); ++i) {
    SearchRequest request;
    request.presearch = PresearchKind::kOff;
    request.threads = 1;
    const SearchOutcome one = SearchLibrary(*index, bench::QueryOf(queries[i]), request);
    request.threads = threads;
    const SearchOutcome many = SearchLibrary(*index, bench::QueryOf(queries[i]), request);
    bool same = one.hits.size() == many.hits.size();
    for (size_t h = 0; same && h < one.hits.size(); ++h) {
      same = one.hits[h].spectrum == many.hits[h].spectrum && one.hits[h].match == many.hits[h].match &&
             one.hits[h].probability == many.hits[h].probability;
    }
    differ += same ? 0 : 1;
  }
  std::printf("full scan, 1 against %d threads: %zu of 20 queries differ\n", threads, differ);
  return 0;
}
