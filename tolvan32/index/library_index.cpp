/*
 * Opens a library's derived files and turns them into one read-only snapshot whose columns are
 * views into those files. Load opens each listed file except the store at a single generation,
 * takes the columns, and publishes the snapshot only once the files agree with each other. The
 * lookups, keys and RowOf, lean on that: identifiers are sorted and key rows lie below the row
 * count.
 */
#include "tolvan32/index/library_index.h"

#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

// `*out` is written only on success; an early return frees the half-built index with the files it
// had opened.
int32_t LibraryIndex::Load(const std::filesystem::path& folder, LibraryKind kind, uint64_t generation,
                           std::shared_ptr<const LibraryIndex>* out, std::string* bad) {
  // Plain `new`, because make_shared cannot reach the private constructor.
  std::shared_ptr<LibraryIndex> index(new LibraryIndex);
  index->kind_ = kind;
  for (const auto& f : LibraryFiles(kind)) {
    // The store's slot in files_ stays null, which the later loops have to skip.
    if (f.part == LibraryPart::kStore) continue;
    IndexFile::Status status;
    auto file = IndexFile::Open(LibraryFilePath(folder, f.name), PartTag(f.part), static_cast<int64_t>(generation), &status);
    if (!file) {
      if (bad) *bad = std::string(f.name);
      return kEngineDamagedLibrary;
    }
    // The index owns the files, so the spans taken below live exactly as long as it does.
    index->files_[static_cast<size_t>(f.part)] = std::move(file);
  }
  auto* ids = index->File(LibraryPart::kIds);
  auto* dir = index->File(LibraryPart::kPeakDirectory);
  auto* peaks = index->File(LibraryPart::kPeaks);
  auto* maxm = index->File(LibraryPart::kMaxMassData);
  index->ids_ = ids->Section<int32_t>(kSecIds);
  index->stamps_ = ids->Section<int32_t>(kSecStamps);
  index->mw_ = ids->Section<int32_t>(kSecMw);
  index->inchi_ = ids->Section<InchiKeyText>(kSecInchi);
  index->cas_ = ids->Section<int32_t>(kSecCas);
  index->registry_ = ids->Section<int32_t>(kSecRegistry);
  index->peakStart_ = dir->Section<uint64_t>(kSecStart);
  index->peakMz_ = peaks->Section<int32_t>(kSecMz);
  index->peakAbundance_ = peaks->Section<int32_t>(kSecAbundance);
  index->maxMass_ = maxm->Section<int32_t>(kSecMaxMass);
  index->basePeak_ = maxm->Section<int32_t>(kSecBasePeak);
  index->exactMass_ = index->File(LibraryPart::kExactMassData)->Section<double>(kSecMass);
  index->precursor_ = index->File(LibraryPart::kPrecursorData)->Section<double>(kSecMass);

  // The files must agree with each other before anyone indexes one by another.
  const size_t n = index->ids_.size();
  // The length test of peakStart_ must come before its elements are read. Three spectra with 2, 0
  // and 4 peaks need the starts 0, 2, 2, 6 and six m/z values.
  bool ok = index->stamps_.size() == n && index->mw_.size() == n && index->inchi_.size() == n && index->cas_.size() == n &&
            index->registry_.size() == n &&
            index->peakStart_.size() == n + 1 && index->maxMass_.size() == n && index->basePeak_.size() == n &&
            index->exactMass_.size() == n && index->precursor_.size() == n &&
            index->peakMz_.size() == index->peakAbundance_.size() && index->peakStart_[0] == 0 &&
            index->peakStart_[n] == index->peakMz_.size() && std::is_sorted(index->ids_.begin(), index->ids_.end());
  // Right end points do not rule out a step backwards in between, which would make PeakCount's
  // unsigned subtraction wrap to a huge length.
  for (size_t r = 0; ok && r < n; ++r) ok = index->peakStart_[r] <= index->peakStart_[r + 1];
  for (const auto& f : LibraryFiles(kind)) {
    if (!ok) break;
    const IndexFile* file = index->File(f.part);
    if (!file) continue;
    // Offset tables start at 0, run forward and end where the data they index ends.
    for (const auto& [offsetsTag, dataTag] : {std::pair{kSecStart, kSecData}, std::pair{kSecStart, kSecLoss},
                                              std::pair{kSecOffsets, kSecText}}) {
      bool hasOffsets = false, hasData = false;
      const auto offsets = file->Section<uint64_t>(offsetsTag, &hasOffsets);
      file->Section<unsigned char>(dataTag, &hasData);
      // A file need not hold each pair; only a pair with both halves present is checked.
      if (!hasOffsets || !hasData) continue;
      // Emptiness is tested first, since front() and back() need an element. For a data count of
      // 10, offsets 0, 4, 10 pass and 0, 4, 9 fail.
      if (offsets.empty() || offsets.front() != 0 || !std::is_sorted(offsets.begin(), offsets.end()) ||
          offsets.back() != file->Count(dataTag))
        ok = false;
    }
    bool hasRows = false;
    const auto rows = file->Section<uint32_t>(kSecRow, &hasRows);
    if (!hasRows) continue;
    for (uint32_t r : rows)
      if (r >= n) ok = false;
    // The name list's rows are range-checked above, but its key count need not match them.
    if (f.part == LibraryPart::kNameList) continue;
    if (file->Count(kSecKey) != rows.size()) ok = false;
  }
  if (!ok) {
    if (bad) *bad = "index files disagree";
    return kEngineDamagedLibrary;
  }
  // The checks read every offset and row table of the files (130 MB of pages at 1,000,000
  // spectra), which a search hardly needs: the pages go back, and each command brings in
  // what it reads.
  for (const auto& file : index->files_) {
    if (file) file->ReleasePages();
  }
  *out = std::move(index);
  return kEngineOk;
}

template <typename K>
SortedKeys<K> LibraryIndex::keys(LibraryPart part) const {
  const IndexFile* f = File(part);
  if (!f) return {};
  const auto k = f->Section<K>(kSecKey);
  const auto r = f->Section<uint32_t>(kSecRow);
  // Positions found in the keys are used in the rows, so unequal lengths give an empty result.
  if (k.size() != r.size()) return {};
  return {k, r};
}

// The template's body is visible only here, so each key type used elsewhere needs its own line.
template SortedKeys<int32_t> LibraryIndex::keys<int32_t>(LibraryPart) const;
template SortedKeys<double> LibraryIndex::keys<double>(LibraryPart) const;
template SortedKeys<FormulaKey> LibraryIndex::keys<FormulaKey>(LibraryPart) const;
template SortedKeys<NameKey> LibraryIndex::keys<NameKey>(LibraryPart) const;

std::optional<size_t> LibraryIndex::RowOf(int32_t id) const {
  const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
  // With identifiers 1, 3, 7, looking up 3 gives row 1, 4 stops at 7 and gives nullopt, and 9
  // reaches the end, which must be tested before dereferencing.
  if (it == ids_.end() || *it != id) return std::nullopt;
  return static_cast<size_t>(it - ids_.begin());
}

}  // namespace tolvan32
