// The library builder as a user runs it: tolvan-libbuild in a child process making a user
// library of tandem spectra, with its processor time (user + system, all it does: reading,
// the store, the derived files, the search index files and the tree) and its peak resident
// set. Beside it the yardstick: a plain Python read of the same records
// (bench/msp_records.py: name, precursor, ion mode, every peak), timed the same way, run by
// run in turn. The ratios compare the builder's elapsed time (what a user waits; the build
// uses more than one processor for a large file) and its processor time with the read's.
//
//   libbuild_speed [spectra] [runs=3]
//
// Without a count: MassBank's 98,141 tandem spectra from msms.msp.gz as it ships. With one:
// the generated MSP text of that many tandem spectra (as tandem_engine_speed makes it; the
// text is kept in the data folder, each library is removed after its run).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

struct ChildCost {
  bool ok = false;
  double seconds = 0;     // elapsed
  double cpuSeconds = 0;  // user + system
  double peakMb = 0;      // MiB
};

// Runs `argv` with its output thrown away (the builder's summary lists every shortened record).
ChildCost Run(const std::vector<std::string>& argv) {
  ChildCost cost;
  std::fflush(stdout);  // else the child repeats what is still buffered
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return cost;
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return cost;
  cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  cost.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  cost.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return cost;
}

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::filesystem::path input = count == 0 ? bench::MsmsMsp() : bench::GeneratedTandemMsp(count);
  if (input.empty() || !std::filesystem::exists(input)) {
    std::fprintf(stderr, "no input: %s\n", input.c_str());
    return 1;
  }
  const auto folder = bench::DataFolder() / "LIBBUILD_SPEED";
  std::error_code ignored;
  std::printf("input %s (%.0f MB on disk)\n", input.c_str(), std::filesystem::file_size(input, ignored) / 1e6);
  std::vector<double> cpu, wall, peak, yardstick, yardstickWall, wallRatio;
  for (int i = 0; i < runs; ++i) {
    std::filesystem::remove_all(folder, ignored);
    const double load = LoadAverage();
    const ChildCost build = Run({TOLVAN_LIBBUILD_PATH, "--kind", "user", folder.string(), input.string()});
    std::filesystem::remove_all(folder, ignored);
    const ChildCost python = Run({"/usr/bin/python3", TOLVAN_BENCH_SOURCE_DIR "/msp_records.py", input.string()});
    if (!build.ok || !python.ok) {
      std::fprintf(stderr, "run %d failed (builder %s, python %s)\n", i + 1, build.ok ? "ok" : "failed",
                   python.ok ? "ok" : "failed");
      return 1;
    }
    std::printf("run %d (load %.1f): tolvan-libbuild %.2f s elapsed (%.2f s processor), peak %.0f MiB; "
                "Python read %.2f s elapsed (%.2f s processor); ratio %.2f elapsed, %.2f processor\n",
                i + 1, load, build.seconds, build.cpuSeconds, build.peakMb, python.seconds, python.cpuSeconds,
                build.seconds / python.seconds, build.cpuSeconds / python.cpuSeconds);
    std::fflush(stdout);
    cpu.push_back(build.cpuSeconds);
    wall.push_back(build.seconds);
    peak.push_back(build.peakMb);
    yardstick.push_back(python.cpuSeconds);
    yardstickWall.push_back(python.seconds);
    wallRatio.push_back(build.seconds / python.seconds);
  }
  std::printf("median: tolvan-libbuild %.2f s elapsed (%.2f s processor), peak %.0f MiB; Python read %.2f s elapsed "
              "(%.2f s processor); ratio %.2f elapsed\n",
              bench::Percentile(wall, 0.5), bench::Percentile(cpu, 0.5), bench::Percentile(peak, 0.5),
              bench::Percentile(yardstickWall, 0.5), bench::Percentile(yardstick, 0.5), bench::Percentile(wallRatio, 0.5));
  return 0;
}
