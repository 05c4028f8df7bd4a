// The "Lib. Search" window as a user meets it (offscreen): the time from the library search
// command to the window painted with the hits, the plots, the texts, the structures and the
// compare display, and the time of one step to the next hit with every pane repainted. The
// library is a main library of all 12,318 spectra of MassBank's ei.msp (made once by the
// library builder); the queries are every 250th spectrum of the same file, opened into the
// Spec List as the user's File → Open does with every item chosen (the item selection is
// not shown, so the run needs no one to answer it).
//
//   QT_QPA_PLATFORM=offscreen library_search_window_bench [queries=40]

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tolvan/base/message_sink.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/ui/qt_automation.h"
#include "tolvan/shell/ui/qt_tolvan_shell.h"

using namespace tolvan;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Every `step`-th record of an MSP file, at most `count`.
std::string EveryNthRecord(const fs::path& file, size_t step, size_t count) {
  std::ifstream in(file);
  std::string line, text;
  size_t record = 0;
  bool keep = false;
  size_t kept = 0;
  while (std::getline(in, line)) {
    if (line.rfind("Name: ", 0) == 0) {
      keep = record % step == 0 && kept < count;
      kept += keep ? 1 : 0;
      ++record;
    }
    if (keep) text += line + "\n";
  }
  return text;
}

void Report(const char* what, std::vector<double> ms) {
  if (ms.empty()) return;
  const double median = bench::Percentile(ms, 0.5);
  const double p90 = bench::Percentile(ms, 0.9);
  const double max = bench::Percentile(ms, 1.0);
  std::printf("%-34s n=%3zu  median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", what, ms.size(), median, p90, max);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t queries = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 40;
  const fs::path libraries = bench::DataFolder() / "window_bench";
  if (!bench::EnsureLibraryFromFile(libraries / "BASEREF", bench::EiMsp())) {
    std::fprintf(stderr, "no library: is ../shared/data/massbank/ei.msp there?\n");
    return 1;
  }
  testing_support::TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  fs::create_directories(dir.path() / "run");
  fs::permissions(dir.path() / "run", fs::perms::owner_all);
  ::setenv("TOLVAN_WORKING_DIR", work.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  platform::Profile(work / "tolvan.ini").WriteString("MAIN", "Library Directory", libraries.string());
  const fs::path spectra = dir.path() / "queries.msp";
  std::ofstream(spectra) << EveryNthRecord(bench::EiMsp(), 250, queries);

  QApplication qtApp(argc, argv);
  LogMessageSink log(std::cerr);
  ScopedMessageSink installed(log);
  CTolvanApp app(TolvanAppServices{}, dir.path() / "program");
  QtTolvanShell shell(app, dir.path() / "run");
  QtAutomation automation(app, log);
  ConnectLibrarySearchWindow(shell.LibrarySearch(), automation);
  if (!app.InitInstance(std::vector<std::string>{})) return 1;
  LibrarySearchFrame* frame = LibrarySearchWindow(*shell.Template(DocumentWindowKind::LibSearch));
  CMainFrame* main = shell.MainFrame();
  if (frame == nullptr) return 1;
  const int imported = automation.ImportAllSpectra(spectra.string());
  std::printf("library: %s, %d queries in the Spec List\n", (libraries / "BASEREF").c_str(), imported);
  QCoreApplication::processEvents();

  std::vector<double> search, step;
  for (int q = 0; q < imported; ++q) {
    frame->SpecListNames()->SelectOnly(q);
    QCoreApplication::processEvents();
    const auto t0 = Clock::now();
    main->RunCommand(libsearch::kLibrarySearch);
    main->repaint();  // every pane painted with the new hits
    search.push_back(MsSince(t0));
    for (int s = 0; s < 5 && s + 1 < frame->Document().hitList.rows; ++s) {
      const auto t1 = Clock::now();
      frame->StepHit(libsearch::kStepDown);
      main->repaint();
      step.push_back(MsSince(t1));
    }
  }
  Report("search click to painted hits", search);
  Report("step to the next hit, painted", step);
  main->close();
  app.ExitInstance();
  return 0;
}
