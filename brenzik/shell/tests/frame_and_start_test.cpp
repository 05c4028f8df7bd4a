// The main window's pane arithmetic, its first size, the splash position, and the start-up
// checks of the program's name, its command line and the recent files.
#include <gtest/gtest.h>

#include <array>

#include "brenzik/shell/frame_layout.h"
#include "brenzik/shell/start_up.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

// Tables of inputs and expected results check functions that need no window: how much of a pane
// can be seen, where the frame and splash go, and what each command-line argument means. Most are
// plain calls whose result depends on the arguments alone. The recent-file test is the one with
// state: it saves a list to an INI file in a temporary folder and reads it back into a second
// list.
TEST(PaneStates, HiddenCutOrShown) {
  struct Case {
    // The third number is the pane's own width and the sixth its row height. With a form of 200 by
    // 150, width 100 is cut while the other columns have 100 and 300, but shown when they have 0
    // and 1; height 120 is cut or shown depending on the last number.
    PaneGeometry g;
    PaneState state;
  } cases[] = {
      {{200, 150, 0, 100, 300, 165, 200}, PaneState::kHidden},    // no column
      {{200, 150, 20, 100, 300, 165, 200}, PaneState::kHidden},   // a tenth of the form
      {{200, 150, 100, 100, 300, 165, 200}, PaneState::kCut},     // half the form, others shown
      {{200, 150, 100, 0, 1, 165, 200}, PaneState::kShown},       // half, but nothing else has room
      {{200, 150, 200, 100, 300, 165, 200}, PaneState::kShown},
      {{200, 150, 200, 100, 300, 120, 200}, PaneState::kCut},     // row too low, spectrum shown
      {{200, 150, 200, 100, 300, 120, 1}, PaneState::kShown},
      {{200, 150, 200, 100, 300, 16, 200}, PaneState::kHidden},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPaneState(c.g), c.state) << c.g.ownWidth << " " << c.g.rowHeight;
}

TEST(FrameGeometry, FirstSizeSplashAndPaneOrder) {
  const struct {
    Extent work;
    // The expected size is seven eighths of the work area, held between 640 x 480 and 1400 x 1000,
    // then centred. For 1024 x 768 that is 896 x 672, at left (1024 - 896) / 2 = 64 and top (768 -
    // 672) / 2 = 48. A work area below the minimum is filled completely.
    FrameRect frame;
  } firstPlaces[] = {
      {{1600, 1200}, {100, 100, 1400, 1000}},  // as large as needed, clear of the screen's top
      {{1024, 768}, {64, 48, 896, 672}},
      {{2560, 1400}, {580, 200, 1400, 1000}},
      {{700, 500}, {30, 10, 640, 480}},  // at least 640 x 480
      {{600, 400}, {0, 0, 600, 400}},    // never beyond the work area
  };
  for (const auto& c : firstPlaces) {
    const FrameRect r = InitialFrameRect(c.work);
    // Comparing arrays makes a failure print all four numbers of both rectangles.
    EXPECT_EQ((std::array{r.left, r.top, r.width, r.height}),
              (std::array{c.frame.left, c.frame.top, c.frame.width, c.frame.height}))
        << c.work.width << "x" << c.work.height;
  }
  // The corner comes back in fields called width and height: (1400 - 140) / 2 = 630 across and
  // (1000 - 60) / 2 = 470 down.
  EXPECT_EQ(SplashTopLeft({140, 60}, {1400, 1000}).width, 630);
  EXPECT_EQ(SplashTopLeft({140, 60}, {1400, 1000}).height, 470);
  EXPECT_EQ(NextPane(PaneId::kStructure, true), PaneId::kMassSpectrum);
  EXPECT_EQ(NextPane(PaneId::kMassSpectrum, true), PaneId::kSelectedMz);
  EXPECT_EQ(NextPane(PaneId::kMassSpectrum, false), PaneId::kStructure);
  // The result is rounded, not cut off: 7 * 98 / 100 is 6.86 and gives 7. A zero divisor gives -1.
  EXPECT_EQ(MulDiv(7, 98, 100), 7);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(StartUp, ProgramNameAndCommandLine) {
  // An empty result accepts the name; case and an .EXE ending do not matter.
  EXPECT_FALSE(CheckProgramFileName("/opt/x/brenzik"));
  EXPECT_FALSE(CheckProgramFileName("/opt/x/BRENZIK.EXE"));
  EXPECT_EQ(CheckProgramFileName("/opt/x/other"), "Rename \"/opt/x/other\"\nas \"brenzik\" to run it.");
  EXPECT_EQ(CheckProgramFileName("other"), "Rename this file as \"brenzik\" to run it.");
  EXPECT_EQ(RegistrationSwitchOf("/regserver"), RegistrationSwitch::kRegister);
  EXPECT_EQ(RegistrationSwitchOf("-UNREGSERVER"), RegistrationSwitch::kUnregister);
  // A registration switch must be the whole argument. The same text with /Automation after it
  // counts as an automation start instead.
  EXPECT_EQ(RegistrationSwitchOf("/RegServer /Automation"), RegistrationSwitch::kNone);
  EXPECT_TRUE(IsAutomationStart("/RegServer /Automation"));
  EXPECT_FALSE(IsAutomationStart("/automation"));
  // Alone, -Automation is no automation start, but it is still a switch and so must not be opened
  // as a file.
  EXPECT_TRUE(IsProgramSwitch("-Automation"));
  EXPECT_TRUE(IsProgramSwitch("/unregserver"));
  EXPECT_FALSE(IsProgramSwitch("/data/ei.msp"));
  EXPECT_TRUE(IsIsotopeCalculatorSwitch("/IsotopeCalculator"));
  EXPECT_TRUE(IsIsotopeCalculatorSwitch("-isotopecalculator"));
  EXPECT_FALSE(IsIsotopeCalculatorSwitch("/IsotopeCalculator.msp"));
  EXPECT_TRUE(IsProgramSwitch("/IsotopeCalculator")) << "no file to open";
  // The calculator's switch may bring the caller's formula.
  const struct {
    const char* argument;
    // Empty text means the switch came without a formula; nullopt means the argument is not this
    // switch at all.
    std::optional<std::string> formula;
  } calculator[] = {{"/IsotopeCalculator", ""},          {"-isotopecalculator:C8H10N4O2", "C8H10N4O2"},
                    {"/IsotopeCalculator:", ""},         {"/IsotopeCalculatorX", std::nullopt},
                    {"/IsotopeCalculator.msp", std::nullopt}, {"IsotopeCalculator:C6H6", std::nullopt}};
  for (const auto& c : calculator) {
    EXPECT_EQ(IsotopeCalculatorFormula(c.argument), c.formula) << c.argument;
    EXPECT_EQ(IsProgramSwitch(c.argument), c.formula.has_value()) << c.argument;
  }
}

// The files a user's command line names, and the Isotope Calculator it asks for: alone only
// without a file.
TEST(StartUp, UserCommandLineNamesFilesAndTheCalculator) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> files;
    // With several calculator switches, one without a formula does not replace a formula given by
    // another: C6H6 results in both orders.
    std::optional<std::string> formula;
    bool alone;
  } cases[] = {
      {{}, {}, std::nullopt, false},
      {{"/data/ei.msp", "/Automation"}, {"/data/ei.msp"}, std::nullopt, false},
      {{"/IsotopeCalculator:C6H12O"}, {}, "C6H12O", true},
      {{"-isotopecalculator"}, {}, "", true},
      {{"/IsotopeCalculator:C6H6", "/IsotopeCalculator"}, {}, "C6H6", true},
      {{"/IsotopeCalculator", "/IsotopeCalculator:C6H6"}, {}, "C6H6", true},
      {{"/data/dcb.sdf", "/IsotopeCalculator:C6H4Cl2"}, {"/data/dcb.sdf"}, "C6H4Cl2", false},
  };
  for (const auto& c : cases) {
    const UserStartRequest r = UserStartRequestOf(c.arguments);
    // The first row has no arguments, and front() on an empty vector is undefined.
    const std::string line = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(r.files, c.files) << line;
    EXPECT_EQ(r.calculatorFormula, c.formula) << line;
    EXPECT_EQ(r.calculatorAlone(), c.alone) << line;
  }
}

TEST(StartUp, RecentFilesKeepEightMostRecentFirst) {
  testing_support::TempDir dir;
  platform::Profile ini(dir / "BRENZIK.INI");
  RecentFileList list;
  for (int i = 0; i < 10; ++i) list.Add("/data/f" + std::to_string(i) + ".msp");
  // The ten adds leave f9 down to f2. Adding f5 again moves it to the front instead of storing it
  // twice, so nothing more drops out and f2 stays last.
  list.Add("/data/f5.msp");
  ASSERT_TRUE(list.Save(ini));
  RecentFileList loaded;
  loaded.Load(ini);
  // This must stop the test on failure, since the lines below index up to 7.
  ASSERT_EQ(loaded.entries().size(), 8u);
  EXPECT_EQ(loaded.entries()[0], "/data/f5.msp");
  EXPECT_EQ(loaded.entries()[1], "/data/f9.msp");
  EXPECT_EQ(loaded.entries()[7], "/data/f2.msp");
  EXPECT_EQ(ini.GetString("Recent File List", "File1", ""), "/data/f5.msp");
}

}  // namespace
}  // namespace brenzik
