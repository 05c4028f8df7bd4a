/*
 * Tests the search constraints record along its routes: into the packed block the engine reads,
 * into the per-search-type answer whether anything is active, into a description text, and to and
 * from the profile and a binary stream. Tests mostly start from Full() or a default record, change
 * a few fields and compare the result, with a fixed function supplying the exact-mass window. One
 * test pins the block byte by byte, so the others can look at single fields. Records, profiles and
 * streams are local to each test, which leaves the tests independent of their order.
 */
#include "tolvan/engine_client/search_constraints.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tolvan/engine_client/tests/test_profile.h"

namespace tolvan {

namespace {

// Stands in for the engine's mass window of exact-mass options.
ExactMassRangeFn FixedRange(bool ok, uint32_t low, uint32_t high) {
  // Captures by value, because the returned function outlives the parameters. On refusal the
  // outputs stay unwritten, so a caller must look at the result before using them.
  return [=](const ExactMassOptions&, uint32_t& l, uint32_t& h) {
    if (!ok) return false;
    l = low;
    h = high;
    return true;
  };
}
const ExactMassRangeFn kValidRange = FixedRange(true, 0x43000000u, 0x43100000u);

// The shared sample turns on every constraint but the residue count, which keeps its texts so that
// tests can show an inactive count is ignored. The proton limits are deliberately in reverse
// order, 12 then 3, and the name holds a two-byte UTF-8 letter. The formula, MW, any-peaks and
// exact-mass use flags are not set here, and several tests depend on that.
SearchConstraints Full() {
  SearchConstraints c;
  c.useInLibrarySearch = true;
  c.useInSequentialSearch = true;
  c.useInPrecursorSearch = true;
  c.mwActive = true;
  c.mwMin = 50;
  c.mwMax = 500;
  c.nameActive = true;
  c.nameFragment = "ac\xC3\xA9tone";
  c.elementsPresentActive = true;
  c.elementsMode = 1;
  c.elements = {"C", "H", "O", "Cl"};
  c.elementCountsActive = true;
  c.elementCounts = {{"Cl", u'>', 2}, {"C", u'=', 6}};
  c.peaksActive = true;
  c.peaksMode = 1;
  c.peaks = {{91, 100, 1000, u'N'}, {65, 10, 50, u'R'}};
  c.otherDbActive = true;
  c.otherDbBits = 0x9;
  c.tagsActive = true;
  c.tags = "Ion_mode=P\nInstrument=QTOF";
  c.peptideActive = true;
  c.peptide = "PEPT*";
  c.proton = {true, 1, "12", "3", ""};
  c.charge = {true, 0, "", "", "2"};
  c.residue = {false, 1, "5", "9", "7"};
  c.exactMassActive = true;
  c.exactMass.value = "180.0634";
  c.exactMass.tolerance = "5";
  c.exactMass.isotopeMatching = 1;
  c.exactMass.isotopeIndex = 2;
  c.instrumentActive = true;
  c.instrumentBits = kInstrumentIonTrap | kInstrumentQTof;
  c.precursorTypeActive = true;
  c.precursorTypeBits = 0x200F;
  return c;
}

template <class T>
void Put(std::string& bytes, size_t offset, T value) {
  // Copies bytes because offsets such as 110 are not aligned for a four-byte value, so writing
  // through a typed pointer would not be valid. The caller must keep offset plus size within the
  // string.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A copy of a block field: packed fields must not be bound to references.
template <class T>
T Value(T field) {
  return field;
}

// Replaces as many bytes as it inserts, so the string keeps its length and later offsets stay
// right. No terminator is written; the zero fill supplies it.
void PutText(std::string& bytes, size_t offset, std::string_view text) { bytes.replace(offset, text.size(), text); }

// The 1503 bytes the engine reads, laid out by hand from the block's offsets.
TEST(EngineConstraintBlock, GoldenBytesForALibrarySearch) {
  // Starting from zeros makes the comparison cover unused list slots, text tails and gaps as well
  // as the fields set below.
  std::string expected(1503, '\0');
  Put<int32_t>(expected, 0, 50);
  Put<int32_t>(expected, 4, 500);
  // The two UTF-8 bytes C3 A9 become the single byte E9, so the block's text is in a one-byte
  // encoding.
  PutText(expected, 8, "ac\xE9tone");
  Put<int32_t>(expected, 48, 1);
  Put<int32_t>(expected, 52, 4);
  // Each symbol takes two bytes, with a space after a one-letter symbol. The four elements
  // therefore fill 8 of the 20 bytes before offset 76.
  PutText(expected, 56, "C H O Cl");
  Put<int32_t>(expected, 76, 2);
  // Element conditions are stored as parallel arrays: symbols here, operators at 100 and counts at
  // 110. Entry 0 is Cl > 2 and entry 1 is C = 6. The peaks below are split in the same way.
  PutText(expected, 80, "ClC ");
  PutText(expected, 100, ">=");
  Put<int32_t>(expected, 110, 2);
  Put<int32_t>(expected, 114, 6);
  Put<int32_t>(expected, 150, 1);
  Put<int32_t>(expected, 154, 2);
  Put<int32_t>(expected, 158, 100);
  Put<int32_t>(expected, 162, 10);
  Put<int32_t>(expected, 198, 1000);
  Put<int32_t>(expected, 202, 50);
  Put<int32_t>(expected, 238, 91);
  Put<int32_t>(expected, 242, 65);
  PutText(expected, 278, "NR");
  Put<int32_t>(expected, 292, 9);
  // The line feed between the tags becomes a carriage return and line feed, so this text is one
  // byte longer than in the record.
  PutText(expected, 296, "Ion_mode=P\r\nInstrument=QTOF");
  PutText(expected, 1320, "PEPT*");
  // The count ranges come in the order charge, proton, residue, unlike the record. The exact
  // charge 2 gives 2 to 2, the proton limits 12 and 3 are sorted to 3 to 12, and the inactive
  // residue count is left fully open despite its texts.
  Put<int32_t>(expected, 1448, 2);
  Put<int32_t>(expected, 1452, 2);
  Put<int32_t>(expected, 1456, 3);
  Put<int32_t>(expected, 1460, 12);
  Put<int32_t>(expected, 1464, INT_MIN);
  Put<int32_t>(expected, 1468, INT_MAX);
  Put<int32_t>(expected, 1472, 3);
  Put<uint32_t>(expected, 1476, 0x43000000u);
  Put<uint32_t>(expected, 1480, 0x43100000u);
  Put<int32_t>(expected, 1484, 6);
  Put<int32_t>(expected, 1496, 0x200F);

  EngineConstraintBlock block;
  std::memset(&block, 0x5A, sizeof block);  // every byte not written must come out zero
  ConstraintsToEngineBlock(8, Full(), block, kValidRange);
  const std::string actual(reinterpret_cast<const char*>(&block), sizeof block);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The casts through unsigned char make a mismatch print as a number from 0 to 255 instead of a
    // character or a negative value.
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(actual[i])), static_cast<int>(static_cast<unsigned char>(expected[i])))
        << "byte " << i;
  }
}

TEST(EngineConstraintBlock, WhatDependsOnTheSearchType) {
  // The block is reused from call to call, so these checks also need each conversion to overwrite
  // what the previous one left.
  EngineConstraintBlock block;
  // Formula searches get no element lists and no MW range.
  ConstraintsToEngineBlock(2, Full(), block, kValidRange);
  // Full() asks for 50 to 500, yet the range comes out open, while the peaks still reach the block
  // with their count of 2.
  EXPECT_EQ(Value(block.mwMin), 0);
  EXPECT_EQ(Value(block.mwMax), INT_MAX);
  EXPECT_EQ(Value(block.elementCount), 0);
  EXPECT_EQ(Value(block.atomConditionCount), 0);
  EXPECT_EQ(block.elements[0][0], '\0');
  EXPECT_EQ(Value(block.peakCount), 2);
  // MW and exact-mass searches ignore the MW range even when it is on.
  for (int32_t type : {4, 11}) {
    ConstraintsToEngineBlock(type, Full(), block, kValidRange);
    EXPECT_EQ(Value(block.mwMin), 0) << type;
    EXPECT_EQ(Value(block.mwMax), INT_MAX) << type;
    EXPECT_EQ(Value(block.elementCount), 4) << type;
  }
  // Everything off: open ranges and unset mass window.
  ConstraintsToEngineBlock(8, SearchConstraints{}, block, kValidRange);
  EXPECT_EQ(Value(block.mwMin), 0);
  EXPECT_EQ(Value(block.mwMax), INT_MAX);
  EXPECT_EQ(Value(block.protonMin), INT_MIN);
  EXPECT_EQ(Value(block.chargeMax), INT_MAX);
  EXPECT_EQ(Value(block.exactMassLow), 0u);
  EXPECT_EQ(Value(block.exactMassHigh), 0xFFFFFFFFu);
  EXPECT_EQ(Value(block.peaksMode), 0);
}

// The window is used only when a range function exists, returns true and gives both a nonzero low
// and a high below 0xFFFFFFFF. If one of these fails, both bounds go back to the unset pair and
// the isotope value falls from 3 to 0, so no half-open window is passed on.
TEST(EngineConstraintBlock, ExactMassWindowNeedsAnAcceptedRange) {
  const struct {
    ExactMassRangeFn range;
    uint32_t low, high;
    int32_t isotopes;
  } cases[] = {
      {kValidRange, 0x43000000u, 0x43100000u, 3},
      {FixedRange(false, 1, 2), 0, 0xFFFFFFFFu, 0},                 // refused by the engine
      {FixedRange(true, 0, 0x43100000u), 0, 0xFFFFFFFFu, 0},        // no lower bound
      {FixedRange(true, 0x43000000u, 0xFFFFFFFFu), 0, 0xFFFFFFFFu, 0},
      {nullptr, 0, 0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) {
    EngineConstraintBlock block;
    ConstraintsToEngineBlock(8, Full(), block, c.range);
    EXPECT_EQ(Value(block.exactMassLow), c.low);
    EXPECT_EQ(Value(block.exactMassHigh), c.high);
    EXPECT_EQ(Value(block.exactMassIsotopes), c.isotopes);
  }
}

TEST(EngineConstraintBlock, ListsAndTextsNeverOverrunTheirFields) {
  // Each list is made longer than its ten slots and each text longer than its field. With Full()'s
  // own two entries, the conditions and the peaks come to 14 each.
  SearchConstraints c = Full();
  c.elements.clear();
  for (int i = 0; i < 14; ++i) c.elements.push_back(i % 2 ? "Na" : "K");
  for (int i = 0; i < 12; ++i) c.elementCounts.push_back({"N", u'<', i});
  for (int i = 0; i < 12; ++i) c.peaks.push_back({i, 0, 10, u'M'});
  c.nameFragment = std::string(60, 'n');
  c.tags = std::string(2000, 't');
  c.peptide = std::string(300, 'P');
  EngineConstraintBlock block;
  ConstraintsToEngineBlock(8, c, block, kValidRange);
  // The element count says only what the block holds.
  EXPECT_EQ(Value(block.elementCount), 10);
  EXPECT_EQ(std::string(block.elements[9], 2), "Na");
  EXPECT_EQ(Value(block.atomConditionCount), 10);
  EXPECT_EQ(Value(block.peakCount), 10);
  // The 60-letter name is cut to 39 bytes plus a zero. The tags keep 1023 bytes and the peptide
  // 127 in the same way, so the engine finds a terminator even after a cut.
  EXPECT_EQ(std::string(block.nameFragment, 39), std::string(39, 'n'));
  EXPECT_EQ(Value(block.nameEnd), 0);
  EXPECT_EQ(Value(block.tags[1022]), 't');
  EXPECT_EQ(Value(block.tagsEnd), 0);
  EXPECT_EQ(Value(block.peptide[126]), 'P');
  EXPECT_EQ(Value(block.peptideEnd), 0);
  // The charge minimum directly follows the peptide field, at 1320 + 128 = 1448, so a text running
  // over would have changed this 2.
  EXPECT_EQ(Value(block.chargeMin), 2);
}

// Mode 1 reads the low and high texts and ignores the exact one; mode 0 does the reverse. Limits
// are sorted, leading blanks are skipped, reading stops at the first character that is not part of
// the number ("4x" gives 4), empty text counts as 0 and a too large number becomes INT_MAX. An
// inactive count gives the open range whatever its texts say.
TEST(EngineConstraintBlock, CountRanges) {
  const struct {
    CountConstraint count;
    int32_t low, high;
  } cases[] = {
      {{true, 1, "12", "3", ""}, 3, 12},
      {{true, 1, "-2", "4x", ""}, -2, 4},
      {{true, 1, "", "", "9"}, 0, 0},
      {{true, 0, "1", "8", " 5 protons"}, 5, 5},
      {{true, 0, "", "", "99999999999"}, INT_MAX, INT_MAX},
      {{false, 0, "1", "2", "3"}, INT_MIN, INT_MAX},
  };
  for (const auto& c : cases) {
    SearchConstraints record;
    record.proton = c.count;
    EngineConstraintBlock block;
    ConstraintsToEngineBlock(7, record, block, nullptr);
    EXPECT_EQ(Value(block.protonMin), c.low) << c.count.low << " " << c.count.high << " " << c.count.exact;
    EXPECT_EQ(Value(block.protonMax), c.high);
  }
}

TEST(SearchConstraints, ActiveTest) {
  // Every use flag is on and the MW constraint is active with its initial range, which does not
  // count as a restriction. Later records copy this one, so a true result comes from what they
  // change.
  SearchConstraints mwOnly;
  mwOnly.useInLibrarySearch = mwOnly.useInFormulaSearch = mwOnly.useInMwSearch = mwOnly.useInAnyPeaksSearch = true;
  mwOnly.useInSequentialSearch = mwOnly.useInExactMassSearch = mwOnly.useInPrecursorSearch = true;
  mwOnly.mwActive = true;
  for (int32_t type = 0; type <= 13; ++type) EXPECT_FALSE(HasActiveConstraints(mwOnly, type, kValidRange)) << type;

  SearchConstraints narrowMw = mwOnly;
  narrowMw.mwMax = 300;
  EXPECT_TRUE(HasActiveConstraints(narrowMw, 8, kValidRange));
  EXPECT_TRUE(HasActiveConstraints(narrowMw, 11, kValidRange));
  EXPECT_FALSE(HasActiveConstraints(narrowMw, 2, kValidRange));
  EXPECT_FALSE(HasActiveConstraints(narrowMw, 4, kValidRange));
  EXPECT_FALSE(HasActiveConstraints(narrowMw, 3, kValidRange));  // no use flag for ID searches

  SearchConstraints elements = mwOnly;
  elements.elementsPresentActive = true;
  elements.elements = {"C"};
  // Formula searches get no element lists in the block, so an element list alone must not make
  // them count as constrained.
  EXPECT_FALSE(HasActiveConstraints(elements, 2, kValidRange));
  EXPECT_TRUE(HasActiveConstraints(elements, 4, kValidRange));

  SearchConstraints exact = mwOnly;
  exact.exactMassActive = true;
  EXPECT_TRUE(HasActiveConstraints(exact, 12, kValidRange));
  EXPECT_FALSE(HasActiveConstraints(exact, 4, kValidRange));
  // A refused mass window has no effect on the block, so an exact-mass constraint without an
  // accepted window is not reported as active.
  EXPECT_FALSE(HasActiveConstraints(exact, 12, FixedRange(false, 0, 0)));

  // A switched-on constraint with an empty text, list or bit set restricts nothing, so it counts
  // as inactive.
  SearchConstraints emptyTexts = mwOnly;
  emptyTexts.nameActive = emptyTexts.tagsActive = emptyTexts.peptideActive = emptyTexts.peaksActive = true;
  emptyTexts.otherDbActive = emptyTexts.instrumentActive = emptyTexts.precursorTypeActive = true;
  EXPECT_FALSE(HasActiveConstraints(emptyTexts, 8, kValidRange));
  emptyTexts.residue.active = true;  // a count constraint needs no text to be on
  EXPECT_TRUE(HasActiveConstraints(emptyTexts, 5, kValidRange));

  // Types 8 and 9 both follow the library flag. Type 7 stays active because another flag governs
  // it.
  SearchConstraints flagOff = Full();
  flagOff.useInLibrarySearch = false;
  EXPECT_FALSE(HasActiveConstraints(flagOff, 8, kValidRange));
  EXPECT_FALSE(HasActiveConstraints(flagOff, 9, kValidRange));
  EXPECT_TRUE(HasActiveConstraints(flagOff, 7, kValidRange));
}

TEST(SearchConstraints, Description) {
  SearchConstraints c = Full();
  // Full() leaves this flag off; without it the type 2 case below would give an empty description.
  c.useInFormulaSearch = true;
  // The expected strings fix the separators too: the first five labels end in a semicolon and a
  // space, the rest in a semicolon alone. The third and fourth arguments decide which later labels
  // appear: 6 with 0 leaves out Charge and Peptide specific, and 6 with 2 brings them back.
  EXPECT_EQ(DescribeSearchConstraints(c, 8, 1, 0, kValidRange),
            "MW; Name Fragment; Elements Value; Elements Present; Peaks; Other Database;Tags in Comment;Exact Mass;");
  EXPECT_EQ(DescribeSearchConstraints(c, 8, 7, 0, kValidRange),
            "MW; Name Fragment; Elements Value; Elements Present; Peaks; Other Database;Tags in Comment;Charge;"
            "Peptide specific;Instrument type;Precursor Type;Exact Mass;");
  EXPECT_EQ(DescribeSearchConstraints(c, 8, 6, 0, kValidRange),
            "MW; Name Fragment; Elements Value; Elements Present; Peaks; Other Database;Tags in Comment;"
            "Instrument type;Precursor Type;Exact Mass;");
  EXPECT_EQ(DescribeSearchConstraints(c, 8, 6, 2, kValidRange),
            "MW; Name Fragment; Elements Value; Elements Present; Peaks; Other Database;Tags in Comment;Charge;"
            "Peptide specific;Instrument type;Precursor Type;Exact Mass;");
  EXPECT_EQ(DescribeSearchConstraints(c, 2, 7, 0, kValidRange), "Name Fragment; Peaks; Other Database;Tags in Comment;");
  EXPECT_EQ(DescribeSearchConstraints(c, 4, 7, 0, kValidRange), "");  // not used for MW searches
  EXPECT_EQ(DescribeSearchConstraints(c, 8, 1, 0, FixedRange(false, 0, 0)),
            "MW; Name Fragment; Elements Value; Elements Present; Peaks; Other Database;Tags in Comment;");
}

TEST(SearchConstraints, EmptySectionAndInitialValues) {
  TestProfile tp;
  // Loading starts from a filled record, so equality below also proves that missing keys reset old
  // values instead of leaving them.
  SearchConstraints loaded = Full();
  LoadSearchConstraints(loaded, tp.profile());
  SearchConstraints expected;
  expected.peaksMode = 1;     // the profile default
  expected.proton.mode = 0;   // the initial value is 1, the profile default 0
  expected.exactMass.noElectronMass = false;
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(SearchConstraints{}.proton.mode, 1);
  EXPECT_EQ(SearchConstraints{}.peaksMode, 0);
}

TEST(SearchConstraints, ProfileRoundTripAndKeyNames) {
  TestProfile tp;
  SearchConstraints saved = Full();
  saved.exactMass.noElectronMass = false;
  ASSERT_TRUE(SaveSearchConstraints(saved, tp.profile()));
  SearchConstraints loaded;
  LoadSearchConstraints(loaded, tp.profile());
  EXPECT_EQ(loaded, saved);

  const std::string text = tp.Text();
  // These spellings are the stored format, including the double i in the first key, and changing
  // one would orphan settings already saved. Conditions pad the symbol to two characters, as in "C
  // = 6", a line feed in the tags is stored as a backslash and an n, and the proton texts are
  // saved as typed, without sorting. 8207 is 0x200F in decimal.
  for (const char* line : {"Sequentiial ON=1", "Precursor ON=1", "Exact MW ON=0", "Num Elements=4", "Elements3=Cl",
                           "Elements9=", "Compare Elements0=Cl> 2", "Compare Elements1=C = 6", "Compare Elements9=",
                           "Num AnyPeaks=2", "AnyPeaks1=65 10 50 R", "Tags=Ion_mode=P\\nInstrument=QTOF",
                           "Proton Hi=3", "ExMass Peaks=2", "Active Exact MW=1", "Precursor Type=8207"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(text.find("AnyPeaks2="), std::string::npos);  // only the present peaks

  // An empty list still writes its ten keys.
  TestProfile empty;
  ASSERT_TRUE(SaveSearchConstraints(SearchConstraints{}, empty.profile()));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(empty.profile().HasKey("Constraints", "Elements" + std::to_string(i))) << i;
}

TEST(SearchConstraints, LoadChecks) {
  TestProfile tp;
  // Bad entries are dropped one by one. Of the five conditions, an unknown symbol, an unknown
  // operator, a count of 100 and the wrongly cased CL go, leaving Cl< 99. Of the three peaks, one
  // has its low above its high and one has an unaccepted letter. An element count of 11, beyond
  // the ten slots, discards the whole list, even the valid first name.
  tp.SetText(
      "[Constraints]\r\nMINMW=-5\r\nMAXMW=2001\r\nMode Elements=2\r\nNum Elements=11\r\nElements0=C\r\n"
      "Num Compare Elements=5\r\nCompare Elements0=Xx= 3\r\nCompare Elements1=C ! 3\r\nCompare Elements2=C > 100\r\n"
      "Compare Elements3=Cl< 99\r\nCompare Elements4=CL> 1\r\nMode Peaks=2\r\nNum AnyPeaks=3\r\n"
      "AnyPeaks0=100 60 50 N\r\nAnyPeaks1=100 10 50 E\r\nAnyPeaks2=43 0 999 L\r\nProton Mode=2\r\nCharge Mode=1\r\n"
      "Tags=a\\nb\r\n");
  SearchConstraints c;
  LoadSearchConstraints(c, tp.profile());
  EXPECT_EQ(c.mwMin, 1);
  EXPECT_EQ(c.mwMax, 2000);
  EXPECT_EQ(c.elementsMode, 0);
  EXPECT_TRUE(c.elements.empty());
  ASSERT_EQ(c.elementCounts.size(), 1u);
  EXPECT_EQ(c.elementCounts[0], (ElementCondition{"Cl", u'<', 99}));
  EXPECT_EQ(c.peaksMode, 1);
  ASSERT_EQ(c.peaks.size(), 1u);
  EXPECT_EQ(c.peaks[0], (PeakConstraint{43, 0, 999, u'L'}));
  EXPECT_EQ(c.proton.mode, 0);
  EXPECT_EQ(c.charge.mode, 1);
  EXPECT_EQ(c.tags, "a\nb");

  // The record still holds a condition from the first load, so this shows that an excessive count
  // empties the list and does not keep the old one.
  tp.SetText("[Constraints]\r\nNum Compare Elements=11\r\nCompare Elements0=C > 1\r\n");
  LoadSearchConstraints(c, tp.profile());
  EXPECT_TRUE(c.elementCounts.empty());
}

TEST(SearchConstraints, ParsePeakConstraint) {
  const struct {
    const char* text;
    bool accepted;
    PeakConstraint peak;
  } cases[] = {
      {"100 10 50 N", true, {100, 10, 50, u'N'}},
      {"  0 0 1000   M", true, {0, 0, 1000, u'M'}},
      {"100 60 50 N", false, {}},
      {"100 10 1001 N", false, {}},
      {"2001 0 1 R", false, {}},
      {"100 10 50 E", false, {}},
      {"100 10 50", false, {}},
      {"100 x 50 N", false, {}},
  };
  for (const auto& c : cases) {
    // The recognisable start value shows that a refused text leaves the output untouched, even
    // when its first numbers were valid.
    PeakConstraint peak{7, 7, 7, u'L'};
    EXPECT_EQ(ParsePeakConstraint(c.text, peak), c.accepted) << c.text;
    EXPECT_EQ(peak, (c.accepted ? c.peak : PeakConstraint{7, 7, 7, u'L'})) << c.text;
  }
}

TEST(SearchConstraints, StreamRoundTrip) {
  const SearchConstraints written = Full();
  OutStream out;
  WriteConstraintsToStream(written, out);
  // Reading this value back afterwards proves that the reader consumed exactly the bytes the
  // writer produced, so data behind the constraints stays in step.
  out.WriteInt32(0x1234);  // whatever follows in the file
  InStream in(out.bytes());
  SearchConstraints read;
  ReadConstraintsFromStream(read, in);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(read, written);
  EXPECT_EQ(read.peaks[0].highIntensity, 1000);
  int32_t next = 0;
  EXPECT_TRUE(in.ReadInt32(next));
  EXPECT_EQ(next, 0x1234);

  // The first bytes: the seven use flags and the MW flag, then the range.
  EXPECT_EQ(out.bytes().substr(0, 16), std::string("\1\0\0\0\1\0\1\1\x32\0\0\0\xF4\1\0\0", 16));
}

TEST(SearchConstraints, StreamListsAreCutToTen) {
  SearchConstraints written = Full();
  // The lists grow to 16 elements, 14 conditions and 14 peaks. The cut must leave the stored
  // counts and entries in agreement, or the fields after the lists would be read from the wrong
  // place.
  for (int i = 0; i < 12; ++i) {
    written.elements.push_back("N");
    written.elementCounts.push_back({"N", u'<', i});
    written.peaks.push_back({i, 0, 10, u'M'});
  }
  OutStream out;
  WriteConstraintsToStream(written, out);
  InStream in(out.bytes());
  SearchConstraints read;
  ReadConstraintsFromStream(read, in);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(read.elements.size(), 10u);
  EXPECT_EQ(read.elementCounts.size(), 10u);
  EXPECT_EQ(read.peaks.size(), 10u);
  // The fields after the lists are still read from the right place.
  EXPECT_EQ(read.otherDbBits, 0x9);
  EXPECT_EQ(read.precursorTypeBits, 0x200F);
  EXPECT_EQ(read.exactMass, written.exactMass);
}

TEST(SearchConstraints, BrokenStreams) {
  OutStream out;
  WriteConstraintsToStream(Full(), out);
  std::string bytes = out.bytes();
  // The atom-count list starts after the element names: make its count negative.
  const size_t elementCountsAt = 8 + 8 + 1 + (4 + 7) + 1 + 1 + 4 + 4 + (4 + 1) * 3 + (4 + 2);
  // The sum above is 59. The name adds 4 + 7 because a length precedes its seven one-byte
  // characters, and the element names follow the same pattern. Reading the expected count of 2
  // first stops the test if the layout moves, before it damages some other field.
  int32_t count = 0;
  std::memcpy(&count, bytes.data() + elementCountsAt, 4);
  ASSERT_EQ(count, 2);
  const int32_t negative = -1;
  std::memcpy(bytes.data() + elementCountsAt, &negative, 4);
  InStream in(bytes);
  SearchConstraints read;
  ReadConstraintsFromStream(read, in);
  EXPECT_TRUE(in.failed());
  // Fields read before the damaged count keep their values, while the peaks behind it are not
  // reached. After a failure the record is therefore partly filled, and callers must check the
  // stream.
  EXPECT_EQ(read.elements, Full().elements);
  EXPECT_TRUE(read.peaks.empty());

  InStream failed(out.bytes());
  // The bytes here are valid, so the unchanged record shows that the reader respects a failure
  // that happened earlier.
  failed.SetFailed();
  SearchConstraints untouched;
  ReadConstraintsFromStream(untouched, failed);
  EXPECT_EQ(untouched, SearchConstraints{});
}

}  // namespace

}  // namespace tolvan
