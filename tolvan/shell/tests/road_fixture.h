#pragma once
// The real program for the shell's road tests (offscreen): Tolvan as its main() builds and
// wires it, on the start-up fixture's machine (a main library from public MassBank
// spectra, tolvan.ini naming it), with the steps those tests take again and again: opening a
// spectrum file with all its items, a library search from the Search menu, a library made by
// the library builder, a file of the first public spectra. Header only: it is for test programs that link the shell's GUI.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tolvan/base/message_sink.h"
#include "tolvan/librarian/ui/import_select_dialog.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/names_window/ui/names_frame.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/ui/qt_automation.h"
#include "tolvan/shell/ui/qt_tolvan_shell.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/modal_answer.h"
#include "tolvan/testing/startup_fixture.h"
#include "tolvan32/testing/child_process.h"

namespace tolvan {

// Tolvan as its main() runs it: the application, its windows and the automation, the windows
// wired to the automation as main() wires them; the end closes it all in order.
struct RunningTolvan {
  RunningTolvan(const std::filesystem::path& program, const std::filesystem::path& instances, MessageSink& log)
      : app(TolvanAppServices{}, program), shell(app, instances), automation(app, log) {
    ConnectLibrarySearchWindow(shell.LibrarySearch(), automation);
    ConnectLibrarianWindow(shell, automation);
    ConnectApplicationCommands(shell, automation);
  }
  ~RunningTolvan() { app.ExitInstance(); }
  RunningTolvan(const RunningTolvan&) = delete;
  RunningTolvan& operator=(const RunningTolvan&) = delete;

  // Closes the main window as the user does: settings and state are saved, and the program
  // is asked to end. The test's own event loop takes that request, so that the dialogs of the
  // next run can open.
  void Close() {
    shell.MainFrame()->close();
    app.ExitInstance();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  CMainFrame* Main() const { return shell.MainFrame(); }
  CDocTemplate& Template(DocumentWindowKind kind) const { return *shell.Template(kind); }
  LibrarySearchFrame* Search() const { return LibrarySearchWindow(Template(DocumentWindowKind::LibSearch)); }
  LibrarianFrame* Librarian() const { return LibrarianWindow(Template(DocumentWindowKind::Librarian)); }
  OtherSearchFrame* Other() const { return OtherSearchWindow(Template(DocumentWindowKind::OtherSearch)); }
  CompareFrame* Compare() const { return CompareWindow(Template(DocumentWindowKind::Compare)); }
  NamesFrame* Names() const { return NamesWindow(Template(DocumentWindowKind::Names)); }

  CTolvanApp app;
  QtTolvanShell shell;
  QtAutomation automation;
};

// File → Open's next question, which items to import: all of them.
inline void ImportAllWhenAsked() {
  WhenModal([](QWidget* modal) { dynamic_cast<CDlgImportSelectItems*>(modal)->ImportAllButton()->click(); });
}

// File → Open of `file` with all its items, which must be `spectra`, then the Search menu's
// library search of the spectrum the import selected (the first). Fails the test when the
// import brings another count or the menu item is off.
inline void OpenAndSearchFromMenu(RunningTolvan& tolvan, const std::filesystem::path& file, int spectra) {
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(file.string()), spectra);
  CMainFrame* main = tolvan.Main();
  main->UpdateCommandStates();
  QAction* search = main->CommandAction(libsearch::kLibrarySearch);
  ASSERT_NE(search, nullptr);
  ASSERT_TRUE(search->isEnabled()) << "nothing to search";
  search->trigger();
}

// The library builder `builder` (the path of tolvan-libbuild) makes `library` of `kind`
// ("main", "user") from `input`; its exit status and its report, which it leaves in `folder`.
inline tolvan32::testing::ChildRun RunLibraryBuilder(const std::string& builder, const std::string& kind,
                                                     const std::filesystem::path& library,
                                                     const std::filesystem::path& input,
                                                     const std::filesystem::path& folder) {
  const pid_t pid = tolvan32::testing::StartChild({builder, "--kind", kind, library.string(), input.string()}, folder);
  return tolvan32::testing::FinishChild(pid, folder);
}

// In place of the fixture's main library: one `builder` makes from the first `count` records
// of the SD file `sdf`, with their structures; `unknown` gets the first record's peaks as an
// MSP spectrum named "Unknown 1", without a structure. The records' names; none, with the
// test failed, when the build fails.
inline std::vector<std::string> BuildStructureLibrary(const std::string& builder, const std::filesystem::path& sdf,
                                                      const std::filesystem::path& libs,
                                                      const std::filesystem::path& folder, size_t count,
                                                      const std::filesystem::path& unknown) {
  const RecordsHead records = FirstSdRecords(sdf, count);
  testing_support::WriteTextFile(folder / "part.sdf", records.text);
  std::filesystem::remove_all(libs / "BASEREF");
  const tolvan32::testing::ChildRun build = RunLibraryBuilder(builder, "main", libs / "BASEREF", folder / "part.sdf", folder);
  EXPECT_EQ(build.status, 0) << build.err;
  const std::string& text = records.text;
  const size_t peaks = text.find("<MASS SPECTRAL PEAKS>");
  EXPECT_NE(peaks, std::string::npos);
  if (build.status != 0 || peaks == std::string::npos) return {};
  const size_t first = text.find('\n', peaks) + 1;
  const std::string list = text.substr(first, text.find("\n\n", first) - first);
  testing_support::WriteTextFile(unknown, "Name: Unknown 1\nNum Peaks: " +
                                              std::to_string(std::count(list.begin(), list.end(), '\n') + 1) + "\n" +
                                              list + "\n\n");
  return records.names;
}

class RoadFixture : public StartupFixture {
 protected:
  void SetUp() override {
    GuiTestApp();
    StartupFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::filesystem::create_directories(instances_);
    std::filesystem::permissions(instances_, std::filesystem::perms::owner_all);
  }

  // The program's printer becomes the PDF file `pdf`, as "Print Setup" or an earlier print
  // may leave it; the test's end gives back the printer it found.
  static void PrintIntoPdf(const std::filesystem::path& pdf) {
    ProgramPrinterSetup() = PrinterSetup{};
    ProgramPrinterSetup().pdfFile = pdf.string();
  }

  // A print dialog's choice becomes the program's printer: each test leaves the one it found.
  struct KeptPrinterSetup {
    PrinterSetup saved = ProgramPrinterSetup();
    ~KeptPrinterSetup() { ProgramPrinterSetup() = saved; }
  };

  KeptPrinterSetup printerSetup_;
  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  std::filesystem::path instances_ = dir_ / "run";
};

// The records of an MSP text with their names replaced, in order, by `names`; fails the test
// when the text has fewer records.
inline std::string WithNames(const std::string& records, const std::vector<std::string>& names) {
  std::string text;
  size_t at = 0;
  for (const std::string& name : names) {
    const size_t line = records.find("Name: ", at);
    EXPECT_NE(line, std::string::npos);
    if (line == std::string::npos) return text;
    text += records.substr(at, line - at) + "Name: " + name;
    at = records.find('\n', line);
  }
  return text + records.substr(at);
}

// The road with a file of the first three public EI spectra, which the main library holds.
class ThreeSpectraRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const RecordsHead first = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 3);
    names_ = first.names;
    testing_support::WriteTextFile(spectra_, first.text);
  }

  std::filesystem::path spectra_ = dir_ / "first.msp";
  std::vector<std::string> names_;
};

#ifdef TOLVAN_LIBBUILD_PATH
// The road with a main library the library builder made from the first twelve public SD
// records, with their structures, and an unknown: the first record's peaks without its
// structure, which finds that record first.
class StructureLibraryRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    const std::vector<std::string> names =
        BuildStructureLibrary(TOLVAN_LIBBUILD_PATH, *sdf, libs_, dir_.path(), 12, unknown_);
    ASSERT_FALSE(names.empty());
    firstName_ = names.front();
  }

  std::filesystem::path unknown_ = dir_ / "unknown.msp";
  std::string firstName_;
};
#endif

}  // namespace tolvan
