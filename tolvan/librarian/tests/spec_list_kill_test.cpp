// A program killed while it adds 1,000 spectra to a user library leaves the library
// readable, holding every spectrum whose copy was committed (and at most the one copy under
// way), in order; the library then takes new spectra again.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tolvan/librarian/tests/librarian_engine_fixture.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// The first `n` records of an MSP file as they stand, and their names.
std::vector<std::string> CopyRecords(const fs::path& from, const fs::path& to, size_t n) {
  std::ifstream in(from);
  std::ofstream out(to);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(in, line)) {
    if (line.rfind("Name: ", 0) == 0) {
      if (names.size() == n) break;
      names.push_back(line.substr(6));
    }
    if (!names.empty()) out << line << '\n';
  }
  return names;
}

// The probe, started with its output on a pipe.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;
};

Child Start(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, fdopen(pipeFds[0], "r")};
}

class KilledWhileAdding : public LibrarianEngineFixture {};

TEST_F(KilledWhileAdding, KeepsEveryCommittedSpectrumAndStaysWritable) {
  const auto msp = testing_support::MassbankFile("ei.msp");
  const fs::path spectra = dir_ / "thousand.msp";
  const std::vector<std::string> names = CopyRecords(*msp, spectra, 1000);
  ASSERT_EQ(names.size(), 1000u);
  CloseSearchContext(context_);  // the probe is the program now

  Child child = Start({SPEC_LIST_COPY_PROBE, work_.string(), libs_.string(), spectra.string(), "MyLib"});
  ASSERT_GT(child.pid, 0);
  ASSERT_NE(child.out, nullptr);
  int imported = 0;
  int reported = 0;
  char line[256];
  while (std::fgets(line, sizeof line, child.out) != nullptr) {
    std::sscanf(line, "imported %d", &imported);
    if (std::sscanf(line, "copied %d", &reported) == 1 && reported >= 150) break;
  }
  ASSERT_EQ(kill(child.pid, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
  std::fclose(child.out);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the probe finished before it was killed; status " << status;
  ASSERT_GE(reported, 150);
  ASSERT_EQ(imported, 1000) << "every record of the file is in the Spec List";

  // The library as the next start of the program sees it.
  InitSearchContext(context_);
  platform::Profile profile(work_ / "tolvan.ini");
  std::vector<std::string> failed;
  ASSERT_TRUE(OpenSearchContext(context_, work_, LibraryList(), profile, "", failed,
                                [](std::string_view, const std::string&) { return std::optional<std::string>(); })
                  .ok);
  ASSERT_GE(context_.libraries.FindByName("MyLib"), 0) << "the library is still listed";
  int32_t count = 0, first = 0, last = 0;
  ASSERT_TRUE(GetLibraryStatistics("MyLib", context_, count, first, last));
  EXPECT_GE(count, reported);
  EXPECT_LE(count, reported + 1) << "at most the copy under way besides the committed ones";
  const std::vector<SpectrumLocator> stored = LibraryLocators("MyLib");
  ASSERT_EQ(stored.size(), static_cast<size_t>(count));
  for (size_t i = 0; i < stored.size(); ++i) {
    SpectrumRef spectrum;
    ASSERT_TRUE(ReadSpectrum(context_, stored[i], spectrum)) << i;
    EXPECT_EQ(spectrum->Name, names[i]) << "copies in list order, none lost or doubled: " << i;
    EXPECT_FALSE(spectrum->Peaks.empty()) << i;
  }

  // The library takes spectra again.
  SpectrumRef more;
  ASSERT_TRUE(ReadSpectrum(context_, LibraryLocators("BASEREF")[0], more));
  ASSERT_TRUE(AddSpectrumToLibrary(context_, more, "MyLib", false));
  int32_t after = 0;
  ASSERT_TRUE(GetLibraryStatistics("MyLib", context_, after, first, last));
  EXPECT_EQ(after, count + 1);
}

}  // namespace

}  // namespace tolvan
