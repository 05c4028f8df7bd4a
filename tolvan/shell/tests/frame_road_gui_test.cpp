// The frame of the real program as a user meets it (offscreen, real engine on a main library
// built from public MassBank spectra): questions of the start in front of the splash, a long
// start that says how far it is, the main window after an automation start, settings in the
// profile as soon as they are accepted, a MOL file through the "Structure" dialog, the View
// menu's switches, Tools → "Brenzik" where no interpreter can be found, the status bar's
// texts, and Print Setup.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QPointer>
#include <QSpinBox>
#include <QSplashScreen>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "common/desktop_qt/help_requests.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/qt_message_sink.h"
#include "tolvan/shell/saved_state.h"
#include "tolvan/shell/ui/application_commands.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/views/ui/view_property_sheet.h"
#include "tolvan/views/window_layouts.h"
#include "tolvan/views/window_placement.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kProperties = 32796;

QSplashScreen* OpenSplash() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* splash = qobject_cast<QSplashScreen*>(w)) return splash;
  }
  return nullptr;
}

using FrameRoad = RoadFixture;

// What the first question of the start met: the splash out of its way and the keyboard in
// it. Every question the start asks is answered with Escape (the warning's "No", the box's
// OK) while the watch runs.
struct QuestionSeen {
  bool asked = false;
  bool splashShown = true;
  bool boxActive = false;
  bool keyboardInBox = false;
  QString text;
};

class QuestionWatch {
 public:
  explicit QuestionWatch(QuestionSeen& seen) : seen_(seen) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      // Looked at once it has been up a moment, as a user sees it.
      if (modal != upNow_) {
        upNow_ = modal;
        upSince_.start();
        return;
      }
      if (upSince_.elapsed() < 100) return;
      if (!seen_.asked) {
        seen_.asked = true;
        const QSplashScreen* splash = OpenSplash();
        seen_.splashShown = splash != nullptr && splash->isVisible();
        seen_.boxActive = QApplication::activeWindow() == modal;
        seen_.keyboardInBox =
            QApplication::focusWidget() != nullptr && modal->isAncestorOf(QApplication::focusWidget());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) seen_.text = box->text();
      }
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    timer_.start(5);
  }

 private:
  QuestionSeen& seen_;
  QTimer timer_;
  QPointer<QWidget> upNow_;
  QElapsedTimer upSince_;
};

TEST_F(FrameRoad, QuestionsOfTheStartStandInFrontOfTheSplashAndHaveTheKeyboard) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* boxText;  // the text of a message box; null for the library warning dialog
  };
  const Case cases[] = {
      {"a state file cut short: message 4049",
       [this] { std::ofstream(work_ / "TOLVAN.SPL", std::ios::binary) << std::string(3000, '\x22'); },
       "Error: not valid spec. list file."},
      {"a user library that fails its test: the library warning",
       [this] {
         BuildLibrary("MYLIB", tolvan32::LibraryKind::kUser);
         fs::remove(libs_ / "MYLIB" / "PEAK.DBU");
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    QtMessageSink boxes;
    ScopedMessageSink shown(boxes);
    QuestionSeen seen;
    RunningTolvan tolvan(program_, instances_, messages_);
    {
      QuestionWatch watch(seen);
      ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    }
    ASSERT_TRUE(seen.asked);
    EXPECT_FALSE(seen.splashShown) << "the splash stays on top of every other window";
    EXPECT_TRUE(seen.boxActive);
    EXPECT_TRUE(seen.keyboardInBox);
    if (c.boxText != nullptr) {
      EXPECT_EQ(seen.text, QString::fromLatin1(c.boxText));
    }
    EXPECT_TRUE(tolvan.Main()->isVisible());
    EXPECT_EQ(OpenSplash(), nullptr) << "the start went on and ended";
    tolvan.Close();
  }
}

TEST_F(FrameRoad, ALongStartSaysHowFarItIsAndKeepsAnswering) {
  // A Spec List of some thousands of spectra, as the last run left it.
  const auto ei = testing_support::MassbankFile("ei.msp");
  if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  std::vector<SpectrumRef> spectra;
  for (Spectrum& s : ReadMspForTests(*ei).spectra) {
    if (spectra.size() == 2500) break;
    s.Locator.id = static_cast<int32_t>(spectra.size() + 1);
    s.Locator.library = -2;  // imported from a file, held in memory
    SpectrumRef ref;
    ref.Mutable() = std::move(s);
    spectra.push_back(ref);
  }
  ASSERT_TRUE(platform::WriteFileAtomically(work_ / kSavedStateFile, WriteSavedState(spectra, nullptr)));

  std::vector<QString> splashLines;
  int ticks = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    ++ticks;
    if (const QSplashScreen* splash = OpenSplash(); splash != nullptr && !splash->message().isEmpty()) {
      if (splashLines.empty() || splashLines.back() != splash->message()) splashLines.push_back(splash->message());
    }
  });
  watch.start(0);
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  watch.stop();
  EXPECT_EQ(tolvan.app.GetSpecList()->size(), 2500);
  ASSERT_FALSE(splashLines.empty()) << "the splash said nothing while the list came back";
  const QString last = QStringLiteral("Restoring the Spec List: 2500 of 2500 spectra");
  EXPECT_NE(std::find(splashLines.begin(), splashLines.end(), last), splashLines.end());
  EXPECT_GT(ticks, 1) << "the program answered its window system during the start";
  EXPECT_TRUE(messages_.messages.empty());
  tolvan.Close();
}

TEST_F(FrameRoad, TheWindowOfAnAutomationStartComesAtItsSavedSize) {
  {
    platform::Profile ini(Ini());
    WindowPlacement placement;
    placement.length = WindowPlacement::kValidLength;
    placement.showCmd = 1;
    placement.left = 100;
    placement.top = 80;
    placement.right = 900;
    placement.bottom = 680;
    ASSERT_TRUE(SaveWindowPlacement(ini, "MAIN", placement));
  }
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{"/PAR=2"}));
  EXPECT_FALSE(tolvan.Main()->isVisible()) << "an automation start shows no window";
  // The user starts the program later: the running one comes forward as it was left.
  tolvan.app.ReplaceStartFlags(0);
  tolvan.app.ActivateOrRunAutomation();
  ASSERT_TRUE(tolvan.Main()->isVisible());
  EXPECT_EQ(tolvan.Main()->geometry().size(), QSize(800, 600));
  tolvan.Close();
}

// A damaged profile's placement (edges at -1234 or at the ends of the integer range): the
// window keeps the rest of it (shown normal, not maximised, at its saved size as far as the
// screen holds it) and comes on the screen.
TEST_F(FrameRoad, AnOddPlacementKeepsTheRestAndPutsTheWindowOnTheScreen) {
  struct Case {
    const char* label;
    int32_t left, top, right, bottom;
    QSize size;  // on the offscreen screen
  } cases[] = {
      {"left_-1234", -1234, 80, -1234 + 640, 80 + 480, QSize(640, 480)},
      {"top_-1234", 30, -1234, 30 + 500, 600, QSize(500, 599)},
      {"whole_range", INT32_MIN, 40, INT32_MAX, 440, QSize()},  // as wide as the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      platform::Profile ini(Ini());
      const std::string keys[] = {"flags", "show", "minx", "miny", "maxx", "maxy", "left", "top", "right", "bottom"};
      const int32_t values[] = {0, 1, -1, -1, -1, -1, c.left, c.top, c.right, c.bottom};
      for (int i = 0; i < 10; ++i) ASSERT_TRUE(ini.WriteInt("MAIN", "Placement_" + keys[i], values[i]));
    }
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    CMainFrame* main = tolvan.Main();
    ASSERT_TRUE(main->isVisible());
    EXPECT_FALSE(main->isMaximized()) << "the saved placement was kept";
    const QRect available = main->screen()->availableGeometry();
    // Its corner on the screen (the window system may add its frame around it).
    EXPECT_TRUE(available.contains(main->geometry().topLeft())) << main->geometry().x() << "," << main->geometry().y();
    // The saved size, where the window's layout allows it: the hit list keeps room for its names.
    const QSize expected = c.size.isValid() ? c.size.expandedTo(main->minimumSize()) : QSize(available.width(), 400);
    EXPECT_EQ(main->geometry().size(), expected);
    tolvan.Close();
  }
}

TEST_F(FrameRoad, AcceptedPropertiesAndOptionsAreInTheProfileAtOnceCancelledOnesNot) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  struct Case {
    DocumentWindowKind window;
    std::function<int32_t(const platform::Profile&)> storedSize;  // the hit list's structure size
  };
  const Case cases[] = {
      {DocumentWindowKind::LibSearch,
       [](const platform::Profile& p) { LibrarySearchLayout l; l.Load(p); return l.hits.structureSize; }},
      {DocumentWindowKind::OtherSearch,
       [](const platform::Profile& p) { OtherSearchLayout l; l.Load(p); return l.hits.structureSize; }},
      {DocumentWindowKind::Names,
       [](const platform::Profile& p) { IncrementalSearchLayout l; l.Load(p); return l.names.structureSize; }},
      {DocumentWindowKind::Librarian,
       [](const platform::Profile& p) { SpecListLayout l; l.Load(p); return l.hits.structureSize; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.window).label));
    ASSERT_TRUE(main->ActivateWindow(c.window));
    // OK: the change is in the profile before the program closes (a kill would lose nothing).
    WhenModal([](QWidget* modal) {
      auto* sheet = dynamic_cast<CViewPropertySheet*>(modal);
      ASSERT_NE(sheet, nullptr);
      sheet->Page(0)->findChildren<QSpinBox*>().at(0)->setValue(100);
      sheet->accept();
    });
    ASSERT_TRUE(main->RunCommand(kProperties));
    EXPECT_TRUE(ProcessEventsUntil([&] { return c.storedSize(platform::Profile(Ini())) == 100; }));
    // Cancel: the profile stays as it is.
    const std::string before = platform::ReadWholeFile(Ini()).value_or("");
    WhenModal([](QWidget* modal) {
      auto* sheet = dynamic_cast<CViewPropertySheet*>(modal);
      ASSERT_NE(sheet, nullptr);
      sheet->Page(0)->findChildren<QSpinBox*>().at(0)->setValue(20);
      sheet->reject();
    });
    ASSERT_TRUE(main->RunCommand(kProperties));
    ProcessEventsUntil([] { return false; }, 300);
    EXPECT_EQ(platform::ReadWholeFile(Ini()).value_or(""), before);
  }
  // An option switched from the menu.
  const auto rings = [this] { return platform::Profile(Ini()).GetInt("Search Options", "Match Rings", 1) != 0; };
  const bool before = rings();
  ASSERT_TRUE(main->RunCommand(command::kMatchRings));
  EXPECT_TRUE(ProcessEventsUntil([&] { return rings() != before; }));
  EXPECT_TRUE(messages_.messages.empty());
  tolvan.Close();
}

TEST_F(FrameRoad, AMolFileGoesThroughTheStructureDialogAndAnUnreadableOneSaysWhy) {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  std::string name;
  const std::string mol = FirstSdMolBlock(*sdf, &name);
  const fs::path good = dir_ / "first.mol";
  std::ofstream(good) << mol;
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  SpecListModel& specList = *tolvan.app.GetSpecList();

  // File → Open: the file dialog, then the "Structure" dialog, where the name is changed.
  int fileDialogs = 0, structureDialogs = 0;
  auto chooseFile = [&](const fs::path& path) {
    WhenModal([&, path](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(files, nullptr);
      ++fileDialogs;
      if (path.empty()) {
        files->reject();
        return;
      }
      files->selectFile(QString::fromStdString(path.string()));
      static_cast<QDialog*>(files)->accept();
    });
  };
  auto answerStructure = [&](const std::string& newName, bool ok, std::function<void()> next) {
    WhenModal([&, newName, ok, next](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgClipboardStruct*>(modal);
      ASSERT_NE(dialog, nullptr);
      ++structureDialogs;
      EXPECT_EQ(dialog->Name(), name);
      if (next) next();
      if (!ok) {
        dialog->reject();
        return;
      }
      dialog->NameEdit()->setText(QString::fromStdString(newName));
      dialog->accept();
    });
  };
  chooseFile(good);
  answerStructure("MY STRUCTURE", true, {});
  EXPECT_EQ(tolvan.automation.OpenSpectrumFile(tolvan.Main()), 1);
  EXPECT_EQ(structureDialogs, 1);
  ASSERT_EQ(specList.size(), 1);
  EXPECT_EQ(specList.entry(0).name, "MY STRUCTURE");

  // Cancel in the "Structure" dialog: the file dialog comes again; cancelling it ends.
  fileDialogs = structureDialogs = 0;
  chooseFile(good);
  answerStructure({}, false, [&] { chooseFile({}); });
  EXPECT_EQ(tolvan.automation.OpenSpectrumFile(tolvan.Main()), 0);
  EXPECT_EQ(fileDialogs, 2);
  EXPECT_EQ(structureDialogs, 1);
  EXPECT_EQ(specList.size(), 1);

  // "/MOL=" with a file whose header lacks its third line: nothing is added, and the user is
  // told which file and why.
  std::string broken = mol;
  broken.erase(broken.find('\n', broken.find('\n') + 1) + 1, 1);  // the empty comment line
  const fs::path bad = dir_ / "broken.mol";
  std::ofstream(bad) << broken;
  tolvan.app.LoadStructureFile(bad.string());
  EXPECT_EQ(specList.size(), 1);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, 4066u);
  EXPECT_NE(messages_.messages[0].text.find(bad.string()), std::string::npos) << messages_.messages[0].text;
  EXPECT_NE(messages_.messages[0].text.find("line"), std::string::npos) << messages_.messages[0].text;
  tolvan.Close();

  // The name given in the dialog is the spectrum's: the next start lists it so.
  RunningTolvan again(program_, instances_, messages_);
  ASSERT_TRUE(again.app.InitInstance(std::vector<std::string>{}));
  ASSERT_EQ(again.app.GetSpecList()->size(), 1);
  EXPECT_EQ(again.app.GetSpecList()->entry(0).name, "MY STRUCTURE");
  again.Close();
}

// No calculator anywhere, Brenzik neither registered nor beside the program: Tools → Isotope
// Calculator says what it looked for, and where.
TEST_F(FrameRoad, ToolsIsotopeCalculatorWithoutAnyCalculatorSaysWhy) {
  const fs::path registrations = dir_ / "automation";
  fs::create_directories(registrations);
  fs::permissions(registrations, fs::perms::owner_all);
  SetEnv("TOLVAN_AUTOMATION_DIR", registrations.string());
  SetEnv("XDG_DATA_HOME", (dir_ / "data").string());
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kIsotopeCalculator));
  ASSERT_EQ(messages_.messages.size(), 1u);
  const MessageBoxRequest& m = messages_.messages[0];
  EXPECT_EQ(m.id, 4025u);
  for (const std::string& said : {std::string("no program \"quistor\" in ") + work_.string(),
                                  std::string("Brenzik's Isotope Calculator cannot start: Brenzik is not registered"),
                                  std::string("there is no program \"brenzik\" in ")}) {
    EXPECT_NE(m.text.find(said), std::string::npos) << said << "\n" << m.text;
  }
  tolvan.Close();
}

TEST_F(FrameRoad, TheViewMenusSwitchesShowWhetherTheyAreOn) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  ASSERT_TRUE(main->ActivateWindow(DocumentWindowKind::LibSearch));
  LibrarySearchFrame* search = tolvan.Search();
  const std::pair<unsigned, std::function<bool()>> switches[] = {
      {libsearch::kComparePane, [search] { return search->ComparePaneShown(); }},
      {libsearch::kNeutralLoss, [search] { return search->IsCommandChecked(libsearch::kNeutralLoss).value_or(false); }},
  };
  for (const auto& [id, isOn] : switches) {
    SCOPED_TRACE(id);
    QAction* item = main->CommandAction(id);
    ASSERT_NE(item, nullptr);
    for (int flip = 0; flip < 2; ++flip) {
      main->UpdateCommandStates();
      EXPECT_TRUE(item->isCheckable());
      EXPECT_EQ(item->isChecked(), isOn());
      const bool before = isOn();
      ASSERT_TRUE(main->RunCommand(id));
      EXPECT_NE(isOn(), before);
    }
  }
  // Another window has no such switch: its items show no check mark.
  ASSERT_TRUE(main->ActivateWindow(DocumentWindowKind::Librarian));
  main->UpdateCommandStates();
  EXPECT_FALSE(main->CommandAction(libsearch::kComparePane)->isCheckable());
  tolvan.Close();
}

TEST_F(FrameRoad, ToolsBrenzikWithoutAnInterpreterSaysWhy) {
  // Nothing registered, no Brenzik beside this program or in a build tree beside it.
  SetEnv("XDG_DATA_HOME", (dir_ / "data").string());
  const fs::path automation = dir_ / "automation";
  fs::create_directories(automation);
  fs::permissions(automation, fs::perms::owner_all);
  SetEnv("TOLVAN_AUTOMATION_DIR", automation.string());
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_TRUE(tolvan.Main()->ActivateWindow(DocumentWindowKind::OtherSearch));
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kInterpreter));
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, 4065u);
  EXPECT_NE(messages_.messages[0].text.find("not registered"), std::string::npos) << messages_.messages[0].text;
  tolvan.Close();
}

// A text an engine run leaves in the status bar (a name looked up, a file that could not be
// read) stays until the user turns to something else: another window or the next command.
TEST_F(FrameRoad, AStatusTextLastsUntilTheUserTurnsToSomethingElse) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  EngineUiHooks* engine = GetEngineUiHooks();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(main->ActivateWindow(DocumentWindowKind::Names));
  engine->ShowStatusText("DIAZEPAM");
  EXPECT_EQ(main->StatusText(), QStringLiteral("DIAZEPAM"));
  ASSERT_TRUE(main->ActivateWindow(DocumentWindowKind::LibSearch));
  EXPECT_EQ(main->StatusText(), QString()) << "the Names window's text in the Lib. Search window";
  engine->ShowStatusText("Cannot read the MOL file");
  ASSERT_TRUE(main->RunCommand(libsearch::kChangeLayout));
  EXPECT_EQ(main->StatusText(), QString()) << "an earlier command's text through a later one";
  // A window's context menu starts a command as well.
  engine->ShowStatusText("Cannot read the MOL file");
  QWidget* list = tolvan.Search()->SpecListNames()->viewport();
  QTimer::singleShot(0, list, [] {
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
  });
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(list, &rightClick);
  EXPECT_EQ(main->StatusText(), QString()) << "the text through a context menu's command";
  tolvan.Close();
}

// File → Print Setup chooses the printer and closes with OK, printing nothing; on a machine
// without a printer it offers the file reports print into now, and keeps it.
TEST_F(FrameRoad, PrintSetupChoosesWithOkAndOffersTheReportFile) {
  const PrinterSetup saved = ProgramPrinterSetup();
  ProgramPrinterSetup() = PrinterSetup{};
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  QString button;
  QString offered;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "Print Setup opens the print dialog";
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    button = buttons->button(QDialogButtonBox::Ok)->text();
    offered = dialog->printer()->outputFileName();
    dialog->accept();
  });
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kPrintSetup));
  EXPECT_EQ(button, QStringLiteral("OK"));
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    EXPECT_EQ(offered.toStdString(), DefaultReportFile().string());
    EXPECT_EQ(ProgramPrinterSetup().pdfFile, DefaultReportFile().string());
  }
  ProgramPrinterSetup() = saved;
  tolvan.Close();
}

// F1 in a window, the Help buttons of the sheets and Help > Help Topics hand their context
// numbers to the help folder beside the program, whose pages open in the browser; without
// the folder every request says once which folder it looked for.
TEST_F(FrameRoad, HelpRequestsOpenTheirTopicsOrSayWhichFolderIsMissing) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  desktop::ProgramHelp* help = tolvan.shell.Help();
  ASSERT_NE(help, nullptr);
  std::vector<std::string> opened;
  help->opener = [&opened](const QUrl& url) {
    opened.push_back(fs::path(url.toLocalFile().toStdString()).filename().string());
    return true;
  };
  const fs::path folder = program_ / kHelpFolder;
  ASSERT_FALSE(fs::exists(folder));

  // Not installed: Help Topics is on and says where it looked; so does F1.
  main->UpdateCommandStates();
  EXPECT_TRUE(main->IsCommandEnabled(command::kHelpFinder));
  ASSERT_TRUE(main->RunCommand(command::kHelpFinder));
  QTest::keyClick(tolvan.Search()->HitNames(), Qt::Key_F1);
  ASSERT_EQ(messages_.messages.size(), 2u);
  for (const MessageBoxRequest& told : messages_.messages)
    EXPECT_EQ(told.text, "No help is installed: the help folder " + folder.string() + " was not found.");
  EXPECT_TRUE(opened.empty());
  messages_.messages.clear();

  fs::create_directories(folder);
  testing_support::WriteTextFile(folder / desktop::kHelpMapFile,
                                 "1010=libsearch.html\n1050=names.html\n1018=search-options.html\n"
                                 "1100=libsearch-properties.html\n131200=main.html\n");
  for (const char* page : {"libsearch.html", "names.html", "search-options.html", "libsearch-properties.html",
                           "main.html", desktop::kHelpIndexPage})
    testing_support::WriteTextFile(folder / page, "<html></html>");

  // F1 in a window: that window's topic.
  QTest::keyClick(tolvan.Search()->HitNames(), Qt::Key_F1);
  QTest::keyClick(tolvan.Names(), Qt::Key_F1);
  EXPECT_EQ(opened, (std::vector<std::string>{"libsearch.html", "names.html"}));
  opened.clear();
  ASSERT_TRUE(main->RunCommand(command::kHelpFinder));
  EXPECT_EQ(opened, std::vector<std::string>{desktop::kHelpIndexPage});

  // The sheets: the search options' Help button opens the page in front, the view options'
  // Help button and F1 the window's sheet topic.
  opened.clear();
  WhenModal([](QWidget* modal) {
    auto* buttons = modal->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Help)->click();
    qobject_cast<QDialog*>(modal)->reject();
  });
  ASSERT_TRUE(main->RunCommand(command::kLibrarySearchOptions));
  ASSERT_TRUE(main->ActivateWindow(DocumentWindowKind::LibSearch));
  WhenModal([](QWidget* modal) {
    auto* sheet = dynamic_cast<CViewPropertySheet*>(modal);
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
    QTest::keyClick(sheet->Page(0)->findChildren<QSpinBox*>().at(0), Qt::Key_F1);
    sheet->reject();
  });
  ASSERT_TRUE(main->RunCommand(kProperties));
  EXPECT_EQ(opened, (std::vector<std::string>{"search-options.html", "libsearch-properties.html",
                                              "libsearch-properties.html"}));

  // F1 in the dialogs the menus open: each dialog's own topic.
  const struct {
    unsigned command;
    uint32_t context;
  } dialogs[] = {
      {command::kCommentFields, 1146},
      {command::kImportOptions, 1166},
      {libsearch::kMzRange, 1065},
      {32772, 1121},  // Search > ID Number
      {32775, 1116},  // Search > CAS Number
  };
  std::string map = "131200=main.html\n";
  for (const auto& dialog : dialogs) map += std::to_string(dialog.context) + "=" + std::to_string(dialog.context) + ".html\n";
  testing_support::WriteTextFile(folder / desktop::kHelpMapFile, map);
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.command);
    testing_support::WriteTextFile(folder / (std::to_string(dialog.context) + ".html"), "<html></html>");
    ASSERT_TRUE(main->ActivateWindow(DocumentWindowKind::LibSearch));
    opened.clear();
    WhenModal([](QWidget* modal) {
      QWidget* focus = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
      QTest::keyClick(focus, Qt::Key_F1);
      qobject_cast<QDialog*>(modal)->reject();
    });
    main->RunCommand(dialog.command);
    EXPECT_EQ(opened, std::vector<std::string>{std::to_string(dialog.context) + ".html"});
  }
  EXPECT_TRUE(messages_.messages.empty());
  tolvan.Close();
}

}  // namespace

}  // namespace tolvan
