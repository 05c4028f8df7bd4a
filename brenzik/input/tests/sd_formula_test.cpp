/*
 * Pins down how NormalizeSdFormula rewrites a formula text into Hill order in the caller's buffer
 * and returns its nominal mass, zero or less meaning a refusal. The first test runs a table of
 * spellings through one loop. The second covers output written over the input, a buffer that is
 * too short, and the masses of single symbols.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brenzik/input/sd_formula.h"

namespace brenzik {
namespace {

TEST(SdFormula, WritersFormsBecomeHillFormulas) {
  struct Case {
    const char* text;
    const char* hill;  // nullptr: refused
    int mass;
  };
  // Masses add up whole-number isotope masses: C6H5Cl is 6*12 + 5*1 + 35 = 112, and CuSO4.5H2O is
  // 63 + 32 + 4*16 + 2*1 + 16 = 177.
  const Case cases[] = {
      {"C6H5CL", "C6H5Cl", 112},
      {"CL2", "Cl2", 70},
      {"CO2", "CO2", 44},        // two elements, not cobalt
      {"NO2", "NO2", 46},
      {"c6h6", "C6H6", 78},
      {"NaOH", "HNaO", 40},      // without carbon: alphabetical
      {"Ca(OH)2", "CaH2O2", 74},
      {"CuSO4.5H2O", "CuH2O5S", 177},  // the hydrate multiplier goes, the water counts once
      {"C2H6N+", "C2H6N+", 44},
      {"C2H4O+2", "C2H4O+2", 44},
      {"C2H4O++", nullptr, 0},
      {"CH3^.", "CH3", 15},
      {"C6H5/Cl", "C6H5Cl", 112},
      {"C 6 H 6", "C6H6", 78},
      {"C6D6", "C6D6", 84},
      {"Xx2", nullptr, 0},
      {"C(H2", nullptr, 0},
      {"CH2)2", nullptr, 0},
      {"(CHNOS)99999999", nullptr, 0},  // longer than 39 in Hill form
      {"C99999999999", nullptr, 0},     // a count no formula holds
      {"", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char out[40] = "unchanged";
    const int mass = NormalizeSdFormula(out, sizeof out, c.text);
    if (c.hill) {
      EXPECT_EQ(mass, c.mass);
      EXPECT_STREQ(out, c.hill);
    } else {
      EXPECT_LE(mass, 0) << out;
    }
  }
}

TEST(SdFormula, OutputMayBeTheInputAndIsBounded) {
  char text[40] = "C6H5CL";
  EXPECT_EQ(NormalizeSdFormula(text, sizeof text, text), 112);
  EXPECT_STREQ(text, "C6H5Cl");
  // Five bytes hold four characters and the terminator, so the text is cut to C6H5 while the mass
  // still covers the whole formula.
  char small[5];
  EXPECT_EQ(NormalizeSdFormula(small, sizeof small, "C6H5Cl"), 112);
  EXPECT_STREQ(small, "C6H5");
  EXPECT_EQ(NominalMassOfSymbol("Cl"), 35);
  EXPECT_EQ(NominalMassOfSymbol("T"), 3);
  EXPECT_EQ(NominalMassOfSymbol("Xx"), 0);
  EXPECT_EQ(NominalMassOfSymbol("CL"), 0);
}

}  // namespace
}  // namespace brenzik
