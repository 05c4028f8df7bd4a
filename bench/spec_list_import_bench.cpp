// The import of MassBank's 98,141 tandem spectra (msms.msp.gz, unpacked once) into the Spec
// List as the user's File → Open runs it in the program (offscreen): the engine lists the
// file's items, the item selection dialog opens with all of them and "Import All" is
// pressed, every spectrum is read and put into the list under the progress window, and the
// Librarian and "Lib. Search" windows show the new list. A second run presses the progress
// window's Cancel at half way and measures how soon the import stops.
//
//   QT_QPA_PLATFORM=offscreen spec_list_import_bench [FILE.msp[.gz]]

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/librarian/ui/import_select_dialog.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/librarian/ui/qt_librarian_ui.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/librarian_sheet.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/ui/qt_automation.h"
#include "tolvan/shell/ui/qt_tolvan_shell.h"

using namespace tolvan;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The steady clock never jumps when the system time is set, and the double keeps fractions of a
// millisecond.
double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The screen's dialogs, with the user's clicks made by the program.
class ClickingImportUi : public QtSpectrumImportUi {
 public:
  using QtSpectrumImportUi::QtSpectrumImportUi;
  // Runs inside ImportSpectrumFile, once the items are listed. On acceptance `items` is cut down
  // to the dialog's choice; on refusal it returns false and leaves the list as it came.
  bool SelectSpectra(std::vector<ImportFileItem>& items, const std::string& path, CImpExpSpect& options) override {
    scanned = MsSince(start);
    const auto t0 = Clock::now();
    CDlgImportSelectItems dialog(context_, path, items, options);
    dialog.show();
    // show() alone leaves painting and other events queued. Handling them here puts them into the
    // dialog's measured time.
    QCoreApplication::processEvents();
    dialogShown = MsSince(t0);
    // click() runs the button's handlers before it returns, so the dialog's result can be read on
    // the next line without exec() and its event loop.
    dialog.ImportAllButton()->click();
    if (dialog.result() != QDialog::Accepted) return false;
    std::vector<ImportFileItem> chosen;
    // The dialog gives positions in the old list, so the chosen items are copied out first and
    // `items` is replaced only after the loop.
    for (const int32_t index : dialog.Result()) chosen.push_back(items[static_cast<size_t>(index)]);
    items = std::move(chosen);
    return true;
  }
  // Answers at once without a dialog, so that no run waits for a user.
  int AskOverwriteOrPrepend() override { return 1; }
  bool StepProgress(const std::string& itemName, int percent) override {
    // With cancelAtStep at 0 the steps aren't even counted. Otherwise the equality holds at one
    // call only: after an import of 98,141 spectra the limit is 49,070, and the 49,070th call
    // clicks.
    if (cancelAtStep > 0 && ++steps == cancelAtStep) {
      // Taken before the search for the button, so the reported delay includes that search and the
      // click's handlers.
      cancelledAt = Clock::now();
      for (QWidget* w : QApplication::topLevelWidgets()) {
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
          // Visibility is tested on the top-level window, which passes over hidden windows that
          // also hold a Cancel button.
          if (w->isVisible() && b->text().contains(QStringLiteral("Cancel"))) b->click();
        }
      }
    }
    return QtSpectrumImportUi::StepProgress(itemName, percent);
  }

  Clock::time_point start;
  Clock::time_point cancelledAt;
  double scanned = 0;
  double dialogShown = 0;
  int cancelAtStep = 0;
  int steps = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = argc > 1 ? fs::path(argv[1]) : bench::MsmsMsp();
  const fs::path spectra = bench::PlainText(source);
  const fs::path libraries = bench::DataFolder() / "window_bench";
  if (spectra.empty() || !bench::EnsureLibraryFromFile(libraries / "BASEREF", bench::EiMsp())) {
    std::fprintf(stderr, "no spectra or no library: are ../shared/data/massbank/msms.msp.gz and ei.msp there?\n");
    return 1;
  }
  testing_support::TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  fs::create_directories(dir.path() / "run");
  // Replaces the mode set by the umask: the owner keeps full access, group and others get none.
  fs::permissions(dir.path() / "run", fs::perms::owner_all);
  ::setenv("TOLVAN_WORKING_DIR", work.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  // Written before InitInstance, into the folder that TOLVAN_WORKING_DIR names.
  platform::Profile(work / "tolvan.ini").WriteString("MAIN", "Library Directory", libraries.string());

  QApplication qtApp(argc, argv);
  LogMessageSink log(std::cerr);
  ScopedMessageSink installed(log);
  CTolvanApp app(TolvanAppServices{}, dir.path() / "program");
  QtTolvanShell shell(app, dir.path() / "run");
  QtAutomation automation(app, log);
  ConnectLibrarySearchWindow(shell.LibrarySearch(), automation);
  ConnectLibrarianWindow(shell, automation);
  if (!app.InitInstance(std::vector<std::string>{})) return 1;
  LibrarianFrame* librarian = LibrarianWindow(*shell.Template(DocumentWindowKind::Librarian));
  if (librarian == nullptr || automation.LibrarySearchDocumentNow() == nullptr) return 1;
  auto ui = std::make_unique<ClickingImportUi>(*app.GetSearchContext(), nullptr);
  // The host takes ownership below; this plain pointer stays usable for settings and timings as
  // long as the host keeps the object.
  ClickingImportUi* clicks = ui.get();
  automation.Host().importUi = std::move(ui);

  std::printf("file: %s\n", spectra.c_str());
  clicks->start = Clock::now();
  const int imported = automation.ImportSpectrumFile(spectra.string());
  const double total = MsSince(clicks->start);
  // `total` is in milliseconds: 98,141 spectra in 20,000 ms would print as 20.00 s and 4907
  // spectra/s.
  std::printf("import of %d spectra into the Spec List: %.2f s in all (%.0f spectra/s)\n", imported, total / 1000,
              imported / (total / 1000));
  std::printf("  engine lists the file's items:          %8.1f ms\n", clicks->scanned);
  std::printf("  item selection dialog shown:            %8.1f ms\n", clicks->dialogShown);
  std::printf("  Spec List entries: %d\n", app.GetSpecList()->size());

  // Needs the first run's count, so the complete import has to come first.
  clicks->cancelAtStep = imported / 2;
  clicks->steps = 0;
  clicks->start = Clock::now();
  const int kept = automation.ImportSpectrumFile(spectra.string());
  // Counts from the click, not from the start of the import, up to the return of
  // ImportSpectrumFile.
  const double stopped = std::chrono::duration<double, std::milli>(Clock::now() - clicks->cancelledAt).count();
  std::printf("Cancel at half way: %d spectra kept, the import returned %.1f ms after the click\n", kept, stopped);
  shell.MainFrame()->close();
  app.ExitInstance();
  return 0;
}
