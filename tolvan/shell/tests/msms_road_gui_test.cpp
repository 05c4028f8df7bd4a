// The "MSMS Library" window on the user's road (offscreen, real engine): tolvan-libbuild makes
// the tandem library "kesp_msms" from public MassBank spectra, with its tree text; nobody may
// write its store (the window shows only a read-only tandem library, and so it is for the
// superuser too). The program opens the window at start on the builder's tree, a leaf shows
// its spectrum, which its plot's menu sends to the Spec List, and that spectrum is selected
// again at the next start; a library made while the program runs opens the window as soon as
// the program is told to look for it.

#include <QTreeWidget>

#include <filesystem>
#include <optional>
#include <string>

#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/msms/ui/msms_frame.h"
#include "platform/testing/test_support.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/msms_sheet.h"
#include "tolvan/shell/tests/tandem_library.h"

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
    msms_ = testing_support::MassbankFile("msms.msp.gz");
    if (!msms_) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
  }

  std::optional<fs::path> msms_;
};

TEST_F(MsmsRoad, TheWindowOpensOnTheTreeOfALibraryTheBuilderMade) {
  const fs::path library = libs_ / "kesp_msms";
  const tolvan32::testing::ChildRun build = MakeTandemLibrary(TOLVAN_LIBBUILD_PATH, *msms_, dir_.path(), library, kSpectra);
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  EXPECT_NE(build.out.find("tree.txt written."), std::string::npos) << build.out;
  ASSERT_TRUE(fs::exists(library / "tree.txt"));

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
    // The plot's menu hands the leaf's spectrum on, as every window's plot does.
    CSpecListNamesView* specList = tolvan.Search()->SpecListNames();
    const int listed = specList->RowCount();
    ASSERT_TRUE(RunPlotCommand(*frame->SpectrumPanes()->Plot(), plotmenu::kSpecList));
    EXPECT_EQ(specList->RowCount(), listed + 1);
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

// The tandem library made while the program runs: "Update List of Libraries" registers it,
// and the window opens on its tree at once, without a restart.
TEST_F(MsmsRoad, TheWindowOpensAsSoonAsTheLibraryIsFound) {
  constexpr size_t kFew = 20;
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  EXPECT_EQ(tolvan.Main()->Sheet(DocumentWindowKind::MsMs), nullptr) << "no tandem library yet";

  const tolvan32::testing::ChildRun build =
      MakeTandemLibrary(TOLVAN_LIBBUILD_PATH, *msms_, dir_.path(), libs_ / "kesp_msms", kFew);
  ASSERT_EQ(build.status, 0) << build.out << build.err;
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kUpdateLibraryList));
  ASSERT_NE(tolvan.Main()->Sheet(DocumentWindowKind::MsMs), nullptr);
  MsmsFrame* frame = MsmsWindow(tolvan.Template(DocumentWindowKind::MsMs));
  ASSERT_NE(frame, nullptr);
  std::vector<QTreeWidgetItem*> leaves;
  ASSERT_EQ(frame->Tree()->topLevelItemCount(), 1);
  CollectLeaves(frame->Tree()->topLevelItem(0), leaves);
  EXPECT_EQ(leaves.size(), kFew);
  frame->Tree()->setCurrentItem(leaves.front());
  EXPECT_FALSE(frame->Shown()->Peaks.empty());

  // A second update finds nothing new and opens nothing twice.
  ASSERT_TRUE(tolvan.Main()->RunCommand(command::kUpdateLibraryList));
  EXPECT_EQ(MsmsWindow(tolvan.Template(DocumentWindowKind::MsMs)), frame);
}

}  // namespace

}  // namespace tolvan
