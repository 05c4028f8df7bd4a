// Speed and memory of the tandem searches through EngineCall on a large generated library:
// MassBank's tandem spectra first, then copies of them with every m/z (peaks and precursor)
// moved by up to ±0.002 and each intensity times a log-normal factor of 15% spread, up to
// the count. The MSP text of the library is written once into the data folder and built by
// the library builder, as tolvan-libbuild builds a library.
//
// Queries are real spectra spread over the file, each with noise of its own seed (so none
// equals a library record), searched as the program sends them: "MS/MS" with a 0.01
// precursor window, "MS/MS" open (no window) and "MS/MS Hybrid" open; product tolerance
// 0.03. The search index is built once more in a child process, timed, with the child's
// peak memory; the index's share of the engine's memory is the resident set added by the
// first search, which reads the index files. It prints the time from opening the engine with
// the library to the first answer, beside the same search again.
//
//   tandem_engine_speed [spectra=1000000] [queries=1000]
//
// TANDEM_SPEED_SEARCH_ONLY=1 leaves out the timed index build (for profiling the searches).
// TANDEM_SPEED_HITS=FILE writes every hit list (search, query, rank, spectrum, match) to
// FILE, so that two builds can be shown to find the same hits.
// TANDEM_SPEED_TIMES=FILE writes each search's times (search, query, elapsed ms, processor
// ms, the query's peaks and hits), to see what the slow queries have in common.

#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/search/kept_tandem_index.h"
#include "tolvan32/store/engine_errors.h"

using namespace tolvan;  // the engine client's requests and records

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Processor time of this thread: under a shared machine's load it moves less than the
// elapsed time.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1000.0 * static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e6;
}

// The query of a real item: its own noise, every m/z moved as in the generated copies.
formats::ImportedSpectrum NoisyQuery(formats::ImportedSpectrum item, uint64_t seed) {
  item.precursorMz = bench::JitteredMz(item.precursorMz, seed);
  for (auto& peak : item.peaks) {
    peak.mz = bench::JitteredMz(peak.mz, seed);
    peak.abundance *= std::exp(0.15 * bench::Normal(seed));
  }
  return item;
}

constexpr const char* kIndexBuildOption = "--build-search-index";

// The child's work: the search index files of `folder` made from its store.
int BuildSearchIndex(const char* folder) {
  std::string error;
  const int32_t result = tolvan32::WriteSearchIndexFiles(folder, &error);
  if (result != kEngineOk) std::fprintf(stderr, "error %d: %s\n", result, error.c_str());
  return result == kEngineOk ? 0 : 1;
}

// Builds the library's search index files in a child process; the child's time (elapsed
// and processor) and peak resident set. The child runs this program anew, so that its
// resident set holds only the index build's (a forked copy would also count what this
// process holds after building the library).
bool TimeIndexBuild(const std::filesystem::path& folder, double& seconds, double& cpuSeconds, double& peakMb) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const char* args[] = {"tandem_engine_speed", kIndexBuildOption, folder.c_str(), nullptr};
    ::execv("/proc/self/exe", const_cast<char* const*>(args));
    _exit(BuildSearchIndex(folder.c_str()));  // not started anew: built in the copy
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return false;
  seconds = SecondsSince(t0);
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string WithoutCopyMark(const std::string& accession) { return accession.substr(0, accession.find('#')); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kIndexBuildOption) return BuildSearchIndex(argv[2]);
  const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const size_t queryCount = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
  const auto msp = bench::MsmsMsp();
  auto t0 = std::chrono::steady_clock::now();
  const auto generated = bench::GeneratedTandemMsp(count);
  if (generated.empty()) return 1;
  const auto folder = bench::DataFolder() / ("MAIN_MSMS_" + std::to_string(count));
  if (!bench::EnsureLibraryFromFile(folder, generated)) return 1;
  std::printf("library %s ready in %.1f s\n", folder.c_str(), SecondsSince(t0));

  double indexSeconds = 0, indexCpuSeconds = 0, indexPeakMb = 0;
  const char* searchOnly = std::getenv("TANDEM_SPEED_SEARCH_ONLY");
  if (searchOnly != nullptr && std::string(searchOnly) == "1") {
    std::printf("index build not timed (TANDEM_SPEED_SEARCH_ONLY=1)\n");
  } else if (!TimeIndexBuild(folder, indexSeconds, indexCpuSeconds, indexPeakMb)) {
    std::fprintf(stderr, "the search index of %s was not built\n", folder.c_str());
    return 1;
  } else {
    std::printf("search index built from the store in %.1f s (processor time %.1f s), peak resident set of the build %.0f MB\n",
                indexSeconds, indexCpuSeconds, indexPeakMb);
  }

  // Real items spread over the file, those with a precursor and peaks.
  std::vector<std::unique_ptr<formats::OwnedEngineRecord>> queries;
  std::vector<std::string> accessions;
  {
    std::string error;
    const auto reader = formats::SpectrumFileReader::Open(msp, &error);
    if (!reader) {
      std::fprintf(stderr, "cannot read the queries' file %s: %s\n", msp.c_str(), error.c_str());
      return 1;
    }
    std::vector<formats::ImportedSpectrum> usable;
    for (formats::ImportedSpectrum item; reader && reader->Next(item);) {
      if (item.problem.empty() && item.precursorMz > 0 && !item.peaks.empty()) usable.push_back(item);
    }
    const size_t step = std::max<size_t>(1, usable.size() / std::max<size_t>(1, queryCount));
    for (size_t i = 0; i < usable.size() && queries.size() < queryCount; i += step) {
      queries.push_back(std::make_unique<formats::OwnedEngineRecord>());
      formats::ImportedToEngineRecord(NoisyQuery(usable[i], 0x5EED0000ull + i), formats::ImportOptions{},
                                       queries.back()->record);
      accessions.push_back(bench::CommentItem(usable[i].comment, "DB#"));
    }
  }

  if (queries.empty()) {
    std::fprintf(stderr, "%s holds no spectrum with a precursor and peaks to search with\n", msp.c_str());
    return 1;
  }

  const size_t before = bench::ResidentBytes();
  const auto opening = std::chrono::steady_clock::now();
  if (!bench::OpenEngineWith(folder)) {
    std::fprintf(stderr, "cannot register %s\n", folder.c_str());
    return 1;
  }
  const double registerSeconds = SecondsSince(opening);
  const size_t registered = bench::ResidentBytes();
  std::vector<SpectrumLocator> locators;
  std::vector<HitScores> scores;
  t0 = std::chrono::steady_clock::now();
  bench::SearchTandemLibrary(queries[0]->record, kAlgorithmMsMs, 0.01, 0.03, locators, scores);
  const double firstSeconds = SecondsSince(t0), openToAnswer = SecondsSince(opening);
  const double firstMb = bench::ResidentMbSince(registered);
  // The same search once more: what the first one paid beyond a search.
  t0 = std::chrono::steady_clock::now();
  bench::SearchTandemLibrary(queries[0]->record, kAlgorithmMsMs, 0.01, 0.03, locators, scores);
  const double againMs = 1000.0 * SecondsSince(t0);
  std::error_code sizeError;
  const auto indexFileBytes = std::filesystem::file_size(
      folder / std::string(tolvan32::TandemIndexFileName(tolvan32::LibraryKind::kMain)), sizeError);
  std::printf(
      "opening to the first answer %.3f s (registering %.3f s, first search %.3f s, the same search again "
      "%.2f ms); resident set: registering %+.0f MB, first search %+.0f MB (tandem index file %.0f MB)\n",
      openToAnswer, registerSeconds, firstSeconds, againMs, bench::ResidentChangeMb(before, registered), firstMb,
      sizeError ? 0.0 : static_cast<double>(indexFileBytes) / 1e6);
  std::fflush(stdout);

  // A large index read in place is copied into memory in the background and takes its place
  // at the start of a later search, when the file's pages leave the resident set: searched
  // again every 100 ms until then (at most a minute), so that the timed searches below see
  // the copy.
  if (!sizeError && indexFileBytes >= tolvan32::search::KeptTandemIndex::kCopiedFromFileBytes) {
    bool swapped = false;
    while (!swapped && SecondsSince(opening) < 60) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      bench::SearchTandemLibrary(queries[0]->record, kAlgorithmMsMs, 0.01, 0.03, locators, scores);
      swapped = bench::ResidentFileBytes() < indexFileBytes / 2;
    }
    std::printf("index read in place %s %.1f s after opening; resident set %+.0f MB since registering\n",
                swapped ? "left for its copy in memory" : "still in use", SecondsSince(opening),
                bench::ResidentMbSince(registered));
    std::fflush(stdout);
  }

  // Opens the file the environment variable names, if it names one; false when it cannot.
  auto openNamedFile = [](const char* variable, std::ofstream& out) {
    const char* file = std::getenv(variable);
    if (file == nullptr || *file == 0) return true;
    out.open(file);
    if (!out) std::fprintf(stderr, "cannot write %s\n", file);
    return static_cast<bool>(out);
  };
  std::ofstream hitsOut, timesOut;
  if (!openNamedFile("TANDEM_SPEED_HITS", hitsOut) || !openNamedFile("TANDEM_SPEED_TIMES", timesOut)) return 1;
  auto run = [&](const char* name, int32_t type, double precursorTolerance) {
    std::vector<double> ms, cpuMs;
    size_t failed = 0, withHits = 0, ownFirst = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
      const auto a = std::chrono::steady_clock::now();
      const double cpu = ThreadCpuMs();
      const bool ok = bench::SearchTandemLibrary(queries[i]->record, type, precursorTolerance, 0.03, locators, scores);
      cpuMs.push_back(ThreadCpuMs() - cpu);
      ms.push_back(1000.0 * SecondsSince(a));
      failed += ok ? 0 : 1;
      if (timesOut.is_open()) {
        timesOut << name << '\t' << i << '\t' << ms.back() << '\t' << cpuMs.back() << '\t'
                 << queries[i]->record.peakCount << '\t' << locators.size() << '\n';
      }
      if (hitsOut.is_open()) {
        for (size_t h = 0; h < locators.size(); ++h) {
          hitsOut << name << '\t' << i << '\t' << h << '\t' << int{locators[h].library} << ':' << locators[h].id << '\t'
                  << scores[h].match << '\n';
        }
      }
      if (locators.empty()) continue;
      ++withHits;
      ownFirst += WithoutCopyMark(bench::HitAccession(locators[0])) == accessions[i] ? 1 : 0;
    }
    const double median = bench::Percentile(ms, 0.5), p90 = bench::Percentile(ms, 0.9);
    std::printf(
        "%-30s median %7.2f ms (processor %.2f ms), 90th percentile %7.2f ms (processor %.2f ms), max %7.2f ms "
        "(%zu queries, %zu with hits, %zu failed; its own spectrum or a copy first: %zu)\n",
        name, median, bench::Percentile(cpuMs, 0.5), p90, bench::Percentile(cpuMs, 0.9),
        ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size(), withHits, failed, ownFirst);
    std::fflush(stdout);
  };
  run("MS/MS, precursor window 0.01", kAlgorithmMsMs, 0.01);
  run("MS/MS, open", kAlgorithmMsMs, 0);
  run("MS/MS Hybrid, open", kAlgorithmMsMsHybrid, 0);
  std::printf("resident set after the searches: %+.0f MB since registering (tandem index file %.0f MB)\n",
              bench::ResidentMbSince(registered), sizeError ? 0.0 : static_cast<double>(indexFileBytes) / 1e6);
  bench::CloseEngine();
  return 0;
}
