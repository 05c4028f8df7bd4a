// Reading the public tandem spectra (98,141 items, unpacked into a temporary folder):
// parsing alone, and parsing with the conversion into engine records that a library build
// does. Run from a Release build; figures in bench/README.md.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"

namespace {

// The unpacked file, made once per run.
const std::filesystem::path* TandemFile() {
  static testing_support::TempDir dir;
  static std::optional<std::filesystem::path> file = [] () -> std::optional<std::filesystem::path> {
    const auto gz = testing_support::MassbankFile("msms.msp.gz");
    if (!gz || !testing_support::GunzipFile(*gz, dir / "msms.msp")) return std::nullopt;
    return dir / "msms.msp";
  }();
  return file ? &*file : nullptr;
}

void BM_ParseTandemMsp(benchmark::State& state) {
  const auto* file = TandemFile();
  if (!file) return state.SkipWithError("msms.msp.gz not found");
  int64_t items = 0;
  for (auto _ : state) {
    std::string error;
    auto reader = formats::SpectrumFileReader::Open(*file, &error);
    formats::ImportedSpectrum s;
    items = 0;
    while (reader->Next(s)) ++items;
    benchmark::DoNotOptimize(items);
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["items/s"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseTandemMsp)->Unit(benchmark::kMillisecond)->Iterations(3);

class CountingTarget : public tolvan32::BuildTarget {
 public:
  bool Add(const EngineSpectrumRecord& r, std::string*) override {
    peaks += r.peakCount;
    return true;
  }
  int64_t peaks = 0;
};

void BM_ParseAndConvertTandemMsp(benchmark::State& state) {
  const auto* file = TandemFile();
  if (!file) return state.SkipWithError("msms.msp.gz not found");
  int64_t stored = 0;
  for (auto _ : state) {
    CountingTarget target;
    tolvan32::LibraryBuild build(target);
    std::string error;
    build.AddFile(*file, &error);
    stored = build.counts().stored;
    benchmark::DoNotOptimize(target.peaks);
  }
  state.counters["stored"] = static_cast<double>(stored);
}
BENCHMARK(BM_ParseAndConvertTandemMsp)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole build of a user library, as tolvan-libbuild does it: reading, conversion, the
// store's transaction and the derived index files.
void BM_BuildTandemLibrary(benchmark::State& state) {
  const auto* file = TandemFile();
  if (!file) return state.SkipWithError("msms.msp.gz not found");
  int64_t stored = 0;
  for (auto _ : state) {
    testing_support::TempDir dir;
    std::string error;
    auto target = tolvan32::LibraryTarget::Create(dir / "lib", tolvan32::LibraryKind::kUser, &error);
    if (!target) return state.SkipWithError(error.c_str());
    tolvan32::LibraryBuild build(*target);
    build.AddFile(*file, &error);
    if (!target->Finish(nullptr, &error)) return state.SkipWithError(error.c_str());
    stored = build.counts().stored;
  }
  state.counters["stored"] = static_cast<double>(stored);
}
BENCHMARK(BM_BuildTandemLibrary)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
