// The sheet's protocol and every page's fields, typed, tabbed away from and confirmed as a
// user does.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/formula_history.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

using P = OptionPageId;

// Each Open puts a new sheet behind the sheet pointer, so a widget fetched from the previous one
// must not be used after it.
TEST_F(SheetTest, TabsTitlesAndOkTextByType) {
  Open(kSearchLibrarySpectrum);
  EXPECT_EQ(sheet->windowTitle(), "Library Search Options");
  QStringList tabs;
  for (int i = 0; i < sheet->Tabs()->count(); ++i) tabs << sheet->Tabs()->tabText(i);
  EXPECT_EQ(tabs, (QStringList{"Search", "MS/MS", "Libraries", "Automation", "Limits", "Constraints", "RI (GC)"}));
  EXPECT_EQ(sheet->CurrentPage()->Id(), P::Search);
  EXPECT_EQ(sheet->Buttons()->button(QDialogButtonBox::Ok)->text(), "OK");

  Open(kSearchFormula);
  // The tab text can differ from the page's role: the leftmost tab of a formula search reads
  // "Options".
  EXPECT_EQ(sheet->Tabs()->tabText(0), "Options");
  EXPECT_EQ(sheet->CurrentPage()->Id(), P::Constraints);  // with the Formula tab to its left
  EXPECT_EQ(sheet->Buttons()->button(QDialogButtonBox::Ok)->text(), "Search");

  for (int32_t type : {kSearchExactMass, kSearchPrecursorMz}) {
    Open(type);
    EXPECT_EQ(sheet->Tabs()->tabText(1), "Libraries");
    EXPECT_EQ(sheet->Buttons()->button(QDialogButtonBox::Ok)->text(), "OK");
  }
}

// A page's fields are checked and stored only if the page was shown. Otherwise a value from a
// profile that lies outside a page's range would block OK on a page the user never opened.
TEST_F(SheetTest, PagesLoadWhenShownAndOnlyShownPagesStore) {
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) {
    r.options.hitsToPrint = 5000;  // outside the Automation page's range, as a profile may hold it
    r.options.precursorTolerance = 2.5;
  });
  // The MS/MS page shows the record filled after construction.
  ClickTab(P::Msms);
  EXPECT_EQ(Named<QLineEdit>(Page(P::Msms), "precursorTolerance")->text(), "2.5");
  ClickOk();
  ASSERT_TRUE(Accepted());
  // Had the page been checked, 5000 would have been refused: the cases below show 1001 giving
  // message 61714 in this field.
  EXPECT_EQ(sheet->records.options.hitsToPrint, 5000);  // the Automation page was never shown
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(SheetTest, CancelLeavesEveryRecordAndHelpNamesThePageInFront) {
  Open(kSearchLibrarySpectrum);
  const SheetRecords before = sheet->records;
  std::vector<int32_t> helped;
  // The context number is taken from the page in front at the time of the click, so the same
  // button gives 1018 on Search and 1021 on Limits.
  sheet->showHelp = [&helped](int32_t context) { helped.push_back(context); };
  Click(sheet->Buttons()->button(QDialogButtonBox::Help));
  ClickTab(P::Msms);
  // 0.3 lies within the tolerance limits of both units, so leaving the page is not refused and the
  // value gets stored.
  TypeInto(Named(Page(P::Msms), "precursorTolerance"), "0.3");
  ClickTab(P::Limits);  // the MS/MS page stores into the working copy
  EXPECT_EQ(sheet->records.options.precursorTolerance, 0.3);
  Click(sheet->Buttons()->button(QDialogButtonBox::Help));
  EXPECT_EQ(helped, (std::vector<int32_t>{1018, 1021}));
  // Cancel ends the sheet without any message.
  ClickCancel();
  EXPECT_EQ(sheet->result(), QDialog::Rejected);
  EXPECT_TRUE(sink.messages.empty());
}

// One field of one page: what is typed, the message it gives (0: none) and where an
// accepted value lands.
struct FieldCase {
  // The search type number that decides which pages the sheet has; the page of the case must be
  // one of them.
  int32_t type;
  OptionPageId page;
  const char* field;
  const char* typed;
  unsigned message;
  // Called only for accepted rows. Refused rows leave it empty, and calling an empty std::function
  // throws, so a row with message 0 must supply it.
  std::function<bool(const SheetRecords&)> stored;
  // Changes the records as the sheet is opened. The test requires the field to be enabled, so a
  // row whose field depends on another option sets that option here.
  std::function<void(SheetRecords&)> fill = {};
};

// Rows come in pairs around a limit where there is one. Units matter: a precursor tolerance of
// 0.01 is refused in units 1, whose lower limit is 0.015, while 0.00006 passes in the default
// units. A product tolerance of 1000 passes in units 1, though units 0 end at 500. The
// constraints' MW range is corrected instead of refused: 5000 is stored as 2000, and 300 typed
// over an upper limit of 200 becomes 200 to 300. Typing there also ticks the constraint and
// switches on the flag for the search type.
const FieldCase kFieldCases[] = {
    // Search page.
    {8, P::Search, "presearchMw", "0", 61714, {}, [](auto& r) { r.options.presearch = kPresearchByMw; }},
    {8, P::Search, "presearchMw", "2000", 0, [](auto& r) { return r.options.presearchMw == 2000; },
     [](auto& r) { r.options.presearch = kPresearchByMw; }},
    {8, P::Search, "precursor", "", 4400, {}, [](auto& r) { r.options.searchType = 3; r.options.precursorMwFromSpectrum = false; }},
    {8, P::Search, "precursor", "2001", 4401, {}, [](auto& r) { r.options.searchType = 5; r.options.precursorMwFromSpectrum = false; }},
    {8, P::Search, "precursor", "250", 0, [](auto& r) { return r.options.precursorMw == 250 && r.options.searchType == 4; },
     [](auto& r) { r.options.searchType = 4; r.options.precursorMwFromSpectrum = false; }},
    {8, P::Search, "precursor", "3", 4405, {}, [](auto& r) { r.options.searchType = 6; }},
    {8, P::Search, "precursor", "3.01", 0, [](auto& r) { return r.options.parentMass == 3.01; },
     [](auto& r) { r.options.searchType = 6; }},
    {8, P::Search, "inchiKey", "  UHOVQNZJYSORNB-UHFFFAOYSA-N ", 0,
     [](auto& r) { return r.options.inchiKey == "UHOVQNZJYSORNB-UHFFFAOYSA-N"; }, [](auto& r) { r.options.presearch = 4; }},
    // MS/MS page: ranges by units.
    {8, P::Msms, "precursorTolerance", "0.00005", 61715, {}},
    {8, P::Msms, "precursorTolerance", "0.00006", 0, [](auto& r) { return r.options.precursorTolerance == 0.00006; }},
    {8, P::Msms, "precursorTolerance", "0.01", 61715, {}, [](auto& r) { r.options.precursorToleranceUnits = 1; }},
    {8, P::Msms, "productTolerance", "500000", 61715, {}, [](auto& r) { r.options.productToleranceUnits = 1; }},
    {8, P::Msms, "productTolerance", "1000", 0, [](auto& r) { return r.options.productTolerance == 1000; },
     [](auto& r) { r.options.productToleranceUnits = 1; }},
    {8, P::Msms, "productTolerance", "abc", 61713, {}},
    {8, P::Msms, "ignoreTolerance", "0", 0, [](auto& r) { return r.options.ignoreTolerance == 0; }},
    // Automation and Limits pages.
    {8, P::Automation, "maxLength", "2001", 61714, {}, [](auto& r) { r.options.applyMaxLength = true; }},
    {8, P::Automation, "maxLength", "1500", 0, [](auto& r) { return r.options.maxLength == 1500; },
     [](auto& r) { r.options.applyMaxLength = true; }},
    {8, P::Automation, "hitsToPrint", "1001", 61714, {}},
    {8, P::Automation, "hitsToPrint", "12", 0, [](auto& r) { return r.options.hitsToPrint == 12; }},
    {8, P::Limits, "minMz", "0", 61714, {}, [](auto& r) { r.options.minMzMode = 1; }},
    {8, P::Limits, "maxMz", "50", 4048, {}, [](auto& r) { r.options.minMz = 100; r.options.maxMzOn = 1; }},
    {8, P::Limits, "maxMz", "0", 0, [](auto& r) { return r.options.maxMz == 0; },
     [](auto& r) { r.options.minMz = 100; r.options.maxMzOn = 1; }},
    {8, P::Limits, "maxMz", "100", 0, [](auto& r) { return r.options.maxMz == 100; },
     [](auto& r) { r.options.minMz = 100; r.options.maxMzOn = 1; }},
    {8, P::Limits, "minAbundance", "0", 61714, {}, [](auto& r) { r.options.minAbundanceOn = 1; }},
    // RI page.
    {8, P::Ri, "riTolerance", "25", 0, [](auto& r) { return r.ri.window == 25; }},
    {8, P::Ri, "riTolerance", "", 61712, {}},
    // Constraints page.
    {8, P::Constraints, "mwFrom", "", 61719, {}},
    {8, P::Constraints, "mwTo", "5000", 0,
     [](auto& r) { return r.constraints.mwMax == 2000 && r.constraints.mwActive && r.constraints.useInLibrarySearch; }},
    {8, P::Constraints, "mwFrom", "300", 0,
     [](auto& r) { return r.constraints.mwMin == 200 && r.constraints.mwMax == 300; },
     [](auto& r) { r.constraints.mwMax = 200; }},
    {8, P::Constraints, "nameFragment", " methyl ", 0,
     [](auto& r) { return r.constraints.nameFragment == "METHYL" && r.constraints.nameActive; }},
    {4, P::Constraints, "searchValue", "2001", 61714, {}},
    {4, P::Constraints, "searchValue", "2000", 0, [](auto& r) { return r.other.mw == 2000; }},
    {2, P::Constraints, "searchValue", "Xy", 4015, {}},
    {2, P::Constraints, "searchValue", "h2o", 0, [](auto& r) { return r.other.formulaText == "H2O"; }},
    // Formula, MW and sequential pages.
    {2, P::Formula, "formula", "C6H6Q", 4015, {}},
    {2, P::Formula, "formula", "H6C6", 0, [](auto& r) { return r.other.formulaText == "C6H6"; }},
    {4, P::Mw, "mw", "0", 61714, {}},
    {4, P::Mw, "mw", "2001", 61714, {}},
    {4, P::Mw, "mw", "2000", 0, [](auto& r) { return r.other.mw == 2000; }},
    {7, P::Sequential, "hitListSize", "1001", 61714, {}},
    {7, P::Sequential, "hitListSize", "50", 0, [](auto& r) { return r.other.sequentialHitListSize == 50; }},
    // Exact mass and precursor pages.
    {11, P::ExactMass, "searchValue", "0", 742, {}},
    {11, P::ExactMass, "uncertainty", "-1", 738, {}, [](auto& r) { r.exactMass.value = "180.06"; }},
    {11, P::ExactMass, "uncertainty", "5 ppm", 738, {}, [](auto& r) { r.exactMass.value = "180.06"; }},
    {11, P::ExactMass, "searchValue", "180.0634", 0, [](auto& r) { return r.exactMass.value == "180.0634"; }},
    {11, P::ExactMass, "gainFormula", "Qq", 4015, {}, [](auto& r) { r.exactMass.value = "180.06"; }},
    {11, P::ExactMass, "charge", "0", 739, {},
     [](auto& r) { r.exactMass.value = "180.06"; r.exactMass.valueKind = kValueMz; }},
    {11, P::ExactMass, "searchValue", " ", 4015, {}, [](auto& r) { r.exactMass.valueKind = kValueFormula; }},
    {12, P::Precursor, "searchValue", "", 742, {}},
    {12, P::Precursor, "charge", "0", 739, {}, [](auto& r) { r.precursor.value = "301.1"; }},
    {12, P::Precursor, "searchValue", "c6h12o6", 0, [](auto& r) { return r.precursor.value == "C6H12O6"; },
     [](auto& r) { r.precursor.valueKind = kValueFormula; }},
    // Any Peaks page.
    {5, P::Peak, "maxHits", "0", 61714, {}},
};

// An accepted text is confirmed once with OK and looked up in the records. A refused one is tried
// twice, by changing the tab and by OK, and must hold the user on the same field both times
// without changing a record.
TEST_F(SheetTest, FieldsTypedTabbedAwayAndConfirmed) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " " + c.field + " '" + c.typed + "'");
    sink.messages.clear();
    std::string none;
    // The history belongs to the program and outlives each sheet. Settle would fill an empty
    // formula with the last one used, so an earlier case could otherwise turn a blank text into a
    // valid one.
    ProgramFormulaHistory().Forget(none);  // each case starts without a last formula
    Open(c.type, c.fill);
    // The sheet opens on the first page of its set, which is often the page wanted already.
    if (sheet->CurrentPage()->Id() != c.page) ClickTab(c.page);
    ASSERT_EQ(sheet->CurrentPage()->Id(), c.page);
    // Opening the sheet and reaching the page must be silent, or the count of two messages further
    // down would not be down to the two attempts.
    ASSERT_TRUE(sink.messages.empty());
    // Copied after the page is shown and before typing, so that the comparison at the end covers
    // only what the refused attempts did.
    const SheetRecords before = sheet->records;
    QWidget* field = Named(Page(c.page), c.field);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isEnabled());
    TypeInto(field, c.typed);
    if (c.message == 0) {
      ClickOk();
      EXPECT_TRUE(Accepted());
      EXPECT_TRUE(sink.messages.empty()) << sink.messages.front().text;
      EXPECT_TRUE(c.stored(sheet->records));
      continue;
    }
    // Leaving the tab is refused: the page stays in front with the focus on the field.
    const OptionPageId other = sheet->PageOf(P::Libraries) != nullptr && c.page != P::Libraries
                                   ? P::Libraries
                                   : sheet->Page(0)->Id() != c.page ? sheet->Page(0)->Id() : sheet->Page(1)->Id();
    ClickTab(other);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(sheet->CurrentPage()->Id(), c.page);
    // A compound widget, such as an editable combo box, passes the focus to a child, so focus
    // inside the field counts as well.
    EXPECT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
    // So is OK, and nothing was changed.
    ClickOk();
    EXPECT_FALSE(Accepted());
    // One message from the tab and one from OK: an attempt stops at the first refused field and
    // reports it once.
    EXPECT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(sheet->CurrentPage()->Id(), c.page);
    EXPECT_TRUE(SameRecords(before, sheet->records));
    // The refused sheet is still open, so it is closed before the next case opens its own.
    ClickCancel();
  }
}

// Checks the finished text, with the placeholders filled in, where the table above compares only
// ids.
TEST_F(SheetTest, MessagesReadAsTheUserSeesThem) {
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) {
    r.options.searchType = kAlgorithmHybrid;
    // With the mass taken from the spectrum, the typed value would not be needed; turning that off
    // makes the empty field a refusal.
    r.options.precursorMwFromSpectrum = false;
    r.options.presearch = kPresearchByMw;
  });
  TypeInto(Named(Page(P::Search), "precursor"), "");
  ClickOk();
  ASSERT_EQ(sink.messages.size(), 1u);
  // The name in the message is the group caption of the sub-type, so it agrees with the label the
  // user sees beside the field.
  EXPECT_EQ(sink.messages[0].text, "This search type requires a Precursor MW value");
  sink.messages.clear();
  // The precursor field is still empty at this point. The single message that follows is about
  // 2001, so the presearch MW is checked before the precursor.
  TypeInto(Named(Page(P::Search), "presearchMw"), "2001");
  ClickOk();
  ASSERT_EQ(sink.messages.size(), 1u);
  // The limits in the text are the two arguments carried by the range prompt, lower one first.
  EXPECT_EQ(sink.messages[0].text, "Enter an integer between 1 and 2000.");
}

}  // namespace

}  // namespace tolvan
