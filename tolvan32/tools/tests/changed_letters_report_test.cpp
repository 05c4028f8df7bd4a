// tolvan-libbuild names every record whose name or synonyms the library form stores with
// letters that read back as others: under "Stored with changes", with what each reads as and
// which letters become which, and counted in the summary. Names and synonyms the form holds
// (Greek letters among them) pass without a word.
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

// The first `n` records of an MSP file, each with the name and synonyms given instead of its own.
std::string RenamedMspRecords(const std::filesystem::path& msp, const std::vector<std::string>& heads) {
  std::ifstream in(msp);
  std::string text, line;
  size_t record = 0;
  bool keep = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("Name:")) {
      if (record == heads.size()) break;
      text += heads[record++] + "\n";
      keep = true;
      continue;
    }
    if (keep && !line.starts_with("Synon:")) text += line + "\n";
  }
  return text;
}

TEST(LibraryBuildReport, NamesAndSynonymsStoredWithOtherLettersAreListedAndCounted) {
  const auto msp = testing_support::MassbankFile("ei.msp");
  if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  testing_support::TempDir dir;
  testing_support::WriteTextFile(
      dir / "letters.msp",
      RenamedMspRecords(*msp, {"Name: \u03a9mega test", "Name: \u4e2d\u6587 \u540d\u524d",
                               "Name: Kaffee W\u00fcrze\nSynon: syn M\u00fcller \u00e7 \u00f1\nSynon: \u4e2d\u6587",
                               "Name: \u03b1-\u03b2 plain\nSynon: \u03b1-Pinene", "Name: Plain\nSynon: Fa\u00e7ade"}));
  const std::filesystem::path folder = dir / "qlib";
  const testing::ChildRun run = testing::FinishChild(
      testing::StartChild({TOLVAN_LIBBUILD_PATH, "--kind", "user", folder.string(), (dir / "letters.msp").string()},
                          dir.path()),
      dir.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(CountOf(folder), 5);
  EXPECT_THAT(run.out, HasSubstr("5 spectra read from 1 file: 5 stored, 0 refused; 4 stored with names or synonyms "
                                 "in other letters.\n"));
  EXPECT_THAT(run.out, HasSubstr("Stored with changes (4):\n"));
  const std::string item = "letters.msp, record ";
  for (const std::string& line : std::vector<std::string>{
           item + "1 \"\u03a9mega test\" (line 1): letters changed: name \"\u03a9mega test\" reads \"?mega test\" "
                  "(\u03a9 becomes ?)\n",
           item + "2 \"\u4e2d\u6587 \u540d\u524d\" (line ",
           ": letters changed: name \"\u4e2d\u6587 \u540d\u524d\" reads \"?? ??\" (\u4e2d becomes ?, \u6587 becomes ?, "
           "\u540d becomes ?, \u524d becomes ?)\n",
           ": letters changed: name \"Kaffee W\u00fcrze\" reads \"Kaffee W\u03b7rze\" (\u00fc becomes \u03b7); "
           "letters changed: synonym \"syn M\u00fcller \u00e7 \u00f1\" reads \"syn M\u03b7ller \u03b3 \u00b1\" "
           "(\u00fc becomes \u03b7, \u00e7 becomes \u03b3, \u00f1 becomes \u00b1); 1 synonyms outside Windows-1252 "
           "left out\n",
           ": letters changed: synonym \"Fa\u00e7ade\" reads \"Fa\u03b3ade\" (\u00e7 becomes \u03b3)\n",
       }) {
    EXPECT_THAT(run.out, HasSubstr(line));
  }
  EXPECT_THAT(run.out, Not(HasSubstr("plain\" (line"))) << "Greek letters are held in the codes";
}

}  // namespace
}  // namespace tolvan32
