// How long registering (opening) a main library of 1,000,000 spectra takes: mapping and
// verifying every derived file and opening the store, as ENGINE_REGISTER_LIBRARIES does.
//
// The library is made once from MassBank's ei.msp: perturbed copies of its 12,318 spectra
// (abundances jittered, a few peaks moved by 1 m/z, names numbered) up to 1,000,000.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "common/engine_interface.h"
#include "tolvan32/engine_errors.h"
#include "tolvan32/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace {

constexpr size_t kSpectra = 1000000;

std::filesystem::path BenchFolder() {
  const char* env = std::getenv("TOLVAN_BENCH_DIR");
  return std::filesystem::path(env && *env ? env : TOLVAN_BENCH_DEFAULT_DIR) / "BASEREF_1M";
}

bool MakeLibrary(const std::filesystem::path& folder) {
  if (std::filesystem::exists(folder / "KESP.DB")) return true;
  const char* data = std::getenv("TOLVAN_SHARED_DATA_DIR");
  const auto msp = std::filesystem::path(data && *data ? data : TOLVAN_SHARED_DATA_DIR) / "massbank" / "ei.msp";
  auto sample = tolvan32::testing::ReadMspSample(msp, 0);
  if (sample.empty()) {
    std::fprintf(stderr, "cannot read %s\n", msp.c_str());
    return false;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<tolvan32::LibraryWriter> writer;
  std::string error;
  if (tolvan32::LibraryWriter::Create(folder, tolvan32::LibraryKind::kMain, &writer, &error) != kEngineOk) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> jitter(-50, 50);
  for (size_t i = 0; i < kSpectra; ++i) {
    tolvan32::StoredSpectrum s = sample[i % sample.size()];
    if (i >= sample.size()) {
      s.name += " #" + std::to_string(i / sample.size());
      for (auto& p : s.peaks) {
        p.abundance = std::max(1, std::min(999, p.abundance + p.abundance * jitter(rng) / 500));
        if (jitter(rng) == 50 && p.mz > 1) p.mz += (jitter(rng) > 0 ? 1 : -1);
      }
    }
    if (writer->Add(s) != kEngineOk) return false;
  }
  const int32_t r = writer->Finish(nullptr, &error);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::fprintf(stderr, "built %zu spectra in %.1f s (%s)\n", kSpectra, secs, r == kEngineOk ? "ok" : error.c_str());
  return r == kEngineOk;
}

EngineRequest Fresh(int32_t code) {
  EngineRequest r;
  std::memset(&r, 0, sizeof r);
  r.code = code;
  r.progressFrom = r.progressTo = kProgressNotSet;
  return r;
}

void BM_RegisterMillionSpectrumLibrary(benchmark::State& state) {
  const auto folder = BenchFolder();
  if (!MakeLibrary(folder)) {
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
