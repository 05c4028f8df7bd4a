/*
 * Writes and reads an SQLite table that groups spectra by the first block of their InChIKey.
 * WriteEquivalenceStore fills a temporary file inside one transaction, closes it and renames it
 * over the target. EquivalenceStore::Open accepts a file when its format number and columns fit,
 * and the queries then run on that connection. Equivalents goes from a compound number to its
 * rows, from those to their skeletons, and from each skeleton to candidates that it filters by key
 * and nominal weight.
 */
#include "tamrix/equivalence_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

namespace tamrix {
namespace {

constexpr int kFormatVersion = 1;
constexpr size_t kSkeletonLength = 14;

// A prepared statement freed with its scope.
class Statement {
 public:
  // A failed prepare leaves st_ null, which ok() reports; finalizing a null statement does
  // nothing.
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return st_; }
  bool ok() const { return st_ != nullptr; }

 private:
  sqlite3_stmt* st_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql, std::string* why) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (why) *why = message ? message : "SQLite error";
  sqlite3_free(message);
  return false;
}

struct Row {
  int32_t id, registry, cas, mw;
  std::string key, skeleton;
};

// Reads the columns by position, so sql must select them in the order of kColumns. A statement
// that cannot be prepared gives the same empty list as no match.
std::vector<Row> RowsOf(sqlite3* db, const char* sql, int32_t bound) {
  std::vector<Row> rows;
  Statement st(db, sql);
  if (!st.ok()) return rows;
  sqlite3_bind_int(st.get(), 1, bound);
  while (sqlite3_step(st.get()) == SQLITE_ROW) {
    auto text = [&](int c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c));
      return t ? std::string(t) : std::string();
    };
    rows.push_back({sqlite3_column_int(st.get(), 0), sqlite3_column_int(st.get(), 1), sqlite3_column_int(st.get(), 2),
                    sqlite3_column_int(st.get(), 3), text(4), text(5)});
  }
  return rows;
}

constexpr const char* kColumns = "SELECT id, registry, cas, nominal_mw, inchikey, skeleton FROM equivalents ";

}  // namespace

std::string InChIKeySkeleton(std::string_view key) {
  // A bare block of 14 letters passes too; longer text needs a hyphen right after the block.
  if (key.size() < kSkeletonLength || (key.size() > kSkeletonLength && key[kSkeletonLength] != '-')) return {};
  const std::string_view block = key.substr(0, kSkeletonLength);
  if (!std::all_of(block.begin(), block.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return {};
  return std::string(block);
}

bool WriteEquivalenceStore(const std::filesystem::path& file, const std::vector<KeyedSpectrum>& spectra,
                           std::string* why) {
  const std::filesystem::path temp = file.string() + "." + std::to_string(getpid()) + ".tmp";
  std::error_code ec;
  // A file left by an earlier process with the same ID would make CREATE TABLE fail.
  std::filesystem::remove(temp, ec);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (why) *why = "cannot create " + temp.string();
    sqlite3_close(db);
    return false;
  }
  bool ok = Exec(db,
                 "PRAGMA journal_mode=OFF; BEGIN;"
                 "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                 "CREATE TABLE equivalents(id INTEGER PRIMARY KEY, registry INTEGER NOT NULL, cas INTEGER NOT NULL,"
                 " nominal_mw INTEGER NOT NULL, inchikey TEXT NOT NULL, skeleton TEXT NOT NULL);",
                 why);
  if (ok) {
    Statement meta(db, "INSERT INTO meta VALUES('format', ?1)");
    sqlite3_bind_int(meta.get(), 1, kFormatVersion);
    ok = meta.ok() && sqlite3_step(meta.get()) == SQLITE_DONE;
  }
  if (ok) {
    // When an id occurs twice in spectra, the later row replaces the earlier one.
    Statement insert(db, "INSERT OR REPLACE INTO equivalents VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    ok = insert.ok();
    for (const KeyedSpectrum& s : spectra) {
      if (!ok) break;
      const std::string skeleton = InChIKeySkeleton(s.inchiKey);
      if (skeleton.empty()) continue;
      sqlite3_bind_int(insert.get(), 1, s.id);
      sqlite3_bind_int(insert.get(), 2, s.registryNumber);
      sqlite3_bind_int(insert.get(), 3, s.casNumber);
      sqlite3_bind_int(insert.get(), 4, s.nominalMW);
      sqlite3_bind_text(insert.get(), 5, s.inchiKey.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert.get(), 6, skeleton.c_str(), -1, SQLITE_TRANSIENT);
      ok = sqlite3_step(insert.get()) == SQLITE_DONE;
      sqlite3_reset(insert.get());
    }
    if (!ok && why && why->empty()) *why = sqlite3_errmsg(db);
  }
  ok = ok && Exec(db,
                  "CREATE INDEX by_skeleton ON equivalents(skeleton);"
                  "CREATE INDEX by_cas ON equivalents(cas);"
                  "CREATE INDEX by_registry ON equivalents(registry);"
                  "COMMIT;",
                  why);
  // The statements above ended with their blocks, because sqlite3_close refuses a connection that
  // still has live ones. Closing comes before the rename, so the file is complete when it takes
  // its final name.
  sqlite3_close(db);
  if (ok) {
    std::filesystem::rename(temp, file, ec);
    if (ec && why) *why = "cannot rename into " + file.string() + ": " + ec.message();
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

EquivalenceStore::~EquivalenceStore() { Close(); }

bool EquivalenceStore::Open(const std::filesystem::path& file, std::string* why) {
  Close();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    if (why) *why = "no equivalence store " + file.string();
    return false;
  }
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    if (why) *why = "cannot open " + file.string();
    Close();
    return false;
  }
  Statement format(db_, "SELECT value FROM meta WHERE key = 'format'");
  // Preparing the second query is enough to show that the table and its columns exist; no row is
  // read, so an empty store passes.
  if (!format.ok() || sqlite3_step(format.get()) != SQLITE_ROW || sqlite3_column_int(format.get(), 0) != kFormatVersion ||
      !Statement(db_, "SELECT id, registry, cas, nominal_mw, inchikey, skeleton FROM equivalents LIMIT 1").ok()) {
    if (why) *why = file.string() + " is no equivalence store of this version";
    Close();
    return false;
  }
  return true;
}

void EquivalenceStore::Close() {
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

bool EquivalenceStore::Equivalents(int32_t key, bool isotope, bool stereo, std::vector<int32_t>& out) const {
  out.clear();
  // Zero names no compound, and INT32_MIN has no positive counterpart, so negating it below would
  // overflow.
  if (db_ == nullptr || key == 0 || key == INT32_MIN) return false;
  const bool byCas = key > 0;
  const std::vector<Row> own = byCas ? RowsOf(db_, (std::string(kColumns) + "WHERE cas = ?1").c_str(), key)
                                     : RowsOf(db_, (std::string(kColumns) + "WHERE registry = ?1").c_str(), -key);
  if (own.empty()) return false;
  auto sameCompound = [&](const Row& r) { return byCas ? r.cas == key : r.registry == -key; };
  std::set<int32_t> seen;
  std::vector<std::pair<int32_t, int32_t>> found;  // (id, answer)
  std::set<std::string> skeletons;
  // One number can stand on several spectra with different skeletons, so each distinct skeleton is
  // searched once.
  for (const Row& o : own) skeletons.insert(o.skeleton);
  for (const std::string& skeleton : skeletons) {
    Statement st(db_, (std::string(kColumns) + "WHERE skeleton = ?1 ORDER BY id").c_str());
    if (!st.ok()) return false;
    sqlite3_bind_text(st.get(), 1, skeleton.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<Row> group;
    while (sqlite3_step(st.get()) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 4));
      group.push_back({sqlite3_column_int(st.get(), 0), sqlite3_column_int(st.get(), 1),
                       sqlite3_column_int(st.get(), 2), sqlite3_column_int(st.get(), 3), k ? k : "", skeleton});
    }
    for (const Row& c : group) {
      if (sameCompound(c)) continue;
      bool equivalent = false;
      // One accepting row of the compound is enough. If its only row has weight 78, a candidate
      // with another key at 78 needs the stereo flag and one at 84 needs the isotope flag; an
      // identical key needs neither.
      for (const Row& o : own) {
        if (o.skeleton != skeleton) continue;
        if (o.key == c.key) equivalent = true;
        else if (o.mw == c.mw) equivalent = equivalent || stereo;
        else equivalent = equivalent || isotope;
      }
      // The sign runs opposite to that of the key argument: registry 12 answers 12, while registry
      // 0 with CAS 71432 answers -71432. Zero means that the row has no usable number.
      const int32_t answer = c.registry > 0 ? c.registry : c.cas > 0 ? -c.cas : 0;
      // The insert stands last so that a row refused as not equivalent does not mark its answer as
      // seen and block a later row that qualifies.
      if (!equivalent || answer == 0 || !seen.insert(answer).second) continue;
      found.emplace_back(c.id, answer);
    }
  }
  // Rows were collected skeleton by skeleton, so identifier order across skeletons needs this
  // sort.
  std::sort(found.begin(), found.end());
  for (const auto& [id, answer] : found) out.push_back(answer);
  // True with an empty list means that the compound is known but has no equivalents under these
  // flags.
  return true;
}

std::vector<int32_t> EquivalenceStore::SkeletonGroup(int32_t id) const {
  std::vector<int32_t> ids;
  if (db_ == nullptr) return ids;
  // For an unknown id the inner query yields NULL, which equals no skeleton, so the list stays
  // empty.
  Statement st(db_,
               "SELECT id FROM equivalents WHERE skeleton = (SELECT skeleton FROM equivalents WHERE id = ?1) ORDER BY id");
  if (!st.ok()) return ids;
  sqlite3_bind_int(st.get(), 1, id);
  while (sqlite3_step(st.get()) == SQLITE_ROW) ids.push_back(sqlite3_column_int(st.get(), 0));
  return ids;
}

}  // namespace tamrix
