// The build of one library's databases and of a selection, against an engine stand-in
// holding real MassBank structures: which records go in, the log's texts, the progress
// shares, what a cancel and each failure leave behind, and the time stamps that mark a
// library as up to date.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/formats/spectrum_file_reader.h"
#include "dalvenor/database_build.h"
#include "dalvenor/tests/fake_engine.h"
#include "dalvenor/tests/test_libraries.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "yarbel/yarbel.h"

namespace dalvenor {
namespace {

namespace fs = std::filesystem;
using dalvenor_test::FakeEngine;
using dalvenor_test::FakeLibrary;
using dalvenor_test::ReadAll;

// The first `n` structures of MassBank's EI SD file that both databases take (empty
// without the file), so that each test knows how many records its databases must hold.
std::vector<StructureRecord> MassbankStructures(size_t n) {
  std::vector<StructureRecord> out;
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) return out;
  testing_support::TempDir scratch;
  UVectorDbHandle* u = CreateUDbase(0, nullptr, (scratch / "b").c_str(), (scratch / "i").c_str());
  HashDbHandle* h = CreateHDbase((scratch / "h").c_str(), (scratch / "e").c_str());
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(*sdf, &error);
  formats::ImportedSpectrum s;
  for (int32_t id = 1; reader && u && h && out.size() < n && reader->Next(s); ++id) {
    if (s.structure && AddUvector(u, id, &*s.structure) == 1 && AddHashValue(h, id, &*s.structure) == 1)
      out.push_back(*s.structure);
  }
  CloseUDbase(u);
  CloseHDbase(h);
  return out;
}

bool HasTemporaryFiles(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".tmp") return true;
  return false;
}

// Records what the build shows and cancels after a given number of position updates.
class RecordingProgress final : public BuildProgress {
 public:
  std::vector<std::string> lines;
  std::vector<int> positions;
  int cancelAtQuery = -1;  // the query (counted from 0) that first answers "cancelled"
  int queries = 0;

  void SetLine(const std::string& text) override { lines.push_back(text); }
  void SetPosition(int position) override { positions.push_back(position); }
  bool Cancelled() override { return cancelAtQuery >= 0 && queries++ >= cancelAtQuery; }
};

// A log file in the temporary folder that the test reads back.
class LogFile {
 public:
  explicit LogFile(const fs::path& path) : path_(path), file_(std::fopen(path.c_str(), "wt")) {}
  ~LogFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::FILE* get() const { return file_; }
  std::string Text() {
    std::fflush(file_);
    return ReadAll(path_);
  }

 private:
  fs::path path_;
  std::FILE* file_;
};

class DatabaseBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    structures_ = MassbankStructures(40);
    if (structures_.size() < 40) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  }

  // A library folder with a store file (as the engine's user libraries have) and a fake
  // library of `ids`, each with the next MassBank structure.
  LibraryToBuild MakeLibrary(const std::string& name, const std::vector<int32_t>& ids) {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    testing_support::WriteTextFile(folder / "USER.DBU", "store");
    testing_support::WriteTextFile(folder / "KESP.DB", "store");  // for the main library
    FakeLibrary& fake = engine_.libraries[folder.string()];
    for (int32_t id : ids) fake.records[id] = structures_[static_cast<size_t>(next_++) % structures_.size()];
    return LibraryToBuild{name, folder.string(), false, false};
  }

  // Databases from an earlier build, with a time of their own.
  void PutOldDatabases(const LibraryToBuild& library) {
    for (const std::string& name : DatabaseFileNames()) {
      testing_support::WriteTextFile(fs::path(library.path) / name, "old " + name);
      fs::last_write_time(fs::path(library.path) / name, fs::file_time_type::clock::now() - std::chrono::hours(48));
    }
  }

  void ExpectOldDatabases(const LibraryToBuild& library) {
    for (const std::string& name : DatabaseFileNames())
      EXPECT_EQ(ReadAll(fs::path(library.path) / name), "old " + name) << name;
    EXPECT_FALSE(DatabasesUpToDate(library));
    EXPECT_FALSE(HasTemporaryFiles(library.path));
  }

  std::string File(const LibraryToBuild& library, const char* name) { return (fs::path(library.path) / name).string(); }

  testing_support::TempDir dir_;
  FakeEngine engine_;
  std::vector<StructureRecord> structures_;
  int next_ = 0;
};

// Identifiers with gaps, a spectrum without a structure and one the engine cannot prepare:
// those are left out, every other record is in both databases, the old files are
// replaced and the new ones carry the store's times.
TEST_F(DatabaseBuildTest, BuildsTheReadableRecordsAndReplacesTheOldDatabases) {
  const std::vector<int32_t> ids = {3, 4, 5, 8, 9, 10, 11, 15, 16, 17, 20};
  LibraryToBuild lib = MakeLibrary("Mine", ids);
  FakeLibrary& fake = engine_.libraries[lib.path];
  fake.records[9].reset();
  fake.unpreparable.insert(15);
  PutOldDatabases(lib);
  LogFile log(dir_ / "log.txt");
  RecordingProgress progress;

  ASSERT_EQ(BuildStructureDatabases(engine_.Function(), log.get(), lib, "", &progress, 10, 60), 1);

  EXPECT_EQ(log.Text(), "mine   9 structures done\n");
  EXPECT_EQ(progress.lines, std::vector<std::string>{"mine"});
  ASSERT_FALSE(progress.positions.empty());
  EXPECT_EQ(progress.positions.front(), 10);
  EXPECT_EQ(progress.positions.back(), 60);  // the share ends at its end despite the gaps
  EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
  EXPECT_EQ(progress.positions.size(), 1u + (20 - 3 + 1));  // the start, then once per identifier

  const std::string base = File(lib, "Cmb_U_base.sdb"), index = File(lib, "Cmb_U_indx.sdb");
  EXPECT_EQ(GetNumberUVectors(base.c_str()), 9);
  EXPECT_EQ(GetNumberHVectors(File(lib, "Hmlg_base.sdb").c_str()), 9);
  std::vector<uint16_t> groups(310);
  std::vector<uint8_t> counts(310);
  for (int32_t id : {3, 4, 5, 8, 9, 10, 11, 15, 16, 17, 20}) {
    UVector v{0, groups.data(), counts.data()};
    const bool expected = id != 9 && id != 15;
    EXPECT_EQ(GetUVectorByID(0, base.c_str(), index.c_str(), id, &v), expected ? 1 : -69) << id;
  }
  EXPECT_FALSE(HasTemporaryFiles(lib.path));
  EXPECT_TRUE(DatabasesUpToDate(lib));
  // Registered alone: no main library was given.
  EXPECT_EQ(engine_.registrations, std::vector<std::string>{lib.path + "|"});
}

// The shares of the progress range and the order of the libraries, and the main library
// registered after every user library (but never beside itself).
TEST_F(DatabaseBuildTest, SelectionSharesTheProgressAndRegistersTheMainLibraryAfterEach) {
  const struct {
    int libraries;
    std::vector<int> starts;
    int lastEnd;
  } kCases[] = {{1, {0}, 100}, {2, {0, 50}, 100}, {3, {0, 33, 66}, 99}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.libraries);
    engine_ = FakeEngine();
    std::vector<LibraryToBuild> chosen;
    for (int i = 0; i < c.libraries; ++i)
      chosen.push_back(MakeLibrary("lib" + std::to_string(c.libraries) + std::to_string(i), {1, 2, 3}));
    chosen.back().mainLibrary = c.libraries == 3;
    LibraryToBuild reference = MakeLibrary("ref" + std::to_string(c.libraries), {7});
    RecordingProgress progress;
    BuildSelectedLibraries(engine_.Function(), reference.path, chosen, &progress, nullptr);
    // Each library: the start of its share, then one position per identifier.
    ASSERT_EQ(progress.positions.size(), static_cast<size_t>(4 * c.libraries));
    for (int i = 0; i < c.libraries; ++i) EXPECT_EQ(progress.positions[static_cast<size_t>(4 * i)], c.starts[i]);
    EXPECT_EQ(progress.positions.back(), c.lastEnd);
    std::vector<std::string> expected;
    for (const LibraryToBuild& l : chosen) {
      expected.push_back(l.path + "|");
      if (!l.mainLibrary) expected.push_back(l.path + "|" + reference.path + "|");
    }
    EXPECT_EQ(engine_.registrations, expected);
    for (const LibraryToBuild& l : chosen) EXPECT_TRUE(DatabasesUpToDate(l)) << l.name;
  }
}

// A cancel in the second of three libraries: the first is built and stamped, the second
// keeps its old files, the third is not started, and the log ends with the cancel.
TEST_F(DatabaseBuildTest, CancelKeepsTheOldFilesOfTheLibraryInHandAndStopsTheRun) {
  std::vector<LibraryToBuild> chosen = {MakeLibrary("First", {1, 2, 3, 4}), MakeLibrary("SECOND", {1, 2, 3, 4, 5}),
                                        MakeLibrary("third", {1})};
  chosen[1].upToDate = true;
  for (const LibraryToBuild& l : chosen) PutOldDatabases(l);
  LogFile log(dir_ / "log.txt");
  RecordingProgress progress;
  progress.cancelAtQuery = 4 + 2;  // the third identifier of the second library
  BuildSelectedLibraries(engine_.Function(), "", chosen, &progress, log.get());

  EXPECT_EQ(log.Text(), "first   4 structures done\nSECOND   terminated by user\n");
  EXPECT_TRUE(DatabasesUpToDate(chosen[0]));
  EXPECT_EQ(GetNumberUVectors(File(chosen[0], "Cmb_U_base.sdb").c_str()), 4);
  ExpectOldDatabases(chosen[1]);
  ExpectOldDatabases(chosen[2]);
  EXPECT_EQ(progress.lines, (std::vector<std::string>{"first", "SECOND"}));
}

// Every way a library cannot be built: the old files stay, the log says so, and the run
// goes on with the next library.
TEST_F(DatabaseBuildTest, LibrariesThatCannotBeBuiltKeepTheirFilesAndTheRunGoesOn) {
  enum Fault { kNotRegistrable, kNoSpectra, kNoIdRange, kReferenceRefused, kCannotLock, kNoEncoding };
  for (const Fault fault : {kNotRegistrable, kNoSpectra, kNoIdRange, kReferenceRefused, kCannotLock, kNoEncoding}) {
    SCOPED_TRACE(static_cast<int>(fault));
    engine_ = FakeEngine();
    LibraryToBuild broken = MakeLibrary("broken" + std::to_string(fault), {1, 2});
    LibraryToBuild good = MakeLibrary("good" + std::to_string(fault), {1, 2});
    LibraryToBuild reference = MakeLibrary("ref" + std::to_string(fault), {1});
    PutOldDatabases(broken);
    switch (fault) {
      case kNotRegistrable: engine_.libraries[broken.path].registrable = false; break;
      case kNoSpectra: engine_.libraries[broken.path].records.clear(); break;
      case kNoIdRange: engine_.libraries[broken.path].idRangeFails = true; break;
      case kReferenceRefused: engine_.failTwoLibraryRegistration = true; break;
      case kCannotLock: fs::create_directory(File(broken, "Cmb_Build.lock")); break;
      case kNoEncoding: broken.path += "/\xe2\x82\xac\xf0\x9f\x98\x80"; break;  // no single-byte form
    }
    LogFile log(dir_ / "log.txt");
    BuildSelectedLibraries(engine_.Function(), fault == kReferenceRefused ? reference.path : "", {broken, good},
                           nullptr, log.get());
    const std::string goodLine = fault == kReferenceRefused ? "couldn't create database\n" : "2 structures done\n";
    EXPECT_EQ(log.Text(), "broken" + std::to_string(fault) + "   couldn't create database\ngood" +
                              std::to_string(fault) + "   " + goodLine);
    if (fault == kNoEncoding) continue;
    ExpectOldDatabases(broken);
    EXPECT_EQ(DatabasesUpToDate(good), fault != kReferenceRefused);
  }
}

// Builds of one library take turns: while another build holds the library, a build waits
// and says so, and a cancel then leaves the old databases; once the other build is over it
// builds, removing what builds killed on the way left behind.
TEST_F(DatabaseBuildTest, ASecondBuildWaitsForTheFirstAndClearsWhatKilledBuildsLeft) {
  LibraryToBuild lib = MakeLibrary("Shared", {1, 2, 3});
  PutOldDatabases(lib);
  const int other = ::open(File(lib, "Cmb_Build.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0) << "the other build";
  RecordingProgress waiting;
  waiting.cancelAtQuery = 3;
  LogFile log(dir_ / "log.txt");
  EXPECT_EQ(BuildStructureDatabases(engine_.Function(), log.get(), lib, "", &waiting, 0, 100), 0);
  EXPECT_EQ(log.Text(), "shared   terminated by user\n");
  ASSERT_FALSE(waiting.lines.empty());
  EXPECT_EQ(waiting.lines.back(), "shared: waiting for another build of this library");
  ExpectOldDatabases(lib);

  ::close(other);
  for (const char* left : {"Cmb_U_base.sdb.4242.1.tmp", "Eval_base.sdb.4242.7.tmp", "Hmlg_base.tmp"})
    testing_support::WriteTextFile(File(lib, left), "left by a killed build");
  testing_support::WriteTextFile(File(lib, "notes.tmp"), "the user's");
  RecordingProgress progress;
  EXPECT_EQ(BuildStructureDatabases(engine_.Function(), log.get(), lib, "", &progress, 0, 100), 1);
  EXPECT_TRUE(DatabasesUpToDate(lib));
  for (const char* left : {"Cmb_U_base.sdb.4242.1.tmp", "Eval_base.sdb.4242.7.tmp", "Hmlg_base.tmp"})
    EXPECT_FALSE(fs::exists(File(lib, left))) << left;
  EXPECT_TRUE(fs::exists(File(lib, "notes.tmp"))) << "only the builds' temporary files go";
  EXPECT_EQ(GetNumberHVectors(File(lib, "Hmlg_base.sdb").c_str()), 3);
}

TEST_F(DatabaseBuildTest, IdRangeReportsZeroForCommandsThatFail) {
  LibraryToBuild lib = MakeLibrary("one", {42});
  IdRange range;
  ASSERT_TRUE(ReadLibraryIdRange(engine_.Function(), lib.path, &range));
  EXPECT_EQ(range.spectra, 1);
  EXPECT_EQ(range.lowest, 42);
  EXPECT_EQ(range.highest, 42);
  engine_.libraries[lib.path].records.clear();
  range = IdRange{5, 5, 5};
  ASSERT_TRUE(ReadLibraryIdRange(engine_.Function(), lib.path, &range));
  EXPECT_EQ(range.spectra, 0);
  EXPECT_EQ(range.lowest, 0);
  EXPECT_EQ(range.highest, 0);
  EXPECT_FALSE(ReadLibraryIdRange(engine_.Function(), (dir_ / "none").string(), &range));
}

TEST(DisplayName, UpperCaseMarksAnUpToDateLibrary) {
  EXPECT_EQ(DisplayName("My_Lib2", true), "MY_LIB2");
  EXPECT_EQ(DisplayName("My_Lib2", false), "my_lib2");
  EXPECT_EQ(DisplayName("Ärger", false), "Ärger");  // bytes beyond ASCII stay as they are
}

}  // namespace
}  // namespace dalvenor
