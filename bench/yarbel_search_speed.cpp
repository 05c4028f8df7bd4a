// Time per structure similarity search over a generated u-vector database of 100,000
// structures: MassBank's ei.sdf structures added over and over (ascending identifiers)
// until the count is reached, then searched with every 500th of them (bench/README.md).
//
//     yarbel_search_speed ../shared/data/massbank/ei.sdf [structures]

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

// Builds a temporary similarity database from the structures of an SD file, searches it with a
// sample of those same structures, and prints build and query times. The database is closed before
// its weights file is read back, and those weights then go into each search. The files live in a
// directory named after the process id, so parallel runs do not collide; it is removed at the end,
// and both early returns come before it is created.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: yarbel_search_speed FILE.sdf [structures]\n");
    return 2;
  }
  const int target = argc > 2 ? std::atoi(argv[2]) : 100000;
  std::string error;
  auto read = bench::ReadSdStructures(argv[1], &error);
  if (!read) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<StructureRecord> structures = std::move(*read);
  const auto dir = std::filesystem::temp_directory_path() / ("yarbel_speed_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string base = (dir / "Cmb_U_base.sdb").string(), index = (dir / "Cmb_U_indx.sdb").string(),
                    weightsPath = (dir / "Cmb_Wts.sdb").string();
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  UVectorDbHandle* h = CreateUDbase(0, weightsPath.c_str(), base.c_str(), index.c_str());
  int written = 0;
  // The loop counts what AddUvector returns, not identifiers, so an addition that returns 0 uses
  // up its identifier and the loop goes on. With 1,000 structures, id 1000 takes structure 0 and
  // id 1001 structure 1.
  for (int id = 1; written < target; ++id) written += AddUvector(h, id, &structures[id % structures.size()]);
  const int records = CloseUDbase(h);
  const double buildSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<float> weights(310);
  GetWeights(weightsPath.c_str(), weights.data());
  std::vector<StructureHit> hits(1000);
  int queries = 0, found = 0;
  double slowest = 0;
  std::vector<double> times;
  start = Clock::now();
  for (size_t q = 0; q < structures.size(); q += 500) {
    SimilarityQuery block{0, 0, 1000, 0, 0, hits.data()};
    const auto t = Clock::now();
    // The comparison adds 1 for a query with a positive result, so found counts successful
    // queries, not hits.
    found += GetSpaceGroupID(0, 310, weights.data(), base.c_str(), index.c_str(), &structures[q], nullptr, 0, 0, 100,
                             &block) > 0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    slowest = std::max(slowest, ms);
    times.push_back(ms);
    ++queries;
  }
  const double perQuery = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / queries;
  std::printf("%d records (%.1f MB base file) written in %.1f s\n", records,
              static_cast<double>(std::filesystem::file_size(base)) / 1e6, buildSeconds);
  std::sort(times.begin(), times.end());
  // The times must be sorted for the median; with four of them, index 2 picks the third smallest.
  std::printf("%d queries (%d with hits): %.1f ms per query, median %.1f ms, slowest %.1f ms\n", queries, found,
              perQuery, times[times.size() / 2], slowest);
  std::filesystem::remove_all(dir);
}
