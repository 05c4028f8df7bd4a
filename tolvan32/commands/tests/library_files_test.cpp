// The files of each library kind, the bulk writer and the read access for searches.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/spectrum_store.h"
#include "tolvan32/commands/tests/engine_fixture.h"

namespace tolvan32::testing {
namespace {

// The file tables that the common library's library test checks, per kind (its required
// files, and for the main library the optional files that the engine itself makes).
const std::vector<std::string> kUserTable = {
    "FORM.INU", "LOSS.DBU", "LOSS.INU", "MAXMASS.DBU", "MAXMASS.INU", "MW.INU", "NAME.INU", "PEAK.DBU",
    "PEAK.INU", "PEAK_AM0.DBU", "PEAK_AM0.INU", "PEAK_AM2.DBU", "PEAK_AM2.INU", "REGISTRY.INU", "USER.DBU", "USER.INU"};
const std::vector<std::string> kReplicateTable = {
    "CONTRIB.DBR", "CONTRIB.INR", "KESP.DBR", "KESP.INR", "LOSS.DBR", "LOSS.INR", "MAXMASS.DBR", "MAXMASS.INR",
    "PEAK.DBR", "PEAK.INR", "PEAK_AM0.DBR", "PEAK_AM0.INR", "PEAK_AM2.DBR", "PEAK_AM2.INR", "REGISTRY.INR", "SPECNO.INR"};
const std::vector<std::string> kMainRequired = {
    "KESP.DB", "ALNUMNAM.IN6", "ALPHANAM.IN6", "CONTRIB.DB", "CONTRIB.IN6", "KESP.IN6", "FORM.IN6", "LOSS.DB",
    "LOSS.IN6", "MAXMASS.DB", "MAXMASS.IN6", "MW.IN6", "NAMESORT.ASC", "PEAK.DB", "PEAK.IN6", "PEAK_AM0.DB",
    "PEAK_AM0.IN6", "PEAK_AM2.DB", "PEAK_AM2.IN6", "REGISTRY.IN6", "STRUCT.DB", "SYNONYM.DB", "STRUCT.IN6",
    "SYNONYM.IN6"};
const std::vector<std::string> kMainOwnOptional = {"SPECNO.IN6", "ICHI.DAT", "ICHIHASH.IDX", "ICHIID.IDX"};

std::string Head(const std::filesystem::path& file, size_t n) {
  std::ifstream in(file, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

void ExpectTable(const std::filesystem::path& folder, const std::vector<std::string>& table) {
  for (const auto& name : table) {
    const auto file = platform::FindFileNoCase(folder, name);
    ASSERT_TRUE(file.has_value()) << name;
    const std::string head = Head(*file, 16);
    // Either the SQLite store or a derived file with its own header: never an empty marker.
    EXPECT_TRUE(head == std::string("SQLite format 3\0", 16) || head.compare(0, 8, std::string("TV32IDX\0", 8)) == 0)
        << name;
    EXPECT_GE(std::filesystem::file_size(*file), 64u) << name;
  }
}

TEST_F(EngineTest, EveryLibraryKindHasTheFilesOfItsTable) {
  auto sample = Sample(10);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto user = CreateUserLibrary("user");
  ExpectTable(user, kUserTable);
  const auto twin = BuildLibrary("TWINREF", LibraryKind::kReplicate, sample);
  ExpectTable(twin, kReplicateTable);
  const auto main = BuildLibrary("BASEREF", LibraryKind::kMain, sample);
  ExpectTable(main, kMainRequired);
  ExpectTable(main, kMainOwnOptional);
  // Nothing else: the folder holds exactly the engine's files.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(main)) files += e.is_regular_file();
  EXPECT_EQ(files, kMainRequired.size() + kMainOwnOptional.size());
  ASSERT_EQ(Register({user, main, twin}), kEngineOk);
}

TEST_F(EngineTest, TheReadAccessGivesEverySpectrumAsCompactArrays) {
  auto sample = Sample(50);
  if (sample.size() < 50) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto main = BuildLibrary("BASEREF", LibraryKind::kMain, sample);
  const auto user = CreateUserLibrary("user");
  ASSERT_EQ(Register({main, user}), kEngineOk);
  std::shared_ptr<Library> lib;
  ASSERT_EQ(Engine::Instance().Library(0, &lib), kEngineOk);
  std::shared_ptr<const LibraryIndex> index;
  ASSERT_EQ(lib->Index(&index), kEngineOk);
  ASSERT_EQ(index->size(), sample.size());
  for (size_t row = 0; row < sample.size(); ++row) {
    const auto& s = sample[row];
    EXPECT_EQ(index->ids()[row], static_cast<int32_t>(row + 1));
    EXPECT_EQ(index->nominalMW()[row], s.nominalMW);
    EXPECT_EQ(index->inchiKeys()[row].View(), s.InchiKey());
    const auto mz = index->PeakMz(row);
    const auto ab = index->PeakAbundance(row);
    ASSERT_EQ(mz.size(), s.peaks.size());
    for (size_t k = 0; k < mz.size(); ++k) {
      EXPECT_EQ(mz[k], s.peaks[k].mz);
      EXPECT_EQ(ab[k], s.peaks[k].abundance);
    }
  }
  // Sorted keys find the rows they point at.
  const int32_t mw = sample[7].nominalMW;
  const auto byMw = index->byMW();
  const auto [b, e] = byMw.Range(mw, mw);
  ASSERT_LT(b, e);
  for (size_t i = b; i < e; ++i) EXPECT_EQ(index->nominalMW()[byMw.rows[i]], mw);
  EXPECT_TRUE(std::is_sorted(index->byExactMass().keys.begin(), index->byExactMass().keys.end()));
  EXPECT_EQ(index->RowOf(8), std::optional<size_t>(7));
  EXPECT_EQ(index->RowOf(999), std::nullopt);

  // A user library's snapshot follows the spectra added through the engine; an older
  // snapshot stays valid for whoever holds it.
  ASSERT_EQ(Engine::Instance().Library(1, &lib), kEngineOk);
  std::shared_ptr<const LibraryIndex> before;
  ASSERT_EQ(lib->Index(&before), kEngineOk);
  EXPECT_EQ(before->size(), 0u);
  Record in;
  FillRecord(sample[3], in);
  ASSERT_EQ(Add(1, *in), kEngineOk);
  std::shared_ptr<const LibraryIndex> after;
  ASSERT_EQ(lib->Index(&after), kEngineOk);
  ASSERT_EQ(after->size(), 1u);
  EXPECT_EQ(after->PeakMz(0).size(), sample[3].peaks.size());
  EXPECT_EQ(before->size(), 0u);
}

// Bytes of `file` resident in this process through mappings of it (/proc/self/smaps).
size_t MappedResidentBytes(const std::filesystem::path& file) {
  std::ifstream smaps("/proc/self/smaps");
  const std::string path = std::filesystem::canonical(file).string();
  size_t bytes = 0;
  bool inFile = false;
  for (std::string line; std::getline(smaps, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.find('-') < space) {  // a mapping's first line
      inFile = line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0;
    } else if (inFile && line.rfind("Rss:", 0) == 0) {
      bytes += std::stoull(line.substr(4)) * 1024;
    }
  }
  return bytes;
}

TEST_F(EngineTest, ARegisteredLibrarysRecordsAreReadThroughAMappingThatAWholeStorePassLeavesAlone) {
  auto sample = Sample(300);
  if (sample.size() < 300) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto main = BuildLibrary("BASEREF", LibraryKind::kMain, sample);
  const auto storeFile = *platform::FindFileNoCase(main, std::string(StoreFileName(LibraryKind::kMain)));
  ASSERT_EQ(Register({main}), kEngineOk);
  std::shared_ptr<Library> lib;
  ASSERT_EQ(Engine::Instance().Library(0, &lib), kEngineOk);

  // Every row's compound fields, as a first search loads them: read past the mapping, which
  // would otherwise keep the whole file resident.
  size_t rows = 0;
  ASSERT_EQ(lib->ForEachCompound([&](const SpectrumStore::CompoundFields&) { ++rows; }), kEngineOk);
  EXPECT_EQ(rows, sample.size());
  EXPECT_EQ(MappedResidentBytes(storeFile), 0u);

  // Single records, as a hit list reads them, come through the mapping.
  StoredSpectrum s;
  for (int32_t id = 1; id <= 300; id += 30) ASSERT_EQ(lib->Read(id, &s), kEngineOk);
  EXPECT_EQ(s.id, 271);
  EXPECT_GT(MappedResidentBytes(storeFile), 0u);
}

TEST_F(EngineTest, ClosingTheEngineLeavesTheDerivedFilesOfAUserLibraryCurrent) {
  auto sample = Sample(4);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto lib = CreateUserLibrary("user");
  ASSERT_EQ(Register({lib}), kEngineOk);
  for (const auto& s : sample) {
    Record in;
    FillRecord(s, in);
    ASSERT_EQ(Add(0, *in), kEngineOk);
  }
  Request close(ENGINE_CLOSE);
  ASSERT_EQ(close.Call(), kEngineOk);
  std::unique_ptr<SpectrumStore> store;
  ASSERT_EQ(SpectrumStore::Open(lib / "USER.DBU", true, &store), kEngineOk);
  std::shared_ptr<const LibraryIndex> index;
  ASSERT_EQ(LibraryIndex::Load(lib, LibraryKind::kUser, store->generation(), &index), kEngineOk);
  EXPECT_EQ(index->size(), sample.size());
  Request open(ENGINE_OPEN);
  ASSERT_EQ(open.Call(), kEngineOk);  // for the fixture's own close
}

// A store that another connection writes sees each of its commits at the next Refresh, and
// a Refresh holds no read that would keep the writer out or leave the reader behind. In the
// store's own rollback journal and in WAL, which leaves the header's change counter alone.
TEST_F(EngineTest, AStoreSeesEveryCommitOfAnotherConnectionAtItsNextRefresh) {
  auto sample = Sample(3);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  for (const char* journal : {"DELETE", "WAL"}) {
    SCOPED_TRACE(journal);
    const auto file = dir_ / (std::string("shared-") + journal + ".db");
    std::unique_ptr<SpectrumStore> writer, reader;
    ASSERT_EQ(SpectrumStore::Create(file, LibraryKind::kUser, &writer), kEngineOk);
    writer.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string mode = std::string("PRAGMA journal_mode=") + journal;
    EXPECT_EQ(sqlite3_exec(db, mode.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    char header[20] = {};
    std::ifstream(file, std::ios::binary).read(header, sizeof header);
    ASSERT_EQ(header[18], std::string(journal) == "WAL" ? 2 : 1) << "the header's write version";
    ASSERT_EQ(SpectrumStore::Open(file, false, &writer), kEngineOk);
    ASSERT_EQ(SpectrumStore::Open(file, true, &reader), kEngineOk);
    uint32_t stamp = reader->ContentStamp();
    for (auto s : sample) {
      ASSERT_EQ(reader->Refresh(), kEngineOk);
      EXPECT_EQ(reader->ContentStamp(), stamp) << "nothing was committed";
      ASSERT_EQ(writer->Add(s), kEngineOk);
      ASSERT_EQ(reader->Refresh(), kEngineOk);
      EXPECT_NE(reader->ContentStamp(), stamp) << "spectrum " << s.id;
      EXPECT_EQ(reader->ContentStamp(), writer->ContentStamp());
      stamp = reader->ContentStamp();
    }
    int64_t count = 0;
    ASSERT_EQ(reader->Count(&count), kEngineOk);
    EXPECT_EQ(count, static_cast<int64_t>(sample.size()));
  }
}

// Cancels at the cancel query after gWriterCancelQueriesLeft more were answered.
int gWriterCancelQueriesLeft = 0;
void CancelAfterWriterQueries(EngineStatus* s) {
  s->reply = s->kind == kEngineStatusCancelQuery && --gWriterCancelQueriesLeft < 0 ? 1 : 0;
}

TEST_F(EngineTest, ACancelledOrAbandonedBulkWriteLeavesNoLibrary) {
  auto sample = Sample(5);
  if (sample.empty()) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  const auto folder = dir_ / "built";
  // Cancelled at the first cancel query, and at the third: while the derived files are
  // written, and the store's commit with them.
  for (const int answered : {0, 2}) {
    SCOPED_TRACE(answered);
    {
      std::unique_ptr<LibraryWriter> w;
      ASSERT_EQ(LibraryWriter::Create(folder, LibraryKind::kMain, &w), kEngineOk);
      for (auto& s : sample) ASSERT_EQ(w->Add(s), kEngineOk);
      EngineRequest r{};
      r.statusProc = CancelAfterWriterQueries;
      r.progressFrom = r.progressTo = kProgressNotSet;
      StatusReporter status(r);
      gWriterCancelQueriesLeft = answered;
      EXPECT_EQ(w->Finish(&status), kEngineCancelled);
      EXPECT_LT(gWriterCancelQueriesLeft, 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
  {
    std::unique_ptr<LibraryWriter> w;
    ASSERT_EQ(LibraryWriter::Create(folder, LibraryKind::kUser, &w), kEngineOk);
    ASSERT_EQ(w->Add(sample[0]), kEngineOk);
    // destroyed without Finish
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(Register({folder}), kEngineNotFound);
}

// The rows of a query on the store file at `path`, one text per row (SQLite's message when
// the query cannot be made).
std::vector<std::string> Rows(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) rows.push_back(sqlite3_errmsg(db));
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      const auto* text = sqlite3_column_text(st, c);
      row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A bulk load drops the store's two indexes; the commit must make them whole again (the
// related spectra are found through them), and a rollback must bring them back.
TEST_F(EngineTest, ABulkLoadLeavesBothIndexesWholeAndARolledBackOneLeavesThemInPlace) {
  auto sample = Sample(8);
  if (sample.size() < 8) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  // Pairs of spectra share a compound (the skeleton index) and a CAS number (the CAS index).
  for (size_t i = 0; i < sample.size(); ++i) {
    auto& s = sample[i];
    std::erase_if(s.strings, [](const std::string& t) { return t.rfind("$:28", 0) == 0; });
    if (i % 4 != 3) s.strings.push_back("$:28" + std::string(14, static_cast<char>('A' + i / 2)) + "-UHFFFAOYSA-N");
    s.casNumber = i % 3 == 2 ? 0 : 50000 + static_cast<int32_t>(i / 2);
  }
  const std::string indexes = "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'spectra_%' ORDER BY 1";
  const std::vector<std::string> both = {"spectra_cas", "spectra_skeleton"};

  const auto file = dir_ / "loaded.db";
  std::unique_ptr<SpectrumStore> store;
  ASSERT_EQ(SpectrumStore::Create(file, LibraryKind::kUser, &store), kEngineOk);
  ASSERT_EQ(store->BeginBulkLoad(), kEngineOk);
  for (auto s : sample) ASSERT_EQ(store->Add(s), kEngineOk);
  ASSERT_EQ(store->Commit(), kEngineOk);
  store.reset();
  EXPECT_EQ(Rows(file, indexes), both);
  EXPECT_EQ(Rows(file, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  // Each index holds exactly the rows its condition selects.
  const auto skeletons = Rows(file, "SELECT substr(inchikey, 1, 14), id FROM spectra NOT INDEXED WHERE inchikey <> '' ORDER BY 1, 2");
  EXPECT_EQ(skeletons.size(), 6u);
  EXPECT_EQ(Rows(file, "SELECT substr(inchikey, 1, 14), id FROM spectra INDEXED BY spectra_skeleton WHERE inchikey <> '' ORDER BY 1, 2"),
            skeletons);
  const auto cas = Rows(file, "SELECT cas, id FROM spectra NOT INDEXED WHERE cas <> 0 ORDER BY 1, 2");
  EXPECT_EQ(cas.size(), 6u);
  EXPECT_EQ(Rows(file, "SELECT cas, id FROM spectra INDEXED BY spectra_cas WHERE cas <> 0 ORDER BY 1, 2"), cas);

  const auto rolledBack = dir_ / "rolled_back.db";
  ASSERT_EQ(SpectrumStore::Create(rolledBack, LibraryKind::kUser, &store), kEngineOk);
  ASSERT_EQ(store->BeginBulkLoad(), kEngineOk);
  for (auto s : sample) ASSERT_EQ(store->Add(s), kEngineOk);
  store->Rollback();
  store.reset();
  EXPECT_EQ(Rows(rolledBack, indexes), both);
  EXPECT_EQ(Rows(rolledBack, "SELECT count(*) FROM spectra"), std::vector<std::string>{"0"});
}

}  // namespace
}  // namespace tolvan32::testing
