// CAS numbers, element symbols and the formula normaliser on the UTF-8 side, and the
// normaliser on every formula of the public EI spectra.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/chem/cas_number.h"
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
