#pragma once
// The durable store of a library: one SQLite database holding every spectrum with its peaks,
// name, synonyms and extra fields, annotations, structure and identifiers (CAS, registry
// number, InChIKey). Each add, replace or delete is one transaction, so a process killed in
// the middle leaves the last committed state. Every row carries a hash of its contents;
// a row whose contents no longer match is reported as damaged.
//
// A counter in the store (the generation) goes up with every committed change; derived
// index files record the generation they were built from. Each store also has an identity,
// a random number given when it is made: a library built again in the same folder is
// another store, whose record stamps and content stamp differ from the old one's.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan32/store/library_layout.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

class SpectrumStore {
 public:
  // A new, empty store of `kind` at `file` (which must not exist). Engine error code on failure.
  static int32_t Create(const std::filesystem::path& file, LibraryKind kind, std::unique_ptr<SpectrumStore>* out,
                        std::string* error = nullptr);
  // An existing store; read-only stores never write.
  static int32_t Open(const std::filesystem::path& file, bool readOnly, std::unique_ptr<SpectrumStore>* out,
                      std::string* error = nullptr);
  ~SpectrumStore();
  SpectrumStore(const SpectrumStore&) = delete;
  SpectrumStore& operator=(const SpectrumStore&) = delete;

  LibraryKind kind() const { return kind_; }
  bool readOnly() const { return readOnly_; }
  uint64_t generation() const { return generation_; }
  // Changes with every committed change and between two stores (from the identity and the
  // generation); as current as the last Refresh.
  uint32_t ContentStamp() const;
  // Re-reads the counters when another connection (another process) changed the store.
  int32_t Refresh();
  const std::filesystem::path& file() const { return file_; }

  // Stores a new spectrum. With `keepId` a positive s.id is kept (refused when taken);
  // otherwise the next identifier is given. s.id and s.stamp are set on success.
  int32_t Add(StoredSpectrum& s, bool keepId = false);
  // Replaces the spectrum s.id (which must exist) and gives it a new stamp.
  int32_t Replace(StoredSpectrum& s);
  int32_t Delete(int32_t id);
  bool Exists(int32_t id);

  // The whole spectrum; kEngineNotFound or kEngineDamagedLibrary.
  int32_t Read(int32_t id, StoredSpectrum* out);
  // From now on a read-only store is read through a mapping of its file, for a library whose
  // records are read again and again (a searched library's hits): a record then costs no
  // read call and no copy a page, where SQLite's own 2 MB page cache would read most of them
  // again for every search. Passes over every row still read without it, so the whole file
  // does not stay among the process's resident pages. Nothing for a writable store, whose
  // file another connection may shorten under the mapping.
  void ReadThroughMapping();
  // From the next read on, reads share one read transaction until ReleaseReads: a run of
  // reads takes the file lock once. Other connections still read but cannot commit
  // meanwhile, so the hold is kept short. Nothing happens inside a transaction of the store's
  // own.
  int32_t HoldReads();
  void ReleaseReads();

  int32_t Count(int64_t* count);
  int32_t IdRange(int32_t* first, int32_t* last);  // 0, 0 for an empty store

  // Other spectra of the same compound (same InChIKey skeleton, else same CAS number), in
  // identifier order, at most `limit`.
  int32_t Related(const StoredSpectrum& s, int limit, std::vector<int32_t>* ids);

  // Visits every spectrum in identifier order (annotations left out); `visit` returns false
  // to stop, which makes the scan return kEngineCancelled.
  int32_t ForEach(const std::function<bool(const StoredSpectrum&)>& visit);

  // The few per-spectrum fields that search constraints look at, in identifier order, in
  // one pass over the store (rows are not verified here; reading a spectrum does that).
  struct CompoundFields {
    int32_t id = 0;
    std::string_view name;     // Windows-1252
    std::string_view formula;
    uint32_t otherDbFlags = 0;
    int8_t charge = 0;
    int8_t ionMode = 0;        // 'P', 'N' or 0
    std::string_view ri;       // the retention-index block as stored (16 bytes when sound)
    uint8_t riDefault = 0;     // column-type bits given with the spectrum when it was stored
  };
  int32_t ForEachCompound(const std::function<void(const CompoundFields&)>& visit);
  // The spectrum-type and precursor extra fields ("$:00", "$:04") of every spectrum that has
  // one, in identifier order: what marks a tandem spectrum whose precursor m/z is not known.
  int32_t ForEachTandemField(const std::function<void(int32_t id, std::string_view field)>& visit);
  // The annotation lines of every spectrum in identifier order, as stored: each line ended
  // by a zero byte (rows are not verified here).
  int32_t ForEachAnnotations(const std::function<void(int32_t id, std::string_view lines)>& visit);
  // Whether some spectrum has annotation lines (the accurate peaks of tandem spectra).
  int32_t AnyAnnotations(bool* any);
  // The identifier and name (Windows-1252) of every spectrum that has a structure, in
  // identifier order.
  int32_t ForEachStructure(const std::function<void(int32_t, std::string_view)>& visit);

  // Runs `body` while this connection holds the store's write lock, with the counters
  // current: no other connection (or process) commits until it returns, so the generation
  // stays what generation() says. Nothing is written to the store. For work that must match
  // one generation exactly, such as writing the derived files; kEngineReadOnlyLibrary on a
  // read-only store.
  int32_t UnderWriteLock(const std::function<int32_t()>& body);

  // Many changes in one transaction (the bulk writer). Add and Replace inside it do not
  // commit on their own.
  int32_t Begin();
  // Begin for a load of many spectra into a new store: the table's indexes are made again
  // by the commit instead of kept up with every row (Related, which uses one, is not asked
  // meanwhile).
  int32_t BeginBulkLoad();
  int32_t Commit();
  void Rollback();

 private:
  SpectrumStore() = default;
  int32_t Prepare();
  int32_t LoadMeta();
  int32_t WriteSpectrum(StoredSpectrum& s, bool insert);
  int32_t NextStamp(int32_t* stamp);
  int32_t SetMeta(const char* key, int64_t value);
  // `body` (called as int32_t()) inside a transaction of its own, or the open bulk load's.
  template <typename Body>
  int32_t InTransaction(const Body& body);
  int32_t ReadRow(sqlite3_stmt* st, StoredSpectrum* out, bool withAnnotations, bool verify);
  // Runs `sql`, whose rows are an integer identifier and a blob, visiting each row.
  int32_t ForEachIdAndBlob(const char* sql, const std::function<void(int32_t, std::string_view)>& visit);
  // The header's change counter, unless the file cannot be read or is in WAL mode.
  std::optional<uint32_t> ChangeCounter() const;

  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  LibraryKind kind_ = LibraryKind::kUser;
  bool readOnly_ = true;
  bool mapped_ = false;
  bool inBulk_ = false;
  bool readsHeld_ = false;  // HoldReads began the transaction open now
  uint64_t generation_ = 0;
  int64_t nextId_ = 1;
  int64_t lastStamp_ = 0;
  bool countersChanged_ = false;  // next_id or last_stamp moved in the open transaction
  bool indexesDropped_ = false;   // BeginBulkLoad's transaction: the commit makes them
  int64_t identity_ = 0;
  int64_t dataVersion_ = -1;
  std::optional<uint32_t> changeCounter_;  // the file's, when data_version was last asked
  struct Statements;
  std::unique_ptr<Statements> st_;
  // A row's blobs and canonical bytes as they are written, their room kept from row to row.
  struct RowBuffers {
    std::string peaks, annotations, canonical;
  } rowBuffers_;
};

// Maps an SQLite result to an engine error code.
int32_t SqliteError(int rc);

}  // namespace tolvan32
