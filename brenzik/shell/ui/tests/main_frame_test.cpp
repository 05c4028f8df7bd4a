// The main window offscreen as a user drives it: the four panes and their captions, the side
// panes shown, hidden and switched, Ctrl+Tab, the splitter lock, files opened, saved and
// reopened, the m/z bar typed into, the Spectrum Quality dialog, and the server registration
// and window commands of the Options menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "brenzik/testing/doc_test_support.h"
#include "brenzik/shell/ui/caption_view.h"
#include "brenzik/shell/ui/main_frame.h"
#include "brenzik/shell/ui/mz_bar.h"
#include "brenzik/shell/ui/panes.h"
#include "brenzik/shell/ui/quality_dialog.h"
#include "brenzik/shell/ui/splash.h"
#include "brenzik/widgets/font_dialog.h"
#include "brenzik/widgets/lockable_splitter.h"
#include "brenzik/widgets/number_entry.h"
#include "brenzik/testing/widget_test_app.h"
#include "common/automation/registration.h"
#include "common/desktop_qt/help_requests.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using brenzik_test::DocFixture;

// Member order matters here: `frame` keeps working on the document inside `f`, and members are
// destroyed in reverse order, so the window goes before its document. A test that passes no
// quality entry gets a document with an empty one.
struct Frame {
  DocFixture f;
  std::unique_ptr<MainFrame> frame;
  explicit Frame(GetQualEntry getQual = {}) : f(std::move(getQual)) {
    // The application object has to exist before the window, since Qt cannot create a widget
    // without one. After `show()` one round of events is run so that the first layout is done
    // before a test looks at widths or states.
    brenzik_test::EnsureWidgetTestApp();
    frame = std::make_unique<MainFrame>(*f.doc, f.dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
    frame->resize(900, 600);
    frame->show();
    QApplication::processEvents();
  }
};

TEST(MainFrame, ShowsFourCaptionedPanesWithTheFormulaCalculatorHidden) {
  Frame w;
  MainFrame& frame = *w.frame;
  const char* captions[] = {"Mass Spectrum", "Selected m/z", "Formula Calculator", "Structure"};
  // The loop index is cast straight to `PaneId`, so the captions must stand in the order of the
  // enumerators, starting at 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame.pane(static_cast<PaneId>(i))->captionText(), captions[i]);
  EXPECT_EQ(frame.activePane(), PaneId::kMassSpectrum);
  EXPECT_TRUE(frame.pane(PaneId::kMassSpectrum)->active());
  EXPECT_EQ(frame.GetFormCalcPaneState(), PaneState::kHidden);
  EXPECT_EQ(frame.GetSelectedMzPaneState(), PaneState::kShown);

  // Toggling does two things: it opens the pane and makes it the active one, which takes the
  // active mark off the Mass Spectrum pane. The second toggle hides it again.
  frame.ToggleFormulaCalculatorPane();
  EXPECT_EQ(frame.GetFormCalcPaneState(), PaneState::kShown);
  EXPECT_EQ(frame.activePane(), PaneId::kFormulaCalculator);
  EXPECT_TRUE(frame.pane(PaneId::kFormulaCalculator)->active());
  EXPECT_FALSE(frame.pane(PaneId::kMassSpectrum)->active());
  frame.ToggleFormulaCalculatorPane();
  EXPECT_EQ(frame.GetFormCalcPaneState(), PaneState::kHidden);

  frame.SwitchSidePane();  // to the Formula Calculator, in place of the Selected m/z
  EXPECT_EQ(frame.GetFormCalcPaneState(), PaneState::kShown);
  EXPECT_EQ(frame.GetSelectedMzPaneState(), PaneState::kHidden);
  frame.SwitchSidePane();
  EXPECT_EQ(frame.GetSelectedMzPaneState(), PaneState::kShown);
  EXPECT_EQ(frame.GetFormCalcPaneState(), PaneState::kHidden);

  // One command serves both directions: the first call hides the column and the second brings it
  // back.
  frame.HideOrRestoreSelectedMz();
  EXPECT_EQ(frame.GetSelectedMzPaneState(), PaneState::kHidden);
  frame.HideOrRestoreSelectedMz();
  EXPECT_EQ(frame.GetSelectedMzPaneState(), PaneState::kShown);
}

TEST(MainFrame, CtrlTabWalksThePanesAndOpensAClosedSidePane) {
  Frame w;
  MainFrame& frame = *w.frame;
  // Starting from the Structure pane, one step forward wraps round to the Mass Spectrum.
  frame.ActivatePane(PaneId::kStructure);
  frame.ActivateNextPane(true);
  EXPECT_EQ(frame.activePane(), PaneId::kMassSpectrum);
  frame.HideOrRestoreSelectedMz();  // the Selected m/z column 0 pixels wide
  // The splitter's new sizes reach the pane widths through the event loop, so events are run
  // before measuring. The check allows up to 5 pixels. It is an assertion because the steps after
  // it prove nothing unless the pane is really closed.
  QApplication::processEvents();
  ASSERT_LE(frame.pane(PaneId::kSelectedMz)->width(), 5);
  // The walk does not skip the closed pane: stepping onto it opens it. The step back then returns
  // to the Mass Spectrum.
  frame.ActivateNextPane(true);
  EXPECT_EQ(frame.activePane(), PaneId::kSelectedMz);
  EXPECT_EQ(frame.GetSelectedMzPaneState(), PaneState::kShown);
  frame.ActivateNextPane(false);
  EXPECT_EQ(frame.activePane(), PaneId::kMassSpectrum);
}

TEST(MainFrame, SplitterLockFixesBothSplitters) {
  Frame w;
  MainFrame& frame = *w.frame;
  frame.action("fixSplitter")->trigger();
  EXPECT_TRUE(frame.outerSplitter()->locked());
  EXPECT_TRUE(frame.innerSplitter()->locked());
  // The menu never opens in this test, so its `aboutToShow` signal is emitted by hand to have the
  // item texts brought up to date. The menu is found by position, so index 2 must follow if the
  // menu bar is rearranged.
  emit frame.menuBar()->actions()[2]->menu()->aboutToShow();
  EXPECT_EQ(frame.action("fixSplitter")->text(), "Unlock &Splitter");
  frame.action("fixSplitter")->trigger();
  EXPECT_FALSE(frame.splittersLocked());
}

TEST(MainFrame, OpensSpectrumAndStructureSavesAndReopensWithTheStructure) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Frame w;
  MainFrame& frame = *w.frame;
  ASSERT_TRUE(frame.OpenDocumentFile(msp));
  // Only the start of the caption is compared, which leaves the digits after 247 open.
  EXPECT_TRUE(frame.pane(PaneId::kMassSpectrum)->captionText().startsWith("Mass Spectrum for C16H9NO2; Mass = 247"));
  EXPECT_EQ(w.f.doc->Slot(0).secondPeaks.peaks.size(), 75u);  // the pane took the new spectrum
  const auto mol = w.f.dir / "n.mol";
  // The structure goes in as a file of its own, after the spectrum. Opening it must add to the
  // document and not replace it, as the reopened file is expected to hold both the 75 peaks and
  // the 44 points.
  ASSERT_TRUE(brenzik_test::WriteFirstMolBlock(sdf, mol));
  ASSERT_TRUE(frame.OpenDocumentFile(mol));
  const auto saved = w.f.dir / "nitropyrene.msp";
  ASSERT_TRUE(frame.SaveDocumentFile(saved));
  EXPECT_EQ(frame.windowTitle(), "nitropyrene.msp - Brenzik");
  EXPECT_EQ(frame.recentFiles().entries().front(), saved.string());
  // The first window is closed and destroyed before a second one reads the same INI file. `w.f`
  // stays alive, because its folder still holds that INI file and the saved spectrum.
  frame.close();
  w.frame.reset();

  // A new window over the same INI file reopens the most recent file, structure and all.
  DocFixture other;
  // The window gets a different document, so the name, structure and peaks checked below can only
  // have come from the reopened file and not from memory.
  auto again = std::make_unique<MainFrame>(*other.doc, w.f.dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
  ASSERT_TRUE(again->ReopenRecentFile());
  EXPECT_EQ(other.doc->compound.name, "1-NITROPYRENE");
  EXPECT_EQ(other.doc->structure.pointCount, 44);
  EXPECT_EQ(other.doc->Slot(0).secondPeaks.peaks.size(), 75u);
}

// A bare peak list names no compound: the structure of the compound on show goes with it,
// and the status bar says so.
TEST(MainFrame, PasteOutsideAnEntryFieldGoesToTheDocument) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  Frame w;
  MainFrame& frame = *w.frame;
  const auto file = w.f.dir / "hexanone.sdf";
  ASSERT_TRUE(brenzik_test::WriteSdRecordNamed(sdf, "2-HEXANONE", file));
  ASSERT_TRUE(frame.OpenDocumentFile(file));
  // Without a structure to begin with, the count of 0 after the paste would show nothing.
  ASSERT_GT(w.f.doc->structure.pointCount, 0);
  // Two lines of mass and intensity, hence the two peaks expected after the paste.
  QApplication::clipboard()->setText("41 100\n43 999\n");
  // Focus is put on the pane's content because the paste command depends on where the focus is: in
  // an entry field the text would belong to that field.
  frame.pane(PaneId::kMassSpectrum)->content()->setFocus();
  frame.action("editPaste")->trigger();
  EXPECT_EQ(w.f.doc->Slot(0).secondPeaks.peaks.size(), 2u);
  EXPECT_EQ(frame.windowTitle(), "Clipboard - Brenzik");
  EXPECT_EQ(w.f.doc->structure.pointCount, 0);
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(),
            "The structure of the previous compound was dropped: a pasted peak list names no compound.");
  EXPECT_EQ(frame.pane(PaneId::kMassSpectrum)->captionText().toStdString(), "Mass Spectrum");

  // The next file opened takes the notice about the pasted list away.
  ASSERT_TRUE(frame.OpenDocumentFile(file));
  EXPECT_EQ(frame.statusBar()->currentMessage().toStdString(), "For Help, press F1");
}

// The window opens large enough for the fragment table and the structure, and away from the
// top of the screen, where the program that started it has its menus.
TEST(MainFrame, OpensLargeAndClearOfTheScreensTop) {
  // The `Frame` helper is not used here, as its `resize(900, 600)` would overwrite the opening
  // size under test.
  brenzik_test::EnsureWidgetTestApp();
  DocFixture f;
  MainFrame frame(*f.doc, f.dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect at = frame.geometry();
  // The window must cover at least seven eighths of the work area, but no more than 1400 by 1000
  // is demanded. A work area 1280 wide asks for 1120; one 1920 wide would give 1680, so the cap of
  // 1400 applies.
  EXPECT_GE(at.width(), std::min(work.width() * 7 / 8, 1400)) << work.width();
  EXPECT_GE(at.height(), std::min(work.height() * 7 / 8, 1000)) << work.height();
  // Both comparisons are strict, so a window flush with the top or left edge of the work area
  // fails. The `contains` check below covers the right and bottom edges.
  EXPECT_GT(at.top(), work.top());
  EXPECT_GT(at.left(), work.left());
  EXPECT_TRUE(work.contains(at)) << "within the screen";
}

TEST(MainFrame, RecentFileThatIsGoneIsPassedOver) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  testing_support::TempDir dir;
  const auto gone = dir / "gone.msp";
  {
    // The inner block ends the life of this `Profile` before the document and the window open the
    // same INI file.
    platform::Profile ini(dir / "BRENZIK.INI");
    RecentFileList list;
    list.Add(msp);
    // The missing file is added last, which makes it the most recent entry. Reopening has to go
    // past it to the older `ei.msp`, the source of the compound name checked below.
    list.Add(gone);
    list.Save(ini);
  }
  brenzik_test::EnsureWidgetTestApp();
  BrenzikDoc doc(dir / "BRENZIK.INI", {});
  MainFrame frame(doc, dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
  ASSERT_TRUE(frame.ReopenRecentFile());
  EXPECT_EQ(doc.compound.name, "1-NITROPYRENE");
}

TEST(MzBar, TypingIntoTheToleranceBoxSetsTheToleranceAndItsHistoryPersists) {
  // Declared outside the block so that the copied INI file outlives the first window and its
  // fixture.
  testing_support::TempDir dir;
  {
    Frame w;
    MainFrame& frame = *w.frame;
    MzBar& bar = frame.mzBar();
    EXPECT_TRUE(w.f.doc->tolerance.ppmMode);
    EXPECT_DOUBLE_EQ(w.f.doc->tolerance.ppm, 40);  // nothing saved yet
    QLineEdit* edit = bar.toleranceBox()->edit();
    edit->setFocus();
    edit->selectAll();
    // With the old text selected, the typed digits replace it. The document's tolerance must
    // already be 12 without Enter or a change of focus.
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_DOUBLE_EQ(w.f.doc->tolerance.ppm, 12);
    EXPECT_EQ(bar.selector()->currentText(), "   ppm");

    // Low resolution switches the tolerance box off but does not discard its value: after the
    // second trigger both the document and the box still say 12.
    frame.action("resolution")->trigger();
    EXPECT_TRUE(w.f.doc->tolerance.lowResolution);
    EXPECT_FALSE(bar.toleranceBox()->isEnabled());
    EXPECT_EQ(bar.selector()->count(), 2);
    frame.action("resolution")->trigger();
    EXPECT_DOUBLE_EQ(w.f.doc->tolerance.ppm, 12);
    EXPECT_EQ(edit->text(), "12");
    frame.close();
    w.frame.reset();
    // The copy is made after the window is gone, so that what it stores on closing is included,
    // and before `w` leaves scope together with its folder.
    std::filesystem::copy_file(w.f.dir / "BRENZIK.INI", dir / "BRENZIK.INI");
  }
  platform::Profile ini(dir / "BRENZIK.INI");
  // The fallbacks passed to these reads differ from the expected values, so a key that was never
  // written fails the check.
  EXPECT_EQ(ini.GetString(kToleranceHistorySection, "Mw1", ""), "12");
  EXPECT_EQ(ini.GetString(kToleranceHistorySection, "LastMW", ""), "12");
  EXPECT_EQ(ini.GetInt(kToleranceHistorySection, "ExactMwOrDefect", 0), 2);
  BrenzikDoc doc(dir / "BRENZIK.INI", {});
  // A new document and window over the copied INI file must come up with the typed 12, not with
  // the 40 of a first start.
  MainFrame frame(doc, dir / "BRENZIK.INI", "/opt/brenzik/brenzik");
  EXPECT_DOUBLE_EQ(doc.tolerance.ppm, 12);
}

TEST(MzBar, FragmentListShowsOnlyWithTwoOrMore) {
  Frame w;
  MzBar& bar = w.frame->mzBar();
  // A single fragment leaves nothing to choose between, so the list stays empty.
  bar.FillFragmentCombo(120, 1, 0, {7}, false);
  EXPECT_EQ(bar.fragments()->count(), 0);
  // Position 1 of 3 is counted from 0, while the label counts from 1: hence "(2/3)". The entry at
  // that position becomes the current one and carries its number from the list, 8 out of 7, 8, 9.
  bar.FillFragmentCombo(120, 3, 1, {7, 8, 9}, false);
  ASSERT_EQ(bar.fragments()->count(), 3);
  EXPECT_EQ(bar.fragments()->itemText(1), "mz=120 (2/3)");
  EXPECT_EQ(bar.fragments()->currentData().toInt(), 8);
  std::vector<bool> steps;
  // The buttons are judged by the signal they cause: true for a step forward, false for a step
  // back. The recorded order must match the order of the clicks.
  QObject::connect(&bar, &MzBar::fragmentStep, [&steps](bool forward) { steps.push_back(forward); });
  bar.nextFragment()->click();
  bar.previousFragment()->click();
  EXPECT_EQ(steps, (std::vector<bool>{true, false}));
}

TEST(SpectrumQualityCommand, ShowsTheRealLibrarysIndexesAndSaysWhenTheFormulaCannotBeJudged) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  // Declared before `w` so that it is destroyed after it: the document works with an entry
  // obtained from this library.
  QualityLibrary library;
  std::string message;
  ASSERT_TRUE(library.Load(QUORVEL_LIBRARY_PATH, &message)) << message;
  Frame w(library.Entry());
  MainFrame& frame = *w.frame;
  ASSERT_TRUE(frame.OpenDocumentFile(msp));
  // The command's enabled state is brought up to date when its menu is about to show, so the
  // signal is emitted by hand before the state is read.
  emit frame.menuBar()->actions()[3]->menu()->aboutToShow();
  EXPECT_TRUE(frame.action("spectrumQuality")->isEnabled());
  QString peaks1, peaks2, count1, count2;
  // Builds the callback that is handed the dialog. It copies the texts into the caller's strings
  // and checks that there is no notice, then queues `accept()` with a zero timer. The timer fires
  // once the dialog's event loop runs; without it the modal dialog would wait for a user.
  const auto look = [](QString& peaks, QString& count) {
    return [&peaks, &count](DlgQual& d) {
      peaks = d.PeakText();
      count = d.ValueOf("Number of peaks");
      EXPECT_EQ(d.NoticeText(), "");
      QTimer::singleShot(0, &d, &QDialog::accept);
    };
  };
  frame.ShowSpectrumQuality(look(peaks1, count1));
  w.f.doc->UpdateAllViews(nullptr, kHintNewData);  // rated again
  frame.ShowSpectrumQuality(look(peaks2, count2));
  EXPECT_EQ(count1, count2);
  EXPECT_EQ(peaks1, peaks2);
  // Two ratings that both found no peaks would also be equal, so the count must not be zero.
  EXPECT_NE(count1, "0");

  // "Qq" is no chemical element, so this formula cannot be judged, and the notice has to quote it.
  // The update afterwards makes the views take in the changed compound.
  w.f.doc->compound.formula = "C16H9Qq";
  w.f.doc->UpdateAllViews(nullptr, kHintNewData);
  frame.ShowSpectrumQuality([](DlgQual& d) {
    EXPECT_TRUE(d.NoticeText().startsWith("The formula \"C16H9Qq\" cannot be judged"));
    QTimer::singleShot(0, &d, &QDialog::reject);
  });
}

TEST(SpectrumQualityCommand, DisabledWithoutTheLibrary) {
  Frame w;
  emit w.frame->menuBar()->actions()[3]->menu()->aboutToShow();
  EXPECT_FALSE(w.frame->action("spectrumQuality")->isEnabled());
}

TEST(HandOverTimer, CompletesThePendingHandOverAndShowsTheWindow) {
  Frame w;
  // Hidden first, so that the window being visible later is the work of the timer.
  w.frame->hide();
  // No decimals in either peak list marks the spectrum as one of nominal masses, which is why low
  // resolution is expected after the hand-over.
  w.f.doc->Slot(3).firstPeaks.decimals = 0;
  w.f.doc->Slot(3).secondPeaks.decimals = 0;
  w.f.doc->compound.name = "caffeine";
  w.f.doc->compound.formula = "C8H10N4O2";
  w.f.doc->SetPendingHandover("caffeine");
  w.frame->StartTransferTimer();
  // This macro keeps the event loop running while it waits, which the transfer timer needs in
  // order to fire. It gives up after 2000 ms.
  QTRY_VERIFY_WITH_TIMEOUT(w.frame->isVisible(), 2000);
  EXPECT_FALSE(w.f.doc->HasPendingHandover());
  EXPECT_TRUE(w.f.doc->tolerance.lowResolution);  // a nominal-mass spectrum
  EXPECT_EQ(w.frame->pane(PaneId::kMassSpectrum)->captionText(), "Mass Spectrum for C8H10N4O2");
}

TEST(MainFrame, OptionsRegisterTheServerAndShowOrHideTheWindow) {
  Frame w;
  MainFrame& frame = *w.frame;
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  // The registration file is located through this variable, so pointing it into the fixture's
  // folder keeps the test away from the user's own registration. The assertion below confirms the
  // redirection before anything is written.
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((w.f.dir / "data").string()));
  const std::filesystem::path file = automation::RegistrationFilePath().value();
  ASSERT_TRUE(file.string().starts_with((w.f.dir / "data").string()));
  frame.action("regServer")->trigger();
  const auto command = automation::RegisteredServerCommand(file);
  ASSERT_TRUE(command.has_value());
  // This is the program path that `Frame` passes to the window's constructor.
  EXPECT_EQ(command->program, "/opt/brenzik/brenzik");
  frame.action("unregServer")->trigger();
  EXPECT_FALSE(std::filesystem::exists(file));
  // `qgetenv` returns a null array for a variable that was not set and an empty one for a variable
  // set to nothing, so the two cases are restored differently.
  if (saved.isNull()) qunsetenv("XDG_DATA_HOME");
  else qputenv("XDG_DATA_HOME", saved);

  // With no callback installed, the two commands act on the window directly.
  frame.action("hideWindow")->trigger();
  EXPECT_FALSE(frame.isVisible());
  frame.action("showWindow")->trigger();
  EXPECT_TRUE(frame.isVisible());
  // Under automation the objects decide, as a shown window holds the program.
  std::vector<bool> asked;
  frame.SetShowMainWindow([&asked](bool show) { asked.push_back(show); });
  frame.action("hideWindow")->trigger();
  frame.action("showWindow")->trigger();
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  EXPECT_TRUE(frame.isVisible());
  // The callback holds a reference to `asked`, which is destroyed before `w`, so it is removed
  // while the vector still exists.
  frame.SetShowMainWindow(nullptr);
}

}  // namespace
}  // namespace brenzik

namespace brenzik {
namespace {

// Picks `points` in the pane font dialog once it is up, with "Apply to all views" as given.
void PickFontWhenAsked(int points, bool applyToAll, QString* title) {
  // Must be queued before the font command is triggered, because that call does not return until
  // the dialog closes. The zero timer then runs inside the dialog's own event loop. The lambda
  // copies the pointer `title`, so the string behind it has to live until then.
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<ChooseFontDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    *title = dialog->windowTitle();
    // Starts from the font the dialog already offers and changes only its size, so family and
    // style stay as they were.
    QFont font = dialog->selectedFont();
    font.setPointSize(points);
    dialog->fontDialog()->setCurrentFont(font);
    dialog->checkBox()->setChecked(applyToAll);
    dialog->accept();
  });
}

// Sizes are compared after conversion to a `QFont`, so the tests do not depend on how `PaneFont`
// stores them.
int PointSize(const PaneFont& font) { return PaneFontToQFont(font).pointSize(); }

TEST(MainFrame, TheFontCommandIsTheActivePanesAndCanServeAllPanes) {
  Frame w;
  MainFrame& frame = *w.frame;
  // A reference, so each later read sees the document's current fonts.
  const std::array<PaneFont, 3>& fonts = w.f.doc->paneFonts;
  QAction* font = frame.action("chooseFont");
  // The Selected m/z pane has no font of its own to choose: the command loses the pane's name and
  // is disabled.
  frame.ActivatePane(PaneId::kSelectedMz);
  EXPECT_EQ(font->text(), "&Font");
  EXPECT_FALSE(font->isEnabled());

  // The structure pane's own font: the spectrum keeps its font.
  frame.ActivatePane(PaneId::kStructure);
  EXPECT_EQ(font->text(), "&Font for the Structure");
  ASSERT_TRUE(font->isEnabled());
  // A copy, not a reference, as it has to keep the earlier value for the comparison. The array is
  // indexed by `Pane`, which is a different enumeration from the `PaneId` used for activating.
  const PaneFont spectrumBefore = fonts[static_cast<size_t>(Pane::kMassSpectrum)];
  QString title;
  PickFontWhenAsked(14, false, &title);
  font->trigger();
  EXPECT_EQ(title, "Font for the Structure");
  EXPECT_EQ(PointSize(fonts[static_cast<size_t>(Pane::kStructure)]), 14);
  EXPECT_EQ(fonts[static_cast<size_t>(Pane::kMassSpectrum)], spectrumBefore);

  // The spectrum's, applied to all views: the structure pane takes it through the update.
  frame.ActivatePane(PaneId::kMassSpectrum);
  EXPECT_EQ(font->text(), "&Font for Mass Spectrum");
  // A size other than the 14 set before, so finding 11 in the structure's font shows that the
  // choice reached that pane too.
  PickFontWhenAsked(11, true, &title);
  font->trigger();
  EXPECT_EQ(title, "Font for Mass Spectrum");
  EXPECT_EQ(PointSize(fonts[static_cast<size_t>(Pane::kMassSpectrum)]), 11);
  EXPECT_EQ(PointSize(fonts[static_cast<size_t>(Pane::kStructure)]), 11);
  EXPECT_TRUE(w.f.doc->values.options.applyFontToAllViews) << "the box's state is kept for the next time";
}

// F1 hands the context number of the window it is pressed in to the help folder beside the
// program: the Selected m/z and Formula Calculator panes have their own, the spectrum pane
// takes the frame's; Help > Index opens the contents and "What's New" its topic. Without the
// folder each request says once which folder it looked for.
TEST(MainFrame, HelpRequestsOpenTheirPagesOrSayWhichFolderIsMissing) {
  DocFixture f;
  brenzik_test::EnsureWidgetTestApp();
  // The program path lies inside the fixture's folder, so the help folder beside it can be missing
  // at first and created later. `Frame` uses a fixed path and would not allow that.
  MainFrame frame(*f.doc, f.dir / "BRENZIK.INI", f.dir / "brenzik");
  frame.resize(900, 600);
  frame.show();
  // The calculator starts hidden, and F1 is to be pressed in one of its fields further down.
  frame.ShowFormulaCalculatorPane(false);
  QApplication::processEvents();
  std::vector<std::string> opened, told;
  // Opener and teller are replaced by recorders, so no browser or message box appears. Only the
  // file name of each page is kept, as the folder differs from run to run.
  frame.help().opener = [&opened](const QUrl& url) {
    opened.push_back(std::filesystem::path(url.toLocalFile().toStdString()).filename().string());
    return true;
  };
  frame.help().teller = [&told](const QString& text) { told.push_back(text.toStdString()); };
  const std::filesystem::path folder = f.dir / kHelpFolder;

  // Not installed: F1 and the Help menu say where they looked, once each.
  QTest::keyClick(frame.pane(PaneId::kMassSpectrum), Qt::Key_F1);
  frame.action("helpIndex")->trigger();
  const std::string missing = "No help is installed: the help folder " + folder.string() + " was not found.";
  EXPECT_EQ(told, (std::vector<std::string>{missing, missing}));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(frame.action("helpIndex")->isEnabled());

  // The folder appears while the window is already open and after two failed requests, so each new
  // request has to look for it again.
  std::filesystem::create_directories(folder);
  // Each line of the map pairs a context number with a page. The numbers may be hexadecimal with
  // 0x or plain decimal, and the sample has both.
  testing_support::WriteTextFile(folder / desktop::kHelpMapFile,
                                 "0x20002=frame.html\n0x20066=selected.html\n0x2006B=calculator.html\n1074=new.html\n");
  for (const char* page : {"frame.html", "selected.html", "calculator.html", "new.html", desktop::kHelpIndexPage})
    testing_support::WriteTextFile(folder / page, "<html></html>");
  // Cleared so that the last check covers just the requests made once the folder exists.
  told.clear();
  const struct {
    const char* what;
    QWidget* where;
    const char* page;
  } presses[] = {
      {"the spectrum pane", frame.pane(PaneId::kMassSpectrum), "frame.html"},
      {"an entry of Selected m/z", frame.pane(PaneId::kSelectedMz)->findChild<QLineEdit*>(), "selected.html"},
      {"an entry of the Formula Calculator", frame.pane(PaneId::kFormulaCalculator)->findChild<QLineEdit*>(),
       "calculator.html"},
  };
  for (const auto& press : presses) {
    // `findChild` gives null when the pane has no entry field, and a key press needs a widget to
    // go to.
    ASSERT_NE(press.where, nullptr) << press.what;
    opened.clear();
    QTest::keyClick(press.where, Qt::Key_F1);
    // The list was emptied before the press, so this also proves that F1 opened exactly one page,
    // even though the key was pressed in a field deep inside the pane.
    EXPECT_EQ(opened, std::vector<std::string>{press.page}) << press.what;
  }
  opened.clear();
  frame.action("helpIndex")->trigger();
  frame.action("whatsNew")->trigger();
  EXPECT_EQ(opened, (std::vector<std::string>{desktop::kHelpIndexPage, "new.html"}));
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace brenzik
