// The Names window offscreen over the real library: what the timer fetches for what was
// typed, the keys the name edit takes and passes on, the paste filter, "Clear", the library
// switch that offers to build the names files, fast typing against the real timer, and the
// panes' layout that the window saves and opens again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cctype>
#include <ctime>

#include "common/canvas/recording_canvas.h"
#include "common/name_codec.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/names_window/ui/name_edit.h"
#include "tolvan/names_window/ui/names_frame.h"
#include "tolvan/names_window/ui/names_list_view.h"
#include "tolvan/names_window/ui/names_strip_view.h"
#include "tolvan/names_window/tests/names_test_library.h"
#include "tolvan/other_search/ui/list_spectrum_panes.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/modal_answer.h"
#include "tolvan/views/ui/tabbed_wnd.h"

namespace tolvan {
namespace {

using names_testing::NamesLibraryTest;

// The upper-case letters and digits of a name: what the letters-and-digits order compares.
std::string Key(const std::string& name) {
  std::string key;
  for (unsigned char c : name) {
    if (std::isalnum(c)) key.push_back(static_cast<char>(std::toupper(c)));
  }
  return key;
}

class NamesWindow : public NamesLibraryTest {
 protected:
  void SetUp() override {
    GuiTestApp();
    NamesLibraryTest::SetUp();
    if (IsSkipped()) return;
    document_ = std::make_unique<NamesDocument>(context_);
    frame_ = std::make_unique<NamesFrame>(*document_, layout_);
    frame_->resize(1000, 700);
    frame_->show();
    frame_->SetTypingTimer(false);  // the tests tick by hand unless they test the timer
    frame_->OnNewDocument();
    frame_->activateWindow();
    frame_->NameEdit()->setFocus();
  }
  void TearDown() override {
    frame_.reset();
    document_.reset();
    NamesLibraryTest::TearDown();
  }

  std::string ShownName(int row) const { return DecodeNameCodes(GetNameListName(row, context_)); }
  int Top() const { return frame_->NamesList()->Pager().Top(); }
  int Selected() const { return frame_->NamesList()->Pager().Selection(); }
  int32_t TopPlace() const { return context_.nameList.page[static_cast<size_t>(Top())].listIndex; }
  void Type(const char* keys) { QTest::keyClicks(frame_->NameEdit(), QString::fromLatin1(keys)); }

  IncrementalSearchLayout layout_;
  std::unique_ptr<NamesDocument> document_;
  std::unique_ptr<NamesFrame> frame_;
};

TEST_F(NamesWindow, StartsOnTheMainLibraryAtTheTypedText) {
  EXPECT_EQ(frame_->LibraryBox()->currentText().toUpper(), "BASEREF");
  EXPECT_EQ(frame_->LibraryBox()->count(), 2);  // BASEREF, then the user library
  ASSERT_GT(GetNameListCount(context_), 1);
  EXPECT_EQ(TopPlace(), 0);
  EXPECT_EQ(Selected(), 0);  // the list's first name: nothing typed comes before it
  EXPECT_FALSE(frame_->Document().current.IsSharedEmpty());  // "Auto Display" shows its spectrum
}

TEST_F(NamesWindow, LettersTypedWithinOneTickCostOneFetch) {
  Type("caff");
  EXPECT_EQ(frame_->NameEdit()->text(), "CAFF");
  EXPECT_EQ(frame_->TickFetches(), 0);  // nothing until the timer looks
  frame_->TypingTick();
  EXPECT_EQ(frame_->TickFetches(), 1);
  ASSERT_GT(GetNameListCount(context_), 1);
  EXPECT_GE(Key(ShownName(0)), "CAFF");
  EXPECT_EQ(Key(ShownName(0)).rfind("CAFF", 0), 0u) << ShownName(0);
  EXPECT_EQ(Selected(), 0);
  frame_->TypingTick();  // nothing typed since
  EXPECT_EQ(frame_->TickFetches(), 1);
  // The edit keeps its text until a move selects another name.
  EXPECT_EQ(frame_->NameEdit()->text(), "CAFF");
}

// While a print preview is open over the program the typing timer leaves the edit alone;
// what was typed is fetched at the first tick after it closed.
TEST_F(NamesWindow, TheTypingTimerWaitsWhileAPrintPreviewIsOpen) {
  Type("caff");
  int fetchesDuringPreview = -1;
  WhenModal([this, &fetchesDuringPreview](QWidget* modal) {
    frame_->TypingTick();
    fetchesDuringPreview = frame_->TickFetches();
    modal->close();
  });
  QMenu menu;
  FillPlotMenu(*frame_->PlotText()->Plot(), menu);
  QAction* preview = nullptr;
  for (QAction* action : menu.actions()) {
    if (action->text() == QStringLiteral("Print Pre&view")) preview = action;
  }
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->isEnabled()) << "the Names window shows the first name's spectrum";
  preview->trigger();
  EXPECT_EQ(fetchesDuringPreview, 0);
  frame_->TypingTick();
  EXPECT_EQ(frame_->TickFetches(), 1);
}

TEST_F(NamesWindow, AWholeNameTypedSelectsThatNameAndShowsItsSpectrum) {
  // Each is followed in the list by another compound (BROMOBENZENE by BROMOCHLOROMETHANE):
  // the typed name is selected, not the next.
  for (const char* name : {"BROMOBENZENE", "CAFFEINE", "NAPHTHALENE"}) {
    frame_->NameEdit()->clear();
    Type(name);
    frame_->TypingTick();
    QCoreApplication::processEvents();  // the spectrum follows once the keys are in
    ASSERT_GT(GetNameListCount(context_), 1) << name;
    ASSERT_GE(Selected(), 0) << name;
    EXPECT_EQ(Key(ShownName(Selected())), name);
    ASSERT_FALSE(frame_->Document().current.IsSharedEmpty()) << name;
    EXPECT_EQ(Key(frame_->Document().current->Name), name);
  }
}

TEST_F(NamesWindow, TheEditTakesOnlyWhatTheModeAllows) {
  struct Case {
    bool alpha;
    const char* typed;
    const char* kept;
  };
  for (const Case c : {Case{false, "2-ab,c 9", "2ABC9"}, Case{true, "2-ab,c 9", "ABC"}}) {
    frame_->NameEdit()->clear();
    if (frame_->NameEdit()->Alpha() != c.alpha) frame_->ToggleAlpha();
    frame_->NameEdit()->clear();
    Type(c.typed);
    EXPECT_EQ(frame_->NameEdit()->text().toStdString(), c.kept);
  }
  // Ctrl+C and Ctrl+X change nothing; at most 18 characters.
  frame_->NameEdit()->selectAll();
  QTest::keyClick(frame_->NameEdit(), Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(frame_->NameEdit()->text(), "ABC");
  Type("defghijklmnopqrstuvwxyz");
  EXPECT_EQ(frame_->NameEdit()->text().size(), 18);
}

TEST_F(NamesWindow, PasteKeepsLettersOfTheMode) {
  frame_->NameEdit()->clear();
  QApplication::clipboard()->setText("2-Methyl-1,3 propane diol");
  QTest::keyClick(frame_->NameEdit(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(frame_->NameEdit()->text(), "2METHYL13PROPANEDI");  // letters and digits, cut at 18
  EXPECT_TRUE(frame_->NameEdit()->isModified());
  frame_->ToggleAlpha();
  frame_->NameEdit()->clear();
  frame_->OnCommand(names::kPaste);
  EXPECT_EQ(frame_->NameEdit()->text(), "METHYLPROPANEDIOL");
  QApplication::clipboard()->clear();
  frame_->NameEdit()->clear();
  frame_->OnCommand(names::kPaste);  // nothing on the clipboard: nothing changes
  EXPECT_EQ(frame_->NameEdit()->text(), "");
}

TEST_F(NamesWindow, ListKeysInTheEditMoveTheListAndCopyTheKey) {
  Type("benz");
  frame_->TypingTick();
  const int32_t first = TopPlace();
  const int rows = frame_->NamesList()->VisibleRows();
  ASSERT_GT(rows, 3);
  QTest::keyClick(frame_->NameEdit(), Qt::Key_PageDown);
  EXPECT_EQ(TopPlace(), first + rows);
  // The selected name's key went into the edit, without a fetch at the next tick.
  EXPECT_EQ(frame_->NameEdit()->text().toStdString(), GetNameListKey(Selected(), context_).substr(0, kNameEditLimit));
  EXPECT_FALSE(frame_->NameEdit()->isModified());
  const int fetches = frame_->TickFetches();
  frame_->TypingTick();
  EXPECT_EQ(frame_->TickFetches(), fetches);
  // The spectrum follows when the key goes up.
  EXPECT_EQ(frame_->Document().current->Locator.id, context_.nameList.page[static_cast<size_t>(Selected())].id);
  QTest::keyClick(frame_->NameEdit(), Qt::Key_Down);
  EXPECT_EQ(frame_->Document().current->Locator.id, context_.nameList.page[static_cast<size_t>(Selected())].id);
  // The wheel: one row per notch, whatever the delta.
  const int32_t before = TopPlace();
  QWheelEvent wheel(QPointF(5, 5), frame_->NamesList()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -360),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(frame_->NamesList(), &wheel);
  EXPECT_EQ(TopPlace(), before + 1);
  // The scroll bar covers the whole list.
  EXPECT_EQ(frame_->NamesList()->ScrollBar()->maximum(),
            GetNameListLastPosition(context_) - frame_->NamesList()->ScrollBar()->pageStep() + 1);
  EXPECT_EQ(frame_->NamesList()->ScrollBar()->value(), TopPlace());
}

// The "Structures" tab shows the same names page as a grid: it opens on the entry the list
// was on, the list keys typed in the edit move its cells (a grid row for Up and Down, a
// screen for Page Down), each move puts the key into the edit and the spectrum follows; going
// right through the page's end fetches the next page and every step moves one name on.
TEST_F(NamesWindow, TheStructuresTabMovesCellByCellThroughTheWholeList) {
  Type("benz");
  frame_->TypingTick();
  const int listed = Selected();
  ASSERT_GE(listed, 0);
  frame_->ListsPane()->SelectTab(1);
  CIncrementalStructsView* strip = frame_->NamesStrip();
  ASSERT_TRUE(strip->isVisible());
  const NamesStripPager& pager = strip->Pager();
  const auto place = [&](int entry) { return context_.nameList.page[static_cast<size_t>(entry)].listIndex; };
  ASSERT_EQ(pager.Current(), listed);
  const GridShape grid = pager.Grid();
  ASSERT_GT(grid.columns, 1);
  ASSERT_GT(grid.rows, 1);
  EXPECT_LE(grid.Page(), 100);

  // The cell shows the entry's name above its picture; the tooltip is the name.
  const std::string name = DecodeNameCodes(GetNameListName(pager.Current(), context_));
  EXPECT_EQ(strip->GetItemTooltip(pager.Current()).toStdString(), name);
  canvas::RecordingCanvas c;
  strip->DrawItem(c, pager.Current(), {0, 0, 300, 300}, true);
  const std::vector<std::string> texts = c.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(name.rfind(texts.front().substr(0, std::min<size_t>(8, texts.front().size())), 0), 0u) << texts.front();

  int32_t before = place(pager.Current());
  QTest::keyClick(frame_->NameEdit(), Qt::Key_Down);
  EXPECT_EQ(place(pager.Current()), before + grid.columns);
  EXPECT_EQ(frame_->NameEdit()->text().toStdString(),
            GetNameListKey(pager.Current(), context_).substr(0, kNameEditLimit));
  EXPECT_EQ(frame_->Document().current->Locator.id, context_.nameList.page[static_cast<size_t>(pager.Current())].id);
  const int32_t top = place(pager.Top());
  QTest::keyClick(frame_->NameEdit(), Qt::Key_PageDown);
  EXPECT_EQ(place(pager.Top()), top + grid.Page());

  // Right, through at least one page fetch: each press moves one name on, or (once at the
  // page's end) keeps the name while the next page comes.
  const int steps = GetNameListCount(context_) + 10;
  int kept = 0;
  before = place(pager.Current());
  const int32_t start = before;
  for (int k = 0; k < steps; ++k) {
    QTest::keyPress(strip, Qt::Key_Right);
    const int32_t now = place(pager.Current());
    ASSERT_TRUE(now == before || now == before + 1) << before << " -> " << now;
    kept += now == before ? 1 : 0;
    before = now;
  }
  EXPECT_GE(kept, 1) << "the walk crossed a page's end";
  EXPECT_LE(kept, 2);
  EXPECT_EQ(before, start + steps - kept);
  QTest::keyRelease(strip, Qt::Key_Right);
  EXPECT_EQ(frame_->Document().current->Locator.id, context_.nameList.page[static_cast<size_t>(pager.Current())].id);

  // The names tab opens on the entry the strip left.
  const int32_t last = place(pager.Current());
  frame_->ListsPane()->SelectTab(0);
  EXPECT_EQ(place(Selected()), last);
  EXPECT_EQ(frame_->CurrentEntry(), Selected());
}

// Keeps the last status text; the fetches see no typing meanwhile.
class StatusTextHooks : public EngineUiHooks {
 public:
  StatusTextHooks() { SetEngineUiHooks(this); }
  ~StatusTextHooks() override { SetEngineUiHooks(nullptr); }
  void PumpPaintEvents() override {}
  void ShowStatusText(const std::string& utf8) override { status = utf8; }
  intptr_t CreateProgressWindow(const std::string&, int, int, bool) override { return 0; }
  bool IsProgressCancelled(intptr_t) override { return false; }
  void SetProgressPosition(intptr_t, int) override {}
  void SetProgressLine3(intptr_t, const std::string&) override {}
  void PumpEditKeyEvents(intptr_t) override {}
  bool IsEditModified(intptr_t) override { return false; }
  std::string TakeEditText(intptr_t) override { return {}; }
  std::string status;
};

TEST_F(NamesWindow, AMoveOfTheListClearsTheStatusTextOfTheTyping) {
  StatusTextHooks hooks;
  Type("benz");
  frame_->TypingTick();
  hooks.ShowStatusText("BENZ");  // what the engine reports while it looks for the typed text
  QTest::keyClick(frame_->NameEdit(), Qt::Key_Down);
  EXPECT_EQ(hooks.status, "") << "the list no longer shows what was typed";
  hooks.ShowStatusText("BENZ");
  QTest::keyClick(frame_->NameEdit(), Qt::Key_PageDown);
  EXPECT_EQ(hooks.status, "");
}

TEST_F(NamesWindow, TheShownSpectrumGoesToSearchesExportSpecListAndStructureCommands) {
  using namespace names;
  // Without the program's services the commands are off.
  for (const unsigned id : {kExportSelected, kSendToSpecList, kSendToCompareList, kLibrarySearch, kStructureSimilaritySearch}) {
    EXPECT_FALSE(frame_->IsCommandEnabled(id).value()) << id;
  }
  EXPECT_FALSE(frame_->IsCommandEnabled(kCopyStructure).has_value());

  std::vector<std::pair<std::vector<SpectrumLocator>, int>> searched;
  std::vector<std::vector<SpectrumLocator>> exported, listed, compared;
  std::vector<std::pair<unsigned, const Spectrum*>> sent;
  frame_->runSearch = [&](const std::vector<SpectrumLocator>& l, int type) { searched.emplace_back(l, type); };
  frame_->exportSpectra = [&](const std::vector<SpectrumLocator>& l) { exported.push_back(l); };
  frame_->addToSpecList = [&](const std::vector<SpectrumLocator>& l) { listed.push_back(l); };
  frame_->sendToCompareList = [&](const std::vector<SpectrumLocator>& l) { compared.push_back(l); };
  frame_->spectrumCommandEnabled = [](unsigned id, const Spectrum* current) -> std::optional<bool> {
    if (id != kCopyStructure) return std::nullopt;
    return current != nullptr;
  };
  frame_->spectrumCommand = [&](unsigned id, const Spectrum* current) {
    sent.emplace_back(id, current);
    return true;
  };

  Type("caff");
  frame_->TypingTick();
  QTest::keyClick(frame_->NameEdit(), Qt::Key_Down);
  const int32_t shownId = context_.nameList.page[static_cast<size_t>(Selected())].id;
  const SpectrumLocator shown = frame_->Document().current->Locator;
  ASSERT_EQ(shown.id, shownId);

  context_.libraries.SetSelectionFromNames({}, kSearchLibrarySpectrum);
  EXPECT_FALSE(frame_->IsCommandEnabled(kLibrarySearch).value()) << "no library chosen for the search";
  context_.libraries.SetSelectionFromNames({"BASEREF"}, kSearchLibrarySpectrum);
  ASSERT_TRUE(frame_->OnCommand(kLibrarySearch));
  ASSERT_TRUE(frame_->OnCommand(kExportSelected));
  ASSERT_TRUE(frame_->OnCommand(kSendToSpecList));
  ASSERT_TRUE(frame_->OnCommand(kSendToCompareList));
  ASSERT_TRUE(frame_->OnCommand(kCopyStructure));

  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0].second, kSearchLibrarySpectrum);
  ASSERT_EQ(searched[0].first.size(), 1u);
  EXPECT_EQ(searched[0].first[0].id, shownId);
  ASSERT_EQ(exported.size(), 1u);
  ASSERT_EQ(exported[0].size(), 1u);
  EXPECT_EQ(exported[0][0].id, shownId) << "the selected entry";
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0][0].id, shownId);
  ASSERT_EQ(compared.size(), 1u);
  EXPECT_EQ(compared[0], std::vector<SpectrumLocator>{shown});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, kCopyStructure);
  EXPECT_EQ(sent[0].second, &frame_->Document().current.get());
}

TEST_F(NamesWindow, ClearLeavesThePageUntilANewLetter) {
  Type("zz");
  frame_->TypingTick();
  const int32_t shown = TopPlace();
  frame_->ClearText();
  EXPECT_EQ(frame_->NameEdit()->text(), "");
  frame_->TypingTick();
  EXPECT_EQ(TopPlace(), shown);
  Type("a");
  frame_->TypingTick();
  EXPECT_LT(TopPlace(), shown);
}

TEST_F(NamesWindow, ALibraryWithoutNamesFilesIsBuiltOnlyWhenTheUserAgrees) {
  Type("benz");
  frame_->TypingTick();
  const int32_t shown = TopPlace();
  int asked = 0;
  frame_->confirmBuildNameFiles = [&](const std::string& library) {
    ++asked;
    EXPECT_EQ(library, "mine");
    return asked > 1;  // Cancel first, then OK
  };
  const int mine = frame_->LibraryBox()->findText("mine");
  ASSERT_GE(mine, 0);
  frame_->LibraryBox()->setCurrentIndex(mine);
  frame_->ChooseLibrary(mine);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(frame_->LibraryBox()->currentText().toUpper(), "BASEREF");  // the previous library stays
  EXPECT_EQ(QString::fromStdString(context_.nameList.libraryName).toUpper(), "BASEREF");
  EXPECT_EQ(TopPlace(), shown);
  frame_->LibraryBox()->setCurrentIndex(mine);
  frame_->ChooseLibrary(mine);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(HasNameSearchFiles(context_, "mine"));
  EXPECT_EQ(context_.nameList.libraryName, "mine");
  EXPECT_EQ(GetNameListLastPosition(context_), 39);
  EXPECT_TRUE(frame_->ReplicateBox()->count() == 0);  // a user library has no replicate box
}

// A key every 20 ms against the real 500 ms timer: the window never works for more than
// 50 ms without coming back to its event loop (the thread's own time between two beats of
// a 2 ms timer, so that a busy machine's scheduling does not count), and once typing stops
// the page shown is the page of the last text.
TEST_F(NamesWindow, FastTypingNeverBlocksAndEndsOnTheLatestText) {
  frame_->SetTypingTimer(true);
  ASSERT_TRUE(frame_->TypingTimerRunning());
  const auto threadMs = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  };
  const QString text = "phenylaceticacid";
  // The longest of the window's stretches of work while the text is typed three times.
  const auto typeAndTimeLongestWork = [&] {
    double lastBeat = threadMs(), longestGap = 0;
    QTimer beat;
    beat.setInterval(2);
    QObject::connect(&beat, &QTimer::timeout, [&] {
      const double now = threadMs();
      longestGap = std::max(longestGap, now - lastBeat);
      lastBeat = now;
    });
    lastBeat = threadMs();
    beat.start();
    for (int round = 0; round < 3; ++round) {
      frame_->NameEdit()->clear();
      for (const QChar c : text) {
        QTest::keyClick(frame_->NameEdit(), c.toLatin1());
        QTest::qWait(20);
      }
    }
    QTest::qWait(2 * names::kTypingPeriodMs);
    beat.stop();
    return longestGap;
  };
  // The sanitizers make every step several times slower; the bound holds for the program.
#if defined(TOLVAN_SANITIZED)
  constexpr double kLongestWorkMs = 250;
#else
  constexpr double kLongestWorkMs = 50;
#endif
  // A window that blocks does so every time; one stretch over the bound can be the machine's
  // (sanitized tests running side by side slow a stretch's own processor time too: 23-28 ms
  // alone, 83 ms beside the others, 289 and 313 ms once each), so the typing is timed again.
  double longestGap = typeAndTimeLongestWork();
  if (longestGap > kLongestWorkMs) longestGap = typeAndTimeLongestWork();
  EXPECT_LE(longestGap, kLongestWorkMs) << "the window worked " << longestGap << " ms without answering";
  // Typing lasts at least 960 ms, so at least one tick falls while it goes on and one after
  // it ends; how many more depends on where the timer's phase falls. Bursts cost one fetch per
  // tick, not per key, whether the text was typed once or twice.
  EXPECT_GE(frame_->TickFetches(), 2);
  EXPECT_LT(frame_->TickFetches(), 3 * text.size());
  const std::string typed = text.toUpper().toStdString();
  ASSERT_GT(GetNameListCount(context_), 1);
  EXPECT_GE(Key(ShownName(0)), typed);
  if (Top() > 0) {
    EXPECT_LT(Key(ShownName(Top() - 1)), typed);
  }
  EXPECT_EQ(frame_->NameEdit()->text().toStdString(), typed);
}

// What "Change Layout", the splitters and the tabs leave is what the window saves, and a
// window opened on that saved layout shows it again; a layout never saved keeps the
// arrangement and gives the names a third and the plot half the spectrum pane.
TEST_F(NamesWindow, ItsSavedLayoutOpensAgainAndAnUnsavedOneGetsTheDefaultShares) {
  frame_->ChangeLayout();  // the names above the spectrum
  frame_->ListsPane()->SelectTab(1);
  SetFirstPaneFraction(*frame_->Splitter(), 0.4);
  frame_->PlotText()->SetPlotTextLayout(0.3, true);
  IncrementalSearchLayout saved;
  frame_->GetLayout(saved);
  EXPECT_EQ(saved.arrangement, 2);
  EXPECT_EQ(saved.listTab, 1);
  EXPECT_EQ(saved.spectrumTab, 0);
  EXPECT_NEAR(saved.splitter, 0.4, 0.02);
  EXPECT_NEAR(saved.plotSplitter, 0.3, 0.02);
  EXPECT_TRUE(saved.plotSplitterVertical);

  const auto reopen = [this](IncrementalSearchLayout& layout) {
    NamesFrame frame(*document_, layout);
    frame.resize(1000, 700);
    frame.show();
    IncrementalSearchLayout shown;
    frame.GetLayout(shown);
    return shown;
  };
  saved.placement.length = WindowPlacement::kValidLength;
  const IncrementalSearchLayout again = reopen(saved);
  EXPECT_EQ(again.arrangement, 2);
  EXPECT_EQ(again.listTab, 1);
  EXPECT_NEAR(again.splitter, 0.4, 0.02);
  EXPECT_NEAR(again.plotSplitter, 0.3, 0.02);
  EXPECT_TRUE(again.plotSplitterVertical);

  IncrementalSearchLayout unsaved = saved;
  unsaved.placement = WindowPlacement{};
  const IncrementalSearchLayout fresh = reopen(unsaved);
  EXPECT_EQ(fresh.arrangement, 1);
  EXPECT_EQ(fresh.listTab, 0);
  EXPECT_NEAR(fresh.splitter, 1.0 / 3, 0.02);
  EXPECT_NEAR(fresh.plotSplitter, 0.5, 0.02);
  EXPECT_FALSE(fresh.plotSplitterVertical);
}

}  // namespace
}  // namespace tolvan
