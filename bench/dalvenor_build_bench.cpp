// Dalvenor's build of a main library's structure databases: the library made from
// MassBank's ei.sdf (11,710 structures; made once, not timed), then the whole build through
// the engine's commands and Yarbel, as the Build button runs it without a progress window
// (bench/README.md).
//
//     dalvenor_build_bench ../shared/data/massbank/ei.sdf [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "common/engine_interface.h"
#include "dalvenor/database_build.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"
#include "yarbel/yarbel.h"

namespace {

// Makes a library in a temporary folder, opens the engine, then times repeated builds of that
// library's databases and prints the best and mean times. The engine can be opened only after the
// library is finished, and the check of the databases has to run before the folder is deleted.
// That check, not the speed, decides the exit status. The small adapter here gives the build its
// way to call the engine, passing the request on by address.
int32_t Call(EngineRequest& r, int32_t code) { return EngineCall(&r, code); }


}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dalvenor_build_bench FILE.sdf [runs]\n");
    return 2;
  }
  // A count of 0 or text that is not a number still gives one run, so the mean never divides by
  // zero.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  namespace fs = std::filesystem;
  // The process id keeps benchmarks running at the same time in separate folders.
  const fs::path dir = fs::temp_directory_path() / ("dalvenor_bench_" + std::to_string(getpid()));
  const fs::path folder = dir / "BASEREF";
  std::string error;
  {
    // The block ends the lifetime of the target and its build before the engine is opened.
    auto target = tolvan32::LibraryTarget::Create(folder, tolvan32::LibraryKind::kMain, &error);
    bool made = target != nullptr;
    if (made) {
      tolvan32::LibraryBuild build(*target);
      // Finish runs only if the file was added.
      made = build.AddFile(argv[1], &error) && target->Finish(nullptr, &error);
    }
    if (!made) {
      std::fprintf(stderr, "cannot make the library: %s\n", error.c_str());
      return 1;
    }
  }
  if (EngineCallCodeOnly(ENGINE_OPEN) != 0) {
    std::fprintf(stderr, "the engine does not open\n");
    return 1;
  }
  dalvenor::LibraryToBuild library{"BASEREF", folder.string(), true, false, dalvenor::WeightsFileOf(dir.string())};
  using Clock = std::chrono::steady_clock;
  double best = 1e9, total = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    dalvenor::BuildSelectedLibraries(Call, "", {library}, nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::min(best, seconds);
    total += seconds;
  }
  // The count comes from the built database: 11,710 structures in 2.5 s would print as 213 us
  // each.
  const int32_t count = GetNumberUVectors((folder / "Cmb_U_base.sdb").c_str());
  std::printf("%d structures in both databases: best %.2f s, mean %.2f s of %d runs (%.0f us per structure)\n",
              count, best, total / runs, runs, 1e6 * best / std::max(1, count));
  const bool upToDate = dalvenor::DatabasesUpToDate(library);
  if (!upToDate) std::fprintf(stderr, "the databases do not carry the times of the library's store\n");
  EngineCallCodeOnly(ENGINE_CLOSE);
  fs::remove_all(dir);
  return upToDate ? 0 : 1;
}
