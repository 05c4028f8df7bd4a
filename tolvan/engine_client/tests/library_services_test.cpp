/*
 * Checks the cutting of a text into lines and the finding of the tandem tree file beside its
 * library.
 */
#include "tolvan/engine_client/library_services.h"

#include <gtest/gtest.h>

#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

// An empty text gives no pieces, whereas a lone line end gives one empty piece.
TEST(SplitLines, PiecesBetweenLineEnds) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},  // no empty last piece
      {"one\r\ntwo", {"one", "two"}},
      {"one\r\n\r\ntwo\r\n", {"one", "", "two"}},
      {"\r\n", {""}},
      {"a\nb\rc\r\n", {"a\nb\rc"}},  // only the pair ends a line
      {"$:28\r\n$:29 s=1\r\n", {"$:28", "$:29 s=1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

// Without the KESP_MSMS library the answer is an empty path, not a bare file name.
TEST(MsmsTreeFilePath, FromTheTandemLibraryFolder) {
  LibraryList list;
  list.AddLibrary("/libs/baseref", "baseref", kLibraryKindMain);
  EXPECT_EQ(GetMsmsTreeFilePath(list), "");
  list.AddLibrary("/libs/KESP_MSMS", "KESP_MSMS", kLibraryKindUser);
  EXPECT_EQ(GetMsmsTreeFilePath(list), "/libs/KESP_MSMS/tree.txt");
}

}  // namespace

}  // namespace tolvan
