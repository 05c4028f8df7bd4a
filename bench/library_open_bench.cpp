// How long registering (opening) a main library of 1,000,000 spectra takes: mapping and
// verifying every derived file and opening the store, as ENGINE_REGISTER_LIBRARIES does.
//
// The library is the generated one the search benchmarks use (bench_support.h), made once
// from MassBank's ei.msp: its 12,318 spectra, then perturbed copies up to 1,000,000.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_support.h"
#include "common/engine_interface.h"
#include "tolvan32/store/engine_errors.h"

namespace {

constexpr size_t kSpectra = 1000000;

EngineRequest Fresh(int32_t code) {
  EngineRequest r;
  std::memset(&r, 0, sizeof r);
  r.code = code;
  r.progressFrom = r.progressTo = kProgressNotSet;
  return r;
}

void BM_RegisterMillionSpectrumLibrary(benchmark::State& state) {
  const auto folder = bench::DataFolder() / ("GENERATED_" + std::to_string(kSpectra));
  if (!bench::EnsureGeneratedLibrary(folder, bench::ReadMsp(bench::EiMsp()), kSpectra)) {
    state.SkipWithError("library could not be made");
    return;
  }
  std::string paths = folder.string() + "\r";
  for (auto _ : state) {
    EngineRequest open = Fresh(ENGINE_OPEN);
    std::strcpy(open.text, "8192");
    EngineCall(&open, ENGINE_OPEN);
    EngineRequest reg = Fresh(ENGINE_REGISTER_LIBRARIES);
    reg.selection.paths = paths.data();
    reg.selection.count = 1;
    reg.selection.kinds[0] = kSelectionKindMain;
    if (EngineCall(&reg, ENGINE_REGISTER_LIBRARIES) != kEngineOk) {
      state.SkipWithError("registration failed");
      break;
    }
    int32_t count = 0;
    EngineRequest cnt = Fresh(ENGINE_COUNT_SPECTRA);
    cnt.selection.count = 1;
    cnt.intOut = &count;
    EngineCall(&cnt, ENGINE_COUNT_SPECTRA);
    benchmark::DoNotOptimize(count);
    state.PauseTiming();
    EngineRequest close = Fresh(ENGINE_CLOSE);
    EngineCall(&close, ENGINE_CLOSE);
    state.ResumeTiming();
    state.counters["spectra"] = count;
  }
}
BENCHMARK(BM_RegisterMillionSpectrumLibrary)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
