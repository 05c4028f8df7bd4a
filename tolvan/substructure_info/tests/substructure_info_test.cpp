// The customized set's file read back as written and refused when damaged, and the rows and
// report lines of the "Substructure Information" dialog.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/substructure_info/group_comparison.h"
#include "tolvan/substructure_info/substructure_rows.h"
#include "tolvan/substructure_info/substructure_set_file.h"

namespace tolvan {

namespace {

// Puts exact bytes into a file without going through the writer under test, so damaged contents
// can be made. Binary mode keeps the bytes from being translated on platforms that change line
// ends.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Builds the four count bytes, lowest first, independently of the code under test: 541 gives 1D 02
// 00 00 and -1 gives four FF bytes. The cast to unsigned makes the shifts work on the plain bit
// pattern.
std::string Le32(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

// Gives each test its own folder and catches the messages that would go to the user. scoped_ is
// declared after sink_ and so is destroyed first, which keeps the sink alive for as long as it is
// installed.
class SetFileTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  RecordingMessageSink sink_;
  ScopedMessageSink scoped_{sink_};
};

TEST_F(SetFileTest, ASetReadsBackAsWritten) {
  std::vector<uint8_t> flags(541);
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = i % 3 == 0 ? 1 : 0;
  const auto file = dir_ / "mine.SST";
  ASSERT_TRUE(WriteSubstructureSet(file, flags));
  // Four bytes of count and 541 flags make 545.
  EXPECT_EQ(std::filesystem::file_size(file), 545u);
  const std::string bytes = platform::ReadWholeFile(file).value_or("");
  EXPECT_EQ(bytes.substr(0, 4), Le32(541));
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadSubstructureSet(file, back));
  EXPECT_EQ(back, flags);
  // Any non-zero byte is in use; bytes beyond the count are not read; an empty set is a set.
  WriteBytes(file, Le32(3) + std::string("\x07\x00\xff", 3) + "tail");
  ASSERT_TRUE(ReadSubstructureSet(file, back));
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 0, 1}));
  ASSERT_TRUE(WriteSubstructureSet(file, {}));
  // Holds a flag beforehand, so the empty result shows that reading a set of zero flags really
  // replaces the contents.
  back = {1};
  ASSERT_TRUE(ReadSubstructureSet(file, back));
  EXPECT_TRUE(back.empty());
  // None of the successful reads and writes above may have told the user anything.
  EXPECT_TRUE(sink_.messages.empty());
}

TEST_F(SetFileTest, DamagedFilesAreRefusedAndTheFlagsKept) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case breaks one rule of the format: the sign of the count, the flags it promises (540
  // where 541 are due), or the four bytes it needs. The last claims 0x7fffffff flags with a single
  // byte behind it.
  const Case cases[] = {
      {"a negative count", Le32(-1) + std::string(8, '\1')},
      {"fewer flags than the count", Le32(541) + std::string(540, '\1')},
      {"a count cut short", std::string("\x05\x00", 2)},
      {"an empty file", ""},
      {"a count far beyond the file", Le32(0x7fffffff) + "\1"},
  };
  // Neither empty nor uniform, so any clearing or partial overwriting by a refused read would
  // show.
  const std::vector<uint8_t> before{1, 0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink_.messages.clear();
    const auto file = dir_ / "damaged.SST";
    WriteBytes(file, c.bytes);
    std::vector<uint8_t> flags = before;
    EXPECT_FALSE(ReadSubstructureSet(file, flags));
    EXPECT_EQ(flags, before);
    // Exactly one message for each refusal; the sink is cleared at the start of every round.
    ASSERT_EQ(sink_.messages.size(), 1u);
    EXPECT_EQ(sink_.messages[0].text, "Error: invalid Substaructural Set file specified: " + file.string() + ".");
  }
  std::vector<uint8_t> flags = before;
  sink_.messages.clear();
  // A file that cannot be opened takes the same way out as a damaged one.
  EXPECT_FALSE(ReadSubstructureSet(dir_ / "missing.SST", flags));
  EXPECT_EQ(flags, before);
  EXPECT_EQ(sink_.messages.size(), 1u);
}

// The temporary file lies in the same folder as the target, so a missing folder already stops the
// first step.
TEST_F(SetFileTest, AFileThatCannotBeWrittenIsReported) {
  const auto file = dir_ / "no such folder" / "mine.SST";
  EXPECT_FALSE(WriteSubstructureSet(file, {1, 0}));
  ASSERT_EQ(sink_.messages.size(), 1u);
  EXPECT_EQ(sink_.messages[0].text, "Error: cannot write the Substructural Set file: " + file.string() + ".");
  // An existing set is not lost when the new one cannot be written in its place.
  const auto kept = dir_ / "kept.SST";
  ASSERT_TRUE(WriteSubstructureSet(kept, {1, 1}));
  std::filesystem::create_directory(dir_ / "kept.SST.tmp");  // the temporary name is taken
  // With a directory under the temporary name the write fails before any rename, so kept.SST still
  // holds its two flags.
  EXPECT_FALSE(WriteSubstructureSet(kept, {0}));
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadSubstructureSet(kept, back));
  EXPECT_EQ(back, (std::vector<uint8_t>{1, 1}));
}

// Makes n entries, all in use, whose code and description carry their index, so expected rows can
// be read off directly: entry 2 is "S2", "substructure 2".
std::vector<SubstructureEntry> List(int n) {
  std::vector<SubstructureEntry> list;
  for (int i = 0; i < n; ++i) list.push_back({"S" + std::to_string(i), "substructure " + std::to_string(i), true});
  return list;
}

// Joins the number and name of each row so that a whole list can be compared at once.
std::vector<std::string> Numbers(const std::vector<SubstructureRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.number + " " + r.name);
  return out;
}

// The expected values fit a tenth of the engine value, rounded, with 100 taken off below 500: 750
// gives 75, 499 gives 50 - 100 = -50, and 100 gives 10 - 100 = -90. Positive results thus mean
// present and negative ones absent. 5000 and -3 show that values outside the range end at 100 and
// -100.
TEST(SubstructureRows, EngineValuesAsPercentages) {
  struct Case {
    int32_t value, percent;
  };
  for (const Case c : {Case{999, 100}, Case{0, -100}, Case{750, 75}, Case{500, 50}, Case{499, -50}, Case{100, -90},
                       Case{5000, 100}, Case{-3, -100}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SubstructurePercent(c.value), c.percent);
  }
  // The order of the analysis holds.
  const auto p = ToPercentages({{0, 4}, {100, 1}, {600, 0}, {999, 2}});
  EXPECT_EQ(p[0].value, -100);
  EXPECT_EQ(p[1].value, -90);
  EXPECT_EQ(p[2].value, 60);
  EXPECT_EQ(p[3].value, 100);
  // The substructure index travels with its value: 999 came with index 2.
  EXPECT_EQ(p[3].index, 2);
}

TEST(SubstructureRows, PresentAbsentAndInUse) {
  auto list = List(6);
  list[3].selected = false;
  // Ascending as the analysis gives them; index 3 is not in use, index 9 is beyond the list.
  const std::vector<SubstructureValue> values{{-40, 3}, {-7, 0}, {-2, 4}, {0, 5}, {30, 1}, {55, 9}, {60, 3}, {150, 2}};
  // 150 for S2 is cut to 99 and 30 for S1 follows. The 60 of index 3 and the 55 of index 9 are
  // dropped, and the 0 of S5 counts neither as present nor as absent.
  EXPECT_EQ(Numbers(PresentRows(values, list)), (std::vector<std::string>{"99 S2", "30 S1"}))
      << "from the largest down, cut to 99";
  // -7 becomes "07". The lowest value, -40, is missing because its entry, index 3, is not in use.
  EXPECT_EQ(Numbers(AbsentRows(values, list)), (std::vector<std::string>{"07 S0", "02 S4"}))
      << "from the smallest up, negated, with two digits";
  // The index names the place in the full list, not the place among the rows.
  EXPECT_EQ(PresentRows(values, list)[0].index, 2);
  // Row numbers run on without a gap although S3 is left out, so from there on number and index
  // differ: row "4" has index 4, not 3.
  EXPECT_EQ(Numbers(InUseRows(list)), (std::vector<std::string>{"1 S0", "2 S1", "3 S2", "4 S4", "5 S5"}));
  EXPECT_EQ(InUseRows(list)[3].index, 4);
  EXPECT_TRUE(PresentRows({}, list).empty());
  EXPECT_TRUE(AbsentRows({}, list).empty());
}

// Scores are shown as tenths, 801 as 80 and 44 as 4. After the first row a zero mass or a zero
// score is left blank.
TEST(SubstructureRows, MolecularWeightCandidates) {
  const auto rows = MwCandidateRows({0, 0, 105, 91, 77}, {0, 801, 0, 44, 7});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].mass, "0") << "the first row shows even zeros";
  EXPECT_EQ(rows[0].score, "0");
  EXPECT_EQ(rows[1].mass, "");
  EXPECT_EQ(rows[1].score, "80");
  EXPECT_EQ(rows[2].mass, "105");
  EXPECT_EQ(rows[2].score, "");
  EXPECT_EQ(rows[3].score, "4");
  EXPECT_EQ(MwCandidateRows({182}, {}).size(), 0u) << "a score for every mass";
}

TEST(SubstructureRows, ReportLines) {
  const auto list = List(30);
  std::vector<SubstructureValue> values;
  // Entries 0 to 11 get -1 to -12 and entries 12 to 29 get their own index, which makes 12 absent
  // and 18 present.
  for (int i = 0; i < 30; ++i) values.push_back({i < 12 ? -(i + 1) : i, i});
  // The row functions take their values in ascending order, so the made-up ones are sorted first.
  std::sort(values.begin(), values.end(), [](auto& a, auto& b) { return a.value < b.value; });
  const auto lines = MakeSubstructureReportLines(PresentRows(values, list), AbsentRows(values, list),
                                                 MwCandidateRows({182, 181}, {900, 40}), list,
                                                 "Cl=1, Br=0 Probability=90%\nM+2 at 33%\n");
  ASSERT_EQ(lines.present.size(), 18u);  // 18 present, fewer than 20
  EXPECT_EQ(lines.present[0], "1\t29\tS29, substructure 29");
  ASSERT_EQ(lines.absent.size(), 10u);   // 12 absent, the report takes 10
  // S11 has the lowest value, -12, and therefore leads the absent list as 12.
  EXPECT_EQ(lines.absent[0], "1\t12\tS11, substructure 11");
  EXPECT_EQ(lines.mw, (std::vector<std::string>{"1\t182\t90", "2\t181\t4"}));
  EXPECT_EQ(lines.chlorineBromine, (std::vector<std::string>{"Cl=1, Br=0 Probability=90%", "M+2 at 33%"}));
  const auto unended = MakeSubstructureReportLines({}, {}, {}, list, "a\n\nb");
  // A blank line in the middle is kept, and a last line without a line end still counts.
  EXPECT_EQ(unended.chlorineBromine, (std::vector<std::string>{"a", "", "b"}));
  // A line of 3000 characters is cut to 2047.
  EXPECT_EQ(MakeSubstructureReportLines({}, {}, {}, list, std::string(3000, 'x')).chlorineBromine[0].size(), 2047u);
}

// Groups are pairs of a zero-based index into the names and a count: {0, 2} is CH3 twice. Rows of
// the query come first and keep their numbers, and groups found only in the hit are numbered on
// after them.
TEST(GroupComparison, QueryRowsThenTheHitsOtherGroups) {
  const std::vector<std::string> names{"CH3", "CH2", "OH", "C=O", "Ph"};
  const std::vector<GroupCount> query{{0, 2}, {2, 1}, {4, 1}};
  using R = GroupComparisonRow;
  EXPECT_EQ(QueryGroupRows(query, names),
            (std::vector<R>{{"1", "2", "", "CH3"}, {"2", "1", "", "OH"}, {"3", "1", "", "Ph"}}));
  // The hit shares CH3 (another count) and Ph; its CH2 and C=O follow with no sample count.
  EXPECT_EQ(CompareGroups(query, {{0, 1}, {1, 3}, {3, 1}, {4, 1}}, names),
            (std::vector<R>{{"1", "2", "1", "CH3"},
                            {"2", "1", "", "OH"},
                            {"3", "1", "1", "Ph"},
                            {"4", "", "3", "CH2"},
                            {"5", "", "1", "C=O"}}));
  // A hit with no groups at all gives the same rows as no comparison.
  EXPECT_EQ(CompareGroups(query, {}, names), QueryGroupRows(query, names));
  // Index 7 lies past the five names; the row is kept with an empty name instead of being dropped.
  EXPECT_EQ(CompareGroups({}, {{7, 2}}, names), (std::vector<R>{{"1", "", "2", ""}})) << "a group beyond the names";
}

}  // namespace

}  // namespace tolvan
