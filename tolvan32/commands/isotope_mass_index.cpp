/*
 * Builds, stores and searches a mass-sorted list of isotope peaks held as three parallel arrays:
 * mass, compound row and abundance rank. Searches go through spans, which point either into
 * vectors filled by Build or into the file mapped by Open, so ForEachIn and Write work alike on
 * both. IsotopeMassIndexOf serves a search from the cache or else from the file, while
 * RebuildIsotopeMassIndex builds, writes and then caches. Both tie the file to the snapshot's
 * generation, because the rows mean nothing under another one.
 */
#include "tolvan32/commands/isotope_mass_index.h"

#include <algorithm>
#include <numeric>

#include "tolvan32/index/compound_facts.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/isotope_masses.h"
#include "tolvan32/commands/library_cache.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {
namespace {

// Write and Open must agree on this tag and on the section tags, or a written file can't be read
// back.
constexpr uint32_t kIsotopeMassContentTag = FourCC("ISOM");
constexpr uint32_t kSecRank = FourCC("RANK");

}  // namespace

// Points the spans at the owned vectors. Call it once they are filled: a later push_back could
// reallocate them and leave the spans dangling.
void IsotopeMassIndex::Adopt() {
  mass_ = ownMass_;
  row_ = ownRow_;
  rank_ = ownRank_;
}

std::unique_ptr<IsotopeMassIndex> IsotopeMassIndex::Build(const LibraryIndex& snapshot, const CompoundFacts& facts,
                                                          StatusReporter* status) {
  struct Entry {
    double mass;
    uint32_t row;
    uint8_t rank;
  };
  std::vector<Entry> entries;
  const SortedKeys<double> keys = snapshot.byExactMass();
  entries.reserve(keys.keys.size() * 4);
  for (size_t i = 0; i < keys.keys.size(); ++i) {
    const uint32_t row = keys.rows[i];
    const double mono = keys.keys[i];
    // Rank 0 passes the rank test in ForEachIn for any k from 0 up, however weak the monoisotopic
    // peak is.
    entries.push_back({mono, row, 0});
    const std::vector<double> peaks = MostAbundantIsotopeMasses(mono, facts.elements(row), kMaxIsotopePeaks);
    for (size_t r = 0; r < peaks.size(); ++r) {
      // The monoisotopic mass is already listed, so its second appearance is dropped, but it still
      // uses up its rank. With mono 100 and peaks {101, 100, 102}, the entries are 100 at rank 0,
      // 101 at rank 1 and 102 at rank 3, so k = 2 leaves 102 out.
      if (peaks[r] != mono) entries.push_back({peaks[r], row, static_cast<uint8_t>(r + 1)});
    }
    if (status != nullptr && i % 1024 == 0) {
      // The total is a tenth larger than the number of keys, which leaves the end of the bar for
      // sorting and copying. With 10000 keys the last report is 9216 of 11000, about 84 percent.
      status->Fraction(i, keys.keys.size() + keys.keys.size() / 10);
      if (status->Cancelled()) return nullptr;
    }
  }
  // ForEachIn's binary search needs the order by mass; row and rank settle ties, so equal input
  // gives an equal file.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.mass != b.mass) return a.mass < b.mass;
    return a.row != b.row ? a.row < b.row : a.rank < b.rank;
  });
  std::unique_ptr<IsotopeMassIndex> index(new IsotopeMassIndex);
  index->ownMass_.reserve(entries.size());
  index->ownRow_.reserve(entries.size());
  index->ownRank_.reserve(entries.size());
  for (const Entry& e : entries) {
    index->ownMass_.push_back(e.mass);
    index->ownRow_.push_back(e.row);
    index->ownRank_.push_back(e.rank);
  }
  index->Adopt();
  return index;
}

std::unique_ptr<IsotopeMassIndex> IsotopeMassIndex::Open(const std::filesystem::path& file, uint64_t generation,
                                                         size_t rows, std::string* why) {
  auto fail = [&](const char* what) -> std::unique_ptr<IsotopeMassIndex> {
    if (why) *why = file.filename().string() + ": " + what;
    return nullptr;
  };
  std::unique_ptr<IsotopeMassIndex> index(new IsotopeMassIndex);
  IndexFile::Status status = IndexFile::Status::kMissing;
  index->file_ = IndexFile::Open(file, kIsotopeMassContentTag, static_cast<int64_t>(generation), &status);
  if (!index->file_) return fail(status == IndexFile::Status::kStale ? "of another generation" : "missing or damaged");
  index->mass_ = index->file_->Section<double>(kSecMass);
  index->row_ = index->file_->Section<uint32_t>(kSecRow);
  index->rank_ = index->file_->Section<uint8_t>(kSecRank);
  // ForEachIn uses a position found in the masses to read the other two arrays unchecked, so a
  // shorter one would be read past its end.
  if (index->row_.size() != index->mass_.size() || index->rank_.size() != index->mass_.size())
    return fail("sections of different lengths");
  if (!std::is_sorted(index->mass_.begin(), index->mass_.end())) return fail("masses out of order");
  // Callers get these rows to look up compounds in the snapshot; with 500 rows, 499 is the highest
  // accepted.
  if (std::any_of(index->row_.begin(), index->row_.end(), [rows](uint32_t r) { return r >= rows; }))
    return fail("a row beyond the library");
  if (std::any_of(index->rank_.begin(), index->rank_.end(), [](uint8_t r) { return r > kMaxIsotopePeaks; }))
    return fail("an isotope rank beyond the peaks kept");
  return index;
}

bool IsotopeMassIndex::Write(const std::filesystem::path& file, uint64_t generation, std::string* error) const {
  IndexFileWriter writer(kIsotopeMassContentTag, generation);
  writer.Add(kSecMass, mass_);
  writer.Add(kSecRow, row_);
  writer.Add(kSecRank, rank_);
  return writer.Write(file, error);
}

void IsotopeMassIndex::ForEachIn(double low, double high, int k,
                                 const std::function<void(uint32_t, double)>& visit) const {
  // Both ends of the window are included. Searching for the upper end from b onwards makes the
  // range empty, not reversed, when low is above high.
  const auto b = std::lower_bound(mass_.begin(), mass_.end(), low);
  const auto e = std::upper_bound(b, mass_.end(), high);
  for (auto it = b; it != e; ++it) {
    const size_t i = static_cast<size_t>(it - mass_.begin());
    if (rank_[i] <= k) visit(row_[i], mass_[i]);
  }
}

namespace {

LibraryCache<IsotopeMassIndex>& IsotopeMassCache() {
  return MadeOnFirstUse(Engine::Instance().kept().isotopeMasses);
}

}  // namespace

const IsotopeMassIndex* IsotopeMassIndexOf(const std::shared_ptr<Library>& library,
                                           const std::shared_ptr<const LibraryIndex>& snapshot) {
  auto& cache = IsotopeMassCache();
  // A file is opened and checked in full only when the cache has nothing for this snapshot, since
  // those checks read all three arrays.
  if (const IsotopeMassIndex* kept = cache.Current(library, snapshot)) return kept;
  return cache.Keep(library, snapshot,
                    IsotopeMassIndex::Open(LibraryFilePath(library->folder(), IsotopeMassIndexFileName(library->kind())),
                                           GenerationOf(*snapshot), snapshot->size()));
}

int32_t RebuildIsotopeMassIndex(const std::shared_ptr<Library>& library,
                                const std::shared_ptr<const LibraryIndex>& snapshot, const CompoundFacts& facts,
                                StatusReporter& status) {
  status.Text("Working out the isotope masses of the library's compounds");
  auto index = IsotopeMassIndex::Build(*snapshot, facts, &status);
  // Build gives null only on a cancel. Nothing has been written by then, so an earlier file and
  // the cached index stay as they were.
  if (!index) return kEngineCancelled;
  status.Text("Writing the exact mass index");
  std::string why;
  if (!index->Write(LibraryFilePath(library->folder(), IsotopeMassIndexFileName(library->kind())),
                    GenerationOf(*snapshot), &why)) {
    status.Text("The exact mass index cannot be written: " + why);
    return kEngineIoError;
  }
  // Cached only after the write succeeded, so a failed write doesn't replace what the cache held.
  // The built index owns its arrays, so searches can use it without opening the new file.
  IsotopeMassCache().Keep(library, snapshot, std::move(index));
  status.Percent(100);
  return kEngineOk;
}

}  // namespace tolvan32
