// The spectrum plots' one context menu on the user's road (offscreen, the real program on a
// library of public EI spectra): in the Lib. Search, Librarian, Compare, Names and Other
// Search windows a right click on a plot offers the same commands, and they hand the spectrum
// shown to the Spec List, the Compare window, a new search and the Librarian's Paste, attach
// the clipboard's structure and open the window's view properties; what cannot run is greyed
// out with its reason.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <map>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/compare/ui/compare_frame.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/other_search/other_search_document.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/testing/first_records.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

struct Entry {
  bool enabled = false;
  QString reason;
};
using PlotMenu = std::map<QString, Entry>;

// Opens the context menu of `plot` as a right click does, notes every entry (those under
// "Send To" too) with its state and reason, and chooses `choose` when it is on.
PlotMenu OpenPlotMenu(CSpectPlotView* plot, const QString& choose = {}) {
  PlotMenu seen;
  QTimer::singleShot(0, plot, [&seen, choose] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    QAction* chosen = nullptr;
    for (QAction* action : menu->findChildren<QAction*>()) {
      if (action->isSeparator() || action->menu() != nullptr || action->text().isEmpty()) continue;
      seen[action->text()] = {action->isEnabled(), action->statusTip()};
      if (action->text() == choose && action->isEnabled()) chosen = action;
    }
    menu->close();
    if (chosen != nullptr) chosen->trigger();
  });
  const QPoint at(20, 20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, plot->viewport()->mapToGlobal(at));
  QApplication::sendEvent(plot->viewport(), &event);
  QCoreApplication::processEvents();
  return seen;
}

// The commands every plot's menu holds, wherever it is.
const char* const kPlotCommands[] = {
    "&Zoom Out",       "&Copy",        "&Paste",   "Copy Plot, C&olor",          "Copy Plot, &Black and White",
    "Spec List",       "Compare List", "Brenzik",  "Default Structure Editor",   "Copy Structure to Clipboard",
    "Attach Clipboard Structure", "&MW Estimation", "Cl and/or Br &Estimation", "&Library Search",
    "Structure Similarity Search", "&Print...",   "&Properties"};

void ExpectEveryCommand(const PlotMenu& menu, const char* window) {
  for (const char* text : kPlotCommands) {
    const auto found = menu.find(QString::fromLatin1(text));
    ASSERT_NE(found, menu.end()) << window << " lacks " << text;
    if (!found->second.enabled) {
      EXPECT_FALSE(found->second.reason.isEmpty()) << window << ": " << text << " says why";
    }
  }
}

class PlotMenusRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    testing_support::WriteTextFile(mol_, FirstSdMolBlock(*sdf));
    const RecordsHead first = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 3);
    testing_support::WriteTextFile(spectra_, first.text);
    ClearSpectrumTransferList(0);
  }
  void TearDown() override {
    ClearSpectrumTransferList(0);
    RoadFixture::TearDown();
  }

  fs::path spectra_ = dir_ / "first.msp";
  fs::path mol_ = dir_ / "first.mol";
};

TEST_F(PlotMenusRoad, EveryWindowsPlotHandsItsSpectrumOn) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  LibrarySearchFrame* search = tolvan.Search();
  LibrarySearchDocument& found = search->Document();
  ASSERT_GT(found.hitList.rows, 2);
  CSpecListNamesView* specList = search->SpecListNames();
  ASSERT_EQ(specList->RowCount(), 3);

  // Lib. Search, the hit's plot: the whole menu; Copy waits in transfer list 0 for a Paste.
  search->SelectHitRow(1);
  CSpectPlotView* hitPlot = search->HitSplitter()->Plot();
  const SpectrumLocator hit1 = found.hitSpectrum->Locator;
  PlotMenu menu = OpenPlotMenu(hitPlot, QStringLiteral("&Copy"));
  ExpectEveryCommand(menu, "Lib. Search");
  EXPECT_EQ(menu[QStringLiteral("&Paste")].reason, QStringLiteral("This pane takes no spectra"));
  EXPECT_TRUE(menu[QStringLiteral("Brenzik")].enabled);
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{hit1});

  // The Librarian's plot takes the Paste: the hit joins the Spec List.
  LibrarianFrame* librarian = tolvan.Librarian();
  ASSERT_NE(librarian, nullptr);
  menu = OpenPlotMenu(librarian->PlotAlone(), QStringLiteral("&Paste"));
  ExpectEveryCommand(menu, "Librarian");
  EXPECT_TRUE(menu[QStringLiteral("&Paste")].enabled);
  EXPECT_EQ(specList->RowCount(), 4);

  // "Spec List" and "Compare List" of the next hit's plot.
  search->SelectHitRow(2);
  const SpectrumLocator hit2 = found.hitSpectrum->Locator;
  ASSERT_NE(hit2, hit1);
  OpenPlotMenu(search->HitPlot(), QStringLiteral("Spec List"));
  EXPECT_EQ(specList->RowCount(), 5);
  OpenPlotMenu(search->HitPlot(), QStringLiteral("Compare List"));
  CompareFrame* compare = tolvan.Compare();
  ASSERT_NE(compare, nullptr);
  ASSERT_EQ(compare->Document().Count(), 1);
  EXPECT_EQ(compare->Document().Entries().front()->Locator, hit2);

  // "Properties" of the Librarian's plot opens the view options sheet.
  bool sheetOpened = false;
  WhenModal([&sheetOpened](QWidget* modal) {
    auto* sheet = qobject_cast<QDialog*>(modal);
    ASSERT_NE(sheet, nullptr);
    sheetOpened = true;
    sheet->reject();
  });
  OpenPlotMenu(librarian->PlotText()->Plot(), QStringLiteral("&Properties"));
  EXPECT_TRUE(sheetOpened);

  // The unknown (read from an MSP file) has no structure: its structure commands say so
  // until "Attach Clipboard Structure" gives it the clipboard's, which the text beside shows.
  CSpectPlotView* unknownPlot = search->UnknownSplitter()->Plot();
  const std::string unknownName = found.unknown->Name;
  ASSERT_TRUE(found.unknown->Structure.empty());
  QGuiApplication::clipboard()->setText(QStringLiteral("no structure"));
  menu = OpenPlotMenu(unknownPlot);
  EXPECT_EQ(menu[QStringLiteral("Copy Structure to Clipboard")].reason, QStringLiteral("The spectrum has no structure"));
  EXPECT_EQ(menu[QStringLiteral("Attach Clipboard Structure")].reason, QStringLiteral("The clipboard holds no structure"));
  ASSERT_TRUE(PutMolFileOnClipboard(mol_));
  // The "Structure" dialog names the structure before the spectrum takes it.
  std::string structureName;
  WhenModal([&structureName](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgClipboardStruct*>(modal);
    ASSERT_NE(dialog, nullptr) << "the Structure dialog names the clipboard's structure";
    dialog->NameEdit()->setText(QStringLiteral("Attached nitropyrene"));
    structureName = dialog->NameEdit()->text().toStdString();
    dialog->accept();
  });
  menu = OpenPlotMenu(unknownPlot, QStringLiteral("Attach Clipboard Structure"));
  EXPECT_TRUE(menu[QStringLiteral("Attach Clipboard Structure")].enabled);
  EXPECT_EQ(structureName, "Attached nitropyrene");
  EXPECT_EQ(GetStructureName(found.unknown->StructureLocator), "Attached nitropyrene") << "stored under that name";
  EXPECT_FALSE(found.unknown->Structure.empty()) << "the unknown took the structure";
  EXPECT_EQ(found.unknown->Name, unknownName) << "and kept its name";
  EXPECT_FALSE(unknownPlot->Spectrum()->Structure.empty());
  EXPECT_TRUE(search->UnknownSplitter()->Text()->Spectrum().SharesWith(unknownPlot->Spectrum()));
  menu = OpenPlotMenu(search->UnknownPlot());
  EXPECT_TRUE(menu[QStringLiteral("Copy Structure to Clipboard")].enabled) << "the other plot of the unknown too";

  // Compare: the reference's plot searches its spectrum in Lib. Search.
  const SpectrumRef reference = compare->ReferencePlot()->Spectrum();
  ASSERT_FALSE(reference->Peaks.empty());
  menu = OpenPlotMenu(compare->ReferencePlot(), QStringLiteral("&Library Search"));
  ExpectEveryCommand(menu, "Compare");
  EXPECT_EQ(found.unknown->Name, reference->Name);

  // Names: the entry shown goes to the Compare window (in place of what it held).
  NamesFrame* names = tolvan.Names();
  ASSERT_NE(names, nullptr);
  CSpectPlotView* namesPlot = names->PlotText()->Plot();
  ASSERT_FALSE(namesPlot->Spectrum()->Peaks.empty()) << "the first name is shown";
  menu = OpenPlotMenu(namesPlot, QStringLiteral("Compare List"));
  ExpectEveryCommand(menu, "Names");
  ASSERT_EQ(compare->Document().Count(), 1);
  EXPECT_EQ(compare->Document().Entries().front()->Locator, namesPlot->Spectrum()->Locator);

  // Other Search has searched nothing: every command that needs a spectrum says so.
  OtherSearchFrame* other = tolvan.Other();
  ASSERT_NE(other, nullptr);
  menu = OpenPlotMenu(other->PlotText()->Plot());
  ExpectEveryCommand(menu, "Other Search");
  for (const char* text : {"Spec List", "&Library Search", "Brenzik", "&Copy"}) {
    EXPECT_EQ(menu[QString::fromLatin1(text)].reason, QStringLiteral("No spectrum is shown")) << text;
  }
  EXPECT_TRUE(messages_.messages.empty());
}

// "Library Search" of a library spectrum shown in Other Search: Lib. Search shows it as its
// unknown, and the Spec List highlights its entry, not the unknown shown before.
TEST_F(PlotMenusRoad, ALibrarySearchFromOtherSearchHighlightsTheSpectrumSearched) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, spectra_, 3));
  LibrarySearchFrame* search = tolvan.Search();
  const LibrarySearchDocument& found = search->Document();
  ASSERT_EQ(search->SpecListNames()->SelectedRows(), std::vector<int>{0});

  SearchContext& context = *tolvan.app.GetSearchContext();
  context.libraries.SetSelectionFromNames({"BASEREF"}, kSearchFormula);
  context.settings.otherSearch.formulaText = sample_[4].formula;
  const std::unique_ptr<SearchResult> formula = RunFormulaSearch(context);
  ASSERT_TRUE(formula);
  OtherSearchFrame* other = tolvan.Other();
  other->Document().TakeSearchResult(*formula);
  ASSERT_GE(other->Document().hitList.visibleHits, 1);
  other->SelectHitRow(0);
  const SpectrumRef shown = other->PlotText()->Plot()->Spectrum();
  ASSERT_FALSE(shown->Locator.InMemory()) << "a library spectrum";

  OpenPlotMenu(other->PlotText()->Plot(), QStringLiteral("&Library Search"));
  ASSERT_EQ(found.unknown->Locator, shown->Locator);
  const SpecListModel& list = found.specList;
  const int entry = list.Find(shown->Locator);
  ASSERT_GE(entry, 0) << "the spectrum joined the Spec List";
  EXPECT_EQ(search->SpecListNames()->SelectedRows(), std::vector<int>{entry});
  EXPECT_EQ(search->SpecListStructs()->GetCurrentItem(), entry);
  EXPECT_TRUE(messages_.messages.empty());
}

}  // namespace

}  // namespace tolvan
