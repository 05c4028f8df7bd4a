#pragma once
// The names list of a library, browsed a page at a time: the name of every spectrum in two
// sort orders, by the upper-case letters and digits of the name or by its letters only
// (NameSortKey), ties in case-blind name order, then in identifier order. Typed text lands
// on the first name whose key is not below the typed text's key.
//
// The list is kept in three derived files of the library folder (library_layout.h:
// the names of the rows, and the rows in each order), made from the store when they are
// missing, of another generation or damaged, and written back when the folder is writable.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan32/index/index_file.h"
#include "tolvan32/index/library.h"

namespace tolvan32 {

enum class NameOrder { kLettersAndDigits = 0, kLettersOnly = 1 };

class NameList {
 public:
  // The list of `names`, one per row (Windows-1252).
  static std::unique_ptr<NameList> Build(std::vector<std::string> names);
  // The list from its files, when they are of `generation`, hold `rows` names and fit
  // together; null with the reason in `why` otherwise.
  static std::unique_ptr<NameList> Open(const std::filesystem::path& folder, uint64_t generation, size_t rows,
                                        std::string* why = nullptr);
  // Writes the three files (each atomically).
  bool Write(const std::filesystem::path& folder, uint64_t generation, std::string* error) const;

  size_t size() const { return order_[0].size(); }
  std::string_view NameOfRow(uint32_t row) const {
    return {text_.data() + offsets_[row], static_cast<size_t>(offsets_[row + 1] - offsets_[row])};
  }
  // The row at a place of the sorted list (place < size()).
  uint32_t RowAt(NameOrder order, size_t place) const { return order_[static_cast<int>(order)][place]; }
  // The first place whose name's key is not below the key of `typed`; size() when none.
  size_t Find(NameOrder order, std::string_view typed) const;

 private:
  NameList() = default;
  void Adopt();

  // Owned when built, mapped when opened.
  std::string ownText_;
  std::vector<uint64_t> ownOffsets_;
  std::vector<uint32_t> ownOrder_[2];
  std::unique_ptr<IndexFile> files_[3];

  std::span<const char> text_;
  std::span<const uint64_t> offsets_;
  std::span<const uint32_t> order_[2];
};

// The names list of the library's current snapshot: read from its files, else made (and
// written when the folder is writable); kept while that snapshot is current. `rebuild`
// makes and writes it whatever the files hold (kEngineIoError when they cannot be written).
// The list stays valid while the caller holds the snapshot.
int32_t NameListOf(const std::shared_ptr<Library>& library, const std::shared_ptr<const LibraryIndex>& snapshot,
                   bool rebuild, const NameList** out, StatusReporter* status = nullptr);

}  // namespace tolvan32
