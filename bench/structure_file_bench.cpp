// How long opening MassBank's ei.sdf (11,710 structures, 23 MB) as a structure source and
// listing every item takes, as the structure import and the structure dialogs do it:
// ENGINE_OPEN_MOL_FILE, then ENGINE_LIST_STRUCTURES in pages until a short page; and how
// long reading every item's structure (ENGINE_READ_STRUCTURE on each) takes after that.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/engine_interface.h"
#include "tolvan32/store/engine_errors.h"

namespace {

// Zeroing gives null pointers and empty text; the progress fields are set apart because "not set"
// has its own value. Each call takes a new request, so nothing from an earlier answer carries
// over.
EngineRequest Fresh(int32_t code) {
  EngineRequest r;
  std::memset(&r, 0, sizeof r);
  r.code = code;
  r.progressFrom = r.progressTo = kProgressNotSet;
  return r;
}

// Keeps the engine open for one benchmark run. Declared first, it is destroyed last, after the
// handle is closed, and its opening stays outside the timed loop.
struct Engine {
  Engine() {
    EngineRequest open = Fresh(ENGINE_OPEN);
    std::strcpy(open.text, "8192");
    EngineCall(&open, ENGINE_OPEN);
  }
  ~Engine() {
    EngineRequest close = Fresh(ENGINE_CLOSE);
    EngineCall(&close, ENGINE_CLOSE);
  }
};

std::string EiSdf() { return (bench::EiMsp().parent_path() / "ei.sdf").string(); }

// Opens the file into `handle` and lists it in pages of `page`; the number of items listed.
int64_t OpenAndList(uint8_t* handle, int32_t page) {
  EngineRequest open = Fresh(ENGINE_OPEN_MOL_FILE);
  // Copies at most size - 1 bytes; the last byte is still zero from Fresh, so even a path that is
  // cut stays terminated.
  std::strncpy(open.text, EiSdf().c_str(), sizeof open.text - 1);
  open.aux = handle;
  if (EngineCall(&open, ENGINE_OPEN_MOL_FILE) != kEngineOk) return -1;
  std::vector<StructureLocator> locators(static_cast<size_t>(page));
  std::vector<int32_t> values(static_cast<size_t>(page));
  std::vector<char> slots(static_cast<size_t>(page) * 162);
  int64_t listed = 0;
  int32_t position = 1;
  for (;;) {
    EngineRequest list = Fresh(ENGINE_LIST_STRUCTURES);
    list.selection.positions[0] = -1;
    list.selection.kinds[0] = kSelectionKindStructureFile;
    list.aux = handle;
    list.position.intValue = position;
    list.hitCapacity = page;
    list.structureHits = locators.data();
    list.values1 = values.data();
    list.slotSize = -162;
    list.bufferSize = page * 162;
    list.textBuffer = slots.data();
    if (EngineCall(&list, ENGINE_LIST_STRUCTURES) != kEngineOk) return -1;
    listed += list.hitCount;
    // The request is made anew for each page, so the position the engine hands back has to be kept
    // here.
    position = list.position.intValue;
    // With 11,710 items, pages of 100 take 117 full calls and one of 10. A count that is an exact
    // multiple of the page takes one more call, which lists none.
    if (list.hitCount < page) return listed;
  }
}

void Close(uint8_t* handle) {
  EngineRequest close = Fresh(ENGINE_CLOSE_MOL_FILE);
  close.aux = handle;
  EngineCall(&close, ENGINE_CLOSE_MOL_FILE);
}

void BM_OpenAndListEiSdf(benchmark::State& state) {
  Engine engine;
  uint8_t handle[96];
  int64_t listed = 0;
  for (auto _ : state) {
    listed = OpenAndList(handle, static_cast<int32_t>(state.range(0)));
    if (listed < 0) {
      state.SkipWithError("ei.sdf could not be opened or listed");
      return;
    }
    // Closing is timed too, since each pass opens the file anew into the same handle.
    Close(handle);
  }
  state.counters["items"] = static_cast<double>(listed);
}
BENCHMARK(BM_OpenAndListEiSdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadEveryEiSdfStructure(benchmark::State& state) {
  Engine engine;
  uint8_t handle[96];
  // Opened and listed once before timing starts; the count gives the ids to read, 1 to items.
  const int64_t items = OpenAndList(handle, 1000);
  if (items < 0) {
    state.SkipWithError("ei.sdf could not be opened or listed");
    return;
  }
  int64_t read = 0;
  for (auto _ : state) {
    // Starts again each pass, so the counter reports one pass and not the sum.
    read = 0;
    StructureRecord record;
    for (int32_t id = 1; id <= items; ++id) {
      EngineRequest r = Fresh(ENGINE_READ_STRUCTURE);
      r.structureId = id;
      r.structureSource = 64;
      r.structureIndex = -1;
      r.structure = &record;
      r.aux = handle;
      if (EngineCall(&r, ENGINE_READ_STRUCTURE) == kEngineOk) ++read;
    }
  }
  Close(handle);
  state.counters["read"] = static_cast<double>(read);
}
BENCHMARK(BM_ReadEveryEiSdfStructure)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
