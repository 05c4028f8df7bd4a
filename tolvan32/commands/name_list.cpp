/*
 * Builds, stores, reopens and searches the sorted names of a library. NameListOf is the way in: it
 * returns the cached list, else opens the three files, else reads the names from the store, sorts
 * them and tries to write the files. Readers go through the spans text_, offsets_ and order_,
 * which point either into the list's own vectors or into the index files it holds open. Rows are
 * positions in the snapshot's identifiers, so a list fits only the snapshot it was made for.
 */
#include "tolvan32/commands/name_list.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/library_cache.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/index/index_builder.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {
namespace {

constexpr uint32_t kNameTextTag = FourCC("NMTX");
// Index 0 is letters and digits and index 1 letters only, matching the values of NameOrder; tags,
// file names and order_ all rely on that numbering.
constexpr uint32_t kOrderTags[2] = {FourCC("NMAN"), FourCC("NMAL")};
constexpr std::string_view kOrderFiles[2] = {kAlnumOrderFileName, kAlphaOrderFileName};

bool LettersOnly(NameOrder order) { return order == NameOrder::kLettersOnly; }

// Three-way comparison in which a name that is a prefix of the other comes first. The casts to
// unsigned char matter because std::tolower is undefined for negative values, which characters
// above 127 can be.
int CaseBlindCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// Points the views at the owned data. It must run once the owned vectors are complete, because
// growing them afterwards could move their storage and leave the spans dangling.
void NameList::Adopt() {
  text_ = ownText_;
  offsets_ = ownOffsets_;
  for (int o = 0; o < 2; ++o) order_[o] = ownOrder_[o];
}

std::unique_ptr<NameList> NameList::Build(std::vector<std::string> names) {
  std::unique_ptr<NameList> list(new NameList);
  list->ownOffsets_.reserve(names.size() + 1);
  // There is one more offset than names, so each name ends where the next begins: "ab" and "cde"
  // give 0, 2, 5, and an empty list still has the single 0.
  list->ownOffsets_.push_back(0);
  for (const auto& n : names) {
    list->ownText_ += n;
    list->ownOffsets_.push_back(list->ownText_.size());
  }
  for (int o = 0; o < 2; ++o) {
    // Keys are made once per order up front, since the sort looks at each of them many times.
    std::vector<std::string> keys(names.size());
    for (size_t r = 0; r < names.size(); ++r) keys[r] = NameSortKey(names[r], o == 1);
    auto& order = list->ownOrder_[o];
    order.resize(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      if (const int c = keys[a].compare(keys[b]); c != 0) return c < 0;
      if (const int c = CaseBlindCompare(names[a], names[b]); c != 0) return c < 0;
      // The row number settles full ties, so the result is repeatable even though std::sort is not
      // stable.
      return a < b;
    });
  }
  list->Adopt();
  return list;
}

// Everything the readers index without a check is verified here, and the list keeps the opened
// files because its spans point into them.
std::unique_ptr<NameList> NameList::Open(const std::filesystem::path& folder, uint64_t generation, size_t rows,
                                         std::string* why) {
  auto fail = [&](std::string_view file, const char* what) -> std::unique_ptr<NameList> {
    if (why) *why = std::string(file) + ": " + what;
    return nullptr;
  };
  std::unique_ptr<NameList> list(new NameList);
  IndexFile::Status status = IndexFile::Status::kMissing;
  list->files_[0] = IndexFile::Open(LibraryFilePath(folder, kNameTextFileName), kNameTextTag,
                                    static_cast<int64_t>(generation), &status);
  if (!list->files_[0]) return fail(kNameTextFileName, "missing, stale or damaged");
  list->text_ = list->files_[0]->Section<char>(kSecText);
  list->offsets_ = list->files_[0]->Section<uint64_t>(kSecOffsets);
  const auto& offsets = list->offsets_;
  // The size test comes first, so front() and back() are not reached on an empty section.
  // Ascending offsets from 0 to the text length keep every name inside the text and its length
  // from going below zero.
  if (offsets.size() != rows + 1 || offsets.front() != 0 || offsets.back() != list->text_.size() ||
      !std::is_sorted(offsets.begin(), offsets.end()))
    return fail(kNameTextFileName, "offsets do not fit the names");
  std::vector<uint8_t> seen;
  for (int o = 0; o < 2; ++o) {
    list->files_[o + 1] = IndexFile::Open(LibraryFilePath(folder, kOrderFiles[o]), kOrderTags[o],
                                          static_cast<int64_t>(generation), &status);
    if (!list->files_[o + 1]) return fail(kOrderFiles[o], "missing, stale or damaged");
    list->order_[o] = list->files_[o + 1]->Section<uint32_t>(kSecRow);
    if (list->order_[o].size() != rows) return fail(kOrderFiles[o], "holds another number of names");
    // With exactly as many entries as rows, each below the row count and none repeated, the
    // section must name every row once. For three rows, 0, 2, 2 is refused at the second 2.
    seen.assign(rows, 0);
    for (uint32_t r : list->order_[o]) {
      if (r >= rows || seen[r]) return fail(kOrderFiles[o], "is not an order of the names");
      seen[r] = 1;
    }
  }
  return list;
}

// Stops at the first failure; files written before it stay in the folder.
bool NameList::Write(const std::filesystem::path& folder, uint64_t generation, std::string* error) const {
  IndexFileWriter names(kNameTextTag, generation);
  names.AddBytes(kSecText, 1, text_.size(), text_.data());
  names.Add(kSecOffsets, offsets_);
  if (!names.Write(LibraryFilePath(folder, kNameTextFileName), error)) return false;
  for (int o = 0; o < 2; ++o) {
    IndexFileWriter w(kOrderTags[o], generation);
    w.Add(kSecRow, order_[o]);
    if (!w.Write(LibraryFilePath(folder, kOrderFiles[o]), error)) return false;
  }
  return true;
}

// Binary search over the rows, valid because they are sorted by the same key first. Typing "benz"
// gives the key BENZ, which passes over BENT and lands on the first key from BENZ on. Text with an
// empty key lands on place 0, as no key is below an empty one.
size_t NameList::Find(NameOrder order, std::string_view typed) const {
  const std::string key = NameSortKey(typed, LettersOnly(order));
  const auto rows = order_[static_cast<int>(order)];
  const auto at = std::partition_point(rows.begin(), rows.end(), [&](uint32_t row) {
    // Only as much of the name's key as the comparison needs.
    return NameSortKey(NameOfRow(row), LettersOnly(order), key.size() + 1) < key;
  });
  return static_cast<size_t>(at - rows.begin());
}

namespace {

// The names of the snapshot's rows, read from the store in identifier order.
int32_t NamesOfRows(Library& library, const LibraryIndex& snapshot, std::vector<std::string>* names) {
  const auto ids = snapshot.ids();
  names->assign(ids.size(), {});
  // Identifiers and records both ascend, so one forward pass pairs them. With identifiers 3, 5, 9
  // and records 3, 4, 9, record 4 is skipped and the row of 5 keeps an empty name.
  size_t row = 0;
  const int32_t e = library.ForEachCompound([&](const SpectrumStore::CompoundFields& c) {
    while (row < ids.size() && ids[row] < c.id) ++row;
    if (row < ids.size() && ids[row] == c.id) (*names)[row] = std::string(c.name);
  });
  return e;
}

LibraryCache<NameList>& NamesCache() { return MadeOnFirstUse(Engine::Instance().kept().names); }

}  // namespace

int32_t NameListOf(const std::shared_ptr<Library>& library, const std::shared_ptr<const LibraryIndex>& snapshot,
                   bool rebuild, const NameList** out, StatusReporter* status) {
  auto& cache = NamesCache();
  if (!rebuild) {
    if (const NameList* kept = cache.Current(library, snapshot)) {
      *out = kept;
      return kEngineOk;
    }
  }
  // The cache entry is emptied before the work starts, so an early return below does not leave an
  // earlier list in place.
  cache.Keep(library, snapshot, nullptr);
  const uint64_t generation = GenerationOf(*snapshot);
  std::unique_ptr<NameList> list;
  // No reason is asked for, because every failure to open has the same answer: make the list from
  // the store.
  if (!rebuild) list = NameList::Open(library->folder(), generation, snapshot->size());
  if (!list) {
    if (status) status->Text("NAMES:  Sorting the names of the library");
    std::vector<std::string> names;
    if (const int32_t e = NamesOfRows(*library, *snapshot, &names); e != kEngineOk) return e;
    if (status) status->Percent(50);
    list = NameList::Build(std::move(names));
    std::string error;
    // An unwritable folder skips the write and leaves the error text empty. An ordinary request
    // then still gets the list from memory; only a rebuild, whose purpose is the files, reports
    // failure, and it returns before the new list is cached.
    const bool written = FolderWritable(library->folder()) && list->Write(library->folder(), generation, &error);
    if (rebuild && !written) {
      if (status) status->Text("NAMES:  The names files cannot be written: " + error);
      return kEngineIoError;
    }
    if (status) status->Percent(100);
  }
  *out = cache.Keep(library, snapshot, std::move(list));
  return kEngineOk;
}

}  // namespace tolvan32
