/*
 * Makes, stores, reopens and caches a library's accurate peaks and losses as flat arrays with two
 * sorted lists over them. Build parses the annotation lines row by row, derives the losses and
 * sorts both lists in memory; Open maps the same arrays from four files after checking that they
 * fit together. Either way the accessors, RowOf and Write see only spans, which point into own_ or
 * into files_. AccuratePeakIndexOf ties this together: it tries the cache, then the files, then a
 * build, and writes files only when a rebuild is asked for.
 */
#include "tolvan32/commands/accurate_peak_index.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string_view>
#include <utility>

#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/library_cache.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/library_layout.h"

namespace tolvan32 {
namespace {

// The first four tags mark the files and the rest mark sections inside them. Write and Open must
// use the same tag for the same array; kSecPeak can serve two files because the file tag tells
// them apart.
constexpr uint32_t kPeaksTag = FourCC("AMPK");
constexpr uint32_t kByMzTag = FourCC("AMBY");
constexpr uint32_t kReferenceTag = FourCC("ALRF");
constexpr uint32_t kByLossTag = FourCC("ALBY");
constexpr uint32_t kSecIntensity = FourCC("INTN");
constexpr uint32_t kSecReference = FourCC("REF ");
constexpr uint32_t kSecPeak = FourCC("PEAK");
constexpr int32_t kTopIntensity = 999;

// The peaks of one spectrum's annotation lines ("m/z<TAB>abundance[<TAB>text]", joined by
// NULs), on the 0..999 scale of the tallest; lines without a positive m/z and abundance are
// no peaks.
void AppendPeaks(std::string_view joined, std::vector<double>& mz, std::vector<uint16_t>& intensity) {
  // The lines are collected first because the scale depends on the tallest peak, which is known
  // only after the last line.
  std::vector<std::pair<double, double>> lines;
  double base = 0;
  while (!joined.empty()) {
    const size_t end = joined.find('\0');
    const std::string_view line = joined.substr(0, end);
    joined = end == std::string_view::npos ? std::string_view() : joined.substr(end + 1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const size_t tab2 = line.find('\t', tab + 1);
    // The view has no terminator to stop at, so the abundance is bounded by the second tab or the
    // end of the line.
    const char* abEnd = tab2 == std::string_view::npos ? line.data() + line.size() : line.data() + tab2;
    double m = 0, ab = 0;
    if (std::from_chars(line.data(), line.data() + tab, m).ec != std::errc()) continue;
    if (std::from_chars(line.data() + tab + 1, abEnd, ab).ec != std::errc()) continue;
    // Written as negated comparisons so that a NaN, which from_chars accepts, is dropped too.
    if (!(m > 0) || !(ab > 0)) continue;
    lines.emplace_back(m, ab);
    base = std::max(base, ab);
  }
  for (const auto& [m, ab] : lines) {
    mz.push_back(m);
    // With a tallest peak of 200, an abundance of 50 gives 249.75 and is stored as 250. A very
    // weak peak may round to 0 and still counts as a peak. `base` cannot be 0 here, since every
    // collected abundance is positive.
    intensity.push_back(static_cast<uint16_t>(std::min(std::lround(ab * kTopIntensity / base), long{kTopIntensity})));
  }
}

// Returns the keys in ascending order and, beside each, its position in the input: 3, 1, 2 gives
// keys 1, 2, 3 and positions 1, 2, 0. The keys must not contain NaN, which has no place in the
// order.
std::pair<std::vector<double>, std::vector<uint64_t>> SortedBy(const std::vector<double>& key) {
  std::vector<uint64_t> order(key.size());
  std::iota(order.begin(), order.end(), uint64_t{0});
  // Equal keys are ordered by position, so the same input always gives the same lists.
  std::sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) { return key[a] != key[b] ? key[a] < key[b] : a < b; });
  std::vector<double> sorted(key.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = key[order[i]];
  return {std::move(sorted), std::move(order)};
}

}  // namespace

// Must run after the last change to own_: a vector that grows or is assigned later could move its
// storage and leave the spans dangling.
void AccuratePeakIndex::Adopt() {
  start_ = own_.start;
  mz_ = own_.mz;
  intensity_ = own_.intensity;
  reference_ = own_.reference;
  byMzKey_ = own_.byMzKey;
  byMzPeak_ = own_.byMzPeak;
  byLossKey_ = own_.byLossKey;
  byLossPeak_ = own_.byLossPeak;
}

uint32_t AccuratePeakIndex::RowOf(uint64_t peak) const {
  // Finds the first row start beyond the peak and steps back one. With starts 0, 2, 2, 5, peak 2
  // belongs to row 2, since row 1 is empty. `peak` must be below mz().size(); peak 5 would give 3,
  // which is no row.
  return static_cast<uint32_t>(std::upper_bound(start_.begin(), start_.end(), peak) - start_.begin() - 1);
}

std::unique_ptr<AccuratePeakIndex> AccuratePeakIndex::Build(Library& library, const LibraryIndex& snapshot,
                                                            StatusReporter* status, int32_t* error) {
  std::unique_ptr<AccuratePeakIndex> index(new AccuratePeakIndex);
  Owned& own = index->own_;
  const auto ids = snapshot.ids();
  // One entry more than there are rows, so row r always owns the peaks from start[r] up to, but
  // not including, start[r + 1].
  own.start.assign(ids.size() + 1, 0);
  // Rows in identifier order, as the store hands the lines; rows without lines have no peaks.
  size_t row = 0;
  bool stopped = false;
  *error = library.ForEachAnnotations([&](int32_t id, std::string_view joined) {
    // The callback cannot end the walk, so after a stop request it ignores whatever still comes.
    if (stopped) return;
    while (row < ids.size() && ids[row] < id) own.start[++row] = own.mz.size();
    // An identifier that the snapshot does not hold is passed over. For identifiers 10, 20, 30
    // with two peaks for 10 and three for 30, the steps above and below give starts 0, 2, 2, 5.
    if (row >= ids.size() || ids[row] != id) return;
    AppendPeaks(joined, own.mz, own.intensity);
    own.start[row + 1] = own.mz.size();
    // Reading counts as the first half of the progress. A stop request is noticed only at rows
    // that have lines and whose number divides by 1024.
    if (status != nullptr && row % 1024 == 0) {
      status->Fraction(row, ids.size() * 2);
      stopped = status->Cancelled();
    }
  });
  // A store error is reported ahead of a stop request.
  if (*error != kEngineOk) return nullptr;
  if (stopped) {
    *error = kEngineCancelled;
    return nullptr;
  }
  // Rows after the last one with lines still hold 0 and take over the end before them: 0, 2, 0, 0
  // becomes 0, 2, 2, 2. The maximum keeps an end that the walk has already set.
  for (++row; row <= ids.size(); ++row) own.start[row] = std::max(own.start[row], own.start[row - 1]);
  // Losses from the precursor, else from the exact mass, of the rows that have either.
  const auto precursor = snapshot.precursorMz();
  const auto exact = snapshot.exactMass();
  own.reference.resize(ids.size());
  std::vector<double> loss;
  std::vector<uint64_t> lossPeak;
  for (size_t r = 0; r < ids.size(); ++r) {
    // A row with neither mass adds no losses, so the loss list can be shorter than the peak list.
    // With a reference of 300, a peak at 120 gives a loss of 180 and one at 310 gives -10, which
    // is kept.
    own.reference[r] = precursor[r] > 0 ? precursor[r] : exact[r];
    if (!(own.reference[r] > 0)) continue;
    for (uint64_t p = own.start[r]; p < own.start[r + 1]; ++p) {
      loss.push_back(own.reference[r] - own.mz[p]);
      lossPeak.push_back(p);
    }
  }
  if (status != nullptr) status->Percent(60);
  std::tie(own.byMzKey, own.byMzPeak) = SortedBy(own.mz);
  auto [lossKey, lossOrder] = SortedBy(loss);
  own.byLossKey = std::move(lossKey);
  own.byLossPeak.resize(lossOrder.size());
  // The sort yields positions in `loss`, which skips rows without a reference, so they are
  // translated to peak numbers. If row 0 has two peaks and no reference, position 0 stands for
  // peak 2.
  for (size_t i = 0; i < lossOrder.size(); ++i) own.byLossPeak[i] = lossPeak[lossOrder[i]];
  index->Adopt();
  return index;
}

std::unique_ptr<AccuratePeakIndex> AccuratePeakIndex::Open(const std::filesystem::path& folder, uint64_t generation,
                                                           size_t rows, std::string* why) {
  auto fail = [&](std::string_view file, const char* what) -> std::unique_ptr<AccuratePeakIndex> {
    if (why) *why = std::string(file) + ": " + what;
    return nullptr;
  };
  std::unique_ptr<AccuratePeakIndex> index(new AccuratePeakIndex);
  // The order fixes the slots in files_ from which the sections are taken below.
  const std::pair<std::string_view, uint32_t> files[4] = {{kAccuratePeakDataFileName, kPeaksTag},
                                                          {kAccuratePeakIndexFileName, kByMzTag},
                                                          {kAccurateLossDataFileName, kReferenceTag},
                                                          {kAccurateLossIndexFileName, kByLossTag}};
  for (int f = 0; f < 4; ++f) {
    IndexFile::Status status = IndexFile::Status::kMissing;
    index->files_[f] = IndexFile::Open(LibraryFilePath(folder, files[f].first), files[f].second,
                                       static_cast<int64_t>(generation), &status);
    if (!index->files_[f]) return fail(files[f].first, "missing, stale or damaged");
  }
  // The spans look into the opened files, which the index owns, so they last as long as it does.
  index->start_ = index->files_[0]->Section<uint64_t>(kSecStart);
  index->mz_ = index->files_[0]->Section<double>(kSecMz);
  index->intensity_ = index->files_[0]->Section<uint16_t>(kSecIntensity);
  index->byMzKey_ = index->files_[1]->Section<double>(kSecKey);
  index->byMzPeak_ = index->files_[1]->Section<uint64_t>(kSecPeak);
  index->reference_ = index->files_[2]->Section<double>(kSecReference);
  index->byLossKey_ = index->files_[3]->Section<double>(kSecKey);
  index->byLossPeak_ = index->files_[3]->Section<uint64_t>(kSecPeak);
  const auto& start = index->start_;
  const size_t peaks = index->mz_.size();
  // The size test comes first: it guarantees at least one entry before front() and back() are
  // called.
  if (start.size() != rows + 1 || start.front() != 0 || start.back() != peaks ||
      !std::is_sorted(start.begin(), start.end()) || index->intensity_.size() != peaks)
    return fail(kAccuratePeakDataFileName, "peaks do not fit the library's spectra");
  if (index->reference_.size() != rows) return fail(kAccurateLossDataFileName, "holds another number of spectra");
  // Each peak number has to be below the peak count, since callers use it to index mz() and to
  // call RowOf.
  const auto sound = [peaks](std::span<const double> key, std::span<const uint64_t> peak) {
    return key.size() == peak.size() && std::is_sorted(key.begin(), key.end()) &&
           std::all_of(peak.begin(), peak.end(), [peaks](uint64_t p) { return p < peaks; });
  };
  if (index->byMzKey_.size() != peaks || !sound(index->byMzKey_, index->byMzPeak_))
    return fail(kAccuratePeakIndexFileName, "is not a sorted list of the peaks");
  // The length is not compared with the peak count, because rows without a reference have no
  // losses.
  if (!sound(index->byLossKey_, index->byLossPeak_)) return fail(kAccurateLossIndexFileName, "is not a sorted list of losses");
  return index;
}

bool AccuratePeakIndex::Write(const std::filesystem::path& folder, uint64_t generation, std::string* error) const {
  IndexFileWriter peaks(kPeaksTag, generation);
  peaks.Add(kSecStart, start_);
  peaks.Add(kSecMz, mz_);
  peaks.Add(kSecIntensity, intensity_);
  IndexFileWriter byMz(kByMzTag, generation);
  byMz.Add(kSecKey, byMzKey_);
  byMz.Add(kSecPeak, byMzPeak_);
  IndexFileWriter reference(kReferenceTag, generation);
  reference.Add(kSecReference, reference_);
  IndexFileWriter byLoss(kByLossTag, generation);
  byLoss.Add(kSecKey, byLossKey_);
  byLoss.Add(kSecPeak, byLossPeak_);
  // Stops at the first file that fails; the files after it are not written.
  return peaks.Write(LibraryFilePath(folder, kAccuratePeakDataFileName), error) &&
         byMz.Write(LibraryFilePath(folder, kAccuratePeakIndexFileName), error) &&
         reference.Write(LibraryFilePath(folder, kAccurateLossDataFileName), error) &&
         byLoss.Write(LibraryFilePath(folder, kAccurateLossIndexFileName), error);
}

namespace {

LibraryCache<AccuratePeakIndex>& AccurateCache() { return MadeOnFirstUse(Engine::Instance().kept().accuratePeaks); }

}  // namespace

int32_t AccuratePeakIndexOf(const std::shared_ptr<Library>& library, const std::shared_ptr<const LibraryIndex>& snapshot,
                            bool rebuild, const AccuratePeakIndex** out, StatusReporter* status) {
  auto& cache = AccurateCache();
  // A rebuild skips the cached index as well as the files, so it starts from the store.
  const AccuratePeakIndex* kept = rebuild ? nullptr : cache.Current(library, snapshot);
  if (kept == nullptr) {
    cache.Keep(library, snapshot, nullptr);
    const uint64_t generation = GenerationOf(*snapshot);
    std::unique_ptr<AccuratePeakIndex> index;
    // No reason is asked for: unusable files are not an error here, only the cue to build.
    if (!rebuild) index = AccuratePeakIndex::Open(library->folder(), generation, snapshot->size());
    if (!index) {
      if (status) status->Text("Reading the accurate peaks of the library");
      int32_t e = kEngineOk;
      index = AccuratePeakIndex::Build(*library, *snapshot, status, &e);
      if (!index) return e;
      if (rebuild) {
        if (status) status->Text("Writing the accurate m/z and loss index");
        std::string error;
        // A failed write returns before the index is kept, so the built index is discarded and
        // `*out` stays untouched.
        if (!index->Write(library->folder(), generation, &error)) {
          if (status) status->Text("The accurate m/z and loss index cannot be written: " + error);
          return kEngineIoError;
        }
      }
    }
    // The cache takes over ownership; the caller gets a plain pointer and must not delete it.
    kept = cache.Keep(library, snapshot, std::move(index));
  }
  if (status) status->Percent(100);
  *out = kept;
  return kEngineOk;
}

}  // namespace tolvan32
