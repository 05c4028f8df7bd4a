// Several processes writing one user library at once, as several programs of the suite (or
// several users) do: adds, replaces, deletes, searches and fresh registrations through
// EngineCall, all at the same time. Every call must succeed, and every committed change must
// read back afterwards.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tolvan32/index/library.h"
#include "platform/testing/test_support.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

constexpr int kWriters = 4;
constexpr int kSteps = 36;

// What a writer reports through the pipe: a committed change, or a call that failed.
struct Event {
  enum Kind : int32_t { kStored = 1, kDeleted = 2, kFailed = 3 } kind;
  int32_t id;         // the spectrum (kStored, kDeleted)
  int32_t writer;
  int32_t step;       // the step that added the spectrum (kStored), that failed (kFailed)
  int32_t version;    // name version (kStored)
  int32_t operation;  // what failed (kFailed)
  int32_t code;       // its engine result (kFailed)
};

enum Operation : int32_t { kOpRegister = 1, kOpAdd, kOpReplace, kOpDelete, kOpSearch, kOpReopen };

std::string NameOf(int writer, int step, int version) {
  return "writer " + std::to_string(writer) + " step " + std::to_string(step) + " version " + std::to_string(version);
}

int32_t RegisterOnly(const std::filesystem::path& lib) {
  Request reg(ENGINE_REGISTER_LIBRARIES);
  std::string paths = lib.string() + "\r";
  reg.r.selection.paths = paths.data();
  reg.r.selection.count = 1;
  return reg.Call();
}

// The hits of an MW search of the library at position 0.
int32_t SearchMw(int32_t mw, std::vector<int32_t>* ids) {
  Request req(ENGINE_SEARCH_MW);
  std::vector<EngineHit> hits(6000);
  req.r.hits = hits.data();
  req.r.hitCapacity = req.r.maxHits = 6000;
  req.r.selection.count = 1;
  std::snprintf(req.r.text, sizeof req.r.text, "%d", mw);
  const int32_t r = req.Call();
  ids->clear();
  for (int32_t i = 0; r == kEngineOk && i < static_cast<int32_t>(req.r.hitCount); ++i) {
    const int32_t id = hits[static_cast<size_t>(i)].id;  // a packed field: copied, never bound
    ids->push_back(id);
  }
  return r;
}

// One writer process: never returns.
[[noreturn]] void Writer(int writer, const std::filesystem::path& lib, const std::vector<StoredSpectrum>& sample,
                         int out) {
  auto send = [out](Event e) {
    if (::write(out, &e, sizeof e) != static_cast<ssize_t>(sizeof e)) ::_exit(4);
  };
  auto fail = [&](int step, Operation op, int32_t code) {
    send({Event::kFailed, 0, writer, step, 0, op, code});
    ::_exit(1);
  };
  if (int32_t r = RegisterOnly(lib); r != kEngineOk) fail(0, kOpRegister, r);
  struct Own {
    std::unique_ptr<Record> record;
    int32_t mw;
    int step;
    int version;
  };
  std::vector<Own> own;  // this writer's spectra that are stored
  for (int step = 0; step < kSteps; ++step) {
    const StoredSpectrum& s = sample[static_cast<size_t>(writer * kSteps + step) % sample.size()];
    {
      StoredSpectrum named = s;
      named.name = NameOf(writer, step, 0);
      Own o{std::make_unique<Record>(), s.nominalMW, step, 0};
      FillRecord(named, *o.record);
      Request add(ENGINE_ADD_SPECTRUM);
      add.At(0);
      add.r.record = o.record->rec.get();
      if (int32_t r = add.Call(); r != kEngineOk) fail(step, kOpAdd, r);
      send({Event::kStored, RecordIdentifier(**o.record), writer, step, 0, 0, 0});
      own.push_back(std::move(o));
    }
    if (step % 3 == 1) {  // a new name for the spectrum added last: a replace
      Own& o = own.back();
      ++o.version;
      const std::string name = NameOf(writer, o.step, o.version);
      std::snprintf((*o.record)->name, sizeof (*o.record)->name, "%s", name.c_str());
      Request add(ENGINE_ADD_SPECTRUM);
      add.At(0);
      add.r.record = o.record->rec.get();
      if (int32_t r = add.Call(); r != kEngineOk) fail(step, kOpReplace, r);
      send({Event::kStored, RecordIdentifier(**o.record), writer, o.step, o.version, 0, 0});
    }
    if (step % 5 == 4) {  // the oldest own spectrum goes
      Request del(ENGINE_DELETE_SPECTRUM);
      del.At(0);
      del.r.record = own.front().record->rec.get();
      if (int32_t r = del.Call(); r != kEngineOk) fail(step, kOpDelete, r);
      send({Event::kDeleted, RecordIdentifier(**own.front().record), writer, 0, 0, 0, 0});
      own.erase(own.begin());
    }
    if (step % 4 == 2 && own.back().mw > 0) {  // a search reads the derived files of the moment
      std::vector<int32_t> ids;
      if (int32_t r = SearchMw(own.back().mw, &ids); r != kEngineOk) fail(step, kOpSearch, r);
      const int32_t mine = RecordIdentifier(**own.back().record);
      if (std::find(ids.begin(), ids.end(), mine) == ids.end()) fail(step, kOpSearch, 1);  // a stored spectrum missed
    }
    if (step % 6 == 5) {  // the library opened afresh, as a program that starts does
      Request close(ENGINE_CLOSE);
      Request open(ENGINE_OPEN);
      std::strcpy(open.r.text, "8192");
      if (close.Call() != kEngineOk || open.Call() != kEngineOk) fail(step, kOpReopen, -1);
      if (int32_t r = RegisterOnly(lib); r != kEngineOk) fail(step, kOpRegister, r);
    }
  }
  ::_exit(0);
}

TEST_F(EngineTest, ProcessesWritingOneUserLibraryAtOnceAllSucceedAndLoseNothing) {
  const auto sample = Sample(kWriters * kSteps);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto lib = CreateUserLibrary("shared");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      Writer(w, lib, sample, fds[1]);
    }
    children.push_back(child);
  }
  ::close(fds[1]);

  // The state the writers committed: identifier -> latest name (empty once deleted).
  std::map<int32_t, std::string> expected;
  Event e;
  std::vector<std::string> failures;
  while (::read(fds[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
    if (e.kind == Event::kFailed) {
      failures.push_back("writer " + std::to_string(e.writer) + " step " + std::to_string(e.step) + ", operation " +
                         std::to_string(e.operation) + ": result " + std::to_string(e.code));
    } else if (e.kind == Event::kDeleted) {
      ASSERT_TRUE(expected.count(e.id)) << e.id;
      expected[e.id].clear();
    } else {
      // A new identifier for every add; a replace keeps the identifier of its writer's spectrum.
      if (e.version == 0) {
        EXPECT_FALSE(expected.count(e.id)) << "identifier given twice: " << e.id;
      }
      expected[e.id] = NameOf(e.writer, e.step, e.version);
    }
  }
  ::close(fds[0]);
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer ended with status " << status;
  }
  for (const auto& f : failures) ADD_FAILURE() << f;

  // Afterwards every stored spectrum reads back with its latest name; deleted ones are gone.
  ASSERT_EQ(Register({lib}), kEngineOk);
  size_t alive = 0;
  for (const auto& [id, name] : expected) {
    Record out;
    if (name.empty()) {
      EXPECT_EQ(Read(0, id, *out), kEngineNotFound) << id;
      continue;
    }
    ++alive;
    ASSERT_EQ(Read(0, id, *out), kEngineOk) << id;
    EXPECT_EQ(std::string(out->name), name);
  }
  EXPECT_EQ(expected.size(), static_cast<size_t>(kWriters * kSteps));
  int32_t n = 0;
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(static_cast<size_t>(n), alive);
  // The derived files are those of the store's last state, and no temporary file is left.
  std::unique_ptr<Library> reopened;
  ASSERT_EQ(Library::Open(lib, &reopened), kEngineOk);
  std::shared_ptr<const LibraryIndex> index;
  ASSERT_EQ(reopened->Index(&index), kEngineOk);
  EXPECT_EQ(index->size(), alive);
  for (const auto& entry : std::filesystem::directory_iterator(lib))
    EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path().filename();
}

}  // namespace
}  // namespace tolvan32::testing
