// The sorted index files of a built library: every key section runs by key, then row, as the
// searches' binary searches need, and holds the pairs of every row that has the key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan32/index/index_builder.h"
#include "tolvan32/index/library.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"

namespace tolvan32 {
namespace {

std::shared_ptr<const LibraryIndex> OpenIndex(const std::filesystem::path& folder) {
  std::unique_ptr<Library> library;
  std::string error;
  EXPECT_EQ(Library::Open(folder, &library, &error), kEngineOk) << error;
  std::shared_ptr<const LibraryIndex> index;
  if (library) {
    EXPECT_EQ(library->Index(&index), kEngineOk);
  }
  return index;
}

template <typename K>
std::vector<std::pair<K, uint32_t>> PairsOf(const SortedKeys<K>& sorted) {
  std::vector<std::pair<K, uint32_t>> pairs;
  for (size_t i = 0; i < sorted.keys.size(); ++i) pairs.push_back({sorted.keys[i], sorted.rows[i]});
  return pairs;
}

// Ascending by the key type's own order, then by row (a name given again as a synonym is
// the same pair twice).
template <typename K>
bool RunsByKeyThenRow(const SortedKeys<K>& sorted) {
  const auto pairs = PairsOf(sorted);
  return std::adjacent_find(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
           return b.first < a.first || (!(a.first < b.first) && b.second < a.second);
         }) == pairs.end();
}

// The (value, row) pairs of the rows whose value is not 0, in key-then-row order.
std::vector<std::pair<int32_t, uint32_t>> ExpectedPairs(std::span<const int32_t> values) {
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  for (size_t r = 0; r < values.size(); ++r)
    if (values[r] != 0) pairs.push_back({values[r], static_cast<uint32_t>(r)});
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// The (loss, row) pairs of every row's neutral losses as the loss data file lists them, in
// key-then-row order.
std::vector<std::pair<int32_t, uint32_t>> ExpectedLossPairs(const LibraryIndex& index) {
  std::vector<std::pair<int32_t, uint32_t>> pairs;
  const IndexFile* data = index.File(LibraryPart::kLossData);
  if (!data) return pairs;
  const auto start = data->Section<uint64_t>(kSecStart);
  const auto losses = data->Section<int32_t>(kSecLoss);
  for (size_t r = 0; r + 1 < start.size(); ++r)
    for (uint64_t k = start[r]; k < start[r + 1]; ++k) pairs.push_back({losses[k], static_cast<uint32_t>(r)});
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(IndexOrder, EveryKeyedIndexOfARealLibraryRunsByKeyThenRow) {
  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  testing_support::TempDir dir;
  std::string error;
  auto target = LibraryTarget::Create(dir / "lib", LibraryKind::kMain, &error);
  ASSERT_TRUE(target) << error;
  LibraryBuild build(*target);
  ASSERT_TRUE(build.AddFile(file, &error)) << error;
  ASSERT_TRUE(target->Finish(nullptr, &error)) << error;
  const auto index = OpenIndex(dir / "lib");
  ASSERT_TRUE(index);
  ASSERT_EQ(index->size(), 12318u);

  // Whole sections against the rows' own values.
  EXPECT_EQ(PairsOf(index->byMW()), ExpectedPairs(index->nominalMW()));
  EXPECT_EQ(PairsOf(index->byCas()), ExpectedPairs(index->casNumbers()));
  EXPECT_EQ(PairsOf(index->byMaxMass()), ExpectedPairs(index->maxMass()));
  EXPECT_EQ(PairsOf(index->byLoss()), ExpectedLossPairs(*index));
  // Keys made inside the build (name and formula keys): their order, and that they are
  // there at all.
  EXPECT_TRUE(RunsByKeyThenRow(index->byNameKey()));
  EXPECT_TRUE(RunsByKeyThenRow(index->byFormula()));
  EXPECT_GT(index->byLoss().keys.size(), index->size());
  EXPECT_GE(index->byNameKey().keys.size(), index->size());
  EXPECT_GT(index->byFormula().keys.size(), index->size() * 9 / 10);
}

// Keys whose order depends on how they are compared: negative numbers, bytes above 0x7F
// (Windows-1252 letters sort after 'Z'), equal keys (by row).
TEST(IndexOrder, SignedKeysHighBytesAndEqualKeysKeepTheirOrder) {
  testing_support::TempDir dir;
  std::unique_ptr<LibraryWriter> writer;
  std::string error;
  ASSERT_EQ(LibraryWriter::Create(dir / "lib", LibraryKind::kMain, &writer, &error), kEngineOk) << error;
  struct Row {
    const char* name;
    int32_t registry;
  };
  // "\xC9" is E acute in Windows-1252.
  const std::vector<Row> rows = {{"Zeta", 7}, {"\xC9thane", -3}, {"alpha", 2000000000}, {"Alpha", -2000000000}, {"beta", 7}};
  for (const Row& row : rows) {
    StoredSpectrum s;
    s.name = row.name;
    s.registryNumber = row.registry;
    s.nominalMW = 100;
    s.peaks = {{41, 999}, {57, 500}};
    ASSERT_EQ(writer->Add(s), kEngineOk);
  }
  ASSERT_EQ(writer->Finish(nullptr, &error), kEngineOk) << error;
  const auto index = OpenIndex(dir / "lib");
  ASSERT_TRUE(index);

  const auto registry = PairsOf(index->byRegistry());
  const std::vector<std::pair<int32_t, uint32_t>> expectedRegistry = {
      {-2000000000, 3}, {-3, 1}, {7, 0}, {7, 4}, {2000000000, 2}};
  EXPECT_EQ(registry, expectedRegistry);

  std::vector<std::pair<std::string, uint32_t>> names;
  const auto byName = index->byNameKey();
  for (size_t i = 0; i < byName.keys.size(); ++i) names.push_back({std::string(byName.keys[i].View()), byName.rows[i]});
  const std::vector<std::pair<std::string, uint32_t>> expectedNames = {
      {"ALPHA", 2}, {"ALPHA", 3}, {"BETA", 4}, {"ZETA", 0}, {"\xC9THANE", 1}};
  EXPECT_EQ(names, expectedNames);
}

// A name's sort key: its letters upper case (Windows-1252 accented ones too), its digits
// unless only letters count, nothing else; a name key holds the first 19 of them.
TEST(IndexOrder, NameKeysKeepLettersAndDigitsUpperCaseAndTheFirstNineteen) {
  struct NameCase {
    const char* name;
    const char* withDigits;
    const char* lettersOnly;
  };
  const NameCase cases[] = {
      {"2-Butanone", "2BUTANONE", "BUTANONE"},
      {"\xE9thyl acetate", "\xC9THYLACETATE", "\xC9THYLACETATE"},  // e acute
      {"N,N-Dimethyl-4-aminobenzaldehyde", "NNDIMETHYL4AMINOBEN", "NNDIMETHYLAMINOBENZ"},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20", "1234567891011121314", ""},
      {"\xD7\xF7 \xFF", "\xFF", "\xFF"},  // the two operators are no letters
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(MakeNameKey(c.name, false).View()), c.withDigits) << c.name;
    EXPECT_EQ(std::string(MakeNameKey(c.name, true).View()), c.lettersOnly) << c.name;
    const std::string whole = NameSortKey(c.name, false);
    EXPECT_EQ(whole.substr(0, 19), c.withDigits) << c.name;
  }
  EXPECT_EQ(NameSortKey("N,N-Dimethyl-4-aminobenzaldehyde", true), "NNDIMETHYLAMINOBENZALDEHYDE");
  EXPECT_EQ(NameSortKey("N,N-Dimethyl-4-aminobenzaldehyde", false, 4), "NNDI");
}

}  // namespace
}  // namespace tolvan32
