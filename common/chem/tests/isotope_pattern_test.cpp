// The element tables, formula parsing and isotope patterns: the tables' telling rows, the
// parse and its status codes on bad input, and both patterns against a brute-force
// expansion atom by atom.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/chem/element_tables.h"
#include "common/chem/isotope_pattern.h"

namespace {

// Checks the built-in tables first, then uses them as input for the parser, the mass sums and both
// pattern functions. The patterns are compared with a slow reference that adds one atom at a time
// in long double from the same tables, so it tests the computation and not the table values. Parse
// supplies the merged counts to BruteForce, and bins are matched by mass number because the
// computed pattern may start higher than the reference. Fixed cases then cover known ratios, the
// largest counts and refusals.
const chem::ElementTables& T() { return chem::BuiltInElementTables(); }

// off leads from the nominal mass number to the lightest tabulated isotope, which sits at position
// 0. For He, 4 - 1 = 3, so the rare isotope is at 0 and the nominal one at 1; for Sn the list
// starts at 120 - 8 = 112.
TEST(ElementTables, TellingRows) {
  const struct {
    const char* symbol;
    int wt;
    double exact;
    int off;
    std::vector<std::pair<int, double>> coef;  // position: value
  } rows[] = {
      {"H", 1, 1.0078250321, 0, {{0, 1.0}, {1, 0.00011501}}},
      {"D", 2, 2.0141017778, 0, {{0, 1.0}}},
      {"T", 3, 3.0160492777, 0, {{0, 1.0}}},
      {"He", 4, 4.0026032541, -1, {{0, 1.34e-6}, {1, 1.0}}},
      {"C", 12, 12.0, 0, {{0, 1.0}, {1, 0.01081573}}},
      {"N", 14, 14.0030740048, 0, {{0, 1.0}, {1, 0.0036533}}},
      {"O", 16, 15.9949146196, 0, {{0, 1.0}, {1, 0.00038093}, {2, 0.00205499}}},
      {"S", 32, 31.972071, 0, {{0, 1.0}, {1, 0.00789557}, {2, 0.04474155}, {4, 0.00010527}}},
      {"Cl", 35, 34.96885268, 0, {{0, 1.0}, {2, 0.31995776}}},
      {"Br", 79, 78.9183371, 0, {{0, 1.0}, {2, 0.9727757}}},
      {"Se", 80, 79.9165213, -6, {}},
      {"Sn", 120, 119.9021947, -8, {}},
      {"Te", 130, 129.9062244, -10, {}},
      {"Tc", 98, 97.907216, 0, {{0, 1.0}}},
      {"Rf", 265, 265.1167, 0, {{0, 1.0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.symbol);
    const int e = chem::FindElement(row.symbol);
    ASSERT_GE(e, 0);
    EXPECT_EQ(T().at[e].wt, row.wt);
    EXPECT_NEAR(T().at[e].exact_wt, row.exact, 1e-9);
    EXPECT_EQ(T().isotope[e].off, row.off);
    EXPECT_EQ(T().at[e].min, 0);
    EXPECT_EQ(T().at[e].max, 255);
    // The absolute part covers small ratios such as the 1.34e-6 of He, the relative part the
    // values near 1.
    for (const auto& [k, v] : row.coef) EXPECT_NEAR(T().isotope[e].coef[k], v, 5e-9 + v * 1e-6) << k;
    // A row that lists coefficients must list them all, so an extra isotope in the table fails
    // here. An empty list skips the check.
    if (!row.coef.empty()) {
      int nonZero = 0;
      for (double c : T().isotope[e].coef) nonZero += c != 0;
      EXPECT_EQ(nonZero, static_cast<int>(row.coef.size()));
    }
  }
  // Variance of the mass number for one atom. For Cl the heavier share is 0.31995776 / 1.31995776
  // = 0.2424, two units away, so the variance is 4 * 0.2424 * 0.7576 = 0.73456896.
  EXPECT_NEAR(T().isotope[chem::FindElement("Cl")].variance, 0.73456896, 1e-8);
  EXPECT_NEAR(T().isotope[chem::FindElement("C")].variance, 0.01058551, 1e-8);
  EXPECT_NEAR(T().isotope[chem::FindElement("H")].variance, 0.00011498678, 1e-11);
  // The defect is the exact mass minus the isotope's own mass number, here 36, not minus the
  // nominal 32.
  EXPECT_NEAR(T().isotope[chem::FindElement("S")].mass_defect[4], -0.03291924, 1e-8);
  EXPECT_DOUBLE_EQ(T().at[chem::FindElement("Cl")].exact_wt_unc, 4e-8);
  EXPECT_EQ(T().at[chem::FindElement("N")].rdb_val_shift, -2);
  EXPECT_EQ(T().at[chem::FindElement("Xe")].rdb_val_shift, chem::kNobleGasShift);
}

// Both tables must share one order, since an index from FindElement is used for either of them.
// The order starts with H, D, T, He.
TEST(ElementTables, OrderIndexAndTerminator) {
  EXPECT_STREQ(T().at[0].elname, "H");
  EXPECT_STREQ(T().at[1].elname, "D");
  EXPECT_STREQ(T().at[2].elname, "T");
  EXPECT_STREQ(T().at[3].elname, "He");
  EXPECT_STREQ(T().at[105].elname, "Rf");
  // The entry after the last element must be zero throughout; comparing whole records covers each
  // field at once.
  const chem::ElementRecord zeroElement{};
  const chem::IsotopeRecord zeroIsotope{};
  EXPECT_EQ(std::memcmp(&T().at[106], &zeroElement, sizeof zeroElement), 0);
  EXPECT_EQ(std::memcmp(&T().isotope[106], &zeroIsotope, sizeof zeroIsotope), 0);
  int singles = 0;
  for (int e = 0; e < chem::kElementCount; ++e) {
    SCOPED_TRACE(T().at[e].elname);
    // Finding each symbol at its own index also proves that no symbol occurs twice.
    EXPECT_EQ(chem::FindElement(T().at[e].elname), e);
    EXPECT_STREQ(T().isotope[e].symb, T().at[e].elname);
    int nonZero = 0;
    double top = 0;
    for (double c : T().isotope[e].coef) {
      nonZero += c != 0;
      top = std::max(top, c);
    }
    EXPECT_DOUBLE_EQ(top, 1.0);
    // off is zero or negative, so -off is the position of the nominal isotope: 1 for He, 8 for Sn.
    // Together with the line above, no isotope is more abundant than the nominal one.
    EXPECT_DOUBLE_EQ(T().isotope[e].coef[-T().isotope[e].off], 1.0);  // the nominal isotope
    singles += nonZero == 1;
  }
  // Counts elements with a single tabulated isotope, which include D, T, Tc and Rf.
  EXPECT_EQ(singles, 44);
  EXPECT_EQ(chem::FindElement("Xx"), -1);
  EXPECT_EQ(chem::FindElement("cl"), -1);
  // The third argument makes the lookup ignore case; without it "cl" is refused.
  EXPECT_EQ(chem::FindElement("cl", true), chem::FindElement("Cl"));
  EXPECT_EQ(chem::FindElement("CL", true), chem::FindElement("Cl"));
  EXPECT_EQ(chem::FindElement(""), -1);
  EXPECT_EQ(chem::FindElement("Cla"), -1);

  const auto symbols = chem::FormulaSymbols();
  EXPECT_EQ(symbols[0], "@");
  EXPECT_EQ(symbols[1], "C");
  EXPECT_EQ(symbols[4], "T");
  EXPECT_EQ(symbols[5], "Ac");
  EXPECT_EQ(symbols[106], "Zr");
  EXPECT_EQ(symbols[107], "%");
  // Strict ascending order holds from index 5 to 106. The first five entries and the closing "%"
  // stand outside it.
  for (int i = 6; i < 107; ++i) EXPECT_LT(symbols[i - 1], symbols[i]);
  std::span<const std::string_view> texts;
  std::span<const double> masses;
  EXPECT_EQ(chem::GetFormulaSymbolTables(T(), texts, masses), 108);
  EXPECT_DOUBLE_EQ(masses[2], 1.0078250321);
  // The entries "@" and "%" are not elements and carry mass 0.
  EXPECT_EQ(masses[0], 0);
  EXPECT_EQ(masses[107], 0);
}

struct Parsed {
  int n;
  int32_t status;
  std::map<std::string, int> counts;
};

// Allocates one item more than the capacity, which the parser needs for its terminator. The map
// drops the order of the elements, so formulas written differently can be compared by their
// counts.
Parsed Parse(const std::string& text, int capacity = chem::kFormulaItemCapacity) {
  std::vector<chem::FormulaItem> items(static_cast<size_t>(capacity) + 1);
  Parsed p{};
  p.n = chem::ParseFormulaElements(text, items, capacity, p.status);
  for (int i = 0; i < p.n; ++i) {
    const auto& item = items[static_cast<size_t>(i)];
    // A NUL second letter means a one-letter symbol, so the length is chosen by hand.
    p.counts[std::string(item.symbol, item.symbol[1] ? 2 : 1)] = item.count;
  }
  return p;
}

// Bad input gives a status or a refusal, never a crash.
TEST(FormulaParse, CasesAndBadInput) {
  // The first text fills the default capacity exactly; the second has one element more and must be
  // refused as a whole.
  std::string twenty, twentyOne;
  const char* symbols[] = {"C", "H", "N", "O", "S", "P", "F", "Cl", "Br", "I", "Si", "B",
                           "Na", "K", "Li", "Mg", "Ca", "Fe", "Cu", "Zn", "Se"};
  for (int i = 0; i < 21; ++i) (i < 20 ? twenty : twentyOne) += symbols[i];
  twentyOne = twenty + "Se";
  // The limit of 996 applies to the sum for an element, so C500C500 is one element with 1000 atoms
  // and status -1. The last text is built with an explicit length so that its embedded NUL reaches
  // the parser.
  const struct {
    std::string text;
    int n;
    int32_t status;
  } cases[] = {
      {"C6H5Cl", 3, 0},
      {"CCl4", 2, 0},
      {"ClCCl3", 2, 0},
      {"C0H4", 0, 0},
      {"CH4 ", 0, 0},
      {"C1000", 1, chem::kFormulaCountTooHigh},
      {"C500C500", 1, chem::kFormulaCountTooHigh},
      {"C-2H6", 2, chem::kFormulaCountNegative},
      {"C99999999999999999999", 1, chem::kFormulaCountTooHigh},
      {"", 0, 0},
      {"Xx2", 0, 0},
      {"c6h6", 0, 0},
      {"C6H5(Cl)", 0, 0},
      {"C2H5.OH", 0, 0},
      {"C6H6+", 0, 0},
      {twenty, 20, 0},
      {twentyOne, 0, 0},
      {std::string(5000, 'C'), 1, chem::kFormulaCountTooHigh},
      {std::string("C\0H", 3), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const Parsed p = Parse(c.text);
    EXPECT_EQ(p.n, c.n);
    // A refusal is recognised by the count of 0, so the status is compared only for texts that
    // parse.
    if (c.n > 0) {
      EXPECT_EQ(p.status, c.status);
    }
  }
  EXPECT_EQ(Parse("CCl4").counts, Parse("ClCCl3").counts);
  EXPECT_EQ(Parse("C6H5Cl").counts, (std::map<std::string, int>{{"C", 6}, {"H", 5}, {"Cl", 1}}));
  EXPECT_EQ(Parse("C6H6", 1).n, 0);  // a second element beyond the capacity
}

TEST(FormulaMasses, SumsAndSpreads) {
  // Room for 20 elements and the terminator.
  chem::FormulaItem items[21];
  int32_t status = 0;
  chem::FormulaMassResult m;
  EXPECT_EQ(chem::FormulaMasses(T(), "C6H12O6", items, 20, status, &m), 24);
  EXPECT_NEAR(m.exactMass, 180.0633881028, 1e-9);
  EXPECT_EQ(m.nominalMass, 180);
  // Atoms vary independently in their isotopes, so the variances are added, each times its count,
  // before the root is taken.
  EXPECT_NEAR(m.nominalSd, std::sqrt(6 * 0.01058551 + 12 * 0.00011498678 + 6 * T().isotope[chem::FindElement("O")].variance), 1e-9);
  // The error of an exact mass is shared by all atoms of an element, so it is multiplied by the
  // count first and only then combined in quadrature: 1.2e-9 for H and 0.96e-9 for O give about
  // 1.54e-9. Carbon adds nothing because its mass is exactly 12 by definition.
  EXPECT_NEAR(m.exactMassSd, std::hypot(12 * 1e-10, 6 * 1.6e-10), 1e-15);
  EXPECT_EQ(chem::FormulaMasses(T(), "Qq", items, 20, status, &m), 0);
}

// Reference: the formula expanded atom by atom over every isotope, abundance and summed
// mass per mass number (long double), relative to the tallest bin.
struct Reference {
  int firstMassNumber = 0;
  std::vector<long double> abundance, mass;
};

// Adds one atom at a time. Until the last loop, mass holds sums weighted by abundance, not means,
// because only such sums can be added when several isotope combinations fall into one bin.
Reference BruteForce(const std::map<std::string, int>& formula) {
  Reference r;
  r.abundance = {1};
  r.mass = {0};
  for (const auto& [symbol, count] : formula) {
    const int e = chem::FindElement(symbol);
    const auto& iso = T().isotope[e];
    const int lightest = T().at[e].wt + iso.off;
    for (int atom = 0; atom < count; ++atom) {
      // The arrays grow by a full coefficient list per atom, so j + k stays inside; the extra bins
      // at the end remain 0.
      std::vector<long double> a(r.abundance.size() + chem::kIsotopeCoefficients), m(a.size());
      for (size_t j = 0; j < r.abundance.size(); ++j) {
        for (int k = 0; k < chem::kIsotopeCoefficients; ++k) {
          if (iso.coef[k] == 0) continue;
          const long double p = iso.coef[k];
          a[j + static_cast<size_t>(k)] += r.abundance[j] * p;
          // The old sum is carried over with the isotope's weight, and the new atom adds its own
          // exact mass times the joint abundance. For a single C, bin 1 holds 0.01081573 *
          // 13.00335, which the final division turns back into 13.00335.
          m[j + static_cast<size_t>(k)] += r.mass[j] * p + r.abundance[j] * p * (lightest + k + iso.mass_defect[k]);
        }
      }
      // Both arrays are divided by the same value, which leaves the means unchanged, keeps large
      // formulas in range and makes the tallest bin 1 at the end.
      long double top = 0;
      for (long double v : a) top = std::max(top, v);
      for (size_t j = 0; j < a.size(); ++j) {
        a[j] /= top;
        m[j] /= top;
      }
      r.abundance = std::move(a);
      r.mass = std::move(m);
    }
    r.firstMassNumber += lightest * count;
  }
  for (size_t j = 0; j < r.abundance.size(); ++j) {
    // Empty bins are skipped to avoid 0 / 0; their mass stays 0.
    if (r.abundance[j] > 0) r.mass[j] /= r.abundance[j];
  }
  return r;
}

TEST(IsotopePattern, ExactAndNominalAgreeWithBruteForce) {
  const char* formulas[] = {"C", "Br2", "C6H5Cl", "C20H25N3O", "SnCl4", "C12H8Cl6", "C9H13NO3Se", "C16H9NO2",
                            "C100H150N20O30S2", "HgBr2", "D2O", "C10H20Si2O3"};
  for (const char* formula : formulas) {
    SCOPED_TRACE(formula);
    const Parsed parsed = Parse(formula);
    const Reference ref = BruteForce(parsed.counts);
    std::vector<double> a(500), m(500), sd(500);
    std::vector<int32_t> peaks(500);
    chem::IsotopePatternResult res;
    // A base of 100 would give 0.5 / (100 * 100) = 5e-5, but the threshold is capped at 5e-8, the
    // value used to count the expected bins below. The percentage is ignored because the base is
    // not negative.
    const int listed = chem::ComputeIsotopePattern(T(), formula, a, m, sd, peaks, 100, 1e-8, res);
    ASSERT_GT(listed, 0);
    const int first = res.nominalMass + res.offset + res.shift;
    for (int k = 0; k < listed; ++k) {
      const int bin = peaks[static_cast<size_t>(k)];
      // Converts a bin to its mass number and then to a reference index. A bin below the
      // reference's start would wrap to a huge index and fail the next check.
      const size_t j = static_cast<size_t>(first + bin - ref.firstMassNumber);
      ASSERT_LT(j, ref.abundance.size());
      EXPECT_NEAR(a[static_cast<size_t>(bin)], static_cast<double>(ref.abundance[j]), 1e-9 + 1e-9 * a[static_cast<size_t>(bin)]) << bin;
      EXPECT_NEAR(m[static_cast<size_t>(bin)], static_cast<double>(ref.mass[j]), 1e-7) << bin;
    }
    // Every reference bin above the threshold is listed.
    int expected = 0;
    for (long double v : ref.abundance) expected += v > 5e-8L;
    EXPECT_EQ(listed, expected);

    std::vector<double> nominal(500);
    int32_t offset = 0, status = 0;
    ASSERT_EQ(chem::NominalIsotopePattern(T(), formula, nominal, offset, status), 1);
    // The nominal pattern drops no low bins, so its index needs no shift and equals the reference
    // index.
    for (size_t j = 0; j < ref.abundance.size() && j < nominal.size(); ++j)
      EXPECT_NEAR(nominal[j], static_cast<double>(ref.abundance[j]), 1e-9) << j;
    EXPECT_EQ(res.nominalMass + offset, ref.firstMassNumber);
  }
}

TEST(IsotopePattern, TellingCases) {
  std::vector<double> a(500), m(500);
  std::vector<int32_t> peaks(500);
  chem::IsotopePatternResult res;
  // The spread output is optional and left empty here. Carbon has two isotopes, so two bins are
  // listed.
  ASSERT_EQ(chem::ComputeIsotopePattern(T(), "C", a, m, {}, peaks, 100, 1e-8, res), 2);
  EXPECT_EQ(res.nominalMass, 12);
  EXPECT_DOUBLE_EQ(res.exactMass, 12.0);
  EXPECT_EQ(res.nominalMass + res.offset + res.shift, 12);
  EXPECT_DOUBLE_EQ(a[0], 1.0);
  EXPECT_NEAR(a[1], 0.01081573, 1e-8);
  EXPECT_NEAR(m[0], 12.0, 1e-12);
  EXPECT_NEAR(m[1], 13.0033548378, 1e-10);

  ASSERT_EQ(chem::ComputeIsotopePattern(T(), "Br2", a, m, {}, peaks, 100, 1e-8, res), 3);
  // Both Br isotopes have odd mass numbers two apart, so the bins between stay empty and the
  // listed indexes have gaps.
  EXPECT_EQ((std::vector<int32_t>(peaks.begin(), peaks.begin() + 3)), (std::vector<int32_t>{0, 2, 4}));
  // With r = 0.9727757 the raw pattern is 1, 2r, r squared, or 1, 1.9456, 0.9463; divided by the
  // middle value this gives 0.514, 1, 0.486.
  EXPECT_NEAR(a[0], 0.514, 5e-4);
  EXPECT_DOUBLE_EQ(a[2], 1.0);
  EXPECT_NEAR(a[4], 0.486, 5e-4);
  EXPECT_GT(res.averageMass, 159.8);
  EXPECT_LT(res.averageMass, 159.9);

  // The most abundant 996-atom tin cluster: no overflow, a sound relative pattern.
  const int listed = chem::ComputeIsotopePattern(T(), "Sn996", a, m, {}, peaks, 100, 1e-8, res);
  ASSERT_GT(listed, 0);
  double top = 0;
  // Looks at the whole buffer, not only at the listed bins, so a stray infinity or NaN would show
  // anywhere.
  for (double v : a) {
    ASSERT_TRUE(std::isfinite(v));
    top = std::max(top, v);
  }
  EXPECT_DOUBLE_EQ(top, 1.0);
  int32_t offset = 0, status = 0;
  EXPECT_EQ(chem::NominalIsotopePattern(T(), "Sn60Xe10Hg10", a, offset, status), 1);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(*std::max_element(a.begin(), a.end()), 1.0);
  // Far beyond the 500 bins: the low bins underflow to 0, nothing overflows.
  EXPECT_EQ(chem::NominalIsotopePattern(T(), "Sn996Se996Hg996", a, offset, status), 1);
  for (double v : a) ASSERT_TRUE(std::isfinite(v));
}

TEST(IsotopePattern, RefusalsAndAtomCount) {
  std::vector<double> a(500), m(500);
  std::vector<int32_t> peaks(500);
  chem::IsotopePatternResult res;
  // The exact pattern refuses all of these alike, whether the text does not parse or only a count
  // is out of range.
  for (const char* bad : {"", "Xx", "C1000", "C-1H4", "C0", "CH4 ", "c6h6"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(chem::ComputeIsotopePattern(T(), bad, a, m, {}, peaks, 100, 1e-8, res), -1);
  }
  EXPECT_EQ(chem::ComputeIsotopePattern(T(), "C-1H4", a, m, {}, peaks, 100, 1e-8, res), -1);
  // The status is filled in even on a refusal, which lets a caller tell a bad count from another.
  EXPECT_EQ(res.status, chem::kFormulaCountNegative);
  EXPECT_EQ(chem::ComputeIsotopePattern(T(), "C997", a, m, {}, peaks, 100, 1e-8, res), -1);
  EXPECT_EQ(res.status, chem::kFormulaCountTooHigh);
  // With no output buffer the call only counts atoms, 6 + 6 = 12.
  EXPECT_EQ(chem::ComputeIsotopePattern(T(), "C6H6", {}, {}, {}, {}, 100, 1e-8, res), 12);
  // The capacity comes from abundance, so a shorter mass buffer is refused, not filled in part.
  EXPECT_EQ(chem::ComputeIsotopePattern(T(), "C6H6", a, std::span(m).first(10), {}, peaks, 100, 1e-8, res), -1);
  int32_t offset = 0, status = 0;
  EXPECT_EQ(chem::NominalIsotopePattern(T(), "C-2", a, offset, status), -1);
  status = 0;
  // Unlike the exact pattern, the nominal one still computes counts above 996 and reports them
  // through the status; a negative count is refused by both.
  EXPECT_EQ(chem::NominalIsotopePattern(T(), "C1000", a, offset, status), 1);
  EXPECT_EQ(status, chem::kFormulaCountTooHigh);
  EXPECT_EQ(chem::NominalIsotopePattern(T(), "", a, offset, status), -1);
}

}  // namespace
