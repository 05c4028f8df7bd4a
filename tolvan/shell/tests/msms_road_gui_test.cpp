// The "MSMS Library" window on the user's road (offscreen, real engine): tolvan-libbuild makes
// the tandem library "kesp_msms" from public MassBank spectra, with its tree text; nobody may
// write its store (the window shows only a read-only tandem library, and so it is for the
// superuser too). The program opens the window at start on the builder's tree, a leaf shows
// its spectrum, and that spectrum is selected again at the next start.

#include <QTreeWidget>

#include <filesystem>
#include <string>

#include "tolvan/msms/msms_frame.h"
#include "tolvan/shell/document_template.h"
#include "tolvan/shell/msms_sheet.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/road_fixture.h"
#include "tolvan32/testing/gunzip.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr size_t kSpectra = 150;

// The leaves of the tree widget, in tree order.
void CollectLeaves(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& leaves) {
  if (item->childCount() == 0) leaves.push_back(item);
  for (int i = 0; i < item->childCount(); ++i) CollectLeaves(item->child(i), leaves);
}

class MsmsRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto msms = testing_support::MassbankFile("msms.msp.gz");
    if (!msms) GTEST_SKIP() << "public spectra not found: msms.msp.gz (../shared/data/massbank)";
    ASSERT_TRUE(testing_support::GunzipFile(*msms, dir_ / "msms.msp"));
    testing_support::WriteTextFile(dir_ / "tandem.msp", FirstMspRecords(dir_ / "msms.msp", kSpectra).text);
  }
};

TEST_F(MsmsRoad, TheWindowOpensOnTheTreeOfALibraryTheBuilderMade) {
  const fs::path library = libs_ / "kesp_msms";
  const tolvan32::testing::ChildRun build = RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "user", library, dir_ / "tandem.msp");
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  EXPECT_NE(build.out.find("tree.txt written."), std::string::npos) << build.out;
  ASSERT_TRUE(fs::exists(library / "tree.txt"));
  fs::permissions(library / "USER.DBU", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  std::string shownName;
  int32_t shownId = 0;
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    const CDocTemplate* msmsTemplate = tolvan.shell.Template(DocumentWindowKind::MsMs);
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
    SaveMsmsLayout(*msmsTemplate, tolvan.app.ProfilePath());
  }

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  MsmsFrame* frame = MsmsWindow(tolvan.Template(DocumentWindowKind::MsMs));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->ShownId(), shownId) << "the spectrum shown last is selected again";
  EXPECT_EQ(frame->Shown()->Name, shownName);
}

}  // namespace

}  // namespace tolvan
