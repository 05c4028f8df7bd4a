#include "tolvan32/search/bound_columns.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tolvan32/search/huge_pages.h"

namespace tolvan32::search {

size_t BoundColumns::memoryBytes() const {
  return mz.capacity() * sizeof(uint16_t) + start.capacity() * sizeof(uint64_t) +
         entries.capacity() * sizeof(uint32_t) + partStart.capacity() * sizeof(uint16_t);
}

BoundColumns ColumnsOf(const StoredPeaks& peaks, size_t spectra, uint16_t floor, uint16_t ratioFloor) {
  static_assert(BoundColumns::kBlockSpectra <= BoundColumns::kSpectrumBits + 1);
  BoundColumns columns;
  columns.spectra = spectra;
  columns.ratioFloor = ratioFloor;
  constexpr uint32_t kNone = ~uint32_t{0};
  std::vector<uint32_t> slot(size_t{kMaxMz} + 1, kNone);
  for (size_t s = 0; s < spectra; ++s) {
    const StoredSpectrum stored = peaks.spectrum(s);
    for (size_t j = 0; j < stored.count; ++j) {
      if (stored.relative[j] >= floor) slot[stored.mz[j]] = 0;
    }
  }
  for (size_t m = 0; m < slot.size(); ++m) {
    if (slot[m] == kNone) continue;
    slot[m] = static_cast<uint32_t>(columns.mz.size());
    columns.mz.push_back(static_cast<uint16_t>(m));
  }
  const size_t width = columns.mz.size();
  // Counting passes: the size of every column of every block, then the entries in place.
  // The bound pass reads its columns' entries from anywhere in these arrays (tens of
  // megabytes a query at a million spectra), so they lie in 2 MB pages as the index's do.
  ReserveInHugePages(columns.start, columns.blocks() * width + 1);
  columns.start.assign(columns.blocks() * width + 1, 0);
  auto forEachKept = [&](auto&& put) {
    for (size_t s = 0; s < spectra; ++s) {
      const size_t base = s / BoundColumns::kBlockSpectra * width;
      const StoredSpectrum stored = peaks.spectrum(s);
      for (size_t j = 0; j < stored.count; ++j) {
        if (stored.relative[j] >= floor) put(s, base + slot[stored.mz[j]], stored.relative[j], stored.weight[j]);
      }
    }
  };
  forEachKept([&](size_t, size_t column, uint16_t, uint16_t) { ++columns.start[column + 1]; });
  for (size_t c = 1; c < columns.start.size(); ++c) columns.start[c] += columns.start[c - 1];
  ReserveInHugePages(columns.entries, columns.start.back());
  columns.entries.resize(columns.start.back());
  std::vector<uint64_t> next(columns.start.begin(), columns.start.end() - 1);
  forEachKept([&](size_t s, size_t column, uint16_t relative, uint16_t stored) {
    const uint32_t ratioFlag = relative >= ratioFloor ? 1u << BoundColumns::kRatioFlagShift : 0u;
    // Rounded up. A weight that the float rounding of the inverse norm takes past 1 stays
    // 65535, a hair under the product; the bound's slack (ColumnQuery::Load) covers that, and
    // the double's own rounding of the product.
    const double normed = std::ceil(static_cast<double>(stored) * peaks.inverseNorm[s] * 65535.0);
    const auto weight = static_cast<uint32_t>(std::min(65535.0, normed));
    columns.entries[next[column]++] = static_cast<uint32_t>(s % BoundColumns::kBlockSpectra) | ratioFlag | weight << 16;
  });
  // A column holds at most one entry a spectrum, so a part's start fits 16 bits.
  static_assert(BoundColumns::kBlockSpectra <= 65535);
  constexpr size_t kSplits = BoundColumns::kParts - 1;
  ReserveInHugePages(columns.partStart, columns.blocks() * width * kSplits);
  columns.partStart.resize(columns.blocks() * width * kSplits);
  for (size_t column = 0; column < columns.blocks() * width; ++column) {
    const uint32_t* const columnBegin = columns.entries.data() + columns.start[column];
    const uint32_t* const columnEnd = columns.entries.data() + columns.start[column + 1];
    for (size_t part = 1; part <= kSplits; ++part) {
      const auto partFirst = static_cast<uint32_t>(part * BoundColumns::kPartSpectra);
      const uint32_t* at = std::partition_point(
          columnBegin, columnEnd, [partFirst](uint32_t e) { return (e & BoundColumns::kSpectrumBits) < partFirst; });
      columns.partStart[column * kSplits + part - 1] = static_cast<uint16_t>(at - columnBegin);
    }
  }
  return columns;
}

bool ColumnQuery::Load(const DenseQuery& query, const BoundColumns& library, const WeightTable& table) {
  columns.clear();
  const ScoringParams& params = table.params();
  if (params.ratioTerm && table.ratioFloor() < library.ratioFloor) return false;
  const uint32_t* entry = query.boundEntries();
  for (const uint16_t m : query.mzs()) {
    const auto at = std::lower_bound(library.mz.begin(), library.mz.end(), m);
    if (at == library.mz.end() || *at != m) continue;
    columns.push_back({static_cast<uint32_t>(at - library.mz.begin()), uint64_t{entry[m] >> 1} << kRatioPeakBits,
                       uint64_t{entry[m] & 1u}});
  }
  // The terms of MatchBounds; 1e-4 of slack covers the float rounding of the exact scorer.
  terms.dotScale = (1.0 + 1e-4) / (65535.0 * 65535.0);
  terms.dotGain = params.correctionGain;
  terms.queryPeaks = std::max(1, query.peakCount());
  terms.ratioWeight = params.ratioWeight;
  terms.squaredDot = params.squaredDot;
  terms.ratioTerm = params.ratioTerm;
  return true;
}

void BlockBounds(const ColumnQuery& query, const BoundColumns& library, size_t block, uint64_t* sums, uint16_t* bound,
                 const SearchKernels& kernels) {
  PartBounds(query, library, block, 0, BoundColumns::kParts, sums, bound, kernels);
}

void PartBounds(const ColumnQuery& query, const BoundColumns& library, size_t block, size_t firstPart, size_t endPart,
                uint64_t* sums, uint16_t* bound, const SearchKernels& kernels) {
  constexpr size_t kSplits = BoundColumns::kParts - 1;
  const size_t width = library.mz.size();
  const uint64_t* start = library.start.data() + block * width;
  const uint16_t* split = library.partStart.data() + block * width * kSplits;
  // Entries of column k from the start of `part` on, counted from the column's start.
  const auto partAt = [&](uint32_t k, size_t part) -> uint64_t {
    if (part == 0) return 0;
    if (part == BoundColumns::kParts) return start[k + 1] - start[k];
    return split[k * kSplits + part - 1];
  };
  // Entries [first, end) of the query's column i within the parts.
  const auto range = [&](size_t i) {
    const uint32_t k = query.columns[i].k;
    return std::pair<uint64_t, uint64_t>{start[k] + partAt(k, firstPart), start[k] + partAt(k, endPart)};
  };
  // A column's entries lie apart from the last one's unless the query has the neighbouring
  // m/z too, and then its first lines came from memory only when the adding reached them.
  // So its first kilobyte is asked for while the column before is added. The wait grows with
  // the threads that read memory at once: taken in turn in one process, eight threads' scan
  // took 4-14 % less with it (half a kilobyte: 0-12 %), two threads' 1-10 % less with half a
  // kilobyte, one thread's the same within the drift.
  constexpr uint64_t kLineEntries = 64 / sizeof(uint32_t), kAskedEntries = 16 * kLineEntries;
  const uint32_t* const entries = library.entries.data();
  for (size_t i = 0; i < query.columns.size(); ++i) {
    if (i + 1 < query.columns.size()) {
      const auto [first, end] = range(i + 1);
      for (uint64_t e = first; e < std::min(end, first + kAskedEntries); e += kLineEntries) __builtin_prefetch(entries + e);
    }
    const auto [first, end] = range(i);
    kernels.addColumn(entries + first, end - first, query.columns[i].add, query.columns[i].plus, sums);
  }
  const size_t blockFirst = block * BoundColumns::kBlockSpectra;
  const size_t inBlock = std::min(BoundColumns::kBlockSpectra, library.spectra - blockFirst);
  const size_t first = firstPart * BoundColumns::kPartSpectra;
  const size_t end = std::min(inBlock, endPart * BoundColumns::kPartSpectra);
  if (end > first) kernels.finishBounds(sums + first, end - first, query.terms, bound + first);
}

}  // namespace tolvan32::search
