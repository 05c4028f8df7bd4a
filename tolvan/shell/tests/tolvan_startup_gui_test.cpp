// Tolvan's start-up and shutdown with its real windows (offscreen): the main window shown,
// the splash gone, the engine's status texts in the status bar; a later start handing its
// command line over; closing the main window saving the settings and ending the event
// loop; the engine closed.

#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/main_frame_commands.h"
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

// A damaged library makes a user's start ask whether to show the library test's warnings.
// A request that a later start hands over while the question waits (here "/MW=180", as an
// instrument's program would while the operator is away) is answered at once, not when the
// question is; and likewise while any other dialog is open.
TEST_F(TolvanStartupGui, AHandedOverRequestIsAnsweredWhileAQuestionWaits) {
  const std::filesystem::path broken = libs_ / "broken";
  std::filesystem::create_directories(broken);
  for (const char* file : {"FORM.INU", "LOSS.DBU", "LOSS.INU", "MAXMASS.DBU"}) {
    testing_support::WriteTextFile(broken / file, "");
  }
  const std::filesystem::path ready = work_ / "MWReady.txt";
  bool asked = false;
  bool answeredMeanwhile = false;
  WhenModal([&](QWidget* question) {
    asked = true;
    {
      CTolvanApp later(TolvanAppServices{}, program_);
      QtTolvanShell laterShell(later, instances_);
      EXPECT_FALSE(later.InitInstance(std::vector<std::string>{"/MW=180"})) << "handed over";
      later.ExitInstance();
    }
    answeredMeanwhile = ProcessEventsUntil([&] { return std::filesystem::exists(ready); }, 10000);
    question->close();
  });
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_TRUE(asked) << "the question came up";
  EXPECT_TRUE(answeredMeanwhile) << "the request waited for the question";
  EXPECT_TRUE(testing_support::ReadTextFile(ready).starts_with("MW=180\t"));

  // So is one handed over while any other dialog of the running program is open.
  std::filesystem::remove(ready);
  answeredMeanwhile = false;
  WhenModal([&](QWidget* about) {
    {
      CTolvanApp later(TolvanAppServices{}, program_);
      QtTolvanShell laterShell(later, instances_);
      EXPECT_FALSE(later.InitInstance(std::vector<std::string>{"/MW=78"}));
      later.ExitInstance();
    }
    answeredMeanwhile = ProcessEventsUntil([&] { return std::filesystem::exists(ready); }, 10000);
    about->close();
  });
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kAbout));
  EXPECT_TRUE(answeredMeanwhile) << "the request waited for the About box";
  EXPECT_TRUE(testing_support::ReadTextFile(ready).starts_with("MW=78\t"));
  tolvan.Close();
}

}  // namespace

}  // namespace tolvan
