// The list editors under the Constraints page's list, driven as a user does: what they
// accept reaches the engine's constraint block, what they refuse keeps the sheet open.

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

#include <cstring>

#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/constraint_rows.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

using P = OptionPageId;

// A copy of a field of the packed engine block (a reference to it may be misaligned).
template <class T>
T Value(T field) {
  // The by-value parameter is already the aligned copy; EXPECT_EQ takes its arguments by reference
  // and so binds to this result instead of the packed field.
  return field;
}

// Drives one list editor at a time: Show opens the sheet and selects the editor's row, the test
// types and clicks, and after an accepted OK the stored records are converted with Block and
// compared. Show must come first, as Ticked and the tests use the pointers it sets.
class ConstraintChildren : public SheetTest {
 protected:
  // The Constraints page of a library search sheet with `row` selected.
  QWidget* Show(int row, const std::function<void(SheetRecords&)>& fill = {}) {
    // The changes made by `fill` are in place before the page is looked at, so a test can start
    // from stored constraints.
    Open(kSearchLibrarySpectrum, fill);
    ClickTab(P::Constraints);
    page = Page(P::Constraints);
    list = Named<QListWidget>(page, "constraintList");
    // Selecting the row brings its editor into view; the tests then find that editor by name
    // within the page.
    list->setCurrentRow(row);
    return page;
  }
  bool Ticked(int row) const { return list->item(row)->checkState() == Qt::Checked; }
  void Enter(QWidget* field) { QTest::keyClick(field, Qt::Key_Return); }
  // A double-click on a list row: the first click selects it, the second takes it back.
  static void DoubleClick(QAbstractItemView* view, const QRect& row) {
    // Clicks go to the viewport, since item views get their mouse events there and the row
    // rectangles are in its coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, row.center());
  }
  // Reads the sheet's records, not the widgets, so the tests call it once OK has been accepted.
  // The search type is the one Show opens the sheet with.
  EngineConstraintBlock Block() const {
    EngineConstraintBlock block;
    ConstraintsToEngineBlock(kSearchLibrarySpectrum, sheet->records.constraints, block, {});
    return block;
  }

  // Both are null until Show runs and point to widgets of the open sheet, which this fixture does
  // not own.
  QWidget* page = nullptr;
  QListWidget* list = nullptr;
};

TEST_F(ConstraintChildren, PeaksEnteredWithTheKeyboardReachTheBlock) {
  Show(kRowPeaks);
  auto* child = Named(page, "peaksChild");
  ASSERT_TRUE(child->isVisible());
  auto* mz = Named<QLineEdit>(child, "peakMz");
  auto* from = Named<QLineEdit>(child, "peakFrom");
  auto* to = Named<QLineEdit>(child, "peakTo");
  auto* prompt = Named<QLabel>(child, "peakPrompt");
  auto* peaks = Named<QTreeWidget>(child, "peakList");

  TypeInto(mz, "77");
  EXPECT_EQ(prompt->text(), "Enter mass between 1 and 2000");
  Enter(mz);
  EXPECT_TRUE(from->hasFocus());
  EXPECT_EQ(prompt->text(), "Enter between 0% and 100% of base peak");
  // 101 is over the limit of 100, yet Enter here only moves on; the pair is judged when Enter is
  // pressed in the To field.
  QTest::keyClicks(from, "101");
  Enter(from);
  QTest::keyClicks(to, "101");
  Enter(to);  // From 101 is refused: emptied and focused, nothing listed
  EXPECT_TRUE(from->text().isEmpty());
  EXPECT_TRUE(from->hasFocus());
  EXPECT_EQ(peaks->topLevelItemCount(), 0);
  QTest::keyClicks(from, "10");
  Enter(from);
  // The lower bound of the To prompt follows the From value just entered: 10 gives "between 10%
  // and 100%".
  EXPECT_EQ(prompt->text(), "Enter between 10% and 100% of base peak");
  // keyClicks appends to the text already there, so a leftover 101 would turn the new entry into
  // 101100.
  to->clear();
  QTest::keyClicks(to, "100");
  Enter(to);
  ASSERT_EQ(peaks->topLevelItemCount(), 1);
  EXPECT_EQ(peaks->topLevelItem(0)->text(0), "N");
  EXPECT_EQ(peaks->topLevelItem(0)->text(1), "77");
  EXPECT_TRUE(mz->text().isEmpty() && from->text().isEmpty() && to->text().isEmpty());
  EXPECT_TRUE(mz->hasFocus());
  EXPECT_TRUE(Ticked(kRowPeaks)) << "the page ticks the row of a non-empty editor";
  EXPECT_TRUE(sheet->isVisible()) << "Enter in the editor does not close the sheet";

  // For a rank, From and To are places in the order of peak heights, so 1 to 3 means one of the
  // three tallest peaks. Index 2 of the type list is stored as kind R.
  Choose(Named<QComboBox>(child, "peakType"), 2);  // Rank
  TypeInto(mz, "91");
  TypeInto(from, "1");
  TypeInto(to, "3");
  Click(Texted(child, "&Accept"));
  ASSERT_EQ(peaks->topLevelItemCount(), 2);

  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_TRUE(sink.messages.empty());
  // The two peaks keep the order of entry, N at 77 and then R at 91, and the mode stays 0 because
  // the Relative button was not touched.
  const EngineConstraintBlock block = Block();
  EXPECT_EQ(Value(block.peakCount), 2);
  EXPECT_EQ(Value(block.peaksMode), 0);
  EXPECT_EQ(Value(block.peakMz[0]), 77);
  EXPECT_EQ(Value(block.peakLowIntensity[0]), 10);
  EXPECT_EQ(Value(block.peakHighIntensity[0]), 100);
  EXPECT_EQ(Value(block.peakKinds[0]), 'N');
  EXPECT_EQ(Value(block.peakMz[1]), 91);
  EXPECT_EQ(Value(block.peakKinds[1]), 'R');
  EXPECT_EQ(Value(block.peakHighIntensity[1]), 3);
}

TEST_F(ConstraintChildren, RelativeModeRedFirstRowAndRules) {
  // The second peak's upper limit of 300 is above the 100 that the absolute mode's prompt allows,
  // and the row is listed all the same.
  Show(kRowPeaks, [](SheetRecords& r) {
    r.constraints.peaksMode = 1;
    r.constraints.peaksActive = true;
    r.constraints.peaks = {{77, 50, 100, u'N'}, {51, 0, 300, u'N'}};
  });
  auto* child = Named(page, "peaksChild");
  auto* peaks = Named<QTreeWidget>(child, "peakList");
  auto* types = Named<QComboBox>(child, "peakType");
  auto* remove = Texted(child, "&Delete");
  EXPECT_TRUE(Texted<QRadioButton>(child, "&Relative (1st Peak is Special !)")->isChecked());
  ASSERT_EQ(peaks->topLevelItemCount(), 2);
  EXPECT_EQ(peaks->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
  EXPECT_NE(peaks->topLevelItem(1)->foreground(0).color(), QColor(Qt::red));
  EXPECT_EQ(types->count(), 2) << "Normal and Loss only";
  EXPECT_FALSE(remove->isEnabled());
  peaks->topLevelItem(0)->setSelected(true);
  EXPECT_FALSE(remove->isEnabled()) << "the first peak is replaced, not deleted";
  // The first row has to be deselected, or the button's state would not show what the second row
  // allows by itself.
  peaks->clearSelection();
  peaks->topLevelItem(1)->setSelected(true);
  EXPECT_TRUE(remove->isEnabled());

  // Double-click on the first row: all four types until the replacement is accepted.
  const QRect first = peaks->visualItemRect(peaks->topLevelItem(0));
  // The double-click copies the row into the fields but leaves it in the list, so the count stays
  // 2 while the replacement is being typed.
  DoubleClick(peaks, first);
  EXPECT_EQ(types->count(), 4);
  EXPECT_EQ(Named<QLineEdit>(child, "peakMz")->text(), "77");
  EXPECT_EQ(peaks->topLevelItemCount(), 2);
  TypeInto(Named(child, "peakMz"), "91");
  TypeInto(Named(child, "peakFrom"), "20");
  TypeInto(Named(child, "peakTo"), "100");
  Click(Texted(child, "&Accept"));
  // Accept overwrites the first row in place, 77 becoming 91, instead of appending a third, and
  // the type list shrinks to two again.
  EXPECT_EQ(peaks->topLevelItemCount(), 2);
  EXPECT_EQ(peaks->topLevelItem(0)->text(1), "91");
  EXPECT_EQ(types->count(), 2);

  Click(Texted(child, "C&lear all"));
  EXPECT_EQ(peaks->topLevelItemCount(), 0);
  // With the list empty the next peak would be the first one, so all four types are offered again.
  EXPECT_EQ(types->count(), 4);
  EXPECT_FALSE(Ticked(kRowPeaks));
}

TEST_F(ConstraintChildren, ElevenPeaksWarnOnceAndKeepTheFirstTen) {
  Show(kRowPeaks);
  auto* child = Named(page, "peaksChild");
  // 100 to 110 makes eleven peaks. The warning does not stop OK: the last one, 110, is left out
  // and 109 becomes the final stored peak.
  for (int mz = 100; mz < 111; ++mz) {
    TypeInto(Named(child, "peakMz"), QString::number(mz));
    TypeInto(Named(child, "peakFrom"), "0");
    TypeInto(Named(child, "peakTo"), "100");
    Click(Texted(child, "&Accept"));
  }
  ClickOk();
  ASSERT_TRUE(Accepted());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].id, 4202u);
  ASSERT_EQ(sheet->records.constraints.peaks.size(), 10u);
  EXPECT_EQ(sheet->records.constraints.peaks.back().mz, 109);
}

TEST_F(ConstraintChildren, ElementsPresentRefusedKeepsTheSheetOpenOnItsRow) {
  Show(kRowElementsPresent);
  auto* child = Named(page, "elementsPresentChild");
  auto* text = Named<QLineEdit>(child, "elementsPresent");
  TypeInto(text, "C H Xx");
  EXPECT_TRUE(Ticked(kRowElementsPresent));
  // This moves the list off the faulty editor, so the checks below show that a refused OK selects
  // its row again and makes it visible.
  list->setCurrentRow(0);  // look elsewhere before OK
  ClickOk();
  EXPECT_FALSE(Accepted());
  EXPECT_EQ(LastMessage(), 4009u);
  EXPECT_NE(sink.messages.back().text.find("Xx"), std::string::npos);
  EXPECT_EQ(list->currentRow(), kRowElementsPresent);
  EXPECT_TRUE(child->isVisible());

  // Comma, blank, semicolon and dot all separate symbols, and lower case is accepted: the text
  // yields the four elements C, H, O and N.
  TypeInto(text, "c, h;O.n");
  Click(Texted(child, "All elements in each hit are in this list of elements"));
  ClickOk();
  ASSERT_TRUE(Accepted());
  const EngineConstraintBlock block = Block();
  EXPECT_EQ(Value(block.elementCount), 4);
  EXPECT_EQ(Value(block.elementsMode), 1);
  // Symbols fill two characters, padded with a blank and not zero-terminated within them, hence
  // the explicit length of 2.
  EXPECT_EQ(std::string(block.elements[0], 2), "C ");
  EXPECT_EQ(std::string(block.elements[3], 2), "N ");
}

TEST_F(ConstraintChildren, ElementCountsAddTakeBackAndRefuse) {
  Show(kRowElementsValue);
  auto* child = Named(page, "elementCountsChild");
  auto* element = Named<QComboBox>(child, "countElement");
  auto* rows = Named<QListWidget>(child, "elementCountList");
  auto* add = Texted(child, "Add");
  // An unknown symbol is refused at Add, not at OK, and the element field is emptied for another
  // try.
  TypeInto(element, "Qq");
  TypeInto(Named(child, "countValue"), "2");
  Click(add);
  EXPECT_EQ(LastMessage(), 4009u);
  EXPECT_TRUE(element->currentText().isEmpty());
  EXPECT_EQ(rows->count(), 0);

  TypeInto(element, "Cl");
  TypeInto(Named(child, "countValue"), "");
  Click(add);  // a row without a count would be lost when stored
  EXPECT_EQ(LastMessage(), 4056u);
  EXPECT_EQ(rows->count(), 0);
  TypeInto(Named(child, "countValue"), "2");
  Click(add);
  TypeInto(element, "C");
  // The chlorine row above was added with the preset ">"; this row uses "<", so the fields now
  // hold other values than that row.
  Choose(Named<QComboBox>(child, "countComparison"), 1);  // "<"
  TypeInto(Named(child, "countValue"), "12");
  Click(add);
  Click(add);  // the same row again is not listed twice
  ASSERT_EQ(rows->count(), 2);
  EXPECT_EQ(rows->item(0)->text(), "Cl\t>\t2");
  EXPECT_TRUE(Ticked(kRowElementsValue));

  // Unlike in the peaks editor, the double-click removes the row from the list. Add then restores
  // "Cl > 2" without retyping, which shows that the comparison and count were loaded back too,
  // replacing "<" and 12.
  DoubleClick(rows, rows->visualItemRect(rows->item(0)));
  EXPECT_EQ(rows->count(), 1);
  EXPECT_EQ(element->currentText(), "Cl");
  Click(add);
  ASSERT_EQ(rows->count(), 2);
  EXPECT_EQ(rows->item(1)->text(), "Cl\t>\t2") << "back, now at the end";

  // Row 0 is now "C < 12", as chlorine went to the end; deleting it leaves the chlorine condition
  // as the only one in the block.
  rows->item(0)->setSelected(true);
  rows->setFocus();
  QTest::keyClick(rows, Qt::Key_Delete);
  EXPECT_EQ(rows->count(), 1);
  ClickOk();
  ASSERT_TRUE(Accepted());
  const EngineConstraintBlock block = Block();
  EXPECT_EQ(Value(block.atomConditionCount), 1);
  EXPECT_EQ(std::string(block.atomSymbols[0], 2), "Cl");
  EXPECT_EQ(Value(block.atomComparisons[0]), '>');
  EXPECT_EQ(Value(block.atomCounts[0]), 2);
}

TEST_F(ConstraintChildren, OtherDatabasesBitsAndClear) {
  // Only the bits are preset, not the active flag; the flag checked after OK comes from the row's
  // tick.
  Show(kRowOtherDb, [](SheetRecords& r) { r.constraints.otherDbBits = 0x100; });
  auto* child = Named(page, "otherDbChild");
  EXPECT_TRUE(Texted<QCheckBox>(child, "&IR")->isChecked());
  Click(Texted(child, "&Clear"));
  EXPECT_FALSE(Ticked(kRowOtherDb));
  Click(Texted(child, "&TSCA"));
  Click(Texted(child, "EINEC&S"));
  EXPECT_TRUE(Ticked(kRowOtherDb));
  ClickOk();
  ASSERT_TRUE(Accepted());
  EXPECT_TRUE(sheet->records.constraints.otherDbActive);
  // 0x082 is the two bits of the boxes clicked after Clear; the 0x100 that had IR checked at
  // opening is gone.
  EXPECT_EQ(Value(Block().otherDbBits), 0x082);
}

TEST_F(ConstraintChildren, CountRangesAreCheckedOnlyWhileTicked) {
  Show(kRowProton);
  auto* child = Named(page, "protonChild");
  Click(Texted(child, "Range"));
  TypeInto(Named(child, "countLow"), "1");
  EXPECT_FALSE(Ticked(kRowProton)) << "a range needs both ends";
  // Any text at both ends is enough for the tick; whether it is a number is checked at OK, which
  // refuses the "x" and puts the focus on it.
  TypeInto(Named(child, "countHigh"), "x");
  EXPECT_TRUE(Ticked(kRowProton));
  ClickOk();
  EXPECT_FALSE(Accepted());
  EXPECT_EQ(LastMessage(), 4056u);
  EXPECT_EQ(list->currentRow(), kRowProton);
  EXPECT_TRUE(Named<QLineEdit>(child, "countHigh")->hasFocus());

  // Not ticked: stored as typed.
  list->item(kRowProton)->setCheckState(Qt::Unchecked);
  ClickOk();
  ASSERT_TRUE(Accepted());
  // The limits are kept as text, so even the "x" survives in the record, along with mode 1 for
  // Range, while the constraint itself is inactive.
  const CountConstraint& proton = sheet->records.constraints.proton;
  EXPECT_FALSE(proton.active);
  EXPECT_EQ(proton.mode, 1);
  EXPECT_EQ(proton.low, "1");
  EXPECT_EQ(proton.high, "x");
}

TEST_F(ConstraintChildren, ExactChargeReachesTheBlock) {
  Show(kRowCharge);
  auto* child = Named(page, "chargeChild");
  Click(Texted(child, "Exact"));
  TypeInto(Named(child, "countExact"), "-2");
  EXPECT_TRUE(Ticked(kRowCharge));
  TypeInto(Named(child, "countExact"), "");
  EXPECT_FALSE(Ticked(kRowCharge)) << "cleared as soon as the text is emptied";
  // The leading blank is accepted. An exact value goes to the engine as a range with equal ends,
  // so -2 is both minimum and maximum.
  TypeInto(Named(child, "countExact"), " -2");
  ClickOk();
  ASSERT_TRUE(Accepted());
  const EngineConstraintBlock block = Block();
  EXPECT_EQ(Value(block.chargeMin), -2);
  EXPECT_EQ(Value(block.chargeMax), -2);
}

TEST_F(ConstraintChildren, InstrumentAndPrecursorTypes) {
  // 0x41 is 0x40 and 0x01, one bit for each of the two boxes expected to be checked below.
  Show(kRowInstrumentType, [](SheetRecords& r) {
    r.constraints.instrumentBits = 0x41;
    r.constraints.precursorTypeBits = 0x2000;
  });
  auto* instrument = Named(page, "instrumentTypeChild");
  EXPECT_TRUE(Texted<QCheckBox>(instrument, "&Unspecified")->isChecked());
  EXPECT_TRUE(Texted<QCheckBox>(instrument, "&Other")->isChecked());
  Click(Texted(instrument, "&Clear"));
  EXPECT_FALSE(Ticked(kRowInstrumentType));
  Click(Texted(instrument, "&Q-TOF"));
  EXPECT_TRUE(Ticked(kRowInstrumentType));

  // Moving to another row before OK must not lose the instrument choice; its 0x04 is checked at
  // the end.
  list->setCurrentRow(kRowPrecursorType);
  auto* precursor = Named(page, "precursorTypeChild");
  ASSERT_TRUE(precursor->isVisible());
  Click(Texted(precursor, "All other"));
  Click(Texted(precursor, "In addition to MS2, include MSn spectra"));
  EXPECT_FALSE(Ticked(kRowPrecursorType)) << "this editor leaves its row alone";
  // Since clicks in this editor do not tick the row, the test sets the tick itself before OK.
  list->item(kRowPrecursorType)->setCheckState(Qt::Checked);
  ClickOk();
  ASSERT_TRUE(Accepted());
  const EngineConstraintBlock block = Block();
  EXPECT_EQ(Value(block.instrumentBits), 0x04);
  EXPECT_EQ(Value(block.precursorTypeBits), 0xF080);
}

}  // namespace

}  // namespace tolvan
