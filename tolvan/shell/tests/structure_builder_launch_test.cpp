// Starting the structure-database builder: its program and argument list for a library
// folder, and the main window hidden while it runs and back when it ends.

#include "tolvan/shell/ui/structure_builder_launch.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QtTest/QTest>

#include "tolvan/testing/gui_test_app.h"

namespace tolvan {
namespace {

TEST(StructureDatabaseBuilder, ProgramBesideTolvanOnTheLibraryFolderWithoutAutomaticRun) {
  const struct {
    const char* folder;
    const char* folderArgument;
  } kCases[] = {
      {"/data/libs/", "/D:/data/libs/"},
      {"/data/libs", "/D:/data/libs/"},                      // the separator the builder expects
      {"/data/my libs \"x\"/", "/D:/data/my libs \"x\"/"},  // one argument, taken as it stands
  };
  for (const auto& c : kCases) {
    const BuilderStart start = StructureDatabaseBuilderStart("/opt/tolvan", c.folder);
    EXPECT_EQ(start.program, std::filesystem::path("/opt/tolvan/dalvenor"));
    EXPECT_EQ(start.arguments, (std::vector<std::string>{c.folderArgument, "/N"}));
  }
}

TEST(StructureDatabaseBuilder, MainWindowIsHiddenWhileTheBuilderRuns) {
  GuiTestApp();
  QWidget window;
  window.show();
  ASSERT_TRUE(RunStructureDatabaseBuilder(window, BuilderStart{"/bin/sleep", {"0.3"}}));
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 10000));

  // A program that cannot be started leaves the window as it was.
  EXPECT_FALSE(RunStructureDatabaseBuilder(window, BuilderStart{"/nonexistent/dalvenor", {"/N"}}));
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace tolvan
