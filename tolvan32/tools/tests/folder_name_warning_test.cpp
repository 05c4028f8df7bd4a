// tolvan-libbuild warns when the folder it builds into has a name under which Tolvan looks for
// another kind of library (BASEREF is the main library, TWINREF the replicate one, any other
// name a user library): the library is built all the same, the warning comes before the
// build and again below its summary, and it says what Tolvan's library test of the folder
// really does: it takes no library there, and its log says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "corvash/corvash_library_info.h"
#include "corvash/library_discovery.h"
#include "platform/testing/test_support.h"
#include "tolvan32/testing/child_process.h"
#include "tolvan32/tools/tests/library_count.h"

namespace tolvan32 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The first `n` records of an MSP file, each ending in its blank line.
std::string FirstMspText(const std::filesystem::path& msp, int n) {
  std::ifstream in(msp);
  std::string text, line;
  int names = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("Name:") && ++names > n) break;
    text += line + "\n";
  }
  return text;
}

TEST(LibraryFolderName, AFolderNameTolvanTakesForAnotherKindIsWarnedAbout) {
  const auto msp = testing_support::MassbankFile("ei.msp");
  if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "two.msp", FirstMspText(*msp, 2));
  struct Case {
    const char* kind;
    const char* folder;
    const char* warning;  // empty: none
    const char* why;      // the library test's reason in its log
  } const cases[] = {
      {"main", "BASEREF", "", ""},
      {"main", "baseref", "", ""},
      {"replicate", "TWINREF", "", ""},
      {"user", "mylib", "", ""},
      {"main", "MAINLIB",
       "Tolvan will not take the folder \"MAINLIB\" at all: by the folder's name it looks there for a user library, "
       "whose files the main library built here does not have; it finds the main library only in the folder "
       "\"BASEREF\" of its library folder",
       "it holds the main library, which is taken only from a folder named \"BASEREF\""},
      {"replicate", "reps", "finds the replicate library only in the folder \"TWINREF\"",
       "it holds the replicate library, which is taken only from a folder named \"TWINREF\""},
      {"user", "TWINREF",
       "will not take the folder \"TWINREF\" at all: by the folder's name it looks there for the replicate library",
       "it holds a user library, which is taken from any folder not named \"BASEREF\" or \"TWINREF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " into " + c.folder);
    const std::filesystem::path parent = dir / c.kind;
    std::filesystem::create_directories(parent);
    const std::filesystem::path folder = parent / c.folder;
    const testing::ChildRun run = testing::FinishChild(
        testing::StartChild({TOLVAN_LIBBUILD_PATH, "--kind", c.kind, "--no-structure-databases", folder.string(),
                             (dir / "two.msp").string()},
                            dir.path()),
        dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(CountOf(folder), 2) << "built all the same";
    if (*c.warning == '\0') {
      EXPECT_THAT(run.err + run.out, Not(HasSubstr("warning:")));
      continue;
    }
    EXPECT_THAT(run.err, HasSubstr(c.warning));
    EXPECT_THAT(run.out, HasSubstr(c.warning)) << "below the summary too";
    // What Tolvan's start does with the folder: its library test, under the kind of the name.
    std::string log;
    EXPECT_EQ(corvash::TestLibraryFolder(c.folder, corvash::LibraryKindOfFolder(c.folder), folder.string(), &log),
              kLibraryNotALibrary);
    EXPECT_THAT(log, HasSubstr("Folder \"" + std::string(c.folder) + "\" is not a library\r\n  " + c.why + "\r\n"));
  }
  // The folder named in the main library's warning is where Tolvan looks.
  const testing::ChildRun again = testing::FinishChild(
      testing::StartChild({TOLVAN_LIBBUILD_PATH, "--kind", "main", (dir / "again" / "MAINLIB").string(),
                           (dir / "two.msp").string()},
                          dir.path()),
      dir.path());
  EXPECT_THAT(again.out, HasSubstr("(" + (dir / "again" / "BASEREF").string() + ")"));
}

}  // namespace
}  // namespace tolvan32
