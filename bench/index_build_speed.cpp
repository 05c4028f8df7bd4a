// The "(Re)Index" builds of the engine on a main library of MassBank's tandem spectra (made
// once by the library builder into the data folder), each timed through EngineCall, and the
// searches that use an index run with and without it: the exact-mass search among the k
// most abundant isotopes, the Any Peaks accurate m/z and loss conditions, the open hybrid
// search. Each prints its time per query both ways and whether every answer is the same.
//
//   index_build_speed [MSP file=../shared/data/massbank/msms.msp.gz] [queries=300]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/chem/exact_mass.h"
#include "common/engine_interface.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/testing/msp_sample.h"

namespace {

using Clock = std::chrono::steady_clock;
using Answers = std::vector<std::vector<int32_t>>;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::vector<int32_t> Ids(const std::vector<EngineHit>& hits, int32_t count) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < count; ++i) ids.push_back(hits[static_cast<size_t>(i)].id);
  return ids;
}

std::vector<int32_t> ExactMass(const std::string& text, int32_t isotopes) {
  std::vector<EngineHit> hits(6000);
  EngineRequest r = bench::Fresh(ENGINE_SEARCH_EXACT_MASS);
  r.selection.count = 1;
  r.selection.kinds[0] = kSelectionKindMain;
  std::strncpy(r.text, text.c_str(), sizeof r.text - 1);
  r.option = isotopes;
  r.hits = hits.data();
  r.hitCapacity = r.maxHits = 6000;
  EngineCall(&r, r.code);
  return Ids(hits, r.hitCount);
}

std::vector<int32_t> Accurate(const std::string& text, int32_t rangeCode, uint32_t kind) {
  EngineRequest range = bench::Fresh(rangeCode);
  std::strncpy(range.text, text.c_str(), sizeof range.text - 1);
  if (EngineCall(&range, rangeCode) != kEngineOk) return {-1};
  std::vector<EngineHit> hits(6000);
  EngineRequest q = bench::Fresh(ENGINE_ANYPEAKS_BEGIN);
  q.selection.count = 1;
  q.selection.kinds[0] = kSelectionKindMain;
  EngineCall(&q, ENGINE_ANYPEAKS_BEGIN);
  q.rangeLow = range.rangeLow, q.rangeHigh = range.rangeHigh, q.peakValue = 1 | (999 << 16), q.peakKind = kind;
  EngineCall(&q, ENGINE_ANYPEAKS_ADD);
  q.hits = hits.data();
  q.hitCapacity = 6000;
  EngineCall(&q, ENGINE_ANYPEAKS_RUN);
  const int32_t n = q.hitCount;
  EngineCall(&q, ENGINE_ANYPEAKS_END);
  return Ids(hits, n);
}

int32_t Build(int32_t code) {
  EngineRequest r = bench::Fresh(code);
  r.selection.count = 1;
  r.selection.kinds[0] = kSelectionKindMain;
  r.progressFrom = r.progressTo = 0;
  return EngineCall(&r, code);
}

// Runs `queries` twice: on a fresh engine without the index file, and on a fresh engine after
// `code` built it; prints both times per query and whether the answers agree.
void Compare(const char* what, const std::filesystem::path& library, const char* file, int32_t code,
             const std::function<Answers()>& queries, size_t count) {
  std::filesystem::remove(library / file);
  bench::OpenEngineWith(library);
  queries();  // the library's first use (search index, compound facts) is not the search's
  auto start = Clock::now();
  const Answers without = queries();
  const double tWithout = Seconds(start);
  start = Clock::now();
  const int32_t built = Build(code);
  const double tBuild = Seconds(start);
  bench::CloseEngine();
  bench::OpenEngineWith(library);
  queries();
  start = Clock::now();
  const Answers with = queries();
  const double tWith = Seconds(start);
  bench::CloseEngine();
  size_t hits = 0;
  for (const auto& a : with) hits += a.size();
  std::printf("%-28s build %6.2f s (result %d)   per query: without %8.3f ms, with %8.3f ms   "
              "%zu queries, %zu hits, answers %s\n",
              what, tBuild, built, 1000 * tWithout / static_cast<double>(count), 1000 * tWith / static_cast<double>(count),
              count, hits, with == without ? "the same" : "DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path msp = argc > 1 ? std::filesystem::path(argv[1]) : bench::MsmsMsp();
  const size_t queries = argc > 2 ? static_cast<size_t>(std::atol(argv[2])) : 300;
  const std::filesystem::path plain = bench::PlainText(msp);
  const std::filesystem::path library = bench::DataFolder() / "index_build_msms";
  if (plain.empty() || !bench::EnsureLibraryFromFile(library, plain)) {
    std::fprintf(stderr, "cannot make the library from %s\n", msp.c_str());
    return 1;
  }
  // Queries: the formulas of spectra spread over the file, at their 13C and M+2 peaks.
  std::vector<double> masses;
  const auto spectra = tolvan32::testing::ReadMspSample(plain, SIZE_MAX);
  for (size_t i = 0; i < spectra.size() && masses.size() < queries; i += spectra.size() / queries) {
    if (const auto m = chem::FormulaExactMass(spectra[i].formula)) masses.push_back(m->mass);
  }
  std::printf("%zu spectra, %zu exact-mass queries\n", spectra.size(), masses.size());
  Compare("exact mass, 2-3 isotopes", library, "EXACTMW.IN6", ENGINE_BUILD_EXACT_MW_INDEX, [&] {
    Answers out;
    for (double m : masses) {
      char text[64];
      std::snprintf(text, sizeof text, "m=%.5f r=5 ", m + 1.003355);
      out.push_back(ExactMass(text, 2));
      std::snprintf(text, sizeof text, "m=%.5f r=5 ", m + 1.99705);
      out.push_back(ExactMass(text, 3));
    }
    return out;
  }, 2 * masses.size());
  const char* fragments[] = {"m=91.0542 a=3 ", "m=105.0699 a=3 p=+ ", "m=121.0284 a=3 ", "m=77.0386 a=3 "};
  const char* losses[] = {"f=H2O a=3 ", "f=CO2 a=3 p=- ", "f=NH3 a=3 ", "f=CH2O2 a=3 "};
  Compare("accurate m/z and loss", library, "PEAK_EM1.INU", ENGINE_BUILD_ACCURATE_MZ_INDEX, [&] {
    Answers out;
    for (const char* f : fragments) out.push_back(Accurate(f, ENGINE_MASS_RANGE_OF_MZ_TEXT, 'A'));
    for (const char* l : losses) out.push_back(Accurate(l, ENGINE_MASS_RANGE_OF_LOSS_TEXT, 'D'));
    return out;
  }, 8);
  for (const auto& [code, name] : {std::pair{ENGINE_BUILD_HYBRID_INDEX, "hybrid (tandem index)"},
                                   std::pair{ENGINE_BUILD_INCHIKEY_INDEX, "InChIKey store"},
                                   std::pair{ENGINE_BUILD_RI_INDEX, "RI index"}}) {
    bench::OpenEngineWith(library);
    const auto start = Clock::now();
    const int32_t result = Build(code);
    std::printf("%-28s build %6.2f s (result %d)\n", name, Seconds(start), result);
    bench::CloseEngine();
  }
  return 0;
}
