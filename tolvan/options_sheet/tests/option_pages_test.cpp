// The pages with more than fields: the constraint list, the library lists, the Any Peaks
// editor and the controls the exact-mass and precursor pages show by value kind.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>

#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/formula_history.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

using P = OptionPageId;

QListWidgetItem* Row(QListWidget* list, int row) { return list->item(row); }
// Reads the item flag of the row itself, since a row that is ruled out stays in the list with its
// index unchanged, so rows can be addressed by fixed numbers throughout a test.
bool RowEnabled(QListWidget* list, int row) { return (Row(list, row)->flags() & Qt::ItemIsEnabled) != 0; }
// Sets the state on the item directly, not through a mouse click. Qt does not look at the enabled
// flag here, so a test has to check RowEnabled itself before it relies on a tick a user could
// make.
void Tick(QListWidget* list, int row, bool on) { Row(list, row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

// Finds the counter by the start of its text and returns the whole caption, number included.
// Without such a label the result is an empty string, so a comparison with "Selected:1" fails
// instead of crashing.
QString CountText(QWidget* page) {
  for (QLabel* label : page->findChildren<QLabel*>()) {
    if (label->text().startsWith("Selected:")) return label->text();
  }
  return {};
}

// Follows one active peak constraint through ticking, mutual exclusion and Clear All. The active
// flag and the peaks are separate in the records, so switching a constraint off must not empty its
// contents.
TEST_F(SheetTest, ConstraintListRulesCountAndClearAll) {
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) {
    r.constraints.peaks = {{77, 10, 100, u'N'}};
    r.constraints.peaksActive = true;
  });
  ClickTab(P::Constraints);
  QWidget* page = Page(P::Constraints);
  auto* list = Named<QListWidget>(page, "constraintList");
  auto* use = Texted<QCheckBox>(page, "Use Constraints");
  EXPECT_EQ(list->count(), 14);
  EXPECT_EQ(list->currentRow(), 5);  // the first ticked row
  EXPECT_EQ(CountText(page), "Selected:1");
  // The count goes from 1 to 2, as the peaks row is already ticked, and the tick has to leave "Use
  // Constraints" on. Rows 0 and 1 exclude each other, so row 1 becomes disabled.
  Tick(list, 0, true);  // "MW(Nominal Mass)"
  EXPECT_FALSE(RowEnabled(list, 1));
  EXPECT_TRUE(use->isChecked());
  EXPECT_EQ(CountText(page), "Selected:2");
  // Row 0 has to be unticked first: that enables row 1 again, and the exclusion can then be
  // checked in the other direction.
  Tick(list, 0, false);
  EXPECT_TRUE(RowEnabled(list, 1));
  Tick(list, 1, true);  // "Exact Mass" rules out the MW range
  EXPECT_FALSE(RowEnabled(list, 0));
  // Clear All has to reset three things together: the ticks, the count and the "Use Constraints"
  // box.
  Click(Texted(page, "Clear All"));
  EXPECT_FALSE(use->isChecked());
  EXPECT_EQ(CountText(page), "Selected:0");
  EXPECT_EQ(Row(list, 5)->checkState(), Qt::Unchecked);
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_FALSE(sheet->records.constraints.peaksActive);
  EXPECT_EQ(sheet->records.constraints.peaks.size(), 1u);  // the contents stay for later
  EXPECT_FALSE(sheet->records.constraints.useInLibrarySearch);
}

// Three constraints are active in the records, but a formula search disables rows 0, 1, 3 and 4.
// The flags behind disabled rows must not be counted, which is why the label reads 1 and not 3.
TEST_F(SheetTest, ConstraintListOfTheFormulaSearch) {
  Open(kSearchFormula, [](SheetRecords& r) {
    r.constraints.mwActive = true;
    r.constraints.elementCountsActive = true;
    r.constraints.tagsActive = true;
  });
  QWidget* page = Page(P::Constraints);
  auto* list = Named<QListWidget>(page, "constraintList");
  EXPECT_EQ(list->currentRow(), 2);  // "Name Fragment"
  for (int row : {0, 1, 3, 4}) EXPECT_FALSE(RowEnabled(list, row)) << row;
  EXPECT_EQ(CountText(page), "Selected:1");  // only the tags count
  EXPECT_TRUE(Named<QLineEdit>(page, "nameFragment")->isVisible());
  EXPECT_TRUE(Named<QLineEdit>(page, "searchValue")->isVisible());
  // The use flag of the formula search only.
  Click(Texted<QCheckBox>(page, "Use Constraints"));
  TypeInto(Named(page, "searchValue"), "C7H8");
  ClickOk();
  ASSERT_TRUE(Accepted());
  // One check box stands for three flags in the records. The kind of search the sheet was opened
  // for decides which of them OK sets, and the other two have to stay false.
  EXPECT_TRUE(sheet->records.constraints.useInFormulaSearch);
  EXPECT_FALSE(sheet->records.constraints.useInLibrarySearch);
  EXPECT_FALSE(sheet->records.constraints.useInMwSearch);
  EXPECT_EQ(sheet->records.other.formulaText, "C7H8");
}

TEST_F(SheetTest, FormulaPageAndConstraintsPageShareTheFormula) {
  std::string none;
  // The formula history belongs to the program and not to a sheet, so a formula left by an earlier
  // test would show up here. It is dropped before the sheet opens.
  ProgramFormulaHistory().Forget(none);
  Open(kSearchFormula);
  TypeInto(Named(Page(P::Constraints), "searchValue"), "C2H6O");
  ClickTab(P::Formula);
  auto* combo = Named<QComboBox>(Page(P::Formula), "formula");
  EXPECT_EQ(combo->currentText(), "C2H6O");
  EXPECT_EQ(combo->itemText(0), "C2H6O");  // the history lists it first
  // The same exchange in the other direction: the text typed on the Formula page has to be in the
  // Constraints page's field after the tab change.
  TypeInto(combo, "CH4");
  ClickTab(P::Constraints);
  EXPECT_EQ(Named<QLineEdit>(Page(P::Constraints), "searchValue")->text(), "CH4");
  ClickCancel();
  // Cancel forgets the formula: the next sheet opens empty.
  EXPECT_TRUE(ProgramFormulaHistory().LastUsed().empty());
  Open(kSearchFormula);
  EXPECT_TRUE(Named<QLineEdit>(Page(P::Constraints), "searchValue")->text().isEmpty());
}

TEST_F(SheetTest, LibraryListsSetTheOrderAndRefuseAnEmptyOne) {
  // A search value is filled in so that the outcome of OK turns on the library lists.
  Open(kSearchExactMass, [](SheetRecords& r) { r.exactMass.value = "180.06"; });
  ClickTab(P::Libraries);
  QWidget* page = Page(P::Libraries);
  EXPECT_EQ(page->findChild<QComboBox*>("librariesOf"), nullptr);  // one list pair only
  auto* available = Named<QListWidget>(page, "availableLibraries");
  auto* selected = Named<QListWidget>(page, "selectedLibraries");
  EXPECT_EQ(selected->count(), 1);
  ASSERT_EQ(available->count(), 2);  // the replicate library takes no exact-mass search
  // Both available libraries are selected although "mainref" is already chosen. One old entry plus
  // two added minus one double gives 2, with "mine" behind the old entry.
  available->selectAll();
  Click(Texted(page, ">> Add >>"));  // the chosen one is not added twice
  ASSERT_EQ(selected->count(), 2);
  EXPECT_EQ(selected->item(1)->text(), "mine");
  selected->setCurrentRow(1);
  Click(Texted(page, "Move Up"));
  EXPECT_EQ(selected->item(0)->text(), "mine");
  ClickOk();
  ASSERT_TRUE(Accepted());
  // The chosen order is stored in the library list under the search type, not in the sheet's
  // records. Moving "mine" from row 1 to row 0 therefore has to show up here.
  EXPECT_EQ(libraries.ListSelectedNames(kSearchExactMass), (std::vector<std::string>{"mine", "mainref"}));

  Open(kSearchExactMass, [](SheetRecords& r) { r.exactMass.value = "180.06"; });
  ClickTab(P::Libraries);
  auto* chosen = Named<QListWidget>(Page(P::Libraries), "selectedLibraries");
  chosen->selectAll();
  Click(Texted(Page(P::Libraries), "Delete"));
  // An empty list makes OK fail with 4043, the sheet stays open and the Libraries page remains the
  // current one.
  ClickOk();
  EXPECT_FALSE(Accepted());
  EXPECT_EQ(LastMessage(), 4043u);
  EXPECT_EQ(sheet->CurrentPage()->Id(), P::Libraries);
}

// This search has two list pairs on one page, switched by a combo box. The check must cover the
// hidden pair too, and a refusal must bring the pair at fault into view.
TEST_F(SheetTest, RefusingStructureListComesToFront) {
  Open(kSearchLibrarySpectrum);
  ClickTab(P::Libraries);
  QWidget* page = Page(P::Libraries);
  auto* which = Named<QComboBox>(page, "librariesOf");
  // Both lists carry the same object name, so they are told apart by position: 0 is the spectrum
  // search's, 1 the structure search's, in step with the combo box's entries.
  const QList<QListWidget*> lists = page->findChildren<QListWidget*>("selectedLibraries");
  ASSERT_EQ(lists.size(), 2);
  EXPECT_TRUE(lists[0]->isVisible());
  EXPECT_FALSE(lists[1]->isVisible());
  // Empty the spectrum search's list, then look at the structure search's.
  lists[0]->selectAll();
  // Looked up below the list's own parent, because each pair has its own "Delete" button and a
  // search over the whole page could return the wrong one.
  Click(Texted(lists[0]->parentWidget(), "Delete"));
  Choose(which, 1);
  EXPECT_TRUE(lists[1]->isVisible());
  // Leaving the page triggers the check. At this moment the emptied list is hidden, so the refusal
  // has to set the combo box back to 0 as well as keep the page.
  ClickTab(P::Limits);
  EXPECT_EQ(LastMessage(), 4043u);
  EXPECT_EQ(sheet->CurrentPage()->Id(), P::Libraries);
  EXPECT_EQ(which->currentIndex(), 0);
  EXPECT_TRUE(lists[0]->isVisible());
}

// Any Peaks: conditions are typed into the editor with Enter between the fields.
class AnyPeaks : public SheetTest {
 protected:
  // The Enter in the last field is what adds the condition; no button is pressed. An empty string
  // leaves that field blank. A refused condition is not reported here, so callers check the row
  // count.
  void Add(const char* mz, const char* from, const char* to) {
    QWidget* page = Page(P::Peak);
    TypeInto(Named(page, "mz"), mz);
    QTest::keyClick(Named(page, "mz"), Qt::Key_Return);
    TypeInto(Named(page, "intensityFrom"), from);
    QTest::keyClick(Named(page, "intensityFrom"), Qt::Key_Return);
    TypeInto(Named(page, "intensityTo"), to);
    QTest::keyClick(Named(page, "intensityTo"), Qt::Key_Return);
  }
  // Every condition matches 100 spectra; n required conditions give `hitsPerRow` hits. The
  // pairs as the engine gives them: the combined count of the row, then the condition's own.
  // Of n conditions, at least k are met by `hitsPerRow` times n - k + 1 spectra.
  PeakHitCounter Counter(int32_t hitsPerRow) {
    // The counter captures the fixture by pointer to count its calls, so it must not be called
    // after the fixture is gone. The hit number is copied.
    return [this, hitsPerRow](std::vector<PeakCondition>& conditions, std::vector<std::pair<int32_t, int32_t>>& counts,
                              std::vector<int32_t>& meeting) {
      ++counted;
      counts.assign(conditions.size(), {hitsPerRow, 100});
      meeting.clear();
      // Entry k holds the spectra that meet at least k + 1 conditions. With 2000 hits per row and
      // four conditions the entries are 8000, 6000, 4000 and 2000.
      for (size_t k = 0; k < conditions.size(); ++k)
        meeting.push_back(hitsPerRow * static_cast<int32_t>(conditions.size() - k));
      return true;
    };
  }
  // GoogleTest builds a new fixture for each test, so this starts at 0 every time.
  int counted = 0;
};

TEST_F(AnyPeaks, ElevenConditionsAtMostAndPeaksRequiredFollows) {
  Open(kSearchAnyPeaks, {}, Counter(10));
  QWidget* page = Page(P::Peak);
  auto* conditions = Named<QTreeWidget>(page, "conditions");
  auto* required = Named<QSpinBox>(page, "peaksRequired");
  // Twelve conditions are typed, m/z 50 to 61. The list is full after 60, so the last one must be
  // turned away, and the number required has risen with the list to 11.
  for (int i = 0; i < 12; ++i) Add(std::to_string(50 + i).c_str(), "5", "100");
  EXPECT_TRUE(sheet->isVisible());  // Enter in the editor never closes the sheet
  EXPECT_EQ(conditions->topLevelItemCount(), 11);
  EXPECT_EQ(required->value(), 11);
  EXPECT_EQ(conditions->topLevelItem(0)->text(4), "100") << "the condition's own count";
  EXPECT_EQ(Named<QTreeWidget>(page, "hitsByPeaks")->topLevelItem(0)->text(1), "10") << "the row's combined count";
  EXPECT_GT(counted, 0);
  // Deleting below the number required lowers it.
  conditions->topLevelItem(0)->setSelected(true);
  // Removing rows 0 and 1 takes out m/z 50 and 51, so 52 moves to the top. The 11 required would
  // exceed the 9 conditions left and has to drop to 9.
  conditions->topLevelItem(1)->setSelected(true);
  Click(Texted(page, "&Delete"));
  EXPECT_EQ(conditions->topLevelItemCount(), 9);
  EXPECT_EQ(required->value(), 9);
  EXPECT_EQ(conditions->topLevelItem(0)->text(1), "52");
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(sheet->records.anyPeaks.conditions.size(), 9u);
  EXPECT_EQ(sheet->records.anyPeaks.minMatched, 9);
}

TEST_F(AnyPeaks, EditorRefusesWhatDoesNotFitTheType) {
  Open(kSearchAnyPeaks, {}, Counter(10));
  QWidget* page = Page(P::Peak);
  Choose(Named<QComboBox>(page, "peakType"), 1);  // Loss: m/z 0 to 64
  // The value just above the range is refused, and 64, the upper bound itself, is accepted further
  // down. After the refusal the m/z field is empty and has the focus, ready for another value.
  Add("65", "1", "100");
  EXPECT_EQ(Named<QTreeWidget>(page, "conditions")->topLevelItemCount(), 0);
  EXPECT_TRUE(Named<QLineEdit>(page, "mz")->text().isEmpty());
  EXPECT_TRUE(Named<QLineEdit>(page, "mz")->hasFocus());
  Add("64", "1", "100");
  EXPECT_EQ(Named<QTreeWidget>(page, "conditions")->topLevelItemCount(), 1);
  Choose(Named<QComboBox>(page, "peakType"), 2);  // Rank: intensities 1 to 16, two characters
  EXPECT_EQ(Named<QLineEdit>(page, "intensityTo")->maxLength(), 2);
  TypeInto(Named(page, "mz"), "77");
  // The hint depends on the focused field as well as on the peak type, so the focus is moved
  // before the text is read.
  Named(page, "intensityFrom")->setFocus();
  EXPECT_EQ(Named<QLabel>(page, "hint")->text(), "Enter Rank (1=largest) to 16");
  Choose(Named<QComboBox>(page, "peakType"), 4);  // ExactMass: a value text is needed
  Add("", "", "100");
  EXPECT_EQ(Named<QTreeWidget>(page, "conditions")->topLevelItemCount(), 1);
  // The lower intensity may stay blank for this type, while the value text may not: the same call
  // without "C6H6" added nothing.
  Add("C6H6", "", "100");
  ASSERT_EQ(Named<QTreeWidget>(page, "conditions")->topLevelItemCount(), 2);
  // Read before any OK: an added condition is in the sheet's records at once. Index 1, because the
  // Loss condition is still at 0.
  EXPECT_EQ(sheet->records.anyPeaks.conditions[1].kind, u'E');
  EXPECT_EQ(sheet->records.anyPeaks.conditions[1].value, "C6H6");
}

TEST_F(AnyPeaks, DoubleClickTakesAConditionBackIntoTheEditor) {
  Open(kSearchAnyPeaks, {}, Counter(10));
  QWidget* page = Page(P::Peak);
  Choose(Named<QComboBox>(page, "peakType"), 2);  // Rank
  Add("91", "1", "3");
  auto* conditions = Named<QTreeWidget>(page, "conditions");
  // Switches the editor away from Rank, so that finding Rank again afterwards proves the type came
  // from the condition and was not left over.
  Choose(Named<QComboBox>(page, "peakType"), 0);
  conditions->topLevelItem(0)->setSelected(true);
  // The signal is emitted directly, without mouse events, so the row was selected by hand first.
  // The condition is moved, not copied: its row disappears as the editor fills.
  emit conditions->itemDoubleClicked(conditions->topLevelItem(0), 0);
  EXPECT_EQ(conditions->topLevelItemCount(), 0);
  EXPECT_EQ(Named<QComboBox>(page, "peakType")->currentText(), "Rank");
  EXPECT_EQ(Named<QLineEdit>(page, "mz")->text(), "91");
  EXPECT_EQ(Named<QLineEdit>(page, "intensityTo")->text(), "3");
}

TEST_F(AnyPeaks, OkRefusesNothingToSearchAndTooManyHits) {
  Open(kSearchAnyPeaks, {}, Counter(2000));
  ClickOk();
  EXPECT_FALSE(Accepted());
  EXPECT_EQ(LastMessage(), 4017u);
  QWidget* page = Page(P::Peak);
  for (const char* mz : {"77", "78", "79", "80"}) Add(mz, "5", "100");
  // Adding four conditions raises the number required along with them, so it is lowered by hand.
  // At 4 only 2000 spectra would match, and OK would have no reason to refuse.
  Named<QSpinBox>(page, "peaksRequired")->setValue(1);  // 8000 spectra meet at least one
  ClickOk();
  EXPECT_FALSE(Accepted());
  EXPECT_EQ(LastMessage(), 4016u);
  Named<QSpinBox>(page, "peaksRequired")->setValue(2);  // 6000 meet two
  ClickOk();
  EXPECT_TRUE(Accepted());
}

TEST_F(AnyPeaks, WithoutCountsTheRowsShowZero) {
  Open(kSearchAnyPeaks, {},
       [](std::vector<PeakCondition>&, std::vector<std::pair<int32_t, int32_t>>&, std::vector<int32_t>&) {
         // Reports that no counts are available and leaves the vectors alone. The condition must
         // be added all the same, with 0 in both count columns.
         return false;
       });
  Add("77", "5", "100");
  auto* conditions = Named<QTreeWidget>(Page(P::Peak), "conditions");
  ASSERT_EQ(conditions->topLevelItemCount(), 1);
  EXPECT_EQ(conditions->topLevelItem(0)->text(4), "0");
  EXPECT_EQ(Named<QTreeWidget>(Page(P::Peak), "hitsByPeaks")->topLevelItem(0)->text(1), "0");
}

TEST_F(SheetTest, MassPagesShowTheControlsOfTheValueKind) {
  Open(kSearchExactMass);
  QWidget* exact = Page(P::ExactMass);
  auto* kind = Named<QComboBox>(exact, "valueKind");
  auto* units = Named<QComboBox>(exact, "units");
  // The constant is used directly as the combo box index, so the order of the entries has to match
  // the values of the kinds.
  Choose(kind, kValueMz);
  EXPECT_TRUE(Named(exact, "charge")->isVisible());
  EXPECT_TRUE(Texted(exact, "No electron mass correction in calibration")->isVisible());
  EXPECT_EQ(units->itemText(1), "mmu/z");
  Choose(kind, kValueFormula);
  EXPECT_FALSE(Named(exact, "charge")->isVisible());
  EXPECT_FALSE(Named(exact, "gainFormula")->isVisible());
  EXPECT_EQ(units->itemText(1), "mmu");

  Open(kSearchPrecursorMz);
  QWidget* precursor = Page(P::Precursor);
  Choose(Named<QComboBox>(precursor, "valueKind"), kValueFormula);
  EXPECT_TRUE(Texted(precursor, "Charge due to (de)protonation")->isVisible());
  EXPECT_TRUE(Texted(precursor, "Monoisotopic precursor mass")->isVisible());
  EXPECT_FALSE(Named(precursor, "polarity")->isVisible());
  // Changing from formula to m/z swaps the controls: the polarity appears and the charge is
  // hidden.
  Choose(Named<QComboBox>(precursor, "valueKind"), kValueMz);
  EXPECT_TRUE(Named(precursor, "polarity")->isVisible());
  EXPECT_FALSE(Named(precursor, "charge")->isVisible());
  // The hidden charge is not asked for.
  TypeInto(Named(precursor, "searchValue"), "301.14");
  ClickOk();
  EXPECT_TRUE(Accepted());
  EXPECT_EQ(sheet->records.precursor.valueKind, kValueMz);
}

TEST_F(SheetTest, RiChoicesLandInTheirFields) {
  Open(kSearchLibrarySpectrum);
  ClickTab(P::Ri);
  QWidget* page = Page(P::Ri);
  Click(Texted(page, "Standard Polar (e.g. DB-WAX)"));
  Choose(Named<QComboBox>(page, "riPenalty"), 5);
  // A single click ends with 0 in the record, so the box is ticked when the page opens and this
  // click clears it.
  Click(Texted(page, "Use other non-polar column type data if selected non-polar type data is absent"));
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_EQ(sheet->records.ri.columnType, 2);
  EXPECT_EQ(sheet->records.ri.penaltyRate, 5);
  EXPECT_EQ(sheet->records.ri.useOtherNonPolar, 0);
}

TEST_F(SheetTest, LimitsSetDefaultAndEnables) {
  Open(kSearchLibrarySpectrum, [](SheetRecords& r) {
    r.options.minMzMode = 2;
    r.options.maxMzOn = 1;
    r.options.minMz = 0;  // a profile value the field refuses
  });
  ClickTab(P::Limits);
  QWidget* page = Page(P::Limits);
  EXPECT_TRUE(Named(page, "minMz")->isEnabled());
  EXPECT_FALSE(Named(page, "minAbundance")->isEnabled());
  // Mode 2 had the minimum m/z field enabled. The defaults switch both m/z limits off, so both
  // fields must be disabled.
  Click(Texted(page, "Set &Default"));
  EXPECT_FALSE(Named(page, "minMz")->isEnabled());
  EXPECT_FALSE(Named(page, "maxMz")->isEnabled());
  ClickTab(P::Search);  // the kept value does not block leaving the page
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(sheet->records.options.minMzMode, 0);
  // The 0 from the profile must not survive: the record holds 1 once the page has been left,
  // without an OK.
  EXPECT_EQ(sheet->records.options.minMz, 1);
}

}  // namespace

}  // namespace tolvan
