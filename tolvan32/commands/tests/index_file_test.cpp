// The container of the derived library files: its hash over pieces and the file written
// from copies and from the caller's own arrays, read back and checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "tolvan32/index/index_file.h"
#include "tolvan32/search/index_arrays.h"
#include "tolvan32/store/checksum.h"

namespace tolvan32 {
namespace {

std::vector<unsigned char> Bytes(size_t n) {
  std::vector<unsigned char> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(i * 7 + 3);
  return d;
}

TEST(IndexFileHash, SameValueInOnePieceOrManyAndAsTheFilesWrittenSoFar) {
  // The values the files already on disk were checked with (the hash is XXH64: its value of
  // nothing is the well-known 0xEF46DB3751D8E999).
  struct Known {
    size_t size;
    uint64_t seed, value;
  };
  const Known known[] = {
      {0, 0, 0xEF46DB3751D8E999ull},     {1, 12345, 0x9102786A712FF044ull}, {31, 0, 0x0DA5296FBFC0D246ull},
      {32, 0, 0x23C3C17EF790FD97ull},    {33, 12345, 0x1EDC993457CF1FD8ull}, {64, 0, 0x0EB64B3EF6EEB01Full},
      {100, 12345, 0xDDC3536E889E68FAull}, {1000, 0, 0x5F235FA033F1A3FBull},
  };
  const auto data = Bytes(1000);
  for (const Known& k : known) {
    SCOPED_TRACE(k.size);
    EXPECT_EQ(Hash64(data.data(), k.size, k.seed), k.value);
    // Pieces of every length from 1 to 40, so that stripes are cut at every place.
    for (size_t piece = 1; piece <= 40; ++piece) {
      Hasher64 h(k.seed);
      for (size_t at = 0; at < k.size; at += piece) h.Update(data.data() + at, std::min(piece, k.size - at));
      ASSERT_EQ(h.Digest(), k.value) << "pieces of " << piece;
    }
  }
}

TEST(IndexFileWriter, CopiedAndReferencedSectionsReadBackAndADamagedByteIsRefused) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "TEST.IDX";
  std::vector<uint32_t> large(100000);
  std::iota(large.begin(), large.end(), 7u);
  const std::vector<uint16_t> odd = {1, 2, 3};  // 6 bytes: the next section is padded
  const std::vector<double> empty;
  IndexFileWriter writer(search::ArrayTag("TEST"), 42);
  writer.Add(search::ArrayTag("ODD "), odd);
  writer.AddView(search::ArrayTag("BIG "), sizeof(uint32_t), large.size(), large.data());
  writer.Add(search::ArrayTag("NONE"), empty);
  std::string error;
  ASSERT_TRUE(writer.Write(path, &error)) << error;

  IndexFile::Status status = IndexFile::Status::kMissing;
  auto file = IndexFile::Open(path, search::ArrayTag("TEST"), 42, &status);
  ASSERT_TRUE(file);
  EXPECT_EQ(status, IndexFile::Status::kOk);
  const auto big = file->Section<uint32_t>(search::ArrayTag("BIG "));
  ASSERT_EQ(big.size(), large.size());
  EXPECT_TRUE(std::equal(big.begin(), big.end(), large.begin()));
  const auto small = file->Section<uint16_t>(search::ArrayTag("ODD "));
  EXPECT_EQ(std::vector<uint16_t>(small.begin(), small.end()), odd);
  bool present = false;
  EXPECT_TRUE(file->Section<double>(search::ArrayTag("NONE"), &present).empty());
  EXPECT_TRUE(present);
  file.reset();

  // One byte of the referenced payload changed on disk: the whole file is refused.
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(5000);
    f.put('\x5A');
  }
  EXPECT_EQ(IndexFile::Open(path, search::ArrayTag("TEST"), 42, &status), nullptr);
  EXPECT_EQ(status, IndexFile::Status::kDamaged);
  // Checked by its layout alone, the file is taken with the changed value (its reader checks
  // what it indexes by); a section table entry that leaves the file, or points into the
  // header or the table, is refused either way.
  file = IndexFile::Open(path, search::ArrayTag("TEST"), 42, &status, IndexFile::Check::kLayout);
  ASSERT_TRUE(file);
  EXPECT_NE(file->Section<uint32_t>(search::ArrayTag("BIG ")).size(), 0u);
  file.reset();
  const auto entryOffsetAt = [](size_t entry) { return static_cast<std::streamoff>(64 + 24 * entry + 16); };
  const uint64_t bad[] = {8, 64, uint64_t{1} << 40, 400001 * 8};  // in the header, in the table, far past, past the end
  for (const uint64_t offset : bad) {
    SCOPED_TRACE(offset);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(entryOffsetAt(1));
    f.write(reinterpret_cast<const char*>(&offset), sizeof offset);
    f.close();
    for (const auto check : {IndexFile::Check::kLayout, IndexFile::Check::kWholeFile}) {
      EXPECT_EQ(IndexFile::Open(path, search::ArrayTag("TEST"), 42, &status, check), nullptr);
      EXPECT_EQ(status, IndexFile::Status::kDamaged);
    }
  }
}

// A body of more than 64 MB is written on a thread of its own while it is hashed, its pieces
// handed to the disk as they go: the file reads back whole, its hash right, each section
// where the table says, whichever run a 16 MB piece's border cuts.
TEST(IndexFileWriter, ALargeBodyWrittenBesideItsHashReadsBackWhole) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "LARGE.IDX";
  std::vector<uint64_t> wide(6000000);
  std::iota(wide.begin(), wide.end(), uint64_t{1} << 40);
  std::vector<uint32_t> first(3000003), second(3000003);
  std::iota(first.begin(), first.end(), 11u);
  std::iota(second.begin(), second.end(), 5000000u);
  const std::vector<uint16_t> odd = {4, 5, 6};  // padded
  IndexFileWriter writer(search::ArrayTag("LRGE"), 7);
  writer.Add(search::ArrayTag("ODD "), odd);
  writer.AddPieces<uint32_t>(search::ArrayTag("PCS "), {std::span<const uint32_t>(first), std::span<const uint32_t>(second)});
  writer.AddView(search::ArrayTag("WIDE"), sizeof(uint64_t), wide.size(), wide.data());
  std::string error;
  ASSERT_TRUE(writer.Write(path, &error)) << error;

  IndexFile::Status status = IndexFile::Status::kMissing;
  const auto file = IndexFile::Open(path, search::ArrayTag("LRGE"), 7, &status, IndexFile::Check::kWholeFile);
  ASSERT_TRUE(file);
  EXPECT_EQ(status, IndexFile::Status::kOk);
  const auto small = file->Section<uint16_t>(search::ArrayTag("ODD "));
  EXPECT_EQ(std::vector<uint16_t>(small.begin(), small.end()), odd);
  const auto pieces = file->Section<uint32_t>(search::ArrayTag("PCS "));
  ASSERT_EQ(pieces.size(), first.size() + second.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), pieces.begin()));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), pieces.begin() + static_cast<std::ptrdiff_t>(first.size())));
  const auto read = file->Section<uint64_t>(search::ArrayTag("WIDE"));
  ASSERT_EQ(read.size(), wide.size());
  EXPECT_TRUE(std::equal(wide.begin(), wide.end(), read.begin()));
}

// A file written without its sync: the payload may go at once, the old file stays under the
// name until the sync, and one dropped unsynced leaves the old file and no temporary behind.
TEST(IndexFileWriter, AnUnsyncedFileReplacesTheOldOneOnlyWhenSynced) {
  testing_support::TempDir dir;
  const auto path = dir.path() / "TEST.IDX";
  const auto tag = search::ArrayTag("TEST"), values = search::ArrayTag("VALS");
  auto write = [&](uint64_t generation, uint32_t first) {
    std::vector<uint32_t> payload(1000);
    std::iota(payload.begin(), payload.end(), first);
    IndexFileWriter writer(tag, generation);
    writer.Add(values, std::move(payload));
    std::string error;
    auto written = writer.WriteUnsynced(path, &error);
    EXPECT_TRUE(written) << error;
    return written;
  };
  auto generationOnDisk = [&]() -> int64_t {
    IndexFile::Status status = IndexFile::Status::kMissing;
    const auto file = IndexFile::Open(path, tag, -1, &status);
    return file ? static_cast<int64_t>(file->generation()) : -1;
  };
  auto folderNames = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    return names;
  };

  std::string error;
  ASSERT_TRUE(write(1, 0)->Sync(&error)) << error;
  auto second = write(2, 100);  // its writer and payload are gone
  ASSERT_TRUE(second);
  EXPECT_EQ(generationOnDisk(), 1);
  ASSERT_TRUE(second->Sync(&error)) << error;
  EXPECT_EQ(generationOnDisk(), 2);
  IndexFile::Status status = IndexFile::Status::kMissing;
  const auto file = IndexFile::Open(path, tag, 2, &status);
  ASSERT_TRUE(file);
  const auto read = file->Section<uint32_t>(values);
  ASSERT_EQ(read.size(), 1000u);
  EXPECT_EQ(read.front(), 100u);
  EXPECT_EQ(read.back(), 1099u);

  write(3, 200).reset();
  EXPECT_EQ(generationOnDisk(), 2);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"TEST.IDX"});
}

}  // namespace
}  // namespace tolvan32
