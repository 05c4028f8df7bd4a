// The substructure files and the structure-similarity databases of a main library that the
// library builder makes from MassBank's SD file, and the substructure scores of real
// spectra's hits: a compound with a phenyl group scores higher for it than one without.

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "common/formats/spectrum_file_reader.h"
#include "corvash/corvash_library_info.h"
#include "corvash/library_discovery.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/commands/tests/engine_fixture.h"
#include "tolvan32/index/library.h"
#include "tolvan32/index/substructure_spectra.h"
#include "tolvan32/index/substructure_table.h"
#include "tolvan32/store/packed_mass.h"
#include "tolvan32/testing/child_process.h"
#include "yarbel/yarbel.h"

namespace tolvan32::testing {
namespace {

// The six substructure files, the structure-similarity databases, and the retention-index
// database of measured indices with their literature references, which is reference data
// installed into a main library, not made from its spectra.
constexpr const char* kSubstructureFiles[] = {"BINSUB", "FITS", "SUBINFO", "SUBSUM", "SUBTYPES.DAT", "SUBBIN.IN6"};
constexpr const char* kStructureDatabaseFiles[] = {"CMB_U_BASE.SDB", "CMB_U_INDX.SDB", "EVAL_BASE.SDB", "HMLG_BASE.SDB"};
constexpr const char* kRetentionIndexFiles[] = {"RI.DAT", "RI.IDX", "RIREF.DAT", "RIREF.IDX"};

// The library test's warnings: the files it names as missing.
std::vector<std::string> MissedFiles(const std::filesystem::path& folder) {
  std::string log;
  corvash::TestLibraryFolder("BASEREF", corvash::kMainLibrary, folder.string(), &log);
  std::vector<std::string> missed;
  const std::string mark = "file is missed: ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t from = at + mark.size(), to = log.find(',', from);
    missed.push_back(std::filesystem::path(log.substr(from, to - from)).filename().string());
  }
  return missed;
}

// How many structures of an SD file a u-vector database takes straight from the file,
// prepared by the engine but without the library in between (the engine must be open).
int32_t DirectlyDescribed(const std::filesystem::path& sd) {
  ::testing_support::TempDir scratch;
  UVectorDbHandle* u = CreateUDbase(0, nullptr, (scratch.path() / "b").c_str(), (scratch.path() / "i").c_str());
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sd, &error);
  formats::ImportedSpectrum s;
  for (int32_t id = 1; reader && u && reader->Next(s); ++id) {
    if (!s.structure) continue;
    Request prepare(ENGINE_PROCESS_STRUCTURE);  // as the builder prepares them
    prepare.r.structure = &*s.structure;
    prepare.r.option = 6;
    if (prepare.Call() == kEngineOk) AddUvector(u, id, &*s.structure);
  }
  return CloseUDbase(u);
}

class SubstructureTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    const auto sdf = ::testing_support::MassbankFile("ei.sdf");
    if (!sdf) return;
    dir_ = new ::testing_support::TempDir;
    const pid_t pid = StartChild({TOLVAN_LIBBUILD_PATH, "--kind", "main", Folder().string(), sdf->string()}, dir_->path());
    build_ = new ChildRun(FinishChild(pid, dir_->path()));
  }
  static void TearDownTestSuite() {
    delete build_;
    delete dir_;
    build_ = nullptr;
    dir_ = nullptr;
  }
  static std::filesystem::path Folder() { return dir_->path() / "BASEREF"; }
  void SetUp() override {
    EngineTest::SetUp();
    if (!dir_) SKIP_OR_FAIL_WITHOUT_DATA("ei.sdf");
    ASSERT_EQ(build_->status, 0) << build_->out << build_->err;
    ASSERT_EQ(Register({Folder()}), kEngineOk);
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
  static ChildRun* build_;
};
::testing_support::TempDir* SubstructureTest::dir_ = nullptr;
ChildRun* SubstructureTest::build_ = nullptr;

TEST_F(SubstructureTest, TheListIsMadeOfTheLibrarysOwnStructures) {
  std::ifstream info(Folder() / "SUBINFO");
  std::vector<std::string> lines;
  for (std::string line; std::getline(info, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 20u);
  EXPECT_LE(lines.size(), kMaxSubstructures);
  EXPECT_EQ(lines[0].rfind("C6H5- ", 0), 0u) << lines[0];
  for (const auto& l : lines) {
    EXPECT_LE(l.size(), 128u) << l;  // 127 and the carriage return
    EXPECT_NE(l.find(' '), std::string::npos) << l;
  }
  // Every file is there and none is a bare marker.
  for (const char* file : kSubstructureFiles) EXPECT_GT(std::filesystem::file_size(Folder() / file), 100u) << file;
}

// The common library's test finds every file of a main library but the retention-index
// reference database.
TEST_F(SubstructureTest, TheLibraryTestMissesOnlyTheRetentionIndexReferenceData) {
  std::string log;
  EXPECT_EQ(corvash::TestLibraryFolder("BASEREF", corvash::kMainLibrary, Folder().string(), &log),
            kLibraryPartial);
  EXPECT_EQ(log.find("error:"), std::string::npos) << log;
  EXPECT_EQ(MissedFiles(Folder()), std::vector<std::string>(std::begin(kRetentionIndexFiles), std::end(kRetentionIndexFiles)))
      << log;
}

// The structure-similarity databases hold every structure of the file that Yarbel takes,
// and the group weights Tolvan reads go beside the library folder.
TEST_F(SubstructureTest, TheStructureDatabasesHoldTheLibrarysStructures) {
  const auto sdf = ::testing_support::MassbankFile("ei.sdf");
  const int32_t expected = DirectlyDescribed(*sdf);
  ASSERT_GT(expected, 10000);
  EXPECT_EQ(GetNumberUVectors((Folder() / "Cmb_U_base.sdb").c_str()), expected);
  EXPECT_EQ(GetNumberHVectors((Folder() / "Hmlg_base.sdb").c_str()), expected);
  EXPECT_NE(build_->out.find("structure-similarity databases written: " + std::to_string(expected) + " structures done"),
            std::string::npos)
      << build_->out;
  std::vector<float> weights(310, 0.0f);
  EXPECT_NE(GetWeights((dir_->path() / "Cmb_Wts.sdb").c_str(), weights.data()), 0);
  EXPECT_GT(*std::max_element(weights.begin(), weights.end()), 0.0f);
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// Without structures, or when told so, the builder makes no structure databases, and the
// library test then names them beside the retention-index files; a folder named with a
// trailing separator gets them, and the weights still go to the folder that holds it.
TEST_F(SubstructureTest, StructureDatabasesOnlyWithStructuresAndUnlessSkipped) {
  const auto msp = ::testing_support::MassbankFile("ei.msp");
  if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  ::testing_support::TempDir dir;
  // The first 40 records of each file.
  const auto firstRecords = [&dir](const std::filesystem::path& from, const char* to, bool sd) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(dir.path() / to, std::ios::binary);
    int records = 0;
    for (std::string line; records < 40 && std::getline(in, line);) {
      out << line << '\n';
      if (sd ? line.rfind("$$$$", 0) == 0 : line.find_first_not_of("\r") == std::string::npos) ++records;
    }
    return dir.path() / to;
  };
  const auto sdf = firstRecords(*::testing_support::MassbankFile("ei.sdf"), "first.sdf", true);
  const auto spectra = firstRecords(*msp, "first.msp", false);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::filesystem::path source;
    const char* folderName;
    bool databases;
  };
  const Case cases[] = {
      {"spectra without structures", {}, spectra, "BASEREF", false},
      {"structures, databases skipped", {"--no-structure-databases"}, sdf, "BASEREF", false},
      {"structures, a trailing separator", {}, sdf, "BASEREF/", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto holder = dir.path() / std::to_string(n++);
    std::vector<std::string> argv{TOLVAN_LIBBUILD_PATH, "--kind", "main"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.push_back(holder.string() + "/" + c.folderName);
    argv.push_back(c.source.string());
    std::filesystem::create_directories(holder);
    const ChildRun run = FinishChild(StartChild(argv, dir.path()), dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("40 stored"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("structure-similarity databases written:") != std::string::npos, c.databases) << run.out;
    EXPECT_EQ(std::filesystem::exists(holder / "Cmb_Wts.sdb"), c.databases);
    EXPECT_FALSE(std::filesystem::exists(holder / "BASEREF" / "Cmb_Wts.sdb"));
    std::vector<std::string> expectedMissed;
    if (!c.databases) expectedMissed.assign(std::begin(kStructureDatabaseFiles), std::end(kStructureDatabaseFiles));
    expectedMissed.insert(expectedMissed.end(), std::begin(kRetentionIndexFiles), std::end(kRetentionIndexFiles));
    std::vector<std::string> missed = MissedFiles(holder / "BASEREF");
    // A library of spectra alone has no substructure files either.
    std::erase_if(missed, [](const std::string& f) {
      return std::find(std::begin(kSubstructureFiles), std::end(kSubstructureFiles), f) != std::end(kSubstructureFiles);
    });
    EXPECT_EQ(missed, expectedMissed);
  }
}

// The rows of each substructure, and what their spectra show: benzene rings give C6H5+ (m/z
// 77) far more often than the library's spectra at large.
TEST_F(SubstructureTest, EachSubstructureListsItsRowsAndTheirPeaks) {
  std::unique_ptr<Library> library;
  ASSERT_EQ(Library::Open(Folder(), &library), kEngineOk);
  std::shared_ptr<const LibraryIndex> snapshot;
  ASSERT_EQ(library->Index(&snapshot), kEngineOk);
  std::string why;
  const auto table = SubstructureTable::Open(Folder(), GenerationOf(*snapshot), snapshot->size(), &why);
  ASSERT_TRUE(table) << why;
  const auto spectra = SubstructureSpectra::Open(Folder(), *table, GenerationOf(*snapshot), snapshot->size(), &why);
  ASSERT_TRUE(spectra) << why;

  const auto phenylRows = spectra->RowsHolding(0);
  const auto holds = [&](const std::string& name) {
    const auto row = snapshot->RowOf(IdOf(name));
    return row && std::binary_search(phenylRows.begin(), phenylRows.end(), static_cast<uint32_t>(*row));
  };
  EXPECT_TRUE(holds("ETHYLBENZENE"));
  EXPECT_TRUE(holds("BENZOPHENONE"));
  EXPECT_FALSE(holds("CYCLOHEXANONE"));
  EXPECT_FALSE(holds("CYCLOHEXANOL"));

  // The profile counts what the rows' own spectra hold.
  const auto peaksAt = [&](uint32_t row, int32_t mz) {
    const auto m = snapshot->PeakMz(row);
    const auto a = snapshot->PeakAbundance(row);
    const int32_t base = *std::max_element(a.begin(), a.end());
    for (size_t k = 0; k < m.size(); ++k)
      if (NominalMz(m[k]) == mz && int64_t{a[k]} * 100 >= int64_t{base} * kProfilePeakPercent) return true;
    return false;
  };
  for (const int32_t mz : {77, 91, 105}) {
    const auto counted = std::count_if(phenylRows.begin(), phenylRows.end(), [&](uint32_t r) { return peaksAt(r, mz); });
    EXPECT_EQ(spectra->RowsWithPeak(0, mz), static_cast<uint32_t>(counted)) << mz;
  }
  const double phenylShare = double(spectra->RowsWithPeak(0, 77)) / table->Count(0);
  const double allShare = double(spectra->RowsWithPeak(77)) / table->structures();
  EXPECT_GT(phenylShare, 0.5);
  EXPECT_GT(phenylShare, 2 * allShare);
  EXPECT_EQ(spectra->RowsWithPeak(0, 0), 0u);
  EXPECT_EQ(spectra->RowsWithPeak(0, spectra->highestMz() + 1), 0u);
}

// Files that do not fit the library or each other are refused with the file and the reason.
TEST_F(SubstructureTest, RowsAndProfilesThatDoNotFitAreRefused) {
  std::unique_ptr<Library> library;
  ASSERT_EQ(Library::Open(Folder(), &library), kEngineOk);
  std::shared_ptr<const LibraryIndex> snapshot;
  ASSERT_EQ(library->Index(&snapshot), kEngineOk);
  const uint64_t generation = GenerationOf(*snapshot);
  const auto table = SubstructureTable::Open(Folder(), generation, snapshot->size());
  ASSERT_TRUE(table);
  IndexFile::Status status = IndexFile::Status::kMissing;
  const auto rowsFile = IndexFile::Open(Folder() / "SUBBIN.IN6", kSubstructureRowsTag, int64_t(generation), &status);
  const auto typesFile = IndexFile::Open(Folder() / "SUBTYPES.DAT", kSubstructureTypesTag, int64_t(generation), &status);
  ASSERT_TRUE(rowsFile && typesFile);
  const auto section = [](const IndexFile& f, uint32_t tag) {
    const auto items = f.Section<uint32_t>(tag);
    return std::vector<uint32_t>(items.begin(), items.end());
  };
  struct Parts {
    std::vector<uint32_t> starts, rows, groups, least, peaks, ofAll;
    uint64_t rowsGeneration;
  };
  const Parts original{section(*rowsFile, kSecHolderStart), section(*rowsFile, kSecHolderRow),
                       section(*typesFile, kSecGroup),      section(*typesFile, kSecLeast),
                       section(*typesFile, kSecPeakRows),   section(*typesFile, kSecPeakRowsOfAll), generation};
  // A row that does not hold the phenyl group.
  uint32_t without = 0;
  while (table->HasStructure(without) && table->Holds(without, 0)) ++without;

  struct Case {
    const char* what;
    std::function<void(Parts&)> damage;
    const char* file;
  };
  const Case cases[] = {
      {"a row listed that does not hold it", [&](Parts& p) { p.rows[0] = without; }, "SUBBIN.IN6"},
      {"rows out of order", [](Parts& p) { std::swap(p.rows[0], p.rows[1]); }, "SUBBIN.IN6"},
      {"a row beyond the library", [&](Parts& p) { p.rows[p.starts[1] - 1] = uint32_t(snapshot->size()); }, "SUBBIN.IN6"},
      {"one substructure fewer", [](Parts& p) { p.starts.pop_back(); }, "SUBBIN.IN6"},
      {"another generation", [](Parts& p) { ++p.rowsGeneration; }, "SUBBIN.IN6"},
      {"another list", [](Parts& p) { std::swap(p.groups[1], p.groups[2]); }, "SUBTYPES.DAT"},
      {"another least count", [](Parts& p) { p.least[1] = 2; }, "SUBTYPES.DAT"},
      {"more rows with a peak than hold it", [&](Parts& p) { p.peaks[76] = table->Count(0) + 1; }, "SUBTYPES.DAT"},
      {"a profile cut short", [](Parts& p) { p.peaks.pop_back(); }, "SUBTYPES.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::testing_support::TempDir copy;
    for (const char* file : {"FITS", "BINSUB", "SUBSUM"})
      std::filesystem::copy_file(Folder() / file, copy.path() / file);
    Parts p = original;
    c.damage(p);
    IndexFileWriter rows(kSubstructureRowsTag, p.rowsGeneration);
    rows.Add(kSecHolderStart, p.starts);
    rows.Add(kSecHolderRow, p.rows);
    IndexFileWriter types(kSubstructureTypesTag, generation);
    types.Add(kSecGroup, p.groups);
    types.Add(kSecLeast, p.least);
    types.Add(kSecPeakRows, p.peaks);
    types.Add(kSecPeakRowsOfAll, p.ofAll);
    std::string why;
    ASSERT_TRUE(rows.Write(copy.path() / "SUBBIN.IN6", &why)) << why;
    ASSERT_TRUE(types.Write(copy.path() / "SUBTYPES.DAT", &why)) << why;
    why.clear();
    EXPECT_FALSE(SubstructureSpectra::Open(copy.path(), *table, generation, snapshot->size(), &why));
    EXPECT_EQ(why.rfind(c.file, 0), 0u) << why;
  }
  // The copies unchanged are taken, and a missing file is named.
  ::testing_support::TempDir copy;
  for (const char* file : {"FITS", "BINSUB", "SUBSUM", "SUBBIN.IN6"})
    std::filesystem::copy_file(Folder() / file, copy.path() / file);
  std::string why;
  EXPECT_FALSE(SubstructureSpectra::Open(copy.path(), *table, generation, snapshot->size(), &why));
  EXPECT_EQ(why, "SUBTYPES.DAT: missing, stale or damaged");
  std::filesystem::copy_file(Folder() / "SUBTYPES.DAT", copy.path() / "SUBTYPES.DAT");
  EXPECT_TRUE(SubstructureSpectra::Open(copy.path(), *table, generation, snapshot->size(), &why)) << why;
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
