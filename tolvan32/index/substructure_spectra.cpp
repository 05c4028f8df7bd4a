/*
 * Opens the row lists and peak counts of the substructures, and gives them out only when they
 * agree with an already opened SubstructureTable. The row lists are checked first, against the
 * table's counts and bits, then the peak counts against its definitions and totals. The first
 * mismatch ends the opening with null.
 */
#include "tolvan32/index/substructure_spectra.h"

#include <algorithm>

#include "tolvan32/store/library_layout.h"

namespace tolvan32 {

std::unique_ptr<SubstructureSpectra> SubstructureSpectra::Open(const std::filesystem::path& folder,
                                                               const SubstructureTable& table, uint64_t generation,
                                                               size_t rows, std::string* why) {
  auto fail = [&](std::string_view file, const char* what) -> std::unique_ptr<SubstructureSpectra> {
    if (why) *why = std::string(file) + ": " + what;
    return nullptr;
  };
  std::unique_ptr<SubstructureSpectra> t(new SubstructureSpectra);
  const std::string_view names[2] = {kSubstructureRowsFileName, kSubstructureTypesFileName};
  const uint32_t tags[2] = {kSubstructureRowsTag, kSubstructureTypesTag};
  for (int i = 0; i < 2; ++i) {
    IndexFile::Status status = IndexFile::Status::kMissing;
    t->files_[i] = IndexFile::Open(LibraryFilePath(folder, names[i]), tags[i], static_cast<int64_t>(generation), &status);
    if (!t->files_[i]) return fail(names[i], "missing, stale or damaged");
  }
  const size_t n = table.size();

  // SUBBIN.IN6: every row listed under a substructure holds it, each once, and every
  // substructure lists as many rows as SUBSUM counts.
  t->starts_ = t->files_[0]->Section<uint32_t>(kSecHolderStart);
  t->rows_ = t->files_[0]->Section<uint32_t>(kSecHolderRow);
  // The lists lie end to end, with one more start than there are substructures: starts 0, 3, 3, 5
  // give three substructures 3, 0 and 2 rows. The size is tested first because the next tests
  // index the array.
  if (t->starts_.size() != n + 1 || t->starts_[0] != 0 || t->starts_[n] != t->rows_.size())
    return fail(kSubstructureRowsFileName, "does not fit the list");
  for (size_t s = 0; s < n; ++s) {
    if (t->starts_[s + 1] < t->starts_[s] || t->starts_[s + 1] - t->starts_[s] != table.Count(s))
      return fail(kSubstructureRowsFileName, "does not fit the counts");
    const auto held = t->RowsHolding(s);
    for (size_t k = 0; k < held.size(); ++k) {
      // The range test must come before Holds, which indexes the bits by row unchecked, so `rows`
      // must be the count the table was opened with. Strict ascent rules out duplicates.
      if (held[k] >= rows || (k > 0 && held[k] <= held[k - 1]) || !table.Holds(held[k], s))
        return fail(kSubstructureRowsFileName, "does not fit the library's rows");
    }
  }

  // SUBTYPES.DAT: the same definitions as FITS, and counts no larger than the rows they count.
  const auto groups = t->files_[1]->Section<int32_t>(kSecGroup);
  const auto least = t->files_[1]->Section<int32_t>(kSecLeast);
  if (!std::ranges::equal(groups, table.groups()) || !std::ranges::equal(least, table.least()))
    return fail(kSubstructureTypesFileName, "describes another list");
  t->ofAll_ = t->files_[1]->Section<uint32_t>(kSecPeakRowsOfAll);
  t->peaks_ = t->files_[1]->Section<uint32_t>(kSecPeakRows);
  const size_t bins = t->ofAll_.size();
  // One run of counts per substructure: with 100 bins, substructure 2 at m/z 50 is entry 2 * 100 +
  // 49 = 249.
  if (bins > static_cast<size_t>(kMaxProfileMz) || t->peaks_.size() != n * bins)
    return fail(kSubstructureTypesFileName, "holds no profile of the list");
  for (size_t b = 0; b < bins; ++b) {
    if (t->ofAll_[b] > table.structures()) return fail(kSubstructureTypesFileName, "counts more rows than there are");
    // The rows counted here belong to both groups: with 40 rows overall at this m/z and 25 holding
    // the substructure, a count above 25 is refused.
    for (size_t s = 0; s < n; ++s)
      if (t->peaks_[s * bins + b] > std::min(t->ofAll_[b], table.Count(s)))
        return fail(kSubstructureTypesFileName, "counts more rows than there are");
  }
  return t;
}

}  // namespace tolvan32
