// The formula engine: mass windows, constraint parsers, the enumerations (against brute
// force on random constraint sets) and the request drivers, with their answers to bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "brenzik/chem/formula_engine.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"

namespace {

using brenzik::FormulaConstraint;
using brenzik::FormulaEngine;

std::string Describe(const std::vector<FormulaConstraint>& list) {
  std::string s;
  for (const auto& c : list) s += std::string(c.elname, strnlen(c.elname, 3)) + " " + std::to_string(c.min) + ".." + std::to_string(c.max) + "; ";
  return s;
}

FormulaConstraint Make(const char* symbol, int lo, int hi) {
  const int e = chem::FindElement(symbol);
  FormulaConstraint c = chem::InterpreterElementTables().at[static_cast<size_t>(e)];
  c.elname[3] = static_cast<char>(e);
  c.min = lo;
  c.max = hi;
  return c;
}

TEST(MassWindow, DecimalsPpmAndLoss) {
  FormulaEngine e;
  e.usePpm = 0;
  e.massText = "123.45";
  EXPECT_DOUBLE_EQ(e.SetMassWindow(7, 1), 123.45);
  EXPECT_NEAR(e.low, 123.44, 1e-9);
  EXPECT_NEAR(e.high, 123.46, 1e-9);
  EXPECT_EQ(e.decimals, 2);
  EXPECT_NEAR(e.ppm, 81.0, 0.01);
  e.massText = "123";
  EXPECT_DOUBLE_EQ(e.SetMassWindow(7, 1), 123);
  EXPECT_DOUBLE_EQ(e.high - e.low, 1.0);
  EXPECT_EQ(e.decimals, 1);
  e.massText = "0.5";
  EXPECT_DOUBLE_EQ(e.SetMassWindow(7, 1), 7);
  EXPECT_EQ(e.decimals, 0);
  EXPECT_DOUBLE_EQ(e.high, 123.5);  // unchanged
  for (const char* bad : {"", "abc", "-18", "  ", "1e999x"}) {
    e.massText = bad;
    EXPECT_DOUBLE_EQ(e.SetMassWindow(7, 1), 7) << bad;
  }
  e.massText = "123.45";
  EXPECT_DOUBLE_EQ(e.SetMassWindow(7, 0), 7);

  e.lossMode = 1;
  e.parentMass = 180.063;
  e.massText = "18.011";
  EXPECT_DOUBLE_EQ(e.SetMassWindow(0, 1), 18.011);
  EXPECT_DOUBLE_EQ(e.GetTargetMass(), 18.011);
  EXPECT_NEAR((e.low + e.high) / 2, 162.052, 1e-9);
  EXPECT_EQ(e.decimals, 3);
  e.massText = "18";
  e.SetMassWindow(0, 1);
  EXPECT_EQ(e.decimals, 0);

  FormulaEngine p;  // ppm mode
  p.ppm = 5;
  p.massText = "500";
  EXPECT_EQ(p.SetMassWindowInt(0, 1), 500);
  EXPECT_NEAR(p.high - p.low, 0.005, 1e-12);
  EXPECT_EQ(p.decimals, 1);
  EXPECT_DOUBLE_EQ(p.GetPpmPerUnit(), 2000);
}

TEST(ConstraintParsers, Cases) {
  const struct {
    const char* text;
    int result;
    const char* expected;
  } constraintCases[] = {
      {"c6h6", 2, "C 0..6; H 0..6; "},
      {"C H N O", 4, "C 0..996; H 0..996; N 0..996; O 0..996; "},
      {"CH3CH2OH", 3, "C 0..2; H 0..6; O 0..1; "},
      {"CHe", 1, "C 0..1; "},
      {"C6 H0-20 O", 3, "C 6..6; H 0..20; O 0..996; "},
      {"C2-5", 1, "C 2..5; "},
      {"C,H,N,O", 4, "C 0..996; H 0..996; N 0..996; O 0..996; "},
      {"C/N", 2, "C 0..996; N 0..996; "},
      {"CL", 0, ""},
      {"C6Xx", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : constraintCases) {
    FormulaEngine e;
    std::vector<FormulaConstraint> out;
    EXPECT_EQ(e.ParseConstraint(out, c.text), c.result) << c.text;
    EXPECT_EQ(Describe(out), c.expected) << c.text;
  }
  FormulaEngine e;
  std::vector<FormulaConstraint> out;
  e.ParseConstraint(out, "CL");
  EXPECT_EQ(e.message, "Cannot Process Formula CL\n");
  EXPECT_EQ(e.ParseElementList(out, 100, "CL", 'L'), 1);
  EXPECT_EQ(Describe(out), "Cl 0..255; ");
  EXPECT_EQ(e.ParseElementList(out, 100, "C, H; N:Xe\tO", 'L'), 4);  // limits mode
  EXPECT_EQ(Describe(out), "C 0..996; H 0..996; N 0..996; O 0..996; ");
  EXPECT_EQ(e.ParseElementList(out, 100, "CL;h:O\tXe", 'L'), 3);  // tokens; H up to (100 + 12) * 2 / 12 + 2
  EXPECT_EQ(Describe(out), "Cl 0..255; H 0..20; O 0..255; ");
  EXPECT_EQ(e.ParseElementList(out, 100, "C Xyz", 'L'), -1);
  EXPECT_EQ(e.message, "Element name 'Xyz' not recognized\n");
  EXPECT_EQ(e.ParseElementList(out, 100, std::string(300, 'C'), 'L'), -1);
  EXPECT_EQ(e.ParseElementListInt(out, 100, "cl;br", 'L'), 2);

  EXPECT_EQ(e.ParseRangeFormula(out, "C6H12O", false), 3);
  EXPECT_EQ(Describe(out), "C 6..997; H 12..997; O 1..997; ");
  EXPECT_EQ(e.ParseRangeFormula(out, "C2-5Xe", true), 2);
  EXPECT_EQ(e.ParseRangeFormula(out, "Qq", false), 0);
  EXPECT_EQ(e.message, "Cannot Process rFormula Qq\n");

  e.status = 0;
  e.ParseConstraint(out, "C1200H4");
  EXPECT_EQ(e.status, -1);
  EXPECT_EQ(Describe(out), "C 0..996; H 0..4; ");

  e.elementMode = 1;
  e.raiseZeroMinimum = 1;
  e.ParseConstraint(out, "C6H6");
  EXPECT_EQ(Describe(out), "C 1..6; H 1..6; ");
}

std::vector<std::vector<int>> Rows(const std::vector<int16_t>& buffer, int count, int n) {
  std::vector<std::vector<int>> rows;
  for (int r = 0; r < count; ++r) rows.emplace_back(buffer.begin() + r * n, buffer.begin() + (r + 1) * n);
  return rows;
}

TEST(Enumeration, TellingCases) {
  FormulaEngine e;
  std::vector<int16_t> buffer;
  e.low = 93.54;
  e.high = 94.54;
  std::vector<FormulaConstraint> c = {Make("O", 0, 3), Make("H", 0, 12), Make("C", 6, 6)};
  e.SetValenceFlags(c);
  ASSERT_EQ(e.RunExactEnumeration(94.04, c, buffer), 1);
  EXPECT_EQ(Rows(buffer, 1, 3), (std::vector<std::vector<int>>{{1, 6, 6}}));

  c = {Make("C", 1, 5)};
  e.low = 11.5;
  e.high = 12.5;
  ASSERT_EQ(e.RunExactEnumeration(12, c, buffer), 1);
  EXPECT_EQ(buffer[0], 1);

  // Nominal 28 from C 0..2, H 0..4, N 0..2, O 0..1 (enumeration order O, N, H, C).
  c = {Make("O", 0, 1), Make("N", 0, 2), Make("H", 0, 4), Make("C", 0, 2)};
  e.SetValenceFlags(c);
  e.decimals = 0;
  int hooks = 0;
  e.searchHook = [&hooks](int code) { hooks += code; };
  ASSERT_EQ(e.RunNominalEnumeration(28, c, buffer), 4);
  EXPECT_EQ(hooks, 3);
  std::set<std::vector<int>> got;
  for (const auto& r : Rows(buffer, 4, 4)) got.insert(r);
  EXPECT_EQ(got, (std::set<std::vector<int>>{{1, 0, 0, 1}, {0, 2, 0, 0}, {0, 1, 2, 1}, {0, 0, 4, 2}}));

  // Candidate limits: 10000 / n, at most 2000.
  for (const auto& [n, limit] : {std::pair{6, 1666}, std::pair{3, 2000}}) {
    const char* symbols[] = {"C", "H", "N", "O", "S", "P"};
    c.clear();
    for (int i = 0; i < n; ++i) c.push_back(Make(symbols[i], 0, 40));
    e.SetValenceFlags(c);
    e.partialList = 0;
    e.low = 0;
    e.high = 5000;
    EXPECT_EQ(e.RunExactEnumeration(2500, c, buffer), limit) << n;
    EXPECT_EQ(e.partialList, 1);
    EXPECT_EQ(e.message, "Too Many Formulas, A Partial Listing Is Shown");
  }

  // V of a row with a negative count; the V = -3 rule in loss mode.
  c = {Make("C", 0, 5), Make("H", 0, 20), Make("N", 0, 2)};
  e.SetValenceFlags(c);
  const int16_t negative[] = {-1, 4, 0};
  EXPECT_EQ(e.RdbValue(negative, c), 10);
  const int16_t methyl[] = {1, 3, 0};   // CH3: V = -1
  const int16_t ch5[] = {1, 5, 0};      // V = -3
  const int16_t nh3[] = {0, 3, 1};      // one N counts at its lowest valence: V = 1 - 3 = -2
  const int16_t nh4[] = {0, 4, 1};      // V = -3
  EXPECT_EQ(e.RdbValue(methyl, c), -1);
  EXPECT_EQ(e.RdbValue(ch5, c), -3);
  EXPECT_EQ(e.RdbValue(nh3, c), -2);
  EXPECT_EQ(FormulaEngine::RdbHigh(nh3, c), 0);
  EXPECT_EQ(FormulaEngine::RdbLow(nh4, c), -3);
  c = {Make("H", 0, 5), Make("C", 1, 1)};
  e.SetValenceFlags(c);
  e.low = 16.5;
  e.high = 17.5;
  EXPECT_EQ(e.RunExactEnumeration(17, c, buffer), 1);  // CH5, V = -3
  e.lossMode = 1;
  EXPECT_EQ(e.RunExactEnumeration(17, c, buffer), 0);
}

double ExactMass(const std::vector<int>& row, const std::vector<FormulaConstraint>& c) {
  double m = 0;
  for (size_t i = 0; i < row.size(); ++i) m += row[i] * c[i].exact_wt;
  return m;
}

// Every composition within the constraints, slowest element outermost.
void BruteForce(const std::vector<FormulaConstraint>& c, const std::function<void(const std::vector<int>&)>& visit) {
  std::vector<int> row(c.size());
  std::function<void(int)> rec = [&](int k) {
    if (k < 0) {
      visit(row);
      return;
    }
    for (int v = c[static_cast<size_t>(k)].min; v <= c[static_cast<size_t>(k)].max; ++v) {
      row[static_cast<size_t>(k)] = v;
      rec(k - 1);
    }
  };
  rec(static_cast<int>(c.size()) - 1);
}

TEST(Enumeration, AgreesWithBruteForceOnRandomConstraints) {
  std::mt19937 rng(20261214);
  const char* pool[] = {"C", "H", "N", "O", "S", "P", "Cl", "F", "Br", "Si"};
  int compared = 0, nonEmpty = 0;
  for (int round = 0; round < 120; ++round) {
    std::vector<const char*> symbols(std::begin(pool), std::end(pool));
    std::shuffle(symbols.begin(), symbols.end(), rng);
    const int n = 1 + static_cast<int>(rng() % 5);
    std::vector<FormulaConstraint> c;
    for (int i = 0; i < n; ++i) {
      const int lo = static_cast<int>(rng() % 3);
      c.push_back(Make(symbols[static_cast<size_t>(i)], lo, lo + static_cast<int>(rng() % 14)));
    }
    FormulaEngine e;
    e.lossMode = static_cast<int>(rng() % 2);
    e.SetValenceFlags(c);
    std::vector<int16_t> buffer;
    // A target drawn from a real composition, with windows from 5 ppm to half a unit.
    std::vector<int> pick(c.size());
    for (size_t i = 0; i < c.size(); ++i) pick[i] = c[i].min + static_cast<int>(rng() % static_cast<unsigned>(c[i].max - c[i].min + 1));
    const double x = ExactMass(pick, c) + (rng() % 2 ? 0.0 : 0.003);
    const double hw = std::array{0.5, 0.05, 0.005, x * 5e-6}[rng() % 4];
    e.low = x - hw;
    e.high = x + hw;

    std::vector<std::vector<int>> expected;
    std::vector<double> expectedMass;
    BruteForce(c, [&](const std::vector<int>& row) {
      const double m = ExactMass(row, c);
      std::vector<int16_t> r16(row.begin(), row.end());
      const int v = e.RdbValue(r16.data(), c);
      if (v < -3 || (v == -3 && e.lossMode == 1)) return;
      if (m >= e.low - 1e-4 && m <= e.high + 1e-4) {
        expected.push_back(row);
        expectedMass.push_back(m);
      }
    });
    const int found = e.RunExactEnumeration(x, c, buffer);
    const auto got = Rows(buffer, found, n);
    // Single-precision sums decide only within 1e-4 of an edge of the window.
    std::vector<std::vector<int>> sure;
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expectedMass[i] >= e.low + 1e-4 && expectedMass[i] <= e.high - 1e-4) sure.push_back(expected[i]);
    }
    for (const auto& row : sure) EXPECT_NE(std::find(got.begin(), got.end(), row), got.end()) << Describe(c) << x;
    for (const auto& row : got) EXPECT_NE(std::find(expected.begin(), expected.end(), row), expected.end()) << Describe(c) << x;
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), [](const auto& a, const auto& b) {
      return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
    }));

    // Nominal: every composition whose mass numbers add up to the target.
    int nominal = 0;
    for (size_t i = 0; i < c.size(); ++i) nominal += pick[i] * c[i].wt;
    std::set<std::vector<int>> nominalExpected;
    BruteForce(c, [&](const std::vector<int>& row) {
      int m = 0;
      for (size_t i = 0; i < row.size(); ++i) m += row[i] * c[i].wt;
      std::vector<int16_t> r16(row.begin(), row.end());
      const int v = e.RdbValue(r16.data(), c);
      if (m == nominal && v >= -3 && !(v == -3 && e.lossMode == 1)) nominalExpected.insert(row);
    });
    int t = nominal;
    for (const auto& k : c) t -= k.min * k.wt;
    e.decimals = 0;
    const int nominalFound = e.RunNominalEnumeration(t, c, buffer);
    const auto nominalRows = Rows(buffer, nominalFound, n);
    EXPECT_EQ(std::set<std::vector<int>>(nominalRows.begin(), nominalRows.end()), nominalExpected) << Describe(c);
    EXPECT_EQ(nominalRows.size(), nominalExpected.size());
    compared += 2;
    nonEmpty += !got.empty();
  }
  EXPECT_EQ(compared, 240);
  EXPECT_GT(nonEmpty, 60);  // the targets come from real compositions, so most windows hold some
}

// The rows the plain odometer walk stores, in its order: every count of the slowest element
// outermost, the running mass in single precision, a level left once its mass with the faster
// elements at their minimums passes the bound, at most `limit` rows.
std::vector<std::vector<int>> OdometerRows(const FormulaEngine& e, const std::vector<FormulaConstraint>& c,
                                           double target, int limit) {
  const int n = static_cast<int>(c.size());
  std::vector<float> mass(c.size()), minBelow(c.size() + 1, 0);
  for (int k = 0; k < n; ++k) {
    mass[static_cast<size_t>(k)] = static_cast<float>(c[static_cast<size_t>(k)].exact_wt);
    minBelow[static_cast<size_t>(k) + 1] = minBelow[static_cast<size_t>(k)] + static_cast<float>(c[static_cast<size_t>(k)].min) * mass[static_cast<size_t>(k)];
  }
  float allowance = 0;  // negative minimums widen the bound
  for (int k = 0; k < n; ++k)
    if (c[static_cast<size_t>(k)].min < 0) allowance += static_cast<float>(-c[static_cast<size_t>(k)].min) * mass[static_cast<size_t>(k)];
  const float bound = static_cast<float>(target) + static_cast<float>((e.high - e.low) / 2) + allowance;
  const float lo = static_cast<float>(e.low), hi = static_cast<float>(e.high), offset = static_cast<float>(e.massOffset);
  std::vector<std::vector<int>> rows;
  std::vector<int16_t> row(c.size());
  std::function<bool(int, float)> walk = [&](int k, float above) {
    const auto& ck = c[static_cast<size_t>(k)];
    for (int count = ck.min; count <= ck.max; ++count) {
      row[static_cast<size_t>(k)] = static_cast<int16_t>(count);
      const float here = above + static_cast<float>(count) * mass[static_cast<size_t>(k)];
      if (k == 0) {
        const float q = offset + here;
        if (q > bound) break;
        const int v = e.RdbValue(row.data(), c);
        if (q >= lo && q <= hi && v >= -3 && !(v == -3 && e.lossMode == 1)) {
          rows.emplace_back(row.begin(), row.end());
          if (static_cast<int>(rows.size()) == limit) return false;
        }
      } else {
        if (offset + here + minBelow[static_cast<size_t>(k)] > bound) break;
        if (!walk(k - 1, here)) return false;
      }
    }
    return true;
  };
  walk(n - 1, 0.0f);
  return rows;
}

// Full and partial listings give the rows of the plain walk, in its order, for the masses of
// recorded EI formulas with the element lists a user types (the enumeration skips the counts
// that cannot reach the window or an accepted ring-plus-double-bond value).
TEST(Enumeration, ListsTheRowsOfThePlainWalkForRecordedFormulas) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(msp, &error);
  ASSERT_TRUE(reader) << error;
  std::vector<std::string> formulas;
  formats::ImportedSpectrum s;
  while (reader->Next(s))
    if (s.problem.empty() && !s.formula.empty()) formulas.push_back(s.formula);
  ASSERT_GT(formulas.size(), 1000u);
  std::mt19937 rng(20261225);
  const struct {
    const char* elements;
    double halfWidthMda;  // 0: 40 ppm
  } lists[] = {{"C H N O S P Cl Br F Si", 0}, {"C H N O S P Cl Br F Si", 500}, {"C H F O Br K", 500}, {"C H N O Cl", 0}};
  int cases = 0, partial = 0;
  while (cases < 27) {
    FormulaEngine e;
    e.formulaText = formulas[rng() % formulas.size()];
    if (e.RunForIonList(brenzik::kRequestPattern) != brenzik::kRequestPattern || e.exactMass < 100 || e.exactMass > 300) continue;
    const double target = e.exactMass;
    const auto& list = lists[static_cast<size_t>(cases) % std::size(lists)];
    std::vector<FormulaConstraint> c;
    ASSERT_GT(e.ParseElementList(c, target, list.elements, 'L'), 0);
    // The driver's order: C slowest, then H, the others in descending order of their symbols.
    auto rank = [](const FormulaConstraint& k) { return std::string(k.elname) == "C" ? 2 : std::string(k.elname) == "H" ? 1 : 0; };
    std::stable_sort(c.begin(), c.end(), [&](const auto& a, const auto& b) {
      return rank(a) != rank(b) ? rank(a) < rank(b) : std::string(a.elname) > std::string(b.elname);
    });
    // The last cases let the fastest or the next element go to -1 (the walk for negative
    // minimums).
    if (cases >= 24) c[static_cast<size_t>(cases % 2)].min = -1;
    e.SetValenceFlags(c);
    const double hw = list.halfWidthMda > 0 ? list.halfWidthMda / 1000 : target * 40e-6;
    e.low = target - hw;
    e.high = target + hw;
    e.lossMode = cases % 3 == 0;
    const int limit = std::min(10000 / static_cast<int>(c.size()), 2000);
    std::vector<int16_t> buffer;
    e.partialList = 0;
    const int found = e.RunExactEnumeration(target, c, buffer);
    const auto expected = OdometerRows(e, c, target, limit);
    SCOPED_TRACE(e.formulaText + " " + list.elements + " " + std::to_string(target));
    ASSERT_EQ(found, static_cast<int>(expected.size()));
    EXPECT_EQ(Rows(buffer, found, static_cast<int>(c.size())), expected);
    EXPECT_EQ(e.partialList, found == limit ? 1 : 0);
    partial += found == limit;
    ++cases;
  }
  EXPECT_GE(partial, 4) << "the wide windows fill the list";
}

// Twice the rings plus double bonds less 2 (V) of a formula of C, H, N, O and halogens at
// their common valences: every halogen binds once, nitrogen three times.
int OrganicV(const std::vector<FormulaConstraint>& atoms) {
  int v = 0;
  for (const auto& a : atoms) {
    const std::string symbol(a.elname, strnlen(a.elname, 3));
    if (symbol == "C") v += 2 * a.min;
    else if (symbol == "N") v += a.min;
    else if (symbol == "H" || symbol == "F" || symbol == "Cl" || symbol == "Br" || symbol == "I") v -= a.min;
  }
  return v;
}

std::vector<int16_t> Counts(const std::vector<FormulaConstraint>& atoms) {
  std::vector<int16_t> row;
  for (const auto& a : atoms) row.push_back(static_cast<int16_t>(a.min));
  return row;
}

TEST(RingsPlusDoubleBonds, HalogensBindOnce) {
  const struct {
    const char* formula;
    int rdb;
  } cases[] = {{"C6H5Br", 4}, {"C6H5I", 4}, {"C6H4BrCl", 4}, {"CHBr3", 0}, {"C2H3Cl3", 0}, {"C6H5NO2", 5}, {"CH2I2", 0}};
  for (const auto& c : cases) {
    FormulaEngine e;
    std::vector<FormulaConstraint> atoms;
    ASSERT_GT(e.ParseFormulaForMass(atoms, 0, c.formula, 'I', false), 0) << c.formula;
    EXPECT_EQ(FormulaEngine::RdbLow(Counts(atoms).data(), atoms) / 2 + 1, c.rdb) << c.formula;
  }

  // Methyl bromide is a candidate at its mass; an over-saturated bromide is none: CH5Br
  // would need five-bonded carbon.
  const auto listed = [](const char* mass) {
    FormulaEngine e;
    e.usePpm = 0;
    e.massText = mass;
    e.listText = "C2H8Br";
    e.RunForIonList(1);
    std::set<std::string> formulas;
    for (int i = 0; i < e.formulaCount; ++i) formulas.insert(e.GetResultFormula(i));
    return formulas;
  };
  EXPECT_EQ(listed("93.942").count("CH3Br"), 1u);  // 93.94181
  EXPECT_EQ(listed("95.957").count("CH5Br"), 0u);  // 95.95746
}

// The same over the formulas of the public EI spectra made of C, H, N, O and halogens.
TEST(RingsPlusDoubleBonds, AgreeWithTheOrganicRuleOnRecordedFormulas) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(msp, &error);
  ASSERT_TRUE(reader) << error;
  formats::ImportedSpectrum s;
  int halogenated = 0;
  std::set<std::string> seen;
  while (reader->Next(s)) {
    if (!s.problem.empty() || !seen.insert(s.formula).second) continue;
    FormulaEngine e;
    std::vector<FormulaConstraint> atoms;
    if (e.ParseFormulaForMass(atoms, 0, s.formula, 'I', false) <= 0) continue;
    const bool organic = std::all_of(atoms.begin(), atoms.end(), [](const FormulaConstraint& a) {
      const std::string symbol(a.elname, strnlen(a.elname, 3));
      return symbol == "C" || symbol == "H" || symbol == "N" || symbol == "O" || symbol == "F" || symbol == "Cl" ||
             symbol == "Br" || symbol == "I";
    });
    if (!organic) continue;
    halogenated += s.formula.find("Br") != std::string::npos || s.formula.find('I') != std::string::npos;
    EXPECT_EQ(FormulaEngine::RdbLow(Counts(atoms).data(), atoms), std::max(OrganicV(atoms), -3)) << s.formula;
  }
  EXPECT_GT(halogenated, 100);
}

struct Request {
  std::string mass, list;
  double parentMass = 0;
};

TEST(Drivers, GenerationPatternAndParent) {
  FormulaEngine e;
  e.usePpm = 0;
  e.massText = "78.047";
  e.listText = "C6H6";
  ASSERT_EQ(e.RunForIonList(1), 1);
  ASSERT_GE(e.formulaCount, 1);
  bool benzene = false;
  for (int i = 0; i < e.formulaCount; ++i) {
    benzene |= std::string(e.GetResultFormula(i)) == "C6H6";
    EXPECT_GE(e.masses[static_cast<size_t>(i)], 78.046);
    EXPECT_LE(e.masses[static_cast<size_t>(i)], 78.048);
  }
  EXPECT_TRUE(benzene);
  EXPECT_EQ(e.GetResultFormula(-1), nullptr);
  EXPECT_EQ(e.GetResultFormula(e.formulaCount), nullptr);

  // Parent, then the loss of water from glucose.
  FormulaEngine loss;
  loss.usePpm = 0;
  loss.formulaText = "C6H12O6";
  ASSERT_EQ(loss.RunForIonList(6), 6);
  EXPECT_NEAR(loss.parentMass, 180.0634, 1e-4);
  loss.lossMode = 1;
  loss.massText = "18.011";
  loss.listText = "C6H12O6";
  ASSERT_EQ(loss.RunForIonList(1), 1);
  EXPECT_NEAR(loss.low, 162.0514, 1e-4);
  std::vector<std::string> listed;
  for (int i = 0; i < loss.formulaCount; ++i) listed.push_back(loss.GetResultFormula(i));
  EXPECT_NE(std::find(listed.begin(), listed.end(), "C6H10O5"), listed.end());
  EXPECT_EQ(loss.elements.size(), 3u);
  EXPECT_STREQ(loss.elements[0].elname, "C");
  EXPECT_STREQ(loss.elements[1].elname, "H");
  // A unit ion mass: the loss of water from the nominal parent, 180 - 162.
  loss.massText = "162";
  ASSERT_EQ(loss.RunForIonList(1), 1);
  EXPECT_DOUBLE_EQ(loss.low, 17.5);
  EXPECT_DOUBLE_EQ(loss.LossParentMass(162), 180);
  EXPECT_NEAR(loss.LossParentMass(162.0528), 180.0634, 1e-4);
  listed.clear();
  for (int i = 0; i < loss.formulaCount; ++i) listed.push_back(loss.GetResultFormula(i));
  EXPECT_NE(std::find(listed.begin(), listed.end(), "H2O"), listed.end());
  loss.massText = "200";
  EXPECT_EQ(loss.RunForIonList(1), brenzik::kResultLossTooLarge);

  // Pattern request.
  FormulaEngine iso;
  iso.formulaText = "C6H5Cl";
  ASSERT_EQ(iso.RunForIsotopeTable(2), 2);
  EXPECT_EQ(iso.nominalMass, 112);
  EXPECT_NEAR(iso.exactMass, 112.0079778405, 1e-9);
  EXPECT_GE(iso.peakCount, 6);
  EXPECT_DOUBLE_EQ(iso.abundance[0], 1.0);
  EXPECT_NEAR(iso.abundance[2], 0.32, 0.01);
  iso.patternKind = 0;
  ASSERT_EQ(iso.RunForIsotopeTable(2), 2);
  EXPECT_EQ(iso.peakCount, 0);
  EXPECT_DOUBLE_EQ(iso.exactMass, 6 * 12 + 5 * 1.0078250321 + 34.96885268);

  // Nominal generation in the isotope table driver: nominal 28.
  FormulaEngine nom;
  nom.usePpm = 0;
  nom.massText = "28";
  nom.listText = "C2H4N2O";
  ASSERT_EQ(nom.RunForIsotopeTable(1), 1);
  std::set<std::string> formulas;
  for (int i = 0; i < nom.formulaCount; ++i) formulas.insert(nom.GetResultFormula(i));
  EXPECT_EQ(formulas, (std::set<std::string>{"CO", "N2", "CH2N", "C2H4"}));

  // Isotope search: Br2 listed at its tallest peak, 79Br81Br.
  FormulaEngine search;
  search.usePpm = 0;
  search.massText = "159.8";
  search.listText = "Br2";
  ASSERT_EQ(search.RunForLossList(1), 1);
  ASSERT_EQ(search.formulaCount, 1);
  EXPECT_STREQ(search.GetResultFormula(0), "Br2");
  EXPECT_NEAR(search.masses[0], 78.9183371 + 80.9162906, 1e-6);
}

// Bad input gets a result code and a message, never a crash.
TEST(Drivers, BadInput) {
  std::string manyElements;
  for (const char* s : {"C", "H", "N", "O", "S", "P", "F", "Cl", "Br", "I", "Si", "B", "Na", "K", "Li", "Mg",
                        "Ca", "Fe", "Cu", "Zn", "Se", "Sn", "Al", "Ti", "V", "Cr", "Mn", "Co", "Ni", "Ga", "Ge"})
    manyElements += std::string(s) + " ";
  const struct {
    const char* name;
    int type;
    std::string mass, list, formula;
    int result;
    const char* message;
  } cases[] = {
      {"unknown element", 1, "100", "C H Xq", "", -1, "Element name 'Xq' not recognized\n"},
      {"count above 996", 1, "100", "C1200H4", "", -1, ""},
      {"noble gases only", 1, "100", "He Ne", "", 0, "Number of different elements = 0\n"},
      {"noble gas dropped", 1, "78.047", "C6H6Xe", "", 1, ""},
      {"over-long list", 1, "100", std::string(250, 'C'), "", -1, ""},
      {"31 elements", 1, "100", manyElements, "", -1, "Too many elements."},
      {"no mass", 1, "", "C H", "", 0, ""},
      {"negative mass", 1, "-100", "C H", "", 0, ""},
      {"empty list", 1, "100", "", "", 0, ""},
      {"empty formula", 2, "", "", "", 0, ""},
      {"unknown symbol in formula", 2, "", "", "C6Xx", 2, ""},
      {"count beyond tables", 2, "", "", "C1000", 2, ""},
      {"over-long formula", 2, "", "", std::string(3000, 'C'), 2, ""},
      {"negative count", 2, "", "", "C-2H4", 2, ""},
      {"unknown request", 9, "100", "C H", "C", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int driver = 0; driver < 3; ++driver) {
      FormulaEngine e;
      e.usePpm = 0;
      e.massText = c.mass;
      e.listText = c.list;
      e.formulaText = c.formula;
      const int result = driver == 0 ? e.RunForIonList(c.type) : driver == 1 ? e.RunForLossList(c.type) : e.RunForIsotopeTable(c.type);
      EXPECT_EQ(result, c.result) << driver;
      if (*c.message) {
        EXPECT_EQ(e.message, c.message) << driver;
      }
      if (c.type == 2 && c.result == 2) {
        EXPECT_EQ(e.peakCount, 0) << driver;  // nothing stored for a refused pattern
        EXPECT_EQ(e.exactMass, 0) << driver;
      }
    }
  }
}

// A search stopped from another thread ends with nothing listed and says so; a stop asked
// for before it starts ends it at once. The seven metals near 10000 leave the walk no count to
// skip (it would run for hours); the others run for longer than the stopper waits.
TEST(Drivers, AStopRequestEndsTheSearch) {
  const struct {
    const char* mass;
    const char* list;
    int (FormulaEngine::*driver)(int);
  } cases[] = {{"9999.9", "Zn Fe Cu Ni Co Mn Cr", &FormulaEngine::RunForIonList},
               {"3476.0406", "C H F O Br K", &FormulaEngine::RunForLossList},
               {"9999", "Zn Fe Cu Ni Co Mn Cr", &FormulaEngine::RunForIsotopeTable}};
  for (const auto& c : cases) {
    for (const bool early : {true, false}) {
      SCOPED_TRACE(std::string(c.mass) + " " + c.list + (early ? " stopped before" : " stopped while running"));
      FormulaEngine e;
      e.usePpm = 1;
      e.UpdatePpm(1);
      e.massText = c.mass;
      e.listText = c.list;
      std::atomic<bool> stop{early};
      e.stopRequest = &stop;
      // Stopped early, nothing else sets the flag: only the search's own check can end it.
      std::thread stopper;
      if (!early)
        stopper = std::thread([&stop] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          stop = true;
        });
      const auto start = std::chrono::steady_clock::now();
      const int result = (e.*c.driver)(brenzik::kRequestGenerate);
      const auto took = std::chrono::steady_clock::now() - start;
      if (stopper.joinable()) stopper.join();
      if (early) {
        // Ended before its first step; the bound leaves room for a slow, instrumented build
        // on a busy machine.
        EXPECT_LT(took, std::chrono::milliseconds(500));
      }
      EXPECT_EQ(result, brenzik::kResultStopped);
      EXPECT_EQ(e.formulaCount, 0);
      EXPECT_EQ(e.message, "The search was stopped.");
    }
  }
  // Without a stop the heavy request of six elements lists its partial list.
  FormulaEngine e;
  e.usePpm = 1;
  e.UpdatePpm(40);
  e.massText = "3476.0406";
  e.listText = "C H F O Br K";
  ASSERT_EQ(e.RunForIonList(brenzik::kRequestGenerate), brenzik::kRequestGenerate);
  EXPECT_EQ(e.formulaCount, 1666);
  EXPECT_EQ(e.partialList, 1);
  // The window within the single-precision sums of the walk.
  for (int i = 0; i < e.formulaCount; ++i)
    ASSERT_NEAR(e.masses[static_cast<size_t>(i)], 3476.0406, 3476.0406 * 40e-6 + 1e-3);
}

// A mass no formula of the elements can reach, or beyond any number, is answered at once
// with why: never an infinite window with its list of bogus candidates, never a long walk
// through every count that finds nothing.
TEST(Drivers, MassesBeyondEveryFormulaAreAnsweredAtOnce) {
  const struct {
    const char* mass;
    const char* message;
  } cases[] = {
      {"1e308", "The mass 1e308 is beyond any formula."},
      {"100001", "The mass 100001 is beyond any formula."},
      {"50000", "No formula of these elements reaches"},
      {"99999", "No formula of these elements reaches"},
  };
  for (const auto& c : cases) {
    for (int driver = 0; driver < 3; ++driver) {
      SCOPED_TRACE(std::string(c.mass) + " driver " + std::to_string(driver));
      FormulaEngine e;
      e.usePpm = 1;
      e.UpdatePpm(5);
      e.massText = c.mass;
      e.listText = "C H N O";
      const auto start = std::chrono::steady_clock::now();
      const int result = driver == 0 ? e.RunForIonList(1) : driver == 1 ? e.RunForLossList(1) : e.RunForIsotopeTable(1);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(result, 0);
      EXPECT_EQ(e.formulaCount, 0);
      EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << e.message;
      EXPECT_LT(seconds, 1.0);
    }
  }
  // A mass within reach still lists its formulas.
  FormulaEngine e;
  e.usePpm = 1;
  e.UpdatePpm(5);
  e.massText = "194.0804";
  e.listText = "C H N O";
  ASSERT_EQ(e.RunForIonList(1), 1);
  std::vector<std::string> listed;
  for (int i = 0; i < e.formulaCount; ++i) listed.push_back(e.GetResultFormula(i));
  EXPECT_NE(std::find(listed.begin(), listed.end(), "C8H10N4O2"), listed.end());
  EXPECT_EQ(e.message, "");
}

}  // namespace
