/*
 * Checks the text form of a mass query, a row of key=value items separated by blanks, in both
 * directions. The writer is compared with the exact text it builds. The parser is checked field by
 * field on two good queries, then on malformed ones, which it must refuse with a message.
 */
#include "common/mass_query.h"

#include <gtest/gtest.h>

namespace {

TEST(MassQuery, WriterKeepsItemOrderAndValuesAsGiven) {
  MassQueryWriter writer;
  writer.Add(MassQueryKey::kFormula, "C6H12O6").Add(MassQueryKey::kTolerancePpm, "5").Add(MassQueryKey::kGain, "1H");
  // The polarity is a char and has to come out as the character, "p=0", not as its code 48.
  writer.Add(MassQueryKey::kCharge, int32_t{-2}).Add(MassQueryKey::kPolarity, '0').Add(MassQueryKey::kIsotopes, int32_t{3});
  EXPECT_EQ(writer.text(), "f=C6H12O6 r=5 g=1H c=-2 p=0 i=3 ");
}

TEST(MassQuery, ParsesEveryItem) {
  MassQuery q;
  std::string error;
  ASSERT_TRUE(ParseMassQuery("m=300.1 a=2.5 l=H2O c=2 e=0 p=- i=16 ", q, error)) << error;
  EXPECT_FALSE(q.isFormula);
  EXPECT_DOUBLE_EQ(q.mass, 300.1);
  EXPECT_EQ(q.toleranceUnits, MassQuery::Tolerance::kMmu);
  EXPECT_DOUBLE_EQ(q.tolerance, 2.5);
  EXPECT_EQ(q.lossFormula, "H2O");
  EXPECT_EQ(q.gainFormula, "");
  EXPECT_EQ(q.charge, 2);
  EXPECT_EQ(q.electronCorrection, false);
  EXPECT_EQ(q.polarity, '-');
  EXPECT_EQ(q.isotopes, 16);

  // Parsed into the same q as before: the tolerance, charge, polarity and isotopes of the first
  // query must not survive.
  ASSERT_TRUE(ParseMassQuery("f=C6H6", q, error)) << error;  // no trailing blank needed
  EXPECT_TRUE(q.isFormula);
  EXPECT_EQ(q.formula, "C6H6");
  EXPECT_EQ(q.toleranceUnits, MassQuery::Tolerance::kNone);
  EXPECT_FALSE(q.charge.has_value());
  EXPECT_EQ(q.polarity, '\0');
  EXPECT_EQ(q.isotopes, 0);
}

TEST(MassQuery, RefusesMalformedQueriesWithAMessage) {
  const char* bad[] = {
      "",                 // no target
      "r=5 ",             // no target
      "m= ",              // empty value (an empty mass field)
      "m=12,5 ",          // decimal comma
      "m=inf ",
      "m=1 f=C ",         // two targets
      "m=1 m=2 ",
      "m=1 r=5 a=5 ",
      "m=1 r=-1 ",
      "f=C g=H l=H ",
      "m=1 c=x ",
      "m=1 e=2 ",
      "m=1 p=+- ",
      "m=1 i=0 ",
      "m=1 i=17 ",
      "m=1 z=3 ",
      "m=1 C6H6 ",        // a formula typed with a blank breaks into a stray word
  };
  for (const char* text : bad) {
    MassQuery q;
    // No query here holds 42, so a parser that stored m=1 before meeting the fault in "m=1 z=3 "
    // would show.
    q.mass = 42;
    std::string error;
    EXPECT_FALSE(ParseMassQuery(text, q, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_EQ(q.mass, 42) << "a refused query leaves the target alone: " << text;
  }
}

}  // namespace
