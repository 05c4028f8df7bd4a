// The "Compare" window on the user's road (offscreen, real engine on a library of public EI
// spectra): a library search hands its query and three best hits over, the displays switch,
// the keys step through the list and the displays follow; spectra sent from a transfer list
// and registry numbers from another program fill it; its layout survives the profile.

#include <QAction>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "tolvan/compare/compare_commands.h"
#include "tolvan/compare/compare_frame.h"
#include "tolvan/compare/compare_list_view.h"
#include "tolvan/compare/subtraction_view.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/compare_views.h"
#include "tolvan/library_search/library_search_commands.h"
#include "tolvan/library_search/library_search_frame.h"
#include "tolvan/library_search/spect_plot_view.h"
#include "tolvan/librarian/import_select_dialog.h"
#include "tolvan/search_windows/library_search_document.h"
#include "tolvan/shell/compare_sheet.h"
#include "tolvan/shell/document_template.h"
#include "tolvan/shell/kesp_work_sheet.h"
#include "tolvan/shell/main_frame.h"
#include "tolvan/shell/qt_automation.h"
#include "tolvan/shell/qt_tolvan_shell.h"
#include "tolvan/testing/modal_answer.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/startup_fixture.h"
#include "tolvan/views/tabbed_wnd.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// The first record of an MSP file as it stands, and its name.
std::pair<std::string, std::string> FirstRecord(const fs::path& file) {
  std::ifstream in(file);
  std::string line, text, name;
  while (std::getline(in, line)) {
    if (line.rfind("Name: ", 0) == 0) {
      if (!name.empty()) break;
      name = line.substr(6);
    }
    if (!name.empty()) text += line + "\n";
  }
  return {text, name};
}

struct RunningTolvan {
  RunningTolvan(const fs::path& program, const fs::path& instances, MessageSink& log)
      : app(TolvanAppServices{}, program), shell(app, instances), automation(app, log) {
    ConnectLibrarySearchWindow(shell.LibrarySearch(), automation);
  }
  ~RunningTolvan() { app.ExitInstance(); }
  CDocTemplate& CompareTemplate() const { return *shell.Template(DocumentWindowKind::Compare); }
  CompareFrame* Compare() const { return CompareWindow(CompareTemplate()); }
  LibrarySearchFrame* Search() const { return LibrarySearchWindow(*shell.Template(DocumentWindowKind::LibSearch)); }

  CTolvanApp app;
  QtTolvanShell shell;
  QtAutomation automation;
};

class CompareRoad : public StartupFixture {
 protected:
  void SetUp() override {
    GuiTestApp();
    StartupFixture::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(instances_);
    fs::permissions(instances_, fs::perms::owner_all);
    const auto [text, name] = FirstRecord(*testing_support::MassbankFile("ei.msp"));
    query_ = name;
    testing_support::WriteTextFile(spectra_, text);
    ClearSpectrumTransferList(0);
  }
  void TearDown() override {
    ClearSpectrumTransferList(0);
    StartupFixture::TearDown();
  }

  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  fs::path instances_ = dir_ / "run";
  fs::path spectra_ = dir_ / "first.msp";
  std::string query_;
};

TEST_F(CompareRoad, ASearchSendsQueryAndThreeHitsAndTheKeysStepThroughThem) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CompareFrame* compare = tolvan.Compare();
  ASSERT_NE(compare, nullptr) << "the Compare window opens at start";
  EXPECT_EQ(compare->Document().Title(), "Compare Tool - empty");

  WhenModal([](QWidget* modal) { dynamic_cast<CDlgImportSelectItems*>(modal)->ImportAllButton()->click(); });
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 1);
  CMainFrame* main = tolvan.shell.MainFrame();
  main->UpdateCommandStates();
  main->CommandAction(libsearch::kLibrarySearch)->trigger();
  const LibrarySearchDocument& search = tolvan.Search()->Document();
  ASSERT_GE(search.hitList.visibleHits, 3);

  // The query is the reference, the three best hits the list, the best one current.
  CompareDocument& document = compare->Document();
  EXPECT_EQ(document.Reference()->Name, query_);
  ASSERT_EQ(document.Count(), 3);
  EXPECT_EQ(document.Title(), "Compare Tool - 3 spectra to compare");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(document.Entries()[static_cast<size_t>(i)]->Locator, search.hitList.GetHitLocator(i)) << "hit " << i;
  }
  CompareListView* list = compare->ListView();
  EXPECT_EQ(list->Pager().Current(), 0);
  EXPECT_EQ(compare->CurrentEntry()->Name, query_) << "a library spectrum finds itself first";
  EXPECT_EQ(compare->EntryLabel(0).rfind("Hit 1. ", 0), 0u) << compare->EntryLabel(0);
  EXPECT_EQ(compare->ReferencePlot()->Spectrum()->Name, query_);

  // Every display compares the reference with the current entry; the caption carries the
  // engine's match factors (the same spectrum: the best match there is).
  CCompareResultTabsWnd* tabs = compare->ResultTabs();
  ASSERT_EQ(tabs->TabCount(), 4);
  for (int tab = 0; tab < 4; ++tab) {
    tabs->SelectTab(tab);
    const QString caption = tabs->Caption();
    EXPECT_TRUE(caption.startsWith(tabs->TabLabel(tab)) || (tab == 3 && caption.startsWith("Subtraction  x")))
        << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral(" MF=999 RMF=999"))) << caption.toStdString();
  }
  const CCompareResultView* headToTail = tabs->View(CompareDisplay::HeadToTail);
  EXPECT_EQ(headToTail->First()->Name, query_);
  EXPECT_EQ(headToTail->Second()->Name, query_);

  // Down steps to the second hit: the displays, their scores and the legend follow.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->Pager().Current(), 1);
  const std::string second = document.Entries()[1]->Name;
  EXPECT_EQ(compare->CurrentEntry()->Name, second);
  EXPECT_EQ(headToTail->Second()->Name, second);
  tabs->SelectTab(0);
  EXPECT_FALSE(tabs->Caption().contains(QStringLiteral("MF=999 RMF=999"))) << tabs->Caption().toStdString();
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(list->Pager().Current(), 2);
  EXPECT_EQ(tabs->View(CompareDisplay::Difference)->Second()->Locator, search.hitList.GetHitLocator(2));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->Pager().Current(), 2) << "nothing past the end";
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(list->Pager().Current(), 0);

  // The subtraction of a spectrum from itself leaves nothing, so it draws nothing.
  double factor = 0;
  EXPECT_TRUE(compare->SubtractionView()->Subtraction(factor)->Peaks.empty());
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_FALSE(compare->SubtractionView()->Subtraction(factor)->Peaks.empty());

  // Every display paints something of the pair.
  compare->resize(900, 700);
  for (int tab = 0; tab < 4; ++tab) {
    tabs->SelectTab(tab);
    QWidget* view = tabs->Tabs()->currentWidget();
    const QImage image = view->grab().toImage();
    EXPECT_NE(image.pixel(0, 0), 0u);
    bool painted = false;
    const QRgb background = image.pixel(image.width() - 1, 0);
    for (int y = 0; y < image.height() && !painted; y += 3) {
      for (int x = 0; x < image.width() && !painted; x += 3) painted = image.pixel(x, y) != background;
    }
    EXPECT_TRUE(painted) << "tab " << tab;
  }
}

TEST_F(CompareRoad, SentSpectraRegistryNumbersListCommandsAndTheLayoutSurvive) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CompareFrame* compare = tolvan.Compare();
  ASSERT_NE(compare, nullptr);
  CompareDocument& document = compare->Document();
  CMainFrame* main = tolvan.shell.MainFrame();

  // Sending nothing leaves the window alone; sending spectra shows them at the top.
  SendToCompareWindow(tolvan.CompareTemplate());
  EXPECT_EQ(document.Count(), 0);
  SpectrumLocator first;
  first.id = 1;
  SpectrumLocator second = first;
  second.id = 2;
  SpectrumTransferList(0) = {first, second};
  SendToCompareWindow(tolvan.CompareTemplate());
  ASSERT_EQ(document.Count(), 2);
  EXPECT_EQ(document.Entries()[0]->Locator.id, 1);
  EXPECT_TRUE(SpectrumTransferList(0).empty());
  EXPECT_EQ(main->Sheet(DocumentWindowKind::Compare), main->Workbook()->activeSubWindow()) << "the window comes to the front";
  EXPECT_TRUE(document.Reference()->Peaks.empty());

  // The list's commands: copy, paste at the top, cut, clear.
  ASSERT_TRUE(compare->OnCommand(compare::kCopy));
  EXPECT_EQ(SpectrumTransferList(0).size(), 1u);
  EXPECT_TRUE(compare->OnCommand(compare::kPaste));
  EXPECT_EQ(document.Count(), 3);
  EXPECT_TRUE(compare->OnCommand(compare::kDelete));
  EXPECT_EQ(document.Count(), 2);
  EXPECT_EQ(compare->ListView()->Pager().Current(), compare->ListView()->Pager().Top()) << "the top entry is current";

  // The compare pane hides (scale 0 becomes 2) and comes back.
  EXPECT_TRUE(compare->ComparePaneShown());
  EXPECT_TRUE(compare->OnCommand(compare::kComparePane));
  EXPECT_FALSE(compare->ComparePaneShown());
  EXPECT_TRUE(compare->OnCommand(compare::kComparePane));
  EXPECT_TRUE(compare->ComparePaneShown());

  // Registry numbers that no library holds empty the window and show it.
  tolvan.app.ReceiveRegistryNumbers({987654321});
  EXPECT_EQ(document.Count(), 0);
  EXPECT_TRUE(compare->OnCommand(compare::kNeutralLoss));
  compare->ResultTabs()->SelectTab(2);
  SaveCompareLayout(tolvan.CompareTemplate(), tolvan.app.ProfilePath());
  CompareLayout saved;
  saved.Load(platform::Profile(tolvan.app.ProfilePath()));
  EXPECT_EQ(saved.tab, 2);
  EXPECT_TRUE(saved.result.show);
}

}  // namespace

}  // namespace tolvan
