/*
 * Checks the texts made from a hit list: the result block that is also appended to a log file, the
 * two-line summary of one hit, and the short score caption of a row. MakeHitList builds a CHitsCB
 * from a few real records over FakeHitServices; the tests then change the list's public fields and
 * compare the text, whole or in part. Because hits are hidden or cleared directly, the row count
 * has to be set again by hand after it.
 */
#include "tolvan/search_windows/hit_list_text.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/shared_folder.h"
#include "platform/testing/test_support.h"
#include "tolvan/search_windows/tests/hit_list_test_lists.h"

namespace tolvan {

namespace {

class HitListTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MASSBANK_SPECTRA();
    options.searchType = kAlgorithmIdent;
    options.hitsToPrint = 5;
  }

  // Three hits of real records (1-NITROPYRENE, 2,5-DICHLOROPHENOL, 2,6-DICHLOROPHENOL)
  // with RI and "Match no RI" scores; the second is hidden.
  void MakeFixture() {
    // The match of 1000 lies above the 999 that the texts show, 8123 stands for 81.23 percent, and
    // -1 means no probability. The extra scores of a hit follow the order of the columns, RI
    // first. The ids 101 to 103 only place the spectra in the services; the Id printed is the
    // spectrum's own IdNumber.
    MakeHitList(list, services, kSearchLibrarySpectrum,
                {{0, FakeHitServices::kMain, 101, {1000, 934, 8123, 0, {1502.f, 905.f}}},
                 {1, FakeHitServices::kReplicate, 102, {850, 800, 1200, 0, {0.f, 850.f}}},
                 {2, FakeHitServices::kUser, 103, {700, 650, -1, 0, {0.f, 700.f}}}},
                options, {{23, "RI"}, {22, "Match no RI"}});
    // Hidden after the list was built, so the rows must be counted again. The third record then
    // becomes the second visible hit and is printed as "Hit 2".
    list.hits[1]->hidden = true;
    list.rows = CountVisibleRows(list.hits);
    Spectrum query = Ei(3);
    query.Name = "Chlorophénol query";
    list.query = NewSpectrumCopy(query);
    list.inLibraryFactor = 12;
  }

  SearchOptions options;
  FakeHitServices services;
  CHitsCB list{kSearchLibrarySpectrum};
};

TEST_F(HitListTextTest, ResultBlockIsByteExact) {
  MakeFixture();
  // Set after the list was built: the block can show 5522-43-0 only if WriteResult takes the
  // number from the services' spectrum while writing. The last digit is the check digit, the two
  // before it the middle group.
  services.At(list.hits[0]->locators[0]).CasNumber = 5522430;
  std::string block;
  ASSERT_TRUE(list.WriteResult(block, false, services));
  // The name is padded to 60 characters after the 9 of "Unknown: ", so this name of 18 characters
  // gets 42 spaces. MF_no_RI is written before RI although the columns hold them the other way
  // round.
  const std::string expected =
      "Unknown: Chloroph\xE9nol query                                          Compound in Library Factor = 12\r\n"
      "Hit 1  : <<1-NITROPYRENE>>;<<C16H9NO2>>; MF: 999; RMF: 934; Prob: 81.23; CAS:5522-43-0; Mw: 247; "
      "Lib: <<mainref>>; Id: 1; MF_no_RI: 905; RI: 1502.\r\n"
      "Hit 2  : <<2,6-DICHLOROPHENOL>>;<<C6H4Cl2O>>; MF: 700; RMF: 650; Prob: -1.00; CAS:; Mw: 162; "
      "Lib: <<userlib>>; Id: 3; MF_no_RI: 700; RI: 0.\r\n";
  EXPECT_EQ(block, expected);

  // The log form converts the library names through the engine; the query's name, held in
  // memory as written, is not a library's and stays as it is.
  std::string log;
  ASSERT_TRUE(list.WriteResult(log, true, services));
  EXPECT_EQ(log.substr(0, 31), "Unknown: Chloroph\xE9nol query    ");
  // The fake services mark a converted name with braces, which shows that the conversion was
  // called for it.
  EXPECT_NE(log.find("Hit 1  : <<{1-NITROPYRENE}>>;"), std::string::npos);

  // Appended to the log file, blocks follow each other.
  testing_support::TempDir dir;
  const std::string path = (dir / "DUROVOR.TXT").string();
  ASSERT_TRUE(platform::AppendToOwnFile(path, block));
  ASSERT_TRUE(platform::AppendToOwnFile(path, block));
  // Equality with the doubled block also proves that the second write neither truncates the file
  // nor changes the CR LF line ends.
  EXPECT_EQ(platform::ReadWholeFile(path), block + block);
}

TEST_F(HitListTextTest, ResultBlockVariants) {
  MakeFixture();
  // The factor is written for sub-types 0 and 1 and becomes N/A for sub-type 2, a reverse search
  // or a deleted library. The hit lines number the smaller of hitsToPrint and the two visible
  // hits, so 5 gives 2 and 0 gives none.
  struct Case {
    int32_t subType;
    bool reverse;
    int32_t hitsToPrint;
    const char* factor;
    size_t hitLines;
    bool libraryGone = false;  // a library searched was deleted since: the factor is stale
  } cases[] = {{1, false, 5, "12", 2},  {1, true, 5, "N/A", 2}, {0, false, 1, "12", 1},
               {2, false, 5, "N/A", 2}, {1, false, 0, "12", 0}, {1, false, 5, "N/A", 2, true}};
  for (const Case& c : cases) {
    list.librariesGone = c.libraryGone ? std::vector<std::string>{"zlib"} : std::vector<std::string>{};
    list.libraryOptions.searchType = c.subType;
    list.libraryOptions.reverse = c.reverse;
    list.libraryOptions.hitsToPrint = c.hitsToPrint;
    std::string block;
    ASSERT_TRUE(list.WriteResult(block, false, services));
    EXPECT_NE(block.find(std::string("Compound in Library Factor = ") + c.factor + "\r\n"), std::string::npos)
        << block;
    size_t lines = 0;
    // The "Unknown" line ends in CR LF, so the first hit line is matched like the later ones.
    for (size_t at = block.find("\r\nHit "); at != std::string::npos; at = block.find("\r\nHit ", at + 1)) ++lines;
    EXPECT_EQ(lines, c.hitLines) << c.subType << " " << c.hitsToPrint;
  }
  // The last case left "zlib" here, which would turn the factor below into N/A.
  list.librariesGone.clear();

  // Names of 59, 60 and 70 characters: the factor starts at column 69 while the name fits,
  // and is never joined to the name.
  for (const size_t length : {59u, 60u, 70u}) {
    Spectrum longName = Ei(3);
    longName.Name = std::string(length, 'N');
    list.query = NewSpectrumCopy(longName);
    std::string block;
    ASSERT_TRUE(list.WriteResult(block, false, services));
    const std::string first = block.substr(0, block.find("\r\n"));
    // 59 characters get 60 - 59 = 1 space. From 60 on the single space is a minimum, and the
    // factor moves right, to offset 70 for 60 characters and 80 for 70.
    const std::string expected = "Unknown: " + std::string(length, 'N') + std::string(length < 60 ? 60 - length : 1, ' ') +
                                 "Compound in Library Factor = 12";
    EXPECT_EQ(first, expected) << length;
  }

  // No hits: one line; a long name is written whole.
  list.hits.clear();
  list.rows = 0;
  Spectrum query;
  query.Name = std::string(70, 'X');
  list.query = NewSpectrumCopy(query);
  std::string block;
  ASSERT_TRUE(list.WriteResult(block, false, services));
  EXPECT_EQ(block, "Unknown: " + std::string(70, 'X') + " *No Hits found*\r\n");

  CHitsCB other(kSearchCas);
  EXPECT_FALSE(other.WriteResult(block, false, services));
}

TEST_F(HitListTextTest, StructureSearchLinesUseDotProductAndDistance) {
  // The two scores that a library search prints as MF and RMF appear here as DP and DIST. Without
  // a score column for it, RI is still written, as 0.
  MakeHitList(list, services, kSearchStructureSimilarity, {{4, FakeHitServices::kMain, 7, {850, 120, 0, 0, {}}}},
              options);
  std::string block;
  ASSERT_TRUE(list.WriteResult(block, false, services));
  EXPECT_NE(block.find(";<<" + Ei(4).Formula + ">>; DP: 850; DIST: 120; Prob: 0.00; CAS:; Mw: " +
                       std::to_string(Ei(4).NominalMW) + "; Lib: <<mainref>>; Id: " + std::to_string(Ei(4).IdNumber) + "; RI: 0.\r\n"),
            std::string::npos)
      << block;
}

TEST_F(HitListTextTest, HitSummaries) {
  MakeFixture();
  list.hits[0]->compounds[0].compoundKey = 71432;
  // The summary takes the CAS number from the compound's key in the list, not from the spectrum.
  // It shows 8123 with one decimal, as 81.2%.
  EXPECT_EQ(list.FormatHitSummary(0, services),
            "Hit 1 : 1-NITROPYRENE\nC16H9NO2; MF: 999; RMF: 934; Prob 81.2%; CAS: 71-43-2; Lib: mainref; ID: 1.");
  // The argument counts visible hits, so 1 means the third record. Its missing CAS number and its
  // probability of -1 are left out, where the result block writes "CAS:;" and "-1.00".
  EXPECT_EQ(list.FormatHitSummary(1, services),
            "Hit 2 : 2,6-DICHLOROPHENOL\nC6H4Cl2O; MF: 700; RMF: 650; Lib: userlib; ID: 3.");
  // Below 10 percent a second decimal is kept: 999 becomes 9.99%.
  list.hits[0]->probability = 999;
  EXPECT_NE(list.FormatHitSummary(0, services).find("; Prob 9.99%; CAS"), std::string::npos);
  EXPECT_EQ(list.FormatHitSummary(2, services), "");

  EXPECT_EQ(FormatHitSummaryText(list.hits, 0, kSearchStructureSimilarity, services),
            "Hit 1 : 1-NITROPYRENE\nC16H9NO2; DP: 999; DIST: 934; CAS: 71-43-2; Lib: mainref; ID: 1.");
  EXPECT_EQ(FormatHitSummaryText(list.hits, 0, kSearchCas, services),
            "Hit 1 : 1-NITROPYRENE\n CAS: 71-43-2; Lib: mainref; ID: 1.");
}

TEST_F(HitListTextTest, ScoreCaptions) {
  MakeHitList(list, services, kSearchLibrarySpectrum, {{0, FakeHitServices::kMain, 1, {912, 934, 812, 0, {1502.f}}}},
              options, {{23, "RI"}});
  list.OpenAllReplicates();
  // The match comes first whatever columns are asked for; the others follow with a letter or name
  // as suffix. With no columns its trailing space remains.
  EXPECT_EQ(list.GetScoreLabel(0, {5, 8, 23}), "912 934R 8.12P 1502RI");
  EXPECT_EQ(list.GetScoreLabel(0, {}), "912 ");
  list.libraryOptions.reverse = true;
  // A reverse search drops the probability, even when column 8 is asked for.
  EXPECT_EQ(list.GetScoreLabel(0, {5, 8, 23}), "912 934R 1502RI");
  list.libraryOptions.searchType = kAlgorithmMsMs;
  EXPECT_EQ(list.GetScoreLabel(0, {5, 7}), "912 934R");
  EXPECT_EQ(list.GetScoreLabel(1, {5, 8, 23}), "");
  list.searchType = kSearchStructureSimilarity;
  EXPECT_EQ(list.GetScoreLabel(0, {6}), "912 934D");
}

}  // namespace

}  // namespace tolvan
