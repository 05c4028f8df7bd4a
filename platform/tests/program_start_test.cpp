// Programs started detached on the user's behalf: the files their arguments name reach that
// program alone, in the folder it was given; a start that cannot happen says why and leaves
// nothing running or waiting to be reaped.

#include "platform/program_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadTextFile;
using testing_support::TempDir;
using testing_support::WaitForFile;
using testing_support::WriteTextFile;

constexpr std::chrono::seconds kStartLimit{10};

class ProgramStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    fs::create_directories(out_);
    ::chmod(bin_.c_str(), 0700);
    // Records where it runs, its arguments, and what /proc/self/fd/N of the descriptor it
    // was handed (the last argument) leads to, written whole.
    WriteTextFile(bin_ / "report.sh",
                  "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; readlink /proc/$$/fd/\"$FD\"; } > \"$OUT.tmp\"\n"
                  "mv \"$OUT.tmp\" \"$OUT\"\n");
    ::chmod((bin_ / "report.sh").c_str(), 0644);
  }

  TempDir base_;
  fs::path bin_ = base_ / "bin";
  fs::path out_ = base_ / "out";
};

// The script reaches the interpreter as the descriptor that was judged; a second program
// started meanwhile, without it, does not inherit it, and this process keeps no child.
TEST_F(ProgramStartTest, TheHeldFilesReachTheirProgramAlone) {
  std::string error;
  auto handed = platform::ArgumentFilesOfUserOrSystem({"report.sh", "two words"}, bin_, &error);
  ASSERT_TRUE(handed.has_value()) << error;
  ASSERT_EQ(handed->heldFiles.size(), 1u);
  const std::string fd = std::to_string(handed->heldFiles[0].Descriptor());
  const std::string script = fs::canonical(bin_ / "report.sh").string();

  platform::ProgramStart held;
  held.argv = {"/usr/bin/env", "FD=" + fd, "OUT=" + (out_ / "held.txt").string(), "/bin/sh"};
  held.argv.insert(held.argv.end(), handed->words.begin(), handed->words.end());
  held.folder = out_;
  held.heldFiles = std::move(handed->heldFiles);
  // The other program reads the script by its name, and looks for the same descriptor.
  platform::ProgramStart other;
  other.argv = {"/usr/bin/env", "FD=" + fd, "OUT=" + (out_ / "other.txt").string(), "/bin/sh", script};
  other.folder = bin_;
  ASSERT_TRUE(platform::StartDetachedProgram(held, &error)) << error;
  ASSERT_TRUE(platform::StartDetachedProgram(other, &error)) << error;
  held.heldFiles.clear();  // closed after the start: the program keeps its own copy

  ASSERT_TRUE(WaitForFile(out_ / "held.txt", kStartLimit));
  ASSERT_TRUE(WaitForFile(out_ / "other.txt", kStartLimit));
  EXPECT_EQ(ReadTextFile(out_ / "held.txt"), fs::canonical(out_).string() + "\n[two words]\n" + script + "\n");
  EXPECT_EQ(ReadTextFile(out_ / "other.txt"), fs::canonical(bin_).string() + "\n") << "no descriptor " << fd;
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child of this process is left to reap";
  EXPECT_EQ(errno, ECHILD);
}

// Of this process's descriptors the program holds its standard streams and the files it was
// handed, not one that was opened without close-on-exec (as some libraries open theirs).
TEST_F(ProgramStartTest, TheProgramInheritsNoOtherDescriptor) {
  WriteTextFile(base_ / "spectra.msp", "NAME: x\n");
  const int leaked = ::open((base_ / "spectra.msp").c_str(), O_RDONLY);
  ASSERT_GT(leaked, 2);
  std::string error;
  auto handed = platform::ArgumentFilesOfUserOrSystem({(bin_ / "report.sh").string()}, {}, &error);
  ASSERT_TRUE(handed.has_value()) << error;
  ASSERT_EQ(handed->heldFiles.size(), 1u);
  const int held = handed->heldFiles[0].Descriptor();
  const fs::path listed = out_ / "fds.txt";
  platform::ProgramStart start;
  start.argv = {"/bin/sh", "-c", "ls -l /proc/$$/fd > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"", listed.string()};
  start.heldFiles = std::move(handed->heldFiles);
  ASSERT_TRUE(platform::StartDetachedProgram(start, &error)) << error;
  ::close(leaked);
  ASSERT_TRUE(WaitForFile(listed, kStartLimit));
  // "ls -l" lines end in "<fd> -> <what it leads to>"; the shell keeps copies of its standard
  // streams above 2 for itself.
  std::map<int, std::string> leadsTo;
  std::istringstream lines(ReadTextFile(listed));
  for (std::string line; std::getline(lines, line);) {
    const size_t arrow = line.find(" -> ");
    const size_t number = line.rfind(' ', arrow - 1);
    if (arrow != std::string::npos && number != std::string::npos)
      leadsTo[std::stoi(line.substr(number + 1, arrow - number - 1))] = line.substr(arrow + 4);
  }
  std::set<std::string> standard;
  for (int fd = 0; fd <= 2; ++fd) standard.insert(leadsTo[fd]);
  const std::string script = fs::canonical(bin_ / "report.sh").string();
  EXPECT_EQ(leadsTo[held], script);
  for (const auto& [fd, target] : leadsTo) {
    if (fd <= 2 || fd == held) continue;
    EXPECT_TRUE(standard.count(target)) << fd << " -> " << target;
  }
}

TEST_F(ProgramStartTest, AStartThatCannotHappenSaysWhy) {
  const struct {
    const char* label;
    platform::ProgramStart start;
    const char* reason;  // a part of it
  } cases[] = {
      {"nothing named", {}, "no program is named"},
      {"no such program", {{(bin_ / "missing").string()}, {}, {}}, "cannot run it (No such file or directory)"},
      {"a script that may not be run", {{(bin_ / "report.sh").string()}, {}, {}}, "cannot run it (Permission denied)"},
      {"no such folder", {{"/bin/true"}, base_ / "gone", {}}, "cannot enter the folder it starts in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    EXPECT_FALSE(platform::StartDetachedProgram(c.start, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    if (!c.start.argv.empty()) {
      EXPECT_NE(error.find("cannot start " + c.start.argv.front()), std::string::npos) << error;
    }
  }
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
}

}  // namespace
