// tolvan-libbuild run as a process on gzip-compressed input, as MassBank's tandem spectra
// ship, and on inputs it cannot read: those say what they are, and no library is made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/index/library.h"
#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/testing/child_process.h"
#include "tolvan32/testing/gunzip.h"
#include "tolvan32/tools/tests/library_count.h"
#include "tolvan32/tools/msms_tree_text.h"

namespace tolvan32 {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

testing::ChildRun RunBuilder(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  std::vector<std::string> all{TOLVAN_LIBBUILD_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return testing::FinishChild(testing::StartChild(all, dir), dir);
}

// The text of the first `n` records of a gzip-compressed MSP file.
std::string FirstRecordsOfGzip(const std::filesystem::path& gz, int n) {
  gzFile in = gzopen(gz.c_str(), "rb");
  std::string text;
  char line[65536];
  int names = 0;
  while (in && gzgets(in, line, sizeof line)) {
    if (std::string_view(line).starts_with("Name:") && ++names > n) break;
    text += line;
  }
  if (in) gzclose(in);
  return text;
}

class CompressedBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto gz = testing_support::MassbankFile("msms.msp.gz");
    if (!gz) SKIP_OR_FAIL_WITHOUT_DATA("msms.msp.gz");
    text_ = FirstRecordsOfGzip(*gz, 300);
    ASSERT_FALSE(text_.empty());
    packed_ = testing_support::GzipBytes(text_);
  }
  testing_support::TempDir dir_;
  std::string text_, packed_;
};

TEST_F(CompressedBuild, ATandemFileAsItShipsBecomesALibraryWithItsTree) {
  testing_support::WriteTextFile(dir_ / "tandem.msp.gz", packed_);
  const auto folder = dir_ / "kesp_msms";
  const auto run = RunBuilder({"--kind", "user", folder.string(), (dir_ / "tandem.msp.gz").string()}, dir_.path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("300 spectra read from 1 file: 300 stored, 0 refused."));
  EXPECT_THAT(run.out, HasSubstr("tree.txt written."));
  EXPECT_EQ(CountOf(folder), 300);

  // The tree collected while the spectra were stored is the tree of the stored spectra.
  const auto built = platform::ReadWholeFile(folder / kMsmsTreeFileName);
  ASSERT_TRUE(built);
  EXPECT_THAT(*built, HasSubstr("\t\tMellein\n\t\t\t[M+H]+\n\t\t\t\tm/z 179.0697\n\t\t\t\t\t1\t"));
  std::string error;
  ASSERT_EQ(WriteLibraryMsmsTree(folder, &error), kEngineOk) << error;
  EXPECT_EQ(platform::ReadWholeFile(folder / kMsmsTreeFileName), built);

  // So is the tandem index made from the spectra as they were stored: the same bytes as the
  // one made from the store afterwards (and the nominal-mass index with it).
  const auto tandemFile = LibraryFilePath(folder, TandemIndexFileName(LibraryKind::kUser));
  const auto searchFile = LibraryFilePath(folder, kSearchIndexFileName);
  const auto tandemWhileStored = platform::ReadWholeFile(tandemFile);
  const auto searchWhileStored = platform::ReadWholeFile(searchFile);
  ASSERT_TRUE(tandemWhileStored && searchWhileStored);
  std::filesystem::remove(tandemFile);
  std::filesystem::remove(searchFile);
  ASSERT_EQ(WriteSearchIndexFiles(folder, &error), kEngineOk) << error;
  EXPECT_TRUE(platform::ReadWholeFile(tandemFile) == tandemWhileStored);
  EXPECT_TRUE(platform::ReadWholeFile(searchFile) == searchWhileStored);
}

TEST_F(CompressedBuild, InputsItCannotReadSayWhatTheyAreAndMakeNoLibrary) {
  testing_support::WriteTextFile(dir_ / "good.msp", text_);
  const struct {
    const char* file;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"cut.msp.gz", packed_.substr(0, packed_.size() / 2),
       "gzip data that does not unpack after "},
      {"cut.msp.gz", packed_.substr(0, packed_.size() / 2), "the compressed data ends early"},
      {"spectra.msp", std::string("\x7F" "ELF\x02\x01\x01\x00", 8) + text_, "binary data, not spectrum text"},
      {"spectra.msp.bz2", "BZh91AY&SY" + std::string(100, 'x'), "bzip2-compressed data, not spectrum text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    testing_support::WriteTextFile(dir_ / c.file, c.bytes);
    const auto folder = dir_ / "lib";
    // The good file first: its spectra do not make a library without the other file's.
    const auto run = RunBuilder({"--kind", "user", folder.string(), (dir_ / "good.msp").string(), (dir_ / c.file).string()},
                                dir_.path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_THAT(run.out, HasSubstr("cannot read " + (dir_ / c.file).string() + ": "));
    EXPECT_THAT(run.out, HasSubstr(c.says));
    EXPECT_THAT(run.out, HasSubstr("No library was made in " + folder.string()));
    EXPECT_THAT(run.out, Not(HasSubstr("overlong")));
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

}  // namespace
}  // namespace tolvan32
