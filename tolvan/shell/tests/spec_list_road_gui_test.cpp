// The Spec List of the "Lib. Search" window on the user's road (offscreen, the real program on
// a library of public EI spectra): the row reached with a key is shown in every pane exactly
// as a click on it shows it, in the names list and in the structure grid; and a file imported
// twice through the automation lists each spectrum twice, where a click on the later copy
// highlights and shows that copy with its own hit list.

#include <QComboBox>
#include <QTest>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tolvan/base/command_line.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/shell/hand_over.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/views/ui/tabbed_wnd.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

std::string Shown(const SpectrumRef& spectrum) {
  return spectrum->Name + " #" + std::to_string(spectrum->Locator.id) + "/" + std::to_string(spectrum->Locator.library);
}

// Every pane of the window, one field each, so that a difference names its pane.
using PaneTexts = std::map<std::string, std::string>;

PaneTexts ShownPanes(LibrarySearchFrame& frame, const CMainFrame& main) {
  PaneTexts panes;
  std::string rows;
  for (const int row : frame.SpecListNames()->SelectedRows()) rows += std::to_string(row) + " ";
  panes["spec list highlight"] = rows;
  panes["spec list focus"] = std::to_string(frame.SpecListViews().CurrentEntry());
  panes["unknown tab"] = std::to_string(frame.UnknownPane()->CurrentTab());
  panes["unknown plot"] = Shown(frame.UnknownSplitter()->Plot()->Spectrum());
  panes["unknown text"] = frame.UnknownSplitter()->Text()->toPlainText().toStdString();
  panes["search spectrum plot"] = Shown(frame.UnknownPlot()->Spectrum());
  panes["spec list plot"] = Shown(frame.SpecListSplitter()->Plot()->Spectrum());
  panes["spec list text"] = frame.SpecListSplitter()->Text()->toPlainText().toStdString();
  std::string hits;
  for (int row = 0; row < frame.HitNames()->RowCount(); ++row) hits += frame.HitNames()->BuildRowText(row) + "\n";
  panes["hit list"] = hits;
  panes["hit list caption"] = frame.HitListTabs()->Caption().toStdString();
  panes["current hit"] = std::to_string(frame.GetCurrentHitRow());
  panes["hit plot"] = Shown(frame.HitSplitter()->Plot()->Spectrum());
  panes["hit text"] = frame.HitSplitter()->Text()->toPlainText().toStdString();
  const CCompareResultView* headToTail = frame.ComparePane()->View(CompareDisplay::HeadToTail);
  panes["compare"] = Shown(headToTail->First()) + " | " + Shown(headToTail->Second());
  panes["compare caption"] = frame.ComparePane()->Caption().toStdString();
  panes["history"] = std::to_string(frame.HistoryBox()->currentIndex());
  panes["title"] = frame.windowTitle().toStdString();
  panes["sheet title"] = main.Sheet(DocumentWindowKind::LibSearch)->windowTitle().toStdString();
  return panes;
}

void ClickRow(CSpecListNamesView* names, int row) {
  QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualRect(names->model()->index(row, 0)).center());
}

// The grid scrolled to the cell first, as the user scrolls to it.
void ClickCell(CSpecListStructsView* grid, int item) {
  grid->EnsureVisible(item);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->GetItemRect(item).center());
}

class SpecListRoad : public RoadFixture {
 protected:
  // The file of the first `count` public EI spectra, all in the main library.
  fs::path WriteFirstSpectra(size_t count, const std::vector<std::string>& names = {}) {
    const RecordsHead first = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), count);
    EXPECT_EQ(first.names.size(), count);
    const fs::path file = dir_ / "unknowns.msp";
    testing_support::WriteTextFile(file, names.empty() ? first.text : WithNames(first.text, names));
    return file;
  }

  // "tolvan /PAR=2" while the program runs: the request names `file`, whose spectra go in
  // front of the Spec List.
  void AppendThroughAutomation(CTolvanApp& app, const fs::path& file) {
    testing_support::WriteTextFile(work_ / "AUTOIMP.MSD", "request.txt\r\n");
    testing_support::WriteTextFile(work_ / "request.txt", file.string() + " APPEND\r\n");
    const std::vector<std::string> args = {"/PAR=2"};
    for (const platform::InstanceMessage& message : BuildHandOver(ReadCommandLineSwitches(args))) {
      DispatchHandOver(message, app);
    }
  }
};

// Down, Up, Page Down, Page Up, End and Home in the names list, and the arrow and page keys,
// End and Home in the grid: each shows the row it reaches with that row's spectrum, text, hit
// list and title, exactly as a click on that row shows it. With Shift the rows passed stay
// selected.
TEST_F(SpecListRoad, EveryKeyThatMovesTheHighlightShowsItsRowAsAClickDoes) {
  const fs::path file = WriteFirstSpectra(8);
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  const LibrarySearchDocument& document = frame->Document();
  const SpecListModel& list = document.specList;
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(file.string()), 8);
  std::set<std::string> names;
  for (int i = 0; i < list.size(); ++i) names.insert(list.GetDisplayName(i));
  ASSERT_EQ(names.size(), 8u) << "eight spectra the panes tell apart";
  CSpecListNamesView* rows = frame->SpecListNames();
  rows->SelectAllRows();
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kLibrarySearch));
  ASSERT_EQ(frame->HistoryBox()->count(), 8) << "each spectrum has its own hit list";

  struct Move {
    const char* label;
    Qt::Key key;
  };
  // After each key, the same row is clicked from another: the panes must not differ.
  const auto checkMoves = [&](QWidget* view, const std::vector<Move>& moves, const std::function<int()>& current,
                              const std::function<void(int)>& click) {
    for (const Move& move : moves) {
      SCOPED_TRACE(move.label);
      const int before = current();
      QTest::keyClick(view, move.key);
      const int reached = current();
      ASSERT_NE(reached, before) << "the key moves the highlight";
      ASSERT_GE(reached, 0);
      const PaneTexts byKey = ShownPanes(*frame, *tolvan.Main());
      EXPECT_EQ(document.unknown->Name, list.GetDisplayName(reached)) << "the row reached is the one shown";
      EXPECT_EQ(document.hitList.query->Name, list.GetDisplayName(reached)) << "with its own hit list";
      click(reached == 0 ? 1 : 0);
      click(reached);
      EXPECT_EQ(byKey, ShownPanes(*frame, *tolvan.Main()));
    }
  };

  ClickRow(rows, 1);
  rows->setFocus();
  checkMoves(rows,
             {{"Down", Qt::Key_Down},
              {"Up", Qt::Key_Up},
              {"Page Down", Qt::Key_PageDown},
              {"Page Up", Qt::Key_PageUp},
              {"End", Qt::Key_End},
              {"Home", Qt::Key_Home}},
             [rows] { return rows->FocusedRow(); }, [rows](int row) { ClickRow(rows, row); });
  // Shift+Down takes the next row into the selection and shows it; the rows selected stay.
  ClickRow(rows, 1);
  QTest::keyClick(rows, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(rows->SelectedRows(), (std::vector<int>{1, 2}));
  EXPECT_EQ(document.unknown->Name, list.GetDisplayName(2));

  frame->SpecListTabs()->SelectTab(1);
  CSpecListStructsView* grid = frame->SpecListStructs();
  ASSERT_TRUE(grid->isVisible());
  ClickCell(grid, 1);
  grid->setFocus();
  checkMoves(grid,
             {{"Right", Qt::Key_Right},
              {"Left", Qt::Key_Left},
              {"Down", Qt::Key_Down},
              {"Up", Qt::Key_Up},
              {"End", Qt::Key_End},
              {"Page Up", Qt::Key_PageUp},
              {"Page Down", Qt::Key_PageDown},
              {"Home", Qt::Key_Home}},
             [grid] { return grid->GetCurrentItem(); }, [grid](int item) { ClickCell(grid, item); });
  EXPECT_TRUE(messages_.messages.empty());
}

// The same three unknowns sent twice through "/PAR=2" with APPEND: six rows, each spectrum
// twice, every one searched. A click on a row of the older copies highlights that row and
// shows it with the hit list it was searched with, in the names list and in the grid, and
// the keys go on from it.
TEST_F(SpecListRoad, AClickOnTheLaterCopyOfASpectrumListedTwiceShowsThatCopy) {
  platform::Profile(Ini()).WriteString("Search Options", "Automatic", "1");
  const fs::path file = WriteFirstSpectra(3, {"Unknown 1", "Unknown 2", "Unknown 3"});
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  AppendThroughAutomation(tolvan.app, file);
  AppendThroughAutomation(tolvan.app, file);
  const LibrarySearchDocument& document = frame->Document();
  const SpecListModel& list = document.specList;
  ASSERT_EQ(list.size(), 6);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(list.GetDisplayName(i), list.GetDisplayName(i + 3));
  ASSERT_EQ(frame->HistoryBox()->count(), 6) << "both copies were searched";
  CSpecListNamesView* rows = frame->SpecListNames();
  CSpecListStructsView* grid = frame->SpecListStructs();

  // Row 5 (index 4) is the older "Unknown 2"; row 2 (index 1) holds the same spectrum.
  const auto expectShown = [&](int index) {
    EXPECT_EQ(rows->SelectedRows(), std::vector<int>{index});
    EXPECT_EQ(frame->SpecListViews().CurrentEntry(), index);
    EXPECT_EQ(document.specListSpectrum->Locator, list.GetLocator(index));
    EXPECT_EQ(document.unknown->Name, list.GetDisplayName(index));
    EXPECT_TRUE(SameSpectrum(document.hitList.query->Locator, list.GetLocator(index))) << "its own hit list";
    EXPECT_NE(frame->UnknownPane()->CurrentTab(), 2) << "shown as the unknown of its hit list";
    EXPECT_EQ(Shown(frame->UnknownSplitter()->Plot()->Spectrum()), Shown(document.hitList.query));
    EXPECT_FALSE(frame->ComparePane()->Caption().isEmpty());
  };
  ClickRow(rows, 4);
  {
    SCOPED_TRACE("a click on row 5");
    expectShown(4);
  }
  ClickRow(rows, 1);
  {
    SCOPED_TRACE("a click on row 2, the newer copy of the spectrum on show");
    expectShown(1);
  }
  rows->setFocus();
  QTest::keyClick(rows, Qt::Key_End);
  {
    SCOPED_TRACE("End to row 6, the older Unknown 3");
    expectShown(5);
  }
  QTest::keyClick(rows, Qt::Key_Up);
  {
    SCOPED_TRACE("Up to row 5 again");
    expectShown(4);
  }

  frame->SpecListTabs()->SelectTab(1);
  ASSERT_TRUE(grid->isVisible());
  ClickCell(grid, 5);
  {
    SCOPED_TRACE("a click on cell 6 of the grid, the older Unknown 3");
    EXPECT_EQ(grid->GetCurrentItem(), 5);
    EXPECT_TRUE(grid->Grid().items.IsSelected(5));
    EXPECT_FALSE(grid->Grid().items.IsSelected(2)) << "not the newer copy";
    EXPECT_EQ(document.specListSpectrum->Locator, list.GetLocator(5));
    EXPECT_TRUE(SameSpectrum(document.hitList.query->Locator, list.GetLocator(5)));
  }
  frame->SpecListTabs()->SelectTab(0);
  EXPECT_EQ(rows->SelectedRows(), std::vector<int>{5}) << "the names list takes the grid's row";
  EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace

}  // namespace tolvan
