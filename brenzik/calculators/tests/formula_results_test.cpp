// The Formula Calculator's result list: candidates of a real accurate m/z, heading texts,
// sorting by column, the cell formats and the printout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brenzik/calculators/formula_results.h"
#include "common/canvas/recording_canvas.h"
#include "common/chem/exact_mass.h"

namespace {

using namespace brenzik;

std::vector<std::string> Formulas(const FormulaResultList& list) {
  std::vector<std::string> out;
  for (int r = 0; r < list.Count(); ++r) out.push_back(list.FormulaAt(r));
  return out;
}

// Mellein, [M+H]+ 179.0697, fragment m/z 161.0597 (MassBank MSBNK-AAFC-AC000001): the loss of
// water, C10H9O2+, is among the fragment formulas of the protonated parent within 5 ppm.
TEST(FormulaResults, FragmentOfARealTandemSpectrumWithin5Ppm) {
  FormulaEngine engine;
  FormulaResultList list(engine);
  list.CalculateIntoList("C10H11O3", "161.0597", {0, 0, kUnitPpm, 0, 5});
  const auto formulas = Formulas(list);
  EXPECT_NE(std::find(formulas.begin(), formulas.end(), "C10H9O2"), formulas.end());
  for (int r = 0; r < list.Count(); ++r) EXPECT_LE(std::fabs(list.MassAt(r) - 161.0597) / 161.0597 * 1e6, 5.0);
  // The listed masses are the engine's own.
  for (int r = 0; r < list.Count(); ++r) EXPECT_EQ(list.MassAt(r), engine.masses[static_cast<size_t>(list.ResultAt(r))]);
  EXPECT_EQ(list.HeadingText().substr(list.HeadingText().find('\t')), "\tO+E\tRDB\tMass\t Ppm\tC\tH\tO\t");
  // Element list mode finds it too.
  list.CalculateIntoList("C H N O", "161.0597", {1, 0, kUnitPpm, 0, 5});
  const auto fromElements = Formulas(list);
  EXPECT_NE(std::find(fromElements.begin(), fromElements.end(), "C10H9O2"), fromElements.end());
}

TEST(FormulaResults, HeadingTextsWithoutAndWithResults) {
  struct Case {
    const char* formula;
    const char* mass;
    FormulaRequest request;
    const char* heading;
  };
  const Case cases[] = {
      {"", "", {0, 0, kUnitPpm, 0, 5}, "Recalculate Ions\tO+E\tRDB\tMass\t Ppm  \t"},
      {"", "", {0, 1, kUnitMda, 0, 5}, "Recalculate Loss\tO,E\tRDB\tMass\tmDa  \t"},
      {"", "", {1, 0, kUnitPpm, 0, 5}, "Push to Calculate\tO+E\tRDB\tMass\t Ppm  \t"},
      {"C6H6", "78.04695", {0, 0, kUnitPpm, 0, 5}, "1 Ion\tO+E\tRDB\tMass\t Ppm\tC\tH\t"},
  };
  for (const Case& c : cases) {
    FormulaEngine engine;
    FormulaResultList list(engine);
    list.CalculateIntoList(c.formula, c.mass, c.request);
    EXPECT_EQ(list.HeadingText(), c.heading) << c.formula;
  }
}

// The notice of an empty list says why its own search listed nothing: a list whose engine
// answered another search before says for a search what a new list says for it.
TEST(FormulaResults, AnEmptyListSaysWhyItsOwnSearchListedNothing) {
  const FormulaRequest ions{0, 0, kUnitPpm, 0, 5}, elements{1, 0, kUnitPpm, 0, 5};
  const struct {
    const char* formula;
    const char* mass;
    FormulaRequest request;
    const char* said;  // the engine's message after that search
  } before[] = {
      {"", "80.917", elements, "Number of different elements = 0\n"},
      {"C H Qq", "80.917", elements, "Element name 'Qq' not recognized\n"},
      {"C30H60N10O10S5P5", "500", {0, 0, kUnitPpm, 0, 1000}, "Too Many Formulas, A Partial Listing Is Shown"},
  };
  FormulaEngine freshEngine;
  FormulaResultList fresh(freshEngine);
  fresh.CalculateIntoList("C13H18O2", "80.917", ions);
  ASSERT_EQ(fresh.Count(), 0);
  ASSERT_TRUE(fresh.notice().starts_with("No formula fits 80.917 within the tolerance")) << fresh.notice();
  for (const auto& b : before) {
    SCOPED_TRACE(b.said);
    FormulaEngine engine;
    FormulaResultList list(engine);
    list.CalculateIntoList(b.formula, b.mass, b.request);
    ASSERT_EQ(engine.message, b.said);
    list.CalculateIntoList("C13H18O2", "80.917", ions);
    EXPECT_EQ(list.notice(), fresh.notice());
  }
}

// A list cut at the engine's candidate limit says so with the engine's words and what to
// narrow; a whole list says nothing, also when the list before it was cut. SAFRAMYCIN-B
// (ei.msp, C28H31N3O8, exact mass 537.2111) searched from ten elements within 5 ppm stops
// before its formula.
TEST(FormulaResults, ACutListSaysSoAndHowToNarrowTheSearch) {
  const auto cut = [](int listed) {
    return "Too Many Formulas, A Partial Listing Is Shown: only the first " + std::to_string(listed) +
           " formulas found are listed. ";
  };
  const struct {
    const char* formula;
    const char* mass;
    FormulaRequest request;
    int count;
    bool listsSaframycin;
    std::string notice;
  } cases[] = {
      {"C H N O S P Cl Br F Si",
       "537.2111",
       {1, 0, kUnitPpm, 0, 5},
       1000,
       false,
       cut(1000) + "Narrow the search: fewer elements, counts for them (as C20-40 N0-4), or a smaller tolerance."},
      // Narrowed as the notice says, the list is whole and holds the compound's formula.
      {"C20-40 H N0-4 O0-10 S0-2 P0-1 Cl0-2 Br0-1 F0-3 Si0-1", "537.2111", {1, 0, kUnitPpm, 0, 5}, 218, true, ""},
      // Six elements leave room for 1666 candidates.
      {"C30H60N10O10S5P5",
       "500",
       {0, 0, kUnitPpm, 0, 1000},
       1666,
       false,
       cut(1666) + "Narrow the search with a smaller tolerance."},
      {"C28H31N3O8", "537.2111", {0, 0, kUnitPpm, 0, 5}, 1, true, ""},
  };
  FormulaEngine engine;
  FormulaResultList list(engine);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    list.CalculateIntoList(c.formula, c.mass, c.request);
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.Partial(), !c.notice.empty());
    EXPECT_EQ(list.notice(), c.notice);
    const auto formulas = Formulas(list);
    EXPECT_EQ(std::find(formulas.begin(), formulas.end(), "C28H31N3O8") != formulas.end(), c.listsSaframycin);
    // The printout says it as the pane does, under its title.
    canvas::RecordingCanvas printer(true);
    PrintFormulaCalculation(printer, {0, 0, 2000, 3000}, FormulaPrintTitle(c.mass, c.formula, ""), list);
    std::string printed;
    for (const std::string& text : printer.Texts()) printed += text + " ";
    EXPECT_EQ(printed.find("Too Many Formulas") != std::string::npos, list.Partial()) << printed.substr(0, 400);
    if (list.Partial()) {
      EXPECT_NE(printed.find(c.notice.substr(c.notice.rfind("Narrow"))), std::string::npos);
    }
  }
}

TEST(FormulaResults, SortingByColumnsKeepsTheSelectedFormula) {
  FormulaEngine engine;
  FormulaResultList list(engine);
  list.CalculateIntoList("C20H40N4O6", "150", {0, 0, kUnitMda, 0, 2000});
  ASSERT_GT(list.Count(), 5);
  // Default order: by C, then H, ..., then mass.
  for (int r = 1; r < list.Count(); ++r) {
    const int a = list.ResultAt(r - 1), b = list.ResultAt(r);
    EXPECT_LE(engine.counts[static_cast<size_t>(a * engine.elementCount)], engine.counts[static_cast<size_t>(b * engine.elementCount)]);
  }
  const std::string selected = list.FormulaAt(2);
  int row = list.SortByColumn(4, true, 2);  // mass, descending start
  EXPECT_EQ(list.FormulaAt(row), selected);
  for (int r = 1; r < list.Count(); ++r) EXPECT_GE(list.MassAt(r - 1), list.MassAt(r));
  row = list.SortByColumn(4, false, row);  // a second click reverses
  EXPECT_EQ(list.FormulaAt(row), selected);
  for (int r = 1; r < list.Count(); ++r) EXPECT_LE(list.MassAt(r - 1), list.MassAt(r));
  EXPECT_EQ(list.SortByColumn(1, false, row), -1);
  EXPECT_EQ(list.SortByColumn(99, false, row), -99);
}

TEST(FormulaResults, CellFormats) {
  struct Parity {
    int figure;
    bool loss, elements;
    const char* text;
  };
  const Parity parities[] = {{0, false, false, "Odd"}, {0, true, false, "Even"}, {-1, false, false, "Even"},
                             {-1, true, false, "Odd"}, {-3, false, false, "  + "}, {0, true, true, "Odd"}};
  for (const Parity& p : parities) EXPECT_EQ(FormatElectronParity(p.figure, p.loss, p.elements), p.text) << p.figure;
  EXPECT_EQ(FormatRdbValue(-3 + 2), "     0");
  EXPECT_EQ(FormatRdbValue(5 + 2), "   3.5");
  EXPECT_EQ(FormatRdbValue(8 + 2), "     5");
  EXPECT_EQ(FormatDeviation(100.000996, 100, kUnitPpm), "10.0");  // 9.96 ppm
  EXPECT_EQ(FormatDeviation(100.00102, 100, kUnitPpm), "10");
  EXPECT_EQ(FormatDeviation(99.99654, 100, kUnitMda), "-3.5");
}

TEST(FormulaResults, PrintoutTitleAndTable) {
  EXPECT_EQ(FormulaPrintTitle("", "", ""), "Formula Calculation for ???");
  EXPECT_EQ(FormulaPrintTitle("161.0597", "C10H11O3", "= 179.0753"),
            "m = 161.0597 Formula Calculation for C10H11O3 (Parent = 179.0753)");
  FormulaEngine engine;
  FormulaResultList list(engine);
  list.CalculateIntoList("C10H11O3", "161.0597", {0, 0, kUnitPpm, 0, 5});
  canvas::RecordingCanvas c(true);
  PrintFormulaCalculation(c, {0, 0, 2000, 3000}, FormulaPrintTitle("161.0597", "C10H11O3", ""), list);
  const auto texts = c.Texts();
  EXPECT_EQ(texts.front(), "m = 161.0597 Formula Calculation for C10H11O3");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Mass"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "RDB"), texts.end());
  // No results: the heading without results over three empty rows.
  FormulaResultList empty(engine);
  empty.CalculateIntoList("", "", {0, 0, kUnitPpm, 0, 5});
  canvas::RecordingCanvas c2(true);
  PrintFormulaCalculation(c2, {0, 0, 100, 3000}, FormulaPrintTitle("", "", ""), empty);
  const auto texts2 = c2.Texts();
  EXPECT_NE(std::find(texts2.begin(), texts2.end(), "Recalculate Ions"), texts2.end());
}

}  // namespace

namespace {

TEST(FormulaPaneTexts, LabelsToleranceAndFilter) {
  using namespace brenzik;
  EXPECT_EQ(TrimmedNumber(ParentMassFromFormula("C6H6", 0), 4), "78.047");
  EXPECT_EQ(TrimmedNumber(100, 0), "100");  // no digit of a whole number is cut
  EXPECT_EQ(TrimmedNumber(57.5, 4), "57.5");
  EXPECT_EQ(ParentMassFromFormula("not a formula", 0), 0);
  EXPECT_NEAR(ParentMassFromFormula("C6H6", chem::kElectronMass) - ParentMassFromFormula("C6H6", 0), chem::kElectronMass,
              1e-12);
  // Nominal masses add up mass numbers: a large molecule's is not its exact mass rounded.
  const std::pair<const char*, double> nominal[] = {{"C6H4Cl2", 146}, {"C16H13ClN2O", 284}, {"CD4", 20},
                                                    {"C100H202", 1402}, {"(CH2)3O", 58}, {"not a formula", 0}};
  for (const auto& [formula, mass] : nominal) EXPECT_EQ(NominalMassFromFormula(formula), mass) << formula;
  EXPECT_EQ(ToleranceText(5), "5");
  EXPECT_EQ(ToleranceText(2.5), "2.5");
  EXPECT_EQ(ToleranceText(12.6), "13");
  struct Case {
    const char* typed;
    int caret;
    const char* text;
    int caretAfter;
  };
  const Case cases[] = {{"C6H6+", 5, "C6H6", 4}, {" C6H6", 5, "C6H6", 4}, {"C6~H6", 2, "C6H6", 2}, {"C6H6", 4, "C6H6", 4}};
  for (const Case& c : cases) {
    int caret = c.caret;
    EXPECT_EQ(FilterFormulaText(c.typed, caret), c.text) << c.typed;
    EXPECT_EQ(caret, c.caretAfter) << c.typed;
  }
}

}  // namespace
