/*
 * Runs a live main window under the GUI test application and checks its menus, command routing,
 * message hub, status bar, splash and closing from the outside. The fixture gives each test its
 * own frame, already shown, and resets the shared document environment before and after it. Tests
 * that need document windows wrap a recording document in a template, open it in the frame and
 * compare what the document noted with what the frame reports. Command states are read only after
 * a refresh, because an action keeps its last state until then.
 */
#include "tolvan/shell/ui/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>

#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/shell/ui/tolvan_document.h"

namespace tolvan {

namespace {

// A window document that notes the commands it gets and the library removals it hears.
class RecordingDocument : public CTolvanDocument, public DocumentWindowEvents {
 public:
  std::vector<unsigned> commands;
  std::vector<std::string> removedLibraries;
  unsigned ownCommand = 0;  // a command this document claims, enabled

  // The id is noted before anyone decides on it, so commands that end up refused are listed too.
  bool OnCommand(unsigned id) override {
    commands.push_back(id);
    return id == ownCommand || CTolvanDocument::OnCommand(id);
  }
  // Zero in ownCommand means that nothing is claimed; the test for it keeps id 0 from matching by
  // accident. Other ids get the base class's answer.
  std::optional<bool> IsCommandEnabled(unsigned id) const override {
    if (ownCommand != 0 && id == ownCommand) return true;
    return CTolvanDocument::IsCommandEnabled(id);
  }
  // The base class is not called, so nothing is really removed. The fixed 2 is a count that a test
  // can recognise when it comes back through the message hub.
  int RemoveLibraryReferences(int, const std::string& libraryName) override {
    removedLibraries.push_back(libraryName);
    return 2;
  }
};

// The factory builds a RecordingDocument each time, which is what makes the tests' static_cast on
// the result of OpenDocument valid. The view is a bare label because no test looks at its content.
std::unique_ptr<CDocTemplate> RecordingTemplate(DocumentWindowKind kind) {
  return std::make_unique<CDocTemplate>(
      kind, [] { return std::make_unique<RecordingDocument>(); },
      [](CDocument&, CKespWorkSheet&) { return new QLabel(QStringLiteral("view")); });
}

struct MainFrameFixture : ::testing::Test {
  // Must stay declared before the frame: members are initialised in this order, and no widget may
  // be built before the QApplication exists.
  QApplication& app = GuiTestApp();
  CMainFrame frame;

  void SetUp() override {
    CTolvanDocument::Environment() = DocumentEnvironment{};
    frame.resize(900, 600);
    frame.show();
    QApplication::setActiveWindow(&frame);
  }
  // Tests may store callbacks here that refer to their own local variables, so the environment is
  // emptied before another test could call them.
  void TearDown() override { CTolvanDocument::Environment() = DocumentEnvironment{}; }

  // An id without an action also gives false, so a false result alone does not prove that the menu
  // item exists.
  bool Enabled(unsigned id) {
    frame.UpdateCommandStates();
    QAction* action = frame.CommandAction(id);
    return action != nullptr && action->isEnabled();
  }
};

TEST_F(MainFrameFixture, WorkbookMenusToolbarAndWindowClass) {
  EXPECT_EQ(frame.objectName(), "Tolvan 2.0");
  auto* workbook = qobject_cast<QMdiArea*>(frame.centralWidget());
  ASSERT_NE(workbook, nullptr);
  EXPECT_EQ(workbook->viewMode(), QMdiArea::TabbedView);

  QStringList titles;
  for (QAction* menu : frame.menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Search", "&Options", "&Tools", "&Window", "&Help"}));
  EXPECT_EQ(frame.MenuAt(kOptionsMenuIndex)->title(), "&Options");

  ASSERT_NE(frame.MainToolbar(), nullptr);
  EXPECT_EQ(frame.MainToolbar()->objectName(), "Main Toolbar");
  std::vector<unsigned> buttons;
  // The command id travels in the action's data. An action without one would show up as 0 in the
  // list, so the comparison covers order and stray entries as well.
  for (QAction* action : frame.MainToolbar()->actions()) buttons.push_back(action->data().toUInt());
  EXPECT_EQ(buttons, (std::vector<unsigned>{57635, 57634, 57637, 32956, 32870, 32871, 32918, 32878, 32969, 32938,
                                            57664}));
  EXPECT_EQ(frame.CommandAction(command::kFileOpen)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
}

TEST_F(MainFrameFixture, OnlyHandledCommandsAreEnabled) {
  EXPECT_TRUE(Enabled(command::kExit));
  EXPECT_FALSE(Enabled(32908)) << "no handler yet";
  EXPECT_FALSE(Enabled(command::kEditCopy));
  EXPECT_FALSE(Enabled(command::kNameSearch)) << "no Names window";

  int runs = 0;
  frame.SetCommandHandler(32908, [&runs] { ++runs; });
  // This call also refreshes the action, which the next step needs: trigger() does nothing on a
  // disabled action.
  EXPECT_TRUE(Enabled(32908));
  frame.CommandAction(32908)->trigger();
  EXPECT_EQ(runs, 1);

  bool allowed = false;
  // The condition is asked again at each refresh and each run, not once at registration. The
  // refused RunCommand leaves runs at 1, and the allowed one brings it to 2.
  frame.SetCommandHandler(32870, [&runs] { ++runs; }, [&allowed] { return allowed; });
  EXPECT_FALSE(Enabled(32870));
  EXPECT_FALSE(frame.RunCommand(32870));
  allowed = true;
  EXPECT_TRUE(Enabled(32870));
  EXPECT_TRUE(frame.RunCommand(32870));
  EXPECT_EQ(runs, 2);
}

TEST_F(MainFrameFixture, NameAndIdentifierSearchesActivateTheirWindows) {
  auto libSearch = RecordingTemplate(DocumentWindowKind::LibSearch);
  auto names = RecordingTemplate(DocumentWindowKind::Names);
  auto otherSearch = RecordingTemplate(DocumentWindowKind::OtherSearch);
  auto* libDoc = static_cast<RecordingDocument*>(libSearch->OpenDocument(frame));
  names->OpenDocument(frame);
  auto* otherDoc = static_cast<RecordingDocument*>(otherSearch->OpenDocument(frame));
  // Starting from a window that neither search belongs to means that a later change of window can
  // only come from the command.
  libSearch->GetFrame()->Activate();
  ASSERT_EQ(frame.Workbook()->currentSubWindow(), libSearch->GetFrame());

  EXPECT_TRUE(Enabled(command::kNameSearch));
  frame.CommandAction(command::kNameSearch)->trigger();
  EXPECT_EQ(frame.Workbook()->currentSubWindow(), names->GetFrame());

  libSearch->GetFrame()->Activate();
  frame.CommandAction(32773)->trigger();  // "MW (Nominal Mass)"
  EXPECT_EQ(frame.Workbook()->currentSubWindow(), otherSearch->GetFrame());
  EXPECT_EQ(otherDoc->commands, (std::vector<unsigned>{32773}));
  // Covers both triggers: although this document was active each time, neither command was offered
  // to it.
  EXPECT_TRUE(libDoc->commands.empty());

  // The precursor search is the Other Search window's own: disabled elsewhere.
  libSearch->GetFrame()->Activate();
  EXPECT_FALSE(Enabled(command::kPrecursorSearch));
  otherDoc->ownCommand = command::kPrecursorSearch;
  otherSearch->GetFrame()->Activate();
  EXPECT_TRUE(Enabled(command::kPrecursorSearch));
}

TEST_F(MainFrameFixture, ActiveDocumentDecidesItsCommands) {
  auto libSearch = RecordingTemplate(DocumentWindowKind::LibSearch);
  libSearch->OpenDocument(frame);
  libSearch->GetFrame()->Activate();
  ASSERT_EQ(frame.Workbook()->currentSubWindow(), libSearch->GetFrame());
  int edits = 0;
  DocumentEnvironment& environment = CTolvanDocument::Environment();
  // The callbacks are set after the document is opened, so this also shows that it looks them up
  // when asked. ownCommand is still 0, which leaves the decision to CTolvanDocument.
  environment.editReplicateOptions = [&edits] { ++edits; };
  bool databaseOpen = false;
  environment.replicateOptionsAvailable = [&databaseOpen] { return databaseOpen; };

  EXPECT_FALSE(Enabled(command::kSetReplicateOptions)) << "InChIKey database closed";
  EXPECT_FALSE(frame.RunCommand(command::kSetReplicateOptions));
  databaseOpen = true;
  EXPECT_TRUE(Enabled(command::kSetReplicateOptions));
  frame.CommandAction(command::kSetReplicateOptions)->trigger();
  // One run, not two: the RunCommand refused while databaseOpen was false did not reach the
  // callback.
  EXPECT_EQ(edits, 1);
}

TEST_F(MainFrameFixture, StatusPaneShowsTextsAndTheIndicatorsStayEmpty) {
  frame.Messages().StatusText("Searching...");
  EXPECT_EQ(frame.StatusText(), "Searching...");
  frame.Messages().StatusText("");
  EXPECT_EQ(frame.StatusText(), "");
  const QList<QLabel*> labels = frame.statusBar()->findChildren<QLabel*>(QRegularExpression("^Indicator"));
  ASSERT_EQ(labels.size(), 5);
  for (QLabel* indicator : labels) {
    EXPECT_FALSE(indicator->isEnabled());
    EXPECT_TRUE(indicator->text().isEmpty());
    // The minimum width keeps room for each indicator although its text is empty.
    EXPECT_GT(indicator->minimumWidth(), 8);
  }
}

TEST_F(MainFrameFixture, ClosingShowsSavingBeforeTheSettingsAreWritten) {
  QString seen;
  // The text is captured inside the callback because the order matters: reading it after close()
  // could not show that it was already there when saving began.
  frame.SetSaveOnClose([this, &seen] { seen = frame.StatusText(); });
  EXPECT_TRUE(frame.close());
  EXPECT_EQ(seen, "Saving...");
}

// Looks through the application's top-level widgets by class name, so the result does not depend
// on what HasSplash reports.
int VisibleSplashWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QSplashScreen") && widget->isVisible()) ++count;
  }
  return count;
}

TEST_F(MainFrameFixture, SplashOnlyForAnOrdinaryStart) {
  // Flags 1 and 2 each suppress the splash, alone or combined as 3; 4 contains neither.
  for (int flags : {1, 2, 3}) {
    frame.CreateSplash(flags);
    EXPECT_FALSE(frame.HasSplash()) << flags;
  }
  EXPECT_EQ(VisibleSplashWindows(), 0);
  frame.CreateSplash(4);  // logging on: an ordinary start
  ASSERT_TRUE(frame.HasSplash());
  EXPECT_EQ(VisibleSplashWindows(), 1);
  frame.CloseSplash();
  EXPECT_FALSE(frame.HasSplash());
  // Objects passed to deleteLater survive until their DeferredDelete event is delivered. No event
  // loop runs here, so those events are sent by hand before counting.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(VisibleSplashWindows(), 0);
}

TEST_F(MainFrameFixture, ApplicationActivationIsPassedOn) {
  std::vector<bool> seen;
  frame.SetOnApplicationActivation([&seen](bool active) { seen.push_back(active); });
  // Emitting the application's signal directly avoids depending on a real focus change from the
  // window system.
  emit app.applicationStateChanged(Qt::ApplicationInactive);
  emit app.applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(MainFrameFixture, WithoutOnlineServiceTheOptionsMenuLosesZovOptions) {
  QMenu* options = frame.MenuAt(kOptionsMenuIndex);
  const qsizetype before = options->actions().size();
  ASSERT_TRUE(options->actions().contains(frame.CommandAction(command::kZovOptions)));
  frame.RemoveZovOptionsItem();
  EXPECT_FALSE(options->actions().contains(frame.CommandAction(command::kZovOptions)));
  EXPECT_EQ(options->actions().size(), before - 1);
  frame.RemoveZovOptionsItem();  // a second time changes nothing
  EXPECT_EQ(options->actions().size(), before - 1);
}

// A template's document hears the main window's messages while its window exists.
TEST_F(MainFrameFixture, TemplateDocumentsJoinTheMessageHub) {
  auto compare = RecordingTemplate(DocumentWindowKind::Compare);
  auto* document = static_cast<RecordingDocument*>(compare->OpenDocument(frame));
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(compare->OpenDocument(frame), document) << "one document per template";
  EXPECT_EQ(compare->GetFirstDocument(), document);
  EXPECT_EQ(document->GetDocTemplate(), compare.get());
  EXPECT_NE(document->GetFirstView(), nullptr);
  EXPECT_EQ(compare->GetFrame()->windowTitle(), "Compare");
  EXPECT_EQ(frame.Messages().Window(DocumentWindowKind::Compare), document);

  // The 2 is RecordingDocument's fixed answer handed back by the hub. Once the window is closed
  // the same call gives 0, as no document is left to answer.
  EXPECT_EQ(frame.Messages().LibraryRemoved("USERLIB", 3), 2);
  EXPECT_EQ(document->removedLibraries, (std::vector<std::string>{"USERLIB"}));

  compare->CloseAllDocuments();
  EXPECT_EQ(frame.Messages().Window(DocumentWindowKind::Compare), nullptr);
  EXPECT_EQ(frame.Sheet(DocumentWindowKind::Compare), nullptr);
  EXPECT_EQ(frame.Messages().LibraryRemoved("USERLIB", 3), 0);
}

TEST_F(MainFrameFixture, WindowMenuListsTheSheetsAndBringsAParkedOneBack) {
  auto libSearch = RecordingTemplate(DocumentWindowKind::LibSearch);
  auto librarian = RecordingTemplate(DocumentWindowKind::Librarian);
  libSearch->OpenDocument(frame);
  librarian->OpenDocument(frame);
  librarian->GetFrame()->Activate();
  // Closing is refused and the window is parked instead, so its sheet stays available to the
  // Window menu.
  ASSERT_FALSE(librarian->GetFrame()->close());
  ASSERT_TRUE(librarian->GetFrame()->IsParked());

  // Menus count from zero in menu bar order, which makes 6 the Window menu.
  QMenu* windows = frame.MenuAt(6);
  // The list is brought up to date when the menu is about to show; emitting the signal does that
  // without opening a popup.
  emit windows->aboutToShow();
  QStringList labels;
  for (QAction* action : windows->actions()) labels << action->text();
  EXPECT_EQ(labels, (QStringList{"Lib. Search", "Librarian"}));
  // Entry 1 is Librarian, as the labels above confirm. Choosing it both unparks the window and
  // makes it current.
  windows->actions().at(1)->trigger();
  EXPECT_FALSE(librarian->GetFrame()->IsParked());
  EXPECT_EQ(frame.Workbook()->currentSubWindow(), librarian->GetFrame());
}

}  // namespace

}  // namespace tolvan
