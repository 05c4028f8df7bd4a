// The "Lib. Search" window without an engine: the three arrangements and their cycle, the
// compare pane hidden and shown, the layout captured, saved, read and applied again, the
// never-saved layout's default fractions, and stepping through the hits.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <QMenu>
#include <algorithm>
#include <optional>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/loopback_http_server.h"
#include "tolvan/testing/mouse_drag.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/spectrum_drop.h"
#include "tolvan/testing/spectrum_test_support.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"
#include "tolvan/views/ui/qt_view_style.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/library_search/ui/measuring_canvas.h"

namespace tolvan {

namespace {

// Services of a program without libraries: nothing can be read.
class NoLibraryServices : public HitListServices {
 public:
  // The list is default-constructed and this class adds nothing to it, so the frame sees the
  // services of a program that has no library open.
  const LibraryList& Libraries() const override { return libraries_; }
  // Failure leaves the out parameters as the caller set them, so the frame has to manage with the
  // names and match values kept in the hit list itself.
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

// Members are destroyed in reverse order, so the document goes before the context, Spec List and
// services it was built on. The tests keep each frame as a local variable, which ends its life
// before the document and the layout it was given.
class LibrarySearchFrameTest : public ::testing::Test {
 protected:
  // The application object has to be there before the first widget, so it is made here and not in
  // the tests. The work folder lies in the temporary directory of the test.
  void SetUp() override {
    GuiTestApp();
    context_.workFolder = dir_.path();
  }

  // The frame takes its arrangement and pane settings from layout_ when it is made, so a test that
  // wants a stored layout must fill layout_ before this call. The fixed size and show() give the
  // width and visibility checks something definite to measure.
  std::unique_ptr<LibrarySearchFrame> MakeFrame() {
    auto frame = std::make_unique<LibrarySearchFrame>(document_, layout_);
    frame->resize(1200, 900);
    frame->show();
    return frame;
  }

  // `n` hits of one spectrum each, matches 900, 850, ...
  void FillHits(int n) {
    // The hit list is filled directly and not through a search result, so the type and the row
    // counts have to be set by hand as well. The records are appended: a second call on the same
    // list needs its hits cleared first.
    CHitsCB& hits = document_.hitList;
    hits.searchType = 8;
    for (int i = 0; i < n; ++i) {
      auto hit = std::make_unique<HitRecord>();
      SpectrumLocator locator;
      // Ids start at 1 and all hits belong to library 0, which lets the removal test name one hit
      // by its id and the rest by their library.
      locator.id = i + 1;
      locator.library = 0;
      hit->locators.push_back(locator);
      HitCompound compound;
      compound.name = "COMPOUND " + std::to_string(i + 1);
      compound.count = 1;
      hit->compounds.push_back(compound);
      // Three hits get the matches 900, 850 and 800, so the list is already in falling order. From
      // the twentieth hit on the value would be negative.
      hit->match = 900 - 50 * i;
      hits.hits.push_back(std::move(hit));
    }
    // Each hit is one spectrum with no replicates shown, so rows, visible hits and records agree
    // in number.
    hits.rows = n;
    hits.visibleHits = n;
  }

  testing_support::TempDir dir_;
  RecordingMessageSink messages_;
  ScopedMessageSink scoped_{messages_};
  SearchContext context_;
  SpecListModel specList_;
  NoLibraryServices services_;
  LibrarySearchDocument document_{context_, specList_, services_};
  LibrarySearchLayout layout_;
};

TEST_F(LibrarySearchFrameTest, ArrangementsCycleOneTwoThreeAndPlaceThePanes) {
  auto frame = MakeFrame();
  EXPECT_EQ(frame->CurrentArrangement(), 1) << "a window never laid out starts in arrangement 1";
  // What one arrangement looks like: which splitters have a single row, whether the displays come
  // before the lists, and the order flags shared by the two splitters that pair a plot with its
  // text.
  struct Expected {
    int arrangement;
    bool mainOneRow, displaysFirst, displaysOneRow, listsOneRow;
    int unknownOrder;
  };
  // The window starts in arrangement 1, so three commands lead to 2, 3 and back to 1. The last row
  // thereby checks both the wrap-around and that arrangement 1 is fully restored after the others
  // moved the panes.
  const Expected cycle[] = {{2, false, true, true, true, 1}, {3, false, true, false, true, 2}, {1, true, false, false, false, 2}};
  for (const Expected& e : cycle) {
    SCOPED_TRACE(e.arrangement);
    EXPECT_TRUE(frame->OnCommand(libsearch::kChangeLayout));
    EXPECT_EQ(frame->CurrentArrangement(), e.arrangement);
    // Comparing two booleans checks both directions: an arrangement that should have several rows
    // fails if it has only one.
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
  // Qt lays widgets out through posted events, so they are processed before anything about
  // positions, widths or visibility is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->OnCommand(libsearch::kComparePane));
  EXPECT_FALSE(frame->ComparePaneShown());
  // The command changes the layout the frame was given, not just the window, so the hidden state
  // is there when the layout is saved.
  EXPECT_FALSE(layout_.compare.show);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->UnknownPane()->isVisible());
  EXPECT_TRUE(frame->HitPane()->isVisible());
  // Three equal panes in a window 1200 wide would have at most 400 each. Two panes get nearly 600,
  // so a width above a third shows that the hidden pane's room was shared out.
  EXPECT_GT(frame->HitPane()->width(), frame->width() / 3) << "two panes share the row";
  EXPECT_TRUE(frame->OnCommand(libsearch::kComparePane));
  EXPECT_TRUE(frame->ComparePaneShown());
  QCoreApplication::processEvents();
  // Index 1 is the middle of three. A pane simply appended again would come last, right of the
  // hit; the positions below check the same order on the screen.
  EXPECT_EQ(frame->DisplaySplitter()->indexOf(frame->ComparePane()), 1);
  EXPECT_LT(frame->UnknownPane()->x(), frame->ComparePane()->x());
  EXPECT_LT(frame->ComparePane()->x(), frame->HitPane()->x());
}

TEST_F(LibrarySearchFrameTest, ANeverSavedLayoutGetsTheDefaultFractions) {
  auto frame = MakeFrame();
  QCoreApplication::processEvents();
  // The state is captured into a separate layout, so the values come from the splitters as they
  // stand and not from what layout_ held before.
  LibrarySearchLayout captured;
  frame->GetLayout(captured);
  EXPECT_EQ(captured.arrangement, 1);
  // Fractions are worked out from whole pixels and the splitter handles take some room, hence the
  // tolerance of 0.02 here and in the other layout checks.
  EXPECT_NEAR(captured.splitter, 0.5, 0.02);
  EXPECT_NEAR(captured.listSplitter.first, 0.25, 0.02);
  EXPECT_NEAR(captured.listSplitter.second, 0.25, 0.02);
  EXPECT_NEAR(captured.compareSplitter.first, 1.0 / 3, 0.02);
  EXPECT_NEAR(captured.unknownSplitter, 0.5, 0.02);
  EXPECT_TRUE(captured.unknownSplitterVertical) << "side by side outside arrangement 2";
}

TEST_F(LibrarySearchFrameTest, ACapturedLayoutSurvivesTheProfileAndAppliesAgain) {
  // This outlives the first frame: it carries the captured state into the file and is later
  // compared with what a second frame reports.
  LibrarySearchLayout saved;
  {
    auto frame = MakeFrame();
    // Every setting changed from here on differs from what a fresh window shows, so that a value
    // lost on the way through the file cannot pass by looking like the default.
    frame->ArrangePanes(3);
    frame->SetDefaultFractions();
    frame->HitSplitter()->SetPlotTextLayout(0.7, false);
    frame->ComparePane()->SelectTab(1);
    frame->HitListTabs()->SelectTab(1);
    frame->OnCommand(libsearch::kComparePane);
    FillHits(3);
    frame->RefreshHitLists();
    // Column 1 must exist before its width can be set, which is why hits are filled in and the
    // lists refreshed first.
    ASSERT_GE(frame->HitNames()->Columns().columnIds.size(), 2u);
    // An odd width that a default is unlikely to produce, so finding 263 again later means that it
    // was stored.
    frame->HitNames()->setColumnWidth(1, 263);
    QCoreApplication::processEvents();
    frame->GetLayout(saved);
    // The placement's length is set by hand before saving, so the saved layout does not depend on
    // what the test screen reports for the window.
    saved.placement.length = WindowPlacement::kValidLength;
  }
  const auto ini = dir_.path() / "tolvan.ini";
  {
    // The inner block ends the writing profile before another one opens the same file for reading.
    platform::Profile profile(ini);
    ASSERT_TRUE(saved.Save(profile));
  }
  // Resetting the layout first makes sure that whatever is found in it afterwards came from the
  // file. This is done after the first frame is gone, since that frame works on the same object.
  layout_ = LibrarySearchLayout();
  layout_.Load(platform::Profile(ini));
  EXPECT_EQ(layout_.arrangement, 3);
  EXPECT_FALSE(layout_.compare.show);
  auto frame = MakeFrame();
  QCoreApplication::processEvents();
  LibrarySearchLayout again;
  // The second capture shows that the values were applied to real widgets; the checks on layout_
  // above only show that they were read.
  frame->GetLayout(again);
  EXPECT_EQ(frame->CurrentArrangement(), 3);
  EXPECT_FALSE(frame->ComparePaneShown());
  EXPECT_EQ(again.compareTab, 1);
  EXPECT_EQ(again.listTab, 1);
  EXPECT_FALSE(again.hitSplitterVertical);
  EXPECT_NEAR(again.hitSplitter, 0.7, 0.02);
  EXPECT_NEAR(again.splitter, saved.splitter, 0.02);
  EXPECT_NEAR(again.listSplitter.first, saved.listSplitter.first, 0.02);
  // A hit-list column the user widened keeps its width in the next hit list.
  document_.hitList.hits.clear();
  // The three old records were cleared just before, as otherwise the list would hold five records
  // while its row count says two.
  FillHits(2);
  frame->RefreshHitLists();
  EXPECT_EQ(frame->HitNames()->columnWidth(1), 263);
}

TEST_F(LibrarySearchFrameTest, StepKeysMoveTheCurrentHitAndStopAtTheEnds) {
  // The hits are there before the frame is made, so the window has to pick the first one by
  // itself, without a refresh from the test.
  FillHits(3);
  auto frame = MakeFrame();
  EXPECT_EQ(frame->GetCurrentHitRow(), 0) << "the first hit is current when the window shows a list";
  EXPECT_EQ(frame->HitNames()->RowCount(), 3);
  // The rows run 0, 1, 2 and stay at 2 on the third step down; the three steps up then give 1, 0
  // and 0. One step more than there are rows to cross tests each end.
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
  // The row was 0 before, so a step of 1 from the compare display has to reach the same current
  // row as the keys do.
  EXPECT_EQ(frame->GetCurrentHitRow(), 1);
  EXPECT_TRUE(frame->Histogram()->HasData());
}

TEST_F(LibrarySearchFrameTest, RemovedHitsLeaveTheListsAndTheDisplaysSound) {
  FillHits(3);
  auto frame = MakeFrame();
  frame->StepHit(libsearch::kStepDown);
  // Only the id and the library are filled in: they are enough to find the hit, here the one with
  // id 2 that the step before made current.
  SpectrumLocator second;
  second.id = 2;
  second.library = 0;
  EXPECT_EQ(document_.RemoveDeletedSpectrum(second), 1) << "one row went";
  // No refresh is called after the removal, so the document itself has to tell the frame. Both the
  // name list and the structure grid must shrink, or one of them would keep a row without a hit.
  EXPECT_EQ(frame->HitNames()->RowCount(), 2);
  EXPECT_EQ(frame->HitStructs()->Grid().items.Count(), 2);
  // Two rows are left, so the last valid row is 1. Two steps reach or try to pass it from any row
  // the removal left current.
  frame->StepHit(libsearch::kStepDown);
  frame->StepHit(libsearch::kStepDown);
  EXPECT_LE(frame->GetCurrentHitRow(), 1) << "stepping stays inside the shorter list";
  // The library of every hit goes: the lists empty, the hit display cleared.
  EXPECT_EQ(document_.RemoveLibraryHits(0), 2);
  EXPECT_EQ(frame->HitNames()->RowCount(), 0);
  EXPECT_EQ(frame->HitStructs()->Grid().items.Count(), 0);
  // The display must let go of the removed hit's spectrum and show the shared empty one, as there
  // is no row left to draw from.
  EXPECT_TRUE(frame->HitSplitter()->Plot()->Spectrum().IsSharedEmpty());
  EXPECT_FALSE(frame->Histogram()->HasData());
  frame->StepHit(libsearch::kStepDown);
  // With no rows the current row is -1, and a step must leave it so instead of moving to row 0 of
  // an empty list.
  EXPECT_EQ(frame->GetCurrentHitRow(), -1);
  EXPECT_FALSE(frame->IsCommandEnabled(libsearch::kReplicates).value());
}

TEST_F(LibrarySearchFrameTest, PropertiesOpenAtThePageOfTheFocusedViewAndApplyOnOk) {
  FillHits(3);
  auto frame = MakeFrame();
  int page = -1;
  bool accept = false;
  // Stands in for the modal property sheet. It changes the copy it is given whatever the outcome;
  // the returned value alone decides whether the frame takes the copy over.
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
  // The page is chosen from the view that has the focus, so each case moves the focus before
  // sending the command. The sheet is cancelled in all of these cases, as accept is still false.
  for (const Case c : {Case{frame->Histogram(), 9}, Case{frame->HitNames(), 0}, Case{frame->HitSplitter()->Plot(), 2},
                       Case{frame->UnknownSplitter()->Text(), 6}, Case{frame->ComparePane()->ShownView(), 8}}) {
    c.view->setFocus();
    EXPECT_TRUE(frame->OnCommand(libsearch::kProperties));
    EXPECT_EQ(page, c.page);
  }
  // Each cancelled sheet wrote a width of 3 into its copy. A width still at 1 proves that the
  // frame hands out a copy and drops it on Cancel.
  EXPECT_EQ(frame->HitPlot()->Prop().peakWidth, 1) << "Cancel changes nothing";
  accept = true;
  EXPECT_TRUE(frame->OnCommand(libsearch::kProperties));
  // OK has to reach the stored layout as well as the views, or the next save would write the old
  // value.
  EXPECT_EQ(layout_.hitPlot.peakWidth, 3);
  // The hit is drawn by two plots, one on a tab of its own and one beside the text. One setting
  // serves both.
  EXPECT_EQ(frame->HitPlot()->Prop().peakWidth, 3);
  EXPECT_EQ(frame->HitSplitter()->Plot()->Prop().peakWidth, 3);
  EXPECT_FALSE(frame->Histogram()->Prop().logarithmicY);
}

TEST_F(LibrarySearchFrameTest, HitFiltersNeedRowsAndAnEmptyListClearsTheHit) {
  auto frame = MakeFrame();
  EXPECT_FALSE(frame->IsCommandEnabled(libsearch::kReplicates).value());
  // A disabled command is also refused when it is sent directly, so a shortcut cannot run it on an
  // empty list.
  EXPECT_FALSE(frame->OnCommand(libsearch::kBestMatchOnly));
  EXPECT_FALSE(frame->IsCommandEnabled(libsearch::kLibrarySearch).value()) << "no library, no Spec List";
  // There are three answers: true, false, and no value for a command the frame does not know. The
  // calls of value() above therefore also check that those commands are known.
  EXPECT_FALSE(frame->IsCommandEnabled(12345).has_value());
  EXPECT_EQ(frame->GetCurrentHitRow(), -1);
  frame->StepHit(libsearch::kStepDown);
  EXPECT_EQ(frame->GetCurrentHitRow(), -1) << "nothing happens without a current row";
  EXPECT_EQ(frame->HistoryBox()->count(), 0);
}

// A structure similarity search of one spectrum that has a structure, with weighting on, asks
// for the group weights first: Cancel searches nothing, OK searches with the customised
// weights. Several spectra, weighting off, no structure or a spectrum search ask nothing.
TEST_F(LibrarySearchFrameTest, OneStructureSearchWithWeightingAsksForTheWeightsFirst) {
  // Two atoms joined by one bond are enough: the search only has to see that there is a structure
  // and pass it on unchanged.
  Molecule ethane;
  ethane.points = {{0, 0}, {100, 0}};
  ethane.bondCodes = {1};
  Spectrum drawn;
  drawn.Name = "DRAWN";
  drawn.Structure = MakeTestStructure(ethane);
  SpectrumRef withStructure = NewSpectrumCopy(drawn);
  SpectrumRef without = NewSpectrumCopy(Spectrum{});
  // The spectra go into the memory list before their locators are read, since SearchList gets
  // locators and has to find the spectrum behind them to know whether it has a structure.
  context_.memorySpectra.Add(withStructure, kLocatorImported);
  context_.memorySpectra.Add(without, kLocatorImported);
  const SpectrumLocator a = withStructure->Locator;
  const SpectrumLocator b = without->Locator;

  auto frame = MakeFrame();
  int asked = 0;
  bool answer = false;
  // Replaces the weights dialog. It counts the questions, checks that the structure of the
  // searched spectrum arrives, and answers with the case's choice, where false means Cancel.
  frame->editStructureWeights = [&](const Molecule& structure) {
    ++asked;
    EXPECT_EQ(structure, ethane);
    return answer;
  };
  // One search as the frame asked for it. The defaulted comparison lets the recorded list be
  // checked against the expected one as a whole, so a missing or second search fails too.
  struct Search {
    size_t spectra;
    int type;
    bool standardWeights;
    bool operator==(const Search&) const = default;
  };
  std::vector<Search> searched;
  // Replaces the search itself, so the test needs no engine and sees exactly which arguments the
  // frame passes.
  frame->runSearch = [&](const std::vector<SpectrumLocator>& l, int type, bool standard) {
    searched.push_back({l.size(), type, standard});
  };
  // The flag for standard weights is false only when the dialog was shown and accepted. In the OK
  // case one question leads to one search with false, while two spectra lead to a search with true
  // and no question. An empty list neither asks nor searches, although the answer would have been
  // OK.
  const struct {
    const char* what;
    std::vector<SpectrumLocator> list;
    int type;
    int32_t weighting;
    bool answer;
    int asked;
    std::vector<Search> searched;
  } cases[] = {
      {"Cancel", {a}, kSearchStructureSimilarity, 1, false, 1, {}},
      {"OK", {a}, kSearchStructureSimilarity, 1, true, 1, {{1, kSearchStructureSimilarity, false}}},
      {"two spectra", {a, b}, kSearchStructureSimilarity, 1, false, 0, {{2, kSearchStructureSimilarity, true}}},
      {"weighting off", {a}, kSearchStructureSimilarity, 0, false, 0, {{1, kSearchStructureSimilarity, true}}},
      {"no structure", {b}, kSearchStructureSimilarity, 1, false, 0, {{1, kSearchStructureSimilarity, true}}},
      {"spectrum search", {a}, kSearchLibrarySpectrum, 1, false, 0, {{1, kSearchLibrarySpectrum, true}}},
      {"nothing", {}, kSearchStructureSimilarity, 1, true, 0, {}},
  };
  for (const auto& c : cases) {
    // The counters and the recorded searches are shared with the callbacks, so they start afresh
    // in each case.
    asked = 0;
    answer = c.answer;
    searched.clear();
    context_.settings.searchOptions.weighting = c.weighting;
    frame->SearchList(c.list, c.type);
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(searched, c.searched) << c.what;
  }
}

// "ZOV" on the unknown's menus (not the hit's): the status file comes from a loopback server
// and the address it gives is opened with the unknown's peaks and retention index. "Never
// send", a refused or cancelled permission, no server configured, a service not available, a
// server that answers with an error and one that cannot be reached each send nothing, with a
// message where one is due.
TEST_F(LibrarySearchFrameTest, TheOnlineServiceOpensTheAddressItsStatusFileGives) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const MspTestFile file = ReadMspForTests(ei);
  ASSERT_FALSE(file.spectra.empty());
  const Spectrum& first = file.spectra.front();
  document_.unknown = NewSpectrumCopy(first);
  LoopbackServer available(HttpReply("200 OK", "VERSION: 2\r\nACTION: SERVICE_IS_AVAILABLE\r\nURL: http://zov.example/q/\r\n"));
  LoopbackServer down(HttpReply("200 OK", "ACTION: Back at noon\r\n"));
  // A server error whose page reads as the service file: not believed.
  LoopbackServer failing(
      HttpReply("500 Internal Server Error", "ACTION: SERVICE_IS_AVAILABLE\r\nURL: http://zov.example/q/\r\n"));
  ASSERT_TRUE(available.listening() && down.listening() && failing.listening());
  // Listening lets the system pick a free port, and closing it leaves an address where nobody
  // answers. The port has to be read before closing, as a closed server reports 0.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const std::string closedOrigin = "http://127.0.0.1:" + std::to_string(closed.serverPort());
  closed.close();

  auto frame = MakeFrame();
  std::string server;
  int32_t permission = 0;
  int asked = 0;
  std::optional<int32_t> answer;  // the dialog's choice; none: Cancel
  std::vector<std::string> opened;
  // The access structure holds pointers to the local server and permission. The loop below can
  // therefore change both for each case without giving the frame a new structure, and can see what
  // the frame wrote back.
  OnlineServiceAccess online;
  online.server = &server;
  online.permission = &permission;
  // Without an answer the value is left alone and false is returned, as for Cancel. An answer of 2
  // is a valid reply that forbids sending, which the frame must not take for consent.
  online.askPermission = [&](int32_t& value) {
    ++asked;
    if (answer) value = *answer;
    return answer.has_value();
  };
  // Records the address instead of starting a browser and reports success.
  online.openUrl = [&](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  // Builds the menu only through the hook that adds entries to it, so no menu has to be opened on
  // the screen.
  const auto zovIn = [](CSpectPlotView* plot) {
    QMenu menu;
    plot->extendContextMenu(menu);
    for (QAction* action : menu.actions()) {
      if (action->text() == "ZOV") return true;
    }
    return false;
  };
  EXPECT_FALSE(zovIn(frame->UnknownPlot())) << "no ZOV while the service is off";
  // The hook looks at the service when a menu is built: the same plots that offered nothing a
  // moment ago offer the entry now.
  frame->onlineService = online;
  EXPECT_TRUE(zovIn(frame->UnknownPlot()));
  EXPECT_TRUE(zovIn(frame->UnknownSplitter()->Plot()));
  EXPECT_FALSE(zovIn(frame->HitPlot()));

  // A permission of 0 asks, 1 sends without asking and 2 never sends. The first case has a ready
  // answer of 1 that must not be used, since 2 rules out the question itself.
  const struct {
    const char* what;
    int32_t permission;
    std::optional<int32_t> answer;
    std::string server;
    bool sent;
    int asked;
    unsigned message;  // 0: none
    const char* says = "";  // the message's whole text, where the test names it
  } cases[] = {
      {"never send", 2, 1, available.Origin(), false, 0, 0},
      {"question cancelled", 0, std::nullopt, available.Origin(), false, 1, 0},
      {"answered never", 0, 2, available.Origin(), false, 1, 0},
      {"no server", 1, std::nullopt, "", false, 0, 4063},
      {"not available", 1, std::nullopt, down.Origin(), false, 0, 0},
      {"cannot be reached", 1, std::nullopt, closedOrigin, false, 0, 4064},
      {"server error", 1, std::nullopt, failing.Origin(), false, 0, 4064,
       "Error: the online service could not be reached: The service answered with the status 500 Internal Server "
       "Error instead of its status file."},
      {"not a web server", 1, std::nullopt, "file:///etc", false, 0, 4064},
      {"answered always", 0, 1, available.Origin(), true, 1, 0},
      {"always", 1, std::nullopt, available.Origin(), true, 0, 0},
  };
  for (const auto& c : cases) {
    // A case may have changed the permission through the pointer, so it is set again each time.
    permission = c.permission;
    answer = c.answer;
    server = c.server;
    asked = 0;
    opened.clear();
    messages_.messages.clear();
    // The returned address is empty when nothing was sent; otherwise it must be the very one that
    // was opened.
    const std::string url = frame->QueryOnlineService();
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(!url.empty(), c.sent) << c.what;
    EXPECT_EQ(opened.size(), c.sent ? 1u : 0u) << c.what;
    // A permission withheld and a service that says it is unavailable give no message here; only
    // the cases with a message number report one.
    if (c.message == 0) {
      EXPECT_TRUE(messages_.messages.empty()) << c.what;
    } else {
      ASSERT_EQ(messages_.messages.size(), 1u) << c.what;
      EXPECT_EQ(messages_.messages[0].id, c.message) << c.what;
      if (*c.says != '\0') {
        EXPECT_EQ(messages_.messages[0].text, c.says);
      }
    }
    if (!c.sent) continue;
    // An answer of "always" is written back, so the next query would not ask again. In the case
    // that began with 1 the value simply stays.
    EXPECT_EQ(permission, 1) << c.what;
    EXPECT_EQ(opened.front(), url);
    // The address the file gave, then one "m/z:abundance" item per peak, then the RI (none).
    const std::string prefix = "http://zov.example/q/";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    // The remainder must have at least the two characters of the ending, or the lengths computed
    // below would wrap around.
    ASSERT_GE(url.size(), prefix.size() + 2);
    EXPECT_EQ(url.substr(url.size() - 2), "/0") << url;
    // Cuts off the prefix and the final two characters. From a remainder of 50:999,77:400/0 this
    // leaves 50:999,77:400, whose one comma means two peaks.
    const std::string peaks = url.substr(prefix.size(), url.size() - prefix.size() - 2);
    EXPECT_EQ(static_cast<size_t>(std::count(peaks.begin(), peaks.end(), ',')) + 1, first.Peaks.size()) << peaks;
    EXPECT_EQ(peaks.find_first_not_of("0123456789.:,"), std::string::npos) << peaks;
  }
  EXPECT_TRUE(available.requests().contains("GET /mass-spc/tolvan/liveserver/live-zov.txt"));

  document_.unknown = NewSpectrumCopy(Spectrum{});
  // The permission and the server would allow sending, which leaves the empty unknown as the
  // reason for the refusal.
  permission = 1;
  EXPECT_FALSE(frame->OnlineServiceEnabled()) << "an unknown without peaks or structure sends nothing";
  EXPECT_TRUE(frame->QueryOnlineService().empty());
}

// Runs `during` while the drag that a press at the centre of `plot`'s caption starts is under
// way (in place of the desktop's drag loop, which a screen without one does not run); false
// when no drag ran.
bool DragCaption(CSpectPlotView& plot, const std::function<void()>& during) {
  canvas::Rect caption;
  canvas::Rect picture;
  plot.LayoutPane(caption, picture);
  // A pane without a caption strip offers nothing to press, so no drag is attempted.
  if (caption.IsEmpty()) return false;
  bool ran = false;
  // The runner takes the place of the blocking drag loop, so the callback runs at the point where
  // the mouse would be moving over other windows.
  SpectrumDragDrop::SetRunner([&](QDrag& drag) {
    ran = true;
    EXPECT_TRUE(drag.mimeData()->hasFormat(QString::fromLatin1(kSpectraMimeType)));
    during();
  });
  QTest::mousePress(plot.viewport(), Qt::LeftButton, {},
                    QPoint((caption.left + caption.right) / 2, (caption.top + caption.bottom) / 2));
  QTest::mouseRelease(plot.viewport(), Qt::LeftButton);
  // The runner refers to local variables of this function and has to be taken out before they go.
  SpectrumDragDrop::SetRunner({});
  return ran;
}

// A press on a plot's caption drags the spectrum shown (the drag-and-drop list holds its
// locator while the drag runs and is empty after; nothing is zoomed). The search window's
// plots take no drops; a pane whose owner takes them, as the Librarian's, gets the spectra
// dragged from elsewhere, never its own.
TEST_F(LibrarySearchFrameTest, APressOnThePlotCaptionDragsTheSpectrumShown) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const MspTestFile file = ReadMspForTests(ei);
  ASSERT_GE(file.spectra.size(), 2u);
  SpectrumRef unknown = NewSpectrumCopy(file.spectra[0]);
  SpectrumRef other = NewSpectrumCopy(file.spectra[1]);
  // Adding the spectra to the memory list comes before the frame and the plots use them, because a
  // drag passes locators and not the spectra themselves.
  context_.memorySpectra.Add(unknown, kLocatorImported);
  context_.memorySpectra.Add(other, kLocatorImported);
  document_.unknown = unknown;
  auto frame = MakeFrame();
  frame->RefreshUnknownPanes();
  // The plot has to be on the visible tab, or its caption would have no laid-out place to press
  // on.
  frame->UnknownPane()->SelectTab(1);
  CSpectPlotView* plot = frame->UnknownPlot();
  QCoreApplication::processEvents();
  EXPECT_NE(plot->Caption().find(file.spectra[0].Name), std::string::npos) << plot->Caption();

  CSpectPlotView librarianPlot;
  librarianPlot.resize(500, 300);
  librarianPlot.SetSpectrum(other);
  librarianPlot.show();
  std::vector<SpectrumLocator> pasted;
  // This callback makes the plot a drop target, as a pane of the Librarian would be; the plots of
  // the search window have none.
  librarianPlot.pasteSpectra = [&](const std::vector<SpectrumLocator>& locators) { pasted = locators; };
  ASSERT_NE(DropHandlerOf(plot), nullptr);
  ASSERT_NE(DropHandlerOf(&librarianPlot), nullptr);

  // The checks inside run while the drag is under way, the only time when the transfer list and
  // the drag source are set. The same two are checked again afterwards, when both must be cleared.
  const bool dragged = DragCaption(*plot, [&] {
    EXPECT_EQ(SpectrumTransferList(1), std::vector<SpectrumLocator>{unknown->Locator});
    EXPECT_EQ(SpectrumDragDrop::DragSource(), plot);
    EXPECT_FALSE(DropHandlerOf(plot)->AcceptsDrop()) << "the search window's plots take no drops";
    EXPECT_FALSE(DropHandlerOf(frame->HitPlot())->AcceptsDrop());
    EXPECT_TRUE(DropSpectraOn(librarianPlot));
  });
  ASSERT_TRUE(dragged);
  EXPECT_EQ(pasted, std::vector<SpectrumLocator>{unknown->Locator});
  EXPECT_TRUE(SpectrumTransferList(1).empty());
  EXPECT_EQ(SpectrumDragDrop::DragSource(), nullptr);
  EXPECT_FALSE(plot->Range().zoomed) << "a press on the caption does not zoom";

  pasted.clear();
  // Now the plot that takes drops is itself the source. It must refuse although it has a callback
  // and the list is filled.
  ASSERT_TRUE(DragCaption(librarianPlot, [&] {
    EXPECT_EQ(SpectrumTransferList(1), std::vector<SpectrumLocator>{other->Locator});
    EXPECT_FALSE(DropHandlerOf(&librarianPlot)->AcceptsDrop()) << "not onto itself";
  }));
  EXPECT_TRUE(pasted.empty());
  librarianPlot.acceptsDrops = false;
  // The list is filled by hand with a spectrum from elsewhere, so that the refusal comes from the
  // switch and not from an empty list or from the plot being the source.
  SpectrumTransferList(1) = {unknown->Locator};
  EXPECT_FALSE(DropHandlerOf(&librarianPlot)->AcceptsDrop());
  // The transfer list is shared by the whole program; a locator left in it would show up in later
  // tests.
  ClearSpectrumTransferList(1);
}

// A rectangle dragged over a compare display of the window zooms the plots of both spectra:
// the unknown's (both tabs) take the upper window, the hit's the lower one, and a double
// click gives every pane its whole window back. A zoom of the unknown's plot stays and the
// displays draw with it.
TEST_F(LibrarySearchFrameTest, ACompareDisplayZoomReachesTheUnknownAndHitPlots) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const MspTestFile file = ReadMspForTests(ei);
  ASSERT_GE(file.spectra.size(), 4u);
  document_.unknown = NewSpectrumCopy(file.spectra[2]);
  document_.hitSpectrum = NewSpectrumCopy(file.spectra[3]);
  auto frame = MakeFrame();
  frame->RefreshUnknownPanes();
  frame->UnknownPane()->SelectTab(1);
  // The displays are brought up to date with the pair before a tab is chosen, as the drag below
  // needs a range to zoom in.
  frame->UpdateCompareDisplays();
  frame->ComparePane()->SelectTab(1);
  CCompareResultView* headToTail = frame->ComparePane()->View(CompareDisplay::HeadToTail);
  QCoreApplication::processEvents();
  ASSERT_TRUE(headToTail->HasPair());
  // Kept before any zoom, as the measure for how much narrower the zoomed window is.
  const PlotRange whole = frame->UnknownPlot()->Range();

  // Finds the plot area with the display's own layout function and font, so the drag starts inside
  // the plot and not on the caption, whatever the font size. The result is turned from edges into
  // a corner and a size.
  const auto plotRect = [](const CompareDisplayView& view) {
    MeasuringCanvas measure(view.screenFont);
    canvas::Rect caption, plot;
    CompareDisplayView::LayoutDisplay(measure.Canvas(), ToCanvasRect(view.viewport()->rect()), caption, plot);
    return QRect(plot.left, plot.top, plot.Width(), plot.Height());
  };
  const QRect plot = plotRect(*headToTail);
  // The rectangle runs from 30 to 60 percent of the width, so the zoomed m/z range is about 0.3 of
  // the whole one. The check against half leaves room for the margins of the plot.
  DragWithLeftButton(headToTail->viewport(), plot.topLeft() + QPoint(plot.width() * 3 / 10, plot.height() / 5),
                     plot.topLeft() + QPoint(plot.width() * 6 / 10, plot.height() * 6 / 10));
  const PlotRange upper = headToTail->FirstRange();
  ASSERT_TRUE(upper.zoomed);
  EXPECT_LT(upper.mzMax - upper.mzMin, (whole.mzMax - whole.mzMin) / 2);
  // Both plots of the unknown have to agree, or changing the tab would seem to undo the zoom.
  for (CSpectPlotView* first : {frame->UnknownPlot(), frame->UnknownSplitter()->Plot()}) {
    EXPECT_EQ(first->Range().mzMin, upper.mzMin);
    EXPECT_EQ(first->Range().mzMax, upper.mzMax);
    EXPECT_EQ(first->Range().intensityMax, upper.intensityMax);
    EXPECT_TRUE(first->Range().zoomed);
  }
  for (CSpectPlotView* hit : {frame->HitPlot(), frame->HitSplitter()->Plot()}) {
    EXPECT_EQ(hit->Range().mzMin, upper.mzMin) << "together: the hit takes the unknown's window";
    // The m/z window is common to both spectra, but the height is not: the hit takes it from the
    // lower half of the display.
    EXPECT_EQ(hit->Range().intensityMax, headToTail->SecondRange().intensityMax);
    EXPECT_TRUE(hit->Range().zoomed);
  }
  EXPECT_FALSE(frame->SpecListSplitter()->Plot()->Range().zoomed) << "not the spectrum display 1 shows";
  // A display on a hidden tab follows as well, so it shows the same window when it is chosen.
  EXPECT_EQ(frame->ComparePane()->View(CompareDisplay::Difference)->FirstRange().mzMin, upper.mzMin);

  QTest::mouseDClick(headToTail->viewport(), Qt::LeftButton, {}, plot.center());
  for (CSpectPlotView* pane : {frame->UnknownPlot(), frame->UnknownSplitter()->Plot(), frame->HitPlot()}) {
    EXPECT_FALSE(pane->Range().zoomed);
  }
  EXPECT_FALSE(headToTail->FirstRange().zoomed);

  // The unknown's own plot: its zoom is kept, and the displays draw with it.
  CSpectPlotView* unknown = frame->UnknownPlot();
  canvas::Rect caption, picture;
  unknown->LayoutPane(caption, picture);
  // The start and end lie well inside the picture, from a third to half its width, so the press
  // cannot be taken for one on the caption, which would start a drag of the spectrum.
  DragWithLeftButton(unknown->viewport(), QPoint(picture.left + picture.Width() / 3, picture.top + picture.Height() / 4),
                     QPoint(picture.left + picture.Width() / 2, picture.bottom - picture.Height() / 4));
  ASSERT_TRUE(unknown->Range().zoomed);
  // Between the two plots of one spectrum the whole range must match, not just its m/z limits.
  EXPECT_EQ(frame->UnknownSplitter()->Plot()->Range(), unknown->Range());
  EXPECT_EQ(headToTail->FirstRange().mzMin, unknown->Range().mzMin);
  EXPECT_TRUE(headToTail->FirstRange().zoomed);
}

}  // namespace

}  // namespace tolvan

namespace tolvan {
namespace {

// The histogram's libraries line takes the top of the view, wrapped to its width, and the bars
// the rest; a line taller than the view leaves no bars, and no line leaves the bars all.
TEST(HistogramAreas, TheLibrariesLineTakesTheTopAndTheBarsTheRest) {
  GuiTestApp();
  // Measures text without a window; the expected line counts come from the same canvas, so they
  // hold for whatever font the system supplies.
  MeasuringCanvas measure(canvas::FontSpec{});
  canvas::Canvas& c = measure.Canvas();
  const int line = c.Metrics().height;
  const std::string text = "mainref; 991 total spectra userlib; 12 total spectra";
  // A line count of -1 means that the number depends on the font and is not checked. The wrapped
  // case is just wide enough for the first library's text, which pushes the second one onto a
  // second line.
  const struct {
    const char* what;
    std::string text;
    canvas::Rect area;
    int lines;       // of the libraries line
    bool bars;       // whether bars have room
  } cases[] = {
      {"no line", "", {0, 0, 400, 200}, 0, true},
      {"one line", text, {0, 0, 2000, 200}, 1, true},
      {"wrapped", text, {0, 0, c.TextExtent("mainref; 991 total spectra").width + 4, 200}, 2, true},
      {"taller than the view", text, {0, 0, 60, line * 2}, -1, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const HistogramAreas areas = SplitHistogramRect(c, k.area, k.text);
    if (k.lines >= 0) {
      EXPECT_EQ(static_cast<int>(areas.libraryLines.size()), k.lines);
    }
    EXPECT_EQ(!areas.bars.IsEmpty(), k.bars);
    // Without text there is no gap either: the bars start at the very top.
    if (k.lines == 0) {
      EXPECT_EQ(areas.bars.top, k.area.top);
    }
    if (k.lines > 0) {
      // With a line height of 15, two lines end at 30 and the bars begin at 31. The one pixel
      // between them belongs to neither area.
      EXPECT_EQ(areas.libraries.bottom, k.area.top + k.lines * line);
      EXPECT_EQ(areas.bars.top, areas.libraries.bottom + 1);
      EXPECT_EQ(areas.bars.bottom, k.area.bottom);
    }
  }
}

}  // namespace
}  // namespace tolvan
