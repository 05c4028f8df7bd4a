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

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/shell/ui/tolvan_document.h"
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

// A molfile's text without its second line, where the writer stamps the minute it wrote it:
// two writes of one structure a minute apart are the same structure.
std::string WithoutMolfileStamp(const std::string& mol) {
  const size_t first = mol.find('\n');
  const size_t second = first == std::string::npos ? first : mol.find('\n', first + 1);
  if (second == std::string::npos) return mol;
  return mol.substr(0, first + 1) + mol.substr(second + 1);
}

// Send To from the names list while a group member works against it. The working folder is
// open to the group, as the installer leaves it, and holds the send-to list; a member ("nobody"
// here) renames a molfile of theirs over "tolvan.mol" in the working folder and in the user's
// runtime folder every millisecond while the user sends the entry's structure to a program
// 30 times, and opens it once with the desktop's program. The program always reads the
// structure sent: the file lies in the user's runtime folder, where the member cannot reach.
TEST_F(NamesWindowRoad, SendToHandsOverAStructureFileNoOtherUserCanReplace) {
  REQUIRE_SECOND_USER();
  const uid_t member = testing_support::kSecondUserId;
  ::chmod(dir_.path().c_str(), 0755);
  ASSERT_EQ(::chown(work_.c_str(), 0, member), 0);
  ::chmod(work_.c_str(), 02775);
  if (const auto why = testing_support::WhyAnotherUserCannotReach(work_)) GTEST_SKIP() << *why;
  const fs::path runtime = dir_ / "runtime", tools = dir_ / "tools";
  fs::create_directories(runtime);
  fs::create_directories(tools);
  ::chmod(runtime.c_str(), 0700);
  ::chmod(tools.c_str(), 0755);
  SetEnv("XDG_RUNTIME_DIR", runtime.string());
  const fs::path recorder = tools / "record.sh", got = tools / "got.txt";
  testing_support::WriteTextFile(recorder, "#!/bin/sh\n{ printf '%s\\n' \"$1\"; cat \"$1\"; } > " +
                                               (tools / "got.tmp").string() + "\nmv " + (tools / "got.tmp").string() +
                                               " " + got.string() + "\n");
  ::chmod(recorder.c_str(), 0755);
  testing_support::WriteTextFile(work_ / "AUTOIMP.STR", "\"Record\" \"" + recorder.string() + "\" \"%1\"\r\n");
  ::chmod((work_ / "AUTOIMP.STR").c_str(), 0644);
  // The list is read once a run: this run reads it anew, and the runs after it without it.
  struct FreshSendToList {
    FreshSendToList() { CTolvanDocument::Environment().sendTo = SendToTable(); }
    ~FreshSendToList() { CTolvanDocument::Environment().sendTo = SendToTable(); }
  } fresh;

  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_TRUE(tolvan.Main()->ActivateWindow(DocumentWindowKind::Names));
  NamesFrame* names = tolvan.Names();
  ASSERT_NE(names, nullptr);
  names->ListsPane()->SelectTab(0);
  CIncrementalView* list = names->NamesList();
  QCoreApplication::processEvents();
  ASSERT_TRUE(HasStructure(names->Document().current));
  const fs::path expectedFile = dir_ / "expected.mol";
  ASSERT_TRUE(CTolvanDocument::WriteStructureFile(expectedFile, *names->Document().current));
  const std::string sent = WithoutMolfileStamp(testing_support::ReadTextFile(expectedFile));
  const QPoint first(20, list->height() / std::max(list->VisibleRows(), 1) / 2);

  // The member's loop runs in a process of its own as that user, in system calls alone,
  // counting in memory it shares with this one how often each name was replaced.
  const std::string theirs = "THEIRS\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
  const std::string spareAndName[2][2] = {{(work_ / ".theirs").string(), (work_ / "tolvan.mol").string()},
                                          {(runtime / ".theirs").string(), (runtime / "tolvan.mol").string()}};
  void* shared = ::mmap(nullptr, 2 * sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  volatile int* replaced = static_cast<volatile int*>(shared);
  replaced[0] = 0;
  replaced[1] = 0;
  const pid_t loop = ::fork();
  ASSERT_GE(loop, 0);
  if (loop == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(member) != 0 || ::setuid(member) != 0) ::_exit(1);
    const struct timespec pause = {0, 1000000};
    for (;;) {
      for (int target = 0; target < 2; ++target) {
        const int fd = ::open(spareAndName[target][0].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        [[maybe_unused]] const ssize_t written = ::write(fd, theirs.data(), theirs.size());
        ::close(fd);
        if (::rename(spareAndName[target][0].c_str(), spareAndName[target][1].c_str()) == 0)
          replaced[target] = replaced[target] + 1;
      }
      ::nanosleep(&pause, nullptr);
    }
  }
  int other = 0;
  for (int send = 0; send < 30; ++send) {
    fs::remove(got);
    if (!ChooseFromContextMenu(list, first, "Record")) {
      ADD_FAILURE() << "no Send To entry";
      break;
    }
    if (!testing_support::WaitForFile(got, std::chrono::seconds(10))) {
      ADD_FAILURE() << "the program did not run";
      break;
    }
    // The recorder writes the path it was given, then the file's text.
    const std::string read = testing_support::ReadTextFile(got);
    const size_t pathEnd = read.find('\n');
    if (pathEnd == std::string::npos || read.substr(0, pathEnd) != (runtime / "tolvan.mol").string() ||
        WithoutMolfileStamp(read.substr(pathEnd + 1)) != sent) {
      ++other;
    }
  }
  // The desktop's program gets the same file from the same folder.
  std::string opened;
  CTolvanDocument::Environment().openFile = [&opened](const fs::path& file) {
    opened = file.string() + "\n" + WithoutMolfileStamp(testing_support::ReadTextFile(file));
    return true;
  };
  EXPECT_TRUE(ChooseFromContextMenu(list, first, "Default Structure Editor"));
  ::kill(loop, SIGKILL);
  ::waitpid(loop, nullptr, 0);
  const int inWork = replaced[0], inRuntime = replaced[1];
  ::munmap(shared, 2 * sizeof(int));
  EXPECT_EQ(other, 0) << "sends whose program read another file than the structure sent";
  EXPECT_EQ(opened, (runtime / "tolvan.mol").string() + "\n" + sent);
  EXPECT_GT(inWork, 30) << "the member's loop replaced the working folder's file";
  EXPECT_EQ(inRuntime, 0) << "the member cannot reach the user's runtime folder";
  EXPECT_TRUE(messages_.messages.empty()) << messages_.messages.front().text;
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
