// The rules of the option pages without a window: field checks, the library search page's
// sub-types, the constraint list, the mass fields, the formula history and the page sets.

#include <gtest/gtest.h>

#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/constraint_rows.h"
#include "tolvan/options_sheet/field_checks.h"
#include "tolvan/options_sheet/formula_history.h"
#include "tolvan/options_sheet/mass_field_checks.h"
#include "tolvan/options_sheet/peak_condition_editor.h"
#include "tolvan/options_sheet/search_subtypes.h"
#include "tolvan/options_sheet/sheet_pages.h"

namespace tolvan {

namespace {

// Folds a check into one number, with 0 for an accepted field. The tables below compare a single
// id per row, so a refusal whose id was 0 would read as acceptance.
unsigned IdOf(const FieldCheck& check) { return check ? check->id : 0; }

}  // namespace

// Text that does not parse as a whole number gives the integer prompt, while text that parses but
// falls outside 1 to 2000 gives the range prompt. 99999999999 is a whole number but does not fit
// an int32_t, so it lands in the first group and not in the second.
TEST(FieldChecks, IntegersNumbersAndTheirPrompts) {
  struct Case {
    const char* text;
    unsigned id;  // 0: accepted
    // Compared only for accepted rows; a refused row is compared with the sentinel set in the
    // loop.
    int32_t value;
  };
  const Case cases[] = {{"7", 0, 7},
                        {" 7 ", 0, 7},
                        {"-3", kPromptIntegerRange, 0},
                        {"", kPromptInteger, 0},
                        {"12a", kPromptInteger, 0},
                        {"1.5", kPromptInteger, 0},
                        {"5000", kPromptIntegerRange, 0},
                        {"0", kPromptIntegerRange, 0},
                        {"99999999999", kPromptInteger, 0}};
  for (const Case& c : cases) {
    // -99 lies outside 1 to 2000, so no accepted text could have written it.
    int32_t value = -99;
    EXPECT_EQ(IdOf(ReadIntegerField(c.text, 1, 2000, value)), c.id) << c.text;
    EXPECT_EQ(value, c.id == 0 ? c.value : -99) << "a refused text changes nothing: " << c.text;
  }
  int32_t any = 0;
  // The overload without limits takes the same -3 that the bounded one refuses, so the minus sign
  // itself is valid.
  EXPECT_FALSE(ReadIntegerField("-3", any));
  EXPECT_EQ(any, -3);
  const FieldCheck range = ReadIntegerField("2001", 1, 2000, any);
  // The following lines dereference the check and index its arguments, so the test has to stop
  // here if the field was accepted.
  ASSERT_TRUE(range);
  ASSERT_EQ(range->args.size(), 2u);
  // The prompt carries its limits as 64-bit integers, lower one first. std::get throws if the
  // variant holds another type, so the stored type is part of what is tested.
  EXPECT_EQ(std::get<int64_t>(range->args[0].value()), 1);
  EXPECT_EQ(std::get<int64_t>(range->args[1].value()), 2000);

  int32_t u = 0;
  // The unsigned reader has one prompt for both a negative number and text that is no number,
  // unlike the bounded integer reader above.
  EXPECT_EQ(IdOf(ReadUnsignedField("-5", u)), kPromptPositiveInteger);
  EXPECT_EQ(IdOf(ReadUnsignedField("abc", u)), kPromptPositiveInteger);
  EXPECT_EQ(IdOf(ReadUnsignedField("300", u)), 0u);
  EXPECT_EQ(u, 300);

  double d = 0;
  // The lower limit is inclusive: 0.00005 is refused and 0.00006, the limit itself, passes.
  EXPECT_EQ(IdOf(ReadNumberField("0.00005", 0.00006, 500, d)), kPromptNumberRange);
  EXPECT_EQ(IdOf(ReadNumberField("0.00006", 0.00006, 500, d)), 0u);
  EXPECT_DOUBLE_EQ(d, 0.00006);
  // The whole text must form the number. Reading as much as fits would take the 1 of "1e", and
  // "nan" is refused although C's strtod accepts it.
  EXPECT_EQ(IdOf(ReadNumberField("1e", d)), kPromptNumber);
  EXPECT_EQ(IdOf(ReadNumberField("nan", d)), kPromptNumber);
  // Too large for a double, or infinite as typed: no number.
  for (const char* text : {"1e999", "-1e999", "inf", "infinity"}) {
    EXPECT_EQ(IdOf(ReadNumberField(text, d)), kPromptNumber) << text;
  }
}

// The check rewrites its argument in place when the formula is valid, so H6C6 comes back as C6H6,
// carbon before hydrogen.
TEST(FieldChecks, FormulasAreNormalisedOrRefusedWithTheTextAsTyped) {
  std::string formula = "H6C6";
  EXPECT_FALSE(ValidateFormulaField(formula));
  EXPECT_EQ(formula, "C6H6");
  std::string empty;
  // An empty formula passes here. A place that requires one must refuse it itself, as
  // CheckSearchValueText does with 4015 for a blank formula value.
  EXPECT_FALSE(ValidateFormulaField(empty));
  std::string wrong = "C6Xx";
  const FieldCheck refused = ValidateFormulaField(wrong);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->id, 4015u);
  EXPECT_EQ(std::get<std::string>(refused->args.at(0).value()), "C6Xx");
  // Each C is a valid element symbol, so it is the size of the text that is refused, under the
  // same id as an unknown element.
  std::string tooLong(80, 'C');
  EXPECT_EQ(IdOf(ValidateFormulaField(tooLong)), 4015u);
}

// Every sub-type of both kinds: what choosing it enables and how the captions read.
TEST(SearchSubtypes, ControlsOfEverySubtype) {
  struct Case {
    int32_t type;
    bool identity, penalize, precursor, field;
    const char* group;
    const char* check;
    bool presearchMw;
  };
  // Types 0 to 2 have no precursor field, 3 to 5 take a nominal mass and 6 to 8 take an m/z. The
  // MW presearch is off just for the last three. The identity column cuts across these groups: 0,
  // 1, 6 and 7 belong to one kind, the other five to the second.
  const Case cases[] = {
      {0, true, true, false, false, "", "", true},
      {1, true, true, false, false, "", "", true},
      {2, false, false, false, false, "", "", true},
      {3, false, false, true, true, "Precursor MW", "Nom. Mass", true},
      {4, false, false, true, true, "Precursor MW", "Nom. Mass", true},
      {5, false, false, true, true, "Precursor Ion MW", "Nom. Mass", true},
      {6, true, false, true, true, "Precursor Ion m/z", "in spectrum", false},
      {7, true, false, true, true, "Precursor Ion m/z", "in spectrum", false},
      {8, false, false, true, true, "Precursor Ion m/z", "in spectrum", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IsIdentitySubtype(c.type), c.identity);
    // Each type must appear in the list of its own kind. Together with the sizes 4 and 5 checked
    // after the loop, this leaves no room for a duplicate or for a type of the other kind.
    bool listed = false;
    for (const SubtypeItem& item : SubtypesOfKind(c.identity)) listed = listed || item.type == c.type;
    EXPECT_TRUE(listed);
    const SubtypeControls controls = ControlsOfSubtype(c.type);
    EXPECT_EQ(controls.penalizeEnabled, c.penalize);
    EXPECT_EQ(controls.precursorEnabled, c.precursor);
    EXPECT_EQ(controls.precursorFieldWanted, c.field);
    EXPECT_EQ(controls.groupCaption, c.group);
    EXPECT_EQ(controls.checkCaption, c.check);
    EXPECT_EQ(controls.presearchMwEnabled, c.presearchMw);
  }
  EXPECT_TRUE(ControlsOfSubtype(-1).penalizeEnabled);  // nothing selected
  EXPECT_EQ(SubtypesOfKind(true).size(), 4u);
  EXPECT_EQ(SubtypesOfKind(false).size(), 5u);
  // The position matters as well as the text: this item must stay third in its list.
  EXPECT_EQ(SubtypesOfKind(false)[2].text, "Neutral Loss");
}

// One text field serves two members: types 3 to 5 read and write precursorMw as an integer, types
// 6 to 8 parentMass as a decimal number. The sub-type passed in decides which, so it has to match
// the one the text was typed for.
TEST(SearchSubtypes, PrecursorFieldStoreRules) {
  struct Case {
    int32_t type;
    const char* text;
    unsigned id;
    const char* placeholder;  // the %s of 4400
  };
  // For a nominal mass, blank text gives 4400, a number outside the range 4401, and text that is
  // no number the integer prompt. For an m/z, 3 is refused with 4405 and 3.01 passes. Type 1 has
  // no precursor field, so its 5000 gives no message.
  const Case cases[] = {
      {3, "", 4400, "Precursor MW"},  {4, " ", 4400, "Precursor MW"}, {5, "", 4400, "Precursor Ion MW"},
      {3, "0", 4401, nullptr},        {5, "2001", 4401, nullptr},     {4, "abc", kPromptInteger, nullptr},
      {4, "250", 0, nullptr},         {6, "3", 4405, nullptr},        {7, "3.01", 0, nullptr},
      {8, "x", kPromptNumber, nullptr}, {1, "5000", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "'");
    SearchOptions options;
    // 77 and 9 are typed in none of the rows, so a refused text that still wrote a member would
    // show up below.
    options.precursorMw = 77;
    options.parentMass = 9;
    const FieldCheck check = StorePrecursorField(c.type, c.text, options);
    EXPECT_EQ(IdOf(check), c.id);
    if (c.placeholder) {
      EXPECT_EQ(std::get<std::string>(check->args.at(0).value()), c.placeholder);
    }
    if (c.id != 0) {
      EXPECT_EQ(options.precursorMw, 77);
      EXPECT_EQ(options.parentMass, 9);
    }
  }
  SearchOptions options;
  EXPECT_FALSE(StorePrecursorField(1, "5000", options));
  EXPECT_EQ(options.precursorMw, 2000);  // clamped outside the precursor sub-types
  EXPECT_FALSE(StorePrecursorField(7, "3.01", options));
  EXPECT_DOUBLE_EQ(options.parentMass, 3.01);

  options.parentMass = 250.125;
  options.precursorMw = 180;
  // Loading must pick the same member as storing: type 6 shows parentMass and type 3 shows
  // precursorMw.
  EXPECT_EQ(PrecursorFieldText(6, options), "250.125");
  EXPECT_EQ(PrecursorFieldText(3, options), "180");
  StorePrecursorFieldOnSwitchOff(3, "91", options);
  EXPECT_EQ(options.precursorMw, 91);
  EXPECT_DOUBLE_EQ(options.parentMass, 250.125);  // the parent mass is not touched
  // Unreadable text becomes 0 on switching off. StorePrecursorField would refuse it and keep the
  // 250.125.
  StorePrecursorFieldOnSwitchOff(8, "junk", options);
  EXPECT_DOUBLE_EQ(options.parentMass, 0);
}

// Init loads the ticks from a record for one search type and returns the row to select. MW and
// exact mass exclude each other: ticking either one disables the other until it is unticked.
TEST(ConstraintRows, EnablesByTypeAndTheMwExactMassRule) {
  SearchConstraints c;
  ConstraintRows rows;
  EXPECT_EQ(rows.Init(kSearchLibrarySpectrum, c), kRowMw);  // nothing ticked: the first row
  rows.SetChecked(kRowMw, true);
  EXPECT_FALSE(rows.Enabled(kRowExactMass));
  EXPECT_EQ(rows.CountText(), "Selected:1");
  // Unticking MW is what makes the exact mass row available again for the tick that follows.
  rows.SetChecked(kRowMw, false);
  EXPECT_TRUE(rows.Enabled(kRowExactMass));
  rows.SetChecked(kRowExactMass, true);
  EXPECT_FALSE(rows.Checked(kRowMw));
  EXPECT_FALSE(rows.Enabled(kRowMw));

  c.peaksActive = true;
  c.elementCountsActive = true;
  c.mwActive = true;
  EXPECT_EQ(rows.Init(kSearchLibrarySpectrum, c), kRowMw);  // the first ticked row
  c.mwActive = false;
  EXPECT_EQ(rows.Init(kSearchLibrarySpectrum, c), kRowElementsValue);

  // Formula search: MW, exact mass and both element rows are off and not counted.
  c.mwActive = true;
  // The record's MW flag is set, but that row is off in a formula search. The selection then goes
  // to the name row, not on to the ticked peaks row.
  EXPECT_EQ(rows.Init(kSearchFormula, c), kRowName);
  for (int row : {kRowMw, kRowExactMass, kRowElementsValue, kRowElementsPresent}) EXPECT_FALSE(rows.Enabled(row));
  EXPECT_EQ(rows.Count(), 1);  // peaks only
  // With the same record, a nominal MW search gives the element rows back and keeps MW off, so the
  // count is 2: peaks and element values.
  EXPECT_EQ(rows.Init(kSearchNominalMw, c), kRowName);
  EXPECT_TRUE(rows.Enabled(kRowElementsValue));
  EXPECT_FALSE(rows.Enabled(kRowMw));
  EXPECT_EQ(rows.Count(), 2);

  rows.ClearAll();
  EXPECT_EQ(rows.Count(), 0);
  // StoreFlags works on a copy so that c keeps its contents for the comparison below. The MW flag
  // is cleared too, although its row was disabled for this type.
  SearchConstraints stored = c;
  rows.StoreFlags(stored);
  EXPECT_FALSE(stored.peaksActive);
  EXPECT_FALSE(stored.mwActive);
  EXPECT_EQ(stored.peaks, c.peaks);  // the contents stay
}

// A name fragment is trimmed, put in upper case and cut to 40 characters: 50 letters in, 40 out.
TEST(ConstraintRows, NameFragmentAndMwRangeAsStored) {
  EXPECT_EQ(StoredNameFragment("  benzene, methyl- "), "BENZENE, METHYL-");
  EXPECT_EQ(StoredNameFragment(std::string(50, 'a')), std::string(40, 'A'));
  SearchConstraints c;
  // Limits given in the wrong order are swapped, not refused: 300 and 200 are stored as 200 to
  // 300.
  StoreMwRange(300, 200, c);
  EXPECT_EQ(c.mwMin, 200);
  EXPECT_EQ(c.mwMax, 300);
  StoreMwRange(100, 5000, c);
  EXPECT_EQ(c.mwMax, 2000);
  // Each limit is clamped to 2000 by itself, so a range lying wholly above it shrinks to the
  // single value 2000.
  StoreMwRange(4000, 5000, c);
  EXPECT_EQ(c.mwMin, 2000);
  EXPECT_EQ(c.mwMax, 2000);
}

TEST(MassFieldChecks, ValuesUncertaintiesAndCharges) {
  struct Case {
    int32_t kind;
    const char* value;
    unsigned id;
    // Null means that the text is not compared afterwards; the refused rows use it.
    const char* stored;
  };
  // Accepted text is written back in its stored form: trimmed, and for a formula also normalised.
  // Masses and m/z values must be above zero and stand alone, so a unit after the number, an
  // overflowing exponent and non-ASCII bytes all give 742.
  const Case values[] = {{kValueMass, "0", 742, nullptr},        {kValueMz, "-1", 742, nullptr},
                         {kValueMass, "180.06", 0, "180.06"},    {kValueMz, " 301.1 ", 0, "301.1"},
                         {kValueFormula, " ", 4015, nullptr},    {kValueFormula, "Zz", 4015, nullptr},
                         {kValueFormula, " H12O6C6 ", 0, "C6H12O6"}, {kValueMass, "180 u", 742, nullptr},
                         {kValueMass, "1e999", 742, nullptr},   {kValueMz, "\xef\xbc\x91\xef\xbc\x98\xef\xbc\x90", 742, nullptr}};
  for (const Case& c : values) {
    std::string text = c.value;
    EXPECT_EQ(IdOf(CheckSearchValueText(c.kind, text)), c.id) << c.value;
    if (c.stored) {
      EXPECT_EQ(text, c.stored);
    }
  }
  // A blank uncertainty is allowed, unlike a blank search value, and so is 0. A negative number or
  // one with its unit typed behind it gives 738.
  const std::pair<const char*, unsigned> tolerances[] = {{"", 0}, {"  ", 0}, {"0", 0}, {"5", 0}, {"-1", 738}, {"5 ppm", 738}};
  for (const auto& [text, id] : tolerances) {
    std::string t = text;
    EXPECT_EQ(IdOf(CheckUncertaintyText(t)), id) << text;
  }
  std::string gain = " H2O";
  EXPECT_FALSE(CheckGainFormulaText(kValueMass, gain));
  EXPECT_EQ(gain, "H2O");
  std::string badGain = "Qq";
  EXPECT_EQ(IdOf(CheckGainFormulaText(kValueMz, badGain)), 4015u);
  EXPECT_FALSE(CheckGainFormulaText(kValueFormula, badGain));  // not used for a formula
  // The first argument says whether the charge counts at all. Only then is 0 refused, and a
  // negative charge is as good as a positive one.
  EXPECT_EQ(IdOf(CheckCharge(true, 0)), 739u);
  EXPECT_FALSE(CheckCharge(false, 0));
  EXPECT_FALSE(CheckCharge(true, -2));
}

// The argument is the units index, and both limits change with it. The ignore tolerance may be 0,
// while the search tolerance has a lower limit above zero in either unit.
TEST(MassFieldChecks, TolerancesByUnitsAndMzLimits) {
  EXPECT_DOUBLE_EQ(SearchToleranceRange(0).lo, 0.00006);
  EXPECT_DOUBLE_EQ(SearchToleranceRange(0).hi, 500);
  EXPECT_DOUBLE_EQ(SearchToleranceRange(1).lo, 0.015);
  EXPECT_DOUBLE_EQ(SearchToleranceRange(1).hi, 100000);
  EXPECT_DOUBLE_EQ(IgnoreToleranceRange(0).lo, 0);
  EXPECT_DOUBLE_EQ(IgnoreToleranceRange(1).hi, 100000);
  SearchOptions o;
  o.minMz = 100;
  o.maxMz = 50;
  EXPECT_EQ(IdOf(CheckMzLimits(o)), 4048u);
  // Without the special meaning of 0, the lower limit of 100 would lie above it and be refused
  // just like the 50 before.
  o.maxMz = 0;  // no upper limit
  EXPECT_FALSE(CheckMzLimits(o));
  o.maxMz = 100;
  EXPECT_FALSE(CheckMzLimits(o));
}

// Settle moves a typed formula to the front of the list, or fills an empty text with the last
// formula used. Remember is what sets that last formula; settling alone does not change it.
TEST(FormulaHistory, MostRecentFirstCaseInsensitiveAndForgottenOnCancel) {
  FormulaHistory history;
  std::string formula = "C6H6";
  history.Settle(formula);
  history.Remember(formula);
  std::string next = "C7H8";
  history.Settle(next);
  std::string again = "c6h6";
  history.Settle(again);
  // c6h6 replaces C6H6 instead of joining it, since entries are compared without case, and the
  // newest spelling is the one kept.
  EXPECT_EQ(history.Entries(), (std::vector<std::string>{"c6h6", "C7H8"}));
  std::string empty;
  history.Settle(empty);
  // The fill comes from Remember, hence the capitals, and not from c6h6 at the front of the list.
  EXPECT_EQ(empty, "C6H6");  // the last formula used
  // Forget empties the caller's text along with the remembered formula, so the next Settle finds
  // nothing to fill in.
  history.Forget(empty);
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(history.LastUsed().empty());
  std::string still;
  history.Settle(still);
  EXPECT_TRUE(still.empty());
}

TEST(SheetPages, PageSetsTitlesAndFlags) {
  struct Case {
    int32_t type;
    const char* title;
    std::vector<OptionPageId> pages;
    // The page in front at the start, which need not be the leftmost: types 2, 4 and 7 open on
    // Constraints, the last of their pages.
    OptionPageId first;
    const char* ok;
  };
  using P = OptionPageId;
  const Case cases[] = {
      {2, "Formula Search", {P::Formula, P::Constraints}, P::Constraints, "Search"},
      {4, "MW (Nominal Mass) Search", {P::Mw, P::Constraints}, P::Constraints, "Search"},
      {5, "Any Peaks Search", {P::Peak, P::Libraries, P::Constraints}, P::Peak, "Search"},
      {7, "Sequential Search", {P::Sequential, P::Constraints}, P::Constraints, "Search"},
      {8, "Library Search Options",
       {P::Search, P::Msms, P::Libraries, P::Automation, P::Limits, P::Constraints, P::Ri}, P::Search, "OK"},
      {11, "Exact Mass Search", {P::ExactMass, P::Libraries, P::Constraints}, P::ExactMass, "OK"},
      {12, "Precursor Search", {P::Precursor, P::Libraries, P::Constraints}, P::Precursor, "OK"},
  };
  for (const Case& c : cases) {
    const SheetPageSet set = PageSetOfSearchType(c.type);
    EXPECT_EQ(set.title, c.title);
    EXPECT_EQ(set.pages, c.pages);
    EXPECT_EQ(set.first, c.first);
    EXPECT_EQ(set.okText, c.ok);
  }
  // These types have no sheet of their own; the empty page list is how a caller can tell.
  for (int32_t type : {3, 6, 9, 10}) EXPECT_TRUE(PageSetOfSearchType(type).pages.empty());

  // Each type's pages edit its own flag only.
  const std::pair<int32_t, bool SearchConstraints::*> flags[] = {
      {2, &SearchConstraints::useInFormulaSearch},   {4, &SearchConstraints::useInMwSearch},
      {5, &SearchConstraints::useInAnyPeaksSearch},  {7, &SearchConstraints::useInSequentialSearch},
      {8, &SearchConstraints::useInLibrarySearch},   {9, &SearchConstraints::useInLibrarySearch},
      {11, &SearchConstraints::useInExactMassSearch}, {12, &SearchConstraints::useInPrecursorSearch}};
  for (const auto& [type, member] : flags) {
    SearchConstraints c;
    // Comparing addresses shows that the result points into the record passed in, so writing
    // through it changes that record. For a type without a flag it is null, as checked below.
    EXPECT_EQ(UseConstraintsFlag(c, type), &(c.*member)) << type;
  }
  SearchConstraints c;
  EXPECT_EQ(UseConstraintsFlag(c, 3), nullptr);
  EXPECT_EQ(PageHelpContext(P::Precursor), 1174);
  EXPECT_EQ(PageCaption(P::Ri), "RI (GC)");
}

// The condition editor of the Any Peaks page: each type's limits and the field refused first.
TEST(PeakConditionEditor, FieldRefusedFirstByType) {
  struct Case {
    char16_t kind;
    PeakEditorText text;
    PeakEditorField refused;
  };
  // The limits depend on the type. L takes an m/z from 0 to 64, while N refuses 0. N also refuses
  // an intensity-from of 0, which A accepts. The upper intensity is 16 for R and 100 for N, and it
  // may not lie below the lower one: 50 to 40 is refused at To.
  const Case cases[] = {
      {u'L', {"65", "1", "100"}, PeakEditorField::Mz},
      {u'L', {"64", "1", "100"}, PeakEditorField::None},
      {u'L', {"", "1", "100"}, PeakEditorField::None},  // an empty m/z counts as 0
      {u'N', {"0", "1", "100"}, PeakEditorField::Mz},
      {u'N', {"77", "0", "100"}, PeakEditorField::From},
      {u'N', {"77", "50", "40"}, PeakEditorField::To},
      {u'N', {"77", "50", "101"}, PeakEditorField::To},
      {u'R', {"77", "1", "16"}, PeakEditorField::None},
      {u'R', {"77", "1", "17"}, PeakEditorField::To},
      {u'E', {"", "", "100"}, PeakEditorField::Mz},    // the value text must be given
      {u'E', {"C6H6", "", "100"}, PeakEditorField::None},  // an empty intensity-from counts as 0
      {u'A', {"301.14", "0", "0"}, PeakEditorField::None},
      {u'D', {"H2O", "5", "4"}, PeakEditorField::To},
  };
  for (const Case& c : cases) {
    const int index = PeakTypeIndex(c.kind);
    // PeakTypeIndex gives -1 for an unknown kind, which the cast to size_t would turn into a huge
    // index.
    ASSERT_GE(index, 0);
    EXPECT_EQ(FirstRefusedField(PeakTypes()[static_cast<size_t>(index)], c.text), c.refused)
        << static_cast<char>(c.kind) << " " << c.text.mz << " " << c.text.from << " " << c.text.to;
  }
  EXPECT_EQ(PeakTypeIndex(u'X'), -1);
  // The width is the number of digits in the type's largest intensity: two for 16, three for 100.
  EXPECT_EQ(IntensityWidth(PeakTypes()[2]), 2);  // Rank: 16
  EXPECT_EQ(IntensityWidth(PeakTypes()[0]), 3);
  EXPECT_EQ(ValueKindsOfGroup(PeakTypeGroup::AccurateMz).size(), 4u);
}

// A hint stays empty until the fields before it hold acceptable values, and an accepted From
// becomes the lower limit named in the hint for To: 3 gives "from 3 to 16". The second argument
// selects the value kind, which turns the m/z hint into one for a formula.
TEST(PeakConditionEditor, HintsFollowTheFieldsBefore) {
  const PeakType& rank = PeakTypes()[2];
  const PeakType& exact = PeakTypes()[4];
  EXPECT_EQ(PeakEditorHint(rank, 0, PeakEditorField::Mz, {}), "Enter mass between 1 and 2000");
  EXPECT_EQ(PeakEditorHint(exact, 2, PeakEditorField::Mz, {}), "Enter chemical formula");
  EXPECT_EQ(PeakEditorHint(rank, 0, PeakEditorField::From, {"", "", ""}), "");  // m/z 0 does not fit
  EXPECT_EQ(PeakEditorHint(rank, 0, PeakEditorField::From, {"77", "", ""}), "Enter Rank (1=largest) to 16");
  EXPECT_EQ(PeakEditorHint(rank, 0, PeakEditorField::To, {"77", "3", ""}), "Enter Rank from 3 to 16");
  EXPECT_EQ(PeakEditorHint(PeakTypes()[0], 0, PeakEditorField::To, {"77", "20", ""}),
            "Enter between 20% and 100% of base peak");
}

TEST(PeakConditionEditor, NothingToSearchAndTooManyHits) {
  AnyPeaksOptions options;
  EXPECT_EQ(IdOf(CheckAnyPeaksSearch(options, {})), 4017u);
  options.conditions.resize(3);
  options.minMatched = 0;
  // Three conditions exist, but requiring none of them to match leaves as little to search for as
  // having no condition, so the id is the same.
  EXPECT_EQ(IdOf(CheckAnyPeaksSearch(options, {9000, 5000, 1000})), 4017u);
  options.minMatched = 3;
  // The count for three matches would be the third element, and the list has only two.
  EXPECT_FALSE(CheckAnyPeaksSearch(options, {9000, 5000})) << "not counted: nothing to refuse";

  // The spectra meeting at least 1, 2 and 3 of the conditions m/z 43, 41 and 27 (5 to 100 %)
  // in the EI and tandem libraries of the first run: only the required number's count is
  // compared with the 6000 a search returns, whatever the counts of more or fewer.
  const std::vector<int32_t> meeting = {11490, 5070, 1790};
  struct Case {
    int32_t required;
    std::vector<int32_t> meeting;
    bool refused;
  };
  // The count used is the element at required minus 1. With 1 required, 11490 is over 6000 and
  // refused; with 2, 5070 passes although 11490 stands before it. The last two rows fix the edge:
  // 6001 is refused and 6000 passes.
  for (const Case& c : {Case{1, meeting, true}, Case{2, meeting, false}, Case{3, meeting, false},
                        Case{2, {9000, 6001, 1000}, true}, Case{2, {9000, 6000, 5999}, false}}) {
    SCOPED_TRACE(c.required);
    options.minMatched = c.required;
    const FieldCheck check = CheckAnyPeaksSearch(options, c.meeting);
    EXPECT_EQ(check.has_value(), c.refused);
    if (c.refused) {
      EXPECT_EQ(IdOf(check), 4016u);
    }
  }
}

}  // namespace tolvan
