// The help folder behind F1, the Help buttons and the Help menu: which page a context number
// opens, what the user is told when the folder, its map or a page is missing, and F1 and a
// Help button in a real dialog handing the dialog's context number on.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/desktop_qt/help_requests.h"
#include "platform/testing/test_support.h"

namespace desktop {

namespace {

namespace fs = std::filesystem;

void EnsureApp() {
  static int argc = 1;
  static char name[] = "common_desktop_qt_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
}

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "pages");
  }
  void TearDown() override {
    SetProgramHelp(nullptr);
    fs::remove_all(root_);
  }
  // A help folder with `map` as its context map and the pages `pages`.
  void Install(const std::string& map, const std::vector<std::string>& pages) {
    testing_support::WriteTextFile(dir_ / kHelpMapFile, map);
    for (const std::string& page : pages) testing_support::WriteTextFile(dir_ / page, "<html></html>");
  }
  // A program help whose opener and teller only note what they got.
  void Watch(ProgramHelp& help) {
    help.opener = [this](const QUrl& url) {
      opened_.push_back(fs::path(url.toLocalFile().toStdString()));
      return true;
    };
    help.teller = [this](const QString& text) { told_.push_back(text.toStdString()); };
  }

  fs::path root_ = fs::temp_directory_path() / ("help_test_" + std::to_string(::getpid()));
  fs::path dir_ = root_ / "tolvan-help";
  std::vector<fs::path> opened_;
  std::vector<std::string> told_;
};

TEST_F(HelpTest, TheMapSendsEachContextNumberToItsPage) {
  Install("# window topics\n1010=libsearch.html\n\n 0x20002 = pages/frame.html \n1050=names.html\nbroken line\n",
          {"libsearch.html", "pages/frame.html", "names.html", kHelpIndexPage});
  const HelpFolder folder(dir_);
  const struct {
    uint32_t context;
    fs::path page;
  } cases[] = {
      {1010, dir_ / "libsearch.html"},
      {0x20002, dir_ / "pages/frame.html"},  // hexadecimal, with blanks round it
      {1050, dir_ / "names.html"},
  };
  for (const auto& c : cases) {
    const HelpPage page = folder.PageOfContext(c.context);
    EXPECT_EQ(page.page, c.page) << c.context;
    EXPECT_EQ(page.problem, "") << c.context;
  }
  EXPECT_EQ(folder.IndexPage().page, dir_ / kHelpIndexPage);
}

TEST_F(HelpTest, WhatIsMissingIsNamedInTheMessage) {
  const fs::path map = dir_ / kHelpMapFile;
  const struct {
    const char* what;
    std::string map;  // empty: no map file
    uint32_t context;
    std::string told;
  } cases[] = {
      {"no map", "", 1010, "The help has no map of its topics: " + map.string() + " was not found."},
      {"no entry", "1018=search.html\n", 1010,
       "The help has no page for topic 1010 (looked in " + map.string() + ")."},
      {"no page", "1010=gone.html\n", 1010, "The help page " + (dir_ / "gone.html").string() + " was not found."},
      {"outside the folder", "1010=../../etc/passwd\n", 1010,
       "The help topic 1010 in " + map.string() + " names no page of the folder."},
      {"absolute page", "1010=/etc/passwd\n", 1010,
       "The help topic 1010 in " + map.string() + " names no page of the folder."},
  };
  for (const auto& c : cases) {
    fs::remove(map);
    if (!c.map.empty()) testing_support::WriteTextFile(map, c.map);
    const HelpPage page = HelpFolder(dir_).PageOfContext(c.context);
    EXPECT_TRUE(page.page.empty()) << c.what;
    EXPECT_EQ(page.problem, c.told) << c.what;
  }
  EXPECT_EQ(HelpFolder(dir_).IndexPage().problem,
            "The help page " + (dir_ / kHelpIndexPage).string() + " was not found.");
}

TEST_F(HelpTest, WithoutAHelpFolderEveryRequestSaysOnceWhereItLooked) {
  const fs::path absent = root_ / "no-such-help";
  ProgramHelp help("Tolvan", absent, 0x20080);
  Watch(help);
  EXPECT_FALSE(help.ShowContext(1010));
  EXPECT_FALSE(help.ShowContents());
  const std::string expected = "No help is installed: the help folder " + absent.string() + " was not found.";
  EXPECT_EQ(told_, (std::vector<std::string>{expected, expected}));
  EXPECT_TRUE(opened_.empty());
}

TEST_F(HelpTest, APageThatCannotBeOpenedIsTold) {
  Install("1010=libsearch.html\n", {"libsearch.html"});
  ProgramHelp help("Tolvan", dir_, 0);
  Watch(help);
  help.opener = [](const QUrl&) { return false; };
  EXPECT_FALSE(help.ShowContext(1010));
  EXPECT_EQ(told_, (std::vector<std::string>{"The help page " + (dir_ / "libsearch.html").string() +
                                             " could not be opened."}));
}

// A dialog of context 1128 with an edit field: F1 in the field and the Help button both open
// the dialog's page; a window without a context of its own takes the fallback's.
TEST_F(HelpTest, F1AndTheHelpButtonHandTheWindowsContextOn) {
  Install("1128=library.html\n131200=main.html\n", {"library.html", "main.html"});
  ProgramHelp help("Tolvan", dir_, 131200);
  Watch(help);
  SetProgramHelp(&help);

  QDialog dialog;
  SetHelpContext(&dialog, 1128);
  auto* edit = new QLineEdit;
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help);
  ConnectHelpButton(buttons);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F1);
  buttons->button(QDialogButtonBox::Help)->click();
  EXPECT_EQ(opened_, (std::vector<fs::path>{dir_ / "library.html", dir_ / "library.html"}));

  QWidget plain;
  plain.show();
  opened_.clear();
  QTest::keyClick(&plain, Qt::Key_F1);
  EXPECT_EQ(opened_, (std::vector<fs::path>{dir_ / "main.html"}));
  EXPECT_TRUE(told_.empty());

  // With the program's help gone F1 is an ordinary key again.
  SetProgramHelp(nullptr);
  opened_.clear();
  QTest::keyClick(edit, Qt::Key_F1);
  EXPECT_TRUE(opened_.empty());
}

}  // namespace

}  // namespace desktop
