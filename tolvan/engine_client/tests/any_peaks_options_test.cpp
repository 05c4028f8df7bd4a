/*
 * Checks how search options travel between memory, the profile text, the binary stream and the
 * texts made from them. Peak conditions are parsed from one profile line each, collected into an
 * option set with range checks, and written back so that a second load gives an equal value. The
 * same conditions are also turned into mass queries, which the real query parser must accept, and
 * into display texts. Tests that use a profile make their own, so they share no state and may run
 * in any order.
 */
#include "tolvan/engine_client/any_peaks_options.h"

#include <gtest/gtest.h>

#include "common/mass_query.h"
#include "tolvan/engine_client/other_search_options.h"
#include "tolvan/engine_client/tests/test_profile.h"

namespace tolvan {

namespace {

// The m/z and both intensities stay 0, matching the "0 0 0" that starts the accurate conditions'
// profile texts.
PeakCondition Accurate(char16_t kind, int32_t valueKind, std::string value, int32_t units, std::string tolerance) {
  PeakCondition c;
  c.kind = kind;
  c.valueKind = valueKind;
  c.value = std::move(value);
  c.toleranceUnits = units;
  c.tolerance = std::move(tolerance);
  return c;
}

// A text holds m/z, low and high intensity and the kind; E, A and D go on with value kind, units,
// and the value and tolerance in quotes. N, L, R and M may end after the kind, and the extra
// quotes in the first row are accepted too. The limits are tested from both sides: m/z 2000 passes
// and 2001 fails, intensity 1000 passes and 1001 fails. Kind M takes -5 as an intensity.
TEST(PeakCondition, ProfileTextParsing) {
  const struct {
    const char* text;
    bool accepted;
    PeakCondition expected;
  } cases[] = {
      {R"(100 10 50 N "" "")", true, {100, 10, 50, u'N'}},
      {"100 10 50 L", true, {100, 10, 50, u'L'}},
      {"0 0 1000 R", true, {0, 0, 1000, u'R'}},
      {"2000 -5 -5 M", true, {2000, -5, -5, u'M'}},
      {R"(0 0 0 E 2 0 "C6H6" "5")", true, Accurate(u'E', 2, "C6H6", 0, "5")},
      {R"(0 0 0 E 1 1 "300.1" "")", true, Accurate(u'E', 1, "300.1", 1, "")},
      // Accurate m/z and loss conditions are saved like exact masses and read back the same way.
      {R"(0 0 0 A 1 0 "100.5" "3")", true, Accurate(u'A', 1, "100.5", 0, "3")},
      {R"(0 0 0 D 0 1 "18.0106" "2")", true, Accurate(u'D', 0, "18.0106", 1, "2")},
      {R"(100 60 50 N "" "")", false, {}},     // high below low
      {"100 10 1001 N", false, {}},
      {"2001 10 50 N", false, {}},
      {"-1 10 50 N", false, {}},
      {"100 10 50", false, {}},                // no kind
      {"100 10 50 X", false, {}},
      {"100 10 N", false, {}},
      {"99999999999 0 0 N", false, {}},        // does not fit 32 bits
      {R"(0 0 0 E 4 0 "1" "")", false, {}},    // value kind out of range
      {R"(0 0 0 A 0 3 "1" "")", false, {}},    // units out of range
      {R"(0 0 0 D 0 0 "1" ")", false, {}},     // missing quote
      {"0 0 0 E 0 0", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    PeakCondition parsed;
    // No row contains 777, so a parser that stores fields before it has accepted the whole text is
    // caught below.
    parsed.mz = 777;
    EXPECT_EQ(ParsePeakCondition(c.text, parsed), c.accepted) << c.text;
    if (c.accepted) {
      EXPECT_EQ(parsed, c.expected) << c.text;
    } else {
      EXPECT_EQ(parsed.mz, 777) << "a refused text leaves the condition alone: " << c.text;
    }
  }
}

// The five conditions mix nominal and accurate kinds, formula and number values, both units and an
// empty tolerance, so a field lost in either direction breaks the final comparison.
TEST(AnyPeaksOptions, ProfileRoundTripKeepsEveryKind) {
  TestProfile tp;
  AnyPeaksOptions saved;
  saved.minMatched = 3;
  saved.hitListSize = 250;
  saved.conditions = {{100, 10, 50, u'N'}, {43, 0, 1000, u'R'}, Accurate(u'E', 2, "C6H6", 0, "5"),
                      Accurate(u'A', 0, "91.0542", 1, "2"), Accurate(u'D', 1, "H2O", 0, "")};
  ASSERT_TRUE(SaveAnyPeaksOptions(saved, tp.profile()));
  const std::string text = tp.Text();
  // A nominal condition is written with all eight fields as well, its unused ones as zeros and
  // empty quotes.
  EXPECT_NE(text.find("Peak0=100 10 50 N 0 0 \"\" \"\""), std::string::npos);
  EXPECT_NE(text.find("Peak3=0 0 0 A 0 1 \"91.0542\" \"2\""), std::string::npos);
  EXPECT_NE(text.find("Peak10="), std::string::npos);  // all eleven slots are written
  AnyPeaksOptions loaded;
  LoadAnyPeaksOptions(loaded, tp.profile());
  EXPECT_EQ(loaded, saved);
}

// A bad number falls back to its default and the rest still loads: a hit list size of 1001 becomes
// 100, while 1000 is kept. The required count is compared with the conditions that survive
// parsing: in the last row three slots lose Peak0 (60 above 50), and 2 of the remaining 2 is still
// valid.
TEST(AnyPeaksOptions, LoadChecks) {
  const struct {
    const char* section;
    int32_t minMatched;
    int32_t hitListSize;
    size_t conditions;
  } cases[] = {
      // "Peaks" above eleven loads nothing.
      {"Peaks=12\r\nPeak0=100 10 50 N\r\n", 0, 100, 0},
      // More conditions required than there are: 0.
      {"Other=3\r\nPeaks=2\r\nPeak0=100 10 50 N\r\nPeak1=101 10 50 N\r\n", 0, 100, 2},
      {"Other=2\r\nPeaks=2\r\nPeak0=100 10 50 N\r\nPeak1=101 10 50 N\r\n", 2, 100, 2},
      {"Other=-1\r\nHitlist size=1001\r\nPeaks=1\r\nPeak0=100 10 50 N\r\n", 0, 100, 1},
      // A refused text is dropped and later ones still load.
      {"Other=2\r\nHitlist size=1000\r\nPeaks=3\r\nPeak0=100 60 50 N\r\nPeak1=1 1 1 N\r\nPeak2=2 2 2 M\r\n", 2, 1000, 2},
  };
  for (const auto& c : cases) {
    TestProfile tp;
    tp.SetText(std::string("[Search AnyPeaks Options]\r\n") + c.section);
    AnyPeaksOptions o;
    LoadAnyPeaksOptions(o, tp.profile());
    EXPECT_EQ(o.minMatched, c.minMatched) << c.section;
    EXPECT_EQ(o.hitListSize, c.hitListSize) << c.section;
    EXPECT_EQ(o.conditions.size(), c.conditions) << c.section;
  }
}

TEST(AnyPeaksOptions, SaveKeepsTheCountReadable) {
  TestProfile tp;
  AnyPeaksOptions many;
  // Thirteen is above the eleven slots. Had the save written that count, the load would refuse the
  // whole list, as the "Peaks=12" row above shows; the save has to cut both the list and the
  // count.
  for (int i = 0; i < 13; ++i) many.conditions.push_back({i, 0, 100, u'N'});
  ASSERT_TRUE(SaveAnyPeaksOptions(many, tp.profile()));
  AnyPeaksOptions loaded;
  LoadAnyPeaksOptions(loaded, tp.profile());
  ASSERT_EQ(loaded.conditions.size(), 11u);
  // Each m/z equals its index, so 10 at the end shows that the first eleven were kept in order.
  EXPECT_EQ(loaded.conditions[10].mz, 10);
}

// Units 0 give "r=" and units 1 give "a=", and an empty tolerance leaves the limit out. The value
// kind is read per condition kind: 1 means a charged mass for E ("c=1"), a formula for D and
// negative polarity for A. Formulas are kind 2 for E, 1 for D and 3 for A.
TEST(PeakCondition, QueryTexts) {
  const struct {
    PeakCondition condition;
    const char* query;
  } cases[] = {
      {Accurate(u'E', 2, "C6H6", 0, "5"), "f=C6H6 r=5 "},
      {Accurate(u'E', 1, "300.1", 1, "2"), "m=300.1 a=2 c=1 "},
      {Accurate(u'E', 0, "300.1", 0, ""), "m=300.1 "},
      {Accurate(u'D', 1, "H2O", 0, "5"), "f=H2O r=5 "},
      {Accurate(u'D', 0, "18.0106", 1, "3"), "m=18.0106 a=3 "},
      {Accurate(u'A', 0, "100.5", 0, "5"), "m=100.5 p=+ r=5 "},
      {Accurate(u'A', 1, "100.5", 0, ""), "m=100.5 p=- "},
      {Accurate(u'A', 2, "100.5", 1, "1"), "m=100.5 a=1 "},
      {Accurate(u'A', 3, "C7H7", 1, "1"), "f=C7H7 a=1 "},
      {{100, 10, 50, u'N'}, ""},
  };
  for (const auto& c : cases) {
    const std::string query = FormatPeakConditionQuery(c.condition);
    EXPECT_EQ(query, c.query);
    // A nominal condition has no mass query, so there is nothing for the parser to check.
    if (query.empty()) continue;
    MassQuery parsed;
    std::string error;
    EXPECT_TRUE(ParseMassQuery(query, parsed, error)) << query << ": " << error;
  }
}

TEST(PeakCondition, DisplayTexts) {
  // The two escaped bytes are the plus-minus sign in UTF-8. The literal is split after them
  // because a hex escape would otherwise take in the digit that follows.
  EXPECT_EQ(FormatExactMassPeakCondition(Accurate(u'E', 0, "300.1", 1, "2")), "300.1 \xC2\xB1" "2 mmu");
  EXPECT_EQ(FormatExactMassPeakCondition(Accurate(u'E', 1, "300.1", 1, "2")), "300.1(+) \xC2\xB1" "2 mmu/z");
  EXPECT_EQ(FormatExactMassPeakCondition(Accurate(u'E', 2, "C6H6", 0, "5")), "C6H6 \xC2\xB1" "5 ppm");
  // An empty tolerance drops the sign and the unit along with the number.
  EXPECT_EQ(FormatAccurateMzPeakCondition(Accurate(u'A', 0, "91.05", 0, "")), "91.05(+)");
  EXPECT_EQ(FormatAccurateMzPeakCondition(Accurate(u'A', 1, "91.05", 1, "3")), "91.05(-) \xC2\xB1" "3 mmu/z");
  EXPECT_EQ(FormatAccurateMzPeakCondition(Accurate(u'A', 2, "91.05", 0, "3")), "91.05 \xC2\xB1" "3 ppm");
  EXPECT_EQ(FormatAccurateMzPeakCondition(Accurate(u'A', 3, "C7H7", 1, "3")), "C7H7 \xC2\xB1" "3 mmu/z");
  EXPECT_EQ(FormatLossPeakCondition(Accurate(u'D', 0, "18.01", 1, "4")), "18.01 \xC2\xB1" "4 mmu");
  EXPECT_EQ(FormatLossPeakCondition(Accurate(u'D', 1, "H2O", 1, "4")), "H2O \xC2\xB1" "4 mmu/z");
}

TEST(PeakCondition, StreamForms) {
  PeakCondition c = Accurate(u'A', 1, "100.5", 0, "3");
  c.mz = 5;
  c.lowIntensity = 6;
  c.highIntensity = 7;
  c.polarity = 2;
  OutStream one;
  WritePeakConditionToStream(c, one);
  // The length 40 is given because the text contains zero bytes. It is made of three 4-byte
  // integers, a 2-byte kind, value kind and units (8), a length and "100.5" (9), a length and "3"
  // (5), and the polarity (4), low byte first. The split before each text keeps its first digit
  // out of the octal escape.
  EXPECT_EQ(one.bytes(), std::string("\5\0\0\0\6\0\0\0\7\0\0\0A\0\1\0\0\0\0\0\0\0\5\0\0\0" "100.5\1\0\0\0" "3\2\0\0\0", 40));

  const std::vector<PeakCondition> written = {{100, 10, 50, u'N'}, c, Accurate(u'E', 2, "C6H6", 0, "5")};
  OutStream out;
  WritePeakConditionsToStream(written, out);
  InStream in(out.bytes());
  // The vector starts with an unrelated element, so a reader that appends instead of replacing
  // fails the comparison.
  std::vector<PeakCondition> read = {{1, 1, 1, u'M'}};
  ReadPeakConditionsFromStream(read, in);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(read, written);

  // A negative count fails the stream and keeps the vector.
  OutStream negative;
  negative.WriteInt32(-1);
  InStream bad(negative.bytes());
  ReadPeakConditionsFromStream(read, bad);
  EXPECT_TRUE(bad.failed());
  EXPECT_EQ(read, written);

  // A count that the bytes cannot hold fails before anything is allocated.
  OutStream huge;
  huge.WriteInt32(0x7FFFFFFF);
  InStream hugeIn(huge.bytes());
  ReadPeakConditionsFromStream(read, hugeIn);
  EXPECT_TRUE(hugeIn.failed());
}

TEST(OtherSearchOptions, LoadChecksAndRoundTrip) {
  TestProfile tp;
  OtherSearchOptions o;
  // An empty profile has to yield the same values as a newly constructed object.
  LoadOtherSearchOptions(o, tp.profile());
  EXPECT_EQ(o, OtherSearchOptions{});

  // Each entry fails its own check: "benzene" is not a CAS number and becomes empty, MW 0 is
  // raised to 1, and a list size of 1001 falls back to 100.
  tp.SetText("[Other Searches Options]\r\nCAS=benzene\r\nMW=0\r\nSeq Hitlist size=1001\r\n");
  LoadOtherSearchOptions(o, tp.profile());
  EXPECT_EQ(o.casText, "");
  EXPECT_EQ(o.mw, 1);
  EXPECT_EQ(o.sequentialHitListSize, 100);

  OtherSearchOptions saved;
  saved.casText = "71-43-2";
  saved.idText = "1234";
  saved.registryText = "5678";
  saved.formulaText = "C6H6";
  saved.mw = 78;
  saved.sequentialHitListSize = 1000;
  ASSERT_TRUE(SaveOtherSearchOptions(saved, tp.profile()));
  LoadOtherSearchOptions(o, tp.profile());
  EXPECT_EQ(o, saved);
  // The registry text is stored under the key "EPA", so renaming the member must not change the
  // key.
  EXPECT_NE(tp.Text().find("EPA=5678"), std::string::npos);

  InitOtherSearchOptions(o);
  EXPECT_EQ(o.casText, "");
  EXPECT_EQ(o.mw, 1);
  EXPECT_EQ(o.sequentialHitListSize, 1000);  // only the load sets it
}

// A profile value ends with its line, so the line breaks between field names are saved as tabs and
// turned back by the load.
TEST(PeptideSearchOptions, CommentFieldsAreStoredOnOneLine) {
  TestProfile tp;
  PeptideSearchOptions o;
  LoadPeptideSearchOptions(o, tp.profile());
  EXPECT_EQ(o, PeptideSearchOptions{});
  EXPECT_TRUE(o.showFieldsOnPlot);

  PeptideSearchOptions saved;
  saved.commentFields = "Mods\nCharge\nParent";
  // The default is true, so saving false shows that the load really reads this entry.
  saved.showFieldsOnPlot = false;
  saved.showTfQuery = saved.showMatchedPeakCount = saved.showReverseImpure = true;
  ASSERT_TRUE(SavePeptideSearchOptions(saved, tp.profile()));
  EXPECT_NE(tp.Text().find("Comment Fields=Mods\tCharge\tParent"), std::string::npos);
  LoadPeptideSearchOptions(o, tp.profile());
  EXPECT_EQ(o, saved);
}

}  // namespace

}  // namespace tolvan
