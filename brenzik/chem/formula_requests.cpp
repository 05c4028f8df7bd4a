// The request drivers of the formula engine. A pattern request (type 2) computes the isotope
// pattern and masses of formulaText; a parent request (type 6) stores the parent formula of
// a loss calculation; a generation request (type 1) lists the candidate formulas for
// massText within the elements of listText. The three drivers differ in the enumeration
// and the listed mass: exact mass (ion list), tallest isotope peak (isotope search) and
// nominal mass (isotope table).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "brenzik/chem/formula_engine.h"
#include "common/chem/isotope_pattern.h"

namespace brenzik {
namespace {

enum class Generation { Exact, IsotopeSearch, Nominal };

std::string_view ConstraintSymbol(const FormulaConstraint& c) {
  return std::string_view(c.elname, strnlen(c.elname, 3));
}

std::string WindowMassText(double mass) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", mass);
  return text;
}

}  // namespace

std::optional<std::string> FormulaEngine::WindowOutOfReach(const std::vector<FormulaConstraint>& constraints,
                                                           bool nominalMasses) const {
  double lightest = massOffset, heaviest = massOffset;
  for (const FormulaConstraint& c : constraints) {
    const double weight = nominalMasses ? c.wt : c.exact_wt;
    lightest += c.min * weight;
    heaviest += c.max * weight;
  }
  const std::string sought = WindowMassText((low + high) / 2);
  // The tallest isotope peak of a heavy formula lies some units above its exact mass.
  if (low > heaviest * 1.01 + 10)
    return "No formula of these elements reaches " + sought + ": the heaviest weighs " + WindowMassText(heaviest) + ".";
  if (high < lightest - 1)
    return "No formula of these elements is as light as " + sought + ": the lightest weighs " +
           WindowMassText(lightest) + ".";
  return std::nullopt;
}

int FormulaEngine::PatternRequest(bool integerMasses) {
  if (formulaText.empty()) return 0;
  offset = 0;
  const auto& tables = chem::InterpreterElementTables();
  std::vector<double> a(kPatternBins), m(kPatternBins);
  std::vector<int32_t> peaks(kPatternBins);
  chem::IsotopePatternResult result;
  int listed;
  if (patternKind != 0) {
    listed = chem::ComputeIsotopePattern(tables, formulaText, a, m, {}, peaks, thresholdBase, precision, result);
    status = result.status;
    if (listed >= 0) peakCount = listed;
  } else {
    int32_t nominalOffset = 0;
    listed = chem::NominalIsotopePattern(tables, formulaText, a, nominalOffset, status);
    result.offset = nominalOffset;
    if (listed >= 0) peakCount = 0;
  }
  if (listed < 0) return kRequestPattern;
  offset = result.offset;
  shift = result.shift;
  meanDefect = result.meanDefect;
  meanDefectRounded = static_cast<int32_t>(std::floor(meanDefect + 0.5));

  std::vector<FormulaConstraint> constraints;
  if (integerMasses) {
    ParseFormulaForMassInt(constraints, 0, formulaText, 'I', true);
  } else {
    ParseFormulaForMass(constraints, 0, formulaText, 'I', true);
  }
  if (status < 0) return kRequestPattern;
  if (patternKind == 2) {
    nominalMass = result.nominalMass;
    exactMass = result.exactMass;
    averageMass = result.averageMass;
  } else {
    exactMass = 0;
    nominalMass = 0;
    for (const auto& c : constraints) {
      exactMass += c.min * c.exact_wt;
      nominalMass += static_cast<double>(c.min) * c.wt;
    }
  }
  abundance = a;
  patternMass = m;
  peakIndex = peaks;
  return kRequestPattern;
}

int FormulaEngine::ParentRequest() {
  if (formulaText.empty()) return 0;
  offset = 0;
  std::vector<FormulaConstraint> constraints;
  ParseFormulaForMass(constraints, 0, formulaText, 'I', false);
  if (status < 0) return kRequestParent;
  parentMass = 0;
  parentNominalMass = 0;
  exactMass = 0;
  nominalMass = 0;
  const size_t n = std::min<size_t>(constraints.size(), kMaxEnumeratedElements);
  for (size_t i = 0; i < n; ++i) {
    exactMass += constraints[i].min * constraints[i].exact_wt;
    nominalMass += static_cast<double>(constraints[i].min) * constraints[i].wt;
  }
  parentMass = exactMass;
  parentNominalMass = nominalMass;
  parentElements.assign(constraints.begin(), constraints.begin() + static_cast<ptrdiff_t>(n));
  parentElementCount = static_cast<int32_t>(n);
  return kRequestParent;
}

int FormulaEngine::GenerationRequest(int kind) {
  const Generation how = static_cast<Generation>(kind);
  std::vector<int16_t> work;
  try {
    work.assign(kCountBufferSize, 0);
  } catch (const std::bad_alloc&) {
    message = "Out of RAM\n";
    return kResultNoMemory;
  }
  if (AllocateBuffers() != 0) {
    message = "Out of RAM\n";
    return kResultNoMemory;
  }

  std::vector<FormulaConstraint> constraints;
  double x = 0;
  int nominal = 0;
  int parsed;
  if (how == Generation::Nominal) {
    nominal = SetMassWindowInt(0, 1);
    if (nominal == 0) return 0;
  } else {
    x = SetMassWindow(0, 1);
    if (x == 0) return 0;
  }
  if (!(std::isfinite(low) && std::isfinite(high) && high <= kHighestFormulaMass)) {
    message = "The mass " + massText + " is beyond any formula.";
    return 0;
  }
  if (how == Generation::Nominal)
    parsed = ParseElementListInt(constraints, nominal, listText, 'L');
  else
    parsed = ParseElementList(constraints, x, listText, 'L');
  if (parsed < 0 || status < 0) return kResultBadInput;
  if (constraints.empty()) {
    message = "Number of different elements = 0\n";
    return 0;
  }
  // The candidate rows and the ring-plus-double-bond flags have room for 30 elements.
  if (static_cast<int>(constraints.size()) > kMaxEnumeratedElements) {
    message = "Too many elements.";
    return kResultBadInput;
  }
  if (how == Generation::Nominal) {
    int64_t t = parentMass > 0 ? static_cast<int64_t>(parentMass) - nominal : nominal;
    if (t < 0) return kResultLossTooLarge;
    for (const auto& c : constraints) t -= int64_t{c.min} * c.wt;
    if (t < 0) return kResultLossTooLarge;
    nominal = static_cast<int>(t);
  } else if (parentMass > 0) {
    x = LossParentMass(x) - x;
    if (x < 0) return kResultLossTooLarge;
  }
  // A window that no formula of these counts reaches is answered at once: the enumeration
  // would walk every count to find nothing.
  if (const std::optional<std::string> why = WindowOutOfReach(constraints, how == Generation::Nominal)) {
    message = *why;
    return 0;
  }

  // Enumeration order: the others in descending byte order of their symbols, then H, then C
  // (C changes slowest); without C or H all in descending order.
  const bool hasC =
      std::any_of(constraints.begin(), constraints.end(), [](const auto& c) { return ConstraintSymbol(c) == "C"; });
  const bool hasH =
      std::any_of(constraints.begin(), constraints.end(), [](const auto& c) { return ConstraintSymbol(c) == "H"; });
  auto rank = [&](const FormulaConstraint& c) {
    return (hasC && hasH) ? (ConstraintSymbol(c) == "C" ? 2 : ConstraintSymbol(c) == "H" ? 1 : 0) : 0;
  };
  std::stable_sort(constraints.begin(), constraints.end(), [&](const auto& a, const auto& b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return ConstraintSymbol(a) > ConstraintSymbol(b);
  });
  SetValenceFlags(constraints);
  const int n = static_cast<int>(constraints.size());
  int found;
  switch (how) {
    case Generation::Exact:
      found = RunExactEnumeration(x, constraints, work);
      break;
    case Generation::IsotopeSearch:
      found = RunIsotopeSearchEnumeration(x, constraints, work);
      break;
    default:
      found = RunNominalEnumeration(nominal, constraints, work);
      break;
  }
  if (StopRequested()) {
    message = "The search was stopped.";
    return kResultStopped;
  }
  if (found <= 0) return 0;

  // Display order is the reverse: C, H, then the others in ascending order.
  std::reverse(constraints.begin(), constraints.end());
  SetValenceFlags(constraints);
  for (int r = 0; r < found; ++r) std::reverse(work.begin() + r * n, work.begin() + (r + 1) * n);
  const int checked = CheckFormulaResults(work, found, constraints,
                                          how == Generation::Exact ? ListedMass::kExact : ListedMass::kTallestIsotope);
  if (checked == 0) {
    message = " Bad calculated RDB values\n";
    return 0;
  }
  formulaCount = found;
  elementCount = n;
  std::copy(work.begin(), work.begin() + found * n, counts.begin());
  elements = constraints;
  for (int r = 0; r < found; ++r) order[static_cast<size_t>(r)] = r;
  if (found == 1 && std::all_of(work.begin(), work.begin() + n, [](int16_t c) { return c == 0; })) formulaCount = 0;
  return kRequestGenerate;
}

namespace {

int Dispatch(FormulaEngine& engine, int requestType, int generation, bool integerMasses,
             int (FormulaEngine::*generate)(int), int (FormulaEngine::*pattern)(bool), int (FormulaEngine::*parent)()) {
  // A request answers for itself: why an earlier one listed nothing (or only part) is not
  // this one's reason, and the engine outlives compounds.
  engine.partialList = 0;
  engine.status = 0;
  engine.message.clear();
  std::string text;
  const char letter = engine.GetRequestText(text, requestType);
  if (requestType == kRequestPattern && letter == 'I') return (engine.*pattern)(integerMasses);
  if (requestType == kRequestParent && letter == 'I') return (engine.*parent)();
  if (requestType == kRequestGenerate && letter == 'L') return (engine.*generate)(generation);
  return 0;
}

}  // namespace

int FormulaEngine::RunForIonList(int requestType) {
  return Dispatch(*this, requestType, static_cast<int>(Generation::Exact), false, &FormulaEngine::GenerationRequest,
                  &FormulaEngine::PatternRequest, &FormulaEngine::ParentRequest);
}

int FormulaEngine::RunForLossList(int requestType) {
  return Dispatch(*this, requestType, static_cast<int>(Generation::IsotopeSearch), false, &FormulaEngine::GenerationRequest,
                  &FormulaEngine::PatternRequest, &FormulaEngine::ParentRequest);
}

int FormulaEngine::RunForIsotopeTable(int requestType) {
  return Dispatch(*this, requestType, static_cast<int>(Generation::Nominal), true, &FormulaEngine::GenerationRequest,
                  &FormulaEngine::PatternRequest, &FormulaEngine::ParentRequest);
}

}  // namespace brenzik
