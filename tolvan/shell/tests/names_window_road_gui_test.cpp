// The spectrum panes and the Names window's lists on the user's road (offscreen, the real
// program on a main library the library builder made from public SD records, with their
// structures): the "Names" and "Other Search" windows show their spectrum in a "Plot" tab
// beside "Plot/Text", and the Names window's structure strip hands its entry to Copy and to a
// drag (the spectrum for the program's windows, its structure as a MOL file and the cell's
// picture for other programs), as its names list does, and prints its cells through the
// print dialog.

#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QTest>

#include "platform/testing/test_support.h"
#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_views_tabs_wnd.h"
#include "tolvan/names_window/ui/names_list_view.h"
#include "tolvan/names_window/ui/names_strip_view.h"
#include "tolvan/other_search/ui/identifier_search_dialog.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/testing/context_menu.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/print_preview_reader.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// The menu of the names list and of the strip (which prints too) on an entry with a
// structure or without; the structure commands are on only with one.
std::vector<ContextMenuItem> NamesMenu(bool strip, bool structure) {
  using namespace names;
  std::vector<ContextMenuItem> items = {{"&Copy", kCopy, true},
                                        {"&Export Selected", kExportSelected, true},
                                        {"Spec List", kSendToSpecList, true},
                                        {"Compare List", kSendToCompareList, true},
                                        {"Brenzik", kRunBrenzik, true},
                                        {"Copy Structure to Clipboard", kCopyStructure, structure},
                                        {"Default Structure Editor", kSendToDrawingProgram, structure},
                                        {"&Library Search", kLibrarySearch, true},
                                        {"Structure Similarity Search", kStructureSimilaritySearch, true},
                                        {"&Properties", kProperties, true}};
  if (strip) items.insert(items.end(), {{"&Print...", kPrint, true}, {"Print Pre&view", kPrintPreview, true}});
  return items;
}

// A press at `at` in `target` and a move right: the spectra the drag carried, and the
// formats it carried them in.
std::vector<SpectrumLocator> DragFrom(QWidget* target, QPoint at, QStringList* formats) {
  std::vector<SpectrumLocator> dragged;
  SpectrumDragDrop::SetRunner([&dragged, formats](QDrag& drag) {
    dragged = SpectrumTransferList(1);
    *formats = drag.mimeData()->formats();
  });
  QTest::mousePress(target, Qt::LeftButton, {}, at);
  QTest::mouseMove(target, at + QPoint(30, 0));
  QTest::mouseRelease(target, Qt::LeftButton, {}, at + QPoint(30, 0));
  return dragged;
}

class NamesWindowRoad : public StructureLibraryRoad {
 protected:
  void SetUp() override {
    StructureLibraryRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    PrintIntoPdf(pdf_);
    ClearSpectrumTransferList(0);
  }
  void TearDown() override {
    SpectrumDragDrop::SetRunner({});
    ClearSpectrumTransferList(0);
    StructureLibraryRoad::TearDown();
  }

  fs::path pdf_ = dir_ / "strip.pdf";
};

// Both tabs of a spectrum pane show the spectrum the window shows, and follow it.
void ExpectBothTabsShow(const CSpectViewsTabsWnd* pane, const SpectrumRef& shown, const char* window) {
  ASSERT_EQ(pane->TabCount(), 2) << window;
  EXPECT_EQ(pane->TabLabel(0), QStringLiteral("Plot/Text")) << window;
  EXPECT_EQ(pane->TabLabel(1), QStringLiteral("Plot")) << window;
  EXPECT_TRUE(pane->Plot()->Spectrum().SharesWith(shown)) << window;
  EXPECT_TRUE(pane->PlotText()->Plot()->Spectrum().SharesWith(shown)) << window;
}

TEST_F(NamesWindowRoad, TheSpectrumShowsInThePlotTabAndTheStripCopiesDragsAndPrintsItsEntry) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_TRUE(tolvan.Main()->ActivateWindow(DocumentWindowKind::Names));
  NamesFrame* names = tolvan.Names();
  ASSERT_NE(names, nullptr);
  QCoreApplication::processEvents();
  SearchContext& context = names->Document().context;
  ASSERT_GT(GetNameListCount(context), 3) << "the names page of the main library";

  // The first name's spectrum in both tabs; the "Plot" tab is a plot of its own.
  CSpectViewsTabsWnd* pane = names->SpectrumPane();
  ASSERT_FALSE(names->Document().current->Peaks.empty());
  ExpectBothTabsShow(pane, names->Document().current, "Names");
  EXPECT_NE(pane->Plot(), pane->PlotText()->Plot());
  pane->SelectTab(1);

  // A click on the strip's third cell: its entry is current and both tabs show its spectrum.
  names->ListsPane()->SelectTab(1);
  CIncrementalStructsView* strip = names->NamesStrip();
  QCoreApplication::processEvents();
  ASSERT_GE(strip->Grid().Grid().Page(), 3) << "the strip shows three cells";
  const QPoint third = strip->GetItemRect(2).center();
  QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, third);
  ASSERT_EQ(names->CurrentEntry(), 2);
  SpectrumRef entry;
  ASSERT_TRUE(ReadNameListSpectrum(2, context, entry, {}));
  EXPECT_EQ(names->Document().current->Locator, entry->Locator);
  ExpectBothTabsShow(pane, names->Document().current, "Names");
  IncrementalSearchLayout layout;
  names->GetLayout(layout);
  EXPECT_EQ(layout.spectrumTab, 1) << "the Plot tab is saved as the one shown";

  EXPECT_EQ(ContextMenuItems(strip, third), NamesMenu(true, true));

  // Copy: the entry's spectrum waits in transfer list 0 for a Paste; other programs get its
  // structure as a MOL file and the cell's picture.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  ASSERT_TRUE(ChooseFromContextMenu(strip, third, "&Copy"));
  EXPECT_EQ(SpectrumTransferList(0), std::vector<SpectrumLocator>{entry->Locator});
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(copied->hasFormat(QString::fromLatin1(kMolFileMimeType)));
  const QString mol = copied->text();
  EXPECT_NE(mol.indexOf(QStringLiteral("M  END")), -1) << mol.toStdString();
  EXPECT_EQ(mol.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString(), entry->Name) << "the MOL file names it";
  EXPECT_TRUE(copied->data(QStringLiteral("image/svg+xml")).contains("<svg"));
  const QImage picture = qvariant_cast<QImage>(copied->imageData());
  EXPECT_EQ(picture.size(), strip->GetItemRect(2).size()) << "the one cell's picture";
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) ink += picture.pixel(x, y) != picture.pixel(0, 0) ? 1 : 0;
  }
  EXPECT_GT(ink, 200) << "the cell's structure and name are drawn";

  // A press on the second cell and a move drag that entry's spectrum to the other windows.
  SpectrumRef second;
  ASSERT_TRUE(ReadNameListSpectrum(1, context, second, {}));
  QStringList formats;
  EXPECT_EQ(DragFrom(strip->viewport(), strip->GetItemRect(1).center(), &formats),
            std::vector<SpectrumLocator>{second->Locator});
  for (const char* format : {kSpectraMimeType, kMolFileMimeType, "image/svg+xml"}) {
    EXPECT_TRUE(formats.contains(QString::fromLatin1(format))) << format;
  }
  EXPECT_TRUE(SpectrumTransferList(1).empty()) << "the drag list is emptied after the drag";

  // Print: through the print dialog into the PDF file, the cells' names on the page.
  int printDialogs = 0;
  WhenModal([&printDialogs](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "Print asks through the print dialog";
    ++printDialogs;
    dialog->accept();
  });
  ASSERT_TRUE(ChooseFromContextMenu(strip, third, "&Print..."));
  EXPECT_EQ(printDialogs, 1);
  ASSERT_TRUE(fs::exists(pdf_));
  const std::string printed = PdfText(pdf_);
  for (int cell = 0; cell < 3; ++cell) {
    const std::string name = GetNameListName(cell, context);
    EXPECT_NE(printed.find(name.substr(0, std::min<size_t>(name.size(), 10))), std::string::npos) << name;
  }
  EXPECT_EQ(tolvan.Main()->StatusText().toStdString(), "Printed to the file " + pdf_.string() + ".");

  // Print Preview shows the page Print wrote; its own print, into the file its print dialog
  // chose, is told as Print's is, and that file is where prints go from then on.
  const auto preview = [&] { EXPECT_TRUE(ChooseFromContextMenu(strip, third, "Print Pre&view")); };
  const fs::path previewed = dir_ / "preview.pdf";
  const Previewed seen = ReadPreview(preview, previewed);
  EXPECT_EQ(seen.pages, PdfPageCount(printed));
  EXPECT_EQ(seen.text, printed) << "the preview prints what Print prints";
  EXPECT_EQ(tolvan.Main()->StatusText().toStdString(), "Printed to the file " + previewed.string() + ".");
  EXPECT_EQ(ProgramPrinterSetup().pdfFile, previewed.string());

  // The names list drags its selected entry too.
  names->ListsPane()->SelectTab(0);
  CIncrementalView* list = names->NamesList();
  QCoreApplication::processEvents();
  SpectrumRef first;
  ASSERT_TRUE(ReadNameListSpectrum(0, context, first, {}));
  const int rowHeight = list->height() / std::max(list->VisibleRows(), 1);
  EXPECT_EQ(DragFrom(list, QPoint(20, rowHeight / 2), &formats), std::vector<SpectrumLocator>{first->Locator});
  EXPECT_TRUE(formats.contains(QString::fromLatin1(kSpectraMimeType)));
  EXPECT_TRUE(formats.contains(QString::fromLatin1(kMolFileMimeType))) << "the list's drag carries the structure";
  EXPECT_EQ(names->CurrentEntry(), 0);
  EXPECT_EQ(ContextMenuItems(list, QPoint(20, rowHeight / 2)), NamesMenu(false, true));
  EXPECT_TRUE(messages_.messages.empty());
  tolvan.Close();
}

// The main library of public MSP spectra, which come without structures.
class NamesWithoutStructuresRoad : public RoadFixture {};

// On an entry without a structure the strip's and the list's menus offer no structure
// commands (nothing to copy, nothing to edit); the rest act on it as on any entry.
TEST_F(NamesWithoutStructuresRoad, TheMenusOfAnEntryWithoutAStructureOfferNoStructureCommands) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_TRUE(tolvan.Main()->ActivateWindow(DocumentWindowKind::Names));
  NamesFrame* names = tolvan.Names();
  names->ListsPane()->SelectTab(1);
  CIncrementalStructsView* strip = names->NamesStrip();
  QCoreApplication::processEvents();
  ASSERT_GE(strip->Grid().Grid().Page(), 2);
  const QPoint second = strip->GetItemRect(1).center();
  QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, second);
  ASSERT_EQ(names->CurrentEntry(), 1);
  ASSERT_FALSE(names->Document().current->Peaks.empty());
  ASSERT_FALSE(HasStructure(names->Document().current));
  EXPECT_EQ(ContextMenuItems(strip, second), NamesMenu(true, false));

  names->ListsPane()->SelectTab(0);
  CIncrementalView* list = names->NamesList();
  QCoreApplication::processEvents();
  EXPECT_EQ(names->CurrentEntry(), 1);
  const int rowHeight = list->height() / std::max(list->VisibleRows(), 1);
  EXPECT_EQ(ContextMenuItems(list, QPoint(20, rowHeight * 3 / 2)), NamesMenu(false, false));
  // Nothing on the clipboard changes behind a disabled item.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  EXPECT_FALSE(names->OnCommand(names::kCopyStructure));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  EXPECT_TRUE(messages_.messages.empty());
  tolvan.Close();
}

TEST_F(NamesWindowRoad, OtherSearchShowsTheHitInThePlotTabToo) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  OtherSearchFrame* other = tolvan.Other();
  ASSERT_NE(other, nullptr);
  WhenModal([](QWidget* modal) {
    auto* dialog = dynamic_cast<IdentifierSearchDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->TextBox()->setCurrentText(QStringLiteral("2-4"));
    dialog->accept();
  });
  ASSERT_TRUE(other->OnCommand(32772));  // Search → ID Number
  const CHitsCB& hits = other->Document().hitList;
  ASSERT_GE(hits.rows, 3);
  ExpectBothTabsShow(other->SpectrumPane(), other->Document().current, "Other Search");
  EXPECT_EQ(other->SpectrumPane()->Plot()->Spectrum()->Locator, hits.GetHitLocator(0));
  other->SelectHitRow(2);
  ExpectBothTabsShow(other->SpectrumPane(), other->Document().current, "Other Search");
  EXPECT_EQ(other->SpectrumPane()->Plot()->Spectrum()->Locator, hits.GetHitLocator(2));
  EXPECT_NE(hits.GetHitLocator(2), hits.GetHitLocator(0));

  // The tab shown is part of the window's layout.
  other->SpectrumPane()->SelectTab(1);
  OtherSearchLayout layout;
  other->GetLayout(layout);
  EXPECT_EQ(layout.spectrumTab, 1);
  other->SpectrumPane()->SelectTab(0);
  layout.placement.length = WindowPlacement::kValidLength;
  other->ApplyLayout(layout);
  EXPECT_EQ(other->SpectrumPane()->CurrentTab(), 1);
  EXPECT_TRUE(messages_.messages.empty());
  tolvan.Close();
}

}  // namespace

}  // namespace tolvan
