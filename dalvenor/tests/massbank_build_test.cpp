// The databases of real libraries through the real engine: the main library made from
// MassBank's EI SD file and a small user library beside it, offered, built and marked; the
// structure similarity and homolog searches then find the library's own structures; a
// process killed in the middle of a build leaves the earlier databases in use.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/formats/spectrum_file_reader.h"
#include "common/structure_record.h"
#include "corvash/library_discovery.h"
#include "dalvenor/database_build.h"
#include "dalvenor/library_list.h"
#include "platform/files.h"
#include "dalvenor/tests/test_libraries.h"
#include "platform/testing/test_support.h"
#include "yarbel/yarbel.h"

namespace dalvenor {
namespace {

namespace fs = std::filesystem;
using dalvenor_test::CallEngine;
using dalvenor_test::FirstRecords;
using dalvenor_test::MakeLibrary;
using dalvenor_test::ReadAll;

// Prepares a structure in place for the descriptors, as the builder and Tolvan's queries do
// (the engine must be open).
bool PrepareForDescriptors(StructureRecord* structure) {
  EngineRequest r;
  std::memset(&r, 0, sizeof r);
  r.structure = structure;
  r.option = 6;
  r.code = ENGINE_PROCESS_STRUCTURE;
  return EngineCall(&r, r.code) == 0;
}

// How many of the structures of an SD file a u-vector database takes when they are added
// straight from the file, prepared by the engine but without the library in between; and
// the number of the first record named `name` (from 0), -1 when none is.
int32_t DirectlyDescribed(const fs::path& sd, const std::string& name = "", int32_t* named = nullptr) {
  testing_support::TempDir scratch;
  UVectorDbHandle* u = CreateUDbase(0, nullptr, (scratch / "b").c_str(), (scratch / "i").c_str());
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sd, &error);
  formats::ImportedSpectrum s;
  if (named) *named = -1;
  for (int32_t id = 1; reader && u && reader->Next(s); ++id) {
    if (named && *named < 0 && s.name == name) *named = id - 1;
    if (s.structure && PrepareForDescriptors(&*s.structure)) AddUvector(u, id, &*s.structure);
  }
  return CloseUDbase(u);
}

// How many temporary files of `file` (platform::TemporaryFileName) lie beside it.
int TemporaryFilesOf(const fs::path& file) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    n += platform::IsTemporaryFileOf(e.path().filename().string(), file.filename().string()) ? 1 : 0;
  return n;
}

// One library folder, made once for the whole program: BASEREF from ei.sdf and "Mine"
// from its first 30 records.
struct Libraries {
  testing_support::TempDir dir;
  fs::path folder = dir / "libs";
  std::string error;
  bool made = false;
};

Libraries* Shared() {
  static Libraries* libraries = [] {
    auto* l = new Libraries;
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) return l;
    testing_support::WriteTextFile(l->dir / "first.sdf", FirstRecords(ReadAll(*sdf), 30));
    l->made = MakeLibrary(l->folder / "BASEREF", tolvan32::LibraryKind::kMain, *sdf, &l->error) &&
              MakeLibrary(l->folder / "Mine", tolvan32::LibraryKind::kUser, l->dir / "first.sdf", &l->error);
    return l;
  }();
  return libraries;
}

class MassbankBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::MassbankFile("ei.sdf")) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    libraries_ = Shared();
    ASSERT_TRUE(libraries_->made) << libraries_->error;
    ASSERT_EQ(EngineCallCodeOnly(ENGINE_OPEN), 0);
  }
  void TearDown() override { EngineCallCodeOnly(ENGINE_CLOSE); }

  LibraryOffer Offer() {
    std::vector<DiscoveredEntry> entries;
    for (const auto& d : corvash::DiscoverLibraries(libraries_->folder, nullptr))
      entries.push_back({d.name, d.path, d.status, static_cast<int>(d.kind)});
    return OfferLibraries(CallEngine, entries);
  }

  // The prepared structure of one record, read as the builder reads it.
  bool PreparedStructure(const std::string& path, int32_t id, StructureRecord* out) {
    IdRange range;
    if (!ReadLibraryIdRange(CallEngine, path, &range)) return false;
    EngineRequest r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.text, sizeof r.text, "%d", id);
    r.code = ENGINE_SELECT_RECORD;
    if (EngineCall(&r, r.code) != 0) return false;
    std::memset(&r, 0, sizeof r);
    std::memset(out, 0, sizeof *out);
    r.structure = out;
    r.code = ENGINE_READ_STRUCTURE;
    if (EngineCall(&r, r.code) != 0) return false;
    return PrepareForDescriptors(out);
  }

  Libraries* libraries_ = nullptr;
};

TEST_F(MassbankBuildTest, BuildsTheMainAndAUserLibraryWhoseSearchesFindTheirStructures) {
  LibraryOffer offer = Offer();
  ASSERT_EQ(offer.libraries.size(), 2u);
  LibraryToBuild main = offer.libraries[0].library;
  main.weightsFile = WeightsFileOf(libraries_->folder.string());
  const LibraryToBuild mine = offer.libraries[1].library;
  EXPECT_EQ(main.name, "BASEREF");
  EXPECT_TRUE(main.mainLibrary);
  EXPECT_EQ(mine.name, "Mine");
  EXPECT_EQ(offer.referencePath, main.path);

  const fs::path logPath = libraries_->dir / "build.log";
  {
    std::FILE* log = std::fopen(logPath.c_str(), "wt");
    ASSERT_NE(log, nullptr);
    BuildSelectedLibraries(CallEngine, offer.referencePath, {main, mine}, nullptr, log);
    std::fclose(log);
  }
  const int32_t mainCount = GetNumberUVectors((fs::path(main.path) / "Cmb_U_base.sdb").c_str());
  const int32_t mineCount = GetNumberUVectors((fs::path(mine.path) / "Cmb_U_base.sdb").c_str());
  // Through the library and the engine's commands, every structure that Yarbel takes from
  // the SD file itself once prepared (it refuses salts and single atoms); nitro compounds,
  // drawn with separated charges there, among them.
  int32_t nitrobenzene = -1;
  EXPECT_EQ(mainCount, DirectlyDescribed(*testing_support::MassbankFile("ei.sdf"), "NITROBENZENE", &nitrobenzene));
  ASSERT_GE(nitrobenzene, 0);
  EXPECT_GT(mainCount, 11500);
  EXPECT_EQ(mineCount, DirectlyDescribed(libraries_->dir / "first.sdf"));
  EXPECT_GT(mineCount, 20);
  EXPECT_EQ(ReadAll(logPath), "baseref   " + std::to_string(mainCount) + " structures done\nmine   " +
                                  std::to_string(mineCount) + " structures done\n");
  EXPECT_EQ(GetNumberHVectors((fs::path(main.path) / "Hmlg_base.sdb").c_str()), mainCount);

  offer = Offer();
  ASSERT_EQ(offer.libraries.size(), 2u);
  EXPECT_TRUE(offer.libraries[0].library.upToDate);
  EXPECT_TRUE(offer.libraries[1].library.upToDate);
  // The library test now finds the structure databases of the main library.
  std::string testLog;
  corvash::TestLibraryFolder("BASEREF", corvash::kMainLibrary, main.path, &testLog);
  for (const char* file : {"CMB_U_BASE.SDB", "CMB_U_INDX.SDB", "EVAL_BASE.SDB", "HMLG_BASE.SDB"})
    EXPECT_EQ(testLog.find(file), std::string::npos) << file;

  // A structure of the library, prepared as Tolvan prepares its queries, finds its own
  // record first in the similarity search and among the homologs.
  IdRange range;
  ASSERT_TRUE(ReadLibraryIdRange(CallEngine, main.path, &range));
  const std::string base = (fs::path(main.path) / "Cmb_U_base.sdb").string();
  const std::string index = (fs::path(main.path) / "Cmb_U_indx.sdb").string();
  const std::string hash = (fs::path(main.path) / "Hmlg_base.sdb").string();
  const std::string values = (fs::path(main.path) / "Eval_base.sdb").string();
  // The group weights Tolvan reads beside its libraries come from the main library's totals.
  std::vector<float> weights(310, 0.0f);
  ASSERT_NE(GetWeights(main.weightsFile.c_str(), weights.data()), 0);
  EXPECT_EQ(TemporaryFilesOf(fs::path(main.weightsFile)), 0);
  // Groups found in thousands of structures weigh 1/sqrt(total), well below 0.05.
  EXPECT_LT(*std::min_element(weights.begin(), weights.end()), 0.05f);
  int searched = 0;
  std::vector<int32_t> ids = {range.lowest + nitrobenzene};
  for (int32_t id = range.lowest + 17; id <= range.highest && ids.size() < 6; id += 2003) ids.push_back(id);
  for (const int32_t id : ids) {
    StructureRecord query;
    if (!PreparedStructure(main.path, id, &query)) continue;
    ++searched;
    SCOPED_TRACE(id);
    std::vector<StructureHit> hits(50);
    SimilarityQuery similar{0, 0, 50, 0, 0, hits.data()};
    const int32_t found =
        GetSpaceGroupID(0, 310, weights.data(), base.c_str(), index.c_str(), &query, nullptr, 0, 0, 100, &similar);
    ASSERT_GT(found, 0);
    bool self = false;
    for (int32_t i = 0; i < found; ++i) self = self || (hits[i].identifier == id && hits[i].similarity > 0.999f);
    EXPECT_TRUE(self);
    std::vector<StructureHit> homologs(50);
    HomologQuery homologQuery{50, homologs.data()};
    const int32_t h = GetHomologID(hash.c_str(), values.c_str(), &query, nullptr, 0, 0, 100, &homologQuery);
    bool homologSelf = false;
    for (int32_t i = 0; i < h; ++i) homologSelf = homologSelf || homologs[i].identifier == id;
    EXPECT_TRUE(homologSelf);
  }
  EXPECT_EQ(searched, 6);
}

// A build killed in the middle leaves the earlier databases as they were (still up to date
// for the library), and only temporary files behind, which the next build replaces.
TEST_F(MassbankBuildTest, KilledBuildLeavesTheEarlierDatabasesInUse) {
  LibraryOffer offer = Offer();
  ASSERT_EQ(offer.libraries.size(), 2u);
  const LibraryToBuild mine = offer.libraries[1].library;
  BuildSelectedLibraries(CallEngine, offer.referencePath, {mine}, nullptr, nullptr);
  ASSERT_TRUE(DatabasesUpToDate(mine));
  std::vector<std::string> before;
  for (const std::string& name : DatabaseFileNames()) before.push_back(ReadAll(fs::path(mine.path) / name));

  // Dies the way a killed process does: no clean-up, no return.
  class DyingProgress final : public BuildProgress {
   public:
    void SetLine(const std::string&) override {}
    void SetPosition(int) override {}
    bool Cancelled() override {
      if (++calls == 20) _exit(7);
      return false;
    }
    int calls = 0;
  };
  const int status = testing_support::RunInChildProcess([&] {
    DyingProgress dying;
    BuildSelectedLibraries(CallEngine, offer.referencePath, {mine}, &dying, nullptr);
    return 0;
  });
  ASSERT_EQ(status, 7);
  const fs::path base = fs::path(mine.path) / "Cmb_U_base.sdb";
  EXPECT_EQ(TemporaryFilesOf(base), 1);
  EXPECT_TRUE(DatabasesUpToDate(mine));
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(ReadAll(fs::path(mine.path) / DatabaseFileNames()[i]), before[i]) << DatabaseFileNames()[i];

  BuildSelectedLibraries(CallEngine, offer.referencePath, {mine}, nullptr, nullptr);
  EXPECT_TRUE(DatabasesUpToDate(mine));
  EXPECT_EQ(TemporaryFilesOf(base), 0) << "the killed build's files are gone";
  EXPECT_EQ(ReadAll(base), before[0]);  // the same records again
}

}  // namespace
}  // namespace dalvenor
