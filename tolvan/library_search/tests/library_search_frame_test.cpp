// The "Lib. Search" window without an engine: the three arrangements and their cycle, the
// compare pane hidden and shown, the layout captured, saved, read and applied again, the
// never-saved layout's default fractions, and stepping through the hits.

#include <gtest/gtest.h>

#include <QComboBox>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/compare_views.h"
#include "tolvan/library_search/hits_views.h"
#include "tolvan/library_search/library_search_commands.h"
#include "tolvan/library_search/library_search_frame.h"
#include "tolvan/library_search/plot_text_splitter.h"
#include "tolvan/library_search/spect_plot_view.h"
#include "tolvan/library_search/spect_text_view.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/views/resized_splitter.h"
#include "tolvan/views/tabbed_wnd.h"

namespace tolvan {

namespace {

// Services of a program without libraries: nothing can be read.
class NoLibraryServices : public HitListServices {
 public:
  const LibraryList& Libraries() const override { return libraries_; }
  bool ReadHitSpectrum(const SpectrumLocator&, SpectrumRef&, int32_t*, int32_t*) override { return false; }
  bool ReadSpectrum(const SpectrumLocator&, SpectrumRef&) override { return false; }
  std::vector<SpectrumLocator> GetRelatedSpectra(const SpectrumLocator&) override { return {}; }
  bool GetInChIEquivalents(int32_t, std::vector<SpectrumLocator>&) override { return false; }
  bool GetLibrarySpectrumCount(const std::string&, int32_t&) override { return false; }
  int32_t GetStructureCount(int) override { return 0; }
  std::string ConvertName(const std::string& name) override { return name; }
  std::string ExportStructureMol(const StructureLocator&) override { return {}; }
  void ImportStructureMol(SpectrumRef&, std::string_view) override {}

 private:
  LibraryList libraries_;
};

class LibrarySearchFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    context_.workFolder = dir_.path();
  }

  std::unique_ptr<LibrarySearchFrame> MakeFrame() {
    auto frame = std::make_unique<LibrarySearchFrame>(document_, layout_);
    frame->resize(1200, 900);
    frame->show();
    return frame;
  }

  // `n` hits of one spectrum each, matches 900, 850, ...
  void FillHits(int n) {
    CHitsCB& hits = document_.hitList;
    hits.searchType = 8;
    for (int i = 0; i < n; ++i) {
      auto hit = std::make_unique<HitRecord>();
      SpectrumLocator locator;
      locator.id = i + 1;
      locator.library = 0;
      hit->locators.push_back(locator);
      HitCompound compound;
      compound.name = "COMPOUND " + std::to_string(i + 1);
      compound.count = 1;
      hit->compounds.push_back(compound);
      hit->match = 900 - 50 * i;
      hits.hits.push_back(std::move(hit));
    }
    hits.rows = n;
    hits.visibleHits = n;
  }

  testing_support::TempDir dir_;
  SearchContext context_;
  SpecListModel specList_;
  NoLibraryServices services_;
  LibrarySearchDocument document_{context_, specList_, services_};
  LibrarySearchLayout layout_;
};

TEST_F(LibrarySearchFrameTest, ArrangementsCycleOneTwoThreeAndPlaceThePanes) {
  auto frame = MakeFrame();
  EXPECT_EQ(frame->CurrentArrangement(), 1) << "a window never laid out starts in arrangement 1";
  struct Expected {
    int arrangement;
    bool mainOneRow, displaysFirst, displaysOneRow, listsOneRow;
    int unknownOrder;
  };
  const Expected cycle[] = {{2, false, true, true, true, 1}, {3, false, true, false, true, 2}, {1, true, false, false, false, 2}};
  for (const Expected& e : cycle) {
    SCOPED_TRACE(e.arrangement);
    EXPECT_TRUE(frame->OnCommand(libsearch::kChangeLayout));
    EXPECT_EQ(frame->CurrentArrangement(), e.arrangement);
    EXPECT_EQ(frame->MainSplitter()->Rows() == 1, e.mainOneRow);
    EXPECT_EQ(frame->MainSplitter()->widget(0) == frame->DisplaySplitter(), e.displaysFirst);
    EXPECT_EQ(frame->DisplaySplitter()->Rows() == 1, e.displaysOneRow);
    EXPECT_EQ(frame->ListSplitter()->Rows() == 1, e.listsOneRow);
    EXPECT_EQ(frame->UnknownSplitter()->OrderFlags(), e.unknownOrder);
    EXPECT_EQ(frame->SpecListSplitter()->OrderFlags(), e.unknownOrder);
  }
}

TEST_F(LibrarySearchFrameTest, TheComparePaneHidesAndComesBackInTheMiddle) {
  auto frame = MakeFrame();
  frame->ArrangePanes(2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->OnCommand(libsearch::kComparePane));
  EXPECT_FALSE(frame->ComparePaneShown());
  EXPECT_FALSE(layout_.compare.show);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->UnknownPane()->isVisible());
  EXPECT_TRUE(frame->HitPane()->isVisible());
  EXPECT_GT(frame->HitPane()->width(), frame->width() / 3) << "two panes share the row";
  EXPECT_TRUE(frame->OnCommand(libsearch::kComparePane));
  EXPECT_TRUE(frame->ComparePaneShown());
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->DisplaySplitter()->indexOf(frame->ComparePane()), 1);
  EXPECT_LT(frame->UnknownPane()->x(), frame->ComparePane()->x());
  EXPECT_LT(frame->ComparePane()->x(), frame->HitPane()->x());
}

TEST_F(LibrarySearchFrameTest, ANeverSavedLayoutGetsTheDefaultFractions) {
  auto frame = MakeFrame();
  QCoreApplication::processEvents();
  LibrarySearchLayout captured;
  frame->GetLayout(captured);
  EXPECT_EQ(captured.arrangement, 1);
  EXPECT_NEAR(captured.splitter, 1.0 / 3, 0.02);
  EXPECT_NEAR(captured.listSplitter.first, 0.25, 0.02);
  EXPECT_NEAR(captured.listSplitter.second, 0.25, 0.02);
  EXPECT_NEAR(captured.compareSplitter.first, 1.0 / 3, 0.02);
  EXPECT_NEAR(captured.unknownSplitter, 0.5, 0.02);
  EXPECT_TRUE(captured.unknownSplitterVertical) << "side by side outside arrangement 2";
}

TEST_F(LibrarySearchFrameTest, ACapturedLayoutSurvivesTheProfileAndAppliesAgain) {
  LibrarySearchLayout saved;
  {
    auto frame = MakeFrame();
    frame->ArrangePanes(3);
    frame->SetDefaultFractions();
    frame->HitSplitter()->SetPlotTextLayout(0.7, false);
    frame->ComparePane()->SelectTab(1);
    frame->HitListTabs()->SelectTab(1);
    frame->OnCommand(libsearch::kComparePane);
    QCoreApplication::processEvents();
    frame->GetLayout(saved);
    saved.placement.length = WindowPlacement::kValidLength;
  }
  const auto ini = dir_.path() / "tolvan.ini";
  {
    platform::Profile profile(ini);
    ASSERT_TRUE(saved.Save(profile));
  }
  layout_ = LibrarySearchLayout();
  layout_.Load(platform::Profile(ini));
  EXPECT_EQ(layout_.arrangement, 3);
  EXPECT_FALSE(layout_.compare.show);
  auto frame = MakeFrame();
  QCoreApplication::processEvents();
  LibrarySearchLayout again;
  frame->GetLayout(again);
  EXPECT_EQ(frame->CurrentArrangement(), 3);
  EXPECT_FALSE(frame->ComparePaneShown());
  EXPECT_EQ(again.compareTab, 1);
  EXPECT_EQ(again.listTab, 1);
  EXPECT_FALSE(again.hitSplitterVertical);
  EXPECT_NEAR(again.hitSplitter, 0.7, 0.02);
  EXPECT_NEAR(again.splitter, saved.splitter, 0.02);
  EXPECT_NEAR(again.listSplitter.first, saved.listSplitter.first, 0.02);
}

TEST_F(LibrarySearchFrameTest, StepKeysMoveTheCurrentHitAndStopAtTheEnds) {
  FillHits(3);
  auto frame = MakeFrame();
  EXPECT_EQ(frame->GetCurrentHitRow(), 0) << "the first hit is current when the window shows a list";
  EXPECT_EQ(frame->HitNames()->RowCount(), 3);
  frame->StepHit(libsearch::kStepDown);
  EXPECT_EQ(frame->GetCurrentHitRow(), 1);
  EXPECT_EQ(frame->HitStructs()->GetCurrentItem(), 1) << "the grid follows";
  frame->StepHit(libsearch::kStepDown);
  frame->StepHit(libsearch::kStepDown);
  EXPECT_EQ(frame->GetCurrentHitRow(), 2) << "VK_DOWN on the last row changes nothing";
  frame->StepHit(libsearch::kStepUp);
  frame->StepHit(libsearch::kStepUp);
  frame->StepHit(libsearch::kStepUp);
  EXPECT_EQ(frame->GetCurrentHitRow(), 0);
  frame->StepHit(0x41);
  EXPECT_EQ(frame->GetCurrentHitRow(), 0) << "other keys are no step";
  // The compare displays step the hit with their keys too, and the histogram marks its bin.
  frame->ComparePane()->ShownView()->stepHit(1);
  EXPECT_EQ(frame->GetCurrentHitRow(), 1);
  EXPECT_TRUE(frame->Histogram()->HasData());
}

TEST_F(LibrarySearchFrameTest, RemovedHitsLeaveTheListsAndTheDisplaysSound) {
  FillHits(3);
  auto frame = MakeFrame();
  frame->StepHit(libsearch::kStepDown);
  SpectrumLocator second;
  second.id = 2;
  second.library = 0;
  EXPECT_EQ(document_.RemoveDeletedSpectrum(second), 1) << "one row went";
  EXPECT_EQ(frame->HitNames()->RowCount(), 2);
  EXPECT_EQ(frame->HitStructs()->Grid().items.Count(), 2);
  frame->StepHit(libsearch::kStepDown);
  frame->StepHit(libsearch::kStepDown);
  EXPECT_LE(frame->GetCurrentHitRow(), 1) << "stepping stays inside the shorter list";
  // The library of every hit goes: the lists empty, the hit display cleared.
  EXPECT_EQ(document_.RemoveLibraryHits(0), 2);
  EXPECT_EQ(frame->HitNames()->RowCount(), 0);
  EXPECT_EQ(frame->HitStructs()->Grid().items.Count(), 0);
  EXPECT_TRUE(frame->HitSplitter()->Plot()->Spectrum().IsSharedEmpty());
  EXPECT_FALSE(frame->Histogram()->HasData());
  frame->StepHit(libsearch::kStepDown);
  EXPECT_EQ(frame->GetCurrentHitRow(), -1);
  EXPECT_FALSE(frame->IsCommandEnabled(libsearch::kReplicates).value());
}

TEST_F(LibrarySearchFrameTest, PropertiesOpenAtThePageOfTheFocusedViewAndApplyOnOk) {
  FillHits(3);
  auto frame = MakeFrame();
  int page = -1;
  bool accept = false;
  frame->runPropertySheet = [&](LibrarySearchLayout& copy, int shown) {
    page = shown;
    copy.hitPlot.peakWidth = 3;
    copy.histogram.logarithmicY = false;
    return accept;
  };
  struct Case {
    QWidget* view;
    int page;
  };
  for (const Case c : {Case{frame->Histogram(), 9}, Case{frame->HitNames(), 0}, Case{frame->HitSplitter()->Plot(), 2},
                       Case{frame->UnknownSplitter()->Text(), 6}, Case{frame->ComparePane()->ShownView(), 8}}) {
    c.view->setFocus();
    EXPECT_TRUE(frame->OnCommand(libsearch::kProperties));
    EXPECT_EQ(page, c.page);
  }
  EXPECT_EQ(frame->HitPlot()->Prop().peakWidth, 1) << "Cancel changes nothing";
  accept = true;
  EXPECT_TRUE(frame->OnCommand(libsearch::kProperties));
  EXPECT_EQ(layout_.hitPlot.peakWidth, 3);
  EXPECT_EQ(frame->HitPlot()->Prop().peakWidth, 3);
  EXPECT_EQ(frame->HitSplitter()->Plot()->Prop().peakWidth, 3);
  EXPECT_FALSE(frame->Histogram()->Prop().logarithmicY);
}

TEST_F(LibrarySearchFrameTest, HitFiltersNeedRowsAndAnEmptyListClearsTheHit) {
  auto frame = MakeFrame();
  EXPECT_FALSE(frame->IsCommandEnabled(libsearch::kReplicates).value());
  EXPECT_FALSE(frame->OnCommand(libsearch::kBestMatchOnly));
  EXPECT_FALSE(frame->IsCommandEnabled(libsearch::kLibrarySearch).value()) << "no library, no Spec List";
  EXPECT_FALSE(frame->IsCommandEnabled(12345).has_value());
  EXPECT_EQ(frame->GetCurrentHitRow(), -1);
  frame->StepHit(libsearch::kStepDown);
  EXPECT_EQ(frame->GetCurrentHitRow(), -1) << "nothing happens without a current row";
  EXPECT_EQ(frame->HistoryBox()->count(), 0);
}

}  // namespace

}  // namespace tolvan
