#include "platform/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/testing/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteTextFile;

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Files, FindsFilesOtherProgramsWroteWithoutRegardToCase) {
  TempDir dir;
  WriteTextFile(dir / "AutoImp.msd", "x");
  WriteTextFile(dir / "srcready.txt", "lower");
  WriteTextFile(dir / "SRCREADY.TXT", "upper");
  WriteTextFile(dir / "Locator.TXT", "a");
  WriteTextFile(dir / "LOCATOR.txt", "b");
  struct Case {
    const char* name;
    const char* found;  // nullptr: none
  } cases[] = {
      {"AUTOIMP.MSD", "AutoImp.msd"},
      {"SRCREADY.TXT", "SRCREADY.TXT"},  // the exact spelling wins
      {"srcready.txt", "srcready.txt"},
      {"locator.txt", "LOCATOR.txt"},    // of several other spellings, the first in byte order
      {"AUTOIMP.MS", nullptr},
      {"../AutoImp.msd", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto found = platform::FindFileNoCase(dir.path(), c.name);
    if (c.found == nullptr) {
      EXPECT_FALSE(found.has_value()) << c.name;
    } else {
      ASSERT_TRUE(found.has_value()) << c.name;
      EXPECT_EQ(*found, dir / c.found) << c.name;
    }
  }
  EXPECT_FALSE(platform::FindFileNoCase(dir / "absent", "AutoImp.msd").has_value());
}

TEST(Files, AtomicReplaceWritesTheNewContentsAndKeepsThePermissions) {
  TempDir dir;
  const auto file = dir / "state.bin";
  WriteTextFile(file, "old contents");
  ::chmod(file.c_str(), 0640);
  // When the tests run as root, the file belongs to someone else, as a shared file may.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(platform::WriteFileAtomically(file, std::string("new\0contents", 12)));
  EXPECT_EQ(platform::ReadWholeFile(file), std::string("new\0contents", 12));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"state.bin"});
}

// A write that fails half-way (here the file-size limit) leaves the old file as it was
// and no temporary file behind.
TEST(Files, AtomicReplaceKeepsTheOldFileWhenTheWriteFails) {
  TempDir dir;
  const auto file = dir / "tolvan.ini";
  const std::string before = "[Settings]\r\nKeep=1\r\n";
  WriteTextFile(file, before);
  const int result = testing_support::RunInChildProcess([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    std::string error;
    const bool ok = platform::WriteFileAtomically(file, std::string(100000, 'x'), &error);
    return ok ? 1 : (error.empty() ? 3 : 0);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(platform::ReadWholeFile(file), before);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"tolvan.ini"});
}

// A writer killed midway (here by the file-size limit's signal) leaves its temporary file,
// named with its process id. The sweep at the next start removes it once that process is
// gone and the file has not changed for a minute, and the unnumbered ones of earlier
// versions after an hour, each only beside the file it was to replace; it keeps what a
// running writer or another user owns, fresh files, and hidden files that only look alike.
TEST(Files, StaleTemporaryFilesOfKilledWritersAreRemoved) {
  TempDir dir;
  const auto file = dir / "tolvan.ini";
  WriteTextFile(file, "[MAIN]\r\n");
  const int killed = testing_support::RunInChildProcess([&] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    platform::WriteFileAtomically(file, std::string(100000, 'x'));
    return 1;
  });
  ASSERT_EQ(killed, -1) << "the writer was to be killed by SIGXFSZ";
  std::vector<std::string> entries = FolderEntries(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  const std::string left = entries[0];  // ".tolvan.ini.<pid>.XXXXXX" sorts first
  ASSERT_TRUE(left.starts_with(".tolvan.ini.")) << left;
  const std::string deadPid = left.substr(12, left.rfind('.') - 12);
  ASSERT_FALSE(deadPid.empty());
  EXPECT_EQ(platform::RemoveStaleTemporaryFiles(dir.path()), 0) << "a fresh file may be another machine's write";

  const auto age = [](const std::filesystem::path& path, int seconds) {
    const timespec when{::time(nullptr) - seconds, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  };
  const std::string live = ".tolvan.ini." + std::to_string(::getpid()) + ".Ab12Cd";
  const std::string ofAnotherUser = ".tolvan.ini." + deadPid + ".Zz99Zz";
  struct Case {
    std::string name;
    int ageSeconds;
    bool removed;
  } cases[] = {
      {left, 120, true},
      {live, 7200, false},                 // its writer runs
      {".tolvan.ini.Xy78Zq", 7200, true},  // unnumbered, an hour old, beside its file
      {".tolvan.ini.Rs45Tu", 600, false},  // unnumbered and younger
      {".profile.backup", 7200, false},    // no "profile" beside it
      {".TOLVAN.SPL." + deadPid + ".q1W2e3", 30, false},
      {".notes.txt." + deadPid + ".ABCDEF", 7200, false},  // no "notes.txt" beside it: not ours
  };
  for (const Case& c : cases) {
    if (c.name != left) WriteTextFile(dir / c.name, "partial");
    age(dir / c.name, c.ageSeconds);
  }
  std::filesystem::create_directory(dir / (".tolvan.ini." + deadPid + ".Dir123"));
  age(dir / (".tolvan.ini." + deadPid + ".Dir123"), 7200);
  const bool root = ::geteuid() == 0;
  if (root) {
    WriteTextFile(dir / ofAnotherUser, "theirs");
    ASSERT_EQ(::chown((dir / ofAnotherUser).c_str(), 65534, 65534), 0);
    age(dir / ofAnotherUser, 7200);
  }
  EXPECT_EQ(platform::RemoveStaleTemporaryFiles(dir.path()), 2);
  for (const Case& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / (".tolvan.ini." + deadPid + ".Dir123")));
  if (root) {
    EXPECT_TRUE(std::filesystem::exists(dir / ofAnotherUser)) << "another user's file";
  }
  EXPECT_EQ(platform::ReadWholeFile(file), "[MAIN]\r\n");
}

TEST(Files, AtomicReplaceFailsCleanlyWhenTheRenameFails) {
  TempDir dir;
  std::filesystem::create_directories(dir / "target" / "inside");
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomically(dir / "target", "bytes", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "target" / "inside"));
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"target"});
  EXPECT_FALSE(platform::WriteFileAtomically(dir / "missing" / "file", "bytes", &error));
}

TEST(Files, ReadWholeFileReportsWhatFailed) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(platform::ReadWholeFile(dir / "absent", &error).has_value());
  EXPECT_NE(error.find("absent"), std::string::npos);
  EXPECT_FALSE(platform::ReadWholeFile(dir.path(), &error).has_value());  // a folder
}

// Request files of other programs: only small regular files are read, and nothing blocks.
TEST(Files, RequestFilesAreReadOnlyWhenRegularAndSmall) {
  TempDir dir;
  WriteTextFile(dir / "plain", "line\r\n");
  WriteTextFile(dir / "big", std::string(100, 'x'));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
  std::filesystem::create_symlink("/dev/zero", dir / "link-to-zero");
  std::filesystem::create_symlink(dir / "plain", dir / "link-to-plain");
  struct Case {
    const char* name;
    bool followLinks;
    const char* bytes;  // nullptr: refused
    const char* reason;  // a part of the error text
  } cases[] = {
      {"plain", false, "line\r\n", ""},
      {"big", true, nullptr, "larger than 64 bytes"},
      {"fifo", true, nullptr, "not a regular file"},
      {"link-to-fifo", true, nullptr, "not a regular file"},
      {"link-to-zero", true, nullptr, "not a regular file"},
      {"link-to-plain", true, "line\r\n", ""},
      {"link-to-plain", false, nullptr, "symbolic link"},
      {"absent", true, nullptr, "cannot open"},
      {".", true, nullptr, "not a regular file"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto read = platform::ReadRegularFile(dir / c.name, 64, c.followLinks, &error);
    ASSERT_EQ(read.has_value(), c.bytes != nullptr) << c.name << ": " << error;
    if (read) {
      EXPECT_EQ(read->bytes, c.bytes) << c.name;
      EXPECT_EQ(read->owner, ::geteuid()) << c.name;
    } else {
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(Files, PrivateFolderChainIsWritableByNoOtherUserUpToTheRoot) {
  TempDir dir;
  std::string error;
  if (!platform::IsPrivateFolderChain(dir.path(), &error))
    GTEST_SKIP() << "the temporary folder itself is open to other users: " << error;
  struct Case {
    const char* name;  // a folder "outer/inner": `outer` gets `outerMode`, `inner` 0755
    mode_t outerMode;
    bool isPrivate;
  } cases[] = {
      {"owner only", 0700, true},
      {"readable by all", 0755, true},
      {"group writable", 0775, false},
      {"others writable", 0757, false},
      {"sticky and open to all", 01777, true},
  };
  for (const Case& c : cases) {
    const auto inner = dir / c.name / "inner";
    std::filesystem::create_directories(inner);
    ::chmod((dir / c.name).c_str(), c.outerMode);
    EXPECT_EQ(platform::IsPrivateFolderChain(inner, &error), c.isPrivate) << c.name << ": " << error;
    if (!c.isPrivate) {
      EXPECT_NE(error.find("may be written by other users"), std::string::npos) << error;
    }
  }
  EXPECT_FALSE(platform::IsPrivateFolderChain(dir / "absent", &error));
  EXPECT_NE(error.find("cannot examine"), std::string::npos) << error;
}

// The working folder rule, with the environment set for each case and restored afterwards.
class WorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TOLVAN_WORKING_DIR", "XDG_DATA_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Open to the unprivileged child of the unwritable case.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(WorkingFolder, EnvironmentVariableWinsOverEverything) {
  std::filesystem::create_directories(dir_ / "work");
  ::setenv("TOLVAN_WORKING_DIR", (dir_ / "work").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  EXPECT_EQ(platform::ResolveWorkingFolder(dir_.path()), dir_ / "work");
}

TEST_F(WorkingFolder, EnvironmentVariableNamingNoFolderIsDropped) {
  WriteTextFile(dir_ / "plain-file", "x");
  ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  for (const auto& named : {dir_ / "missing", dir_ / "plain-file"}) {
    ::setenv("TOLVAN_WORKING_DIR", named.c_str(), 1);
    EXPECT_EQ(platform::ResolveWorkingFolder(dir_.path()), dir_ / "data" / "tolvan") << named;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing")) << "a missing folder is not created";
  }
}

TEST_F(WorkingFolder, ProgramFolderHoldingTheProfileComesNext) {
  ::setenv("TOLVAN_WORKING_DIR", "", 1);  // set but empty counts as not set
  ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  WriteTextFile(dir_ / "tolvan.ini", "[MAIN]\r\n");
  EXPECT_EQ(platform::ResolveWorkingFolder(dir_.path()), dir_.path());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
}

// A writable program folder without a profile (a build folder) is not a working folder: the
// program started directly finds the data folder the run command set up.
TEST_F(WorkingFolder, WritableProgramFolderWithoutProfileGivesTheDataFolder) {
  ::unsetenv("TOLVAN_WORKING_DIR");
  ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  std::filesystem::create_directories(dir_ / "build" / "tolvan.ini");  // a folder of that name is no profile
  EXPECT_EQ(platform::ResolveWorkingFolder(dir_ / "build"), dir_ / "data" / "tolvan");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "data" / "tolvan"));
}

TEST_F(WorkingFolder, UnwritableProgramFolderFallsBackToTheDataFolder) {
  ::unsetenv("TOLVAN_WORKING_DIR");
  const auto program = dir_ / "program";
  std::filesystem::create_directories(program);
  ::chmod(program.c_str(), 0555);
  std::filesystem::create_directories(dir_ / "data");
  std::filesystem::create_directories(dir_ / "home");
  std::filesystem::permissions(dir_ / "data", std::filesystem::perms::all);
  std::filesystem::permissions(dir_ / "home", std::filesystem::perms::all);
  struct Case {
    std::optional<std::string> xdgDataHome;  // nullopt: unset
    std::filesystem::path expected;
  } cases[] = {
      {(dir_ / "data").string(), dir_ / "data" / "tolvan"},
      {std::nullopt, dir_ / "home" / ".local" / "share" / "tolvan"},
      {"", dir_ / "home" / ".local" / "share" / "tolvan"},
  };
  ::setenv("HOME", (dir_ / "home").c_str(), 1);
  for (const auto& c : cases) {
    if (c.xdgDataHome) {
      ::setenv("XDG_DATA_HOME", c.xdgDataHome->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    // In a child process that the program folder's permissions apply to (tests may run as root).
    const int matched = testing_support::RunInChildProcess(
        [&] {
          const auto folder = platform::ResolveWorkingFolder(program);
          return folder == c.expected && std::filesystem::is_directory(folder) ? 0 : 1;
        },
        /*unprivileged=*/true);
    EXPECT_EQ(matched, 0) << c.xdgDataHome.value_or("(unset)");
  }
}

}  // namespace
