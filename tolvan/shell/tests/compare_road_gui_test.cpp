// The "Compare" window on the user's road (offscreen, real engine on a library of public EI
// spectra): a library search hands its query and three best hits over, the displays switch,
// the keys step through the list and the displays follow; spectra sent from a transfer list
// and registry numbers from another program fill it; its layout survives the profile. The
// list's menu hands entries on, copies and prints the current one; the subtraction goes
// back into the list; the m/z range and anchor dialogs, Properties, zoom and drop.

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>

#include "tolvan/compare/ui/compare_commands.h"
#include "tolvan/compare/ui/compare_frame.h"
#include "tolvan/compare/ui/compare_list_view.h"
#include "tolvan/compare/ui/subtraction_view.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/librarian/ui/import_select_dialog.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/spectrum_dialogs/ui/plot_range_dialogs.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/ui/compare_sheet.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/print_preview_reader.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/testing/spectrum_drop.h"
#include "tolvan/views/ui/tabbed_wnd.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

class CompareRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const RecordsHead first = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 1);
    ASSERT_EQ(first.names.size(), 1u);
    query_ = first.names[0];
    testing_support::WriteTextFile(spectra_, first.text);
    ClearSpectrumTransferList(0);
  }
  void TearDown() override {
    ClearSpectrumTransferList(0);
    RoadFixture::TearDown();
  }

  // Imports the first spectrum of ei.msp and searches it: the window gets the query as its
  // reference and the three best hits, on a shown main window of a usable size.
  CompareFrame* SearchIntoCompare(RunningTolvan& tolvan) {
    if (!tolvan.app.InitInstance(std::vector<std::string>{})) return nullptr;
    CMainFrame* main = tolvan.Main();
    main->resize(1200, 900);
    main->show();
    main->ActivateWindow(DocumentWindowKind::LibSearch);
    OpenAndSearchFromMenu(tolvan, spectra_, 1);
    if (HasFatalFailure()) return nullptr;
    main->ActivateWindow(DocumentWindowKind::Compare);
    QApplication::processEvents();
    CompareFrame* compare = tolvan.Compare();
    return compare != nullptr && compare->Document().Count() == 3 ? compare : nullptr;
  }
  // Each item of a menu filled by the window: its command and whether it is enabled.
  static std::map<unsigned, bool> Items(const QMenu& menu) {
    std::map<unsigned, bool> items;
    for (const QAction* action : menu.actions()) {
      if (!action->isSeparator()) items[action->data().toUInt()] = action->isEnabled();
    }
    return items;
  }

  fs::path spectra_ = dir_ / "first.msp";
  std::string query_;
};

TEST_F(CompareRoad, ASearchSendsQueryAndThreeHitsAndTheKeysStepThroughThem) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  CompareFrame* compare = tolvan.Compare();
  ASSERT_NE(compare, nullptr) << "the Compare window opens at start";
  EXPECT_EQ(compare->Document().Title(), "Compare Tool - empty");

  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 1));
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
  CMainFrame* main = tolvan.Main();

  // Sending nothing leaves the window alone; sending spectra shows them at the top.
  SendToCompareWindow(tolvan.Template(DocumentWindowKind::Compare));
  EXPECT_EQ(document.Count(), 0);
  SpectrumLocator first;
  first.id = 1;
  SpectrumLocator second = first;
  second.id = 2;
  SpectrumTransferList(0) = {first, second};
  SendToCompareWindow(tolvan.Template(DocumentWindowKind::Compare));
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
  SaveCompareLayout(tolvan.Template(DocumentWindowKind::Compare), tolvan.app.ProfilePath());
  CompareLayout saved;
  saved.Load(platform::Profile(tolvan.app.ProfilePath()));
  EXPECT_EQ(saved.tab, 2);
  EXPECT_TRUE(saved.result.show);
}

// The list's context menu acts on the selected entries and the current one: a picture of one
// row, a printed page, the Spec List and a library search of the entry.
TEST_F(CompareRoad, TheListsMenuHandsEntriesOnCopiesAndPrintsTheCurrentOne) {
  RunningTolvan tolvan(program_, instances_, messages_);
  CompareFrame* compare = SearchIntoCompare(tolvan);
  ASSERT_NE(compare, nullptr);
  CompareDocument& document = compare->Document();
  CompareListView* list = compare->ListView();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->Pager().Current(), 1);
  const SpectrumRef second = document.Entries()[1];

  QMenu menu;
  compare->FillListMenu(menu);
  const std::map<unsigned, bool> items = Items(menu);
  for (const unsigned id : {compare::kLibrarySearch, compare::kSpecList, compare::kInterpreter, compare::kCopyColor,
                            compare::kCopyBlackAndWhite, compare::kPrint, compare::kPrintPreview,
                            compare::kProperties}) {
    ASSERT_TRUE(items.count(id)) << id;
    EXPECT_TRUE(items.at(id)) << id;
  }
  // MSP spectra have no structure to copy or send; nothing is zoomed.
  EXPECT_FALSE(items.at(compare::kCopyStructure));
  EXPECT_FALSE(items.at(compare::kDrawingProgram));
  EXPECT_FALSE(items.at(compare::kZoomOut));

  // The picture is one row's size (the current entry alone), as an image and a drawing.
  ASSERT_TRUE(compare->OnCommand(compare::kCopyColor));
  const QImage picture = QApplication::clipboard()->image();
  EXPECT_EQ(picture.width(), list->viewport()->width());
  EXPECT_EQ(picture.height(), list->viewport()->height() / list->Pager().Rows());
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/svg+xml")));

  // The current entry printed: its legend is on the page.
  PdfPrinterProvider pdf(dir_ / "entry.pdf");
  list->printers = &pdf;
  ASSERT_TRUE(compare->OnCommand(compare::kPrint));
  const std::string printed = PdfText(dir_ / "entry.pdf");
  EXPECT_NE(printed.find("Hit 2."), std::string::npos) << printed;
  // Its preview: the one page, with the entry's legend.
  const Previewed entry = ReadPreview([compare] { compare->OnCommand(compare::kPrintPreview); }, dir_ / "entry-preview.pdf");
  EXPECT_EQ(entry.pages, 1);
  EXPECT_NE(entry.text.find("Hit 2."), std::string::npos) << entry.text;
  // A display prints the reference, itself and the entry in three bands.
  compare->ResultTabs()->SelectTab(1);
  compare->ResultTabs()->View(CompareDisplay::HeadToTail)->setFocus();
  PdfPrinterProvider bands(dir_ / "display.pdf");
  compare->printers = &bands;
  ASSERT_TRUE(compare->OnCommand(compare::kPrint));
  EXPECT_NE(PdfText(dir_ / "display.pdf").find("Hit 2."), std::string::npos);
  const Previewed display =
      ReadPreview([compare] { compare->OnCommand(compare::kPrintPreview); }, dir_ / "display-preview.pdf");
  EXPECT_EQ(display.pages, 1);
  EXPECT_NE(display.text.find("Hit 2."), std::string::npos) << display.text;

  // The Spec List takes the selected entry.
  list->setFocus();
  SpecListModel& specList = *tolvan.app.GetSpecList();
  const int listed = specList.size();
  ASSERT_TRUE(compare->OnCommand(compare::kSpecList));
  ASSERT_EQ(specList.size(), listed + 1);
  bool found = false;
  for (int i = 0; i < specList.size(); ++i) found = found || specList.GetLocator(i) == second->Locator;
  EXPECT_TRUE(found);

  // A library search of the entry: the Lib. Search window searches it, and with "Insert"
  // the new query and its hits come back to this window.
  ASSERT_TRUE(compare->OnCommand(compare::kLibrarySearch));
  EXPECT_EQ(tolvan.Search()->Document().hitList.query->Name, second->Name);
  EXPECT_EQ(document.Reference()->Name, second->Name);
}

// The subtraction of the pair shown goes back into the list (and to the other windows'
// commands) as an in-memory spectrum; not on a loss scale, and not from the other displays.
TEST_F(CompareRoad, TheSubtractionGoesBackIntoTheList) {
  RunningTolvan tolvan(program_, instances_, messages_);
  CompareFrame* compare = SearchIntoCompare(tolvan);
  ASSERT_NE(compare, nullptr);
  CompareDocument& document = compare->Document();
  compare->ListView()->setFocus();
  QTest::keyClick(compare->ListView(), Qt::Key_Down);
  const std::string reference = document.Reference()->Name;

  compare->ResultTabs()->SelectTab(1);
  compare->ResultTabs()->View(CompareDisplay::HeadToTail)->setFocus();
  for (const unsigned id : {compare::kSpecList, compare::kCompareList, compare::kLibrarySearch, compare::kCopySubtraction}) {
    EXPECT_FALSE(compare->IsCommandEnabled(id).value()) << "head to tail: " << id;
  }
  compare->ResultTabs()->SelectTab(3);
  compare->SubtractionView()->setFocus();
  QMenu menu;
  compare->FillDisplayMenu(menu, true);
  const std::map<unsigned, bool> items = Items(menu);
  for (const unsigned id : {compare::kCopySubtraction, compare::kSpecList, compare::kCompareList, compare::kInterpreter,
                            compare::kLibrarySearch}) {
    ASSERT_TRUE(items.count(id)) << id;
    EXPECT_TRUE(items.at(id)) << id;
  }
  EXPECT_FALSE(items.at(compare::kSetAnchors)) << "only in the neutral-loss display";

  ASSERT_TRUE(compare->OnCommand(compare::kCopySubtraction));
  ASSERT_EQ(SpectrumTransferList(0).size(), 1u);
  EXPECT_TRUE(SpectrumTransferList(0)[0].InMemory());
  ASSERT_TRUE(compare->OnCommand(compare::kCompareList));
  // "Overwrite" is on: the subtraction alone, against the same reference.
  ASSERT_EQ(document.Count(), 1);
  EXPECT_EQ(document.Entries()[0]->Name.rfind("Subtraction: ", 0), 0u) << document.Entries()[0]->Name;
  EXPECT_FALSE(document.Entries()[0]->Peaks.empty());
  EXPECT_EQ(document.Reference()->Name, reference);
  EXPECT_TRUE(SpectrumTransferList(0).empty());

  // On the loss scale there is no spectrum to hand on.
  ASSERT_TRUE(compare->OnCommand(compare::kNeutralLoss));
  EXPECT_FALSE(compare->IsCommandEnabled(compare::kCopySubtraction).value());
  EXPECT_FALSE(compare->IsCommandEnabled(compare::kCompareList).value());
}

// "m/z range" and "Set Anchors" in the compare form, "Properties" from the pane with the
// focus, a zoom dragged over a row and undone by a double click, and a drop.
TEST_F(CompareRoad, RangeDialogsPropertiesZoomAndDrop) {
  RunningTolvan tolvan(program_, instances_, messages_);
  CompareFrame* compare = SearchIntoCompare(tolvan);
  ASSERT_NE(compare, nullptr);
  CompareDocument& document = compare->Document();
  CompareListView* list = compare->ListView();

  EXPECT_FALSE(compare->IsCommandEnabled(compare::kSetAnchors).value());
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgRangeUU*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ScaleMode()->button(2)->text(), QStringLiteral("Min/max of all spectra"));
    dialog->ScaleMode()->button(3)->click();
    dialog->MinEdit()->setText(QStringLiteral("40"));
    dialog->MaxEdit()->setText(QStringLiteral("120"));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ASSERT_TRUE(compare->OnCommand(compare::kMzRange));
  EXPECT_EQ(compare->Ranges().plot.mzMin / compare->Ranges().plot.divisor, 40);
  EXPECT_EQ(compare->Ranges().list.mzMax / compare->Ranges().list.divisor, 120);

  ASSERT_TRUE(compare->OnCommand(compare::kNeutralLoss));
  ASSERT_TRUE(compare->IsCommandEnabled(compare::kSetAnchors).value());
  bool asked = false;
  WhenModal([&asked](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgAnchors*>(modal);
    ASSERT_NE(dialog, nullptr);
    asked = true;
    EXPECT_EQ(dialog->HitLabel()->text(), QStringLiteral("Selected spectrum"));
    EXPECT_TRUE(dialog->AnchorEdit(kAnchorSpecList)->isHidden()) << "no Spec List row";
    dialog->reject();
  });
  compare->OnCommand(compare::kSetAnchors);
  EXPECT_TRUE(asked);
  ASSERT_TRUE(compare->OnCommand(compare::kNeutralLoss));

  // Properties opens at the focused pane's page; OK applies and saves the layout.
  int page = -1;
  compare->runPropertySheet = [&page](CompareLayout& copy, int shown) {
    page = shown;
    copy.list.spectraPerPage = 2;
    return true;
  };
  compare->ReferencePlot()->setFocus();
  EXPECT_EQ(compare->PropertyPageOf(compare->focusWidget()), 0);
  compare->ResultTabs()->SelectTab(2);
  compare->ResultTabs()->View(CompareDisplay::Difference)->setFocus();
  EXPECT_EQ(compare->PropertyPageOf(compare->focusWidget()), 1);
  list->setFocus();
  ASSERT_TRUE(compare->OnCommand(compare::kProperties));
  EXPECT_EQ(page, 2);
  EXPECT_EQ(list->Pager().Rows(), 2);
  CompareLayout saved;
  saved.Load(platform::Profile(tolvan.app.ProfilePath()));
  EXPECT_EQ(saved.list.spectraPerPage, 2);

  // A rectangle dragged over the first row's plot zooms the list and the reference with it.
  QApplication::processEvents();
  const QRect client = list->viewport()->rect();
  const int rowHeight = client.height() / list->Pager().Rows();
  const QPoint from(client.width() / 4, rowHeight / 8);
  const QPoint to(client.width() / 2, rowHeight / 3);
  QTimer::singleShot(0, [list, to] {
    QTest::mouseMove(list->viewport(), to);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
  });
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, from);
  ASSERT_TRUE(list->Range().zoomed);
  EXPECT_TRUE(compare->Ranges().plot.zoomed);
  EXPECT_EQ(compare->Ranges().plot.mzMin, list->Range().mzMin);
  EXPECT_EQ(compare->Ranges().plot.mzMax, list->Range().mzMax);
  EXPECT_TRUE(compare->IsCommandEnabled(compare::kZoomOut).value());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, from);
  EXPECT_FALSE(list->Range().zoomed);
  EXPECT_FALSE(compare->Ranges().plot.zoomed);

  // Spectra dropped from another window go to the top.
  const SpectrumLocator third = document.Entries()[2]->Locator;
  SpectrumTransferList(1) = {third};
  ASSERT_NE(DropHandlerOf(list), nullptr);
  ASSERT_TRUE(DropHandlerOf(list)->AcceptsDrop());
  EXPECT_TRUE(DropSpectraOn(*list, "1"));
  ClearSpectrumTransferList(1);
  ASSERT_EQ(document.Count(), 4);
  EXPECT_EQ(document.Entries()[0]->Locator, third);
}

}  // namespace

}  // namespace tolvan
