// The hit list's commands on the user's road (offscreen, the real program on a library of
// public EI spectra): the context menu of its names list and of its structure grid hands the
// selected hits to the Spec List, the Compare window, a new search, the structure clipboard
// and the printer, Ctrl+C copies them, a press and move drags them, and the histogram names
// the libraries searched above its bars. The Spec List's menu is the Librarian's in both
// windows; the window's Edit menu and tool bar cut, copy and paste as the focused list's menu.

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTabWidget>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <utility>
#include <vector>

#include "tolvan/base/search_type.h"
#include "tolvan/compare/ui/compare_frame.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/hit_list_commands.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/options_sheet/ui/search_summary_sheet.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/shell/tests/context_menu.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/print_preview_reader.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/views/ui/view_property_sheet.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"
#include "tolvan/views/ui/struct_list_view.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

bool Enabled(const MenuEntries& entries, const QString& text) {
  for (const auto& [entry, enabled] : entries) {
    if (entry == text) return enabled;
  }
  ADD_FAILURE() << "the menu lacks " << text.toStdString();
  return false;
}

class HitListMenusRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const RecordsHead first = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 3);
    testing_support::WriteTextFile(spectra_, first.text);
    PrintIntoPdf(pdf_);
  }
  void TearDown() override {
    SpectrumDragDrop::SetRunner({});
    RoadFixture::TearDown();
  }

  // Rows `rows` of the names list become its selection, the first one focused.
  static void SelectRows(CHitsNamesView* names, const std::vector<int>& rows) {
    names->SelectOnly(rows.front());
    for (const int row : rows) {
      names->selectionModel()->select(names->model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  static QPoint RowPoint(CHitsNamesView* names, int row) {
    return names->visualRect(names->model()->index(row, 0)).center();
  }
  // A press at `at` and a move down: the spectra the drag carried.
  static std::vector<SpectrumLocator> DragFrom(QAbstractScrollArea* view, QPoint at) {
    std::vector<SpectrumLocator> dragged;
    SpectrumDragDrop::SetRunner([&dragged](QDrag&) { dragged = SpectrumTransferList(1); });
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(view->viewport(), at + QPoint(0, 30));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at + QPoint(0, 30));
    return dragged;
  }
  // The next print dialog is answered with Print (into the PDF file).
  static void PrintWhenAsked() {
    WhenModal([](QWidget* modal) {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << "Print asks through the print dialog";
      dialog->accept();
    });
  }

  fs::path spectra_ = dir_ / "first.msp";
  fs::path pdf_ = dir_ / "hits.pdf";
};

TEST_F(HitListMenusRoad, TheSelectedHitsGoWhereverTheMenuSays) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  LibrarySearchFrame* frame = tolvan.Search();
  const CHitsCB& hits = frame->Document().hitList;
  ASSERT_GT(hits.rows, 3);
  CHitsNamesView* names = frame->HitNames();
  const std::vector<SpectrumLocator> picked = {hits.GetHitLocator(1), hits.GetHitLocator(2)};

  // The menu holds every command; with two hits selected "Spec List" adds both.
  SelectRows(names, {1, 2});
  const int listed = frame->SpecListNames()->RowCount();
  MenuEntries menu = ContextMenu(names, RowPoint(names, 1), QStringLiteral("Spec List"));
  for (const char* text : {"&Copy", "Spec List", "Compare List", "Brenzik", "&Export Selected", "&Library Search",
                           "Structure Similarity Search", "&Print..."}) {
    EXPECT_TRUE(Enabled(menu, QString::fromLatin1(text))) << text;
  }
  for (const char* text : {"Copy Structure to Clipboard", "Default Structure Editor", "Spectrum Information...",
                           "Su&bstructure Identification"}) {
    Enabled(menu, QString::fromLatin1(text));
  }
  ASSERT_EQ(frame->SpecListNames()->RowCount(), listed + 2);

  // "Compare List": the Compare window holds the two (handed over
  // through transfer list 0, which is empty again after).
  ContextMenu(names, RowPoint(names, 1), QStringLiteral("Compare List"));
  CompareFrame* compare = tolvan.Compare();
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->Document().Count(), 2);

  // Ctrl+C: the two hits wait for a Paste in transfer list 0.
  ClearSpectrumTransferList(0);
  names->setFocus();
  QTest::keyClick(names, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(SpectrumTransferList(0), picked);

  // A press on a selected hit and a move drag it to the other windows.
  SelectRows(names, {2});
  EXPECT_EQ(DragFrom(names, RowPoint(names, 2)), std::vector<SpectrumLocator>{hits.GetHitLocator(2)});
  EXPECT_TRUE(SpectrumTransferList(1).empty()) << "the drag list is emptied after the drag";

  // The current hit's structure goes to the clipboard when it has one.
  SelectRows(names, {0});
  SpectrumRef current;
  ASSERT_TRUE(frame->HitCommands().ReadCurrentHit(current));
  const bool hasStructure = !current->Structure.empty();
  menu = ContextMenu(names, RowPoint(names, 0), QStringLiteral("Copy Structure to Clipboard"));
  EXPECT_EQ(Enabled(menu, QStringLiteral("Copy Structure to Clipboard")), hasStructure);
  if (hasStructure) {
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(kMolFileMimeType));
  }

  // Print: through the print dialog into the PDF file, the hit names on the page.
  PrintWhenAsked();
  ContextMenu(names, RowPoint(names, 0), QStringLiteral("&Print..."));
  ASSERT_TRUE(fs::exists(pdf_));
  EXPECT_NE(PdfText(pdf_).find(hits.hits.front()->compounds.front().name.substr(0, 12)), std::string::npos);

  // "Library Search" of the fourth hit: it becomes the unknown of a new search, joins the
  // Spec List with the highlight on it, and what Copy put into transfer list 0 is still there.
  const SpectrumLocator fourth = hits.GetHitLocator(3);
  ASSERT_FALSE(frame->Document().specList.Contains(fourth));
  SpectrumRef fourthSpectrum;
  ASSERT_TRUE(frame->Document().services.ReadSpectrum(fourth, fourthSpectrum));
  SelectRows(names, {3});
  ContextMenu(names, RowPoint(names, 3), QStringLiteral("&Library Search"));
  EXPECT_EQ(frame->Document().unknown->Name, fourthSpectrum->Name);
  EXPECT_EQ(SpectrumTransferList(0), picked);
  const int entry = frame->Document().specList.Find(fourth);
  ASSERT_GE(entry, 0);
  EXPECT_EQ(frame->SpecListNames()->SelectedRows(), std::vector<int>{entry});

  // The histogram names the library searched above its bars.
  EXPECT_NE(frame->Histogram()->LibrariesLine().find("total spectra"), std::string::npos);
  EXPECT_TRUE(messages_.messages.empty());

  // The Other Search window's hit list has the same menu (nothing found yet: all off).
  OtherSearchFrame* other = tolvan.Other();
  ASSERT_NE(other, nullptr);
  menu = ContextMenu(other->HitNames(), QPoint(5, 5));
  EXPECT_FALSE(Enabled(menu, QStringLiteral("Spec List")));
  EXPECT_FALSE(Enabled(menu, QStringLiteral("&Library Search")));
  Enabled(menu, QStringLiteral("View Hit List Search Options"));
}

// The structure grid beside the names list: the same menu on its selected cells, Ctrl+C, a
// drag of the selected cells and Print of the grid.
TEST_F(HitListMenusRoad, TheStructureGridHandsItsSelectedCellsOn) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  LibrarySearchFrame* frame = tolvan.Search();
  const CHitsCB& hits = frame->Document().hitList;
  ASSERT_GT(hits.rows, 3);
  frame->HitListTabs()->SelectTab(1);
  CHitsStructsView* grid = frame->HitStructs();
  ASSERT_TRUE(grid->isVisible());
  const auto cellPoint = [grid](int item) { return grid->GetItemRect(item).center(); };
  // Cells 1 and 2 by a click and a Ctrl+click, as the user picks them.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellPoint(2));
  const std::vector<SpectrumLocator> picked = {hits.GetHitLocator(1), hits.GetHitLocator(2)};
  ASSERT_EQ(frame->HitCommands().SelectedLocators(), picked);

  const int listed = frame->SpecListNames()->RowCount();
  MenuEntries menu = ContextMenu(grid, cellPoint(2), QStringLiteral("Spec List"));
  for (const char* text : {"&Copy", "Spec List", "Compare List", "Brenzik", "&Export Selected", "&Library Search",
                           "&Print..."}) {
    EXPECT_TRUE(Enabled(menu, QString::fromLatin1(text))) << text;
  }
  EXPECT_EQ(frame->SpecListNames()->RowCount(), listed + 2);

  ClearSpectrumTransferList(0);
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(SpectrumTransferList(0), picked);

  // A press on a cell (it alone is selected then) and a move drag its hit.
  EXPECT_EQ(DragFrom(grid, cellPoint(2)), std::vector<SpectrumLocator>{picked[1]});
  EXPECT_TRUE(SpectrumTransferList(1).empty()) << "the drag list is emptied after the drag";

  // Print: the grid's pages through the print dialog, the hits' names on them.
  PrintWhenAsked();
  ContextMenu(grid, cellPoint(1), QStringLiteral("&Print..."));
  ASSERT_TRUE(fs::exists(pdf_));
  EXPECT_NE(PdfText(pdf_).find(hits.hits.front()->compounds.front().name.substr(0, 10)), std::string::npos);
  EXPECT_TRUE(messages_.messages.empty());
}

// The Spec List's menu in the Lib. Search window is the Librarian's: the same commands in the
// same order, each doing there what it does in the Librarian (Cut, Copy and Paste through
// transfer list 0, Compare List, Export Selected, Print), with the window's searches after.
TEST_F(HitListMenusRoad, TheSpecListMenuIsTheLibrariansInBothWindows) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  LibrarianFrame* librarian = tolvan.Librarian();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(librarian, nullptr);
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(spectra_.string()), 3);
  CSpecListNamesView* specList = frame->SpecListNames();
  const SpecListModel& list = frame->Document().specList;
  const std::vector<SpectrumLocator> imported = {list.GetLocator(0), list.GetLocator(1), list.GetLocator(2)};
  const auto rowPoint = [specList](int row) { return specList->visualRect(specList->model()->index(row, 0)).center(); };

  // The same entries as the Librarian's menu, in its order; the window's own come after.
  specList->SelectOnly(1);
  librarian->ListTabs()->Names()->SelectOnly(1);
  ClearSpectrumTransferList(0);
  const MenuEntries menu = ContextMenu(specList, rowPoint(1));
  const MenuEntries librarians = ContextMenu(librarian->ListTabs()->Names(), QPoint(5, 5));
  const std::vector<QString> shared = {QStringLiteral("Cu&t"), QStringLiteral("&Delete"), QStringLiteral("&Copy"),
                                       QStringLiteral("&Paste"), QStringLiteral("Compare List"),
                                       QStringLiteral("&Export Selected"), QStringLiteral("Run Brenzik"),
                                       QStringLiteral("Copy Structure to Clipboard"),
                                       QStringLiteral("Send to default drawing program")};
  ASSERT_GE(menu.size(), shared.size() + 3);
  ASSERT_GE(librarians.size(), shared.size());
  for (size_t i = 0; i < shared.size(); ++i) {
    EXPECT_EQ(menu[i].first, shared[i]);
    EXPECT_EQ(librarians[i].first, shared[i]);
    EXPECT_EQ(menu[i].second, librarians[i].second) << shared[i].toStdString() << ": on in one window, off in the other";
  }
  for (const char* text : {"Cu&t", "&Delete", "&Copy", "Compare List", "&Export Selected", "Run Brenzik", "&Print...",
                           "&Library Search", "Structure Similarity Search"}) {
    EXPECT_TRUE(Enabled(menu, QString::fromLatin1(text))) << text;
  }
  EXPECT_FALSE(Enabled(menu, QStringLiteral("&Paste"))) << "nothing was copied";

  // Copy: the entry waits in transfer list 0; Cut takes another out of the list into it, and
  // Paste puts that one back at the front of both windows' lists.
  ContextMenu(specList, rowPoint(1), QStringLiteral("&Copy"));
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{imported[1]});
  EXPECT_EQ(list.size(), 3);
  specList->SelectOnly(2);
  ContextMenu(specList, rowPoint(2), QStringLiteral("Cu&t"));
  ASSERT_EQ(specList->RowCount(), 2);
  EXPECT_FALSE(list.Contains(imported[2]));
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{imported[2]});
  ContextMenu(specList, rowPoint(0), QStringLiteral("&Paste"));
  ASSERT_EQ(specList->RowCount(), 3);
  EXPECT_EQ(list.GetLocator(0), imported[2]);
  EXPECT_EQ(librarian->ListTabs()->Names()->RowCount(), 3);

  // Compare List: the selected entries in the Compare window.
  specList->SelectOnly(1);
  specList->selectionModel()->select(specList->model()->index(2, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ContextMenu(specList, rowPoint(1), QStringLiteral("Compare List"));
  CompareFrame* compare = tolvan.Compare();
  ASSERT_NE(compare, nullptr);
  EXPECT_EQ(compare->Document().Count(), 2);

  // Export Selected: the Librarian's export dialog; both spectra go to the file it names.
  const fs::path exported = dir_ / "speclist.msp";
  WhenModal([&exported](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "the export asks for a file";
    dialog->selectFile(QString::fromStdString(exported.string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  ContextMenu(specList, rowPoint(1), QStringLiteral("&Export Selected"));
  EXPECT_EQ(FirstMspRecords(exported, 10).names.size(), 2u);

  // Print: the list through the print dialog, the entries' names on the page.
  PrintWhenAsked();
  ContextMenu(specList, rowPoint(0), QStringLiteral("&Print..."));
  ASSERT_TRUE(fs::exists(pdf_));
  const std::string printed = PdfText(pdf_);
  EXPECT_NE(printed.find(list.GetDisplayName(0).substr(0, 10)), std::string::npos) << printed;

  // The grid of the Spec List has the menu too.
  frame->SpecListTabs()->SelectTab(1);
  CSpecListStructsView* grid = frame->SpecListStructs();
  EXPECT_TRUE(Enabled(ContextMenu(grid, grid->GetItemRect(0).center()), QStringLiteral("Compare List")));
  EXPECT_TRUE(messages_.messages.empty());
}

// The window's Edit menu and tool bar: Cut, Copy and Paste are on as the list with the focus
// allows (a Spec List row or grid cell, a hit row or grid cell) and do what that list's own
// menu does; off while the focus is in neither list. Ctrl+X, Ctrl+C and Ctrl+V work in the
// Spec List as Ctrl+C does in the hit list.
TEST_F(HitListMenusRoad, TheEditMenuCutsCopiesAndPastesAsTheFocusedListsMenu) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  CMainFrame* main = tolvan.Main();
  LibrarySearchFrame* frame = tolvan.Search();
  const SpecListModel& list = frame->Document().specList;
  const CHitsCB& hits = frame->Document().hitList;
  ASSERT_GT(hits.rows, 3);
  QAction* cut = main->CommandAction(command::kEditCut);
  QAction* copy = main->CommandAction(command::kEditCopy);
  QAction* paste = main->CommandAction(command::kEditPaste);
  ASSERT_TRUE(cut != nullptr && copy != nullptr && paste != nullptr);
  for (QAction* action : {cut, copy, paste}) {
    EXPECT_TRUE(main->MainToolbar()->actions().contains(action)) << "the tool bar's button is the menu's item";
  }
  const auto editStates = [&] {
    main->UpdateCommandStates();
    return std::vector<bool>{cut->isEnabled(), copy->isEnabled(), paste->isEnabled()};
  };
  const auto listed = [&list] {
    std::vector<SpectrumLocator> locators;
    for (int i = 0; i < list.size(); ++i) locators.push_back(list.GetLocator(i));
    return locators;
  };
  CSpecListNamesView* specNames = frame->SpecListNames();
  CSpecListStructsView* specGrid = frame->SpecListStructs();
  CHitsNamesView* hitNames = frame->HitNames();
  CHitsStructsView* hitGrid = frame->HitStructs();
  const auto rowPoint = [](QAbstractItemView* view, int row) {
    return view->visualRect(view->model()->index(row, 0)).center();
  };
  // Where a click picks row or cell `item` of a names list or a grid.
  const auto pointOf = [&rowPoint](QAbstractScrollArea* view, int item) {
    if (auto* rows = dynamic_cast<QAbstractItemView*>(view)) return rowPoint(rows, item);
    return dynamic_cast<CStructListView*>(view)->GetItemRect(item).center();
  };

  struct Selection {
    const char* label;
    CTabbedWnd* tabs;  // the view's tab window and its tab there
    int tab;
    QAbstractScrollArea* view;
    int item;  // the row or cell clicked
    std::vector<SpectrumLocator> copied;
    bool cuts;
    bool pastes;
  };
  const Selection selections[] = {
      {"a Spec List row", frame->SpecListTabs(), 0, specNames, 1, {list.GetLocator(1)}, true, true},
      {"a Spec List grid cell", frame->SpecListTabs(), 1, specGrid, 2, {list.GetLocator(2)}, true, true},
      {"a hit row", frame->HitListTabs(), 0, hitNames, 1, {hits.GetHitLocator(1)}, false, false},
      {"a hit grid cell", frame->HitListTabs(), 1, hitGrid, 2, {hits.GetHitLocator(2)}, false, false},
  };
  for (const Selection& selection : selections) {
    SCOPED_TRACE(selection.label);
    ClearSpectrumTransferList(0);
    selection.tabs->SelectTab(selection.tab);
    const QPoint at = pointOf(selection.view, selection.item);
    QTest::mouseClick(selection.view->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(editStates(), (std::vector<bool>{selection.cuts, true, false})) << "Cut, Copy, Paste; nothing copied yet";
    ContextMenu(selection.view, at, QStringLiteral("&Copy"));
    const std::vector<SpectrumLocator> byMenu = SpectrumTransferList(0);
    EXPECT_EQ(byMenu, selection.copied);
    ClearSpectrumTransferList(0);
    copy->trigger();
    EXPECT_EQ(SpectrumTransferList(0), byMenu) << "Edit > Copy is the menu's Copy";
    EXPECT_EQ(editStates(), (std::vector<bool>{selection.cuts, true, selection.pastes}));
    EXPECT_EQ(list.size(), 3) << "a copy takes nothing out";
  }
  // The focus in the unknown's text: none of the three is this window's to do.
  QTest::mouseClick(frame->UnknownSplitter()->Text()->viewport(), Qt::LeftButton);
  EXPECT_EQ(editStates(), (std::vector<bool>{false, false, false}));

  // Edit > Paste in the Spec List: the copied hit leads the list, as its menu's Paste does it.
  frame->HitListTabs()->SelectTab(0);
  frame->SpecListTabs()->SelectTab(0);
  QTest::mouseClick(hitNames->viewport(), Qt::LeftButton, {}, rowPoint(hitNames, 2));
  copy->trigger();
  ASSERT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{hits.GetHitLocator(2)});
  const std::vector<SpectrumLocator> before = listed();
  QTest::mouseClick(specNames->viewport(), Qt::LeftButton, {}, rowPoint(specNames, 0));
  ContextMenu(specNames, rowPoint(specNames, 0), QStringLiteral("&Paste"));
  const std::vector<SpectrumLocator> byMenu = listed();
  ASSERT_EQ(byMenu.size(), 4u);
  EXPECT_EQ(byMenu.front(), hits.GetHitLocator(2));
  specNames->SelectOnly(0);
  ContextMenu(specNames, rowPoint(specNames, 0), QStringLiteral("Cu&t"));
  ASSERT_EQ(listed(), before);
  EXPECT_EQ(editStates(), (std::vector<bool>{true, true, true}));
  paste->trigger();
  EXPECT_EQ(listed(), byMenu) << "Edit > Paste is the menu's Paste";
  EXPECT_EQ(tolvan.Librarian()->ListTabs()->Names()->RowCount(), 4) << "the Librarian lists it too";

  // Edit > Cut of the second entry: it alone leaves, and waits in the transfer list.
  specNames->SelectOnly(1);
  const SpectrumLocator second = list.GetLocator(1);
  cut->trigger();
  std::vector<SpectrumLocator> expected = byMenu;
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(listed(), expected);
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{second});
  EXPECT_EQ(tolvan.Librarian()->ListTabs()->Names()->RowCount(), 3);

  // The keys in the Spec List: Ctrl+C copies the selected entries, Ctrl+X cuts them, Ctrl+V
  // puts them back in front.
  specNames->setFocus();
  specNames->SelectOnly(2);
  QTest::keyClick(specNames, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{list.GetLocator(2)});
  const std::vector<SpectrumLocator> beforeKeys = listed();
  specNames->SelectOnly(0);
  QTest::keyClick(specNames, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(listed(), std::vector<SpectrumLocator>(beforeKeys.begin() + 1, beforeKeys.end()));
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{beforeKeys.front()});
  QTest::keyClick(specNames, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(listed(), beforeKeys);
  EXPECT_TRUE(messages_.messages.empty());
}

// The hit list's caption says what it is (search type, InLib, count), and its menu opens the
// read-only sheet of the settings the hits were found with, as the Other Search window's does.
TEST_F(HitListMenusRoad, TheHitListTellsItsSearchAndShowsItsSettings) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->HitListTabs()->Caption().endsWith(QStringLiteral(" - empty"))) << "nothing searched yet";
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  const CHitsCB& hits = frame->Document().hitList;
  const QString caption = frame->HitListTabs()->Caption();
  EXPECT_TRUE(caption.startsWith(QStringLiteral("Ident, "))) << caption.toStdString();
  EXPECT_TRUE(caption.contains(QStringLiteral("InLib = "))) << caption.toStdString();
  EXPECT_TRUE(caption.endsWith(QStringLiteral("%1 spectra").arg(CountVisibleHits(hits.hits)))) << caption.toStdString();
  EXPECT_TRUE(frame->HitListTabs()->isVisible());

  QString firstPage;
  QString searchText;
  WhenModal([&](QWidget* modal) {
    auto* sheet = dynamic_cast<CSpectSrchShowPropertySheet*>(modal);
    ASSERT_NE(sheet, nullptr) << "the settings sheet opens";
    firstPage = sheet->Tabs()->tabText(0);
    for (QLabel* label : sheet->findChildren<QLabel*>()) searchText += label->text() + "\n";
    static_cast<QDialog*>(sheet)->reject();
  });
  ContextMenu(frame->HitNames(), QPoint(5, 5), QStringLiteral("View Hit List Search Options"));
  EXPECT_EQ(firstPage, QStringLiteral("Search"));
  EXPECT_TRUE(searchText.contains(QStringLiteral("Identity : Normal"))) << searchText.toStdString();
  EXPECT_TRUE(messages_.messages.empty());
}

// The Spec List loses entries by the Delete key and by "Delete" of its menu in both windows,
// and its numbers close up;
// the keys that jump through the hit list take the highlighted row along; the hit list's
// last column (the name) fills its pane and grows with it.
TEST_F(HitListMenusRoad, DeleteKeysJumpsAndTheNameColumnWork) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  LibrarySearchFrame* frame = tolvan.Search();
  CSpecListNamesView* specList = frame->SpecListNames();
  ASSERT_EQ(specList->RowCount(), 3);
  const SpecListModel& list = frame->Document().specList;
  const SpectrumLocator second = list.GetLocator(1);

  // Delete in the Lib. Search window: the entry goes, its spectrum waits in transfer list 0.
  specList->SelectOnly(1);
  specList->setFocus();
  QTest::keyClick(specList, Qt::Key_Delete);
  ASSERT_EQ(specList->RowCount(), 2);
  for (int i = 0; i < list.size(); ++i) EXPECT_NE(list.GetLocator(i), second);
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{second});
  // The "#" column counts the entries left without a gap.
  const auto& ids = specList->Columns().columnIds;
  const int numbers = static_cast<int>(std::find(ids.begin(), ids.end(), kSpecListColumnNumber) - ids.begin());
  ASSERT_LT(numbers, static_cast<int>(ids.size()));
  EXPECT_EQ(specList->GetCellText(0, numbers), "1");
  EXPECT_EQ(specList->GetCellText(1, numbers), "2");
  // "Delete" of its menu.
  specList->SelectOnly(0);
  MenuEntries menu = ContextMenu(specList, QPoint(5, 5), QStringLiteral("&Delete"));
  EXPECT_TRUE(Enabled(menu, QStringLiteral("&Delete")));
  ASSERT_EQ(specList->RowCount(), 1);
  // The Librarian's list shows the same Spec List; its Delete key removes the last one.
  LibrarianFrame* librarian = tolvan.Librarian();
  ASSERT_NE(librarian, nullptr);
  CSpecListNamesView* librarianList = librarian->ListTabs()->Names();
  ASSERT_EQ(librarianList->RowCount(), 1);
  librarianList->SelectOnly(0);
  QTest::keyClick(librarianList, Qt::Key_Delete);
  EXPECT_EQ(librarianList->RowCount(), 0);
  EXPECT_EQ(specList->RowCount(), 0);

  // Keys in the hit list: the highlighted row goes where the current hit goes.
  CHitsNamesView* names = frame->HitNames();
  const int last = names->RowCount() - 1;
  ASSERT_GT(last, 3);
  names->setFocus();
  const struct {
    int from;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int to;
  } moves[] = {{3, Qt::Key_Home, Qt::ControlModifier, 0}, {3, Qt::Key_Home, Qt::NoModifier, 0},
               {1, Qt::Key_End, Qt::ControlModifier, last}, {1, Qt::Key_End, Qt::NoModifier, last},
               {2, Qt::Key_Down, Qt::ControlModifier, 3},    {2, Qt::Key_Up, Qt::ControlModifier, 1}};
  for (const auto& m : moves) {
    SCOPED_TRACE(QKeySequence(m.key | m.mods).toString().toStdString() + " from " + std::to_string(m.from));
    names->SelectOnly(m.from);
    QTest::keyClick(names, m.key, m.mods);
    EXPECT_EQ(names->FocusedRow(), m.to);
    EXPECT_TRUE(names->IsRowSelected(m.to));
    EXPECT_FALSE(names->IsRowSelected(m.from));
    EXPECT_EQ(frame->GetCurrentHitRow(), m.to);
    EXPECT_EQ(frame->Document().hitSpectrum->Locator, frame->Document().hitList.GetHitLocator(m.to));
  }

  // At the size the program opens on a 1600 x 1200 screen, the name column comes last, fills
  // the pane up to its right edge and shows the hits' names whole, without scrolling.
  tolvan.Main()->resize(1600, 1162);
  QCoreApplication::processEvents();
  names->scrollTo(names->model()->index(0, 0));
  QHeaderView* header = names->horizontalHeader();
  const int lastSection = header->logicalIndex(header->count() - 1);
  EXPECT_EQ(names->Columns().columnIds[static_cast<size_t>(lastSection)], 3) << "the name comes last";
  const int nameLeft = header->sectionViewportPosition(lastSection);
  EXPECT_EQ(nameLeft + header->sectionSize(lastSection), names->viewport()->width());
  for (int row = 0; row < 3; ++row) {
    const QString name = QString::fromStdString(names->GetCellText(row, lastSection));
    EXPECT_LE(nameLeft + names->fontMetrics().horizontalAdvance(name), names->viewport()->width())
        << name.toStdString();
  }
}


#ifdef TOLVAN_LIBBUILD_PATH
// A search started while the Spec List shows its "Structures" grid searches the cell chosen
// there, whatever row the names list had selected, and the chosen cell stays the highlighted
// one: from the menu or toolbar, from the grid's own menu and by a double click, both kinds
// of search.
class SpecListGridRoad : public StructureLibraryRoad {};

TEST_F(SpecListGridRoad, ASearchFromTheGridSearchesTheChosenCell) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  tolvan.app.GetSearchContext()->settings.searchOptions.weighting = 0;  // no weights dialog
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_NE(frame, nullptr);
  // The unknown searched, and three of its hits (library spectra with peaks and structures)
  // put in front of it in the Spec List.
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
  const LibrarySearchDocument& document = frame->Document();
  ASSERT_GE(document.hitList.rows, 3);
  frame->addToSpecList({document.hitList.GetHitLocator(0), document.hitList.GetHitLocator(1),
                        document.hitList.GetHitLocator(2)});
  const SpecListModel& list = document.specList;
  ASSERT_EQ(list.size(), 4);
  CSpecListNamesView* names = frame->SpecListNames();
  CSpecListStructsView* grid = frame->SpecListStructs();
  frame->SpecListTabs()->SelectTab(1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(grid->isVisible());
  const auto cellPoint = [grid](int item) { return grid->GetItemRect(item).center(); };

  enum class Start { kCommand, kGridMenu, kDoubleClick };
  const struct {
    const char* what;
    Start start;
    int cell;
    int searchType;
  } cases[] = {
      {"Library Search of the menu", Start::kCommand, 2, kSearchLibrarySpectrum},
      {"Library Search of the grid's menu", Start::kGridMenu, 1, kSearchLibrarySpectrum},
      {"a double click", Start::kDoubleClick, 2, kSearchLibrarySpectrum},
      {"Structure Similarity Search of the menu", Start::kCommand, 1, kSearchStructureSimilarity},
      {"Structure Similarity Search of the grid's menu", Start::kGridMenu, 2, kSearchStructureSimilarity},
      {"a double click with Shift", Start::kDoubleClick, 1, kSearchStructureSimilarity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The names list keeps its first row selected behind the grid.
    names->SelectOnly(0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellPoint(c.cell));
    ASSERT_EQ(grid->GetCurrentItem(), c.cell);
    ASSERT_EQ(frame->SpecListSplitter()->Plot()->Spectrum()->Name, list.entry(c.cell).name) << "the chosen cell on show";
    const bool structures = c.searchType == kSearchStructureSimilarity;
    switch (c.start) {
      case Start::kCommand:
        ASSERT_TRUE(tolvan.Main()->RunCommand(structures ? libsearch::kStructureSearch : libsearch::kLibrarySearch));
        break;
      case Start::kGridMenu:
        ContextMenu(grid, cellPoint(c.cell),
                    structures ? QStringLiteral("Structure Similarity Search") : QStringLiteral("&Library Search"));
        break;
      case Start::kDoubleClick:
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, structures ? Qt::ShiftModifier : Qt::KeyboardModifiers(),
                           cellPoint(c.cell));
        break;
    }
    ASSERT_EQ(document.hitList.searchType, c.searchType);
    ASSERT_GT(document.hitList.rows, 0);
    EXPECT_EQ(document.hitList.query->Name, list.entry(c.cell).name);
    EXPECT_EQ(document.unknown->Name, list.entry(c.cell).name);
    EXPECT_EQ(frame->SpecListTabs()->CurrentTab(), 1) << "the grid stays on show";
    EXPECT_EQ(grid->GetCurrentItem(), c.cell) << "the highlight stays on the cell searched";
    for (int item = 0; item < list.size(); ++item) EXPECT_EQ(grid->Grid().items.IsSelected(item), item == c.cell) << item;
  }
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
}
#endif

// Print Preview, with no printer installed, shows the pages Print prints: for a one-page plot
// and for lists and grids that run over several pages, the preview has as many pages as the
// printed file, and its own print button writes the same text and says so as Print does.
TEST_F(HitListMenusRoad, PrintPreviewShowsThePagesPrintPrints) {
  const fs::path many = dir_ / "many.msp";
  const RecordsHead records = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 90);
  ASSERT_EQ(records.names.size(), 90u);
  testing_support::WriteTextFile(many, records.text);
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, many, 90));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_EQ(frame->Document().specList.size(), 90);

  CSpecListNamesView* specList = frame->SpecListNames();
  const QPoint firstRow = specList->visualRect(specList->model()->index(0, 0)).center();
  const struct {
    const char* what;
    std::function<void()> preview;
    std::function<void()> print;
    int atLeastPages;
    std::string shows;  // a text the printed pages hold
  } views[] = {
      {"the unknown's plot",
       [frame] {
         QMenu menu;
         FillPlotMenu(*frame->UnknownSplitter()->Plot(), menu);
         for (QAction* action : menu.actions()) {
           if (action->text() == QStringLiteral("Print Pre&view")) action->trigger();
         }
       },
       [frame] { frame->UnknownSplitter()->Plot()->Print(); }, 1, records.names[0].substr(0, 10)},
      {"the Spec List's names",
       [&] { ContextMenu(specList, firstRow, QStringLiteral("Print Pre&view")); },
       [&] { ContextMenu(specList, firstRow, QStringLiteral("&Print...")); }, 2, records.names[89].substr(0, 10)},
      {"the Spec List's grid",
       [&] {
         frame->SpecListTabs()->SelectTab(1);
         CSpecListStructsView* grid = frame->SpecListStructs();
         ContextMenu(grid, grid->GetItemRect(0).center(), QStringLiteral("Print Pre&view"));
       },
       [&] {
         CSpecListStructsView* grid = frame->SpecListStructs();
         ContextMenu(grid, grid->GetItemRect(0).center(), QStringLiteral("&Print..."));
       },
       2, records.names[1].substr(0, 10)},
      {"the unknown's text",
       [frame] { ContextMenu(frame->UnknownSplitter()->Text(), QPoint(10, 10), QStringLiteral("Print Pre&view")); },
       [frame] { ContextMenu(frame->UnknownSplitter()->Text(), QPoint(10, 10), QStringLiteral("&Print...")); }, 1,
       records.names[0].substr(0, 10)},
      {"the score histogram",
       [frame] { ContextMenu(frame->Histogram(), QPoint(10, 10), QStringLiteral("Print Pre&view")); },
       [frame] { ContextMenu(frame->Histogram(), QPoint(10, 10), QStringLiteral("&Print...")); }, 1, "baseref; 12 total spectra"},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.what);
    tolvan.Main()->ClearStatusText();
    const Previewed seen = ReadPreview(view.preview, pdf_);
    ASSERT_GE(seen.pages, view.atLeastPages);
    EXPECT_EQ(tolvan.Main()->StatusText().toStdString(), "Printed to the file " + pdf_.string() + ".");
    PrintWhenAsked();
    fs::remove(pdf_);
    view.print();
    ASSERT_TRUE(fs::exists(pdf_));
    const std::string printed = PdfText(pdf_);
    EXPECT_EQ(PdfPageCount(printed), seen.pages) << "the preview has the printed file's pages";
    EXPECT_EQ(seen.text, printed) << "the preview prints what Print prints";
    EXPECT_NE(printed.find(view.shows), std::string::npos) << printed;
  }
  // The histogram's menu also opens the window's view options on the histogram's page.
  int page = -1;
  WhenModal([&page](QWidget* modal) {
    auto* sheet = dynamic_cast<CViewPropertySheet*>(modal);
    ASSERT_NE(sheet, nullptr);
    page = sheet->Tabs()->currentIndex();
    sheet->reject();
  });
  ContextMenu(frame->Histogram(), QPoint(10, 10), QStringLiteral("&Properties"));
  EXPECT_EQ(page, 9) << "the Histogram page";
  EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace

}  // namespace tolvan
