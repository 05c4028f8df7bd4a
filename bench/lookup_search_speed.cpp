// Speed of the searches that answer from the sorted keys of a library's derived files
// (identifier, CAS, formula, MW, exact mass, precursor m/z) and of the Any Peaks search,
// sent through EngineCall as the client sends them, on a main library of 1,000,000
// spectra. The library is generated the way bench_support generates its library: every
// spectrum of MassBank's EI file, then perturbed copies (abundances times a log-normal
// factor of 15 % spread, peaks under 5 % of the base peak dropped with probability 0.3),
// here keeping each compound's formula, CAS number and exact mass. EI spectra have no
// precursor, so each copy gets the [M+H]+ (even copies, positive mode) or [M-H]- (odd
// copies, negative mode) m/z of its formula: a precursor for every spectrum, the densest
// case for the precursor keys.
//
//   lookup_search_speed [spectra=1000000] [queries=200]
//
// Prints the median and the 90th percentile per search type; the first search of each kind
// (which builds what it keeps in memory) is reported apart.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/chem/exact_mass.h"
#include "common/engine_interface.h"
#include "common/packed_mass.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace {

uint64_t Next(uint64_t& s) {
  s ^= s << 13, s ^= s >> 7, s ^= s << 17;
  return s;
}
double Uniform(uint64_t& s) { return static_cast<double>(Next(s) >> 11) / 9007199254740992.0; }
double Normal(uint64_t& s) {
  const double u = std::max(Uniform(s), 1e-12), v = Uniform(s);
  return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
}

tolvan32::StoredSpectrum Copy(const tolvan32::StoredSpectrum& real, size_t copy, size_t source) {
  tolvan32::StoredSpectrum s = real;
  s.id = 0;
  const auto mass = chem::FormulaExactMass(s.formula);
  if (mass) {
    const bool positive = copy % 2 == 0;
    s.precursorMz = PackMass(positive ? mass->mass + chem::kProtonMass : mass->mass - chem::kProtonMass);
    s.ionMode = positive ? 'P' : 'N';
    s.charge = positive ? 1 : -1;
  }
  if (copy == 0) return s;
  s.name += " #" + std::to_string(copy);
  uint64_t seed = ((copy << 32) ^ source) | 1;
  int32_t base = 0;
  for (const auto& p : real.peaks) base = std::max(base, p.abundance);
  s.peaks.clear();
  for (const auto& p : real.peaks) {
    const double noise = std::exp(0.15 * Normal(seed));
    const double drop = Uniform(seed);
    if (p.abundance < 0.05 * base && drop < 0.3) continue;
    s.peaks.push_back({p.mz, std::max(1, static_cast<int32_t>(std::lround(p.abundance * noise)))});
  }
  int32_t top = 0;
  for (const auto& p : s.peaks) top = std::max(top, p.abundance);
  for (auto& p : s.peaks) p.abundance = std::max(1, static_cast<int32_t>(std::lround(p.abundance * 999.0 / top)));
  return s;
}

bool EnsureLookupLibrary(const std::filesystem::path& folder, const std::vector<tolvan32::StoredSpectrum>& real,
                         size_t count) {
  if (std::filesystem::exists(folder / "KESP.DB")) return true;
  std::unique_ptr<tolvan32::LibraryWriter> writer;
  std::string error;
  if (tolvan32::LibraryWriter::Create(folder, tolvan32::LibraryKind::kMain, &writer, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    tolvan32::StoredSpectrum s = Copy(real[i % real.size()], i / real.size(), i % real.size());
    if (writer->Add(s) != 0) return false;
  }
  return writer->Finish(nullptr, &error) == 0;
}

struct Request {
  EngineRequest r;
  std::vector<EngineHit> hits;
  explicit Request(int32_t code, const std::string& text, int32_t capacity) : hits(static_cast<size_t>(capacity)) {
    std::memset(&r, 0, sizeof r);
    r.code = code;
    r.progressFrom = r.progressTo = kProgressNotSet;
    r.selection.positions[0] = 0;
    r.selection.kinds[0] = kSelectionKindMain;
    r.selection.count = 1;
    std::strncpy(r.text, text.c_str(), sizeof r.text - 1);
    r.hits = hits.data();
    r.hitCapacity = r.maxHits = capacity;
  }
  int32_t Call() { return EngineCall(&r, r.code); }
};

struct Timing {
  double first = 0;
  std::vector<double> ms;
  size_t hits = 0;
  int failures = 0;
};

void Report(const char* name, Timing t) {
  std::sort(t.ms.begin(), t.ms.end());
  const double median = t.ms.empty() ? 0 : t.ms[t.ms.size() / 2];
  const double p90 = t.ms.empty() ? 0 : t.ms[t.ms.size() * 9 / 10];
  std::printf("%-34s first %9.2f ms   median %8.3f ms   p90 %8.3f ms   hits/query %8.1f   failures %d\n", name,
              t.first, median, p90, t.ms.empty() ? 0 : static_cast<double>(t.hits) / static_cast<double>(t.ms.size()),
              t.failures);
}

// Runs `one(i)` for i = 0..n (i = 0 timed apart as the first search).
Timing Measure(size_t n, const std::function<size_t(size_t, int*)>& one) {
  Timing t;
  for (size_t i = 0; i <= n; ++i) {
    int failed = 0;
    const auto a = std::chrono::steady_clock::now();
    const size_t hits = one(i, &failed);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    t.failures += failed;
    if (i == 0) {
      t.first = ms;
    } else {
      t.ms.push_back(ms);
      t.hits += hits;
    }
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t target = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const size_t queries = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
  const std::vector<tolvan32::StoredSpectrum> real = tolvan32::testing::ReadMspSample(bench::EiMsp(), 0);
  if (real.empty()) {
    std::fprintf(stderr, "cannot read %s\n", bench::EiMsp().c_str());
    return 1;
  }
  const auto folder = bench::DataFolder() / ("lookup-" + std::to_string(target));
  const auto t0 = std::chrono::steady_clock::now();
  if (!EnsureLookupLibrary(folder, real, target)) return 1;
  std::printf("library %s: %zu spectra (ready in %.0f s)\n", folder.c_str(), target,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  if (!bench::OpenEngineWith(folder)) return 1;

  // Query inputs from real spectra spread over the file.
  std::vector<const tolvan32::StoredSpectrum*> picks;
  for (size_t i = 0; picks.size() < queries + 1; ++i) {
    const auto& s = real[(i * 7919) % real.size()];
    if (s.casNumber > 0 && !s.formula.empty() && chem::FormulaExactMass(s.formula) && s.peaks.size() >= 3) picks.push_back(&s);
    if (i > 50 * real.size()) break;
  }
  const auto ask = [](int32_t code, const std::string& text, int32_t capacity, int* failed, int32_t option = 0) {
    Request q(code, text, capacity);
    q.r.option = option;
    const int32_t result = q.Call();
    if (result != 0 && result != kEngineTooManySimilar) *failed = 1;
    return static_cast<size_t>(std::max(static_cast<int32_t>(q.r.hitCount), 0));
  };
  uint64_t seed = 12345;
  Report("ID (one number, hit list)", Measure(queries, [&](size_t, int* f) {
           return ask(ENGINE_FIND_BY_ID, std::to_string(1 + Next(seed) % target), 1000, f);
         }));
  Report("CAS (90)", Measure(queries, [&](size_t i, int* f) {
           return ask(ENGINE_SEARCH_CAS, std::to_string(picks[i % picks.size()]->casNumber), 5000, f);
         }));
  Report("formula (8)", Measure(queries, [&](size_t i, int* f) {
           return ask(ENGINE_SEARCH_FORMULA, picks[i % picks.size()]->formula, 6000, f);
         }));
  Report("MW (9)", Measure(queries, [&](size_t i, int* f) {
           return ask(ENGINE_SEARCH_MW, std::to_string(picks[i % picks.size()]->nominalMW), 6000, f);
         }));
  Report("exact mass +-5 mmu (87)", Measure(queries, [&](size_t i, int* f) {
           char text[64];
           std::snprintf(text, sizeof text, "m=%.4f a=5 ", chem::FormulaExactMass(picks[i % picks.size()]->formula)->mass);
           return ask(ENGINE_SEARCH_EXACT_MASS, text, 6000, f);
         }));
  Report("precursor +-10 ppm positive (105)", Measure(queries, [&](size_t i, int* f) {
           char text[64];
           std::snprintf(text, sizeof text, "m=%.4f r=10 p=+ ",
                         chem::FormulaExactMass(picks[i % picks.size()]->formula)->mass + chem::kProtonMass);
           return ask(ENGINE_SEARCH_PRECURSOR, text, 6000, f);
         }));
  // Any Peaks: the base peak above 50 %, the second and third peaks of the spectrum present.
  Timing sequence;
  Timing runs;
  for (size_t i = 0; i <= queries; ++i) {
    const auto& s = *picks[i % picks.size()];
    auto peaks = s.peaks;
    std::stable_sort(peaks.begin(), peaks.end(), [](auto& a, auto& b) { return a.abundance > b.abundance; });
    const auto a = std::chrono::steady_clock::now();
    Request q(ENGINE_ANYPEAKS_BEGIN, "", 6000);
    int failed = q.Call() != 0;
    q.r.code = ENGINE_ANYPEAKS_ADD;
    const int32_t limits[3][2] = {{50, 100}, {1, 100}, {1, 100}};  // whole percent of the base peak
    for (int k = 0; k < 3; ++k) {
      q.r.rangeLow = peaks[static_cast<size_t>(k)].mz;
      q.r.rangeHigh = limits[k][0];
      q.r.peakValue = limits[k][1];
      q.r.peakKind = 'N';
      failed |= q.Call() != 0;
    }
    q.r.code = ENGINE_ANYPEAKS_RUN;
    const auto r0 = std::chrono::steady_clock::now();
    const int32_t result = q.Call();
    const double runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count();
    failed |= result != 0 && result != kEngineTooManySimilar;
    const size_t hits = static_cast<size_t>(std::max(static_cast<int32_t>(q.r.hitCount), 0));
    q.r.code = ENGINE_ANYPEAKS_END;
    q.Call();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
    sequence.failures += failed;
    if (i == 0) {
      sequence.first = ms;
      runs.first = runMs;
    } else {
      sequence.ms.push_back(ms);
      sequence.hits += hits;
      runs.ms.push_back(runMs);
      runs.hits += hits;
    }
  }
  Report("Any Peaks, 3 conditions (17-18-14-15)", sequence);
  Report("Any Peaks, 14 alone", runs);
  bench::CloseEngine();
  return 0;
}
