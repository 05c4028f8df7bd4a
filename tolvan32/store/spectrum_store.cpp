#include "tolvan32/store/spectrum_store.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <random>

#include "tolvan32/store/checksum.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {
namespace {

constexpr int64_t kFormatVersion = 1;
// A new store's stamps start at a random point of this range, taken from its identity, so
// that a library built again under the same name gives its spectra other stamps than the
// one before; the room above the range takes 64 million changes before stamps wrap.
constexpr int64_t kFirstStampBase = int64_t{1} << 30;
constexpr int64_t kFirstStampSpan = (int64_t{1} << 30) - (int64_t{1} << 26);
// How long a connection waits for another process's lock: writers queue behind each other
// and behind a rebuild of the derived files, which holds the write lock while it runs.
constexpr int kBusyTimeoutMs = 10000;
// A new store's page size. Its rows average about 1 KB; with 4 KB pages the build of a
// 100,000-spectrum library wrote the store in 27,000 calls and read it back for the
// commit's indexes in 36,000, each a system call that costs more than its copy on a
// virtual machine. 16 KB pages take a quarter of the calls and hold the rows in 5 % less
// room; a read of one row (a hit list's) copies 16 KB instead of 4 KB.
constexpr int kPageSize = 16384;

constexpr const char* kSchema = R"sql(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE spectra(
  id INTEGER PRIMARY KEY,
  stamp INTEGER NOT NULL,
  checksum INTEGER NOT NULL,
  cas INTEGER NOT NULL,
  registry INTEGER NOT NULL,
  nominal_mw INTEGER NOT NULL,
  extra_number INTEGER NOT NULL,
  other_db INTEGER NOT NULL,
  name BLOB NOT NULL,
  formula BLOB NOT NULL,
  text BLOB NOT NULL,
  text_is_contributor INTEGER NOT NULL,
  ion_mode INTEGER NOT NULL,
  spare1 INTEGER NOT NULL,
  spare2 INTEGER NOT NULL,
  charge INTEGER NOT NULL,
  precursor INTEGER NOT NULL,
  exact_mass INTEGER NOT NULL,
  ri BLOB NOT NULL,
  ri_default INTEGER NOT NULL,
  inchikey TEXT NOT NULL,
  peaks BLOB NOT NULL,
  annotations BLOB NOT NULL);
CREATE TABLE synonyms(
  spectrum_id INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  text BLOB NOT NULL,
  PRIMARY KEY(spectrum_id, seq)) WITHOUT ROWID;
CREATE TABLE structures(spectrum_id INTEGER PRIMARY KEY, record BLOB NOT NULL);
)sql";

// The indexes of the spectra table: made with it, and made again when a bulk load into a
// new store commits (built once from the keys, an index costs a fraction of one kept up
// row by row, whose pages a large load pushes out of the cache and reads back).
constexpr const char* kIndexes = R"sql(
CREATE INDEX spectra_cas ON spectra(cas) WHERE cas <> 0;
CREATE INDEX spectra_skeleton ON spectra(substr(inchikey, 1, 14)) WHERE inchikey <> '';
)sql";
constexpr const char* kDropIndexes = "DROP INDEX spectra_cas; DROP INDEX spectra_skeleton;";

constexpr const char* kColumns =
    "id, stamp, checksum, cas, registry, nominal_mw, extra_number, other_db, name, formula, text, "
    "text_is_contributor, ion_mode, spare1, spare2, charge, precursor, exact_mass, ri, ri_default, inchikey, "
    "peaks, annotations";

std::string BlobText(sqlite3_stmt* st, int col) {
  const void* p = sqlite3_column_blob(st, col);
  const int n = sqlite3_column_bytes(st, col);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// The blobs of a row, written into `b` (its room kept from one row to the next).
void PeaksBlob(const std::vector<StoredPeak>& peaks, std::string& b) {
  b.resize(peaks.size() * 8);
  for (size_t i = 0; i < peaks.size(); ++i) {
    std::memcpy(&b[i * 8], &peaks[i].mz, 4);
    std::memcpy(&b[i * 8 + 4], &peaks[i].abundance, 4);
  }
}

void JoinLines(const std::vector<std::string>& lines, std::string& b) {
  b.clear();
  for (const auto& l : lines) {
    b += l;
    b.push_back('\0');
  }
}

std::vector<std::string> SplitLines(const std::string& b) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < b.size()) {
    const size_t end = b.find('\0', start);
    if (end == std::string::npos) break;
    out.push_back(b.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string RiBlob(const StoredSpectrum& s) {
  std::string b(16, '\0');
  b[0] = static_cast<char>(s.riCountByte);
  std::memcpy(&b[1], s.riColumns.data(), 3);
  std::memcpy(&b[4], s.riValues.data(), 12);
  return b;
}

int64_t RowHash(const StoredSpectrum& s, std::string& scratch) {
  CanonicalBytesInto(s, scratch);
  return static_cast<int64_t>(Hash64(scratch));
}

// A random positive 63-bit number.
int64_t NewIdentity() {
  std::random_device device;
  const uint64_t bits = (uint64_t{device()} << 32) ^ device();
  const auto identity = static_cast<int64_t>(bits >> 1);
  return identity != 0 ? identity : 1;
}

}  // namespace

int32_t SqliteError(int rc) {
  // A hot journal that a read-only connection cannot roll back: a write into the store was
  // cut off (for a main or replicate library, its build was killed), so the store as it
  // stands is not whole.
  if (rc == SQLITE_READONLY_ROLLBACK || rc == SQLITE_READONLY_RECOVERY) return kEngineDamagedLibrary;
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return kEngineOk;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR: return kEngineDamagedLibrary;
    case SQLITE_NOMEM: return kEngineOutOfMemory;
    case SQLITE_CONSTRAINT: return kEngineBadArgument;
    case SQLITE_READONLY: return kEngineReadOnlyLibrary;
    default: return kEngineIoError;
  }
}

// A spectrum's synonym rows go in with one statement of up to this many rows (a tandem
// spectrum has about eight: its fields and synonyms), which costs less than one a row.
// The statement is INSERT OR FAIL: a failing row leaves the rows before it in place, as it
// leaves the spectrum's own row written before the statement, so SQLite keeps no
// statement journal to undo them (a copy of each page the statement changes, at every
// spectrum). Undoing a failed add is the transaction's work either way.
constexpr size_t kSynonymRowsAtOnce = 8;

struct SpectrumStore::Statements {
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* exists = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* synonyms = nullptr;
  std::array<sqlite3_stmt*, kSynonymRowsAtOnce> insertSynonyms{};  // [k]: k + 1 rows
  sqlite3_stmt* removeSynonyms = nullptr;
  sqlite3_stmt* structure = nullptr;
  sqlite3_stmt* insertStructure = nullptr;
  sqlite3_stmt* removeStructure = nullptr;
  sqlite3_stmt* setMeta = nullptr;
  sqlite3_stmt* dataVersion = nullptr;
  ~Statements() {
    for (auto* s : {insert, remove, exists, select, synonyms, removeSynonyms, structure, insertStructure,
                    removeStructure, setMeta, dataVersion})
      sqlite3_finalize(s);
    for (auto* s : insertSynonyms) sqlite3_finalize(s);
  }
};

namespace {
// Resets a statement when it goes out of scope.
struct Reset {
  sqlite3_stmt* st;
  ~Reset() {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
};

void MapFile(sqlite3* db, bool mapped) {
  sqlite3_exec(db, mapped ? "PRAGMA mmap_size=4294967296;" : "PRAGMA mmap_size=0;", nullptr, nullptr, nullptr);
}

// A pass over every row of a mapped store reads without the mapping: through it, the whole
// file would stay among the process's resident pages once the pass is over.
class UnmappedPass {
 public:
  UnmappedPass(sqlite3* db, bool mapped) : db_(mapped ? db : nullptr) {
    if (db_) MapFile(db_, false);
  }
  ~UnmappedPass() {
    if (db_) MapFile(db_, true);
  }
  UnmappedPass(const UnmappedPass&) = delete;
  UnmappedPass& operator=(const UnmappedPass&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

int32_t SpectrumStore::Create(const std::filesystem::path& file, LibraryKind kind,
                              std::unique_ptr<SpectrumStore>* out, std::string* error) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    if (error) *error = file.string() + " already exists";
    return kEngineLibraryExists;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "cannot create the store";
    sqlite3_close(db);
    return kEngineIoError;
  }
  const int64_t identity = NewIdentity();
  const int64_t lastStamp = kFirstStampBase + identity % kFirstStampSpan;
  std::string sql = "PRAGMA page_size=" + std::to_string(kPageSize) +
                    "; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN;" + kSchema + kIndexes +
                    "INSERT INTO meta VALUES('format', " + std::to_string(kFormatVersion) + "), ('kind', " +
                    std::to_string(static_cast<int>(kind)) + "), ('generation', 1), ('next_id', 1), ('last_stamp', " +
                    std::to_string(lastStamp) + "), ('identity', " + std::to_string(identity) + "); COMMIT;";
  char* msg = nullptr;
  rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    if (error) *error = msg ? msg : "cannot create the store";
    sqlite3_free(msg);
    sqlite3_close(db);
    std::filesystem::remove(file, ec);
    return kEngineIoError;
  }
  sqlite3_close(db);
  return Open(file, false, out, error);
}

int32_t SpectrumStore::Open(const std::filesystem::path& file, bool readOnly, std::unique_ptr<SpectrumStore>* out,
                            std::string* error) {
  std::unique_ptr<SpectrumStore> s(new SpectrumStore);
  s->file_ = file;
  s->readOnly_ = readOnly;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  int rc = sqlite3_open_v2(file.c_str(), &s->db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    if (error) *error = s->db_ ? sqlite3_errmsg(s->db_) : "cannot open the store";
    return SqliteError(rc) == kEngineDamagedLibrary ? kEngineDamagedLibrary : kEngineIoError;
  }
  sqlite3_busy_timeout(s->db_, kBusyTimeoutMs);
  sqlite3_exec(s->db_, readOnly ? "PRAGMA query_only=1;" : "PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
  int32_t r = s->Refresh();
  if (r == kEngineOk) r = s->Prepare();
  if (r != kEngineOk) {
    // SQLite's own error when it had one; else the counters themselves failed their checks.
    if (error)
      *error = "store cannot be read: " + std::string(sqlite3_errcode(s->db_) == SQLITE_OK ? "its counters (table meta) are damaged"
                                                                                         : sqlite3_errmsg(s->db_));
    return r;
  }
  *out = std::move(s);
  return kEngineOk;
}

SpectrumStore::~SpectrumStore() {
  if (inBulk_) Rollback();
  ReleaseReads();
  st_.reset();
  sqlite3_close(db_);
}

void SpectrumStore::ReadThroughMapping() {
  if (!readOnly_ || mapped_) return;
  mapped_ = true;
  MapFile(db_, true);
}

int32_t SpectrumStore::LoadMeta() {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM meta", -1, &st, nullptr);
  if (rc != SQLITE_OK) return SqliteError(rc) == kEngineIoError ? kEngineIoError : kEngineDamagedLibrary;
  int64_t format = -1, kind = -1, generation = -1, nextId = -1, lastStamp = -1;
  int64_t identity = 0;  // none in a store made before stores had one
  bool malformed = false;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    // Every row is a text key with an integer value; anything else (a NULL key or value) is
    // a damaged store, not a bad request.
    if (sqlite3_column_type(st, 0) != SQLITE_TEXT || sqlite3_column_type(st, 1) != SQLITE_INTEGER) {
      malformed = true;
      continue;
    }
    const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                          static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    const int64_t v = sqlite3_column_int64(st, 1);
    if (key == "format") format = v;
    else if (key == "kind") kind = v;
    else if (key == "generation") generation = v;
    else if (key == "next_id") nextId = v;
    else if (key == "last_stamp") lastStamp = v;
    else if (key == "identity") identity = v;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return SqliteError(rc) == kEngineIoError ? kEngineIoError : kEngineDamagedLibrary;
  if (malformed || format != kFormatVersion || (kind != 1 && kind != 2 && kind != 4) || generation < 0 || nextId < 1 ||
      lastStamp < 0 || identity < 0)
    return kEngineDamagedLibrary;
  kind_ = static_cast<LibraryKind>(kind);
  generation_ = static_cast<uint64_t>(generation);
  nextId_ = nextId;
  lastStamp_ = lastStamp;
  countersChanged_ = false;
  identity_ = identity;
  return kEngineOk;
}

int32_t SpectrumStore::Prepare() {
  st_ = std::make_unique<Statements>();
  const std::string cols = kColumns;
  std::vector<std::pair<sqlite3_stmt**, std::string>> list = {
      {&st_->insert, "INSERT INTO spectra(" + cols + ") VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"},
      {&st_->remove, "DELETE FROM spectra WHERE id = ?"},
      {&st_->exists, "SELECT 1 FROM spectra WHERE id = ?"},
      {&st_->select, "SELECT " + cols + " FROM spectra WHERE id = ?"},
      {&st_->synonyms, "SELECT text FROM synonyms WHERE spectrum_id = ? ORDER BY seq"},
      {&st_->removeSynonyms, "DELETE FROM synonyms WHERE spectrum_id = ?"},
      {&st_->structure, "SELECT record FROM structures WHERE spectrum_id = ?"},
      {&st_->insertStructure, "INSERT INTO structures(spectrum_id, record) VALUES(?,?)"},
      {&st_->removeStructure, "DELETE FROM structures WHERE spectrum_id = ?"},
      {&st_->setMeta, "UPDATE meta SET value = ? WHERE key = ?"},
      {&st_->dataVersion, "PRAGMA data_version"},
  };
  std::string synonymRows = "INSERT OR FAIL INTO synonyms(spectrum_id, seq, text) VALUES(?,?,?)";
  for (auto& slot : st_->insertSynonyms) {
    list.emplace_back(&slot, synonymRows);
    synonymRows += ",(?,?,?)";
  }
  for (const auto& [slot, sql] : list) {
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, slot, nullptr);
    if (rc != SQLITE_OK) return kEngineDamagedLibrary;
  }
  return kEngineOk;
}

int32_t SpectrumStore::SetMeta(const char* key, int64_t value) {
  Reset reset{st_->setMeta};
  sqlite3_bind_int64(st_->setMeta, 1, value);
  sqlite3_bind_text(st_->setMeta, 2, key, -1, SQLITE_STATIC);
  return SqliteError(sqlite3_step(st_->setMeta));
}

int32_t SpectrumStore::NextStamp(int32_t* stamp) {
  const int64_t s = lastStamp_ + 1 > INT32_MAX ? 1 : lastStamp_ + 1;
  lastStamp_ = s;
  *stamp = static_cast<int32_t>(s);
  countersChanged_ = true;  // written once, at the commit
  return kEngineOk;
}

uint32_t SpectrumStore::ContentStamp() const {
  const int64_t state[2] = {identity_, static_cast<int64_t>(generation_)};
  return static_cast<uint32_t>(Hash64(state, sizeof state));
}

std::optional<uint32_t> SpectrumStore::ChangeCounter() const {
  // The header's write and read versions (1: rollback journal) and its change counter at 24.
  // Read through SQLite's own handle: a second descriptor of the file, once closed, would
  // drop every lock the process holds on it.
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
      file->pMethods == nullptr) {
    return std::nullopt;
  }
  unsigned char header[28];
  if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return std::nullopt;
  if (header[18] != 1 || header[19] != 1) return std::nullopt;  // a WAL file leaves the counter alone
  return (uint32_t{header[24]} << 24) | (uint32_t{header[25]} << 16) | (uint32_t{header[26]} << 8) | header[27];
}

int32_t SpectrumStore::Refresh() {
  // Asked before every search. A commit of any connection moves the file's change counter
  // while the store is in a rollback-journal mode; while it stands where it stood at the
  // last check, data_version cannot have moved either, and SQLite's shared lock around the
  // question (several system calls) is spared. The counter is read before the question, so
  // a commit between the two only costs the next call the question again.
  const std::optional<uint32_t> counter = ChangeCounter();
  if (counter && changeCounter_ == counter) return kEngineOk;
  // The statement is kept once the store's statements are made (Open asks once before that).
  const bool kept = st_ != nullptr;
  sqlite3_stmt* st = kept ? st_->dataVersion : nullptr;
  int rc = kept ? SQLITE_OK : sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr);
  int64_t version = -1;
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) version = sqlite3_column_int64(st, 0);
  if (version < 0) rc = sqlite3_extended_errcode(db_);
  if (kept) {
    sqlite3_reset(st);
  } else {
    sqlite3_finalize(st);
  }
  if (version < 0) return SqliteError(rc);
  changeCounter_ = counter;
  if (version == dataVersion_) return kEngineOk;
  dataVersion_ = version;
  return LoadMeta();
}

int32_t SpectrumStore::Begin() {
  if (readOnly_) return kEngineReadOnlyLibrary;
  if (inBulk_) return kEngineBadArgument;
  int32_t r = SqliteError(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  // With the write lock held, the counters are those another process may have moved on.
  if (r == kEngineOk && (r = LoadMeta()) != kEngineOk) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (r == kEngineOk) inBulk_ = true;
  return r;
}

int32_t SpectrumStore::BeginBulkLoad() {
  int32_t r = Begin();
  if (r != kEngineOk) return r;
  r = SqliteError(sqlite3_exec(db_, kDropIndexes, nullptr, nullptr, nullptr));
  if (r != kEngineOk) {
    Rollback();
    return r;
  }
  indexesDropped_ = true;
  return kEngineOk;
}

int32_t SpectrumStore::Commit() {
  if (!inBulk_) return kEngineBadArgument;
  int32_t r = kEngineOk;
  if (indexesDropped_) r = SqliteError(sqlite3_exec(db_, kIndexes, nullptr, nullptr, nullptr));
  // The counters the transaction moved, written once for all its changes.
  if (r == kEngineOk && countersChanged_) {
    r = SetMeta("next_id", nextId_);
    if (r == kEngineOk) r = SetMeta("last_stamp", lastStamp_);
  }
  if (r == kEngineOk) r = SetMeta("generation", static_cast<int64_t>(generation_ + 1));
  if (r == kEngineOk) r = SqliteError(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr));
  if (r != kEngineOk) {
    Rollback();
    return r;
  }
  inBulk_ = false;
  countersChanged_ = false;
  indexesDropped_ = false;
  ++generation_;
  return kEngineOk;
}

int32_t SpectrumStore::UnderWriteLock(const std::function<int32_t()>& body) {
  int32_t r = Begin();
  if (r != kEngineOk) return r;
  r = body();
  Rollback();  // nothing was written: this only lets the lock go
  return r;
}

void SpectrumStore::Rollback() {
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);  // the indexes come back with it
  inBulk_ = false;
  indexesDropped_ = false;
  LoadMeta();  // counters back to the committed state
}

template <typename Body>
int32_t SpectrumStore::InTransaction(const Body& body) {
  if (readOnly_) return kEngineReadOnlyLibrary;
  if (inBulk_) return body();
  int32_t r = Begin();
  if (r != kEngineOk) return r;
  r = body();
  if (r != kEngineOk) {
    Rollback();
    return r;
  }
  return Commit();
}

int32_t SpectrumStore::WriteSpectrum(StoredSpectrum& s, bool insertNew) {
  int32_t r = NextStamp(&s.stamp);
  if (r != kEngineOk) return r;
  if (!insertNew) {
    for (sqlite3_stmt* st : {st_->remove, st_->removeSynonyms, st_->removeStructure}) {
      Reset reset{st};
      sqlite3_bind_int(st, 1, s.id);
      if ((r = SqliteError(sqlite3_step(st))) != kEngineOk) return r;
    }
  }
  const std::string_view inchi = s.InchiKeyView();
  std::string& peaks = rowBuffers_.peaks;
  std::string& annotations = rowBuffers_.annotations;
  PeaksBlob(s.peaks, peaks);
  JoinLines(s.annotations, annotations);
  const std::string ri = RiBlob(s);
  {
    sqlite3_stmt* st = st_->insert;
    Reset reset{st};
    int c = 1;
    sqlite3_bind_int(st, c++, s.id);
    sqlite3_bind_int(st, c++, s.stamp);
    sqlite3_bind_int64(st, c++, RowHash(s, rowBuffers_.canonical));
    for (int64_t v : {int64_t{s.casNumber}, int64_t{s.registryNumber}, int64_t{s.nominalMW}, int64_t{s.extraNumber},
                      int64_t{s.otherDbFlags}})
      sqlite3_bind_int64(st, c++, v);
    sqlite3_bind_blob(st, c++, s.name.data(), static_cast<int>(s.name.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, c++, s.formula.data(), static_cast<int>(s.formula.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, c++, s.text.data(), static_cast<int>(s.text.size()), SQLITE_STATIC);
    for (int64_t v : {int64_t{s.textIsContributor}, int64_t{s.ionMode}, int64_t{s.spareByte1}, int64_t{s.spareByte2},
                      int64_t{s.charge}, int64_t{s.precursorMz}, int64_t{s.exactMass}})
      sqlite3_bind_int64(st, c++, v);
    sqlite3_bind_blob(st, c++, ri.data(), static_cast<int>(ri.size()), SQLITE_STATIC);
    sqlite3_bind_int(st, c++, s.riDefaultType);
    sqlite3_bind_text(st, c++, inchi.data(), static_cast<int>(inchi.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, c++, peaks.data(), static_cast<int>(peaks.size()), SQLITE_STATIC);
    sqlite3_bind_blob(st, c++, annotations.data(), static_cast<int>(annotations.size()), SQLITE_STATIC);
    if ((r = SqliteError(sqlite3_step(st))) != kEngineOk) return r;
  }
  for (size_t i = 0; i < s.strings.size();) {
    const size_t rows = std::min(s.strings.size() - i, kSynonymRowsAtOnce);
    sqlite3_stmt* st = st_->insertSynonyms[rows - 1];
    Reset reset{st};
    for (size_t k = 0; k < rows; ++k, ++i) {
      const int c = static_cast<int>(3 * k);
      sqlite3_bind_int(st, c + 1, s.id);
      sqlite3_bind_int(st, c + 2, static_cast<int>(i));
      sqlite3_bind_blob(st, c + 3, s.strings[i].data(), static_cast<int>(s.strings[i].size()), SQLITE_STATIC);
    }
    if ((r = SqliteError(sqlite3_step(st))) != kEngineOk) return r;
  }
  if (s.structure) {
    const std::string rec = EncodeStructure(*s.structure);
    Reset reset{st_->insertStructure};
    sqlite3_bind_int(st_->insertStructure, 1, s.id);
    sqlite3_bind_blob(st_->insertStructure, 2, rec.data(), static_cast<int>(rec.size()), SQLITE_STATIC);
    if ((r = SqliteError(sqlite3_step(st_->insertStructure))) != kEngineOk) return r;
  }
  return kEngineOk;
}

int32_t SpectrumStore::Add(StoredSpectrum& s, bool keepId) {
  const int32_t idBefore = s.id, stampBefore = s.stamp;
  const int32_t r = InTransaction([&]() -> int32_t {
    if (keepId && s.id > 0) {
      if (Exists(s.id)) return kEngineLibraryExists;
      if (s.id >= nextId_) {
        nextId_ = int64_t{s.id} + 1;
        countersChanged_ = true;
      }
    } else {
      if (nextId_ > INT32_MAX) return kEngineLibraryFull;
      s.id = static_cast<int32_t>(nextId_++);
      countersChanged_ = true;
    }
    return WriteSpectrum(s, true);
  });
  if (r != kEngineOk) {
    s.id = idBefore;
    s.stamp = stampBefore;
  }
  return r;
}

int32_t SpectrumStore::Replace(StoredSpectrum& s) {
  const int32_t oldStamp = s.stamp;
  const int32_t r = InTransaction([&]() -> int32_t {
    if (!Exists(s.id)) return kEngineNotFound;
    return WriteSpectrum(s, false);
  });
  if (r != kEngineOk) s.stamp = oldStamp;
  return r;
}

int32_t SpectrumStore::Delete(int32_t id) {
  return InTransaction([&]() -> int32_t {
    if (!Exists(id)) return kEngineNotFound;
    for (sqlite3_stmt* st : {st_->remove, st_->removeSynonyms, st_->removeStructure}) {
      Reset reset{st};
      sqlite3_bind_int(st, 1, id);
      if (int32_t r = SqliteError(sqlite3_step(st)); r != kEngineOk) return r;
    }
    return kEngineOk;
  });
}

bool SpectrumStore::Exists(int32_t id) {
  Reset reset{st_->exists};
  sqlite3_bind_int(st_->exists, 1, id);
  return sqlite3_step(st_->exists) == SQLITE_ROW;
}

int32_t SpectrumStore::ReadRow(sqlite3_stmt* st, StoredSpectrum* out, bool withAnnotations, bool verify) {
  StoredSpectrum s;
  int c = 0;
  s.id = sqlite3_column_int(st, c++);
  s.stamp = sqlite3_column_int(st, c++);
  const int64_t checksum = sqlite3_column_int64(st, c++);
  s.casNumber = sqlite3_column_int(st, c++);
  s.registryNumber = sqlite3_column_int(st, c++);
  s.nominalMW = sqlite3_column_int(st, c++);
  s.extraNumber = sqlite3_column_int(st, c++);
  s.otherDbFlags = static_cast<uint32_t>(sqlite3_column_int64(st, c++));
  s.name = BlobText(st, c++);
  s.formula = BlobText(st, c++);
  s.text = BlobText(st, c++);
  s.textIsContributor = sqlite3_column_int(st, c++) != 0;
  s.ionMode = static_cast<int8_t>(sqlite3_column_int(st, c++));
  s.spareByte1 = static_cast<int8_t>(sqlite3_column_int(st, c++));
  s.spareByte2 = static_cast<int8_t>(sqlite3_column_int(st, c++));
  s.charge = static_cast<int8_t>(sqlite3_column_int(st, c++));
  s.precursorMz = static_cast<uint32_t>(sqlite3_column_int64(st, c++));
  s.exactMass = static_cast<uint32_t>(sqlite3_column_int64(st, c++));
  const std::string ri = BlobText(st, c++);
  if (ri.size() != 16) return kEngineDamagedLibrary;
  s.riCountByte = static_cast<uint8_t>(ri[0]);
  std::memcpy(s.riColumns.data(), &ri[1], 3);
  std::memcpy(s.riValues.data(), &ri[4], 12);
  s.riDefaultType = static_cast<uint8_t>(sqlite3_column_int(st, c++));
  c++;  // the InChIKey is the "$:28" string, read with the synonyms
  const std::string peaks = BlobText(st, c++);
  if (peaks.size() % 8 != 0 || peaks.size() / 8 > static_cast<size_t>(kEngineMaxPeaks)) return kEngineDamagedLibrary;
  s.peaks.resize(peaks.size() / 8);
  for (size_t i = 0; i < s.peaks.size(); ++i) {
    std::memcpy(&s.peaks[i].mz, &peaks[i * 8], 4);
    std::memcpy(&s.peaks[i].abundance, &peaks[i * 8 + 4], 4);
  }
  if (withAnnotations) s.annotations = SplitLines(BlobText(st, c));
  if (verify) {
    {
      Reset reset{st_->synonyms};
      sqlite3_bind_int(st_->synonyms, 1, s.id);
      int rc;
      while ((rc = sqlite3_step(st_->synonyms)) == SQLITE_ROW) s.strings.push_back(BlobText(st_->synonyms, 0));
      if (rc != SQLITE_DONE) return SqliteError(rc);
    }
    {
      Reset reset{st_->structure};
      sqlite3_bind_int(st_->structure, 1, s.id);
      const int rc = sqlite3_step(st_->structure);
      if (rc == SQLITE_ROW) {
        StructureRecord rec;
        if (!DecodeStructure(BlobText(st_->structure, 0), &rec)) return kEngineDamagedLibrary;
        s.structure = rec;
      } else if (rc != SQLITE_DONE) {
        return SqliteError(rc);
      }
    }
    std::string canonical;
    if (RowHash(s, canonical) != checksum) return kEngineDamagedLibrary;
  }
  *out = std::move(s);
  return kEngineOk;
}

int32_t SpectrumStore::Read(int32_t id, StoredSpectrum* out) {
  Reset reset{st_->select};
  sqlite3_bind_int(st_->select, 1, id);
  const int rc = sqlite3_step(st_->select);
  if (rc == SQLITE_DONE) return kEngineNotFound;
  if (rc != SQLITE_ROW) return SqliteError(rc);
  return ReadRow(st_->select, out, true, true);
}

int32_t SpectrumStore::HoldReads() {
  if (readsHeld_ || sqlite3_get_autocommit(db_) == 0) return kEngineOk;
  const int32_t r = SqliteError(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr));
  readsHeld_ = r == kEngineOk;
  return r;
}

void SpectrumStore::ReleaseReads() {
  if (!readsHeld_) return;
  readsHeld_ = false;
  // Only read in: ending it writes nothing.
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

int32_t SpectrumStore::Count(int64_t* count) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM spectra", -1, &st, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) *count = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return SqliteError(rc);
}

int32_t SpectrumStore::IdRange(int32_t* first, int32_t* last) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT ifnull(min(id), 0), ifnull(max(id), 0) FROM spectra", -1, &st, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    *first = sqlite3_column_int(st, 0);
    *last = sqlite3_column_int(st, 1);
  }
  sqlite3_finalize(st);
  return SqliteError(rc);
}

int32_t SpectrumStore::Related(const StoredSpectrum& s, int limit, std::vector<int32_t>* ids) {
  ids->clear();
  if (limit <= 0) return kEngineOk;
  const std::string key = s.InchiKey();
  sqlite3_stmt* st = nullptr;
  int rc;
  if (key.size() >= 14) {
    rc = sqlite3_prepare_v2(db_,
                            "SELECT id FROM spectra WHERE substr(inchikey, 1, 14) = ?1 AND inchikey <> '' "
                            "AND id <> ?2 ORDER BY id LIMIT ?3",
                            -1, &st, nullptr);
    if (rc == SQLITE_OK) sqlite3_bind_text(st, 1, key.data(), 14, SQLITE_TRANSIENT);
  } else if (s.casNumber != 0) {
    rc = sqlite3_prepare_v2(db_, "SELECT id FROM spectra WHERE cas = ?1 AND cas <> 0 AND id <> ?2 ORDER BY id LIMIT ?3",
                            -1, &st, nullptr);
    if (rc == SQLITE_OK) sqlite3_bind_int(st, 1, s.casNumber);
  } else {
    return kEngineOk;
  }
  if (rc == SQLITE_OK) {
    sqlite3_bind_int(st, 2, s.id);
    sqlite3_bind_int(st, 3, limit);
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) ids->push_back(sqlite3_column_int(st, 0));
  }
  sqlite3_finalize(st);
  return SqliteError(rc);
}

int32_t SpectrumStore::ForEach(const std::function<bool(const StoredSpectrum&)>& visit) {
  const UnmappedPass pass(db_, mapped_);
  // Three cursors in identifier order, merged: far faster than a lookup per spectrum.
  sqlite3_stmt* main = nullptr;
  sqlite3_stmt* syn = nullptr;
  sqlite3_stmt* str = nullptr;
  // Appended, not added up: GCC 12 takes the moved temporary of `+` for an overflow here.
  std::string all = "SELECT ";
  all.append(kColumns).append(" FROM spectra ORDER BY id");
  int rc = sqlite3_prepare_v2(db_, all.c_str(), -1, &main, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_, "SELECT spectrum_id, text FROM synonyms ORDER BY spectrum_id, seq", -1, &syn, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_, "SELECT spectrum_id, record FROM structures ORDER BY spectrum_id", -1, &str, nullptr);
  int32_t result = SqliteError(rc);
  int synRc = syn ? sqlite3_step(syn) : SQLITE_DONE;
  int strRc = str ? sqlite3_step(str) : SQLITE_DONE;
  while (result == kEngineOk && (rc = sqlite3_step(main)) == SQLITE_ROW) {
    StoredSpectrum s;
    result = ReadRow(main, &s, false, false);
    if (result != kEngineOk) break;
    while (synRc == SQLITE_ROW && sqlite3_column_int(syn, 0) < s.id) synRc = sqlite3_step(syn);
    while (synRc == SQLITE_ROW && sqlite3_column_int(syn, 0) == s.id) {
      s.strings.push_back(BlobText(syn, 1));
      synRc = sqlite3_step(syn);
    }
    while (strRc == SQLITE_ROW && sqlite3_column_int(str, 0) < s.id) strRc = sqlite3_step(str);
    if (strRc == SQLITE_ROW && sqlite3_column_int(str, 0) == s.id) {
      StructureRecord rec;
      if (!DecodeStructure(BlobText(str, 1), &rec)) {
        result = kEngineDamagedLibrary;
        break;
      }
      s.structure = rec;
      strRc = sqlite3_step(str);
    }
    if ((synRc != SQLITE_ROW && synRc != SQLITE_DONE) || (strRc != SQLITE_ROW && strRc != SQLITE_DONE)) {
      result = SqliteError(synRc != SQLITE_ROW && synRc != SQLITE_DONE ? synRc : strRc);
      break;
    }
    if (!visit(s)) {
      result = kEngineCancelled;
      break;
    }
  }
  if (result == kEngineOk && rc != SQLITE_DONE) result = SqliteError(rc);
  sqlite3_finalize(main);
  sqlite3_finalize(syn);
  sqlite3_finalize(str);
  return result;
}

int32_t SpectrumStore::ForEachCompound(const std::function<void(const CompoundFields&)>& visit) {
  const UnmappedPass pass(db_, mapped_);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT id, name, formula, other_db, charge, ion_mode, ri, ri_default FROM spectra ORDER BY id", -1, &st,
                              nullptr);
  while ((rc == SQLITE_OK || rc == SQLITE_ROW) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto text = [st](int col) {
      const void* p = sqlite3_column_blob(st, col);
      const int n = sqlite3_column_bytes(st, col);
      return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
    };
    CompoundFields f;
    f.id = sqlite3_column_int(st, 0);
    f.name = text(1);
    f.formula = text(2);
    f.otherDbFlags = static_cast<uint32_t>(sqlite3_column_int64(st, 3));
    f.charge = static_cast<int8_t>(sqlite3_column_int(st, 4));
    f.ionMode = static_cast<int8_t>(sqlite3_column_int(st, 5));
    f.ri = text(6);
    f.riDefault = static_cast<uint8_t>(sqlite3_column_int(st, 7));
    visit(f);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? kEngineOk : SqliteError(rc);
}

int32_t SpectrumStore::ForEachIdAndBlob(const char* sql,
                                        const std::function<void(int32_t, std::string_view)>& visit) {
  const UnmappedPass pass(db_, mapped_);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
  while ((rc == SQLITE_OK || rc == SQLITE_ROW) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const void* p = sqlite3_column_blob(st, 1);
    const int n = sqlite3_column_bytes(st, 1);
    visit(sqlite3_column_int(st, 0),
          p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view());
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? kEngineOk : SqliteError(rc);
}

int32_t SpectrumStore::ForEachTandemField(const std::function<void(int32_t, std::string_view)>& visit) {
  return ForEachIdAndBlob("SELECT spectrum_id, text FROM synonyms WHERE substr(text, 1, 4) IN (CAST('$:00' AS BLOB), "
                          "CAST('$:04' AS BLOB)) ORDER BY spectrum_id, seq",
                          visit);
}

int32_t SpectrumStore::ForEachAnnotations(const std::function<void(int32_t, std::string_view)>& visit) {
  return ForEachIdAndBlob("SELECT id, annotations FROM spectra ORDER BY id", visit);
}

int32_t SpectrumStore::AnyAnnotations(bool* any) {
  *any = false;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM spectra WHERE length(annotations) > 0 LIMIT 1", -1, &st, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    *any = rc == SQLITE_ROW;
    if (*any) rc = SQLITE_DONE;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? kEngineOk : SqliteError(rc);
}

int32_t SpectrumStore::ForEachStructure(const std::function<void(int32_t, std::string_view)>& visit) {
  const UnmappedPass pass(db_, mapped_);
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(
      db_, "SELECT spectra.id, spectra.name FROM spectra JOIN structures ON structures.spectrum_id = spectra.id "
           "ORDER BY spectra.id", -1, &st, nullptr);
  while ((rc == SQLITE_OK || rc == SQLITE_ROW) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const void* p = sqlite3_column_blob(st, 1);
    const int n = sqlite3_column_bytes(st, 1);
    visit(sqlite3_column_int(st, 0),
          p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view());
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? kEngineOk : SqliteError(rc);
}

}  // namespace tolvan32
