// The "MSMS Library" window offscreen over a small tree whose leaves are public EI spectra:
// selecting leaves and groups, a leaf the library lacks, the arrangements, the font sizes
// and the layout it leaves behind.

#include "tolvan/msms/ui/msms_frame.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "platform/testing/test_support.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/msms/ui/msms_commands.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/views/ui/resized_splitter.h"

namespace tolvan {

namespace {

// Parses ei.msp once, on first use, and shares the result between the tests; without the file the
// vector is empty, which SetUp catches by its size.
const std::vector<Spectrum>& Spectra() {
  static const std::vector<Spectrum> spectra = [] {
    const auto file = testing_support::MassbankFile("ei.msp");
    return file ? ReadMspForTests(*file).spectra : std::vector<Spectrum>{};
  }();
  return spectra;
}

// Gives each test its own layout, a temporary folder with a tree.txt and a read service over the
// parsed spectra. MsmsFrame holds a reference to layout_, and the service captures the fixture, so
// a frame must not outlive it; as a local of the test body it does not.
class MsmsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    if (Spectra().size() < 3) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    // Spectrum i of ei.msp is ID number i; 99999999 is not in the library.
    services_.read = [this](int32_t id, SpectrumRef& spectrum) {
      ++reads_;
      // ID numbers start at 1 and the vector at 0: ID 2 reads element 1, and 0 or a number past
      // the end is refused before the index is formed.
      if (id <= 0 || static_cast<size_t>(id) > Spectra().size()) return false;
      spectrum = NewSpectrumCopy(Spectra()[static_cast<size_t>(id) - 1]);
      return true;
    };
    // One group at each depth from 0 to 4, then three leaves at depth 5; "second" becomes node 6.
    testing_support::WriteTextFile(dir_ / "tree.txt",
                                   "Root\n\tA\n\t\tCompound\n\t\t\t[M+H]+\n\t\t\t\tm/z 100\n"
                                   "\t\t\t\t\t1\tfirst\n\t\t\t\t\t2\tsecond\n\t\t\t\t\t99999999\tgone\n");
  }
  // Matches the exact caption at any depth and takes the first hit, or null when there is none.
  QTreeWidgetItem* Item(QTreeWidget* tree, const QString& caption) {
    const QList<QTreeWidgetItem*> found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  testing_support::TempDir dir_;
  MsmsInfoLayout layout_;
  MsmsFrameServices services_;
  int reads_ = 0;
};

// Selections go through the tree widget's own signal, so ItemSelected runs as it would after a
// click.
TEST_F(MsmsFrameTest, LeavesShowTheirSpectrumGroupsClearAndAMissingOneKeepsThePrevious) {
  MsmsFrame frame(layout_, services_);
  frame.resize(800, 600);
  frame.ShowTree(BuildMsmsTree(dir_ / "tree.txt", 2, {}));
  QTreeWidget* tree = frame.Tree();
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->currentItem()->text(0), "second") << "the spectrum shown last is selected again";
  EXPECT_EQ(frame.Shown()->Name, Spectra()[1].Name);
  EXPECT_EQ(frame.SpectrumPanes()->Plot()->Spectrum()->Name, Spectra()[1].Name);

  tree->setCurrentItem(Item(tree, "first"));
  EXPECT_EQ(frame.Shown()->Name, Spectra()[0].Name);
  // The tree's current item does move to "gone", but read returns false, so the frame keeps both
  // the spectrum and ID 1.
  tree->setCurrentItem(Item(tree, "gone"));
  EXPECT_EQ(frame.Shown()->Name, Spectra()[0].Name) << "a spectrum the library lacks keeps the previous one";
  EXPECT_EQ(frame.ShownId(), 1);
  tree->setCurrentItem(Item(tree, "Compound"));
  EXPECT_TRUE(frame.Shown()->Peaks.empty()) << "a group clears the panes";
  EXPECT_TRUE(frame.SpectrumPanes()->Plot()->Spectrum()->Peaks.empty());
  EXPECT_EQ(frame.ShownId(), 0);

  tree->setCurrentItem(Item(tree, "first"));
  // The ID on show ends up in lastSelected, the value that BuildMsmsTree takes to find the leaf
  // again.
  MsmsInfoLayout saved;
  frame.GetLayout(saved);
  EXPECT_EQ(saved.lastSelected, 1);
}

TEST_F(MsmsFrameTest, ChangeLayoutCyclesThreeArrangementsAndFontSizesApply) {
  MsmsFrame frame(layout_, services_);
  EXPECT_EQ(frame.CurrentArrangement(), 1);
  // Starting from 1, each command moves on by one: 2, 3, then back to 1. The spectrum panes come
  // first only in 3.
  const std::pair<int, QWidget*> expected[] = {{2, frame.Tree()}, {3, frame.SpectrumPanes()}, {1, frame.Tree()}};
  for (const auto& [arrangement, first] : expected) {
    ASSERT_TRUE(frame.OnCommand(msms::kChangeLayout));
    EXPECT_EQ(frame.CurrentArrangement(), arrangement);
    EXPECT_EQ(frame.Splitter()->widget(0), first) << arrangement;
    EXPECT_EQ(frame.Splitter()->Rows(), arrangement == 1 ? 1 : 2);
  }
  // 33014 is 33012 plus 2, so it picks the third size in the table, 10.
  for (const auto& [id, points] : {std::pair{msms::kFontSize8, 8}, {msms::kFontSize14, 14}, {33014u, 10}}) {
    EXPECT_TRUE(frame.OnCommand(id));
    EXPECT_EQ(frame.FontSize(), points);
    EXPECT_EQ(frame.Tree()->font().pointSize(), points);
  }
  EXPECT_FALSE(frame.IsCommandEnabled(32905).has_value()) << "not the window's command";
}

// "Properties" opens the plot's page, or the text's when the text has the focus; OK gives the
// window's layout and both panes the edited copy, Cancel changes nothing. The plot's own menu
// reaches the same sheet.
TEST_F(MsmsFrameTest, PropertiesApplyOnOkToBothPanesAndChangeNothingOnCancel) {
  MsmsFrame frame(layout_, services_);
  frame.resize(800, 600);
  frame.show();
  std::vector<int> pages;
  bool ok = false;
  // Takes the sheet's place: notes the page, flips one setting of the plot and one of the text in
  // the copy, and answers with ok, which the test later switches from Cancel to OK.
  frame.runPropertySheet = [&](MsmsInfoLayout& copy, int page) {
    pages.push_back(page);
    copy.plot.showMw = !copy.plot.showMw;
    copy.text.synonyms = !copy.text.synonyms;
    return ok;
  };
  // The frame edits layout_ itself, so the old values have to be copied first.
  const MsmsInfoLayout before = layout_;
  ASSERT_EQ(frame.IsCommandEnabled(msms::kProperties), true);
  ASSERT_TRUE(frame.OnCommand(msms::kProperties));
  EXPECT_EQ(layout_.plot.showMw, before.plot.showMw) << "Cancel changes nothing";
  EXPECT_EQ(frame.SpectrumPanes()->Plot()->Prop().showMw, before.plot.showMw);

  ok = true;
  frame.SpectrumPanes()->Text()->setFocus();
  ASSERT_TRUE(frame.OnCommand(msms::kProperties));
  EXPECT_NE(layout_.plot.showMw, before.plot.showMw);
  EXPECT_NE(layout_.text.synonyms, before.text.synonyms);
  EXPECT_EQ(frame.SpectrumPanes()->Plot()->Prop().showMw, layout_.plot.showMw);
  EXPECT_EQ(frame.SpectrumPanes()->Text()->Prop().synonyms, layout_.text.synonyms);

  // The text was given the focus last, yet page 0 opens: the plot's menu names its own pane, which
  // EditProperties prefers to the focus.
  ASSERT_TRUE(RunPlotCommand(*frame.SpectrumPanes()->Plot(), plotmenu::kProperties));
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 0})) << "the plot's page, the text's with its focus, the plot's from its menu";
  EXPECT_EQ(layout_.plot.showMw, before.plot.showMw) << "the third edit toggled it back";
}

}  // namespace

}  // namespace tolvan
