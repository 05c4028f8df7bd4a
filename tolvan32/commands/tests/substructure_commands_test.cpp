// The substructure files of a main library built from MassBank's SD file, and the
// substructure scores of real spectra's hits: a compound with a phenyl group scores higher
// for it than one without.

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tolvan32/commands/tests/engine_fixture.h"
#include "tolvan32/index/substructure_table.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"
#include "tolvan32/tools/substructure_files.h"

namespace tolvan32::testing {
namespace {

class SubstructureTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    const auto sdf = ::testing_support::MassbankFile("ei.sdf");
    if (!sdf) return;
    dir_ = new ::testing_support::TempDir;
    std::string error;
    auto target = LibraryTarget::Create(dir_->path() / "ei", LibraryKind::kMain, &error);
    ASSERT_TRUE(target) << error;
    LibraryBuild build(*target);
    ASSERT_TRUE(build.AddFile(*sdf, &error)) << error;
    ASSERT_TRUE(target->Finish(nullptr, &error)) << error;
    target.reset();
    ASSERT_EQ(WriteSubstructureFiles(dir_->path() / "ei", &error), kEngineOk) << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    EngineTest::SetUp();
    if (!dir_) GTEST_SKIP() << "public structures not found: ei.sdf (../shared/data/massbank)";
    ASSERT_EQ(Register({dir_->path() / "ei"}), kEngineOk);
  }

  // The identifier of the first spectrum of that name (through the names list).
  int32_t IdOf(const std::string& name) {
    std::vector<char> names(180, 0);
    int32_t id = 0, place = 0;
    Request r(ENGINE_NAMES_PAGE_FROM_TEXT);
    r.At(0, kSelectionKindMain);
    std::strcpy(r.r.text, name.c_str());
    r.r.option = 1;
    r.r.slotSize = 180;
    r.r.maxHits = 1;
    r.r.textBuffer = names.data();
    r.r.values1 = &id;
    r.r.values2 = &place;
    EXPECT_EQ(r.Call(), kEngineOk);
    EXPECT_EQ(std::string(names.data()), name);
    return id;
  }

  // The substructure values of the spectrum's best ten hits other than itself.
  std::vector<int32_t> ScoresOf(const std::string& name) {
    const int32_t id = IdOf(name);
    Record query;
    EXPECT_EQ(Read(0, id, *query), kEngineOk);
    std::vector<EngineHit> hits(100);
    std::vector<int32_t> match(100), reverse(100), probability(100);
    Request search(ENGINE_SEARCH_SPECTRUM);
    search.At(0, kSelectionKindMain);
    search.r.record = query.rec.get();
    search.r.searchType = 1;
    search.r.minAbundance = 1;
    search.r.hits = hits.data();
    search.r.hitCapacity = 100;
    search.r.maxHits = 11;
    search.r.values1 = match.data();
    search.r.values2 = probability.data();
    search.r.values3 = reverse.data();
    EXPECT_EQ(search.Call(), kEngineOk);
    std::vector<EngineHit> others;
    std::vector<int32_t> otherMatch;
    for (int32_t i = 0; i < search.r.hitCount; ++i) {
      if (hits[static_cast<size_t>(i)].id == id) continue;  // the query itself is left out
      others.push_back(hits[static_cast<size_t>(i)]);
      otherMatch.push_back(match[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(others.empty());
    EngineAnalysisResult analysis{};
    Request scores(ENGINE_SUBSTRUCTURE_SCORES);
    scores.r.record = query.rec.get();
    scores.r.hits = others.data();
    scores.r.hitCount = static_cast<int32_t>(others.size());
    scores.r.values1 = otherMatch.data();
    scores.r.aux = otherMatch.data();
    scores.r.analysis = &analysis;
    EXPECT_EQ(scores.Call(), kEngineOk);
    return {std::begin(analysis.substructureValues), std::end(analysis.substructureValues)};
  }

  static ::testing_support::TempDir* dir_;
};
::testing_support::TempDir* SubstructureTest::dir_ = nullptr;

TEST_F(SubstructureTest, TheListIsMadeOfTheLibrarysOwnStructures) {
  std::ifstream info(dir_->path() / "ei" / "SUBINFO");
  std::vector<std::string> lines;
  for (std::string line; std::getline(info, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 20u);
  EXPECT_LE(lines.size(), kMaxSubstructures);
  EXPECT_EQ(lines[0].rfind("C6H5- ", 0), 0u) << lines[0];
  for (const auto& l : lines) {
    EXPECT_LE(l.size(), 128u) << l;  // 127 and the carriage return
    EXPECT_NE(l.find(' '), std::string::npos) << l;
  }
  // Every file of the four is there and they fit the library; none is a bare marker.
  for (const char* file : {"BINSUB", "FITS", "SUBSUM"})
    EXPECT_GT(std::filesystem::file_size(dir_->path() / "ei" / file), 100u) << file;
}

TEST_F(SubstructureTest, APhenylCompoundScoresHigherForPhenylThanOneWithout) {
  for (const char* withPhenyl : {"ETHYLBENZENE", "BENZOPHENONE"}) {
    for (const char* without : {"CYCLOHEXANONE", "CYCLOHEXANOL"}) {
      const int32_t yes = ScoresOf(withPhenyl)[0], no = ScoresOf(without)[0];
      EXPECT_GT(yes, 500) << withPhenyl;
      EXPECT_LT(no, 500) << without;
      EXPECT_GT(yes, no) << withPhenyl << " against " << without;
    }
  }
}

TEST_F(SubstructureTest, ScoresNeedHitsAndAResultBlock) {
  EngineAnalysisResult analysis{};
  EngineHit hit{1, 0, 0};
  int32_t match = 900;
  Request noHits(ENGINE_SUBSTRUCTURE_SCORES);
  noHits.r.analysis = &analysis;
  EXPECT_EQ(noHits.Call(), kEngineBadArgument);
  Request noBlock(ENGINE_SUBSTRUCTURE_SCORES);
  noBlock.r.hits = &hit;
  noBlock.r.hitCount = 1;
  noBlock.r.values1 = &match;
  EXPECT_EQ(noBlock.Call(), kEngineBadArgument);
  Request beyond(ENGINE_SUBSTRUCTURE_SCORES);
  beyond.r.analysis = &analysis;
  beyond.r.hits = &hit;
  beyond.r.hitCount = 1 << 30;
  beyond.r.values1 = &match;
  EXPECT_EQ(beyond.Call(), kEngineBadArgument);
  // A hit of no library with substructure files gives nothing to score.
  Request elsewhere(ENGINE_SUBSTRUCTURE_SCORES);
  EngineHit unknown{999999, 0, 0};
  elsewhere.r.analysis = &analysis;
  elsewhere.r.hits = &unknown;
  elsewhere.r.hitCount = 1;
  elsewhere.r.values1 = &match;
  EXPECT_EQ(elsewhere.Call(), kEngineNotFound);
  for (int32_t v : analysis.substructureValues) ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace tolvan32::testing
