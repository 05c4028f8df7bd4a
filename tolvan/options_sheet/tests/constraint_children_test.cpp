// The rules of the Constraints page's list editors without a window: peaks in absolute and
// relative mode, element-count rows, the elements-present text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvan/options_sheet/constraint_children.h"

namespace tolvan {

namespace {

using Field = PeakListEditor::Field;
// Type numbers as the editor takes them and as OfferedTypes returns them. A stored peak holds a
// letter instead: the tests below read back N for 0, L for 1 and R for 2.
constexpr int kNormal = 0, kLoss = 1, kRank = 2, kMaxmass = 3;

// An empty editor in relative mode. The mode is set before any peak goes in, because a mode change
// empties the list.
PeakListEditor Relative() {
  PeakListEditor editor;
  editor.SetAbsolute(false);
  return editor;
}

}  // namespace

// Each case gets a fresh editor, so its bounds depend only on the mode, the type and the number of
// peaks accepted before it.
TEST(PeakListEditor, FieldChecksByModeAndPosition) {
  struct Case {
    const char* what;
    bool absolute;
    // Matters in relative mode: with 0 the case is the first peak, with its own bounds; with 1 it
    // is a later peak, measured against the first.
    int peaksBefore;  // Normal peaks already listed
    int type;
    const char *mz, *from, *to;
    // The first field that fails, in the order m/z, From, To; None when the peak is accepted.
    Field refused;
  };
  // In absolute mode From may be 0 and To ends at 100. The first relative peak needs a From of at
  // least 1. A later one may start at 0 and reach 1000, but its To may not be 0, and for Maxmass
  // it still ends at 100. Rank counts from 1 to 16 instead of percentages.
  const Case cases[] = {
      {"absolute Normal 0..100", true, 0, kNormal, "77", "0", "100", Field::None},
      {"absolute From above 100", true, 0, kNormal, "77", "101", "101", Field::From},
      {"To below From", true, 0, kNormal, "77", "50", "40", Field::To},
      {"To above 100", true, 0, kNormal, "77", "50", "101", Field::To},
      {"Normal m/z 0", true, 0, kNormal, "0", "0", "100", Field::Mz},
      {"Loss m/z 0", true, 0, kLoss, "0", "0", "100", Field::None},
      {"m/z above 2000", true, 0, kNormal, "2001", "0", "100", Field::Mz},
      {"empty m/z", true, 0, kNormal, "", "0", "100", Field::Mz},
      {"empty From", true, 0, kNormal, "77", "", "100", Field::From},
      {"empty To", true, 0, kNormal, "77", "10", "", Field::To},
      {"overflowing m/z", true, 0, kNormal, "99999999999", "0", "100", Field::Mz},
      {"negative From", true, 0, kNormal, "77", "-5", "100", Field::From},
      {"non-ASCII digits", true, 0, kNormal, "\xef\xbc\x97\xef\xbc\x97", "0", "100", Field::Mz},
      {"Rank 1..16", true, 0, kRank, "77", "1", "16", Field::None},
      {"Rank 0", true, 0, kRank, "77", "0", "3", Field::From},
      {"Rank 17", true, 0, kRank, "77", "1", "17", Field::To},
      {"relative first From 0", false, 0, kNormal, "77", "0", "100", Field::From},
      {"relative first 1..100", false, 0, kNormal, "77", "1", "100", Field::None},
      {"relative first To 101", false, 0, kNormal, "77", "1", "101", Field::To},
      {"relative second From 0 To 0", false, 1, kNormal, "51", "0", "0", Field::To},
      {"relative second From 0 To 1000", false, 1, kNormal, "51", "0", "1000", Field::None},
      {"relative second To 1001", false, 1, kNormal, "51", "0", "1001", Field::To},
      {"relative second Maxmass To 101", false, 1, kMaxmass, "200", "0", "101", Field::To},
      {"relative second Maxmass To 100", false, 1, kMaxmass, "200", "0", "100", Field::None},
  };
  for (const Case& c : cases) {
    PeakListEditor editor;
    editor.SetAbsolute(c.absolute);
    // 77 with 50..100 is valid in both modes, so this preparation holds for each case.
    for (int i = 0; i < c.peaksBefore; ++i) ASSERT_EQ(editor.Accept(kNormal, "77", "50", "100"), Field::None);
    // Check runs before Accept because an accepted peak changes the bounds: after the first
    // relative peak, the same input would be judged as a later one.
    EXPECT_EQ(editor.Check(c.type, c.mz, c.from, c.to), c.refused) << c.what;
    const size_t before = editor.Rows().size();
    EXPECT_EQ(editor.Accept(c.type, c.mz, c.from, c.to), c.refused) << c.what;
    // A refused peak must leave the list as long as it was; an accepted one adds a single row.
    EXPECT_EQ(editor.Rows().size(), before + (c.refused == Field::None ? 1 : 0)) << c.what;
  }
}

// Prompt gets the texts of the fields before the one asked about, and names the range that is
// still open to it. It stays empty when one of those earlier fields is already out of range.
TEST(PeakListEditor, PromptsFollowTheTypeAndTheFieldsBefore) {
  PeakListEditor absolute;
  EXPECT_EQ(absolute.Prompt(Field::Mz, kLoss, "", ""), "Enter mass between 0 and 2000");
  EXPECT_EQ(absolute.Prompt(Field::From, kNormal, "77", ""), "Enter between 0% and 100% of base peak");
  EXPECT_EQ(absolute.Prompt(Field::From, kNormal, "0", ""), "") << "the m/z is refused first";
  // The From typed becomes the lower end of To: 20 gives 20% to 100%.
  EXPECT_EQ(absolute.Prompt(Field::To, kNormal, "77", "20"), "Enter between 20% and 100% of base peak");
  EXPECT_EQ(absolute.Prompt(Field::From, kRank, "77", ""), "Enter Rank (1=largest) to 16");
  EXPECT_EQ(absolute.Prompt(Field::To, kRank, "77", "2"), "Enter Rank from 2 to 16");
  // A From of 500 is beyond the absolute limit of 100, so there is no range left to offer for To.
  EXPECT_EQ(absolute.Prompt(Field::To, kNormal, "77", "500"), "");

  PeakListEditor relative = Relative();
  EXPECT_EQ(relative.Prompt(Field::From, kNormal, "77", ""), "Enter between 1% and 100% of base peak");
  ASSERT_EQ(relative.Accept(kNormal, "77", "50", "100"), Field::None);
  EXPECT_EQ(relative.Prompt(Field::From, kNormal, "51", ""), "Enter 0% to 1000% of first peak");
  // With From 0 the lower end of To is 1, not 0, in step with the refusal of 0 to 0 in the field
  // checks.
  EXPECT_EQ(relative.Prompt(Field::To, kNormal, "51", "0"), "Enter 1% to 1000% of first peak");
}

// Later rows are percentages of row 0, so in relative mode that row can be replaced but not
// removed.
TEST(PeakListEditor, RelativeModeKeepsItsFirstPeak) {
  PeakListEditor editor = Relative();
  EXPECT_EQ(editor.OfferedTypes(), (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(editor.Accept(kRank, "77", "1", "1"), Field::None);
  ASSERT_EQ(editor.Accept(kNormal, "51", "10", "500"), Field::None);
  ASSERT_EQ(editor.Accept(kLoss, "15", "0", "200"), Field::None);
  EXPECT_EQ(editor.OfferedTypes(), (std::vector<int>{0, 1})) << "after the first peak only Normal and Loss";
  // One protected row refuses the whole selection: row 2 alone could go, but not together with row
  // 0.
  EXPECT_FALSE(editor.CanDelete({0, 2}));
  EXPECT_TRUE(editor.CanDelete({2, 1}));

  // Taking back row 2 removes it; taking back row 0 keeps it until it is replaced.
  EXPECT_EQ(editor.TakeBack(2), (PeakConstraint{15, 0, 200, u'L'}));
  EXPECT_EQ(editor.Rows().size(), 2u);
  EXPECT_EQ(editor.OfferedTypes(), (std::vector<int>{0, 1}));
  // The values go back to the fields while the row stays in the list, so the rows after it keep
  // their reference. The editor is now in a state where the next Accept replaces row 0.
  EXPECT_EQ(editor.TakeBack(0), (PeakConstraint{77, 1, 1, u'R'}));
  EXPECT_TRUE(editor.EditingFirst());
  EXPECT_EQ(editor.Rows().size(), 2u);
  EXPECT_EQ(editor.OfferedTypes(), (std::vector<int>{0, 1, 2, 3}));
  // From 0 would pass for a later peak. Here the limits of 1 to 100 apply although another peak is
  // listed, since row 0 is being edited.
  EXPECT_EQ(editor.Check(kNormal, "91", "0", "100"), Field::From) << "the first peak's own bounds";
  ASSERT_EQ(editor.Accept(kNormal, "91", "20", "100"), Field::None);
  EXPECT_FALSE(editor.EditingFirst());
  // The new peak took the place of 77 instead of going to the end, and 51 kept its 10 to 500.
  EXPECT_EQ(editor.Rows(), (std::vector<PeakConstraint>{{91, 20, 100, u'N'}, {51, 10, 500, u'N'}}));

  editor.SetAbsolute(true);  // a mode change starts again
  EXPECT_TRUE(editor.Rows().empty());
  // The ban on row 0 belongs to relative mode; in absolute mode the answer is yes, here even with
  // an empty list.
  EXPECT_TRUE(editor.CanDelete({0}));
}

// The editor itself accepts more than ten peaks. The cut comes in Store, which returns true when
// it dropped some.
TEST(PeakListEditor, StoresTheFirstTenAndTheMode) {
  SearchConstraints c;
  PeakListEditor editor = Relative();
  // 100 to 110 makes eleven peaks. The range 1..100 suits both the first relative peak and the
  // later ones.
  for (int mz = 100; mz < 111; ++mz) ASSERT_EQ(editor.Accept(kNormal, std::to_string(mz), "1", "100"), Field::None);
  EXPECT_TRUE(editor.Store(c)) << "eleven peaks: the caller warns";
  ASSERT_EQ(c.peaks.size(), 10u);
  EXPECT_EQ(c.peaks.front().mz, 100);
  // The cut takes the end of the list: 110 is dropped and 109 is the last kept.
  EXPECT_EQ(c.peaks.back().mz, 109);
  EXPECT_EQ(c.peaksMode, 1) << "relative to the first peak";

  PeakListEditor reopened;
  reopened.Load(c);
  EXPECT_FALSE(reopened.Absolute());
  EXPECT_EQ(reopened.OfferedTypes(), (std::vector<int>{0, 1})) << "opened with stored peaks";
  c.peaksMode = 0;
  // Load takes the mode from the record and replaces what the editor held. Store then returns
  // false, because the ten peaks fit.
  reopened.Load(c);
  EXPECT_TRUE(reopened.Absolute());
  EXPECT_FALSE(reopened.Store(c));
  EXPECT_EQ(c.peaksMode, 0);
}

// A row is symbol, tab, operator, tab, count, and parsing gives back the condition it was made
// from.
TEST(ElementCountRows, RoundTripAndRefusals) {
  const ElementCondition cl{"Cl", u'>', 2};
  EXPECT_EQ(ElementCountRow(cl), "Cl\t>\t2");
  EXPECT_EQ(ParseElementCountRow("Cl\t>\t2"), cl);
  EXPECT_EQ(ParseElementCountRow("C\t=\t12"), (ElementCondition{"C", u'=', 12}));
  // Missing parts, an unknown symbol or operator, a count of 100 or below 0, trailing characters
  // after the count and a non-ASCII symbol are each refused.
  for (const char* bad : {"", "Cl", "Cl\t>", "Cl\t>\t", "Xx\t>\t2", "Cl\t!\t2", "Cl\t>\t100", "Cl\t>\t-1",
                          "Cl\t>\t2x", "\xc3\x84\t>\t2"}) {
    EXPECT_FALSE(ParseElementCountRow(bad)) << bad;
  }
  std::vector<std::string> rows;
  // Counts 0 to 10 make eleven rows, so a last stored count of 9 shows that the final row was
  // dropped.
  for (int i = 0; i < 11; ++i) rows.push_back("C\t>\t" + std::to_string(i));
  SearchConstraints c;
  EXPECT_TRUE(StoreElementCountRows(rows, c));
  ASSERT_EQ(c.elementCounts.size(), 10u);
  EXPECT_EQ(c.elementCounts.back().count, 9);
}

// Spaces, commas, semicolons and dots separate tokens, and letter case is put right: cl and CL
// both become Cl.
TEST(ElementList, TokensSeparatorsCaseAndRefusals) {
  struct Case {
    const char* text;
    std::vector<std::string> symbols;
    const char* refused;  // the token error 4009 names, nullptr when accepted
  };
  // A run of separators counts as one, and repeated symbols are kept. A refusal names the whole
  // token as typed, so C1 is not reduced to its bad character, and good tokens before it do not
  // save the list.
  const Case cases[] = {
      {"c, h;O.n", {"C", "H", "O", "N"}, nullptr},
      {"  ,;.C H O", {"C", "H", "O"}, nullptr},
      {"cl CL Cl", {"Cl", "Cl", "Cl"}, nullptr},
      {"C,H,O only", {}, "only"},
      {"C Xx", {}, "Xx"},
      {"", {}, nullptr},
      {"C\xc3\xa9", {}, "C\xc3\xa9"},
      {"C1", {}, "C1"},
  };
  for (const Case& c : cases) {
    // The marker tells a list that was replaced from one left alone: accepted empty text must
    // clear it, a refusal must not.
    std::vector<std::string> symbols{"untouched"};
    const FieldCheck check = ParseElementList(c.text, symbols);
    if (c.refused == nullptr) {
      EXPECT_FALSE(check) << c.text;
      EXPECT_EQ(symbols, c.symbols) << c.text;
    } else {
      ASSERT_TRUE(check) << c.text;
      EXPECT_EQ(check->id, kInvalidElement);
      EXPECT_EQ(std::get<std::string>(check->args.at(0).value()), c.refused);
      EXPECT_EQ(symbols, std::vector<std::string>{"untouched"}) << "a refusal changes nothing";
    }
  }
  // Each symbol is followed by a space, the last one too.
  EXPECT_EQ(ElementListText({"C", "H", "O"}), "C H O ");
  SearchConstraints record;
  std::vector<std::string> twelve(12, "C");
  // Twelve symbols are over the limit of ten, so the result is true, as with the other stores.
  EXPECT_TRUE(StoreElementList(twelve, record));
  EXPECT_EQ(record.elements.size(), 10u);
}

// Boxes and bit masks are converted both ways. Reading and writing are not exact inverses: one bit
// can tick a box that writes several.
TEST(TypeBitBoxes, InstrumentAndPrecursorTypes) {
  // Unspecified and Other (any bit from 0x40 up).
  EXPECT_EQ(BoxesTicked(InstrumentTypeBoxes(), 0x41),
            (std::vector<bool>{true, false, false, false, false, false, true}));
  EXPECT_EQ(BitsOf(InstrumentTypeBoxes(), {false, true, false, false, false, false, false}), 0x02);
  // Ticking Other writes each bit from 0x40 up, while 0x40 alone was enough to tick it above. The
  // cast is needed because the mask does not fit a positive int32_t.
  EXPECT_EQ(BitsOf(InstrumentTypeBoxes(), {false, false, false, false, false, false, true}),
            static_cast<int32_t>(0xFFFFFFC0u));
  EXPECT_EQ(BitsOf(OtherDbBoxes(), BoxesTicked(OtherDbBoxes(), 0x1FF)), 0x1FF);

  struct Case {
    int32_t stored;
    std::vector<bool> ticked;
    int32_t saved;
  };
  // Saving writes the full group of a ticked box and 0x2000 with it: 0x1 ticks the first box,
  // whose group is 0xF, so 0x200F is saved. The last box differs, as a part of its bits ticks
  // nothing: 0x7000 falls back to 0x2000.
  const Case cases[] = {
      {0x2000, {false, false, false, false, false}, 0x2000},  // nothing ticked
      {0x0, {false, false, false, false, false}, 0x2000},
      {0x1, {true, false, false, false, false}, 0x200F},
      {0x10, {false, true, false, false, false}, 0x2030},
      {0xC0, {false, false, true, true, false}, 0x20C0},
      {0xF00F, {true, false, false, false, true}, 0xF00F},
      {0x7000, {false, false, false, false, false}, 0x2000},  // MSn needs all four bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrecursorBoxesTicked(c.stored), c.ticked) << c.stored;
    EXPECT_EQ(PrecursorBitsOf(c.ticked), c.saved) << c.stored;
  }
}

}  // namespace tolvan
