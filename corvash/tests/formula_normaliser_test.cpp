#include "corvash/corvash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_support.h"

namespace {

struct Normalised {
  double result;
  std::string text;
};

Normalised Normalise(const std::string& formula, int32_t flags) {
  char buffer[128] = {};
  std::strncpy(buffer, formula.c_str(), sizeof buffer - 1);
  const double result = standard_hill(buffer, flags);
  return {result, buffer};
}

TEST(FormulaNormaliser, CanonicalFormsAndMasses) {
  const struct {
    const char* in;
    int32_t flags;
    const char* out;
    double mass;
  } cases[] = {
      {"CH3CH2OH", 0, "C2H6O", 46.0472},
      {"CuSO4.5H2O", 4, "H10CuO9S", 249.6843},
      {"CuSO4.5H2O", 5, "CuH10O9S", 249.6843},
      {"CuSO4.5H2O", 8, "CuO4S", 159.6076},
      {"CuSO4.5H2O", 12, "CuO4S", 159.6076},  // cutting wins over expanding
      {"ClH", 0, "HCl", 36.4610},
      {"ClH", 1, "ClH", 36.4610},
      {"c6h6", 2, "C6H6", 78.0478},
      {"C0H4", 0, "CH4", 16.0319},
      {"Ca(OH)2", 0, "H2CaO2", 74.0947},
      {"CaH2O2", 1, "CaH2O2", 74.0947},
      {"Ca(OH)2", 1, "CaH2O2", 74.0947},
      {"C6H5(CH2)2Cl", 0, "C8H9Cl", 140.5247},
      {"C-H", 0, "CH", 13.0080},
      {"C%", 0, "C%", 12.0000},
      {"C6 H6", 0, "C6H6", 78.0478},
      {"Na2B4O7.10H2O", 5, "B4H20Na2O17", 381.3728},  // borax: H after Gd, among Ge..Zr
      {"DHO", 1, "DHO", 19.0224},                      // D between Cs and Cu, before H
      {"Mg3(PO4)2.8H2O", 4, "H16Mg3O16P2", 407.0015},
      {"K4[Fe(CN)6]", 0, "C6FeK4N6", 368.2952},        // brackets are dropped characters
      {"CH3.2H2O.HCl", 4, "CH8ClO2", 87.5156},        // two dots; O written only before one
  };
  for (const auto& c : cases) {
    const Normalised n = Normalise(c.in, c.flags);
    EXPECT_NEAR(n.result, c.mass, 5e-5) << c.in << " flags " << c.flags;
    EXPECT_EQ(n.text, c.out) << c.in << " flags " << c.flags;
  }
}

TEST(FormulaNormaliser, ErrorsLeaveTheTextAlone) {
  const struct {
    const char* in;
    int32_t flags;
    double result;
  } cases[] = {
      {"", 0, kHillEmpty},
      {"(C", 0, kHillUnbalanced},
      {")C(", 0, kHillUnbalanced},
      {"C)H(", 0, kHillUnbalanced},
      {"2C", 0, kHillBadStart},
      {"$$", 0, kHillBadStart},            // nothing left after dropping characters
      {"Xx", 0, kHillUnknownSymbol},
      {"c6h6", 0, kHillUnknownSymbol},
      {"xyz", 2, kHillUnknownSymbol},      // the upper-case retry fails too
      {"C-H", 0x10, kHillRefusedCharacter},
      {"CuSO4.5H2O", 0, kHillDotLeft},
      {"CuSO4.5H2O", 1, kHillDotLeft},
      {"()", 0, kHillNoMass},
      {"(CH)999", 0, kHillNoRoom},         // C999H999 is longer than the text passed in
      {"C123456789012345678901234567890123456789012345678901234567890123", 0, kHillTooLong},
      {"C12345678901234567890123456789012345678901234567890.12345678H2O", 4, kHillTooLong},
      // An eleventh element used to overrun the slot table.
      {"CHNOSPFClBrINa", 0, kHillTooManyElements},
      {"C4294967296", 0, kHillTooManyElements},
      {"(C65536)65536", 0, kHillTooManyElements},
  };
  for (const auto& c : cases) {
    const Normalised n = Normalise(c.in, c.flags);
    EXPECT_EQ(n.result, c.result) << c.in << " flags " << c.flags;
    EXPECT_EQ(n.text, c.in) << c.in;
  }
  EXPECT_EQ(standard_hill(nullptr, 0), kHillEmpty);
  // Ten different elements still fit.
  EXPECT_GT(Normalise("CHNOSPFClBrI", 0).result, 0);
  EXPECT_EQ(Normalise("C4294967295", 0).text, "C4294967295");
}

// Calls share nothing: the same formulas give the same answers from several threads.
TEST(FormulaNormaliser, CallsAreIndependent) {
  const std::vector<std::pair<std::string, std::string>> work = {
      {"CuSO4.5H2O", "H10CuO9S"}, {"CH3CH2OH", "C2H6O"}, {"Ca(OH)2", "H2CaO2"}, {"C6H5(CH2)2Cl", "C8H9Cl"}};
  std::vector<std::thread> threads;
  std::vector<int> wrong(work.size(), 0);
  for (size_t t = 0; t < work.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (Normalise(work[t].first, 4).text != work[t].second) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < work.size(); ++t) EXPECT_EQ(wrong[t], 0) << work[t].first;
}

// The library's formulas are in Hill order; normalising one with carbon gives it back
// unchanged.
TEST(FormulaNormaliser, PublicLibraryFormulas) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::ifstream in(msp);
  std::string line, formula;
  int checked = 0, unchanged = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Formula: ", 0) == 0) formula = line.substr(9);
    if (line.rfind("Formula: ", 0) != 0 || formula.find('C') != 0 || formula.find_first_of("[]+-D") != std::string::npos) continue;
    const Normalised n = Normalise(formula, 0);
    ++checked;
    if (n.text == formula && n.result > 12) ++unchanged;
  }
  EXPECT_GT(checked, 10000);
  EXPECT_EQ(unchanged, checked);
}

}  // namespace
