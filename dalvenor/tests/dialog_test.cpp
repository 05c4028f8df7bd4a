// The dialog and the program on real library folders: the list with its case marks, Build,
// the automatic run with its log, the reference library found anew for every folder, and
// the program started with a command line as Tolvan and as a script start it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>
#include <fstream>
#include <string>

#include "common/engine_interface.h"
#include "dalvenor/dalvenor_dialog.h"
#include "dalvenor/tests/test_libraries.h"
#include "platform/testing/test_support.h"

namespace dalvenor {
namespace {

namespace fs = std::filesystem;
using dalvenor_test::CallEngine;
using dalvenor_test::FirstRecords;
using dalvenor_test::MakeLibrary;
using dalvenor_test::ReadAll;

QApplication& App() {
  static int argc = 1;
  static char name[] = "dalvenor_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

EngineFunction Engine() { return CallEngine; }

// Two library folders: "with" holds a main library and the user library "Mine", "without"
// only the user library "Alone"; each library holds the first 20 MassBank records, whose
// structures Yarbel describes all once the engine has prepared them (three are nitro
// compounds drawn with separated charges).
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) GTEST_SKIP() << "public spectra not found: ei.sdf";
    testing_support::WriteTextFile(dir_ / "first.sdf", FirstRecords(ReadAll(*sdf), 20));
    std::string error;
    ASSERT_TRUE(MakeLibrary(with_ / "BASEREF", tolvan32::LibraryKind::kMain, dir_ / "first.sdf", &error)) << error;
    ASSERT_TRUE(MakeLibrary(with_ / "Mine", tolvan32::LibraryKind::kUser, dir_ / "first.sdf", &error)) << error;
    ASSERT_TRUE(MakeLibrary(without_ / "Alone", tolvan32::LibraryKind::kUser, dir_ / "first.sdf", &error)) << error;
    ASSERT_EQ(EngineCallCodeOnly(ENGINE_OPEN), 0);
  }
  void TearDown() override { EngineCallCodeOnly(ENGINE_CLOSE); }

  static QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
  }

  testing_support::TempDir dir_;
  fs::path with_ = dir_ / "with";
  fs::path without_ = dir_ / "without";
};

TEST_F(DialogTest, InteractiveBuildTurnsTheCheckedLibraryUpperCase) {
  CommandLine line;
  line.libraryFolder = with_.string() + "/";
  DalvenorDialog dialog(Engine(), line);
  QListWidget* list = dialog.libraryList();
  EXPECT_EQ(Texts(list), (QStringList{"baseref", "mine"}));
  EXPECT_EQ(dialog.offer().referencePath, (with_ / "BASEREF").string());

  dialog.Build();  // nothing checked: nothing built
  EXPECT_FALSE(fs::exists(with_ / "Mine" / "Cmb_U_base.sdb"));
  list->item(1)->setCheckState(Qt::Checked);
  dialog.Build();
  EXPECT_EQ(Texts(list), (QStringList{"baseref", "MINE"}));
  EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
  EXPECT_TRUE(list->isEnabled());
  EXPECT_TRUE(fs::exists(with_ / "Mine" / "Eval_base.sdb"));

  // The reference is found anew in every folder: none where there is no main library.
  dialog.SetFolder(QString::fromStdString(without_.string()));
  EXPECT_EQ(Texts(list), QStringList{"alone"});
  EXPECT_EQ(dialog.offer().referencePath, "");
  dialog.SetFolder(QString::fromStdString((dir_ / "nothing").string()));
  EXPECT_EQ(list->count(), 0);
}

TEST_F(DialogTest, AutomaticRunBuildsTheNamedLibrariesWritesTheLogAndCloses) {
  const struct {
    std::vector<std::string> names;
    bool all;
    std::string logTail;
  } kCases[] = {
      {{"MINE", "nowhere"}, false, "mine   20 structures done\n"},
      {{"mine"}, true, "baseref   20 structures done\nMINE   20 structures done\n"},
  };
  for (const auto& c : kCases) {
    CommandLine line;
    line.libraryFolder = with_.string();
    line.logFileName = (dir_ / "run.log").string();
    line.libraryNames = c.names;
    line.buildAll = c.all;
    line.autoRun = true;
    DalvenorDialog dialog(Engine(), line);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(ReadAll(dir_ / "run.log"), "Building databases for " + with_.string() + "\n" + c.logTail);
  }
}

// The program itself: "/D:folder/ /L:log name" builds and ends by itself; a folder in
// which nothing is named builds nothing but still logs its first line.
TEST_F(DialogTest, ProgramRunsAutomaticallyFromItsCommandLine) {
  const QString log = QString::fromStdString((dir_ / "program.log").string());
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(env);
  program.start(DALVENOR_PROGRAM_PATH,
                {"/D:" + QString::fromStdString(without_.string()) + "/", "/L:" + log, "Alone"});
  ASSERT_TRUE(program.waitForFinished(120000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(ReadAll(log.toStdString()), "Building databases for " + without_.string() + "/\nalone   20 structures done\n");
  EXPECT_TRUE(fs::exists(without_ / "Alone" / "Hmlg_base.sdb"));
}

// Two programs building one library at once (two sessions rebuilding a shared library
// folder) take turns: both finish, and the databases are those one build makes.
TEST_F(DialogTest, TwoProgramsBuildingOneLibraryAtOnceLeaveWhatOneBuildLeaves) {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  const fs::path shared = dir_ / "shared";
  testing_support::WriteTextFile(dir_ / "many.sdf", FirstRecords(ReadAll(*sdf), 1500));
  std::string error;
  ASSERT_TRUE(MakeLibrary(shared / "Common", tolvan32::LibraryKind::kUser, dir_ / "many.sdf", &error)) << error;
  const auto run = [&](int count) {
    std::vector<std::unique_ptr<QProcess>> programs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (int i = 0; i < count; ++i) {
      programs.push_back(std::make_unique<QProcess>());
      programs.back()->setProcessEnvironment(env);
    }
    for (int i = 0; i < count; ++i) {
      const QString log = QString::fromStdString((dir_ / ("run" + std::to_string(i) + ".log")).string());
      programs[static_cast<size_t>(i)]->start(DALVENOR_PROGRAM_PATH,
                                              {"/D:" + QString::fromStdString(shared.string()) + "/", "/L:" + log, "Common"});
    }
    std::vector<std::string> logs;
    for (int i = 0; i < count; ++i) {
      QProcess& p = *programs[static_cast<size_t>(i)];
      EXPECT_TRUE(p.waitForFinished(180000));
      EXPECT_EQ(p.exitCode(), 0);
      logs.push_back(ReadAll(dir_ / ("run" + std::to_string(i) + ".log")));
    }
    std::vector<std::string> databases;
    for (const char* name : {"Cmb_U_base.sdb", "Cmb_U_indx.sdb", "Hmlg_base.sdb", "Eval_base.sdb"})
      databases.push_back(ReadAll(shared / "Common" / name));
    return std::pair{logs, databases};
  };
  const auto [oneLog, one] = run(1);
  ASSERT_NE(oneLog[0].find(" structures done"), std::string::npos) << oneLog[0];
  ASSERT_GT(one[0].size(), 10000u);
  // The two builds start from where the one build started: no databases yet.
  for (const char* name : {"Cmb_U_base.sdb", "Cmb_U_indx.sdb", "Hmlg_base.sdb", "Eval_base.sdb"})
    fs::remove(shared / "Common" / name);
  const auto [twoLogs, two] = run(2);
  // Each build ends as one build does (the library's name is in capitals when the other
  // build had brought it up to date before this one looked).
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (const std::string& log : twoLogs) EXPECT_EQ(lower(log), lower(oneLog[0]));
  EXPECT_TRUE(one == two) << "the databases differ from those of one build";
  for (const auto& e : fs::directory_iterator(shared / "Common"))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path() << " left behind";
}

}  // namespace
}  // namespace dalvenor
