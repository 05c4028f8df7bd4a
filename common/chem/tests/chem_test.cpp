// CAS numbers, element symbols and the formula normaliser on the UTF-8 side, and the
// normaliser on every formula of the public EI spectra.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/chem/cas_number.h"
#include "common/chem/element_tables.h"
#include "common/chem/element_symbols.h"
#include "common/chem/formula_normaliser.h"
#include "platform/testing/test_support.h"

namespace {

TEST(CasNumber, TextAndNumber) {
  const struct {
    const char* text;
    int32_t cas;        // what the text reads as
    const char* back;   // the number written again
    bool correct;       // check digit
  } cases[] = {
      {"7732-18-5", 7732185, "7732-18-5", true},
      {" 50-00-0\t", 50000, "50-00-0", true},
      {"7732185", 7732185, "7732-18-5", true},
      {"58", 58, "0-05-8", false},
      {"64-17-5", 64175, "64-17-5", true},
      {"7732-18-4", 7732184, "7732-18-4", false},
      {"", 0, "0-00-0", true},
      {"-50-00-0", -1, "", false},
      {"50-OO-0", -1, "", false},
      {"99999999999", -1, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(chem::TextToCas(c.text), c.cas);
    EXPECT_EQ(chem::CasToText(c.cas), c.back);
    EXPECT_EQ(chem::IsCasCorrect(c.cas), c.correct);
  }
}

TEST(ElementSymbols, ExactSymbolsOnly) {
  ASSERT_EQ(chem::ElementSymbols().size(), 104u);
  EXPECT_EQ(chem::ElementSymbols().front(), "C");
  for (const char* yes : {"C", "D", "Cl", "Lr", "Zr"}) EXPECT_TRUE(chem::IsElementSymbol(yes)) << yes;
  for (const char* no : {"", "CL", "cl", "T", "Cla", "X"}) EXPECT_FALSE(chem::IsElementSymbol(no)) << no;
}

TEST(FormulaNormaliser, CanonicalFormAndErrors) {
  const struct {
    const char* in;
    int32_t flags;
    const char* out;   // the text afterwards
    double result;     // the mass, or the code for a refusal
  } cases[] = {
      {"H2O", 0, "H2O", 18.01534},
      {"CH3(CH2)2OH", 0, "C3H8O", 60.06316},
      {"CuSO4.5H2O", chem::kHillExpandHydrates, "H10CuO9S", 249.6843},
      {"CH3OH.HCl", chem::kHillCutAtDot, "CH4O", 32.03128},
      {"C2H6O)", 0, "C2H6O)", chem::kHillUnbalanced},
      {"C2Xx", 0, "C2Xx", chem::kHillUnknownSymbol},
      {"2CH4", 0, "2CH4", chem::kHillBadStart},
      {"", 0, "", chem::kHillEmpty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    char text[64] = {};
    std::strncpy(text, c.in, sizeof text - 1);
    EXPECT_NEAR(chem::StandardHill(text, c.flags), c.result, 1e-3);
    EXPECT_STREQ(text, c.out);
  }
}

// The interpreter's form: monoisotopic masses, signed counts, alphabetical order without
// carbon, and the text kept as typed when the result would be longer.
TEST(FormulaNormaliser, InterpreterForm) {
  constexpr int32_t kAll = 23;  // what the calculators pass
  const struct {
    std::string in;
    int32_t flags;
    const char* out;
    double result;
  } cases[] = {
      {"", kAll, "", chem::kHillEmpty},
      {std::string(64, 'C'), kAll, nullptr, chem::kHillTooLong},
      {"CH3(CH2)4CH3", kAll, "C6H14", 86.109550},
      {"CuSO4.5H2O", kAll, "CuH10O9S", 248.934150},
      {"C6H5+", kAll, "C6H5+", chem::kHillUnknownSymbol},
      {"C2H5 OH", kAll, "C2H5 OH", chem::kHillRefusedCharacter},
      {"c6h6", kAll, "C6H6", 78.046950},
      {"CH3)2", kAll, "CH3)2", chem::kHillUnbalanced},
      {"3CH4", kAll, "3CH4", chem::kHillBadStart},
      {"Xy", kAll, "Xy", chem::kHillUnknownSymbol},
      {"C2H6.O", 0, "C2H6.O", chem::kHillDotLeft},
      {"(CH3)3N", kAll, "C3H9N", 59.073499},
      {"C2H5OH", kAll, "C2H6O", 46.041865},
      {"NH3", kAll, "H3N", 17.026549},
      {"HCl", kAll, "ClH", 35.976678},
      {"GeH4", kAll, "GeH4", 77.953},
      {"D2O", kAll, "D2O", 20.023118},
      {"T2O", kAll, "OT2", 22.027013},
      {"CDCl3", kAll, "CDCl3", 118.920660},
      {"C6H6H-2", kAll, "C6H4", 76.031300},  // signed counts
      {"C6H6H-", kAll, "C6H5", 77.039125},    // H- counts -1
      {"C4H10(CH2)-2", kAll, "C2H6", 30.046950},
      {"H2O(H2O)-1", kAll, "H2O(H2O)-1", chem::kHillNoMass},
      {"%C", kAll, "C%", 12.0},
      {"C%", kAll, "C%", chem::kHillNoMass},  // a one-letter symbol before "%" does not count
      {"Rf", kAll, "Rf", 265.1167},
      // A long flat result from a short text: refused, never written past the text's end.
      {"(CHNOPSClBrIFSiBNaKLiMg)99999", kAll, "(CHNOPSClBrIFSiBNaKLiMg)99999", chem::kHillTooLong},
      // Longer than the text typed: the mass, the text unchanged.
      {"(CHNO)9", kAll, "(CHNO)9", 387.052323},
  };
  const auto& masses = chem::BuiltInElementTables().massList;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text = c.in;
    const double result = chem::NormalizeFormulaText(text, c.flags, masses);
    if (c.result > 1) {
      EXPECT_NEAR(result, c.result, std::string(c.in).find("Ge") != std::string::npos ? 1e-3 : 1e-6);
    } else {
      EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(text, c.out ? std::string(c.out) : c.in);
  }
}

// Every formula of the public EI library reads, and its canonical form is its own canonical
// form again with the same mass.
TEST(FormulaNormaliser, PublicLibraryFormulasAreStable) {
  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  std::ifstream in(file);
  std::string line;
  int seen = 0;
  while (std::getline(in, line)) {
    if (line.rfind("Formula: ", 0) != 0) continue;
    std::string formula = line.substr(9);
    while (!formula.empty() && (formula.back() == '\r' || formula.back() == ' ')) formula.pop_back();
    if (formula.empty() || formula.size() >= 63) continue;
    ++seen;
    char once[64] = {}, twice[64] = {};
    std::memcpy(once, formula.data(), formula.size());
    const double mass = chem::StandardHill(once, 0);
    ASSERT_GT(mass, 1) << formula;
    std::memcpy(twice, once, sizeof twice);
    EXPECT_DOUBLE_EQ(chem::StandardHill(twice, 0), mass) << formula;
    EXPECT_STREQ(twice, once) << formula;
  }
  EXPECT_GT(seen, 100);
}

}  // namespace
