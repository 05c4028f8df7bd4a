// How fast this machine reads memory with 1, 2, 4 and 8 threads: the ceiling of any scan that
// reads a given number of bytes a query. Each pass reads `MB` megabytes (by default about what
// the threaded full scan reads a query at 1,000,000 spectra; search_speed prints the figure),
// split evenly between the threads of the search's own worker team, from a pool several
// times the size of any processor cache, so that every pass comes from main memory as the
// scan's columns of a new query do. Prints the bandwidth (median pass) and the speed-up
// against one thread.
//
//   memory_bandwidth [MB per pass=30] [passes=200] [pool MB=1024]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "tolvan32/search/worker_team.h"

namespace {

// Adds up words[0..count); the sum keeps the reads from being optimised away.
uint64_t SumOf(const uint64_t* words, size_t count) {
  uint64_t a = 0, b = 0, c = 0, d = 0;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    a += words[i];
    b += words[i + 1];
    c += words[i + 2];
    d += words[i + 3];
  }
  for (; i < count; ++i) a += words[i];
  return a + b + c + d;
}

}  // namespace

int main(int argc, char** argv) {
  const double passMb = argc > 1 ? std::atof(argv[1]) : 30.0;
  const size_t passes = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
  const double poolMb = argc > 3 ? std::atof(argv[3]) : 1024.0;
  if (!(passMb > 0) || passes == 0 || !(poolMb >= 2 * passMb)) {
    std::fprintf(stderr, "usage: memory_bandwidth [MB per pass > 0] [passes > 0] [pool MB >= 2 x pass]\n");
    return 2;
  }
  const auto passWords = static_cast<size_t>(passMb * 1e6 / sizeof(uint64_t));
  const auto poolWords = static_cast<size_t>(poolMb * 1e6 / sizeof(uint64_t));
  std::vector<uint64_t> pool(poolWords);
  for (size_t i = 0; i < pool.size(); ++i) pool[i] = i * 0x9E3779B97F4A7C15ull;  // every page touched
  const size_t regions = poolWords / passWords;
  std::printf("reading %.1f MB a pass from a pool of %.0f MB (%zu regions taken in turn), %zu passes a thread count\n",
              passMb, poolMb, regions, passes);
  uint64_t sink = 0;
  double oneThread = 0;
  for (const int threads : {1, 2, 4, 8}) {
    tolvan32::search::WorkerTeam team(threads);
    std::vector<uint64_t> sums(static_cast<size_t>(threads));
    std::vector<double> seconds, cpuMs;
    for (size_t p = 0; p < passes; ++p) {
      const uint64_t* region = pool.data() + (p % regions) * passWords;
      const double cpu = bench::ProcessCpuMs();
      const auto a = std::chrono::steady_clock::now();
      team.Run([&](int member) {
        const size_t m = static_cast<size_t>(member), share = (passWords + threads - 1) / threads;
        const size_t first = std::min(passWords, m * share), end = std::min(passWords, first + share);
        sums[m] = SumOf(region + first, end - first);
      });
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
      cpuMs.push_back(bench::ProcessCpuMs() - cpu);
      for (const uint64_t s : sums) sink += s;
    }
    const double median = bench::Percentile(seconds, 0.5);
    const double gbPerSecond = passWords * sizeof(uint64_t) / median / 1e9;
    if (threads == 1) oneThread = gbPerSecond;
    std::printf("%d thread%s: %6.2f GB/s (median pass %.3f ms, processor %.3f ms), %.2f times one thread\n", threads,
                threads == 1 ? " " : "s", gbPerSecond, median * 1e3, bench::Percentile(cpuMs, 0.5), gbPerSecond / oneThread);
    std::fflush(stdout);
  }
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink % 1000));
  return 0;
}
