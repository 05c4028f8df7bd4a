// The "Lib. Search" window on the user's road (offscreen, real engine on a library of public
// EI spectra): spectra opened into the Spec List, searched from the menu and by a double
// click, the hits with the plot, text and compare panes of the current hit, stepping with
// the arrow keys, the history box, the arrangements, the files written; and the window's
// state after a search without hits and after an engine error.

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMenu>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QMimeData>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QCoreApplication>
#include <QAction>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/compare/ui/compare_frame.h"
#include "tolvan/library_search/ui/compare_display_menu.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/librarian/ui/import_select_dialog.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/ui/tolvan_document.h"
#include "tolvan/spectrum_dialogs/ui/display_option_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/import_options_dialog.h"
#include "tolvan/spectrum_dialogs/ui/plot_range_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/print_report_dialog.h"
#include "tolvan/spectrum_dialogs/ui/spectrum_info_dialog.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/context_menu.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/print_preview_reader.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/views/ui/qt_file_choices.h"
#include "tolvan/views/ui/tolvan_tool_bar.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

int gSearchCalls = 0;
int32_t FailingSearchEngine(EngineRequest* request, int32_t code) {
  if (code == ENGINE_SEARCH_SPECTRUM) {
    ++gSearchCalls;
    return -2;
  }
  return EngineCall(request, code);
}

class LibrarySearchRoad : public ThreeSpectraRoad {
 protected:
  std::string Name(const SpectrumRef& s) const { return s->Name; }
  // The list column of a column id.
  static int ListColumn(const CRowListView& list, int id) {
    const auto& ids = list.Columns().columnIds;
    return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
  }

  // Tolvan started, the three spectra opened and the first searched; false when that failed.
  void OpenAndSearch(RunningTolvan& tolvan) {
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    ASSERT_NE(tolvan.Search(), nullptr);
    ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
    ASSERT_GT(tolvan.Search()->Document().hitList.rows, 3);
  }
  // The action of a menu with `text`; null when it has none.
  static QAction* MenuAction(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
};

TEST_F(LibrarySearchRoad, OpenSearchStepAndComeBackThroughTheHistory) {
  RunningTolvan tolvan(program_, instances_, messages_);
  CTolvanApp& app = tolvan.app;
  ASSERT_TRUE(app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr) << "the window opens at start";
  EXPECT_TRUE(frame->isVisible());
  // The windows' tabs come in the start-up order with this window first, each window once, and
  // the program starts on it although each window shown takes the workbook's focus.
  QMdiArea* workbook = main->Workbook();
  std::vector<DocumentWindowKind> tabs;
  for (QMdiSubWindow* window : workbook->subWindowList(QMdiArea::CreationOrder)) {
    if (auto* sheet = qobject_cast<CKespWorkSheet*>(window)) tabs.push_back(sheet->Kind());
  }
  ASSERT_GE(tabs.size(), 4u);
  EXPECT_EQ(tabs.front(), DocumentWindowKind::LibSearch);
  std::vector<DocumentWindowKind> kinds = tabs;
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(std::adjacent_find(kinds.begin(), kinds.end()), kinds.end()) << "a window opened twice";
  EXPECT_EQ(workbook->currentSubWindow(), main->Sheet(DocumentWindowKind::LibSearch));
  EXPECT_EQ(frame->HitNames()->RowCount(), 0);
  EXPECT_FALSE(main->IsCommandEnabled(libsearch::kLibrarySearch)) << "nothing to search yet";

  // File → Open: the spectra lead the Spec List, the first one selected.
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 3);
  EXPECT_EQ(frame->SpecListNames()->RowCount(), 3);
  EXPECT_EQ(frame->SpecListNames()->FocusedRow(), 0);
  EXPECT_EQ(frame->SpecListNames()->GetCellText(0, ListColumn(*frame->SpecListNames(), 3)), names_[0]);

  // The Search menu's command runs a library search of the selected spectrum.
  main->UpdateCommandStates();
  QAction* menuItem = main->CommandAction(libsearch::kLibrarySearch);
  ASSERT_NE(menuItem, nullptr);
  ASSERT_TRUE(menuItem->isEnabled());
  menuItem->trigger();
  const LibrarySearchDocument& document = frame->Document();
  ASSERT_GT(document.hitList.rows, 1);
  EXPECT_EQ(frame->HitNames()->RowCount(), document.hitList.rows);
  EXPECT_EQ(frame->GetCurrentHitRow(), 0);
  EXPECT_EQ(Name(document.unknown), names_[0]);
  EXPECT_EQ(Name(frame->UnknownSplitter()->Plot()->Spectrum()), names_[0]);
  EXPECT_EQ(Name(document.hitSpectrum), names_[0]) << "a library spectrum finds itself first";
  EXPECT_EQ(Name(frame->HitSplitter()->Plot()->Spectrum()), names_[0]);
  EXPECT_TRUE(frame->HitSplitter()->Text()->toPlainText().contains(QString::fromStdString(names_[0])));
  const CCompareResultView* headToTail = frame->ComparePane()->View(CompareDisplay::HeadToTail);
  EXPECT_EQ(Name(headToTail->First()), names_[0]);
  EXPECT_EQ(Name(headToTail->Second()), names_[0]);
  EXPECT_FALSE(frame->ComparePane()->Caption().isEmpty()) << "the hit's scores beside the compare tabs";
  EXPECT_EQ(frame->HistoryBox()->count(), 1);

  // The arrow key steps the hit and every pane follows.
  frame->HitNames()->setFocus();
  QTest::keyClick(frame->HitNames(), Qt::Key_Down);
  EXPECT_EQ(frame->GetCurrentHitRow(), 1);
  const std::string second = Name(document.hitSpectrum);
  EXPECT_NE(second, names_[0]);
  EXPECT_EQ(frame->HitNames()->GetCellText(1, ListColumn(*frame->HitNames(), 3)), second);
  EXPECT_EQ(Name(frame->HitPlot()->Spectrum()), second);
  EXPECT_EQ(Name(frame->ComparePane()->View(CompareDisplay::Difference)->Second()), second);
  EXPECT_EQ(frame->HitStructs()->GetCurrentItem(), 1);
  QTest::keyClick(frame->ComparePane()->ShownView(), Qt::Key_Up);
  EXPECT_EQ(frame->GetCurrentHitRow(), 0) << "the compare displays step the hit too";

  // A double click on the second spectrum searches it; the history holds both searches.
  frame->SpecListNames()->SelectOnly(1);
  const QRect cell = frame->SpecListNames()->visualRect(frame->SpecListNames()->model()->index(1, 0));
  QTest::mouseDClick(frame->SpecListNames()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(Name(document.unknown), names_[1]);
  EXPECT_EQ(frame->HistoryBox()->count(), 2);
  EXPECT_EQ(frame->UnknownPane()->CurrentTab(), 0) << "the search leaves the Spec List tab";
  // The toolbar's button searches the third; the history box brings the first back.
  frame->SpecListNames()->SelectOnly(2);
  QAction* button = nullptr;
  for (QAction* action : frame->ToolBar()->actions()) {
    if (action->data().toUInt() == libsearch::kLibrarySearch) button = action;
  }
  ASSERT_NE(button, nullptr);
  button->trigger();
  EXPECT_EQ(Name(document.unknown), names_[2]);
  ASSERT_EQ(frame->HistoryBox()->count(), 3);
  frame->HistoryBox()->setCurrentIndex(2);
  EXPECT_EQ(Name(document.unknown), names_[0]) << "the history brings the first search back";
  EXPECT_EQ(Name(frame->UnknownSplitter()->Plot()->Spectrum()), names_[0]);
  EXPECT_EQ(Name(document.hitSpectrum), names_[0]);

  // Sorting by name: the grid and the current hit follow the new order.
  const int nameColumn = ListColumn(*frame->HitNames(), 3);
  emit frame->HitNames()->horizontalHeader()->sectionClicked(nameColumn);
  const int current = frame->GetCurrentHitRow();
  ASSERT_GE(current, 0);
  EXPECT_EQ(frame->HitNames()->GetCellText(current, nameColumn), Name(document.hitSpectrum));
  EXPECT_NE(frame->HitStructs()->CellCaption(current).find(Name(document.hitSpectrum)), std::string::npos);
  EXPECT_LE(frame->HitNames()->GetCellText(0, nameColumn), frame->HitNames()->GetCellText(1, nameColumn));

  // The arrangements cycle.
  for (int expected : {2, 3, 1}) {
    ASSERT_TRUE(main->RunCommand(libsearch::kChangeLayout));
    EXPECT_EQ(frame->CurrentArrangement(), expected);
  }
  ASSERT_TRUE(main->RunCommand(libsearch::kChangeLayout));

  // The files: three hit lists and the history naming them.
  int hitLists = 0;
  for (const auto& entry : fs::directory_iterator(work_)) hitLists += entry.path().extension() == ".HLM" ? 1 : 0;
  EXPECT_EQ(hitLists, 3);
  const std::string history = platform::ReadWholeFile(work_ / "Library.his").value_or("");
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 3);
  EXPECT_TRUE(messages_.messages.empty());

  // The program's exit saves the arrangement in the profile (what closing the main window
  // runs, without ending this test's event loop).
  ASSERT_TRUE(app.SaveSettings());
  EXPECT_EQ(platform::Profile(Ini()).GetString("Library Search", "Layout", ""), "2");
}

TEST_F(LibrarySearchRoad, AFailedSearchLeavesTheWindowAsItWasAndSaysNoHits) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const int rows = frame->Document().hitList.rows;
  ASSERT_GT(rows, 0);
  messages_.messages.clear();
  {
    ScopedEngineEntry failing(FailingSearchEngine);
    frame->SpecListNames()->SelectOnly(2);
    ASSERT_TRUE(main->RunCommand(libsearch::kLibrarySearch));
  }
  EXPECT_GT(gSearchCalls, 0);
  ASSERT_FALSE(messages_.messages.empty());
  EXPECT_EQ(messages_.messages.back().id, 543u) << "No hits found.";
  EXPECT_EQ(frame->Document().hitList.rows, rows) << "the earlier hits stay";
  EXPECT_EQ(frame->HitNames()->RowCount(), rows);
  EXPECT_EQ(Name(frame->Document().unknown), names_[0]);
  EXPECT_EQ(frame->HistoryBox()->count(), 1);
}

// What the panes show while a message stands over the window: the message is shown through
// this sink, which looks at the window first.
class LookingMessageSink : public MessageSink {
 public:
  LookingMessageSink(MessageSink& next, std::function<void()> look) : next_(next), look_(std::move(look)) {}
  void Show(const MessageBoxRequest& request) override {
    look_();
    next_.Show(request);
  }
  void LogProblem(const std::string& problem) override { next_.LogProblem(problem); }

 private:
  MessageSink& next_;
  std::function<void()> look_;
};

TEST_F(LibrarySearchRoad, CancellingARunKeepsWhatWasSearchedBefore) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 3);
  frame->SpecListNames()->SelectAllRows();
  // Cancel is pressed while the progress window names the second spectrum: the run ends
  // after the first.
  bool pressed = false;
  std::function<void()> pressCancel = [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      bool second = false;
      for (QLabel* label : top->findChildren<QLabel*>()) second = second || label->text() == QString::fromStdString(names_[1]);
      for (QPushButton* button : top->findChildren<QPushButton*>()) {
        if (second && button->text() == QStringLiteral("Cancel")) {
          button->click();
          pressed = true;
          return;
        }
      }
    }
    QTimer::singleShot(0, pressCancel);
  };
  QTimer::singleShot(0, pressCancel);
  // While "cancelled" is up, the panes and the Spec List show the last spectrum searched.
  const LibrarySearchDocument& document = frame->Document();
  std::string headToTailUnder;
  std::vector<int> highlightedUnder;
  LookingMessageSink looking(messages_, [&] {
    headToTailUnder = Name(frame->ComparePane()->View(CompareDisplay::HeadToTail)->First());
    highlightedUnder = frame->SpecListNames()->SelectedRows();
  });
  {
    ScopedMessageSink watch(looking);
    ASSERT_TRUE(main->RunCommand(libsearch::kLibrarySearch));
  }
  EXPECT_TRUE(pressed);
  ASSERT_EQ(frame->HistoryBox()->count(), 1) << "the run stopped after the first spectrum";
  ASSERT_FALSE(messages_.messages.empty());
  EXPECT_EQ(messages_.messages.back().id, 4440u) << "the search was cancelled";
  EXPECT_EQ(Name(document.unknown), names_[0]);
  EXPECT_EQ(Name(document.hitList.query), names_[0]);
  EXPECT_EQ(headToTailUnder, names_[0]);
  EXPECT_EQ(highlightedUnder, std::vector<int>{0});
  EXPECT_EQ(frame->SpecListNames()->SelectedRows(), std::vector<int>{0}) << "the row on show";
  EXPECT_EQ(frame->HitNames()->RowCount(), document.hitList.rows);
  EXPECT_EQ(frame->GetCurrentHitRow(), document.hitList.rows > 0 ? 0 : -1);
  // The window goes on working: the next search runs to its end.
  frame->SpecListNames()->SelectOnly(2);
  ASSERT_TRUE(main->RunCommand(libsearch::kLibrarySearch));
  EXPECT_EQ(Name(document.unknown), names_[2]);
  EXPECT_EQ(frame->HistoryBox()->count(), 2);
}

TEST_F(LibrarySearchRoad, AnAutomationRequestRunsWithTheWindowHiddenAndNoBox) {
  platform::Profile(Ini()).WriteString("Search Options", "Automatic", "1");
  testing_support::WriteTextFile(work_ / "AUTOIMP.MSD", "request.txt\r\n");
  testing_support::WriteTextFile(work_ / "request.txt", spectra_.string() + " OVERWRITE\r\n");
  RecordingMessageSink log;
  RunningTolvan tolvan(program_, instances_, log);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{"/PAR=2"}));
  EXPECT_FALSE(tolvan.Main()->isVisible());
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), "3\r\n");
  const std::string results = platform::ReadWholeFile(work_ / "SRCRESLT.TXT").value_or("");
  for (const std::string& name : names_) EXPECT_NE(results.find("Unknown: " + name), std::string::npos) << name;
  EXPECT_TRUE(messages_.messages.empty()) << "no box in an automation run";
  // The window shows what the run left: the last query's hits and three history entries.
  EXPECT_EQ(frame->HistoryBox()->count(), 3);
  EXPECT_EQ(Name(frame->UnknownSplitter()->Plot()->Spectrum()), names_[2]);
  EXPECT_EQ(frame->HitNames()->RowCount(), frame->Document().hitList.rows);
  EXPECT_EQ(frame->SpecListNames()->SelectedRows(), std::vector<int>{2}) << "the Spec List highlights the query shown";
  EXPECT_EQ(frame->SpecListStructs()->GetCurrentItem(), 2);
}

// The highlighted Spec List row is the spectrum on show: after an import, after a run of
// several searches, and after a click, which shows the row's spectrum with its own hit list
// (one never searched stands alone, beside no other spectrum's hit).
TEST_F(LibrarySearchRoad, TheHighlightedSpecListRowIsTheSpectrumOnShow) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  const LibrarySearchDocument& document = frame->Document();
  CSpecListNamesView* rows = frame->SpecListNames();
  const auto click = [rows](int row) {
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
  };
  const CCompareResultView* headToTail = frame->ComparePane()->View(CompareDisplay::HeadToTail);

  // Imported: the first row is highlighted and shown.
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 3);
  EXPECT_EQ(rows->SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(frame->UnknownPane()->CurrentTab(), 2) << "the Spec List tab shows the new entry";
  EXPECT_EQ(Name(frame->SpecListSplitter()->Plot()->Spectrum()), names_[0]);

  // All three searched: the last one is on show, and its row is the one highlighted. The
  // progress window names the library searched.
  QString progressLine;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&progressLine] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      for (QLabel* label : top->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Searching in"))) progressLine = label->text();
      }
    }
  });
  watch.start(0);
  rows->SelectAllRows();
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kLibrarySearch));
  watch.stop();
  const std::vector<std::string> searchedIn = document.context.libraries.ListSelectedNames(8);
  ASSERT_EQ(searchedIn.size(), 1u);
  EXPECT_EQ(progressLine.toStdString(), "Searching in \"" + searchedIn.front() + "\"");
  ASSERT_EQ(frame->HistoryBox()->count(), 3);
  EXPECT_EQ(Name(document.unknown), names_[2]);
  EXPECT_NE(frame->UnknownPane()->CurrentTab(), 2);
  EXPECT_EQ(rows->SelectedRows(), std::vector<int>{2});

  // A click on the first row: that spectrum with its own hit list, in every pane.
  click(0);
  EXPECT_EQ(Name(document.unknown), names_[0]);
  EXPECT_EQ(Name(document.hitList.query), names_[0]);
  EXPECT_EQ(Name(frame->UnknownSplitter()->Plot()->Spectrum()), names_[0]);
  EXPECT_EQ(Name(headToTail->First()), names_[0]);
  EXPECT_EQ(Name(document.hitSpectrum), names_[0]) << "its own first hit";
  EXPECT_EQ(frame->HistoryBox()->currentIndex(), 2) << "the history box names the list shown";
  EXPECT_EQ(rows->SelectedRows(), std::vector<int>{0});

  // A spectrum never searched (a hit sent to the Spec List) stands alone when clicked.
  const SpectrumLocator hit = document.hitList.GetHitLocator(1);
  ASSERT_TRUE(frame->addToSpecList);
  frame->addToSpecList({hit});
  ASSERT_EQ(rows->RowCount(), 4);
  click(0);
  EXPECT_EQ(frame->UnknownPane()->CurrentTab(), 2);
  EXPECT_EQ(frame->SpecListSplitter()->Plot()->Spectrum()->Locator, hit);
  EXPECT_EQ(headToTail->First()->Locator, hit);
  EXPECT_TRUE(headToTail->Second()->Peaks.empty()) << "no other spectrum's hit beside it";
  EXPECT_TRUE(frame->ComparePane()->Caption().isEmpty()) << "no other spectrum's scores";
  // The second imported spectrum, now row 2: its own hit list again.
  click(2);
  EXPECT_EQ(Name(document.unknown), names_[1]);
  EXPECT_EQ(Name(document.hitList.query), names_[1]);
  EXPECT_NE(frame->UnknownPane()->CurrentTab(), 2);
  EXPECT_FALSE(frame->ComparePane()->Caption().isEmpty());
  EXPECT_TRUE(messages_.messages.empty());
}

// After a restart the Spec List's spectra are held in memory under new numbers; a click still
// shows a spectrum searched in the earlier run with its own hit list, and the restored hit
// list's spectrum is the row highlighted.
TEST_F(LibrarySearchRoad, AfterARestartAClickStillFindsTheRowsOwnHitList) {
  {
    RunningTolvan tolvan(program_, instances_, messages_);
    ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
    ImportAllWhenAsked();
    ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 3);
    tolvan.Search()->SpecListNames()->SelectOnly(0);
    ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kLibrarySearch));
    ASSERT_EQ(tolvan.Search()->HistoryBox()->count(), 1);
    tolvan.Close();
  }
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  const LibrarySearchDocument& document = frame->Document();
  CSpecListNamesView* rows = frame->SpecListNames();
  ASSERT_EQ(rows->RowCount(), 3);
  ASSERT_EQ(Name(document.unknown), names_[0]) << "the newest hit list comes back";
  EXPECT_EQ(rows->SelectedRows(), std::vector<int>{0});
  const auto click = [rows](int row) {
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
  };
  click(1);
  EXPECT_EQ(frame->UnknownPane()->CurrentTab(), 2) << "never searched: alone in the Spec List tab";
  EXPECT_TRUE(frame->ComparePane()->Caption().isEmpty());
  click(0);
  EXPECT_NE(frame->UnknownPane()->CurrentTab(), 2) << "its own hit list";
  EXPECT_EQ(Name(document.unknown), names_[0]);
  EXPECT_FALSE(frame->ComparePane()->Caption().isEmpty());
  EXPECT_EQ(rows->SelectedRows(), std::vector<int>{0});
}

// A structure handed over ("/MOL=") becomes the unknown, and no pane shows the hits of the
// unknown searched before beside it; that hit list stays in the history, and a click on its
// entry brings it back.
TEST_F(LibrarySearchRoad, AStructureHandedOverIsTheUnknownWithoutAnotherUnknownsHits) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_NO_FATAL_FAILURE(OpenAndSearch(tolvan));
  LibrarySearchFrame* frame = tolvan.Search();
  const LibrarySearchDocument& document = frame->Document();
  ASSERT_EQ(Name(document.unknown), names_[0]);
  const int rows = document.hitList.rows;
  const std::string searchedTitle = frame->windowTitle().toStdString();
  // The fifth public structure: not one of the spectra opened.
  const RecordsHead records = FirstSdRecords(*testing_support::MassbankFile("ei.sdf"), 5);
  ASSERT_EQ(records.names.size(), 5u);
  const std::string name = records.names[4];
  ASSERT_EQ(std::count(names_.begin(), names_.end(), name), 0);
  size_t second = 0;
  for (int record = 0; record < 4; ++record) second = records.text.find("$$$$\n", second) + 5;
  const fs::path mol = dir_ / "handed.mol";
  testing_support::WriteTextFile(mol, records.text.substr(second, records.text.find("M  END\n", second) + 7 - second));
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgClipboardStruct*>(modal);
    ASSERT_NE(dialog, nullptr) << "the structure dialog";
    dialog->accept();
  });
  tolvan.app.LoadStructureFile(mol.string());
  ASSERT_EQ(document.specList.entry(0).name, name);

  EXPECT_EQ(Name(document.unknown), name);
  EXPECT_NE(frame->UnknownPane()->CurrentTab(), 2) << "shown as the unknown";
  EXPECT_EQ(Name(frame->UnknownSplitter()->Plot()->Spectrum()), name);
  EXPECT_EQ(frame->SpecListNames()->SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(document.hitList.rows, 0);
  EXPECT_EQ(frame->HitNames()->RowCount(), 0);
  EXPECT_EQ(frame->HitListTabs()->Caption(), QStringLiteral("Hit List"));
  EXPECT_NE(frame->windowTitle().toStdString(), searchedTitle);
  EXPECT_TRUE(frame->HitSplitter()->Plot()->Spectrum()->Peaks.empty()) << "no hit on show";
  EXPECT_TRUE(frame->HitSplitter()->Plot()->Spectrum()->Name.empty());
  const CCompareResultView* headToTail = frame->ComparePane()->View(CompareDisplay::HeadToTail);
  EXPECT_EQ(Name(headToTail->First()), name);
  EXPECT_TRUE(Name(headToTail->Second()).empty());
  EXPECT_TRUE(frame->ComparePane()->Caption().isEmpty());
  EXPECT_EQ(frame->HistoryBox()->currentIndex(), -1) << "no hit list of the history on show";
  EXPECT_EQ(frame->HistoryBox()->count(), 1);

  // The unknown searched before, now the second entry: its hit list again.
  CSpecListNamesView* list = frame->SpecListNames();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  EXPECT_EQ(Name(document.unknown), names_[0]);
  EXPECT_EQ(document.hitList.rows, rows);
  EXPECT_EQ(frame->windowTitle().toStdString(), searchedTitle);
  EXPECT_EQ(frame->HistoryBox()->currentIndex(), 0);
  EXPECT_TRUE(messages_.messages.empty());
}

// The same request for a file in a folder whose name Windows-1252 cannot write, of spectra
// named with letters of that code page and outside it: the file is read, and the answer
// names each unknown as its file does, in Windows-1252 ("\u00fc" as it is, "\u03b1" as "?").
TEST_F(LibrarySearchRoad, AnAutomationRequestReadsAFileAtAnyPathAndAnswersItsNamesAsWritten) {
  platform::Profile(Ini()).WriteString("Search Options", "Automatic", "1");
  const std::vector<std::string> written = {"Unknown \u03b1-1", "Unknown 2 \u00fcmlaut", names_[2]};
  const std::filesystem::path folder = dir_ / "\u65e5\u672c";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "\u015d.msp";
  testing_support::WriteTextFile(file, WithNames(*platform::ReadWholeFile(spectra_), written));
  testing_support::WriteTextFile(work_ / "AUTOIMP.MSD", "request.txt\r\n");
  testing_support::WriteTextFile(work_ / "request.txt", file.string() + " OVERWRITE\r\n");
  RecordingMessageSink log;
  RunningTolvan tolvan(program_, instances_, log);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{"/PAR=2"}));
  EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), "3\r\n");
  const std::string results = platform::ReadWholeFile(work_ / "SRCRESLT.TXT").value_or("");
  for (const char* answered : {"Unknown: Unknown ?-1 ", "Unknown: Unknown 2 \xFCmlaut "}) {
    EXPECT_NE(results.find(answered), std::string::npos) << answered << "\n" << results;
  }
  const SpecListModel& list = *tolvan.app.GetSpecList();
  ASSERT_EQ(list.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.GetDisplayName(i), written[static_cast<size_t>(i)]);
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}

TEST_F(LibrarySearchRoad, TheRangeAndAnchorDialogsSetWhatThePlotsShow) {
  RunningTolvan tolvan(program_, instances_, messages_);
  OpenAndSearch(tolvan);
  CMainFrame* main = tolvan.Main();
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_FALSE(HasFailure());
  // The status bar tells how the list shown was searched.
  main->UpdateIndicators();
  EXPECT_EQ(main->IndicatorText(32931).toStdString(), GetSearchTypeName(frame->Document().hitList.libraryOptions));
  EXPECT_FALSE(main->IndicatorText(32936).isEmpty());

  // A fixed range typed the wrong way round is kept in ascending order, for both spectra.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgRangeUU*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->ScaleMode()->button(3)->click();
    dialog->MinEdit()->setText("200");
    dialog->MaxEdit()->setText("50");
    dialog->accept();
  });
  ASSERT_TRUE(main->RunCommand(libsearch::kMzRange));
  for (CSpectPlotView* plot : {frame->UnknownSplitter()->Plot(), frame->HitPlot(), frame->HitSplitter()->Plot()}) {
    EXPECT_EQ(plot->Range().mzMin, 50);
    EXPECT_EQ(plot->Range().mzMax, 200);
  }
  // Cancel leaves the range as it was, whatever was typed.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgRangeUU*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->MinEdit()->setText("10");
    dialog->reject();
  });
  ASSERT_TRUE(main->RunCommand(libsearch::kMzRange));
  EXPECT_EQ(frame->HitPlot()->Range().mzMin, 50);

  // Anchors belong to the neutral-loss display: the search spectrum's typed, the hit's from
  // its own molecular weight or last peak.
  main->UpdateCommandStates();
  EXPECT_FALSE(main->CommandAction(libsearch::kSetAnchors)->isEnabled());
  ASSERT_TRUE(main->RunCommand(libsearch::kNeutralLoss));
  main->UpdateCommandStates();
  ASSERT_TRUE(main->CommandAction(libsearch::kSetAnchors)->isEnabled());
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgAnchors*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (dialog->FromSpectrumBox(kAnchorSearch)->isChecked()) dialog->FromSpectrumBox(kAnchorSearch)->click();
    dialog->AnchorEdit(kAnchorSearch)->setText("150");
    if (!dialog->FromSpectrumBox(kAnchorHit)->isChecked()) dialog->FromSpectrumBox(kAnchorHit)->click();
    dialog->accept();
  });
  ASSERT_TRUE(main->RunCommand(libsearch::kSetAnchors));
  EXPECT_EQ(frame->UnknownSplitter()->Plot()->Range().referenceMass, 150);
  const int32_t hitReference = NeutralLossReference(frame->Document().hitSpectrum);
  ASSERT_GT(hitReference, 0);
  EXPECT_EQ(frame->HitPlot()->Range().referenceMass, hitReference);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LibrarySearchRoad, PrintReportPrintsTheChosenHitsAndTheAutoReportTheFirst) {
  RunningTolvan tolvan(program_, instances_, messages_);
  OpenAndSearch(tolvan);
  CMainFrame* main = tolvan.Main();
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_FALSE(HasFailure());
  const LibrarySearchDocument& document = frame->Document();
  const int col = ListColumn(*frame->HitNames(), 3);
  const std::string second = frame->HitNames()->GetCellText(1, col);
  const std::string fourth = frame->HitNames()->GetCellText(3, col);

  // Cancelled: nothing is printed and the report settings stay.
  PdfPrinterProvider report(dir_ / "report.pdf");
  frame->printers = &report;
  const ReportSettings before = tolvan.app.Settings().report;
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPrintReport*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->FirstBox()->click();
    dialog->reject();
  });
  ASSERT_TRUE(main->RunCommand(libsearch::kPrintReport));
  EXPECT_FALSE(fs::exists(dir_ / "report.pdf"));
  EXPECT_EQ(tolvan.app.Settings().report, before);

  // Hits 2 and 4 picked by hand, with the search spectrum first.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPrintReport*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (dialog->FirstBox()->isChecked()) dialog->FirstBox()->click();
    dialog->HitList()->clearSelection();
    dialog->HitList()->item(1)->setSelected(true);
    dialog->HitList()->item(3)->setSelected(true);
    dialog->UnknownBox()->setChecked(true);
    dialog->accept();
  });
  ASSERT_TRUE(main->RunCommand(libsearch::kPrintReport));
  const std::string text = PdfText(dir_ / "report.pdf");
  ASSERT_FALSE(text.empty()) << "pdftotext reads the report";
  // In the report's order: the search spectrum, then hits 2 and 4 (by the start of their
  // names, which a long caption may cut).
  const auto start = [](const std::string& name) { return name.substr(0, 12); };
  const size_t unknown =
      text.find("Unknown: " + Name(document.unknown) + "; InLib=" + std::to_string(document.hitList.inLibraryFactor));
  ASSERT_NE(unknown, std::string::npos) << text;
  const size_t hit2 = text.find(start(second), unknown);
  ASSERT_NE(hit2, std::string::npos) << text;
  EXPECT_NE(text.find(start(fourth), hit2 + 1), std::string::npos) << text;
  EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 3) << "each spectrum starts a page";
  EXPECT_FALSE(tolvan.app.Settings().report.firstHitsOnly) << "the report settings keep the dialog's choice";
  EXPECT_TRUE(tolvan.app.Settings().report.includeUnknown);

  // The automatic report: the unknown and the first hits under the options' count.
  PdfPrinterProvider automatic(dir_ / "auto.pdf");
  frame->printers = &automatic;
  ASSERT_TRUE(main->RunCommand(libsearch::kPrintAutoReport));
  const std::string autoText = PdfText(dir_ / "auto.pdf");
  EXPECT_NE(autoText.find("** Search Report Page 1 of"), std::string::npos) << autoText;
  EXPECT_NE(autoText.find("Unknown: " + names_[0]), std::string::npos) << autoText;
  EXPECT_TRUE(messages_.messages.empty());
}

// The window's printers are where each of its plots and spectrum texts prints: no print
// dialog comes up, and the page holds the spectrum shown.
TEST_F(LibrarySearchRoad, ThePlotsAndTextsPrintOnTheWindowsPrinters) {
  RunningTolvan tolvan(program_, instances_, messages_);
  OpenAndSearch(tolvan);
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_FALSE(HasFailure());
  ASSERT_FALSE(frame->Document().unknown->Name.empty() || frame->Document().hitSpectrum->Name.empty());
  const fs::path file = dir_ / "pane.pdf";
  PdfPrinterProvider pdf(file);
  frame->printers = &pdf;
  // A print dialog means the system's printers were asked instead: it is closed and counted.
  int dialogs = 0;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&dialogs] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      ++dialogs;
      modal->close();
    }
  });
  guard.start(5);
  const std::string unknown = Name(frame->Document().unknown).substr(0, 10);
  const std::string hit = Name(frame->Document().hitSpectrum).substr(0, 10);
  const struct {
    const char* what;
    std::function<PrintResult()> print;
    std::string shows;
  } panes[] = {
      {"the unknown's plot", [frame] { return frame->UnknownPlot()->Print(); }, unknown},
      {"the unknown's plot beside its text", [frame] { return frame->UnknownSplitter()->Plot()->Print(); }, unknown},
      {"the unknown's text", [frame] { return frame->UnknownSplitter()->Text()->Print(); }, unknown},
      {"the hit's plot", [frame] { return frame->HitPlot()->Print(); }, hit},
      {"the hit's plot beside its text", [frame] { return frame->HitSplitter()->Plot()->Print(); }, hit},
      {"the hit's text", [frame] { return frame->HitSplitter()->Text()->Print(); }, hit},
  };
  for (const auto& pane : panes) {
    SCOPED_TRACE(pane.what);
    fs::remove(file);
    dialogs = 0;
    EXPECT_EQ(pane.print(), PrintResult::kPrinted);
    EXPECT_EQ(dialogs, 0) << "no print dialog";
    const std::string printed = PdfText(file);
    EXPECT_NE(printed.find(pane.shows), std::string::npos) << printed;
  }
  EXPECT_TRUE(messages_.messages.empty());
}

// The window's three compare displays have the Compare window's display menu: the pictures,
// the neutral-loss display with its anchors, the m/z range, Print and Print Preview of the
// display between the unknown's and the hit's plots, Properties at the displays' page, and
// Zoom Out once a display is zoomed.
TEST_F(LibrarySearchRoad, TheCompareDisplaysHaveTheCompareWindowsMenu) {
  using namespace compare_display;
  RunningTolvan tolvan(program_, instances_, messages_);
  OpenAndSearch(tolvan);
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_FALSE(HasFailure());
  const fs::path file = dir_ / "display.pdf";
  int sheetPage = -1;
  frame->runPropertySheet = [&sheetPage](LibrarySearchLayout&, int page) {
    sheetPage = page;
    return false;
  };
  QMenu compareMenu;
  tolvan.Compare()->FillDisplayMenu(compareMenu, false);
  std::vector<std::pair<std::string, unsigned>> compareItems;
  for (const QAction* action : compareMenu.actions()) {
    if (!action->isSeparator()) compareItems.emplace_back(action->text().toStdString(), action->data().toUInt());
  }
  const std::vector<ContextMenuItem> unzoomed = {{"Zoom &Out", kZoomOut, false},
                                                 {"Copy Picture in &Color", kCopyColor, true},
                                                 {"Copy Picture in &Black and White", kCopyBlackAndWhite, true},
                                                 {"Neutral Loss Display", kNeutralLoss, true},
                                                 {"Set Anchors", kSetAnchors, false},
                                                 {"m/&z range", kMzRange, true},
                                                 {"&Print...", kPrint, true},
                                                 {"Print Pre&view", kPrintPreview, true},
                                                 {"&Properties", kProperties, true}};
  const std::string unknown = Name(frame->Document().unknown);
  const std::string hit = Name(frame->Document().hitSpectrum);
  CCompareResultTabsWnd* pane = frame->ComparePane();
  const CompareDisplay displays[] = {CompareDisplay::SideBySide, CompareDisplay::HeadToTail, CompareDisplay::Difference};
  for (int tab = 0; tab < 3; ++tab) {
    CCompareResultView* view = pane->View(displays[tab]);
    SCOPED_TRACE(view->Title());
    pane->SelectTab(tab);
    QCoreApplication::processEvents();
    const QPoint middle = view->viewport()->rect().center();
    const std::vector<ContextMenuItem> items = ContextMenuItems(view, middle);
    EXPECT_EQ(items, unzoomed);
    std::vector<std::pair<std::string, unsigned>> offered;
    for (const ContextMenuItem& item : items) offered.emplace_back(item.text, item.id);
    EXPECT_EQ(offered, compareItems) << "the Compare window's menu";

    // The pictures are the display's, in colour and in black and white.
    for (const bool colour : {true, false}) {
      QGuiApplication::clipboard()->clear();
      ASSERT_TRUE(ChooseFromContextMenu(view, middle, colour ? "Copy Picture in &Color" : "Copy Picture in &Black and White"));
      const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
      EXPECT_EQ(copied.size(), view->viewport()->size());
      EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
                view->RenderBitmapCopy(QRect(), colour).convertToFormat(QImage::Format_RGB32));
      EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    }

    // Print, through the print dialog, prints the unknown's plot, the display and the hit's
    // plot; Print Preview shows that page.
    PrintIntoPdf(file);
    fs::remove(file);
    WhenModal([](QWidget* modal) {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << "Print asks through the print dialog";
      dialog->accept();
    });
    ASSERT_TRUE(ChooseFromContextMenu(view, middle, "&Print..."));
    const std::string printed = PdfText(file);
    const Previewed seen = ReadPreview([&] { EXPECT_TRUE(ChooseFromContextMenu(view, middle, "Print Pre&view")); },
                                       dir_ / "preview.pdf");
    EXPECT_EQ(seen.pages, 1);
    EXPECT_EQ(seen.text, printed);
    const size_t title = printed.find(view->Title());
    ASSERT_NE(title, std::string::npos) << printed;
    EXPECT_LT(printed.find(unknown.substr(0, 12)), title) << printed;
    EXPECT_NE(printed.find(hit.substr(0, 12), title), std::string::npos) << printed;

    sheetPage = -1;
    ASSERT_TRUE(ChooseFromContextMenu(view, middle, "&Properties"));
    EXPECT_EQ(sheetPage, 8) << "the compare displays' page";
  }

  // The neutral-loss display from the menu: checked, with its anchors, until chosen again.
  CCompareResultView* view = pane->View(CompareDisplay::HeadToTail);
  pane->SelectTab(1);
  QCoreApplication::processEvents();
  const QPoint middle = view->viewport()->rect().center();
  ASSERT_TRUE(ChooseFromContextMenu(view, middle, "Neutral Loss Display"));
  EXPECT_EQ(frame->IsCommandChecked(libsearch::kNeutralLoss), true);
  std::vector<ContextMenuItem> lossDisplay = unzoomed;
  lossDisplay[3].checked = true;
  lossDisplay[4].enabled = true;
  EXPECT_EQ(ContextMenuItems(view, middle), lossDisplay);
  ASSERT_TRUE(ChooseFromContextMenu(view, middle, "Neutral Loss Display"));
  EXPECT_EQ(frame->IsCommandChecked(libsearch::kNeutralLoss), false);

  // A zoomed display offers Zoom Out, which gives every pane its whole window again.
  PlotRange upper = view->FirstRange();
  upper.mzMax = (upper.mzMin + upper.mzMax) / 2;
  upper.zoomed = true;
  frame->OnDisplayRangeChanged(upper, view->SecondRange());
  ASSERT_TRUE(view->FirstRange().zoomed);
  std::vector<ContextMenuItem> zoomed = unzoomed;
  zoomed[0].enabled = true;
  EXPECT_EQ(ContextMenuItems(view, middle), zoomed);
  ASSERT_TRUE(ChooseFromContextMenu(view, middle, "Zoom &Out"));
  EXPECT_FALSE(view->FirstRange().zoomed || view->SecondRange().zoomed);
  EXPECT_FALSE(frame->UnknownPlot()->Range().zoomed || frame->HitPlot()->Range().zoomed);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LibrarySearchRoad, ExportedHitsReadBackAndAnEditedHitJoinsTheSpecList) {
  RunningTolvan tolvan(program_, instances_, messages_);
  OpenAndSearch(tolvan);
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_FALSE(HasFailure());
  SearchContext& context = *tolvan.app.GetSearchContext();

  // Rows 1 to 3 selected, exported from the hit list's menu as MSP and as JCAMP-DX.
  frame->HitNames()->SelectOnly(1);
  for (int row : {2, 3}) {
    frame->HitNames()->selectionModel()->select(frame->HitNames()->model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  for (const char* file : {"hits.MSP", "hits.JDX"}) {
    const fs::path path = dir_ / file;
    WhenModal([path](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgExport*>(modal);
      ASSERT_NE(dialog, nullptr);
      dialog->selectFile(QString::fromStdString(path.string()));
      static_cast<QDialog*>(dialog)->accept();
    });
    QMenu menu;
    frame->FillHitListMenu(menu);
    QAction* exportAction = MenuAction(menu, QStringLiteral("&Export Selected"));
    ASSERT_NE(exportAction, nullptr);
    ASSERT_TRUE(exportAction->isEnabled());
    exportAction->trigger();
    std::vector<ImportFileItem> items;
    ASSERT_EQ(ScanImportFile(context, path.string(), items), 3) << file;
    for (int32_t item = 1; item <= 3; ++item) {
      SpectrumRef read;
      ASSERT_TRUE(ReadImportedSpectrum(context, path.string(), items[static_cast<size_t>(item - 1)], CImpExpSpect{},
                                       false, read))
          << file;
      SpectrumRef stored;
      ASSERT_TRUE(ReadSpectrum(context, frame->Document().hitList.GetHitLocator(item), stored));
      EXPECT_EQ(read->Name, stored->Name) << file << " item " << item;
      EXPECT_EQ(read->Peaks.size(), stored->Peaks.size()) << file << " item " << item;
    }
  }
  EXPECT_EQ(tolvan.app.Settings().exportSpectra.folder.rfind(dir_.path().string(), 0), 0u) << "the folder is remembered";

  // "Spectrum Information" on the current hit, from the hit list's menu: edited and added to
  // the list, it leads the Spec List with the name and comment as typed (a ü stays a ü, an η
  // an η); edited again and added to a new user library, it is stored there. The questions
  // are answered as a user would; the comment box shows the stored comment as it is.
  frame->SelectHitRow(2);
  const std::string hitName = frame->Document().hitSpectrum->Name;
  const std::string hitComment = frame->Document().hitSpectrum->Contributor.empty()
                                     ? frame->Document().hitSpectrum->Comment
                                     : frame->Document().hitSpectrum->Contributor;
  std::string commentShown;
  const auto editHit = [&](const QString& name, int button, const QString& comment = {}) {
    WhenModal([name, button, comment, &commentShown](QWidget* modal) {
      auto* dialog = dynamic_cast<CDlgSpectEdit*>(modal);
      ASSERT_NE(dialog, nullptr);
      SpectrumEditPrompts prompts;
      prompts.yesNo = [](const std::string&) { return true; };
      prompts.threeButtons = [](const std::string&, unsigned, unsigned, unsigned) { return 1; };
      prompts.pickLibrary = [](const std::vector<std::string>&) { return std::optional<std::string>("ROADUSER"); };
      dialog->SetPrompts(prompts);
      commentShown = dialog->CommentEdit()->toPlainText().toStdString();
      dialog->NameEdit()->setText(name);
      if (!comment.isEmpty()) dialog->CommentEdit()->setPlainText(comment);
      if (!dialog->Finish(button)) dialog->reject();
    });
    QMenu menu;
    frame->FillHitListMenu(menu);
    QAction* info = MenuAction(menu, QStringLiteral("Spectrum Information..."));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->isEnabled());
    info->trigger();
  };
  editHit(QString::fromUtf8("EDITED HIT W\u00fcrze"), kSpectEditAddToList,
          QString::fromUtf8("Kommentar \u00fcber fa\u00e7ade se\u00f1or \u03b7"));
  EXPECT_EQ(commentShown, hitComment);
  ASSERT_EQ(frame->SpecListNames()->RowCount(), 4);
  EXPECT_EQ(frame->SpecListNames()->GetCellText(0, ListColumn(*frame->SpecListNames(), 3)), "EDITED HIT W\u00fcrze");
  {
    SpectrumRef listed;
    ASSERT_TRUE(ReadSpectrum(context, tolvan.app.GetSpecList()->GetLocator(0), listed));
    EXPECT_EQ(listed->Comment, "Kommentar \u00fcber fa\u00e7ade se\u00f1or \u03b7");
  }
  editHit(QStringLiteral("STORED HIT"), kSpectEditAddToLibrary);
  int32_t stored = 0;
  ASSERT_TRUE(frame->Document().services.GetLibrarySpectrumCount("ROADUSER", stored));
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(frame->Document().hitSpectrum->Name, hitName) << "the library's hit is unchanged";
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LibrarySearchRoad, TheOptionsMenuOpensTheImportAndCommentFieldDialogs) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CMainFrame* main = tolvan.Main();
  // "Spectrum Import Options": OK stores into the program's import record.
  const bool synonyms = tolvan.app.Settings().importSpectra.synonyms;
  WhenModal([synonyms](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgSpecImportOptions*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->SynonymsBox()->setChecked(!synonyms);
    static_cast<QDialog*>(dialog)->accept();
  });
  ASSERT_TRUE(main->RunCommand(33036));
  EXPECT_EQ(tolvan.app.Settings().importSpectra.synonyms, !synonyms);
  // "Comment fields options": the tags one per line in the engine connection's options.
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgCommentFields*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->TagsEdit()->setPlainText("CE\n\n SOURCE ");
    dialog->accept();
  });
  ASSERT_TRUE(main->RunCommand(33017));
  EXPECT_EQ(tolvan.app.GetSearchContext()->settings.peptide.commentFields, "CE\r\nSOURCE");
  EXPECT_TRUE(messages_.messages.empty());
}

// A restored configuration: the window takes the profile's layout as it stands, its switches
// reached as the user's commands reach them (the hit list filtered, the toolbar checked),
// the arrangement, the compare pane, the tabs and the plot properties; reloading the first
// layout brings all of it back.
TEST_F(LibrarySearchRoad, ReloadedSettingsApplyToTheOpenWindow) {
  RunningTolvan tolvan(program_, instances_, messages_);
  OpenAndSearch(tolvan);
  LibrarySearchFrame* frame = tolvan.Search();
  const LibrarySearchDocument& document = frame->Document();
  const int rows = document.hitList.rows;
  ASSERT_FALSE(document.exactMatch);
  ASSERT_EQ(frame->CurrentArrangement(), 1);
  ASSERT_TRUE(frame->ComparePaneShown());
  LibrarySearchLayout first;
  frame->GetLayout(first);
  first.placement.length = WindowPlacement::kValidLength;

  LibrarySearchLayout restored = first;
  restored.arrangement = 3;
  restored.exactMatch = true;
  restored.compare.show = false;
  restored.listTab = 1;
  restored.hitPlot.peakWidth = first.hitPlot.peakWidth == 4 ? 2 : 4;
  restored.unknownText.wrapSynonyms = !first.unknownText.wrapSynonyms;
  const auto reload = [&](const LibrarySearchLayout& layout) {
    {
      platform::Profile profile(Ini());
      ASSERT_TRUE(layout.Save(profile));
    }
    // As after "Restore Configuration": the window's document reloads from the profile.
    auto* sheet = dynamic_cast<CTolvanDocument*>(tolvan.Template(DocumentWindowKind::LibSearch).GetFirstDocument());
    ASSERT_NE(sheet, nullptr);
    sheet->ReloadSettings(Ini());
  };
  const auto bestMatchButton = [frame] {
    for (QAction* action : frame->ToolBar()->actions()) {
      if (action->data().toUInt() == libsearch::kBestMatchOnly) return action->isChecked();
    }
    ADD_FAILURE() << "no best-match button";
    return false;
  };

  reload(restored);
  EXPECT_TRUE(document.exactMatch);
  EXPECT_TRUE(bestMatchButton());
  EXPECT_LE(document.hitList.rows, rows) << "best matching only: a compound's other spectra leave the list";
  EXPECT_EQ(frame->HitNames()->RowCount(), document.hitList.rows);
  EXPECT_EQ(frame->GetCurrentHitRow(), 0);
  EXPECT_EQ(Name(frame->HitPlot()->Spectrum()), Name(document.hitSpectrum));
  EXPECT_EQ(frame->CurrentArrangement(), 3);
  EXPECT_FALSE(frame->ComparePaneShown());
  EXPECT_EQ(frame->HitListTabs()->CurrentTab(), 1);
  EXPECT_EQ(frame->HitPlot()->Prop().peakWidth, restored.hitPlot.peakWidth);
  EXPECT_EQ(frame->HitSplitter()->Plot()->Prop().peakWidth, restored.hitPlot.peakWidth);
  EXPECT_EQ(frame->UnknownSplitter()->Text()->Prop().wrapSynonyms, restored.unknownText.wrapSynonyms);

  reload(first);
  EXPECT_FALSE(document.exactMatch);
  EXPECT_FALSE(bestMatchButton());
  EXPECT_EQ(document.hitList.rows, rows);
  EXPECT_EQ(frame->CurrentArrangement(), 1);
  EXPECT_TRUE(frame->ComparePaneShown());
  EXPECT_EQ(frame->HitListTabs()->CurrentTab(), first.listTab);
  EXPECT_EQ(frame->HitPlot()->Prop().peakWidth, first.hitPlot.peakWidth);
  EXPECT_TRUE(messages_.messages.empty());
}

// A main library the library builder made from the first public SD records, with their
// structures and the structure-similarity databases, and an unknown read from an MSP file:
// its peaks are those of the first record, and it carries no structure.
class StructureSearchRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    const RecordsHead records = FirstSdRecords(*sdf, kRecords);
    ASSERT_EQ(records.names.size(), kRecords);
    testing_support::WriteTextFile(dir_ / "part.sdf", records.text);
    std::filesystem::remove_all(libs_ / "BASEREF");
    const tolvan32::testing::ChildRun build =
        RunLibraryBuilder(TOLVAN_LIBBUILD_PATH, "main", libs_ / "BASEREF", dir_ / "part.sdf", dir_.path());
    ASSERT_EQ(build.status, 0) << build.err;
    const std::string& text = records.text;
    const size_t peaks = text.find("<MASS SPECTRAL PEAKS>");
    ASSERT_NE(peaks, std::string::npos);
    const size_t first = text.find('\n', peaks) + 1;
    const std::string list = text.substr(first, text.find("\n\n", first) - first);
    testing_support::WriteTextFile(
        unknown_, "Name: Unknown 1\nNum Peaks: " + std::to_string(std::count(list.begin(), list.end(), '\n') + 1) +
                      "\n" + list + "\n\n");
  }

  static constexpr size_t kRecords = 12;  // each with its structure
  std::filesystem::path unknown_ = dir_ / "unknown.msp";
};

// Search → Structure Similarity Search on the unknown says that it has no structure and that
// nothing was searched (not "No hits found."), and the hit list stays; the same search of a
// library spectrum with its structure lists the library with the structures it holds.
TEST_F(StructureSearchRoad, TheSearchSaysWhyNothingWasSearchedAndCountsTheLibrarysStructures) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
  LibrarySearchFrame* frame = tolvan.Search();
  const CHitsCB& hits = frame->Document().hitList;
  ASSERT_GT(hits.rows, 0);
  ASSERT_EQ(hits.searchType, kSearchLibrarySpectrum);
  const int rows = hits.rows;
  const SpectrumLocator best = hits.GetHitLocator(0);
  messages_.messages.clear();

  frame->SpecListNames()->SelectOnly(0);
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kStructureSearch));
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].id, 4444u) << messages_.messages[0].text;
  EXPECT_NE(messages_.messages[0].text.find("\"Unknown 1\" has no structure"), std::string::npos)
      << messages_.messages[0].text;
  EXPECT_EQ(hits.searchType, kSearchLibrarySpectrum) << "the spectrum search's hits stay";
  EXPECT_EQ(hits.rows, rows);

  messages_.messages.clear();
  frame->SearchList({best}, kSearchStructureSimilarity);
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
  ASSERT_EQ(hits.searchType, kSearchStructureSimilarity);
  ASSERT_GT(hits.rows, 0);
  EXPECT_EQ(hits.DescribeSearchedLibraries().find("0 total structures"), std::string::npos);
  EXPECT_NE(hits.DescribeSearchedLibraries().find(" " + std::to_string(kRecords) + " total structures"),
            std::string::npos)
      << hits.DescribeSearchedLibraries();
}

}  // namespace

}  // namespace tolvan
