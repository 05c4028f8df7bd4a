// tolvan-libbuild run as a process into folders that a stopped build left behind: a build
// that never finished is no library, so the next build says so and builds; a finished
// library, or a build still running, keeps the folder.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/index/library.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/child_process.h"
#include "tolvan32/tools/tests/library_count.h"

namespace tolvan32 {
namespace {

using BuilderRun = testing::ChildRun;

pid_t Start(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  std::vector<std::string> all{TOLVAN_LIBBUILD_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return testing::StartChild(all, dir);
}

BuilderRun Finish(pid_t pid, const std::filesystem::path& dir) { return testing::FinishChild(pid, dir); }

BuilderRun Build(const std::filesystem::path& folder, const std::filesystem::path& input, const std::filesystem::path& dir) {
  const pid_t pid = Start({"--kind", "main", folder.string(), input.string()}, dir);
  EXPECT_GT(pid, 0);
  return Finish(pid, dir);
}

// The first `n` records of an MSP file.
std::string FirstRecords(const std::filesystem::path& msp, int n) {
  const std::string text = platform::ReadWholeFile(msp).value_or("");
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find("\nName:", at + 1);
  return text.substr(0, at == std::string::npos ? text.size() : at + 1);
}

// Names of what a build leaves besides the library's own files.
std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.find(".unfinished") != std::string::npos || name.find("-journal") != std::string::npos ||
        name.ends_with(".tmp"))
      out.push_back(name);
  }
  return out;
}

class InterruptedBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto ei = testing_support::MassbankFile("ei.msp");
    if (!ei) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    ei_ = *ei;
    input_ = dir_ / "first.msp";
    testing_support::WriteTextFile(input_, FirstRecords(ei_, 40));
  }
  std::filesystem::path ei_, input_;
  testing_support::TempDir dir_;
};

TEST_F(InterruptedBuild, AKilledBuildLeavesNoLibraryAndTheNextBuildTakesTheFolder) {
  // The builder reads a pipe, so it is surely in the middle of its spectra when it is killed.
  const auto folder = dir_ / "BASEREF";
  const auto feed = dir_ / "feed.msp";
  ASSERT_EQ(::mkfifo(feed.c_str(), 0600), 0);
  const pid_t pid = Start({"--kind", "main", folder.string(), feed.string()}, dir_.path());
  ASSERT_GT(pid, 0);
  {
    std::ofstream pipe(feed, std::ios::binary);  // opens once the builder reads
    pipe << FirstRecords(ei_, 2000);  // the pipe holds 64 KiB: most of this was read and stored
    pipe.flush();
    ::kill(pid, SIGKILL);
  }
  const BuilderRun killed = Finish(pid, dir_.path());
  ASSERT_EQ(killed.status, -1) << killed.out << killed.err;
  EXPECT_FALSE(platform::FindFileNoCase(folder, "KESP.DB"));
  EXPECT_FALSE(Leftovers(folder).empty());

  std::unique_ptr<Library> lib;
  std::string error;
  EXPECT_EQ(Library::Open(folder, &lib, &error), kEngineNotFound);
  EXPECT_THAT(error, ::testing::HasSubstr("never finished"));

  const BuilderRun again = Build(folder, input_, dir_.path());
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_THAT(again.out, ::testing::HasSubstr("never finished"));
  EXPECT_THAT(again.out, ::testing::HasSubstr("Library written"));
  EXPECT_EQ(CountOf(folder), 40);
  EXPECT_THAT(Leftovers(folder), ::testing::IsEmpty());
}

// A main library becomes a library only once every file of its build is written: a build
// killed while it makes its structure-similarity databases (held here by another build of
// them) leaves no library, and the next build makes the whole library anew.
TEST_F(InterruptedBuild, ABuildKilledAfterItsStoreLeavesNoLibraryWithoutItsFiles) {
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
  const std::string all = platform::ReadWholeFile(*sdf).value_or("");
  size_t at = 0;
  for (int i = 0; i < 60 && at != std::string::npos; ++i) at = all.find("$$$$", at + 1);
  ASSERT_NE(at, std::string::npos);
  const auto input = dir_ / "first.sdf";
  testing_support::WriteTextFile(input, all.substr(0, all.find('\n', at) + 1));

  const auto folder = dir_ / "BASEREF";
  std::filesystem::create_directories(folder);
  const int other = ::open((folder / "Cmb_Build.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0) << "another build of the structure databases";
  const pid_t pid = Start({"--kind", "main", folder.string(), input.string()}, dir_.path());
  ASSERT_GT(pid, 0);
  // Waits until the store, its derived files and the substructure files are written and the
  // build waits for the databases.
  bool waiting = false;
  for (int i = 0; i < 600 && !waiting; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    waiting = platform::FindFileNoCase(folder, "SUBINFO").has_value() && ::waitpid(pid, nullptr, WNOHANG) == 0;
    if (::kill(pid, 0) != 0) break;
  }
  ASSERT_TRUE(waiting) << "the build did not wait for the other build of its databases";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGKILL);
  const BuilderRun killed = Finish(pid, dir_.path());
  ASSERT_EQ(killed.status, -1) << killed.out << killed.err;
  ::close(other);
  EXPECT_FALSE(platform::FindFileNoCase(folder, "KESP.DB")) << "a library without its structure databases";
  std::unique_ptr<Library> lib;
  std::string error;
  EXPECT_EQ(Library::Open(folder, &lib, &error), kEngineNotFound);
  EXPECT_THAT(error, ::testing::HasSubstr("never finished"));

  const BuilderRun again = Build(folder, input, dir_.path());
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_THAT(again.out, ::testing::HasSubstr("never finished"));
  EXPECT_THAT(again.out, ::testing::HasSubstr("structure-similarity databases written"));
  EXPECT_EQ(CountOf(folder), 60);
  for (const char* file : {"SUBINFO", "FITS", "BINSUB", "Cmb_U_base.sdb", "Cmb_U_indx.sdb", "Hmlg_base.sdb", "Eval_base.sdb"})
    EXPECT_TRUE(platform::FindFileNoCase(folder, file).has_value()) << file;
  EXPECT_THAT(Leftovers(folder), ::testing::IsEmpty());
}

TEST_F(InterruptedBuild, FoldersOfStoppedBuildsAreBuiltIntoAndLibrariesAreKept) {
  const auto finished = dir_ / "finished";
  ASSERT_EQ(Build(finished, input_, dir_.path()).status, 0);
  const struct {
    const char* what;
    void (*make)(const std::filesystem::path& finished, const std::filesystem::path& folder);
    bool builds;   // the build goes ahead (else the folder is refused and left as it was)
    const char* says;
  } cases[] = {
      // Stopped while it wrote the derived files: the store is whole but not yet renamed.
      {"stopped while writing the derived files",
       [](const std::filesystem::path& f, const std::filesystem::path& d) {
         std::filesystem::copy(f, d);
         std::filesystem::rename(d / "KESP.DB", d / UnfinishedStoreFileName(LibraryKind::kMain));
         std::filesystem::remove(d / "NAMESORT.ASC");
         testing_support::WriteTextFile(d / "NAMESORT.ASC.4242.7.tmp", "half a file");
       },
       true, "never finished"},
      // A replicate build stopped: the new build may be of another kind.
      {"a stopped build of another kind",
       [](const std::filesystem::path&, const std::filesystem::path& d) {
         std::filesystem::create_directories(d);
         testing_support::WriteTextFile(d / UnfinishedStoreFileName(LibraryKind::kReplicate), "");
         testing_support::WriteTextFile(d / "PEAK.DBR", "derived file of the stopped build");
       },
       true, "never finished"},
      {"a finished library",
       [](const std::filesystem::path& f, const std::filesystem::path& d) { std::filesystem::copy(f, d); }, false,
       "already holds a library"},
      {"a finished library beside the leftovers of a stopped build",
       [](const std::filesystem::path& f, const std::filesystem::path& d) {
         std::filesystem::copy(f, d);
         testing_support::WriteTextFile(d / UnfinishedStoreFileName(LibraryKind::kMain), "");
       },
       false, "already holds a library"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto folder = dir_ / ("case" + std::to_string(n++));
    c.make(finished, folder);
    const auto before = std::filesystem::last_write_time(folder);
    const BuilderRun r = Build(folder, input_, dir_.path());
    if (c.builds) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_THAT(r.out, ::testing::HasSubstr(c.says));
      EXPECT_EQ(CountOf(folder), 40);
      EXPECT_THAT(Leftovers(folder), ::testing::IsEmpty());
      EXPECT_FALSE(std::filesystem::exists(folder / "PEAK.DBR"));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_THAT(r.err, ::testing::HasSubstr(c.says));
      EXPECT_EQ(std::filesystem::last_write_time(folder), before);
      EXPECT_EQ(CountOf(folder), 40);
    }
  }
}

TEST_F(InterruptedBuild, ABuildThatIsRunningIsNotTakenForAStoppedOne) {
  const auto folder = dir_ / "busy";
  std::unique_ptr<LibraryWriter> running;
  std::string error;
  ASSERT_EQ(LibraryWriter::Create(folder, LibraryKind::kMain, &running, &error), kEngineOk) << error;
  const BuilderRun second = Build(folder, input_, dir_.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_THAT(second.err, ::testing::HasSubstr("another library build"));
  // The first build goes on untouched and finishes.
  StoredSpectrum s;
  s.name = "benzene";
  s.peaks = {{77, 200}, {78, 999}};
  ASSERT_EQ(running->Add(s), kEngineOk);
  ASSERT_EQ(running->Finish(nullptr, &error), kEngineOk) << error;
  EXPECT_EQ(CountOf(folder), 1);
}

}  // namespace
}  // namespace tolvan32
