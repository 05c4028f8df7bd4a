// An MSP file cut into pieces and read piece by piece, each with a reader of its own, gives
// the items of the file read in one go: the same fields, problems, line numbers and offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/formats/msp_pieces.h"
#include "common/formats/tests/read_helpers.h"

namespace formats {
namespace {

struct PiecesRead {
  std::vector<ImportedSpectrum> items;
  size_t pieces = 0;
};

// Every piece of `file` read by one of two readers in turn, as the build's threads read them.
PiecesRead ReadInPieces(const std::filesystem::path& file, uint64_t bytes) {
  PiecesRead out;
  std::string error;
  auto pieces = MspPieces::Open(file, &error);
  EXPECT_TRUE(pieces) << error;
  std::unique_ptr<SpectrumFileReader> readers[2] = {SpectrumFileReader::Open(file, &error),
                                                    SpectrumFileReader::Open(file, &error)};
  if (!pieces || !readers[0] || !readers[1]) return out;
  uint64_t expectedStart = 0;
  MspPieces::Piece piece;
  while (pieces->Next(bytes, &piece)) {
    if (out.pieces > 0) {
      EXPECT_EQ(piece.offset, expectedStart) << "pieces leave a gap or overlap";
    }
    expectedStart = piece.end;
    SpectrumFileReader& reader = *readers[out.pieces++ % 2];
    EXPECT_TRUE(reader.SeekToItem(piece.offset, piece.line, 1));
    ImportedSpectrum item;
    while (reader.Next(item) && item.offset < piece.end) {
      item.itemNumber = static_cast<int64_t>(out.items.size()) + 1;
      out.items.push_back(item);
    }
  }
  EXPECT_FALSE(pieces->failed());
  EXPECT_EQ(expectedStart, std::filesystem::file_size(file)) << "the pieces end before the file";
  return out;
}

void ExpectSameItems(const std::vector<ImportedSpectrum>& whole, const std::vector<ImportedSpectrum>& pieces) {
  ASSERT_EQ(pieces.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    const std::string difference = ItemDifference(whole[i], pieces[i]);
    EXPECT_EQ(difference, "") << "item " << i + 1 << " (" << whole[i].name << ", line " << whole[i].line << ")";
    if (!difference.empty()) return;
  }
}

// Records that end in every way a record can: at a blank line, at the next Name line with no
// blank line, short of their declared peaks, with text and binary bytes between records, with
// a Name line too long to read, in CR LF lines after a byte-order mark, in Windows-1252, and
// at the end of the file without a line end.
std::string AwkwardRecords() {
  std::string text = "\xEF\xBB\xBFName: First\r\nNum Peaks: 2\r\n10 100\r\n20 50\r\n\r\n";
  text += "a stray line between records\n";
  text += "Name: Second\nComments: Name: not a record of its own\nNum Peaks: 1\n30 10\n";
  text += "  name : Third\nNum Peaks: 3\n40 1\n50 2\n";
  text += "NAME: Fourth caf\xE9\nNum Peaks: 1\n60 1\n\n";
  text += "\x01\x02 bytes no text has\n\n";
  text += "Name: " + std::string(300 * 1024, 'x') + "\nNum Peaks: 1\n70 1\n";
  text += "Name: Fifth\nNum Peaks: 2\n80 1\n90 1 \"an annotation\"\n\n\n";
  text += "Name: Last\nNum Peaks: 1\n100 1";
  return text;
}

TEST(MspPieces, PiecesReadApartGiveTheItemsOfTheFileReadWhole) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "awkward.msp";
  testing_support::WriteTextFile(file, AwkwardRecords());
  const std::vector<ImportedSpectrum> whole = ReadFile(file);
  ASSERT_EQ(whole.size(), 7u);
  EXPECT_EQ(whole[2].problem, "the record ends after 2 of 3 declared peaks");  // Third
  // The binary line, with the long Name line after it, is an item of its own.
  EXPECT_EQ(whole[4].problem, "line 19 holds binary data outside any record");
  EXPECT_EQ(whole[5].name, "Fifth");
  // From one record a piece up to the whole file in one piece.
  for (const uint64_t bytes : {1, 7, 60, 200, 4096, 1 << 20}) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes a piece");
    const PiecesRead read = ReadInPieces(file, bytes);
    ExpectSameItems(whole, read.items);
    if (bytes == 1) {
      EXPECT_EQ(read.pieces, 6u);  // a record each, the binary line with the record before it
    } else if (bytes == 1 << 20) {
      EXPECT_EQ(read.pieces, 1u);
    }
  }
}

TEST(MspPieces, MassbankRecordsReadInPiecesAreTheRecordsReadWhole) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const std::vector<ImportedSpectrum> whole = ReadFile(msp);
  ASSERT_GT(whole.size(), 1000u);
  const PiecesRead read = ReadInPieces(msp, 4096);
  EXPECT_GT(read.pieces, std::filesystem::file_size(msp) / 4096 / 2);
  ExpectSameItems(whole, read.items);
}

TEST(MspPieces, TextThatCannotBeCutIsRefused) {
  testing_support::TempDir dir;
  const auto utf16 = dir.path() / "utf16.msp";
  testing_support::WriteTextFile(utf16, std::string("\xFF\xFEN\0a\0m\0e\0:\0 \0x\0\n\0", 20));
  std::string error;
  EXPECT_EQ(MspPieces::Open(utf16, &error), nullptr);
  EXPECT_EQ(error, "not plain eight-bit text");
  EXPECT_EQ(MspPieces::Open(dir.path() / "missing.msp", &error), nullptr);
  EXPECT_NE(error, "");

  // An empty file has no pieces.
  const auto empty = dir.path() / "empty.msp";
  testing_support::WriteTextFile(empty, "");
  auto pieces = MspPieces::Open(empty, &error);
  ASSERT_TRUE(pieces) << error;
  MspPieces::Piece piece;
  EXPECT_FALSE(pieces->Next(4096, &piece));
  EXPECT_FALSE(pieces->failed());
}

}  // namespace
}  // namespace formats
