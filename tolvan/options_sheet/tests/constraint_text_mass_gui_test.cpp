// The tags, peptide and exact-mass editors of the Constraints page and the accurate m/z
// range dialog, driven as a user does on the real engine: what the engine accepts reaches
// the constraint block, what it refuses keeps the sheet open on the editor's row.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/chem/exact_mass.h"
#include "common/packed_mass.h"
#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_constraint_checks.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/options_sheet/constraint_rows.h"
#include "tolvan/options_sheet/ui/mass_range_dialog.h"
#include "tolvan/testing/recording_engine.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

using P = OptionPageId;

// Keeps the engine open for the lifetime of the object. One request serves both calls, so it has
// to outlive the constructor.
class EngineOpen {
 public:
  EngineOpen() {
    SetRequestText(*request_, "8192");
    // A non-fatal check, since ASSERT_EQ returns from the function and cannot be used in a
    // constructor. After a failed open the test goes on and reports more failures.
    EXPECT_EQ(CallEngine(*request_, ENGINE_OPEN), 0);
  }
  ~EngineOpen() {
    // The request still carries the text set for opening, so it is emptied before it is used to
    // close.
    ClearEngineRequest(*request_);
    CallEngine(*request_, ENGINE_CLOSE);
  }

 private:
  EngineRequestPtr request_ = MakeEngineRequest();
};

// Each test gets a freshly opened engine and drives the sheet through its widgets. Show fills page
// and list; Block turns what the sheet saved into what the engine reads.
class TextAndMassEditors : public SheetTest {
 protected:
  // Opens a sheet, with fill changing the records beforehand, and selects the row so that its
  // editor is shown. Each call sets page and list anew, so editor pointers must be fetched again
  // after it.
  QWidget* Show(int row, const std::function<void(SheetRecords&)>& fill = {}) {
    Open(kSearchLibrarySpectrum, fill);
    ClickTab(P::Constraints);
    page = Page(P::Constraints);
    list = Named<QListWidget>(page, "constraintList");
    list->setCurrentRow(row);
    return page;
  }
  bool Ticked(int row) const { return list->item(row)->checkState() == Qt::Checked; }
  // Types into a multi-line edit as the user does, Enter between lines; a line with
  // characters the test keyboard lacks is pasted.
  static void TypeLines(QPlainTextEdit* edit, const QStringList& lines) {
    // Everything is selected and deleted first, as typing would otherwise add to the text loaded
    // from the records.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (int i = 0; i < lines.size(); ++i) {
      // Return goes before each line but the first, so the text does not end in an empty line.
      if (i > 0) QTest::keyClick(edit, Qt::Key_Return);
      const bool ascii = std::all_of(lines[i].begin(), lines[i].end(), [](QChar c) { return c.unicode() < 0x80; });
      if (ascii) {
        QTest::keyClicks(edit, lines[i]);
      } else {
        edit->insertPlainText(lines[i]);
      }
    }
  }
  // Works on the saved records, so it shows a change only after OK. The callback asks the engine
  // for the exact-mass window and turns its result of 0 into true, which is why the engine must be
  // open.
  EngineConstraintBlock Block() const {
    EngineConstraintBlock block;
    ConstraintsToEngineBlock(kSearchLibrarySpectrum, sheet->records.constraints, block,
                             [](const ExactMassOptions& o, uint32_t& low, uint32_t& high) {
                               return GetExactMassRange(o, low, high) == 0;
                             });
    return block;
  }

  // As a member of the derived fixture it is opened after the SheetTest base is constructed and
  // closed before that base is destroyed.
  EngineOpen engine;
  // Null until Show runs; a test that opens another sheet must not use page or list.
  QWidget* page = nullptr;
  QListWidget* list = nullptr;
};

// Follows one text all the way: typed lines, the record with plain line feeds, the engine block
// with carriage returns added, and back into the editor.
TEST_F(TextAndMassEditors, TagsTypedOnThreeLinesReachTheBlockAndComeBack) {
  Show(kRowTags);
  auto* child = Named(page, "tagsChild");
  ASSERT_TRUE(child->isVisible());
  EXPECT_NE(Texted<QLabel>(child, "No Match\n\nTag = ^\"string\"\nTag = ^substring\nTag = ^12:34"), nullptr);
  auto* edit = Named<QPlainTextEdit>(child, "constraintText");
  TypeLines(edit, {"Instrument_type = \"LC-ESI-QTOF\"", "Collision_energy > 20", "Ionization = ^APCI"});
  // Nothing clicked the check box: typing text is what ticks the row.
  EXPECT_TRUE(Ticked(kRowTags));
  ClickOk();
  ASSERT_TRUE(Accepted()) << LastMessage();
  const SearchConstraints& c = sheet->records.constraints;
  EXPECT_TRUE(c.tagsActive);
  EXPECT_EQ(c.tags, "Instrument_type = \"LC-ESI-QTOF\"\nCollision_energy > 20\nIonization = ^APCI");
  const EngineConstraintBlock block = Block();
  EXPECT_STREQ(block.tags, "Instrument_type = \"LC-ESI-QTOF\"\r\nCollision_energy > 20\r\nIonization = ^APCI");

  // Opened again, the editor shows the three lines.
  const SearchConstraints stored = c;
  // c refers to the records of the sheet now open, so a copy is handed to the new one.
  Show(kRowTags, [&](SheetRecords& r) { r.constraints = stored; });
  EXPECT_EQ(Named<QPlainTextEdit>(Named(page, "tagsChild"), "constraintText")->toPlainText(),
            "Instrument_type = \"LC-ESI-QTOF\"\nCollision_energy > 20\nIonization = ^APCI");
}

// Carriage returns are left out of the record and put back for the engine, so a pasted text and a
// typed one are stored alike.
TEST_F(TextAndMassEditors, PastedCarriageReturnsAreDroppedAndEmptyingClearsTheRow) {
  Show(kRowPeptide);
  auto* edit = Named<QPlainTextEdit>(Named(page, "peptideChild"), "constraintText");
  edit->setFocus();
  edit->insertPlainText(".ACG\r\n[^P]K?\r\nEHR.");
  EXPECT_TRUE(Ticked(kRowPeptide));
  ClickOk();
  ASSERT_TRUE(Accepted()) << LastMessage();
  EXPECT_EQ(sheet->records.constraints.peptide, ".ACG\n[^P]K?\nEHR.");
  EXPECT_STREQ(Block().peptide, ".ACG\r\n[^P]K?\r\nEHR.");

  // The second half starts from an active, stored peptide, to show that deleting its text unticks
  // the row without a click on the box.
  Show(kRowPeptide, [](SheetRecords& r) {
    r.constraints.peptideActive = true;
    r.constraints.peptide = "PEPTIDE";
  });
  edit = Named<QPlainTextEdit>(Named(page, "peptideChild"), "constraintText");
  EXPECT_TRUE(Ticked(kRowPeptide));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_FALSE(Ticked(kRowPeptide));
}

// After a refusal OK must lead the user back: right row, visible editor, focus in it, text intact,
// and the records as they were.
TEST_F(TextAndMassEditors, RefusedTextsKeepTheSheetOpenOnTheirRow) {
  struct Case {
    int row;
    const char* name;
    QStringList lines;
    unsigned message;
  };
  // Tags are refused with 4057 and peptides with 4058. One bad line is enough: Energy = 35 is
  // fine, but the line after it fails the whole text. A dot passes at the outer ends of a pattern,
  // as in .ACG above, but not between residues as in A.C.
  const Case cases[] = {
      {kRowTags, "tagsChild", {"Energy = 35", "Energy :: 35"}, 4057},
      {kRowTags, "tagsChild", {"Name = \"open"}, 4057},
      {kRowTags, "tagsChild", {QString::fromUtf8("Name = \xe4\xb8\xad")}, 4057},  // no such character in the code page
      {kRowTags, "tagsChild", {QString(1100, 'a') + " = 1"}, 4057},              // longer than the engine takes
      {kRowPeptide, "peptideChild", {"PEPTIDEZ"}, 4058},
      {kRowPeptide, "peptideChild", {"[ET"}, 4058},
      {kRowPeptide, "peptideChild", {"A.C"}, 4058},
      {kRowPeptide, "peptideChild", {QString(127, 'A')}, 4058},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.join("|").left(40).toStdString());
    // Both texts start as a known word, so a refused text that reached the record would show.
    Show(c.row, [](SheetRecords& r) { r.constraints.tags = r.constraints.peptide = "kept"; });
    auto* edit = Named<QPlainTextEdit>(Named(page, c.name), "constraintText");
    TypeLines(edit, c.lines);
    list->setCurrentRow(kRowMw);  // look elsewhere before OK
    ClickOk();
    EXPECT_FALSE(Accepted());
    EXPECT_EQ(LastMessage(), c.message);
    // Row kRowMw was selected when OK was clicked, so the sheet itself has moved back to the
    // refused row.
    EXPECT_EQ(list->currentRow(), c.row);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->toPlainText(), c.lines.join('\n')) << "nothing typed is lost";
    EXPECT_EQ(c.row == kRowTags ? sheet->records.constraints.tags : sheet->records.constraints.peptide, "kept");
    // The refused sheet is still open and has to be closed before the next case opens its own.
    ClickCancel();
  }
}

// The exact-mass editor's checks, in the order they run.
TEST_F(TextAndMassEditors, ExactMassFieldsAreCheckedInOrder) {
  struct Case {
    const char* what;
    int kind;  // 0 mass, 1 m/z, 2 formula
    const char* value;
    const char* uncertainty;
    const char* gain;
    const char* charge;
    unsigned message;           // 0: accepted
    // Null for the accepted cases, which leave the loop before it is read.
    const char* refusedField;   // the field with the focus after a refusal
  };
  // The cases with two faults or an empty field fix the order: m/z with no value and charge 0 gets
  // 739, so the charge is judged even when there is nothing to search. A charge that is no integer
  // has a message of its own, apart from charge 0. 1e999 overflows and counts as a bad mass (742),
  // while 99999999999 is a readable number and fails later with 4060.
  const Case cases[] = {
      {"a unit typed into the uncertainty", 0, "180.06", "5ppm", "", "1", 738, "uncertainty"},
      {"a negative uncertainty", 0, "180.06", "-1", "", "1", 738, "uncertainty"},
      {"uncertainty 0", 0, "180.06", "0", "", "1", 0, nullptr},
      {"a mass of 0", 0, "0", "5", "", "1", 742, "searchValue"},
      {"a negative mass", 0, "-180", "5", "", "1", 742, "searchValue"},
      {"a mass that overflows", 0, "1e999", "5", "", "1", 742, "searchValue"},
      {"m/z with charge 0", 1, "181.07", "5", "", "0", 739, "charge"},
      {"m/z with charge 0 and no value", 1, "", "", "", "0", 739, "charge"},
      {"m/z with charge 1 and no value", 1, "", "", "", "1", 0, nullptr},
      {"a charge that is no integer", 1, "181.07", "5", "", "1.5", 61712, "charge"},
      {"a charge with a letter", 1, "181.07", "5", "", "1a", 61712, "charge"},
      {"a bad gain formula", 0, "180.06", "5", "H2Q", "1", 4015, "gainFormula"},
      {"a gain formula with a non-ASCII character", 0, "180.06", "5", "H\xc3\xa9", "1", 4015, "gainFormula"},
      {"a bad formula value", 2, "C6Q6", "5", "", "1", 4015, "searchValue"},
      {"a formula value ignores the gain formula", 2, "C6H6", "5", "H2Q", "1", 0, nullptr},
      {"a mass beyond what the engine takes", 0, "99999999999", "5", "", "1", 4060, "searchValue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that the check for no messages after an accepted case does not see
    // those of earlier ones.
    sink.messages.clear();
    Show(kRowExactMass);
    auto* child = Named(page, "exactMassChild");
    ASSERT_TRUE(child->isVisible());
    // The kind comes first because it decides which of the other fields are shown.
    Choose(Named<QComboBox>(child, "valueKind"), c.kind);
    TypeInto(Named(child, "searchValue"), QString::fromUtf8(c.value));
    TypeInto(Named(child, "uncertainty"), c.uncertainty);
    if (c.kind != 2) Named<QLineEdit>(child, "gainFormula")->setText(QString::fromUtf8(c.gain));  // pasted
    if (c.kind == 1) TypeInto(Named(child, "charge"), c.charge);
    ClickOk();
    if (c.message == 0) {
      EXPECT_TRUE(Accepted()) << LastMessage();
      EXPECT_TRUE(sink.messages.empty());
      // OK has closed the sheet here, so unlike a refused case there is nothing to cancel.
      continue;
    }
    EXPECT_FALSE(Accepted());
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(list->currentRow(), kRowExactMass);
    EXPECT_TRUE(Named(child, c.refusedField)->hasFocus());
    ClickCancel();
  }
}

// Changing the kind shows or hides fields and renames the units, but must not change which unit is
// selected.
TEST_F(TextAndMassEditors, KindDecidesTheFieldsShown) {
  Show(kRowExactMass);
  auto* child = Named(page, "exactMassChild");
  auto* kind = Named<QComboBox>(child, "valueKind");
  auto* units = Named<QComboBox>(child, "units");
  auto* charge = Named(child, "charge");
  auto* gain = Named(child, "gainFormula");
  auto* correction = Texted<QCheckBox>(child, "No electron mass correction in calibration");
  // Chosen before the kind changes, so that a list of units rebuilt with its first entry selected
  // would be noticed.
  units->setCurrentIndex(1);
  Choose(kind, 1);
  EXPECT_TRUE(charge->isVisible() && correction->isVisible() && gain->isVisible());
  EXPECT_EQ(units->itemText(1), "mmu/z");
  EXPECT_EQ(units->currentIndex(), 1) << "the unit chosen stays";
  Choose(kind, 2);
  // Joined with or under EXPECT_FALSE: the check fails if even one of the three is still visible.
  EXPECT_FALSE(charge->isVisible() || correction->isVisible() || gain->isVisible());
  EXPECT_EQ(units->itemText(1), "mmu");
}

TEST_F(TextAndMassEditors, AFormulaWindowReachesTheBlockNormalised) {
  Show(kRowExactMass);
  auto* child = Named(page, "exactMassChild");
  Choose(Named<QComboBox>(child, "valueKind"), 2);
  // Spaces around it, lower case and hydrogen first: the record must hold C6H6.
  TypeInto(Named(child, "searchValue"), " h6c6 ");
  TypeInto(Named(child, "uncertainty"), "10");
  Click(Texted(child, "Among"));
  Choose(Named<QComboBox>(child, "isotopes"), 2);
  // Ticked outright, so the rest of the test does not depend on typing having done it.
  list->item(kRowExactMass)->setCheckState(Qt::Checked);
  ClickOk();
  ASSERT_TRUE(Accepted()) << LastMessage();
  const ExactMassOptions& o = sheet->records.constraints.exactMass;
  EXPECT_EQ(o.valueKind, 2);
  EXPECT_EQ(o.value, "C6H6");
  EXPECT_EQ(o.tolerance, "10");
  EXPECT_EQ(o.isotopeMatching, 1);
  EXPECT_EQ(o.isotopeIndex, 2);
  const EngineConstraintBlock block = Block();
  // Benzene, 78.04695 u, within 10 ppm.
  const double benzene = 6 * 12.0 + 6 * 1.00782503223;
  // 10 ppm of 78.04695 is 0.00078, so the window runs from about 78.04617 to 78.04773. The allowed
  // error of 0.0001 is well below that half width, and a window without the uncertainty would
  // fail.
  EXPECT_NEAR(UnpackMass(Val(block.exactMassLow)), benzene * (1 - 10e-6), 1e-4);
  EXPECT_NEAR(UnpackMass(Val(block.exactMassHigh)), benzene * (1 + 10e-6), 1e-4);
  EXPECT_EQ(Val(block.exactMassIsotopes), 3);
}

// "Show m/z range" on the Any Peaks page shows the window of the condition being typed; an
// accurate loss in ppm has none and opens nothing.
TEST_F(TextAndMassEditors, AnyPeaksShowsTheRangeOfTheConditionTyped) {
  // A different search type with its own page, so Show is not used and the widgets are looked up
  // on the Peak page.
  Open(kSearchAnyPeaks);
  QWidget* anyPeaks = Page(P::Peak);
  Choose(Named<QComboBox>(anyPeaks, "peakType"), 5);  // AccurateMZ
  Choose(Named<QComboBox>(anyPeaks, "valueKind"), 0);  // m/z (+)
  TypeInto(Named(anyPeaks, "mz"), "500.2");
  TypeInto(Named(anyPeaks, "uncertainty"), "10");
  QString title, from;
  int opened = 0;
  // The dialog is modal, so the click does not return until it closes. The timer fires in the
  // dialog's own event loop, reads the texts and accepts it; without it the test would hang.
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<CDlgMassRange*>(QApplication::activeModalWidget());
    // Ticks with no range dialog on screen do nothing, so the timer can keep running between the
    // clicks.
    if (dialog == nullptr || !dialog->isVisible()) return;
    ++opened;
    title = dialog->windowTitle();
    // Copied out before accept, as the dialog may be gone once the click returns.
    from = dialog->findChild<QLineEdit*>("rangeFrom")->text();
    dialog->accept();
  });
  reader.start(10);
  Click(Texted(anyPeaks, "Show m/z range"));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(title, "Accurate m/z range");
  // 500.2 less 10 ppm is 500.194998, and less the electron mass of about 0.00055 it is 500.19445.
  // The allowed error is smaller than the electron mass, so leaving out that correction would
  // show.
  EXPECT_NEAR(from.toDouble(), 500.2 * (1 - 10e-6) - chem::kElectronMass, 2e-4);

  Choose(Named<QComboBox>(anyPeaks, "peakType"), 6);  // AccurateLoss
  TypeInto(Named(anyPeaks, "mz"), "18.0106");
  Choose(Named<QComboBox>(anyPeaks, "units"), 0);      // ppm
  Click(Texted(anyPeaks, "Show m/z range"));
  // Gives the 10 ms timer several ticks, so a dialog that did open would be counted before the
  // check.
  QTest::qWait(50);
  EXPECT_EQ(opened, 1);
  Choose(Named<QComboBox>(anyPeaks, "units"), 1);      // mmu
  Click(Texted(anyPeaks, "Show m/z range"));
  // The same loss now opens the dialog: only the unit has changed, from ppm to mmu.
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(title, "Exact Loss range");
}

TEST(MassRangeTexts, DecimalsElectronMassAndRefusal) {
  struct Case {
    double value;
    int decimals;
  };
  // From 500 up the whole and decimal digits add up to eight: 3 + 5, 4 + 4, 5 + 3. The decimals
  // stay between 0 and 5, so 0.5 gets 5 and 1e9 gets none; zero, negative values and NaN get 5.
  for (const Case& c : {Case{500, 5}, Case{5000, 4}, Case{50000, 3}, Case{0.5, 5}, Case{1e9, 0}, Case{0, 5},
                        Case{-3, 5}, Case{std::nan(""), 5}}) {
    EXPECT_EQ(MassRangeDecimals(c.value), c.decimals) << c.value;
  }
  // The two ends differ in size on purpose: each gets its own number of decimals, 5 for 500.25 and
  // 4 for 5000.5.
  const std::pair<uint32_t, uint32_t> window{PackMass(500.25), PackMass(5000.5)};
  // Expected values come from the packed masses, so any rounding in the packing is not counted as
  // an error of the text.
  const double low = UnpackMass(window.first), high = UnpackMass(window.second), e = chem::kElectronMass;
  // Counts the digits after the point, then compares the value. Rounding can be off by half of the
  // last digit, so 0.6 of it is allowed: 0.000006 at five decimals.
  const auto near = [](const std::string& text, double value, int decimals) {
    EXPECT_EQ(text.size() - text.find('.') - 1, static_cast<size_t>(decimals)) << text;
    EXPECT_NEAR(std::stod(text), value, 0.6 * std::pow(10.0, -decimals)) << text;
  };
  // A positive ion has lost an electron, so its mass is taken off both ends; a negative ion has
  // gained one, and a neutral is left as it is.
  MassRangeTexts t = ShownMassRange(window, IonCharge::Positive);
  near(t.from, low - e, 5);
  near(t.to, high - e, 4);
  t = ShownMassRange(window, IonCharge::Negative);
  near(t.from, low + e, 5);
  t = ShownMassRange(window, IonCharge::Neutral);
  near(t.from, low, 5);
  // Without a window both texts are a bare 0, with no decimals.
  t = ShownMassRange(std::nullopt, IonCharge::Positive);
  EXPECT_EQ(t.from, "0");
  EXPECT_EQ(t.to, "0");
}

TEST(MassRangeDialog, ShowsTheEngineWindowForEachKind) {
  // This test has no fixture, and Qt needs an application object before the first widget; the
  // engine must be open as well, since the window comes from it.
  GuiTestApp();
  EngineOpen engine;
  PeakCondition mz;
  mz.kind = kPeakAccurateMz;
  mz.valueKind = 0;
  mz.value = "500.2";
  mz.tolerance = "10";
  mz.toleranceUnits = 0;
  uint32_t low = 0, high = 0;
  ASSERT_TRUE(GetPeakConditionMassRange(mz, low, high));
  // The engine's window carries no electron correction; that is added only for display, by the
  // charge chosen in the dialog.
  EXPECT_NEAR(UnpackMass(low), 500.2 * (1 - 10e-6), 2e-4);
  EXPECT_NEAR(UnpackMass(high), 500.2 * (1 + 10e-6), 2e-4);
  {
    CDlgMassRange dialog(mz);
    EXPECT_EQ(dialog.windowTitle(), "Accurate m/z range");
    auto* from = Named<QLineEdit>(&dialog, "rangeFrom");
    auto* to = Named<QLineEdit>(&dialog, "rangeTo");
    EXPECT_TRUE(Texted<QRadioButton>(&dialog, "Positive")->isChecked());
    EXPECT_EQ(from->text().toStdString(), ShownMassRange(std::pair{low, high}, IonCharge::Positive).from);
    EXPECT_EQ(to->text().split('.').value(1).size(), 5);
    // Shown without a nested event loop, so the test can click and read the fields itself.
    dialog.show();
    Click(Texted(&dialog, "Negative"));
    // Switching the charge rewrites the fields at once, starting from the engine's window and not
    // from the text shown for Positive.
    EXPECT_NEAR(from->text().toDouble(), UnpackMass(low) + chem::kElectronMass, 1e-5);
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1) << "only OK";
  }
  // The copy keeps the uncertainty of 10, but unit 1 makes it mmu, so the window reaches 0.010 to
  // each side.
  PeakCondition loss = mz;
  loss.kind = kPeakAccurateLoss;
  loss.valueKind = 1;
  loss.value = "H2O";
  loss.toleranceUnits = 1;
  {
    CDlgMassRange dialog(loss);
    EXPECT_EQ(dialog.windowTitle(), "Exact Loss range");
    auto* neutral = Texted<QRadioButton>(&dialog, "Neutral");
    EXPECT_TRUE(neutral->isChecked());
    // A loss has no charge to choose: Neutral is set and the buttons are disabled, so the electron
    // mass never enters.
    EXPECT_FALSE(neutral->isEnabled() || Texted<QRadioButton>(&dialog, "Positive")->isEnabled());
    // H2O is 18.01056, and less 0.010 the lower end is 18.00056.
    EXPECT_NEAR(Named<QLineEdit>(&dialog, "rangeFrom")->text().toDouble(), 2 * 1.00782503223 + 15.99491461957 - 0.010,
                2e-4);
  }
  // Text that is not a mass yields no window. The dialog can still be made, with its title for the
  // kind and 0 at both ends.
  PeakCondition refused = mz;
  refused.kind = kPeakExactMass;
  refused.value = "not a mass";
  {
    CDlgMassRange dialog(refused);
    EXPECT_EQ(dialog.windowTitle(), "Exact m/z range");
    EXPECT_EQ(Named<QLineEdit>(&dialog, "rangeFrom")->text(), "0");
    EXPECT_EQ(Named<QLineEdit>(&dialog, "rangeTo")->text(), "0");
  }
}

}  // namespace

}  // namespace tolvan
