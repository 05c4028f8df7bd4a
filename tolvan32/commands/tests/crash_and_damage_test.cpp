// A process killed while it adds spectra, and library files damaged on disk.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "tolvan32/commands/engine_state.h"
#include "platform/testing/test_support.h"
#include "tolvan32/index/library.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

// Damages library folders on disk, or kills a process that is writing one, and then checks through
// the engine calls which code comes back and what can still be read. Damage is done before
// Register, by writing bytes, cutting or removing files, running SQL or ending a forked child. The
// tests then ask each position for its count or a record, because a folder that fails keeps its
// position and must not disturb its neighbours. Derived files of a user library are expected to be
// rebuilt from the store, while a damaged reference library is expected to be refused.
void Overwrite(const std::filesystem::path& file, std::uintmax_t at, const std::string& bytes) {
  // Opening for both reading and writing keeps the rest of the file, where writing alone would
  // empty it. It also does not create a file, so the target must already exist.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps offsets in the string equal to offsets in the file, which callers need when
// they pass them to Overwrite.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(EngineTest, AProcessKilledWhileAddingLeavesEveryCommittedSpectrumReadable) {
  auto sample = Sample(100);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto lib = CreateUserLibrary("user");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The parent registers the library only after the child is dead, so no store opened by that
  // registration crosses the fork, which SQLite does not allow.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child adds spectra until it is killed, reporting each identifier once committed.
    ::close(fds[0]);
    Request reg(ENGINE_REGISTER_LIBRARIES);
    std::string paths = lib.string() + "\r";
    reg.r.selection.paths = paths.data();
    reg.r.selection.count = 1;
    // The child reports failure through its exit status, not through test assertions: 2 for
    // registering, 3 for adding and 4 for the pipe.
    if (reg.Call() != kEngineOk) ::_exit(2);
    for (int i = 0;; ++i) {
      StoredSpectrum s = sample[static_cast<size_t>(i) % sample.size()];
      // The number in the name ties each stored spectrum to its turn, even after the sample has
      // been used up and starts again.
      s.name = "spectrum " + std::to_string(i);
      Record rec;
      FillRecord(s, rec);
      Request add(ENGINE_ADD_SPECTRUM);
      add.At(0);
      add.r.record = rec.rec.get();
      if (add.Call() != kEngineOk) ::_exit(3);
      const int32_t id = RecordIdentifier(*rec);
      // The message is sent only after the add has succeeded, so whatever the parent reads was
      // committed. Eight bytes are well below the size up to which a pipe write is atomic, so a
      // kill cannot leave half a message.
      const int32_t msg[2] = {id, i};
      if (::write(fds[1], msg, sizeof msg) != static_cast<ssize_t>(sizeof msg)) ::_exit(4);
    }
  }
  ::close(fds[1]);
  std::map<int32_t, int> committed;
  int32_t msg[2];
  // The parent has closed its own writing end, so read returns 0 if the child stops early, and the
  // loop ends instead of hanging.
  while (committed.size() < 40 && ::read(fds[0], msg, sizeof msg) == static_cast<ssize_t>(sizeof msg))
    committed[msg[0]] = msg[1];
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own with " << WEXITSTATUS(status);
  while (::read(fds[0], msg, sizeof msg) == static_cast<ssize_t>(sizeof msg)) committed[msg[0]] = msg[1];
  ::close(fds[0]);
  // The pipe was drained once more after the child's death, so spectra reported between the
  // fortieth message and the kill are checked as well.
  ASSERT_GE(committed.size(), 40u);

  ASSERT_EQ(Register({lib}), kEngineOk);
  int32_t n = 0;
  ASSERT_EQ(Count(0, &n), kEngineOk);
  // Every reported spectrum is there; at most the one in flight may also have committed.
  EXPECT_GE(static_cast<size_t>(n), committed.size());
  EXPECT_LE(static_cast<size_t>(n), committed.size() + 1);
  for (const auto& [id, i] : committed) {
    Record out;
    ASSERT_EQ(Read(0, id, *out), kEngineOk) << id;
    EXPECT_EQ(std::string(out->name), "spectrum " + std::to_string(i));
    EXPECT_EQ(out->peakCount, static_cast<int32_t>(sample[static_cast<size_t>(i) % sample.size()].peaks.size()));
  }
  // The library goes on: the next spectrum gets a fresh identifier.
  Record in;
  FillRecord(sample[0], in);
  ASSERT_EQ(Add(0, *in), kEngineOk);
  // The map is ordered by identifier, so its last key is the highest one reported.
  EXPECT_GT(RecordIdentifier(*in), committed.rbegin()->first);
}

TEST_F(EngineTest, DamagedDerivedFilesOfAUserLibraryAreRebuiltFromTheStore) {
  auto sample = Sample(20);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto lib = BuildLibrary("user", LibraryKind::kUser, sample);
  // The size is taken before the damage so that it can show afterwards that the file is whole
  // again.
  const auto peakSize = std::filesystem::file_size(lib / "PEAK.DBU");
  std::filesystem::resize_file(lib / "PEAK.DBU", peakSize / 2);
  // Eight bytes written in the middle leave the file's length unchanged, so the size alone cannot
  // give this damage away. Together with the cut file and the removed one, this covers three kinds
  // of damage in a single registration.
  Overwrite(lib / "USER.INU", std::filesystem::file_size(lib / "USER.INU") / 2, "garbage!");
  std::filesystem::remove(lib / "LOSS.INU");
  testing_support::WriteTextFile(lib / "LOSS.INU.99999.3.tmp", "left by a process killed while it wrote");
  ASSERT_EQ(Register({lib}), kEngineOk);
  EXPECT_EQ(std::filesystem::file_size(lib / "PEAK.DBU"), peakSize);
  EXPECT_TRUE(std::filesystem::exists(lib / "LOSS.INU"));
  EXPECT_FALSE(std::filesystem::exists(lib / "LOSS.INU.99999.3.tmp"));
  int32_t n = 0;
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 20);
  Record out;
  ASSERT_EQ(Read(0, 20, *out), kEngineOk);
  EXPECT_EQ(std::string(out->name), sample[19].name);
}

TEST_F(EngineTest, DamagedReferenceLibrariesGiveErrorCodesNotCrashes) {
  auto sample = Sample(40);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto good = BuildLibrary("good", LibraryKind::kUser, {sample.begin(), sample.begin() + 3});
  const auto original = BuildLibrary("BASEREF", LibraryKind::kMain, sample);
  // Each function gets the folder of a fresh copy. The text written over the store's header is 16
  // bytes long, exactly the length of the string that opens every SQLite file.
  const struct {
    const char* what;
    void (*damage)(const std::filesystem::path&);
  } cases[] = {
      {"peak file truncated", [](const std::filesystem::path& d) {
         std::filesystem::resize_file(d / "PEAK.DB", std::filesystem::file_size(d / "PEAK.DB") - 100);
       }},
      {"identifier index overwritten", [](const std::filesystem::path& d) {
         Overwrite(d / "KESP.IN6", std::filesystem::file_size(d / "KESP.IN6") / 2, "\x7f\x7f\x7f\x7f");
       }},
      {"header of a key file overwritten", [](const std::filesystem::path& d) { Overwrite(d / "MW.IN6", 8, "XXXX"); }},
      {"name list missing", [](const std::filesystem::path& d) { std::filesystem::remove(d / "NAMESORT.ASC"); }},
      {"store header overwritten", [](const std::filesystem::path& d) { Overwrite(d / "KESP.DB", 0, "not a database!!"); }},
      {"store truncated", [](const std::filesystem::path& d) { std::filesystem::resize_file(d / "KESP.DB", 1000); }},
      {"store emptied", [](const std::filesystem::path& d) { std::filesystem::resize_file(d / "KESP.DB", 0); }},
  };
  int copy = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto damaged = dir_ / ("damaged" + std::to_string(copy++));
    // The original stays whole for the next case. Without the recursive option, copy creates the
    // new folder and takes the files directly inside the old one, but none from subfolders.
    std::filesystem::copy(original, damaged);
    c.damage(damaged);
    // The damages differ in kind, so only failure is required here and no particular code.
    EXPECT_NE(Register({good, damaged}), kEngineOk);
    int32_t n = 0;
    EXPECT_EQ(Count(0, &n), kEngineOk);  // the sound library stays usable
    EXPECT_EQ(n, 3);
    EXPECT_NE(Count(1, &n), kEngineOk);
    Record out;
    EXPECT_NE(Read(1, 1, *out), kEngineOk);
  }
}

TEST_F(EngineTest, OneChangedByteInAnyDerivedFileOfAReferenceLibraryIsDetected) {
  auto sample = Sample(25);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto original = BuildLibrary("BASEREF", LibraryKind::kMain, sample);
  for (const auto& f : LibraryFiles(LibraryKind::kMain)) {
    // The store is the source of the other files and is not a derived one, so it is left out.
    if (f.part == LibraryPart::kStore) continue;
    SCOPED_TRACE(std::string(f.name));
    const auto damaged = dir_ / ("flip-" + std::string(f.name));
    std::filesystem::copy(original, damaged);
    const auto file = damaged / std::string(f.name);
    const auto at = std::filesystem::file_size(file) - 3;  // inside the last section
    std::string byte = ReadAll(file).substr(at, 1);
    // Flipping one bit changes the byte whatever its value, for example 0x41 to 0x51, and the file
    // keeps its length. A fixed replacement could happen to equal the old byte.
    byte[0] = static_cast<char>(byte[0] ^ 0x10);
    Overwrite(file, at, byte);
    EXPECT_EQ(Register({damaged}), kEngineDamagedLibrary);
    int32_t n = 0;
    EXPECT_EQ(Count(0, &n), kEngineDamagedLibrary);
  }
}

TEST_F(EngineTest, AFolderThatIsNoLibraryKeepsItsPositionWithAnError) {
  const auto good = CreateUserLibrary("good");
  const auto empty = dir_ / "empty";
  std::filesystem::create_directories(empty);
  // The good folder stands between two bad ones. If a failed folder were dropped from the list,
  // the good one would move to position 0 and the counts below would not match.
  EXPECT_EQ(Register({dir_ / "missing", good, empty}), kEngineNotFound);
  int32_t n = -1;
  EXPECT_EQ(Count(0, &n), kEngineNotFound);
  EXPECT_EQ(Count(1, &n), kEngineOk);
  EXPECT_EQ(Count(2, &n), kEngineNotFound);
}

// Runs `body` in a child process, which must end itself with _exit as a killed process
// ends: no destructor runs, no transaction is rolled back.
void InAKilledProcess(const std::function<void()>& body) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The body ends with status 0 when its work is done. If it returns instead, the 3 that follows
    // makes the check in the parent fail.
    body();
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The connection is closed again before the test registers the folder, so the engine meets the
// change as finished content of the file.
void RunSql(const std::filesystem::path& store, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

TEST_F(EngineTest, FoldersThatAreNotWholeLibrariesGiveTheCodeOfWhatHappened) {
  auto sample = Sample(30);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto good = CreateUserLibrary("good");
  // The new table has no constraint on either column, so a row can hold a NULL key or a NULL
  // value. The usual counters are filled in again, which leaves the NULL as the odd thing in the
  // table.
  const std::string kMeta = "DROP TABLE meta; CREATE TABLE meta(key TEXT, value INTEGER);"
                            "INSERT INTO meta VALUES('format', 1), ('kind', 2), ('generation', 1), ('next_id', 1), "
                            "('last_stamp', 0);";
  const struct {
    const char* what;
    // These lambdas capture the sample and the good folder, so plain function pointers would not
    // do here.
    std::function<void(const std::filesystem::path&)> make;
    int32_t code;
    const char* says;  // part of the registration's message
  } cases[] = {
      // The builder was killed while it added spectra: no library was made.
      {"a main-library build killed while adding",
       [&](const std::filesystem::path& d) {
         InAKilledProcess([&] {
           std::unique_ptr<LibraryWriter> w;
           if (LibraryWriter::Create(d, LibraryKind::kMain, &w) != kEngineOk) ::_exit(2);
           // The child ends right after the last Add. _exit runs no destructor, so the writer gets
           // no chance to complete or tidy up the folder.
           for (auto s : sample) w->Add(s);
           ::_exit(0);
         });
       },
       kEngineNotFound, "never finished"},
      // Folders left by builders that wrote the store under its own name: the store has a
      // hot journal that a read-only library cannot roll back.
      {"a main store with an interrupted write",
       [&](const std::filesystem::path& d) {
         std::filesystem::create_directories(d);
         InAKilledProcess([&] {
           std::unique_ptr<SpectrumStore> store;
           // Begin opens a transaction that is not committed before the child ends, and this is
           // what leaves the journal behind.
           if (SpectrumStore::Create(d / "KESP.DB", LibraryKind::kMain, &store) != kEngineOk || store->Begin() != kEngineOk)
             ::_exit(2);
           // Enough spectra that the store's page cache (2 MB) spills into the file with
           // pages of any size: 6,000 EI spectra.
           for (int i = 0; i < 200; ++i)
             for (auto s : sample) store->Add(s);
           ::_exit(0);
         });
         // This confirms the premise of the case: without the journal the folder would not hold an
         // interrupted write.
         ASSERT_TRUE(std::filesystem::exists(d / "KESP.DB-journal"));
       },
       kEngineDamagedLibrary, "store cannot be read"},
      {"a store row with a NULL key",
       [&](const std::filesystem::path& d) {
         std::filesystem::copy(good, d);
         RunSql(d / "USER.DBU", (kMeta + "INSERT INTO meta VALUES(NULL, 7);").c_str());
       },
       kEngineDamagedLibrary, "counters"},
      {"a store row with a NULL value",
       [&](const std::filesystem::path& d) {
         std::filesystem::copy(good, d);
         // Here the row for the generation stays and only its value is lost, whereas the case
         // before adds a row that has no key.
         RunSql(d / "USER.DBU", (kMeta + "UPDATE meta SET value = NULL WHERE key = 'generation';").c_str());
       },
       kEngineDamagedLibrary, "counters"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto folder = dir_ / ("case" + std::to_string(n++));
    c.make(folder);
    EXPECT_EQ(Register({good, folder}), c.code);
    // Several causes share one code, so the text kept at position 1 has to show that the right one
    // was found.
    EXPECT_THAT(Engine::Instance().At(1)->message, ::testing::HasSubstr(c.says));
    int32_t count = -1;
    EXPECT_EQ(Count(1, &count), c.code);
    EXPECT_EQ(Count(0, &count), kEngineOk);  // the sound library stays usable
  }
}

TEST_F(EngineTest, ChangesMadeByAnotherProcessAreSeen) {
  auto sample = Sample(3);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto lib = CreateUserLibrary("shared");
  ASSERT_EQ(Register({lib}), kEngineOk);
  // A second connection to the same folder, as another program of the suite would hold.
  std::unique_ptr<Library> other;
  ASSERT_EQ(Library::Open(lib, &other), kEngineOk);
  StoredSpectrum s = sample[0];
  ASSERT_EQ(other->Add(s), kEngineOk);
  EXPECT_EQ(s.id, 1);
  int32_t n = -1;
  // The engine registered the library before the other connection added to it, so a count
  // remembered from then would still be 0.
  ASSERT_EQ(Count(0, &n), kEngineOk);
  EXPECT_EQ(n, 1);
  // Identifiers continue after the other connection's, never colliding with them.
  Record in;
  FillRecord(sample[1], in);
  ASSERT_EQ(Add(0, *in), kEngineOk);
  EXPECT_EQ(RecordIdentifier(*in), 2);
  StoredSpectrum t = sample[2];
  ASSERT_EQ(other->Add(t), kEngineOk);
  EXPECT_EQ(t.id, 3);
  std::shared_ptr<const LibraryIndex> index;
  ASSERT_EQ(other->Index(&index), kEngineOk);
  // The second connection must also see identifier 2, which the engine added between its own two.
  EXPECT_EQ(index->size(), 3u);
}

TEST_F(EngineTest, ARecordDamagedInsideTheStoreIsReportedWhenRead) {
  auto sample = Sample(10);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  sample[4].name = "UNIQUE-NAME-TO-DAMAGE";
  const auto lib = BuildLibrary("user", LibraryKind::kUser, sample);
  const std::string bytes = ReadAll(lib / "USER.DBU");
  const size_t at = bytes.find("UNIQUE-NAME-TO-DAMAGE");
  ASSERT_NE(at, std::string::npos);
  // Only the last letter changes and the length stays the same. SQLite keeps no page checksums by
  // default, so the library has to notice the change itself.
  Overwrite(lib / "USER.DBU", at, "UNIQUE-NAME-TO-DAMAGX");
  // Registering still succeeds: the damage shows only when that record is read. Index 4 is
  // identifier 5, and its neighbour 4 stays readable.
  ASSERT_EQ(Register({lib}), kEngineOk);
  Record out;
  EXPECT_EQ(Read(0, 5, *out), kEngineDamagedLibrary);
  EXPECT_EQ(Read(0, 4, *out), kEngineOk);
}

}  // namespace
}  // namespace tolvan32::testing
