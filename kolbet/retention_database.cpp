/*
 * Answers look-ups of stored retention indices from a read-only SQLite file. OpenDatabase checks
 * the file and puts its connection into one shared state, which the look-ups use until
 * CloseDatabase resets it. A stored record is one tab-separated text: it is split in place inside
 * a malloc block, and its last slot, a reference key, is then exchanged for the reference text in
 * a second block. Records handed to a caller keep those two blocks until FreeRecords releases
 * them, while the dump and the range test free theirs as they go.
 */
#include "kolbet/retention_database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "kolbet/database.h"
#include "platform/files.h"

namespace kolbet {

// The primary key keeps an identifier's records together and in `seq` order. The index on formula
// continues with id and seq, which is the order FindRecords asks for.
const char* const kDatabaseSchema =
    "CREATE TABLE record(id TEXT NOT NULL, seq INTEGER NOT NULL, formula TEXT, text TEXT NOT NULL,"
    " PRIMARY KEY(id, seq)) WITHOUT ROWID;"
    "CREATE INDEX record_formula ON record(formula, id, seq);"
    "CREATE TABLE reference(key TEXT PRIMARY KEY, text TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE structure(id TEXT PRIMARY KEY, molblock TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE spectrum(id TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;";

std::string DatabasePath(const std::string& folder) {
  std::string path = folder;
  // An empty folder gets no slash, which leaves a path relative to the current directory instead
  // of one at the root.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kDatabaseFile;
}

std::string WithoutMarkup(std::string text) {
  for (const char* tag : {"<b>", "</b>", "<i>", "</i>", "<sup>", "</sup>", "<sub>", "</sub>"}) {
    const size_t n = std::strlen(tag);
    // The search resumes at the place of the erasure, because the text behind the tag has moved
    // there.
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) text.erase(at, n);
  }
  return text;
}

namespace {

// Slots of a split record that the code reads by name. Slot 20 holds the key only until
// ResolveReference replaces it with the text.
enum Field { kName = 1, kFormula = 2, kIndex = 3, kColumnClass = 5, kDataType = 12, kReferenceKey = 20 };

// A null `db` means closed. `full` and `spectra` record what was asked for and found at opening,
// so later calls need not query the schema again.
struct State {
  sqlite3* db = nullptr;
  bool full = false;
  bool spectra = false;
};
State g_state;

// Owns one prepared statement and finalizes it at the end of its scope. If preparing fails, the
// pointer stays null and Step returns false, so a bad query looks like one without rows.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  void Bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the bound text need not outlive this
    // call. Parameters count from 1, columns from 0.
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  bool Step() { return stmt_ != nullptr && sqlite3_step(stmt_) == SQLITE_ROW; }
  // The view points into SQLite's memory and ends with the next Step or with the statement, so it
  // must be used or copied before then. A NULL column gives an empty view.
  std::string_view Text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p == nullptr ? std::string_view() : std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

bool HasTable(sqlite3* db, const char* name) {
  Statement s(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
  s.Bind(1, name);
  return s.Step();
}

// A file cut short reads as a database whose last pages are missing: refuse it whole rather
// than answer some look-ups and fail others.
bool HasAllPages(sqlite3* db, const std::string& path) {
  Statement pages(db, "PRAGMA page_count");
  Statement size(db, "PRAGMA page_size");
  if (!pages.Step() || !size.Step()) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  // 100 pages of 4096 bytes need a file of at least 409600 bytes; a longer file also passes.
  return pages.Int(0) * size.Int(0) <= static_cast<int64_t>(st.st_size);
}

// One record as the caller receives it: the record text split at its tabs in one block, the
// reference text in another. False when the text has fewer than 20 tabs.
bool SplitRecord(std::string_view text, RIRecord& record) {
  // This count guarantees that the loop below sets every slot, so later code can read them all
  // without null tests.
  if (std::count(text.begin(), text.end(), '\t') < kRecordFields - 1) return false;
  char* block = static_cast<char*>(std::malloc(text.size() + 1));
  if (block == nullptr) return false;
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  int field = 0;
  // Slot 0 is the start of the block, so freeing field[0] frees all the texts split from it.
  record.field[field++] = block;
  // Stops once the last slot is set; further tabs stay inside its text.
  for (size_t i = 0; i < text.size() && field < kRecordFields; ++i)
    if (block[i] == '\t') {
      block[i] = '\0';
      record.field[field++] = block + i + 1;
    }
  return true;
}

// Replaces slot 20 (the reference key, inside the record block) by a block of its own
// holding the reference text. False when the key is too long or unknown.
bool ResolveReference(RIRecord& record, bool tabsToSpaces) {
  const std::string_view key = record.field[kReferenceKey];
  if (key.size() > kMaxReferenceKey) return false;
  Statement s(g_state.db, "SELECT text FROM reference WHERE key = ?");
  s.Bind(1, key);
  if (!s.Step()) return false;
  const std::string_view text = s.Text(0);
  char* block = static_cast<char*>(std::malloc(text.size() + 1));
  if (block == nullptr) return false;
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  // Callers get a readable line. The dump asks for the tabs to stay, since it splits the reference
  // at them.
  if (tabsToSpaces) std::replace(block, block + text.size(), '\t', ' ');
  // The slot changes only after everything has succeeded. Until then it points into the record
  // block, so a failure leaves just that block to free.
  record.field[kReferenceKey] = block;
  return true;
}

// Reads and splits one stored record and resolves its reference; false (nothing allocated)
// when either fails.
bool LoadRecord(std::string_view text, bool tabsToSpaces, RIRecord& record) {
  record = RIRecord{};
  if (!SplitRecord(text, record)) return false;
  if (!ResolveReference(record, tabsToSpaces)) {
    std::free(record.field[0]);
    return false;
  }
  return true;
}

// Only for records whose reference was resolved; before that, slot 20 points into the first block
// and must not be freed. Slots 1 to 19 go with slot 0.
void ReleaseRecord(RIRecord& record) {
  std::free(record.field[kReferenceKey]);
  std::free(record.field[0]);
}

// Also tests that a database is open, so callers that use it need no separate check.
bool ValidIdentifier(const char* identifier, size_t longest) {
  return g_state.db != nullptr && identifier != nullptr && std::strlen(identifier) <= longest;
}

// Counts stored rows, including any that LoadRecord would later reject.
int32_t CountEntries(const char* identifier) {
  if (!ValidIdentifier(identifier, kMaxIdentifier)) return 0;
  Statement s(g_state.db, "SELECT count(*) FROM record WHERE id = ?");
  s.Bind(1, identifier);
  return s.Step() ? static_cast<int32_t>(s.Int(0)) : 0;
}

// The records of an identifier in stored order, at most `capacity`.
std::vector<RIRecord> LoadRecords(const char* identifier, size_t capacity, bool tabsToSpaces) {
  std::vector<RIRecord> out;
  Statement s(g_state.db, "SELECT text FROM record WHERE id = ? ORDER BY seq");
  s.Bind(1, identifier);
  // Capacity is tested before stepping, so no row is fetched in vain. A record that fails to load
  // is skipped and uses up no capacity.
  while (out.size() < capacity && s.Step()) {
    RIRecord r;
    if (LoadRecord(s.Text(0), tabsToSpaces, r)) out.push_back(r);
  }
  return out;
}

// Moves ownership of the records' blocks into the set, or releases them when the array cannot be
// allocated. With no records the set is left alone, so callers must have cleared it beforehand.
bool FillSet(std::vector<RIRecord>& records, RIRecordSet* set) {
  if (records.empty()) return true;
  auto* array = static_cast<RIRecord*>(std::malloc(records.size() * sizeof(RIRecord)));
  if (array == nullptr) {
    for (RIRecord& r : records) ReleaseRecord(r);
    return false;
  }
  std::copy(records.begin(), records.end(), array);
  set->records = array;
  set->count = static_cast<int32_t>(records.size());
  return true;
}

// The MOL block of an identifier up to and including its first "M  END" line; false when
// there is none or the block has no such line.
bool StoredMolBlock(const char* identifier, std::string& block, bool& complete) {
  Statement s(g_state.db, "SELECT molblock FROM structure WHERE id = ?");
  s.Bind(1, identifier);
  if (!s.Step()) return false;
  const std::string_view text = s.Text(0);
  complete = false;
  size_t line = 0;
  while (line < text.size()) {
    size_t end = text.find('\n', line);
    // `end` lies behind the newline, so the block keeps its line ending; a last line without one
    // ends with the text.
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (text.substr(line, 6) == "M  END") {
      block = std::string(text.substr(0, end));
      complete = true;
      return true;
    }
    line = end;
  }
  // Without an end line the whole text is returned and `complete` stays false. WriteStructure
  // refuses such a block, while AppendEntry takes it.
  block = std::string(text);
  return true;
}

void AppendItem(std::string& out, const char* tag, std::string_view value) {
  out += ">  <";
  out += tag;
  out += ">\n";
  out += value;
  out += "\n\n";
}

// Writes one SD entry: the structure if available, the data items, then the separator. `r` must
// have been loaded with its reference tabs kept.
void AppendEntry(std::string& out, const char* identifier, const RIRecord& r) {
  if (g_state.full) {
    std::string block;
    bool complete = false;
    if (StoredMolBlock(identifier, block, complete)) out += block;
  }
  AppendItem(out, "NAME", r.field[kName]);
  AppendItem(out, "FORMULA", r.field[kFormula]);
  const std::string_view id = r.field[0];
  // The prefix letter selects the item: "C50000" gives CASNO 50000, "R123" gives KESPNO 2000123
  // and "U123" gives KESPNO 123.
  if (!id.empty() && id[0] == 'C') AppendItem(out, "CASNO", id.substr(1));
  else if (!id.empty() && id[0] == 'R') AppendItem(out, "KESPNO", std::to_string(std::atoi(r.field[0] + 1) + 2000000));
  else if (!id.empty() && id[0] == 'U') AppendItem(out, "KESPNO", id.substr(1));
  AppendItem(out, "KOVATS INDEX", r.field[kIndex]);
  static const char* const kOptional[] = {"COLUMN TYPE",   "COLUMN CLASS", "ACTIVE PHASE",    "COLUMN LENGTH",
                                          "CARRIER GAS",   "SUBSTRATE",    "COLUMN DIAMETER", "PHASE THICKNESS",
                                          "DATA TYPE",     "PROGRAM TYPE", "START T",         "END T",
                                          "HEAT RATE",     "START TIME",   "END TIME",        "DESCRIPTION"};
  // Slot 4 pairs with the first name in the table and slot 19 with the last. Empty ones are left
  // out, unlike name, formula and index, which are written even when empty.
  for (int f = 4; f < 20; ++f)
    if (r.field[f][0] != '\0') AppendItem(out, kOptional[f - 4], r.field[f]);
  const std::string reference = WithoutMarkup(r.field[kReferenceKey]);
  if (!reference.empty()) {
    // The reference reads authors, tab, title, tab, citation. For "A", "B" and "C" the tabs lie at
    // 1 and 3, so the title starts at 2 with length 3 - 1 - 1 = 1. Without a tab the whole text
    // counts as authors.
    const size_t firstTab = reference.find('\t');
    AppendItem(out, "AUTHORS", std::string_view(reference).substr(0, firstTab));
    if (firstTab != std::string::npos) {
      const size_t secondTab = reference.find('\t', firstTab + 1);
      AppendItem(out, "TITLE", std::string_view(reference).substr(firstTab + 1, secondTab == std::string::npos ? std::string::npos : secondTab - firstTab - 1));
      if (secondTab != std::string::npos) AppendItem(out, "REFERENCE", std::string_view(reference).substr(secondTab + 1));
    }
  }
  out += "$$$$\n";
}

}  // namespace

int32_t OpenDatabase(const char* folder, bool full) {
  // An open database is never replaced; it has to be closed first.
  if (g_state.db != nullptr || folder == nullptr) return 1;
  const std::string path = DatabasePath(folder);
  sqlite3* db = nullptr;
  // The order matters: the page check needs an open connection, and the tables are looked for only
  // in a file of full length. The structure table is required only for a full opening.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || !HasAllPages(db, path) ||
      !HasTable(db, "record") || !HasTable(db, "reference") || (full && !HasTable(db, "structure"))) {
    // SQLite can hand back a connection even when opening fails, so it is closed on this path too;
    // closing null does nothing.
    sqlite3_close(db);
    return 1;
  }
  g_state = State{db, full, HasTable(db, "spectrum")};
  return 0;
}

int32_t CloseDatabase() {
  if (g_state.db != nullptr) sqlite3_close(g_state.db);
  g_state = State{};
  return 0;
}

int32_t RecordsOfIdentifier(const char* identifier, RIRecordSet* set, uint32_t maximum) {
  if (set == nullptr) return 0;
  // Cleared before anything can fail, so the caller can pass the set to FreeRecords whatever the
  // outcome.
  set->count = 0;
  set->records = nullptr;
  const int32_t entries = CountEntries(identifier);
  if (entries == 0) return 0;
  // With 5 entries and a maximum of 3, three are loaded and 5 is returned. A maximum of 0 just
  // counts.
  std::vector<RIRecord> records = LoadRecords(identifier, std::min<uint32_t>(static_cast<uint32_t>(entries), maximum), true);
  FillSet(records, set);
  return entries;
}

int32_t FindRecords(const char* text, int32_t mode, RIRecordSet* set) {
  if (set == nullptr) return 1;
  if (mode == 0) return RecordsOfIdentifier(text, set, UINT32_MAX) > 0 ? 0 : 1;
  set->count = 0;
  set->records = nullptr;
  if (g_state.db == nullptr || !g_state.full || text == nullptr) return 1;
  Statement s(g_state.db, "SELECT text FROM record WHERE formula = ? ORDER BY id, seq");
  s.Bind(1, text);
  std::vector<RIRecord> records;
  while (s.Step()) {
    RIRecord r;
    if (!LoadRecord(s.Text(0), true, r)) continue;
    // The formula column only finds candidates; the formula inside the record text has to match as
    // well, and records that differ are released at once.
    if (std::strcmp(r.field[kFormula], text) == 0) records.push_back(r);
    else ReleaseRecord(r);
  }
  if (!FillSet(records, set)) return 1;
  return set->count > 0 ? 0 : 1;
}

int32_t FreeRecords(RIRecordSet* set) {
  if (set == nullptr) return 0;
  // The records' blocks go first, because the array freed afterwards holds the only pointers to
  // them.
  for (int32_t i = 0; i < set->count && set->records != nullptr; ++i) ReleaseRecord(set->records[i]);
  std::free(set->records);
  return 0;
}

int32_t WriteStructure(const char* identifier, const char* molPath) {
  if (!g_state.full || !ValidIdentifier(identifier, kMaxIdentifier) || molPath == nullptr) return 1;
  std::string block;
  bool complete = false;
  if (!StoredMolBlock(identifier, block, complete) || !complete) return 1;
  // Written beside the target and renamed, so a failure leaves no partial file.
  return platform::WriteFileAtomically(molPath, block) ? 0 : 1;
}

int32_t DumpDatabase(const char* sdPath) {
  if (g_state.db == nullptr || sdPath == nullptr) return 0;
  std::string out;
  int32_t written = 0;
  Statement ids(g_state.db, "SELECT DISTINCT id FROM record ORDER BY id");
  while (ids.Step()) {
    // Copied because the view carries no promise of a terminator, and the calls below take a C
    // string.
    const std::string identifier(ids.Text(0));
    if (identifier.size() > kMaxIdentifier) continue;
    std::vector<RIRecord> records = LoadRecords(identifier.c_str(), SIZE_MAX, false);
    for (RIRecord& r : records) {
      AppendEntry(out, identifier.c_str(), r);
      ReleaseRecord(r);
      ++written;
    }
  }
  // Entries are gathered in memory and written in one go; if that fails, the result is 0 however
  // many were formatted.
  if (!platform::WriteFileAtomically(sdPath, out)) return 0;
  return written;
}

int32_t SpectrumPresent(const char* identifier) {
  if (g_state.db == nullptr || !g_state.spectra) return -1;
  // The limit here is one character shorter than for the other look-ups; a longer identifier
  // counts as not listed.
  if (!ValidIdentifier(identifier, kMaxIdentifier - 1)) return 0;
  Statement s(g_state.db, "SELECT value FROM spectrum WHERE id = ?");
  s.Bind(1, identifier);
  return s.Step() ? static_cast<int32_t>(s.Int(0)) : 0;
}

int32_t TestRange(const char* identifier, bool nonPolar, double lower, double upper) {
  if (!ValidIdentifier(identifier, kMaxIdentifier)) return 0;
  Statement s(g_state.db, "SELECT text FROM record WHERE id = ? ORDER BY seq");
  s.Bind(1, identifier);
  while (s.Step()) {
    RIRecord r{};
    // The reference is not resolved, as the test does not need it. Slot 20 therefore still points
    // into the record block, and freeing slot 0 is enough.
    if (!SplitRecord(s.Text(0), r)) continue;
    // Any class text without "non-polar", even an empty one, counts as polar.
    const bool qualifies = std::strstr(r.field[kDataType], "Lee") == nullptr &&
                           (std::strstr(r.field[kColumnClass], "non-polar") != nullptr) == nonPolar;
    // The index must be read before the block is freed. atof gives 0 for text that is no number,
    // so such a record matches only a range that includes 0.
    const double value = std::atof(r.field[kIndex]);
    std::free(r.field[0]);
    if (qualifies && lower <= value && value <= upper) return 1;
  }
  return 0;
}

}  // namespace kolbet
