// Every command of the menus and toolbars, walked with each workbook window active in turn
// (offscreen, the real program on a library of public EI spectra, three of them opened and
// searched, and on a tandem library of public MS/MS spectra for the MSMS window). The list of commands comes from the menus and toolbars as they stand, so a
// command added to them later is walked too. Each command must have a handler (the active
// window's, or the application's); the table below says what each one must do when it runs,
// or why it is disabled in this state. A command not in the table must still show that it did
// something when it is enabled: a dialog, a message, a change of the picture, of the active
// window or of the Spec List.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

#include <fstream>
#include <functional>
#include <set>

#include "corvash/corvash_companions.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/index_builders.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/shell/tests/interpreter_registration.h"
#include "tolvan/shell/tests/tandem_library.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

std::string Describe(const QWidget* widget) {
  return std::string(widget->metaObject()->className()) + " \"" + widget->windowTitle().toStdString() + "\"";
}

// Closes each modal dialog or popup menu that comes up while it lives and notes it; `answer` may answer a
// dialog itself (true: answered, no closing needed).
class ModalCloser {
 public:
  ModalCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        seen.push_back(Describe(popup));
        popup->close();
        return;
      }
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == handled_) return;
      handled_ = modal;
      seen.push_back(Describe(modal));
      if (answer && answer(modal)) return;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
    });
    timer_.start();
  }

  std::vector<std::string> seen;
  std::function<bool(QWidget*)> answer;

 private:
  QTimer timer_;
  QPointer<QWidget> handled_;
};

// One command offered by a menu or a toolbar: the main window's (routed through the main
// frame) or the active window's own toolbar (straight to that window).
struct OfferedCommand {
  unsigned id;
  QAction* action;
  bool ownToolbar;
  std::string place;  // where it was found, for the failure texts
};

void CollectMenu(const QMenu& menu, const std::string& place, std::vector<OfferedCommand>& out) {
  for (QAction* action : menu.actions()) {
    if (action->menu() != nullptr) {
      CollectMenu(*action->menu(), place + " > " + action->text().toStdString(), out);
    } else if (!action->isSeparator() && action->data().toUInt() != 0) {
      out.push_back({action->data().toUInt(), action, false, place + " > " + action->text().toStdString()});
    }
  }
}

// What a run of a command showed.
struct Outcome {
  std::vector<std::string> dialogs;
  std::vector<unsigned> messages;
  bool pictureChanged = false;
  bool windowChanged = false;
  int specListChange = 0;
  bool transferListsChanged = false;  // what Cut and Copy hand to Paste

  bool Observable() const {
    return !dialogs.empty() || !messages.empty() || pictureChanged || windowChanged || specListChange != 0 ||
           transferListsChanged;
  }
  bool SawDialog(const std::string& pattern) const {
    const QRegularExpression re(QString::fromStdString(pattern));
    return std::any_of(dialogs.begin(), dialogs.end(),
                       [&re](const std::string& d) { return re.match(QString::fromStdString(d)).hasMatch(); });
  }
  bool SawMessage(unsigned id) const { return std::find(messages.begin(), messages.end(), id) != messages.end(); }
  std::string Text() const {
    std::string text = "dialogs:";
    for (const std::string& d : dialogs) text += " " + d;
    text += " messages:";
    for (unsigned m : messages) text += " " + std::to_string(m);
    return text + (pictureChanged ? " picture" : "") + (windowChanged ? " window" : "") +
           (transferListsChanged ? " transfer lists" : "") +
           " spec list " + std::to_string(specListChange);
  }
};

class CommandWalk : public InterpreterRoadFixture {
 protected:
  void SetUp() override {
    InterpreterRoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path msp = *testing_support::MassbankFile("ei.msp");
    testing_support::WriteTextFile(spectra_, FirstMspRecords(msp, 3).text);
    clipboardText_ = FirstMspRecords(msp, 2).text;
    // Brenzik is found through its registration, as after an installation.
    RegisterInterpreter(BRENZIK_PROGRAM);
    SetEnv("BRENZIK_AUTOMATION_LOG", brenzikLog_.string());
  }

  int SpecListSize() const { return tolvan_->app.GetSpecList() != nullptr ? tolvan_->app.GetSpecList()->size() : 0; }
  CMainFrame& Frame() const { return *tolvan_->Main(); }
  SearchContext& Context() const { return *tolvan_->app.GetSearchContext(); }

  // Runs the command as a user would (its menu item or button) and notes what it showed.
  Outcome Run(const OfferedCommand& command, const std::function<bool(QWidget*)>& answer) {
    const std::vector<SpectrumLocator> transfers[] = {SpectrumTransferList(0), SpectrumTransferList(1)};
    CKespWorkSheet* before = qobject_cast<CKespWorkSheet*>(Frame().Workbook()->currentSubWindow());
    DrawFrame(before_);
    const size_t messages = messages_.messages.size();
    const int specList = SpecListSize();
    Outcome outcome;
    {
      ModalCloser closer;
      closer.answer = answer;
      command.action->trigger();
      QApplication::processEvents();
      outcome.dialogs = closer.seen;
    }
    for (size_t i = messages; i < messages_.messages.size(); ++i) outcome.messages.push_back(messages_.messages[i].id);
    outcome.windowChanged = Frame().Workbook()->currentSubWindow() != before;
    DrawFrame(after_);
    outcome.pictureChanged = after_ != before_;
    outcome.specListChange = SpecListSize() - specList;
    outcome.transferListsChanged = SpectrumTransferList(0) != transfers[0] || SpectrumTransferList(1) != transfers[1];
    return outcome;
  }

  // Draws the main window into `image`, whose memory is kept from the command before: a grab
  // allocates a new window-sized picture each time, twice a command, and under the sanitizers
  // each one is faulted in afresh.
  void DrawFrame(QImage& image) const {
    if (image.size() != Frame().size()) image = QImage(Frame().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Frame().render(&image);
  }

  QImage before_, after_;
  fs::path spectra_ = dir_ / "three.msp";
  fs::path report_ = dir_ / "report.pdf";
  fs::path brenzikLog_ = dir_ / "brenzik.log";
  size_t brenzikLogSeen_ = 0;
  std::string clipboardText_;
  RunningTolvan* tolvan_ = nullptr;
};

// What a command must do, or why it is disabled, with each window active (`window` unset:
// whichever window is active).
struct CommandCase {
  unsigned id;
  std::optional<DocumentWindowKind> window;
  bool enabled;
  std::string why;  // what it does, or the reason it is disabled
  // Before the run: answers a dialog the check needs answered (true: answered).
  std::function<bool(QWidget*)> answer;
  // After the run: what it must have done.
  std::function<void(const Outcome&)> check;
  // Before the run: puts the window where the command has something to do.
  std::function<void()> prepare;
};

std::function<void(const Outcome&)> Dialog(const std::string& pattern) {
  return [pattern](const Outcome& o) { EXPECT_TRUE(o.SawDialog(pattern)) << "expected " << pattern << "; " << o.Text(); };
}
std::function<void(const Outcome&)> Message(unsigned id) {
  return [id](const Outcome& o) { EXPECT_TRUE(o.SawMessage(id)) << "expected message " << id << "; " << o.Text(); };
}

TEST_F(CommandWalk, EveryMenuAndToolbarCommandHasAHandlerAndDoesItsJobOrSaysWhyNot) {
  // The tandem library beside the main one opens the "MSMS Library" window, walked too.
  const auto msms = testing_support::MassbankFile("msms.msp.gz");
  if (msms) {
    const tolvan32::testing::ChildRun build =
        MakeTandemLibrary(TOLVAN_LIBBUILD_PATH, *msms, dir_.path(), libs_ / "kesp_msms", 40);
    ASSERT_EQ(build.status, 0) << build.out << build.err;
  }
  RunningTolvan tolvan(program_, instances_, messages_);
  tolvan_ = &tolvan;
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame& frame = Frame();
  WhenModal([](QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->accept();  // the import's item choice: all
  });
  ASSERT_EQ(tolvan.automation.ImportAllSpectra(spectra_.string()), 3);
  ASSERT_TRUE(frame.RunCommand(libsearch::kLibrarySearch));
  LibrarySearchFrame* libSearch = tolvan.Search();
  ASSERT_NE(libSearch, nullptr);
  ASSERT_GT(libSearch->Document().hitList.rows, 0);
  QGuiApplication::clipboard()->setText(QString::fromStdString(clipboardText_));
  // A library put into the folder while the program runs; "Update List of Libraries" finds it.
  BuildLibrary("NEWLIB", tolvan32::LibraryKind::kUser);
  ASSERT_LT(Context().libraries.FindByName("NEWLIB"), 0);

  PdfPrinterProvider printers(report_);
  libSearch->printers = &printers;
  size_t historyBefore = 0;
  bool exactBefore = false;
  const bool matchRingsAtStart = Context().settings.searchOptions.matchRings;
  auto& settings = tolvan.app.Settings();
  int matchRingRuns = 0;
  std::vector<CommandCase> table = {
      {command::kFileOpen, {}, true, "asks for a spectrum file", {}, Dialog("QFileDialog")},
      {command::kSaveConfiguration, {}, true, "asks for the file to save the configuration in", {},
       Dialog("QFileDialog")},
      {command::kRestoreConfiguration, {}, true, "offers to save the current one, then asks for the file", {},
       Dialog("QFileDialog")},
      {command::kRecentConfiguration, {}, false, "no configuration was saved or restored yet", {}, {}},
      {command::kPrintSetup, {}, true, "the printer set-up", {}, Dialog("QPrintDialog")},
      {command::kInsertClipboardSpectra, {}, true, "imports the clipboard's spectra", {},
       [this](const Outcome& o) {
         EXPECT_EQ(o.specListChange, 2) << o.Text();
         std::ifstream saved(work_ / "Clipboard.msp");
         EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), clipboardText_);
       },
       [this] { QGuiApplication::clipboard()->setText(QString::fromStdString(clipboardText_)); }},
      {command::kInsertClipboardStructure, {}, false, "the clipboard holds no structure", {}, {}},
      {command::kEditCopy, DocumentWindowKind::Names, true, "the current name's spectrum waits for a Paste", {},
       [this](const Outcome& o) {
         EXPECT_TRUE(o.transferListsChanged) << o.Text();
         EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{tolvan_->Names()->Document().current->Locator});
       },
       [] { ClearSpectrumTransferList(0); }},
      {command::kViewToolBar, {}, true, "shows or hides the toolbar", {},
       [&frame](const Outcome&) {
         EXPECT_EQ(frame.CommandAction(command::kViewToolBar)->isChecked(), !frame.MainToolbar()->isHidden());
         frame.MainToolbar()->setVisible(true);
       }},
      {command::kViewStatusBar, {}, true, "shows or hides the status bar", {},
       [&frame](const Outcome&) {
         EXPECT_EQ(frame.CommandAction(command::kViewStatusBar)->isChecked(), !frame.statusBar()->isHidden());
         frame.statusBar()->setVisible(true);
       }},
      {command::kNameSearch, {}, true, "activates the Names window", {},
       [&frame](const Outcome&) { EXPECT_EQ(frame.Workbook()->currentSubWindow(), frame.Sheet(DocumentWindowKind::Names)); }},
      {command::kLibrarySearchOptions, {}, true, "the library search's options", {}, Dialog("Library Search")},
      {command::kSetSearchConstraints, {}, true, "the library search's options", {}, Dialog("Library Search")},
      {command::kMatchRings, {}, true, "turns matching the number of rings on or off", {},
       [&](const Outcome&) {
         ++matchRingRuns;
         const bool now = Context().settings.searchOptions.matchRings;
         EXPECT_EQ(now, (matchRingRuns % 2 == 0) == matchRingsAtStart);
         frame.UpdateCommandStates();
         EXPECT_EQ(frame.CommandAction(command::kMatchRings)->isChecked(), now);
       }},
      {command::kCommentFields, {}, true, "the comment fields dialog", {}, Dialog("Display comment field options")},
      {command::kSetReplicateOptions, {}, false, "the InChIKey equivalence database is not open", {}, {}},
      {command::kImportOptions, {}, true, "the spectrum import options", {}, Dialog("Import Options")},
      {command::kPubChemOptions, {}, true, "asks and keeps the PubChem permission",
       [](QWidget* modal) {
         auto* dialog = dynamic_cast<DlgAskPermission*>(modal);
         if (dialog == nullptr) return false;
         dialog->Choices()->button(kWebNeverSend)->click();
         dialog->accept();
         return true;
       },
       [&settings](const Outcome& o) {
         EXPECT_TRUE(o.SawDialog("Sending data to PubChem")) << o.Text();
         EXPECT_EQ(settings.webPermission, kWebNeverSend);
         settings.webPermission = kWebAskEachTime;
       }},
      {command::kInterpreter, {}, true, "starts Brenzik", {},
       [](const Outcome&) { EXPECT_EQ(nQuitBrenzik(), 0) << "a connection to Brenzik was made"; }},
      {command::kWendo, {}, true, "no Wendo is installed here: says so", {}, Message(4053)},
      {command::kIsotopeCalculator, {}, true, "no calculator of its own is installed here: Brenzik's opens", {},
       [this](const Outcome& o) {
         EXPECT_FALSE(o.SawMessage(4025)) << o.Text();
         EXPECT_TRUE(EndBrenzikWithIsotopeCalculator(brenzikLog_, brenzikLogSeen_));
       }},
      {command::kSwitchToCaller, {}, false, "Tolvan was not started by an instrument program", {}, {}},
      {command::kRebuildStructureDatabases, {}, true, "the builder is not installed beside the program: says so", {},
       Message(4038)},
      {command::kReindexExactMass, {}, true, "builds the exact-mass index of the libraries checked",
       [](QWidget* modal) {
         auto* list = modal->findChild<QListWidget*>();
         if (list == nullptr) return false;
         for (int row = 0; row < list->count(); ++row) list->item(row)->setCheckState(Qt::Checked);
         qobject_cast<QDialog*>(modal)->accept();
         return true;
       },
       [this](const Outcome& o) {
         EXPECT_TRUE(o.SawDialog("\\(Re\\)Index Exact Mass")) << o.Text();
         EXPECT_TRUE(HasLibraryIndex(Context(), LibraryIndexKind::kExactMass, "BASEREF"));
       }},
      {command::kReindexAccurateMz, {}, true, "offers the libraries", {}, Dialog("\\(Re\\)Index Accurate m/z")},
      {command::kReindexHybrid, {}, true, "offers the libraries", {}, Dialog("\\(Re\\)Index EI Hybrid Search")},
      {command::kReindexInChIKey, {}, true, "offers the libraries", {}, Dialog("\\(Re\\)Index InChIKey")},
      {command::kReindexRi, {}, true, "offers the user libraries", {}, Dialog("\\(Re\\)Index RI")},
      {command::kUpdateLibraryList, {}, true, "reads the library folder again", {},
       [this](const Outcome&) { EXPECT_GE(Context().libraries.FindByName("NEWLIB"), 0); }},
      {libsearch::kDefaultLayout, {}, true, "puts the panes back in the default arrangement", {},
       [](const Outcome& o) { EXPECT_TRUE(o.pictureChanged) << o.Text(); },
       [&frame] {
         // Another arrangement, or in a window of one arrangement other pane sizes.
         if (frame.RunCommand(libsearch::kChangeLayout)) return;
         auto* splitter = frame.Workbook()->currentSubWindow()->findChild<QSplitter*>();
         ASSERT_NE(splitter, nullptr);
         splitter->setSizes({1, 1000});
       }},
      {libsearch::kLibrarySearch, DocumentWindowKind::LibSearch, true, "searches the chosen spectrum again", {},
       [libSearch, &historyBefore](const Outcome&) {
         EXPECT_EQ(libSearch->Document().history.entries().size(), historyBefore + 1);
       },
       [libSearch, &historyBefore] { historyBefore = libSearch->Document().history.entries().size(); }},
      {libsearch::kBestMatchOnly, DocumentWindowKind::LibSearch, true, "shows only the best hit of each compound", {},
       [libSearch, &exactBefore](const Outcome&) {
         EXPECT_NE(libSearch->Document().exactMatch, exactBefore);
       },
       [libSearch, &exactBefore] { exactBefore = libSearch->Document().exactMatch; }},
      {libsearch::kPrintAutoReport, DocumentWindowKind::LibSearch, true, "prints the automatic report", {},
       [this](const Outcome&) {
         EXPECT_TRUE(fs::exists(report_)) << "the report was printed";
         fs::remove(report_);
       }},
      {command::kHelpFinder, {}, true, "says which help folder it looked for", {},
       [this](const Outcome& o) {
         ASSERT_EQ(o.messages.size(), 1u) << "one message, no silence";
         EXPECT_NE(messages_.messages.back().text.find((program_ / kHelpFolder).string()), std::string::npos);
       }},
      {command::kAbout, {}, true, "the About box", {}, Dialog("About Tolvan")},
  };
  // The identifier searches of the Search menu are the Other Search window's: it comes forward
  // and asks for the identifier.
  for (unsigned id = command::kFormulaSearch; id <= command::kExactMassSearch; ++id) {
    table.push_back({id, {}, true, "the Other Search window asks for the identifier", {}, [&frame](const Outcome& o) {
                       EXPECT_EQ(frame.Workbook()->currentSubWindow(), frame.Sheet(DocumentWindowKind::OtherSearch));
                       EXPECT_FALSE(o.dialogs.empty()) << o.Text();
                     }});
  }

  std::set<unsigned> handledSomewhere;
  std::set<unsigned> offeredAnywhere;
  std::set<DocumentWindowKind> windowsWalked;
  for (const DocumentWindowKindInfo& info : kDocumentWindowKinds) {
    CKespWorkSheet* sheet = frame.Sheet(info.kind);
    if (sheet == nullptr) continue;
    windowsWalked.insert(info.kind);
    std::vector<OfferedCommand> offered;
    sheet->Activate();
    for (QAction* menu : frame.menuBar()->actions()) {
      if (menu->menu() != nullptr) CollectMenu(*menu->menu(), menu->text().toStdString(), offered);
    }
    for (QAction* action : frame.MainToolbar()->actions()) {
      if (!action->isSeparator() && action->data().toUInt() != 0) {
        offered.push_back({action->data().toUInt(), action, false, "Main Toolbar > " + action->iconText().toStdString()});
      }
    }
    for (QToolBar* own : sheet->findChildren<QToolBar*>()) {
      for (QAction* action : own->actions()) {
        if (action->isSeparator() || action->data().toUInt() == 0 || qobject_cast<QWidgetAction*>(action) != nullptr) {
          continue;
        }
        offered.push_back({action->data().toUInt(), action, true, "window toolbar > " + action->text().toStdString()});
      }
    }
    for (const OfferedCommand& command : offered) {
      if (command.id == command::kExit) continue;  // run once at the end
      sheet->Activate();
      frame.UpdateCommandStates();
      SCOPED_TRACE(std::string(info.label) + ": " + command.place + " (" + std::to_string(command.id) + ")");
      offeredAnywhere.insert(command.id);
      const bool claimedByWindow = sheet->IsCommandEnabled(command.id).has_value();
      const bool handled = command.ownToolbar ? claimedByWindow : frame.HasCommandHandler(command.id);
      if (handled) handledSomewhere.insert(command.id);
      const bool enabled = command.ownToolbar ? sheet->IsCommandEnabled(command.id).value_or(false)
                                              : frame.IsCommandEnabled(command.id);
      EXPECT_EQ(command.action->isEnabled(), enabled) << "the menu or button shows another state";

      const CommandCase* found = nullptr;
      for (const CommandCase& c : table) {
        if (c.id == command.id && c.window == info.kind) found = &c;
      }
      for (const CommandCase& c : table) {
        if (found == nullptr && c.id == command.id && !c.window) found = &c;
      }
      if (found != nullptr) {
        EXPECT_EQ(enabled, found->enabled) << found->why;
        if (!enabled || !found->enabled) continue;
        if (found->prepare) found->prepare();
        const Outcome outcome = Run(command, found->answer);
        if (found->check) found->check(outcome);
        continue;
      }
      if (!enabled) continue;  // the window's own reason; its handler was counted above
      const Outcome outcome = Run(command, {});
      EXPECT_TRUE(outcome.Observable()) << "enabled but did nothing that shows";
    }
  }
  EXPECT_GE(windowsWalked.size(), 5u);
  if (msms) {
    EXPECT_TRUE(windowsWalked.contains(DocumentWindowKind::MsMs));
  }
  for (const unsigned id : offeredAnywhere) {
    EXPECT_TRUE(handledSomewhere.contains(id)) << "command " << id << " has no handler in any window";
  }
  EXPECT_GT(matchRingRuns, 0);

  // Exit, last: the program ends with its main window, the settings saved.
  ASSERT_NE(frame.CommandAction(command::kExit), nullptr);
  fs::remove(Ini());
  frame.CommandAction(command::kExit)->trigger();
  EXPECT_FALSE(frame.isVisible());
  EXPECT_TRUE(fs::exists(Ini()));
  tolvan_ = nullptr;
}

// The commands the walk found disabled come on once their reason is gone, and do their job.
TEST_F(CommandWalk, DisabledCommandsComeOnWhenTheirReasonGoes) {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  RunningTolvan tolvan(program_, instances_, messages_);
  tolvan_ = &tolvan;
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame& frame = Frame();

  // "Insert Clipboard Structure": on while the clipboard holds a structure.
  QGuiApplication::clipboard()->setText(QStringLiteral("no structure"));
  EXPECT_FALSE(frame.IsCommandEnabled(command::kInsertClipboardStructure));
  const fs::path mol = dir_ / "first.mol";
  testing_support::WriteTextFile(mol, FirstSdMolBlock(*sdf));
  ASSERT_TRUE(PutMolFileOnClipboard(mol));
  EXPECT_TRUE(frame.IsCommandEnabled(command::kInsertClipboardStructure));
  // Run, the "Structure" dialog names the structure; Cancel there inserts nothing. (An Exit
  // of an earlier run asked the program to end; the test's own event loop takes that request
  // first, so that the dialog can open.)
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  const int before = SpecListSize();
  const auto answerStructureDialog = [](bool ok, std::string* offered) {
    WhenModal([ok, offered](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgClipboardStruct*>(modal);
      ASSERT_NE(dialog, nullptr) << "the Structure dialog names the clipboard's structure";
      *offered = dialog->NameEdit()->text().toStdString();
      if (!ok) return dialog->reject();
      dialog->NameEdit()->setText(QStringLiteral("Nitropyrene from the clipboard"));
      dialog->accept();
    });
  };
  std::string offered;
  answerStructureDialog(false, &offered);
  frame.RunCommand(command::kInsertClipboardStructure);
  EXPECT_EQ(offered.rfind("Clipboard #", 0), 0u) << offered;
  EXPECT_EQ(SpecListSize(), before);
  // With OK, a new spectrum holding the structure, under the name typed, at the front of the
  // Spec List.
  answerStructureDialog(true, &offered);
  frame.RunCommand(command::kInsertClipboardStructure);
  ASSERT_EQ(SpecListSize(), before + 1);
  const SpecListModel& specList = *tolvan.app.GetSpecList();
  EXPECT_EQ(specList.GetDisplayName(0), "Nitropyrene from the clipboard");
  MoleculeRef structure;
  EXPECT_TRUE(specList.GetStructure(0, Context(), structure));
  QGuiApplication::clipboard()->clear();
  tolvan_ = nullptr;
}

}  // namespace

}  // namespace tolvan
