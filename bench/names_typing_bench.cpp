// Typing in the "Names" window as a fast typist does (offscreen): a key every 20 ms into the
// name edit against the window's real 500 ms typing timer, on a main library of MassBank's
// 98,141 tandem spectra (made once by the library builder). Measured: the longest time the
// window worked without coming back to its event loop (the thread's own time between two
// beats of a 2 ms timer, so that other programs' use of the machine does not count; and the
// wall-clock gap for comparison), the time of each page fetch of a tick, and whether the
// page shown after the typing stopped is the page of the last text.
//
//   QT_QPA_PLATFORM=offscreen names_typing_bench [rounds=10]

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/name_codec.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/names_window/ui/name_edit.h"
#include "tolvan/names_window/names_document.h"
#include "tolvan/names_window/ui/names_frame.h"

using namespace tolvan;

namespace {

namespace fs = std::filesystem;

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The upper-case letters and digits of a name: what the letters-and-digits order compares.
std::string Key(const std::string& name) {
  std::string key;
  for (unsigned char c : name) {
    if (std::isalnum(c)) key.push_back(static_cast<char>(std::toupper(c)));
  }
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  QApplication app(argc, argv);
  const fs::path msms = bench::PlainText(bench::MsmsMsp());
  const fs::path libs = bench::DataFolder() / "names_typing";
  if (msms.empty() || !bench::EnsureLibraryFromFile(libs / "BASEREF", msms)) {
    std::fprintf(stderr, "cannot make the library of %s\n", bench::MsmsMsp().c_str());
    return 1;
  }
  testing_support::TempDir work;
  platform::Profile profile(work.path() / "tolvan.ini");
  profile.WriteString("MAIN", "Library Directory", libs.string());
  SearchContext context;
  InitSearchContext(context);
  std::vector<std::string> failed;
  if (!context.engineReady || !OpenSearchContext(context, work.path(), LibraryList(), profile, "", failed, ChooseNoFolder).ok) {
    std::fprintf(stderr, "cannot open the library folder %s\n", libs.c_str());
    return 1;
  }
  int stale = 0;
  double longestThread = 0, longestWall = 0;
  std::vector<double> fetchMs;
  {
    NamesDocument document(context);
    IncrementalSearchLayout layout;
    NamesFrame frame(document, layout);
    frame.resize(1000, 700);
    frame.show();
    frame.OnNewDocument();  // the first page makes the names files when they are missing
    frame.activateWindow();
    frame.SetTypingTimer(true);

    double lastThread = ThreadMs(), lastWall = WallMs();
    QTimer beat;
    beat.setInterval(2);
    QObject::connect(&beat, &QTimer::timeout, [&] {
      const double thread = ThreadMs(), wall = WallMs();
      longestThread = std::max(longestThread, thread - lastThread);
      longestWall = std::max(longestWall, wall - lastWall);
      lastThread = thread;
      lastWall = wall;
    });
    const char* texts[] = {"phenylaceticacid", "caffeine", "benzoicacid", "glucose", "tryptophan", "quercetin"};
    for (int round = 0; round < rounds; ++round) {
      const std::string text = texts[round % std::size(texts)];
      frame.NameEdit()->clear();
      QTest::qWait(2 * names::kTypingPeriodMs);  // the cleared text's page comes first
      lastThread = ThreadMs();
      lastWall = WallMs();
      beat.start();
      for (const char c : text) {
        const int before = frame.TickFetches();
        const double t0 = WallMs();
        QTest::keyClick(frame.NameEdit(), c);
        QTest::qWait(20);
        if (frame.TickFetches() != before) fetchMs.push_back(WallMs() - t0 - 20);
      }
      QTest::qWait(2 * names::kTypingPeriodMs);
      beat.stop();
      const std::string typed = Key(text);
      const bool shown = GetNameListCount(context) > 0 &&
                         Key(DecodeNameCodes(GetNameListName(0, context))) >= typed &&
                         frame.NameEdit()->text().toStdString() == typed;
      stale += shown ? 0 : 1;
    }
  }
  CloseSearchContext(context);
  std::printf("rounds %d, keys every 20 ms\n", rounds);
  std::printf("longest work without answering: %.1f ms thread time, %.1f ms wall clock\n", longestThread,
              longestWall);
  if (!fetchMs.empty()) {
    std::printf("page fetch with its key, less the 20 ms wait: median %.1f ms, max %.1f ms (%zu fetches)\n",
                bench::Percentile(fetchMs, 0.5), bench::Percentile(fetchMs, 1.0), fetchMs.size());
  }
  std::printf("stale pages after typing stopped: %d of %d\n", stale, rounds);
  return stale == 0 ? 0 : 2;
}
