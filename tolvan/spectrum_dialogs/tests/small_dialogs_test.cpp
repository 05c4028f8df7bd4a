// The small dialogs offscreen: import options (ranges only while a threshold is ticked,
// defaults, Cancel), the clipboard Structure dialog, the web permission dialog, the m/z
// range and anchor dialogs, and the About box.

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <optional>

#include "tolvan/base/message_sink.h"
#include "tolvan/spectrum_dialogs/ui/about_dialog.h"
#include "tolvan/spectrum_dialogs/ui/display_option_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/import_options_dialog.h"
#include "tolvan/spectrum_dialogs/ui/plot_range_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/print_report_dialog.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/sd_test_structures.h"
#include "platform/testing/test_support.h"

namespace tolvan {
namespace {

// Writes a PNG of the dialog when TOLVAN_DIALOG_SHOTS names a directory, and does nothing
// otherwise. The dialog is shown only in the first case and stays shown, so checks after the call
// must hold for a visible and for a not yet shown dialog; that is why they use isEnabled() and
// isHidden() rather than isVisible().
void MaybeSaveShot(QWidget& dialog, const char* name) {
  if (const char* dir = std::getenv("TOLVAN_DIALOG_SHOTS")) {
    dialog.show();
    dialog.grab().save(QString(dir) + "/" + name + ".png");
  }
}

// Collects the messages that a dialog raises, so a test can check their ids and no message box has
// to be answered. The list grows over the whole test: one that provokes several refusals clears it
// in between or counts on from what is there.
class SmallDialogs : public ::testing::Test {
 protected:
  // Qt allows no widget before the application object exists, so it is obtained here, ahead of the
  // test body that builds the dialogs.
  void SetUp() override { GuiTestApp(); }
  RecordingMessageSink messages_;
  // Declared after messages_ because it is built on a reference to it; members are destroyed in
  // reverse order, so the scope ends while the list still exists.
  ScopedMessageSink scoped_{messages_};
};

// Each table row is stored through a fresh dialog. The two "percent 150" rows differ in the tick
// alone: ticked, 150 is refused with 61715; not ticked, the same text is stored without a message.
// The second half then sets the remaining fields and reads each back from the record.
TEST_F(SmallDialogs, ImportOptionsChecksRangesAndStoresEveryField) {
  const struct {
    const char* what;
    const char* multiplier;
    const char* addend;
    bool percentOn;
    const char* percent;
    bool absoluteOn;
    const char* absolute;
    unsigned message;  // 0: stored
  } cases[] = {
      {"all in range", "1.1", "-10", true, "100", true, "10000000000", 0},
      {"multiplier 0.8", "0.8", "0", false, "0", false, "0", 61715},
      {"multiplier text", "one", "0", false, "0", false, "0", 61713},
      {"addend 10.5", "1", "10.5", false, "0", false, "0", 61715},
      {"percent 150 ticked", "1", "0", true, "150", false, "0", 61715},
      {"percent 150 not ticked", "1", "0", false, "150", false, "0", 0},
      {"absolute negative ticked", "1", "0", false, "0", true, "-1", 61715},
  };
  for (const auto& c : cases) {
    // The sink belongs to the test and not to the row, so without this a refusal of an earlier row
    // would still be counted in the size check below.
    messages_.messages.clear();
    CImpExpSpect record;
    // The dialog edits the caller's record, so a copy is needed to show that a refused Store()
    // wrote no field at all, not even one that was in range.
    const CImpExpSpect before = record;
    CDlgSpecImportOptions dialog(record);
    dialog.MultiplierEdit()->setText(c.multiplier);
    dialog.AddendEdit()->setText(c.addend);
    dialog.PercentBox()->setChecked(c.percentOn);
    dialog.PercentEdit()->setText(c.percent);
    dialog.AbsoluteBox()->setChecked(c.absoluteOn);
    dialog.AbsoluteEdit()->setText(c.absolute);
    // The edit follows its tick box at once, before anything is stored.
    EXPECT_EQ(dialog.PercentEdit()->isEnabled(), c.percentOn) << c.what;
    EXPECT_EQ(dialog.Store(), c.message == 0) << c.what;
    if (c.message != 0) {
      // Fatal, because the next line reads element 0.
      ASSERT_EQ(messages_.messages.size(), 1u) << c.what;
      EXPECT_EQ(messages_.messages[0].id, c.message) << c.what;
      EXPECT_EQ(record, before) << c.what;
    } else {
      EXPECT_TRUE(messages_.messages.empty()) << c.what;
      EXPECT_EQ(record.thresholdPercentActive, c.percentOn) << c.what;
    }
  }

  CImpExpSpect record;
  // Starts away from the value picked below, so that the 2 read back can only come from the combo
  // box.
  record.riType = 1;
  CDlgSpecImportOptions dialog(record);
  // The three decimals get different values, 6, 2 and 5. With equal ones the crossed pairing of
  // labels and fields checked below would go unnoticed if it were changed.
  dialog.PrecursorDecimals()->setCurrentIndex(6);
  dialog.ProductDecimals()->setCurrentIndex(2);
  dialog.InsourceDecimals()->setCurrentIndex(5);
  dialog.AddToSpecList()->button(2)->setChecked(true);
  dialog.Ms1Kind()->button(1)->setChecked(true);
  dialog.RiType()->setCurrentIndex(2);
  dialog.SynonymsBox()->setChecked(true);
  dialog.MultiplierEdit()->setText("0.99888");
  MaybeSaveShot(dialog, "import_options");
  ASSERT_TRUE(dialog.Store());
  // "Precursor ion m/z" edits "Peak Accuracy", "Product ion m/z" edits "Precursor Accuracy".
  EXPECT_EQ(record.peakAccuracy, 6);
  EXPECT_EQ(record.precursorAccuracy, 2);
  EXPECT_EQ(record.insourcePeakAccuracy, 5);
  EXPECT_EQ(record.addToSpecList, 2);
  EXPECT_EQ(record.ms1AccurateMass, 1);
  EXPECT_EQ(record.riType, 2);
  EXPECT_TRUE(record.synonyms);
  EXPECT_DOUBLE_EQ(record.coeff.first, 0.99888);
}

TEST_F(SmallDialogs, ImportOptionsDefaultsThenCancelLeaveTheRecord) {
  CImpExpSpect record;
  // These values differ from the defaults, so both halves of the test mean something: after Cancel
  // the 1.05 must still be there, and after Store() it must have become 1.
  record.coeff = {1.05, 2};
  record.peakAccuracy = 1;
  record.thresholdPercentActive = true;
  record.thresholdPercent = 5;
  record.riType = 0;
  const CImpExpSpect before = record;
  {
    // The block destroys the dialog before the record is compared, so a write on closing would be
    // noticed as well.
    CDlgSpecImportOptions dialog(record);
    EXPECT_TRUE(dialog.PercentEdit()->isEnabled());
    // Changes the widgets and leaves the record alone until Store(). Clearing the percent tick
    // this way also disables its edit, just as a click would.
    dialog.SetDefaults();
    EXPECT_EQ(dialog.MultiplierEdit()->text(), "1");
    EXPECT_EQ(dialog.PrecursorDecimals()->currentIndex(), 4);
    EXPECT_FALSE(dialog.PercentBox()->isChecked());
    EXPECT_FALSE(dialog.PercentEdit()->isEnabled());
    EXPECT_EQ(dialog.RiType()->currentIndex(), 0);  // not reset
    dialog.reject();
  }
  EXPECT_EQ(record, before);
  // The same defaults on a new dialog, this time stored: the pair goes from 1.05 and 2 to 1 and 0,
  // the accuracy from 1 to 4, while riType keeps its 0.
  CDlgSpecImportOptions dialog(record);
  dialog.SetDefaults();
  ASSERT_TRUE(dialog.Store());
  EXPECT_EQ(record.coeff, (std::pair<double, double>{1.0, 0.0}));
  EXPECT_EQ(record.peakAccuracy, 4);
  EXPECT_FALSE(record.thresholdPercentActive);
  EXPECT_TRUE(record.synonyms);
  EXPECT_EQ(record.riType, 0);
}

TEST_F(SmallDialogs, ClipboardStructureNeedsAName) {
  CDlgClipboardStruct dialog(MoleculeRef(), "Clipboard #1", "drawn", nullptr);
  MaybeSaveShot(dialog, "clipboard_structure");
  dialog.NameEdit()->clear();
  dialog.accept();
  // 0 is the result a QDialog has before it is closed, so a refused accept() must have left it
  // untouched. The same dialog can then be accepted once a name is typed.
  EXPECT_EQ(dialog.result(), 0);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, kMsgEnterName);
  dialog.NameEdit()->setText("benzene");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Name(), "benzene");
  EXPECT_EQ(dialog.Comment(), "drawn");

  // Cancel hands the texts back unchanged.
  std::string name = "kept", comment = "as is";
  // The call below blocks in the dialog's own event loop, so the Cancel has to be queued first;
  // the timer fires once that loop runs and finds the dialog as the active modal widget.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->reject();
  });
  // Both strings are in and out parameters; a false return promises that neither was written.
  EXPECT_FALSE(EditClipboardStructure(nullptr, MoleculeRef(), name, comment));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(comment, "as is");
}

// The first argument is the answer the dialog opens with and the second picks the texts.
// Unclicked, the first dialog gives its 2 back; in the other one button 1 replaces the 0, the
// button's id being the answer.
TEST_F(SmallDialogs, PermissionCaptionByPurposeAndAnswerBack) {
  DlgAskPermission service(2, kPermissionOnlineService);
  EXPECT_EQ(service.windowTitle(), "Sending data to external web site");
  EXPECT_EQ(service.Text()->text(), "The spectral data may be sent to external web site.");
  EXPECT_EQ(service.Answer(), 2);
  DlgAskPermission pubchem(0, kPermissionPubChem);
  MaybeSaveShot(pubchem, "web_permission");
  EXPECT_EQ(pubchem.windowTitle(), "Sending data to PubChem");
  pubchem.Choices()->button(1)->click();
  EXPECT_EQ(pubchem.Answer(), 1);
}

// One pair of edits serves two displays. In the normal display the first edit holds normalMin, 40;
// in the loss display it is relabelled "Max loss" and holds lossMax, 70. Switching reloads the
// edit from the stored values, so the typed 55 is gone when the display comes back and Store()
// yields 40.
TEST_F(SmallDialogs, RangeDialogKeepsTheStoredRangeOfEachDisplay) {
  RangeValues values;
  values.normalMin = 40;
  values.normalMax = 400;
  values.lossMax = 70;
  values.lossSecond = 12;
  values.scaleMode = 3;
  // Scale mode 3 is the one with typed bounds here: the edit is enabled now and becomes disabled
  // when mode 2 is clicked further down.
  CDlgRangeUU dialog(values);
  MaybeSaveShot(dialog, "mz_range");
  EXPECT_EQ(dialog.MinLabel()->text(), "Min m/z");
  EXPECT_FALSE(dialog.AnchorsButton()->isEnabled());
  EXPECT_TRUE(dialog.MinEdit()->isEnabled());
  dialog.MinEdit()->setText("55");  // typed, then dropped by the switch
  dialog.DisplayMode()->button(1)->click();
  EXPECT_EQ(dialog.MinLabel()->text(), "Max loss");
  EXPECT_TRUE(dialog.AnchorsButton()->isEnabled());
  EXPECT_EQ(dialog.MinEdit()->text(), "70");
  dialog.DisplayMode()->button(0)->click();
  EXPECT_EQ(dialog.MinEdit()->text(), "40");
  dialog.ScaleMode()->button(2)->click();
  EXPECT_FALSE(dialog.MinEdit()->isEnabled());
  RangeValues out = values;
  // The edits are disabled by now, yet the stored range 40 to 400 has to survive along with the
  // new scale mode, so that going back to typed bounds finds it again.
  ASSERT_TRUE(dialog.Store(out));
  EXPECT_EQ(out.normalMin, 40);
  EXPECT_EQ(out.normalMax, 400);
  EXPECT_EQ(out.scaleMode, 2);

  RangeValues selected;
  // Without a pair the dialog serves a set of compared spectra, and two scale buttons are worded
  // for that.
  selected.anchors.pair = false;
  CDlgRangeUU compare(selected);
  EXPECT_EQ(compare.ScaleMode()->button(1)->text(), "Scale as selected spectrum");
  EXPECT_EQ(compare.ScaleMode()->button(2)->text(), "Min/max of all spectra");
}

// The arrays run in the order search, hit, Spec List. Ticking the box of a row copies that row's
// reference into its edit and locks it: the hit row goes from 50 to 128. Unticked rows keep what
// is typed.
TEST_F(SmallDialogs, AnchorsFromTheSpectrumOrTyped) {
  AnchorValues values;
  values.search = false;
  values.anchor = {100, 50, 60};
  values.reference = {180, 128, 200};
  CDlgAnchors dialog(values);
  MaybeSaveShot(dialog, "anchors");
  // The search row's box is disabled while its edit stays editable.
  EXPECT_FALSE(dialog.FromSpectrumBox(kAnchorSearch)->isEnabled());
  EXPECT_TRUE(dialog.AnchorEdit(kAnchorSearch)->isEnabled());
  dialog.FromSpectrumBox(kAnchorHit)->click();
  EXPECT_FALSE(dialog.AnchorEdit(kAnchorHit)->isEnabled());
  EXPECT_EQ(dialog.AnchorEdit(kAnchorHit)->text(), "128");
  dialog.AnchorEdit(kAnchorSpecList)->setText("x");
  AnchorValues out = values;
  // One unreadable row refuses the whole dialog. The hit row was already changed to 128, but out
  // must not have received it.
  EXPECT_FALSE(dialog.Store(out));
  EXPECT_EQ(out, values);
  dialog.AnchorEdit(kAnchorSpecList)->setText("77");
  ASSERT_TRUE(dialog.Store(out));
  EXPECT_EQ(out.anchor, (std::array<int32_t, 3>{100, 128, 77}));
  EXPECT_EQ(out.fromSpectrum, (std::array<bool, 3>{false, true, false}));

  AnchorValues single;
  single.pair = false;
  CDlgAnchors compare(single);
  EXPECT_EQ(compare.HitLabel()->text(), "Selected spectrum");
  // isHidden() tells that the row was hidden on purpose; isVisible() would be false for any widget
  // of a dialog that has not been shown.
  EXPECT_TRUE(compare.AnchorEdit(kAnchorSpecList)->isHidden());
}

// Runs the modal function that wraps both dialogs, each time with a queued lambda acting as the
// user. The bounds are put in order on the way in, 300 and 40 being shown as 40 and 300, and again
// on the way out, 250 and 60 being stored as 60 and 250.
TEST_F(SmallDialogs, RangeSettingsKeepTheFixedBoundsAscendingAndCancelChangesNothing) {
  PlotRangeSettings settings;
  settings.scale = 3;
  settings.fixedMin = 300;  // stored the wrong way round
  settings.fixedMax = 40;
  SpecListAnchor specList{true, 0};
  QTimer::singleShot(0, [] {
    // The cast also checks which dialog was opened: the flag passed below is false for the range
    // dialog and true for the anchors alone.
    auto* dialog = dynamic_cast<CDlgRangeUU*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->MinEdit()->text(), "40");
    EXPECT_EQ(dialog->MaxEdit()->text(), "300");
    dialog->MinEdit()->setText("250");
    dialog->MaxEdit()->setText("60");
    dialog->accept();
  });
  ASSERT_TRUE(EditPlotRangeSettings(nullptr, settings, specList, false, {180, 128, 200}));
  EXPECT_EQ(settings.fixedMin, 60);
  EXPECT_EQ(settings.fixedMax, 250);

  // The anchors alone: the Spec List row keeps its own pair beside the settings.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<CDlgAnchors*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // The pair was passed in with its box on, so this click turns it off and unlocks the edit;
    // typing 90 then makes it the row's own value instead of the reference 200.
    dialog->FromSpectrumBox(kAnchorSpecList)->click();  // off
    dialog->AnchorEdit(kAnchorSpecList)->setText("90");
    dialog->accept();
  });
  ASSERT_TRUE(EditPlotRangeSettings(nullptr, settings, specList, true, {180, 128, 200}));
  EXPECT_FALSE(specList.fromSpectrum);
  EXPECT_EQ(specList.value, 90);
  EXPECT_EQ(settings.searchAnchor, 180) << "a row taken from its spectrum stores the reference";
  EXPECT_EQ(settings.hitAnchor, 128);

  const PlotRangeSettings before = settings;
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<CDlgRangeUU*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Changes something first, so that Cancel has an edit to throw away.
    dialog->DisplayMode()->button(1)->click();
    dialog->reject();
  });
  EXPECT_FALSE(EditPlotRangeSettings(nullptr, settings, specList, false, {180, 128, 200}));
  EXPECT_EQ(settings, before);
}

// "First" makes the dialog select the rows itself and locks the list. The count is limited by the
// list and not rewritten: 25 over ten hits selects all ten, and the setting stays 25.
TEST_F(SmallDialogs, PrintReportSelectsTheFirstHitsOrThePickedRows) {
  const std::vector<std::string> hits = {"Benzene", "Toluene", "Phenol", "Aniline", "Pyridine",
                                         "Furan", "Thiophene", "Indole", "Quinoline", "Naphthalene"};
  struct Case {
    int first;
    std::vector<int> expected;
  };
  for (const Case& c : {Case{0, {}}, Case{3, {0, 1, 2}}, Case{25, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
    SCOPED_TRACE(c.first);
    ReportSettings settings;
    settings.firstHitsOnly = true;
    settings.firstHitsNumber = c.first;
    CDlgPrintReport dialog(settings, hits, false);
    EXPECT_FALSE(dialog.HitList()->isEnabled());
    EXPECT_EQ(dialog.HitList()->selectedItems().size(), static_cast<qsizetype>(c.expected.size()));
    // A marker that is no valid row of the ten hits: for a first number of 0 nothing is selected,
    // and Store() must then leave the caller's vector as it is instead of emptying it.
    std::vector<int> selection = {42};  // left as it came when nothing is chosen
    dialog.Store(selection);
    EXPECT_EQ(selection, c.expected.empty() ? std::vector<int>{42} : c.expected);
    EXPECT_EQ(settings.firstHitsNumber, c.first);
  }

  // Picked rows, after "First" is cleared; ticking it again selects below the typed number.
  ReportSettings settings;
  settings.includeUnknown = false;
  CDlgPrintReport dialog(settings, hits, false);
  MaybeSaveShot(dialog, "print_report");
  // Rows are numbered from 1 for the reader, while the selection handed back counts from 0.
  EXPECT_EQ(dialog.HitList()->item(1)->text(), "2.  Toluene");
  dialog.FirstBox()->click();
  EXPECT_TRUE(dialog.HitList()->isEnabled());
  EXPECT_FALSE(dialog.FirstNumberEdit()->isEnabled());
  dialog.HitList()->clearSelection();
  // Picked in the order 7, 2 but expected back as 2, 7: the selection is returned in list order.
  dialog.HitList()->item(7)->setSelected(true);
  dialog.HitList()->item(2)->setSelected(true);
  dialog.UnknownBox()->setChecked(true);
  dialog.PlotBox()->setChecked(false);
  std::vector<int> selection;
  dialog.Store(selection);
  EXPECT_EQ(selection, (std::vector<int>{2, 7}));
  EXPECT_FALSE(settings.firstHitsOnly);
  EXPECT_TRUE(settings.includeUnknown);
  EXPECT_FALSE(settings.plot);
  // The edit is disabled at this point, which stops typing but not setText(). The text is read
  // when the box is ticked again.
  dialog.FirstNumberEdit()->setText("x");
  dialog.FirstBox()->click();
  EXPECT_TRUE(dialog.HitList()->selectedItems().isEmpty()) << "a number that does not read selects none";

  // A list without a search spectrum (Other Search, Librarian) cannot include one, and keeps
  // the stored choice for the lists that have one.
  CDlgPrintReport other(settings, hits, true);
  EXPECT_FALSE(other.UnknownBox()->isEnabled());
  EXPECT_FALSE(other.UnknownBox()->isChecked());
  // The box is shown cleared because it does not apply, so storing its state would lose the true
  // set above.
  other.Store(selection);
  EXPECT_TRUE(settings.includeUnknown);
}

TEST_F(SmallDialogs, AboutBoxVersionAboveDisclaimerAboveOk) {
  CAboutDlg about;
  MaybeSaveShot(about, "about");
  // Needed for the position checks below: the layout places the child widgets when the dialog is
  // shown.
  about.show();
  const QString version = about.VersionText()->text();
  EXPECT_TRUE(version.contains("Version 2.3, build  " + ProgramBuildDate())) << version.toStdString();
  EXPECT_TRUE(about.DisclaimerText()->text().contains("without warranty"));
  const QPushButton* ok = about.findChild<QPushButton*>();
  ASSERT_NE(ok, nullptr);
  EXPECT_LT(about.VersionText()->geometry().bottom(), about.DisclaimerText()->geometry().top());
  EXPECT_LE(about.DisclaimerText()->geometry().bottom(), ok->geometry().top());
  EXPECT_EQ(about.windowTitle(), "About Tolvan 2.3");
}

// Present groups come first in the order given, each once, then the rest by number. With four
// groups, 7 is out of range and the second 2 is a repeat, which leaves 2 followed by 0, 1, 3.
TEST_F(SmallDialogs, WeightsListPresentGroupsFirstAndChecksTheRange) {
  EXPECT_EQ(WeightRowOrder({{3, 2}, {1, 1}}, 5), (std::vector<int32_t>{3, 1, 0, 2, 4}));
  EXPECT_EQ(WeightRowOrder({{7, 1}, {2, 1}, {2, 4}}, 4), (std::vector<int32_t>{2, 0, 1, 3}));  // unknown and repeated dropped

  const std::vector<std::string> names = {"methyl", "phenyl", "hydroxy", "carbonyl"};
  const std::vector<int32_t> defaults = {10000, 8000, 6000, 4000};
  // Group 2 occurs three times, so the rows stand for groups 2, 0, 1, 3. The list shows count,
  // weight and name, whereas Weights() stays indexed by group: row 0 is Weights()[2].
  CDlgWeights dialog(names, {{2, 3}}, defaults, {1, 2, 3, 4});
  MaybeSaveShot(dialog, "weights");
  QTreeWidget* list = dialog.List();
  ASSERT_EQ(list->topLevelItemCount(), 4);
  const char* rows[][3] = {{"3", "3", "hydroxy"}, {"0", "1", "methyl"}, {"0", "2", "phenyl"}, {"0", "4", "carbonyl"}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(list->topLevelItem(r)->text(c), rows[r][c]) << r << "," << c;
  }
  EXPECT_EQ(dialog.WeightEdit()->text(), "3");
  EXPECT_EQ(dialog.GroupName()->text(), "hydroxy");

  // 10000 is taken by Enter, 10001 refused with its message; a typed weight counts only after Enter.
  dialog.WeightEdit()->setText("10000");
  QTest::keyClick(dialog.WeightEdit(), Qt::Key_Return);
  EXPECT_EQ(dialog.Weights()[2], 10000);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "10000");
  dialog.WeightEdit()->setText("10001");
  EXPECT_FALSE(dialog.EnterWeight());
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, kMsgWeightRange);
  EXPECT_EQ(dialog.Weights()[2], 10000);
  // Row 2 is phenyl, group 1, whose weight is 2.
  list->setCurrentItem(list->topLevelItem(2));
  dialog.WeightEdit()->setText("77");  // no Enter
  EXPECT_EQ(dialog.Weights()[1], 2);

  // Replaces all weights and refreshes both views: row 0 shows the 6000 of group 2, and the edit
  // drops the pending 77 for the 8000 of the selected phenyl.
  dialog.SetDefaultWeights();
  EXPECT_EQ(dialog.Weights(), defaults);
  EXPECT_EQ(list->topLevelItem(0)->text(1), "6000");
  EXPECT_EQ(dialog.WeightEdit()->text(), "8000");  // the selected row shown again
}

// The weights dialog before a structure similarity search of 2-hexanone from the public
// structures: its groups first with their counts (two methyls), the others with 0; OK keeps
// an entered weight as weight / 10000, Cancel keeps nothing, no weights shows nothing, and a
// structure without bonds gets "No groups found.".
TEST_F(SmallDialogs, StructureWeightsListTheQueryGroupsAndKeepTheEditOnOk) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  std::optional<Molecule> hexanone;
  for (const SdTestStructure& s : ReadSdTestStructures(sdf, nullptr, 400)) {
    // The record is optional, and only an entry that has one can be turned into a molecule.
    if (s.molecule.name == "2-HEXANONE" && s.record) hexanone = MoleculeFromStructureRecord(*s.record);
  }
  ASSERT_TRUE(hexanone.has_value());
  SearchContext context;
  context.weightCount = 310;
  // Sevenths of the index give weights from 0.5 to 0.875 in steps of 0.0625, which floats hold
  // exactly. Group 140 is a multiple of 7 and so gets 0.5.
  for (int g = 0; g < 310; ++g) context.loadedWeights.push_back(0.5f + static_cast<float>(g % 7) * 0.0625f);
  context.weights = context.loadedWeights;
  // Differs from the loaded 0.6875 of group 3, so an OK that rebuilt the working weights from the
  // loaded ones would be caught.
  context.weights[3] = 0.25f;

  int presentRows = 0;
  std::string methylWeight = "5000";  // group 140 weighs 0.5, shown as w x 10000
  // Stands in for the user while the dialog is open; returning true means OK and false means
  // Cancel. It is shared by two runs, with the expected methyl weight passed through the captured
  // string.
  const auto enterOnMethyl = [&](CDlgWeights& dialog) {
    QTreeWidget* list = dialog.List();
    EXPECT_EQ(list->topLevelItemCount(), 310);
    while (presentRows < list->topLevelItemCount() && list->topLevelItem(presentRows)->text(0) != "0") ++presentRows;
    for (int r = presentRows; r < list->topLevelItemCount(); ++r) EXPECT_EQ(list->topLevelItem(r)->text(0), "0") << r;
    QTreeWidgetItem* methyl = nullptr;
    for (int r = 0; r < presentRows; ++r) {
      if (list->topLevelItem(r)->text(2) == "-CH3") methyl = list->topLevelItem(r);
    }
    if (methyl == nullptr) {
      // Not an ASSERT, since that returns without a value and this lambda has to return a bool.
      ADD_FAILURE() << "no -CH3 row among the first " << presentRows;
      return false;
    }
    EXPECT_EQ(methyl->text(0), "2");
    EXPECT_EQ(methyl->text(1), QString::fromStdString(methylWeight));
    // Enter applies to the current row, so the row has to be selected before the weight is typed;
    // selecting it afterwards would reload the edit.
    list->setCurrentItem(methyl);
    dialog.WeightEdit()->setText("1234");
    QTest::keyClick(dialog.WeightEdit(), Qt::Key_Return);
    return true;
  };
  ASSERT_TRUE(EditStructureWeights(nullptr, context, *hexanone, enterOnMethyl));
  EXPECT_GE(presentRows, 3);  // methyl, methylene and the ketone at least
  EXPECT_FLOAT_EQ(context.weights[140], 0.1234f);
  EXPECT_FLOAT_EQ(context.weights[3], 0.25f);  // a weight not edited stays as it was
  // The loaded weights are a separate copy that an OK leaves alone; only the working weights take
  // the edit.
  EXPECT_FLOAT_EQ(context.loadedWeights[140], 0.5f);

  const std::vector<float> before = context.weights;
  methylWeight = "1234";  // the working weight of the last OK
  EXPECT_FALSE(EditStructureWeights(nullptr, context, *hexanone, [&](CDlgWeights& dialog) {
    enterOnMethyl(dialog);
    return false;  // Cancel
  }));
  EXPECT_EQ(context.weights, before);

  SearchContext none;
  bool shown = false;
  // The callback notes that it ran and would answer OK, so a dialog opened without weights would
  // show up both in the flag and in the return value.
  EXPECT_FALSE(EditStructureWeights(nullptr, none, *hexanone, [&](CDlgWeights&) { return shown = true; }));
  EXPECT_FALSE(shown);
  EXPECT_TRUE(messages_.messages.empty());

  Molecule atomOnly;
  // Two points and no bonds. The single message counted below belongs to this call, because the
  // list was checked to be empty just before.
  atomOnly.points = {{0, 0}, {0, 0}};
  EXPECT_FALSE(EditStructureWeights(nullptr, context, atomOnly, [&](CDlgWeights&) { return shown = true; }));
  EXPECT_FALSE(shown);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, kMsgNoGroups);
}

// The option holds the tags joined by CR LF, the edit shows them with plain line feeds. Storing
// trims each line, drops blank ones and adds no break at the end, so text made of blanks alone
// becomes an empty option.
TEST_F(SmallDialogs, CommentFieldsOneTagPerLine) {
  PeptideSearchOptions options;
  options.commentFields = "Collision\r\nInstrument";
  options.showFieldsOnPlot = true;
  CDlgCommentFields dialog(options);
  MaybeSaveShot(dialog, "comment_fields");
  EXPECT_EQ(dialog.TagsEdit()->toPlainText(), "Collision\nInstrument");
  dialog.TagsEdit()->setPlainText("  Precursor \n\nCollision\n");
  dialog.OnPlotBox()->setChecked(false);
  dialog.Store(options);
  EXPECT_EQ(options.commentFields, "Precursor\r\nCollision");
  EXPECT_FALSE(options.showFieldsOnPlot);
  dialog.TagsEdit()->setPlainText("\n \n");
  dialog.Store(options);
  EXPECT_EQ(options.commentFields, "");
}

}  // namespace
}  // namespace tolvan
