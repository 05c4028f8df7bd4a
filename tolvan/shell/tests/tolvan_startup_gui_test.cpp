// Tolvan's start-up and shutdown with its real windows (offscreen): the main window shown,
// the splash gone, the engine's status texts in the status bar; a later start handing its
// command line over; closing the main window saving the settings and ending the event
// loop; the engine closed.

#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <string>

#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/qt_message_sink.h"
#include "tolvan/shell/ui/qt_tolvan_shell.h"
#include "tolvan/shell/tests/road_fixture.h"

namespace tolvan {

namespace {

using TolvanStartupGui = RoadFixture;

TEST_F(TolvanStartupGui, StartsShowsTheMainWindowTakesHandOversAndShutsDown) {
  CTolvanApp app(TolvanAppServices{}, program_);
  auto shell = std::make_unique<QtTolvanShell>(app, instances_);
  ASSERT_TRUE(app.InitInstance(std::vector<std::string>{"/PAR=8"}));
  EXPECT_TRUE(messages_.messages.empty());

  CMainFrame* frame = shell->MainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_TRUE(frame->updatesEnabled());
  EXPECT_FALSE(frame->HasSplash());
  EXPECT_TRUE(frame->StatusText().isEmpty());
  ASSERT_NE(frame->CommandAction(command::kZovOptions), nullptr);
  EXPECT_FALSE(frame->MenuAt(kOptionsMenuIndex)->actions().contains(frame->CommandAction(command::kZovOptions)))
      << "no online service in this working folder";
  for (const DocumentWindowKindInfo& info : kDocumentWindowKinds) {
    ASSERT_NE(shell->Template(info.kind), nullptr);
    EXPECT_EQ(shell->Template(info.kind)->ResourceId(), info.templateId);
  }
  ASSERT_NE(GetEngineUiHooks(), nullptr);
  GetEngineUiHooks()->ShowStatusText("Reading names...");
  EXPECT_EQ(frame->StatusText(), QStringLiteral("Reading names..."));
  EXPECT_FALSE(app.HitLog());

  {
    // A later start of the program hands its switches to this one and ends.
    CTolvanApp later(TolvanAppServices{}, program_);
    QtTolvanShell laterShell(later, instances_);
    EXPECT_FALSE(later.InitInstance(std::vector<std::string>{"/PAR=4"}));
    later.ExitInstance();
    EXPECT_EQ(laterShell.MainFrame(), nullptr);
    EXPECT_EQ(later.GetSearchContext(), nullptr);
  }
  EXPECT_TRUE(ProcessEventsUntil([&] { return app.HitLog(); })) << "the start flags 4 arrived";
  EXPECT_EQ(app.StartFlags(), 4);
  EXPECT_TRUE(EngineOpen()) << "the later start left the engine alone";

  // Closing the main window saves the settings and ends the program's event loop (the close
  // comes inside the loop, as in the program).
  std::filesystem::remove(Ini());
  QTimer::singleShot(0, frame, [frame] { frame->close(); });
  EXPECT_EQ(ExecApplicationLoop(10000), 0) << "the main window's close ends the program";
  EXPECT_EQ(frame->StatusText(), QStringLiteral("Saving..."));
  const platform::Profile ini(Ini());
  EXPECT_EQ(ini.GetString("MAIN", "Library Directory", ""), libs_.string() + "/");
  EXPECT_TRUE(ini.HasKey("MAIN", "Display Warning"));
  WindowPlacement placement;
  ASSERT_TRUE(LoadWindowPlacement(ini, "MAIN", placement));
  EXPECT_EQ(placement.showCmd, 3) << "maximised";
  EXPECT_GT(placement.right - placement.left, 100);
  EXPECT_GT(placement.bottom - placement.top, 100);

  app.ExitInstance();
  EXPECT_FALSE(EngineOpen());
  shell.reset();
  EXPECT_EQ(GetEngineUiHooks(), nullptr);

  // The lock went with the program: the next start is the first again.
  CTolvanApp next(TolvanAppServices{}, program_);
  QtTolvanShell nextShell(next, instances_);
  EXPECT_TRUE(next.InitInstance(std::vector<std::string>{"/PAR=2"}));  // automation: stays hidden
  ASSERT_NE(nextShell.MainFrame(), nullptr);
  EXPECT_FALSE(nextShell.MainFrame()->isVisible());
  EXPECT_FALSE(nextShell.MainFrame()->HasSplash());
  next.ExitInstance();
}

// A later start of the program hands over "/MW=<weight>" (as an instrument's program would
// while the operator is away) while `open` is up, and waits up to ten seconds for the answer;
// then `open` is closed. Whether the answer came while it was open.
bool AnsweredWhileOpen(const std::filesystem::path& program, const std::filesystem::path& instances,
                       const std::filesystem::path& ready, int weight, QWidget* open) {
  {
    CTolvanApp later(TolvanAppServices{}, program);
    QtTolvanShell laterShell(later, instances);
    EXPECT_FALSE(later.InitInstance(std::vector<std::string>{"/MW=" + std::to_string(weight)})) << "handed over";
    later.ExitInstance();
  }
  const bool answered = ProcessEventsUntil([&] { return std::filesystem::exists(ready); }, 10000);
  open->close();
  return answered && testing_support::ReadTextFile(ready).starts_with("MW=" + std::to_string(weight) + "\t");
}

// A user's start asks a question (a damaged library: whether to show the library test's
// warnings) or shows a box (a damaged saved state). A request handed over meanwhile is
// answered at once, not when the question is; and so is one handed over while any other
// dialog of the running program is open.
TEST_F(TolvanStartupGui, AHandedOverRequestIsAnsweredWhileAQuestionWaits) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* className;  // of what comes up
  };
  const Case cases[] = {
      {"a library that fails its test",
       [this] {
         std::filesystem::create_directories(libs_ / "broken");
         for (const char* file : {"FORM.INU", "LOSS.DBU", "LOSS.INU", "MAXMASS.DBU"}) {
           testing_support::WriteTextFile(libs_ / "broken" / file, "");
         }
       },
       "corvash::CDlgWarning"},
      {"a damaged saved state",
       [this] {
         std::filesystem::remove_all(libs_ / "broken");
         testing_support::WriteTextFile(work_ / "TOLVAN.SPL", std::string(3000, '\x22'));
       },
       "QMessageBox"},
  };
  const std::filesystem::path ready = work_ / "MWReady.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    std::filesystem::remove(ready);
    QtMessageSink boxes;
    ScopedMessageSink shown(boxes);
    std::string seen;
    bool answered = false;
    WhenModal([&](QWidget* question) {
      seen = question->metaObject()->className();
      answered = AnsweredWhileOpen(program_, instances_, ready, 180, question);
    });
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    EXPECT_EQ(seen, c.className);
    EXPECT_TRUE(answered) << "the request waited for the question";

    std::filesystem::remove(ready);
    answered = false;
    WhenModal([&](QWidget* about) { answered = AnsweredWhileOpen(program_, instances_, ready, 78, about); });
    ASSERT_TRUE(tolvan.Main()->RunCommand(command::kAbout));
    EXPECT_TRUE(answered) << "the request waited for the About box";
    tolvan.Close();
  }
}

}  // namespace

}  // namespace tolvan
