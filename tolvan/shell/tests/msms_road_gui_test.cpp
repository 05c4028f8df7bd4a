// The "MSMS Library" window on the user's road (offscreen, real engine): tolvan-libbuild makes
// the tandem library "kesp_msms" from public MassBank spectra, with its tree text; nobody may
// write its store (the window shows only a read-only tandem library, and so it is for the
// superuser too). The program opens the window at start on the builder's tree, a leaf shows
// its spectrum, and that spectrum is selected again at the next start.

#include <QProcess>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "tolvan/msms/msms_frame.h"
#include "tolvan/shell/document_template.h"
#include "tolvan/shell/msms_sheet.h"
#include "tolvan/shell/qt_automation.h"
#include "tolvan/shell/qt_tolvan_shell.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/startup_fixture.h"
#include "tolvan32/testing/gunzip.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr int kSpectra = 150;

// The first `n` records of an MSP file.
std::string FirstRecords(const fs::path& msp, int n) {
  std::ifstream in(msp);
  std::string line, text;
  int names = 0;
  while (std::getline(in, line)) {
    if (line.rfind("Name: ", 0) == 0 && ++names > n) break;
    text += line + "\n";
  }
  return text;
}

// The leaves of the tree widget, in tree order.
void CollectLeaves(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& leaves) {
  if (item->childCount() == 0) leaves.push_back(item);
  for (int i = 0; i < item->childCount(); ++i) CollectLeaves(item->child(i), leaves);
}

class MsmsRoad : public StartupFixture {
 protected:
  void SetUp() override {
    GuiTestApp();
    StartupFixture::SetUp();
    if (IsSkipped()) return;
    const auto msms = testing_support::MassbankFile("msms.msp.gz");
    if (!msms) GTEST_SKIP() << "public spectra not found: msms.msp.gz (../shared/data/massbank)";
    fs::create_directories(instances_);
    fs::permissions(instances_, fs::perms::owner_all);
    ASSERT_TRUE(testing_support::GunzipFile(*msms, dir_ / "msms.msp"));
    testing_support::WriteTextFile(dir_ / "tandem.msp", FirstRecords(dir_ / "msms.msp", kSpectra));
  }

  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  fs::path instances_ = dir_ / "run";
};

TEST_F(MsmsRoad, TheWindowOpensOnTheTreeOfALibraryTheBuilderMade) {
  const fs::path library = libs_ / "kesp_msms";
  QProcess builder;
  builder.start(QStringLiteral(TOLVAN_LIBBUILD_PATH),
                {QStringLiteral("--kind"), QStringLiteral("user"), QString::fromStdString(library.string()),
                 QString::fromStdString((dir_ / "tandem.msp").string())});
  ASSERT_TRUE(builder.waitForFinished(120000));
  const std::string report = builder.readAllStandardOutput().toStdString();
  ASSERT_EQ(builder.exitCode(), 0) << report;
  EXPECT_NE(report.find("tree.txt written."), std::string::npos) << report;
  ASSERT_TRUE(fs::exists(library / "tree.txt"));
  fs::permissions(library / "USER.DBU", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  std::string shownName;
  int32_t shownId = 0;
  {
    CTolvanApp app(TolvanAppServices{}, program_);
    QtTolvanShell shell(app, instances_);
    QtAutomation automation(app, messages_);
    ASSERT_TRUE(app.InitInstance(std::vector<std::string>{}));
    const CDocTemplate* msmsTemplate = shell.Template(DocumentWindowKind::MsMs);
    ASSERT_NE(msmsTemplate, nullptr);
    MsmsFrame* frame = MsmsWindow(*msmsTemplate);
    ASSERT_NE(frame, nullptr) << "a read-only tandem library with its tree opens the window";
    QTreeWidget* tree = frame->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    std::vector<QTreeWidgetItem*> leaves;
    CollectLeaves(tree->topLevelItem(0), leaves);
    ASSERT_EQ(leaves.size(), static_cast<size_t>(kSpectra)) << "one leaf a stored spectrum";

    // A leaf in the middle: its spectrum, under its compound and precursor.
    QTreeWidgetItem* leaf = leaves[kSpectra / 2];
    tree->setCurrentItem(leaf);
    ASSERT_FALSE(frame->Shown()->Peaks.empty());
    EXPECT_EQ(leaf->text(0).toStdString().rfind("MS2; P ", 0), 0u) << leaf->text(0).toStdString();
    const QTreeWidgetItem* compound = leaf->parent()->parent()->parent();
    EXPECT_EQ(frame->Shown()->Name, compound->text(0).toStdString());
    EXPECT_NE(leaf->parent()->text(0).toStdString().find("m/z "), std::string::npos);
    shownName = frame->Shown()->Name;
    shownId = frame->ShownId();
    EXPECT_GT(shownId, 0);
    // A group clears the panes.
    tree->setCurrentItem(compound->parent());
    EXPECT_EQ(frame->ShownId(), 0);
    tree->setCurrentItem(leaf);
    SaveMsmsLayout(*msmsTemplate, app.ProfilePath());
    app.ExitInstance();
  }

  CTolvanApp app(TolvanAppServices{}, program_);
  QtTolvanShell shell(app, instances_);
  QtAutomation automation(app, messages_);
  ASSERT_TRUE(app.InitInstance(std::vector<std::string>{}));
  MsmsFrame* frame = MsmsWindow(*shell.Template(DocumentWindowKind::MsMs));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ShownId(), shownId) << "the spectrum shown last is selected again";
  EXPECT_EQ(frame->Shown()->Name, shownName);
  app.ExitInstance();
}

}  // namespace

}  // namespace tolvan
