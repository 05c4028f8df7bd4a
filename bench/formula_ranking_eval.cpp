// Real use of the isotope fit: for every EI spectrum of an MSP file whose formula is known,
// the molecular ion's isotope cluster (m/z M .. M+5, M the nominal mass) is fitted with the
// isotope pattern of the right formula and with that of every formula the nominal
// enumeration lists for M (the formula's own elements, or with "chno" those plus C, H, N
// and O; each 0..996) that can be a neutral molecule (a whole, non-negative number of rings
// plus double bonds). Reports how often the right formula fits best.
//
//   formula_ranking_eval FILE.msp [own|chno] [minimum molecular-ion abundance, % of base peak = 5]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "brenzik/chem/formula_engine.h"
#include "brenzik/chem/isotope_fit.h"
#include "common/chem/element_tables.h"
#include "common/chem/formula_normaliser.h"
#include "common/chem/isotope_pattern.h"
#include "common/formats/spectrum_file_reader.h"

namespace {

constexpr int kCluster = 6;  // m/z M .. M+5

// Relative error of the best single-coefficient fit of `formula`'s pattern to the cluster;
// negative when the formula has no pattern.
double FitError(const std::string& formula, int nominal, const std::vector<double>& cluster) {
  std::vector<double> pattern(500);
  int32_t offset = 0, status = 0;
  if (chem::NominalIsotopePattern(chem::InterpreterElementTables(), formula, pattern, offset, status) < 0 || status < 0)
    return -1;
  std::vector<uint16_t> flags(kCluster, brenzik::kFitActive | brenzik::kFitRowA);
  flags[0] |= brenzik::kFitComponent;
  const brenzik::MzFlagArray array(nominal, flags);
  std::vector<double> spectrum = cluster;
  brenzik::IsotopeFitResult r;
  // Spectrum index i is m/z nominal + i; the pattern's bin 0 is mass number nominal + offset.
  if (brenzik::FitIsotopePatternLsq(array, pattern, 1e-8, brenzik::FitPlacement{nominal, 0, -offset, 0}, spectrum, 1, 0, r) != 0)
    return -1;
  return r.relativeError;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: formula_ranking_eval FILE.msp [own|chno] [minimum molecular-ion abundance %%]\n");
    return 2;
  }
  const bool addChno = argc > 2 && std::string(argv[2]) == "chno";
  const double minimumIon = argc > 3 ? std::atof(argv[3]) : 5;
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(argv[1], &error);
  if (!reader) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  int spectra = 0, withFormula = 0, evaluated = 0, first = 0, tiedFirst = 0, noIon = 0, candidatesTotal = 0;
  std::map<int, int> rankCounts;
  int heteroEvaluated = 0, heteroFirst = 0;  // formulas with Cl, Br or S
  formats::ImportedSpectrum s;
  while (reader->Next(s)) {
    ++spectra;
    if (!s.problem.empty() || s.formula.empty()) continue;
    std::string formula = s.formula;
    if (chem::NormalizeFormulaText(formula, 23, chem::InterpreterElementTables().massList) <= 1) continue;
    chem::IsotopePatternResult masses;
    if (chem::ComputeIsotopePattern(chem::InterpreterElementTables(), formula, {}, {}, {}, {}, 100, 1e-8, masses) <= 0) continue;
    ++withFormula;
    const int nominal = masses.nominalMass;
    double base = 0;
    for (const auto& p : s.peaks) base = std::max(base, p.abundance);
    std::vector<double> cluster(kCluster, 0.0);
    for (const auto& p : s.peaks) {
      const int mz = static_cast<int>(p.mz + 0.5);
      if (mz >= nominal && mz < nominal + kCluster && base > 0) cluster[static_cast<size_t>(mz - nominal)] += p.abundance / base;
    }
    if (cluster[0] * 100 < minimumIon) {
      ++noIon;
      continue;
    }

    // Candidates: every formula of the same nominal mass within the elements.
    brenzik::FormulaEngine engine;
    std::string elements = addChno ? "C H N O" : "";
    std::vector<brenzik::FormulaConstraint> parsed;
    engine.ParseRangeFormula(parsed, formula, true);
    for (const auto& c : parsed) elements += (elements.empty() ? "" : " ") + std::string(c.elname);
    if (elements.find(' ') == std::string::npos) elements += " ";  // limits mode also for one element
    std::vector<brenzik::FormulaConstraint> constraints;
    if (engine.ParseConstraint(constraints, elements) <= 0 || constraints.size() > brenzik::kMaxEnumeratedElements) continue;
    engine.SetValenceFlags(constraints);
    engine.decimals = 0;
    std::vector<int16_t> rows;
    const int found = engine.RunNominalEnumeration(nominal, constraints, rows);
    std::set<std::string> candidates;
    for (int r = 0; r < found; ++r) {
      const int v = engine.RdbValue(rows.data() + static_cast<size_t>(r) * constraints.size(), constraints);
      if (v < -2 || v % 2 != 0) continue;  // the molecular ion of a neutral molecule
      std::string text;
      if (brenzik::FormulaEngine::FormatFormula(rows.data(), static_cast<int>(constraints.size()), constraints, r, text)) {
        chem::NormalizeFormulaText(text, 23, chem::InterpreterElementTables().massList);
        candidates.insert(text);
      }
    }
    candidates.erase(formula);
    const double right = FitError(formula, nominal, cluster);
    if (right < 0) continue;
    ++evaluated;
    candidatesTotal += static_cast<int>(candidates.size());
    int better = 0, equal = 0;
    for (const auto& c : candidates) {
      const double e = FitError(c, nominal, cluster);
      if (e < 0) continue;
      if (e < right - 1e-12) ++better;
      else if (e <= right + 1e-12) ++equal;
    }
    if (better == 0 && equal == 0) ++first;
    const bool hetero = formula.find("Cl") != std::string::npos || formula.find("Br") != std::string::npos ||
                        (formula.find('S') != std::string::npos && formula.find("Si") == std::string::npos &&
                         formula.find("Se") == std::string::npos && formula.find("Sn") == std::string::npos);
    if (hetero) {
      ++heteroEvaluated;
      heteroFirst += better == 0 && equal == 0;
    }
    if (better == 0 && equal > 0) ++tiedFirst;
    ++rankCounts[std::min(better + 1, 11)];
  }
  std::printf("spectra %d, with a formula the pattern reads %d, molecular ion below %.1f%% %d, evaluated %d\n", spectra,
              withFormula, minimumIon, noIon, evaluated);
  std::printf("elements: %s\n", addChno ? "the formula's and C, H, N, O" : "the formula's own");
  std::printf("candidates per spectrum (mean) %.1f\n", evaluated ? static_cast<double>(candidatesTotal) / evaluated : 0.0);
  std::printf("right formula fits best: %d (%.1f%%); best but tied with another: %d (%.1f%%)\n", first,
              evaluated ? 100.0 * first / evaluated : 0.0, tiedFirst, evaluated ? 100.0 * tiedFirst / evaluated : 0.0);
  std::printf("  of them with Cl, Br or S: %d of %d (%.1f%%)\n", heteroFirst, heteroEvaluated,
              heteroEvaluated ? 100.0 * heteroFirst / heteroEvaluated : 0.0);
  for (const auto& [rank, count] : rankCounts)
    std::printf("  rank %s%d: %d\n", rank == 11 ? ">=" : "", rank, count);
}
