/*
 * Opens FITS, BINSUB and SUBSUM as one table, handed out only when all three are of the asked
 * generation and their section sizes fit each other. FITS is read first because its number of
 * substructures sets the sizes expected of the other two.
 */
#include "tolvan32/index/substructure_table.h"

#include "tolvan32/store/library_layout.h"

namespace tolvan32 {

std::unique_ptr<SubstructureTable> SubstructureTable::Open(const std::filesystem::path& folder, uint64_t generation,
                                                           size_t rows, std::string* why) {
  auto fail = [&](std::string_view file, const char* what) -> std::unique_ptr<SubstructureTable> {
    if (why) *why = std::string(file) + ": " + what;
    return nullptr;
  };
  std::unique_ptr<SubstructureTable> t(new SubstructureTable);
  const std::string_view names[3] = {kSubstructureFitsFileName, kSubstructureBitsFileName, kSubstructureSumFileName};
  const uint32_t tags[3] = {kSubstructureFitsTag, kSubstructureBitsTag, kSubstructureSumTag};
  for (int i = 0; i < 3; ++i) {
    IndexFile::Status status = IndexFile::Status::kMissing;
    t->files_[i] = IndexFile::Open(LibraryFilePath(folder, names[i]), tags[i], static_cast<int64_t>(generation), &status);
    if (!t->files_[i]) return fail(names[i], "missing, stale or damaged");
  }
  t->groups_ = t->files_[0]->Section<int32_t>(kSecGroup);
  t->least_ = t->files_[0]->Section<int32_t>(kSecLeast);
  if (t->groups_.empty() || t->groups_.size() > kMaxSubstructures || t->least_.size() != t->groups_.size())
    return fail(kSubstructureFitsFileName, "holds no list of substructures");
  t->bits_ = t->files_[1]->Section<uint64_t>(kSecBits);
  t->hasStructure_ = t->files_[1]->Section<uint8_t>(kSecHasStructure);
  // Each row takes whole 64-bit words, so its bits start on a word boundary: 70 substructures need
  // (70 + 63) / 64 = 2 words, and 10 rows then need 20.
  if (t->bits_.size() != rows * t->words() || t->hasStructure_.size() != rows)
    return fail(kSubstructureBitsFileName, "does not fit the library's rows");
  t->counts_ = t->files_[2]->Section<uint32_t>(kSecCount);
  const auto total = t->files_[2]->Section<uint32_t>(kSecTotal);
  // The counts are taken as stored, not recounted from the bits; the total is a section of one
  // value.
  if (t->counts_.size() != t->size() || total.size() != 1) return fail(kSubstructureSumFileName, "does not fit the list");
  t->total_ = total[0];
  return t;
}

}  // namespace tolvan32
