// Time of one Formula Calculator search through the request driver, as the pane runs it:
// the heavy request that once held the window for minutes (3476.0406 within 40 ppm from
// C H F O Br K), then the monoisotopic masses of a seeded sample of MassBank EI formulas
// within 40 ppm from ten elements. Prints each figure and the worst of the sample.
//
//   formula_search_speed [ei.msp] [sample size, 300] [repeats of the heavy request, 1]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "brenzik/chem/formula_engine.h"
#include "common/chem/element_tables.h"
#include "common/chem/formula_normaliser.h"
#include "common/chem/isotope_pattern.h"
#include "common/formats/spectrum_file_reader.h"

namespace {

struct Timed {
  double ms = 0;
  int listed = 0;
  bool partial = false;
};

Timed Search(const std::string& mass, const char* elements, double ppm) {
  brenzik::FormulaEngine engine;
  engine.AllocateBuffers();
  engine.usePpm = 1;
  engine.ppm = ppm;
  engine.massText = mass;
  engine.listText = elements;
  const auto start = std::chrono::steady_clock::now();
  engine.RunForIonList(brenzik::kRequestGenerate);
  Timed t;
  t.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  t.listed = engine.formulaCount;
  t.partial = engine.partialList != 0;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path msp = argc > 1 ? std::filesystem::path(argv[1]) : bench::EiMsp();
  const size_t sample = argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 300;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 1;

  for (int r = 0; r < repeats; ++r) {
    const Timed heavy = Search("3476.0406", "C H F O Br K", 40);
    std::printf("3476.0406, 40 ppm, C H F O Br K: %.1f ms, %d listed%s\n", heavy.ms, heavy.listed,
                heavy.partial ? " (partial)" : "");
  }

  std::string error;
  auto reader = formats::SpectrumFileReader::Open(msp, &error);
  if (!reader) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<std::pair<std::string, double>> formulas;
  formats::ImportedSpectrum s;
  while (reader->Next(s)) {
    if (!s.problem.empty() || s.formula.empty()) continue;
    std::string formula = s.formula;
    if (chem::NormalizeFormulaText(formula, 23, chem::InterpreterElementTables().massList) <= 1) continue;
    chem::IsotopePatternResult masses;
    if (chem::ComputeIsotopePattern(chem::InterpreterElementTables(), formula, {}, {}, {}, {}, 100, 1e-8, masses) <= 0)
      continue;
    formulas.emplace_back(formula, masses.exactMass);
  }
  uint64_t seed = 20261225;
  std::vector<double> times;
  double worst = -1;
  std::string worstFormula;
  int partial = 0;
  for (size_t i = 0; i < sample && !formulas.empty(); ++i) {
    const auto& [formula, mass] = formulas[static_cast<size_t>(bench::Uniform(seed) * static_cast<double>(formulas.size()))];
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", mass);
    const Timed t = Search(text, "C H N O S P Cl Br F Si", 40);
    times.push_back(t.ms);
    partial += t.partial;
    if (t.ms > worst) {
      worst = t.ms;
      worstFormula = formula + " " + text;
    }
  }
  const size_t n = times.size();
  std::printf("%zu EI formulas of %zu, 40 ppm, C H N O S P Cl Br F Si: median %.1f ms, p90 %.1f ms, worst %.1f ms (%s); "
              "%d partial lists\n",
              n, formulas.size(), bench::Percentile(times, 0.5), bench::Percentile(times, 0.9), worst,
              worstFormula.c_str(), partial);
  return 0;
}
