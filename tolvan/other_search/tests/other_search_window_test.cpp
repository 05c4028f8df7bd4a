// The "Other Search" window offscreen on a connection to the real engine (a main library of
// 50 public EI spectra with registry numbers 500 and up), the runners' dialogs answered by a
// script: every mode goes to its runner, a result becomes the hit list, a hit-list file and
// a history entry, the titles, the mode box and menu, the registry-number hand-over, the
// history read back by a new window, and the three arrangements.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/name_codec.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_views_tabs_wnd.h"
#include "tolvan/options_sheet/ui/search_summary_sheet.h"
#include "tolvan/other_search/ui/identifier_search_dialog.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/spectrum_dialogs/ui/print_report_dialog.h"
#include "tolvan/search_windows/engine_hit_list_services.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/modal_answer.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;

class ScriptedDialogs : public OtherSearchDialogs {
 public:
  std::deque<bool> sheets;
  std::deque<std::optional<IdentifierInput>> answers;
  std::vector<int32_t> asked;  // the search types whose sheet or dialog opened
  bool EditSearchOptions(SearchContext&, int32_t type) override {
    asked.push_back(type);
    if (sheets.empty()) return false;
    const bool ok = sheets.front();
    sheets.pop_front();
    return ok;
  }
  std::optional<IdentifierInput> AskIdentifier(int32_t type, const std::string&) override {
    asked.push_back(type);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void SearchRunning(bool) override {}
};

class OtherSearchWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTestApp();
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    fs::create_directories(work_);
    auto sample = tolvan32::testing::ReadMspSample(*msp, 50);
    ASSERT_EQ(sample.size(), 50u);
    for (size_t i = 0; i < sample.size(); ++i) sample[i].registryNumber = 500 + static_cast<int32_t>(i);
    mw_ = sample[3].nominalMW;
    ASSERT_TRUE(WriteTestLibrary(libs_ / "BASEREF", tolvan32::LibraryKind::kMain, sample));
    ASSERT_NO_FATAL_FAILURE(WriteMoreLibraries(sample));
    ASSERT_TRUE(OpenTestSearchContext(context_, work_, libs_));
    open_ = true;
    for (int type : {kSearchIdNumber, kSearchNominalMw, kSearchSequential, kSearchCas, kSearchRegistryNumber}) {
      context_.libraries.SetSelectionFromNames({"BASEREF"}, type);
    }
    services_ = std::make_unique<EngineHitListServices>(context_.libraries, context_.settings.riSearch, work_);
    Open();
  }
  // Libraries a test needs beside BASEREF, written before the context opens.
  virtual void WriteMoreLibraries(const std::vector<tolvan32::StoredSpectrum>&) {}
  void TearDown() override {
    frame_.reset();
    document_.reset();
    services_.reset();
    if (open_) CloseSearchContext(context_);
  }
  // A window as the program opens it: its document reads the history.
  void Open() {
    frame_.reset();
    document_ = std::make_unique<OtherSearchDocument>(context_, *services_);
    document_->OnNewDocument(true);
    frame_ = std::make_unique<OtherSearchFrame>(*document_, layout_, &dialogs_);
    frame_->resize(900, 600);
  }
  bool Said(const std::string& text) const {
    for (const MessageBoxRequest& m : messages_.messages) {
      if (m.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  testing_support::TempDir dir_;
  fs::path work_ = dir_ / "work";
  fs::path libs_ = dir_ / "libs";
  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  SearchContext context_;
  bool open_ = false;
  int32_t mw_ = 0;
  std::unique_ptr<EngineHitListServices> services_;
  OtherSearchLayout layout_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<OtherSearchDocument> document_;
  std::unique_ptr<OtherSearchFrame> frame_;
};

TEST_F(OtherSearchWindow, AnIdSearchFillsHitListHistoryAndSpectrum) {
  EXPECT_EQ(document_->title, "Other Search");  // no history yet
  dialogs_.answers = {IdentifierInput{"5-7", 5, 7}};
  frame_->OnCommand(32772);  // Search menu: ID Number
  EXPECT_EQ(frame_->ModeBox()->currentText(), "ID Number");
  ASSERT_EQ(document_->hitList.rows, 3);
  EXPECT_EQ(document_->hitList.searchType, kSearchIdNumber);
  EXPECT_EQ(frame_->HitNames()->RowCount(), 3);
  ASSERT_EQ(document_->history.entries().size(), 1u);
  EXPECT_TRUE(fs::exists(work_ / document_->history.entries()[0].fileName));
  EXPECT_TRUE(fs::exists(work_ / "Other.his"));
  EXPECT_EQ(frame_->HistoryBox()->count(), 1);
  EXPECT_EQ(document_->title, document_->history.entries()[0].title + ", 3 spectra");
  EXPECT_EQ(frame_->windowTitle().toStdString(), document_->title);
  // Row 0 is current: its spectrum is in the spectrum pane.
  EXPECT_EQ(document_->current->Locator.id, 5);
  EXPECT_EQ(frame_->HitStructs()->GetCurrentItem(), 0);
}

// "Compare List" of the hit lists' menu hands the selected hits on, in row order.
TEST_F(OtherSearchWindow, CompareListSendsTheSelectedHits) {
  dialogs_.answers = {IdentifierInput{"5-7", 5, 7}};
  frame_->OnCommand(32772);  // ID Number
  ASSERT_EQ(document_->hitList.rows, 3);
  EXPECT_FALSE(frame_->IsCommandEnabled(othersearch::kSendToCompareList).value()) << "no program to send to";
  std::vector<std::vector<SpectrumLocator>> sent;
  frame_->sendToCompareList = [&sent](const std::vector<SpectrumLocator>& l) { sent.push_back(l); };
  QItemSelectionModel* selection = frame_->HitNames()->selectionModel();
  selection->clearSelection();
  EXPECT_FALSE(frame_->IsCommandEnabled(othersearch::kSendToCompareList).value()) << "nothing selected";
  const QAbstractItemModel* rows = frame_->HitNames()->model();
  selection->select(rows->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  selection->select(rows->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_TRUE(frame_->IsCommandEnabled(othersearch::kSendToCompareList).value());
  frame_->OnCommand(othersearch::kSendToCompareList);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 2u);
  EXPECT_EQ(sent[0][0], document_->hitList.GetHitLocator(0));
  EXPECT_EQ(sent[0][1], document_->hitList.GetHitLocator(2));
  EXPECT_EQ(sent[0][1].id, 7);
}

TEST_F(OtherSearchWindow, EveryModeOpensItsOwnDialog) {
  for (const OtherSearchMode& m : kOtherSearchModes) {
    SCOPED_TRACE(m.text);
    dialogs_.asked.clear();
    const int index = frame_->ModeBox()->findData(m.mode);
    ASSERT_GE(index, 0);
    frame_->ModeBox()->setCurrentIndex(index);
    emit frame_->ModeBox()->activated(index);  // chosen by the user: the search starts at once
    ASSERT_EQ(dialogs_.asked.size(), 1u);  // cancelled by the script
    EXPECT_EQ(dialogs_.asked[0], m.mode);
    EXPECT_EQ(document_->searchMode, m.mode);
  }
  EXPECT_EQ(document_->hitList.rows, 0);  // every dialog was cancelled: nothing changed
  EXPECT_TRUE(document_->history.entries().empty());
}

TEST_F(OtherSearchWindow, NoHitsAsksAgainAndKeepsTheOldList) {
  dialogs_.answers = {IdentifierInput{"1", 1, 0}};
  frame_->OnCommand(32772);
  ASSERT_EQ(document_->hitList.rows, 1);
  const std::string title = document_->title;
  dialogs_.answers = {IdentifierInput{"9999", 9999, 0}, std::nullopt};
  frame_->OnCommand(othersearch::kSearch);
  EXPECT_TRUE(Said("No hits found."));
  EXPECT_EQ(dialogs_.asked.size(), 3u);  // the dialog came back after "No hits found."
  EXPECT_EQ(document_->hitList.rows, 1);
  EXPECT_EQ(document_->title, title);
  EXPECT_EQ(document_->history.entries().size(), 1u);
}

TEST_F(OtherSearchWindow, MwAndSequentialTitles) {
  context_.settings.otherSearch.mw = mw_;
  dialogs_.sheets = {true};
  frame_->OnCommand(32773);  // MW
  ASSERT_GT(document_->hitList.rows, 0);
  EXPECT_EQ(document_->hitList.searchType, kSearchNominalMw);
  const int n = document_->hitList.visibleHits;
  // The count follows the search's text without a blank before its comma.
  EXPECT_EQ(document_->title, "MW: " + std::to_string(mw_) + ", " + std::to_string(n) + (n == 1 ? " spectrum" : " spectra"));
  dialogs_.sheets = {true};
  frame_->OnCommand(32776);  // Sequential
  ASSERT_EQ(document_->hitList.searchType, kSearchSequential);
  const std::string tail = ", " + std::to_string(document_->hitList.visibleHits) + " spectra,  " +
                           std::to_string(document_->hitList.total) + " hits found";
  ASSERT_GE(document_->title.size(), tail.size());
  EXPECT_EQ(document_->title.substr(document_->title.size() - tail.size()), tail);
  // Newest first in the history box; the older entry brings its list back.
  ASSERT_EQ(frame_->HistoryBox()->count(), 2);
  frame_->HistoryBox()->setCurrentIndex(1);
  EXPECT_EQ(document_->hitList.searchType, kSearchNominalMw);
  EXPECT_EQ(document_->hitList.visibleHits, n);
}

TEST_F(OtherSearchWindow, TheRegistryNumberHandOverShowsOneSpectrum) {
  int activated = 0;
  frame_->activate = [&] { ++activated; };
  EXPECT_TRUE(document_->ShowSpectrumNumber(507));
  EXPECT_EQ(activated, 1);
  ASSERT_EQ(document_->hitList.rows, 1);
  EXPECT_EQ(document_->hitList.searchType, kSearchRegistryNumber);
  EXPECT_EQ(document_->current->RegistryNumber, 507);
  EXPECT_FALSE(document_->ShowSpectrumNumber(99999));
  EXPECT_TRUE(Said("No hits found."));
  EXPECT_EQ(activated, 2);  // the window comes forward either way
  EXPECT_EQ(document_->hitList.rows, 1);
}

TEST_F(OtherSearchWindow, ANewWindowShowsTheNewestHistoryEntry) {
  dialogs_.answers = {IdentifierInput{"2-3", 2, 3}};
  frame_->OnCommand(32772);
  dialogs_.answers = {IdentifierInput{"10", 10, 0}};
  frame_->OnCommand(32772);
  const std::string title = document_->title;
  Open();
  EXPECT_EQ(document_->history.entries().size(), 2u);
  EXPECT_EQ(document_->hitList.rows, 1);
  EXPECT_EQ(document_->title, title);
  EXPECT_EQ(frame_->HistoryBox()->currentIndex(), 0);
  // "Clear history" with Yes empties history and box, the hit list stays.
  document_->ClearHistory();
  EXPECT_EQ(frame_->HistoryBox()->count(), 0);
  EXPECT_EQ(document_->hitList.rows, 1);
}

TEST_F(OtherSearchWindow, HitListSettingsAreShownForTheSearchesThatKeepThem) {
  std::vector<SearchSummaryInput> shown;
  frame_->showSearchSummary = [&](const SearchSummaryInput& input) { shown.push_back(input); };
  // An ID search keeps no settings worth a sheet.
  dialogs_.answers = {IdentifierInput{"5-7", 5, 7}};
  frame_->OnCommand(32772);
  EXPECT_FALSE(frame_->IsCommandEnabled(othersearch::kShowSearchOptions).value());
  frame_->OnCommand(othersearch::kShowSearchOptions);
  EXPECT_TRUE(shown.empty());

  context_.settings.otherSearch.mw = mw_;
  dialogs_.sheets = {true};
  frame_->OnCommand(32773);  // MW
  ASSERT_GT(document_->hitList.rows, 0);
  ASSERT_TRUE(frame_->IsCommandEnabled(othersearch::kShowSearchOptions).value());
  frame_->OnCommand(othersearch::kShowSearchOptions);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].searchType, kSearchNominalMw);
  EXPECT_EQ(shown[0].libraries, std::vector<std::string>{"baseref"}) << "once, however many hits come from it";
  EXPECT_EQ(SummaryPagesOf(shown[0]), std::vector<SummaryPage>{SummaryPage::Options});

  // The real sheet opens modally and closes.
  frame_->showSearchSummary = [this](const SearchSummaryInput& input) {
    CSpectSrchShowPropertySheet sheet(input, {}, frame_.get());
    auto* libraries = sheet.findChild<QListWidget*>("libraries");
    ASSERT_NE(libraries, nullptr);
    ASSERT_EQ(libraries->count(), 1);
    EXPECT_EQ(libraries->item(0)->text(), QStringLiteral("baseref"));
  };
  frame_->OnCommand(othersearch::kShowSearchOptions);
}

// "Print Report" of an MW hit list: offered once there are hits; the dialog's choice prints
// exactly the picked hits in list order (without a search spectrum, which these lists lack)
// and is kept in the program's report settings; Cancel prints nothing and keeps them.
TEST_F(OtherSearchWindow, PrintReportPrintsThePickedHits) {
  ReportSettings settings;
  frame_->reportSettings = &settings;
  PdfPrinterProvider printer(dir_ / "report.pdf");
  frame_->printers = &printer;
  EXPECT_FALSE(frame_->IsCommandEnabled(othersearch::kPrintReport).value());

  context_.settings.otherSearch.mw = mw_;
  dialogs_.sheets = {true};
  frame_->OnCommand(32773);  // MW
  const CHitsCB& hits = document_->hitList;
  ASSERT_GE(hits.visibleHits, 3) << "the sample holds several spectra of this MW";
  ASSERT_TRUE(frame_->IsCommandEnabled(othersearch::kPrintReport).value());
  const auto name = [&](size_t i) { return DecodeNameCodes(hits.hits[i]->compounds[0].name); };

  const ReportSettings before = settings;
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPrintReport*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
  });
  ASSERT_TRUE(frame_->OnCommand(othersearch::kPrintReport));
  EXPECT_FALSE(fs::exists(dir_ / "report.pdf"));
  EXPECT_EQ(settings, before);

  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPrintReport*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->UnknownBox()->isEnabled()) << "an MW hit list has no search spectrum";
    if (dialog->FirstBox()->isChecked()) dialog->FirstBox()->click();
    dialog->HitList()->clearSelection();
    dialog->HitList()->item(2)->setSelected(true);
    dialog->HitList()->item(0)->setSelected(true);
    dialog->accept();
  });
  ASSERT_TRUE(frame_->OnCommand(othersearch::kPrintReport));
  const std::string text = PdfText(dir_ / "report.pdf");
  ASSERT_FALSE(text.empty()) << "pdftotext reads the report";
  const auto start = [](const std::string& n) { return n.substr(0, 12); };
  const size_t first = text.find(start(name(0)));
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_NE(text.find(start(name(2)), first + 1), std::string::npos) << text;
  if (start(name(1)) != start(name(0)) && start(name(1)) != start(name(2))) {
    EXPECT_EQ(text.find(start(name(1))), std::string::npos) << "hit 2 was not picked";
  }
  EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 2) << "each spectrum starts a page";
  EXPECT_FALSE(settings.firstHitsOnly) << "the dialog's choice is kept";
}

TEST_F(OtherSearchWindow, SaveCommentAppendsToTheCommentLogOfTheWorkingFolder) {
  dialogs_.answers = {IdentifierInput{"5", 5, 0}};
  frame_->OnCommand(32772);
  ASSERT_EQ(document_->current->Locator.id, 5);
  const int32_t registry = document_->current->RegistryNumber;
  ASSERT_GE(registry, 500);
  std::vector<int32_t> asked;
  std::optional<std::string> answer = "seen twice in the blank";
  frame_->commentEditor = [&](int32_t number, const std::string&) {
    asked.push_back(number);
    return answer;
  };
  ASSERT_TRUE(frame_->OnCommand(othersearch::kSaveComment));
  answer = std::nullopt;  // cancelled: nothing more is written
  frame_->OnCommand(othersearch::kSaveComment);
  EXPECT_EQ(asked, (std::vector<int32_t>{registry, registry}));
  std::ifstream log(context_.workFolder / kSpectrumCommentLog);
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_EQ(text.str(), std::to_string(registry) + "\tseen twice in the blank\n");
}

TEST_F(OtherSearchWindow, PropertiesApplyOnOkAndChangeNothingOnCancel) {
  std::vector<int> pages;
  bool ok = false;
  frame_->runPropertySheet = [&](OtherSearchLayout& copy, int page) {
    pages.push_back(page);
    copy.hits.structureOnly = !copy.hits.structureOnly;
    copy.plot.showMw = !copy.plot.showMw;
    return ok;
  };
  const OtherSearchLayout before = layout_;
  frame_->OnCommand(othersearch::kProperties);
  EXPECT_EQ(layout_.hits.structureOnly, before.hits.structureOnly) << "Cancel changes nothing";
  ok = true;
  frame_->OnCommand(othersearch::kProperties);
  EXPECT_NE(layout_.hits.structureOnly, before.hits.structureOnly);
  EXPECT_NE(layout_.plot.showMw, before.plot.showMw);
  EXPECT_EQ(pages, (std::vector<int>{0, 0})) << "no pane has the focus: the hit lists' page";
}

TEST_F(OtherSearchWindow, AModeWithoutARunnerSearchesNothing) {
  layout_.searchMode = 8;  // a profile value in range that the box does not list
  Open();
  EXPECT_EQ(frame_->ModeBox()->currentIndex(), -1);
  frame_->OnCommand(othersearch::kSearch);
  EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(OtherSearchWindow, ArrangementsCycleAndDefaultGivesTheListsAThird) {
  frame_->show();
  EXPECT_EQ(frame_->CurrentArrangement(), 1);
  EXPECT_EQ(frame_->Splitter()->widget(0), static_cast<QWidget*>(frame_->ListsPane()));
  frame_->ChangeLayout();
  EXPECT_EQ(frame_->CurrentArrangement(), 2);
  EXPECT_EQ(frame_->Splitter()->widget(0), static_cast<QWidget*>(frame_->ListsPane()));
  frame_->ChangeLayout();
  EXPECT_EQ(frame_->CurrentArrangement(), 3);
  EXPECT_EQ(frame_->Splitter()->widget(0), static_cast<QWidget*>(frame_->SpectrumPane()));
  frame_->ChangeLayout();
  EXPECT_EQ(frame_->CurrentArrangement(), 1);
  frame_->ArrangePanes(3);
  frame_->DefaultLayout();
  EXPECT_EQ(frame_->CurrentArrangement(), 1);
  OtherSearchLayout saved;
  frame_->GetLayout(saved);
  EXPECT_NEAR(saved.splitter, 1.0 / 3, 0.02);
  EXPECT_FALSE(saved.plotSplitterVertical);  // plot above text
  EXPECT_NEAR(saved.plotSplitter, 0.5, 0.02);
  // A saved arrangement 3 comes back with the spectrum on top.
  saved.arrangement = 3;
  saved.splitter = 0.6;
  saved.placement.length = WindowPlacement::kValidLength;
  frame_->ApplyLayout(saved);
  EXPECT_EQ(frame_->CurrentArrangement(), 3);
  EXPECT_EQ(frame_->Splitter()->widget(0), static_cast<QWidget*>(frame_->SpectrumPane()));
}

// A structure attached in the plot stays with the shown hit: drawing the pane again (as a change
// of properties or of the hit list does) shows the spectrum with it, not the one read before.
TEST_F(OtherSearchWindow, AStructureAttachedInThePlotOutlivesARedrawOfThePane) {
  dialogs_.answers = {IdentifierInput{"5-7", 5, 7}};
  frame_->OnCommand(32772);  // ID Number
  ASSERT_EQ(document_->current->Locator.id, 5);
  ShownSpectrumServices plots;
  plots.clipboardHasStructure = [] { return true; };
  plots.attachClipboardStructure = [](SpectrumRef& spectrum) {
    spectrum.Mutable().Name = "with the clipboard's structure";
    return true;
  };
  CSpectPlotView* plot = frame_->PlotText()->Plot();
  plot->services = &plots;
  ASSERT_TRUE(RunPlotCommand(*plot, plotmenu::kAttachClipboardStructure));

  frame_->RefreshSpectrumPane();
  EXPECT_EQ(plot->Spectrum()->Name, "with the clipboard's structure");
  EXPECT_EQ(document_->current->Name, "with the clipboard's structure");
  EXPECT_EQ(document_->current->Locator.id, 5);
}

// The replicate library (its folder name says so) of two of BASEREF's compounds, with the
// same registry numbers: a hit of it lists the main library's spectrum as its replicate.
class OtherSearchWindowWithReplicates : public OtherSearchWindow {
 protected:
  void WriteMoreLibraries(const std::vector<tolvan32::StoredSpectrum>& sample) override {
    ASSERT_TRUE(WriteTestLibrary(libs_ / "TWINREF", tolvan32::LibraryKind::kReplicate, {sample[3], sample[4]}));
  }
};

TEST_F(OtherSearchWindowWithReplicates, TheReplicateBoxOpensAndClosesTheRowsOfAHit) {
  context_.libraries.SetSelectionFromNames({"TWINREF"}, kSearchIdNumber);
  dialogs_.answers = {IdentifierInput{"1-2", 1, 2}};
  frame_->OnCommand(32772);  // Search menu: ID Number
  CHitsCB& hits = document_->hitList;
  ASSERT_EQ(hits.rows, 2);
  ASSERT_EQ(hits.GetRowKind(1), kRowClosed);
  CHitsNamesView& names = *frame_->HitNames();
  ASSERT_TRUE(names.toggleReplicates);

  names.toggleReplicates(1);  // the click on hit 2's box
  EXPECT_EQ(hits.rows, 3);
  EXPECT_EQ(hits.GetRowKind(1), kRowOpenFirst);
  EXPECT_EQ(hits.GetRowKind(2), kRowReplicate);
  EXPECT_EQ(names.RowCount(), 3) << "the names list shows the replicate's row";
  EXPECT_EQ(frame_->HitStructs()->GetCurrentItem(), 1) << "the hit stays current";
  EXPECT_EQ(document_->current->Locator.id, 2);

  names.toggleReplicates(2);  // a replicate's own row has no box
  EXPECT_EQ(hits.rows, 3);
  names.toggleReplicates(1);
  EXPECT_EQ(hits.rows, 2);
  EXPECT_EQ(hits.GetRowKind(1), kRowClosed);
  EXPECT_EQ(names.RowCount(), 2);
  EXPECT_EQ(frame_->HitStructs()->GetCurrentItem(), 1);
}

TEST(IdentifierText, RulesOfTheThreeDialogs) {
  struct Case {
    int32_t type;
    const char* text;
    bool ok;
    int32_t first, last;
    unsigned refusal;
  };
  const Case cases[] = {
      {3, "5", true, 5, 0, 0},        {3, "5-12", true, 5, 12, 0},  {3, "12-5", false, 0, 0, 4042},
      {3, "0", false, 0, 0, 4042},     {3, "f=ids.txt", true, 0, 0, 0}, {10, "7-7", true, 7, 7, 0},
      {10, "x", false, 0, 0, 4052},    {10, "F=list", true, 0, 0, 0}, {6, "50-00-0", true, 50000, 0, 0},
      {6, "F=cas.txt", true, 0, 0, 0}, {6, "abc", false, 0, 0, 4014},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    IdentifierInput input;
    const FieldCheck refusal = CheckIdentifierText(c.type, c.text, input);
    EXPECT_EQ(!refusal.has_value(), c.ok);
    if (refusal) {
      EXPECT_EQ(refusal->id, c.refusal);
      continue;
    }
    EXPECT_EQ(input.text, c.text);
    EXPECT_EQ(input.first, c.first);
    EXPECT_EQ(input.last, c.last);
  }
  IdentifierInput input;
  bool wrongDigit = false;
  EXPECT_FALSE(CheckIdentifierText(6, "50-00-1", input, &wrongDigit));
  EXPECT_TRUE(wrongDigit);  // the dialog asks whether to go on
}

}  // namespace
}  // namespace tolvan
