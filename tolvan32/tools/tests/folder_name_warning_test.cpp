// tolvan-libbuild warns when the folder it builds into has a name under which Tolvan takes
// another kind of library (BASEREF is the main library, TWINREF the replicate one, any other
// name a user library): the library is built all the same, the warning comes before the
// build and again below its summary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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
  } const cases[] = {
      {"main", "BASEREF", ""},
      {"main", "baseref", ""},
      {"replicate", "TWINREF", ""},
      {"user", "mylib", ""},
      {"main", "MAINLIB",
       "Tolvan takes the folder \"MAINLIB\" as a user library, not as the main library built here: it finds the "
       "main library only in the folder \"BASEREF\" of its library folder"},
      {"replicate", "reps", "finds the replicate library only in the folder \"TWINREF\""},
      {"user", "TWINREF", "takes the folder \"TWINREF\" as the replicate library, not as a user library"},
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
