// Speed of the names list through EngineCall, as the program asks for it (a page of 128
// names from a typed text, and a move from the current page), on the generated main
// library: every real EI spectrum, then perturbed copies up to the count. The typed texts
// are beginnings of the real names (first 1, 3, 6 characters and the whole name). The first
// page builds and writes the library's names files; it is timed on its own.
//
//   names_page_speed [spectra=1000000] [texts=20000]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tolvan/engine_client/engine_name_commands.h"
#include "tolvan/engine_client/engine_request.h"

using namespace tolvan;  // the engine client's requests and wrappers

namespace {

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void Report(const char* what, std::vector<double>& ms, size_t failed) {
  const double median = bench::Percentile(ms, 0.5), p99 = bench::Percentile(ms, 0.99);
  std::printf("%-34s median %6.3f ms, 99th percentile %6.3f ms, max %6.3f ms (%zu pages, %zu failed)\n", what,
              median, p99, ms.empty() ? 0.0 : ms.back(), ms.size(), failed);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const size_t textCount = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20000;
  const auto real = bench::ReadMsp(bench::EiMsp());
  if (real.empty()) {
    std::fprintf(stderr, "cannot read %s\n", bench::EiMsp().c_str());
    return 1;
  }
  const auto folder = bench::DataFolder() / ("GENERATED_" + std::to_string(count));
  if (!bench::EnsureGeneratedLibrary(folder, real, count)) return 1;
  if (!bench::OpenEngineWith(folder)) {
    std::fprintf(stderr, "cannot register %s\n", folder.c_str());
    return 1;
  }

  std::mt19937_64 random(42);
  std::vector<std::string> texts;
  for (size_t i = 0; i < textCount; ++i) {
    const std::string& name = real[random() % real.size()].name;
    const size_t lengths[] = {1, 3, 6, name.size()};
    texts.push_back(name.substr(0, lengths[i % 4]));
  }

  std::vector<NameEntry> page;
  int32_t position = 0;
  auto fromText = [&](const std::string& text, int option) {
    EngineRequest request = bench::Fresh(ENGINE_NAMES_PAGE_FROM_TEXT);
    page.clear();
    return EngineNamesPageFromText(request, 128, 0, kSelectionKindMain, text, option == 0, page, position, 0);
  };
  auto t0 = std::chrono::steady_clock::now();
  const bool first = fromText("Benz", 1);
  std::printf("first page (reads or builds the names files): %.0f ms%s\n", MsSince(t0), first ? "" : " FAILED");

  for (const int option : {1, 0}) {
    std::vector<double> ms;
    size_t failed = 0;
    for (const auto& text : texts) {
      t0 = std::chrono::steady_clock::now();
      failed += fromText(text, option) && page.size() == 128 ? 0 : 1;
      ms.push_back(MsSince(t0));
    }
    Report(option == 1 ? "page from text, letters and digits" : "page from text, letters only", ms, failed);
  }
  std::vector<double> ms;
  size_t failed = 0;
  fromText("", 1);
  for (size_t i = 0; i < textCount; ++i) {
    EngineRequest request = bench::Fresh(ENGINE_NAMES_PAGE_FROM_POSITION);
    page.clear();
    t0 = std::chrono::steady_clock::now();
    const int32_t move = static_cast<int32_t>(random() % 20001) - 9000;  // mostly forwards
    failed += EngineNamesPageFromPosition(request, 128, 0, kSelectionKindMain, move, false, page, position) ? 0 : 1;
    ms.push_back(MsSince(t0));
  }
  Report("page from a move", ms, failed);
  bench::CloseEngine();
  return 0;
}
