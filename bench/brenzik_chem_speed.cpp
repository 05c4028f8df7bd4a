// Speed of the interpreter's chemistry: the exact isotope pattern of a large peptide-like
// formula, and the listing of every CHNOPS formula within 5 ppm of m/z 500 through the
// Formula Calculator's request driver.

#include <benchmark/benchmark.h>

#include <vector>

#include "brenzik/chem/formula_engine.h"
#include "common/chem/element_tables.h"
#include "common/chem/isotope_pattern.h"

static void BM_IsotopePatternC100H150N20O30S2(benchmark::State& state) {
  std::vector<double> a(500), m(500), sd(500);
  std::vector<int32_t> peaks(500);
  for (auto _ : state) {
    chem::IsotopePatternResult r;
    benchmark::DoNotOptimize(chem::ComputeIsotopePattern(chem::BuiltInElementTables(), "C100H150N20O30S2", a, m, sd,
                                                         peaks, 100, 1e-8, r));
  }
}
BENCHMARK(BM_IsotopePatternC100H150N20O30S2)->Unit(benchmark::kMicrosecond);

static void BM_CHNOPSWithin5PpmAt500(benchmark::State& state) {
  brenzik::FormulaEngine engine;
  engine.AllocateBuffers();
  engine.ppm = 5;
  engine.massText = "500";
  engine.listText = "C H N O P S";
  int listed = 0;
  for (auto _ : state) {
    engine.formulaCount = 0;
    benchmark::DoNotOptimize(engine.RunForIonList(1));
    listed = engine.formulaCount;
  }
  state.counters["formulas"] = listed;
}
BENCHMARK(BM_CHNOPSWithin5PpmAt500)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
