// The structure hash database of MassBank's ei.sdf and the homolog search over it, through
// libyarbel.so: time to write the database, then time per homolog search with every 10th
// ei.sdf structure as the query (bench/README.md).
//
//     yarbel_homolog_speed ../shared/data/massbank/ei.sdf [every]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "yarbel/yarbel.h"

// Times two things on the structures of an SD file: writing the hash database, then one homolog
// search for every nth structure. The database must be closed before the searches, which reach it
// by file name and not through the handle. Its files go into a temporary folder named after the
// process id, so concurrent runs do not collide, and the folder is removed at the end.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: yarbel_homolog_speed FILE.sdf [every]\n");
    return 2;
  }
  // atoi gives 0 for text that is not a number; raising it to 1 keeps the query loop advancing.
  const size_t every = argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 10;
  std::string error;
  auto read = bench::ReadSdStructures(argv[1], &error);
  if (!read) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<StructureRecord> structures = std::move(*read);
  const auto dir = std::filesystem::temp_directory_path() / ("yarbel_homologs_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string hash = (dir / "Hmlg_base.sdb").string(), values = (dir / "Eval_base.sdb").string();
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  HashDbHandle* h = CreateHDbase(hash.c_str(), values.c_str());
  // Ids count from 1, so structure 0 is stored under id 1.
  for (size_t i = 0; i < structures.size(); ++i) AddHashValue(h, static_cast<int32_t>(i + 1), &structures[i]);
  // Closing is part of the measured time, and its return value serves as the number of structures
  // hashed.
  const int records = CloseHDbase(h);
  const double buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<StructureHit> hits(1000);
  std::vector<double> times;
  long found = 0;
  int withHits = 0;
  // With a step of 10, 25 structures give three queries: 0, 10 and 20.
  for (size_t q = 0; q < structures.size(); q += every) {
    // The 1000 equals the length of hits. Each search reuses that buffer, as only the returned
    // count is read.
    HomologQuery block{1000, hits.data()};
    const auto t = Clock::now();
    const int n = GetHomologID(hash.c_str(), values.c_str(), &structures[q], nullptr, 0, 0, 100, &block);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    found += n;
    withHits += n > 0;
  }
  // The maximum avoids a division by zero when no record was written.
  std::printf("%d of %zu structures hashed in %.2f s (%.1f us each)\n", records, structures.size(), buildSeconds,
              1e6 * buildSeconds / std::max(1, records));
  double total = 0;
  for (double t : times) total += t;
  // The median and percentile are read by position, so the times must be sorted: of 200, they are
  // elements 100 and 198.
  std::sort(times.begin(), times.end());
  std::printf("%zu homolog searches (%d with hits, %.1f hits on average): %.2f ms mean, median %.2f ms, "
              "99th percentile %.1f ms, slowest %.1f ms\n",
              times.size(), withHits, static_cast<double>(found) / static_cast<double>(times.size()),
              total / static_cast<double>(times.size()), times[times.size() / 2], times[times.size() * 99 / 100],
              times.back());
  std::filesystem::remove_all(dir);
}
