#pragma once
// The full scan's bound of every spectrum of a library, from its peaks turned around.
//
// The match bound of MatchBounds (scoring.h) sums, for one spectrum, the query's entry at
// each of its peaks, and only peaks at m/z values the query has add anything. BoundColumns
// holds a library's stored peaks above the noise floor grouped by m/z ("columns") within
// blocks of kBlockSpectra spectra, so that a scan reads the peaks at the query's m/z values
// alone (about a fifth of an EI library's peaks for a typical query) and adds up a block's
// sums in the processor's cache. Each sum is an exact integer, as in MatchBounds. Each entry
// also says whether its peak reaches the ratio floor, so that the bound counts in the ratio
// term only the peaks the scorer can count there: a tighter bound than MatchBounds', which
// counts every peak at the query's m/z values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tolvan32/search/scoring.h"
#include "tolvan32/search/vector_kernels.h"

namespace tolvan32::search {

struct BoundColumns {
  static constexpr size_t kBlockSpectra = 16384;  // a spectrum within its block fits 14 bits
  static constexpr uint32_t kSpectrumBits = 0x3FFF;
  static constexpr int kRatioFlagShift = 14;      // the entry's bit 14: at or above ratioFloor
  // A block also splits into parts of kPartSpectra spectra, so that the workers of a scan can
  // share its last blocks and finish close together.
  static constexpr size_t kParts = 4;
  static constexpr size_t kPartSpectra = kBlockSpectra / kParts;
  std::vector<uint16_t> mz;       // the m/z values that have entries, ascending
  // Entry offsets: [block * mz.size() + k] is the first entry of m/z mz[k] within the
  // block; one more offset at the end. Within a column, entries ascend by spectrum.
  std::vector<uint64_t> start;
  // The spectrum within its block | 1 << kRatioFlagShift when the peak's relative abundance
  // reaches ratioFloor | its stored weight against the spectrum's norm << 16 (ColumnsOf).
  std::vector<uint32_t> entries;
  // Where parts 1..kParts-1 of each column of each block start: [(block * mz.size() + k) *
  // (kParts - 1) + part - 1] entries after the column's start in that block.
  std::vector<uint16_t> partStart;
  uint16_t ratioFloor = 0;
  size_t spectra = 0;
  size_t blocks() const { return (spectra + kBlockSpectra - 1) / kBlockSpectra; }
  size_t memoryBytes() const;
};

// The columns of the stored peaks of `spectra` spectra; peaks whose relative abundance is
// under `floor` are left out, as the scorer leaves them out, and those at or above
// `ratioFloor` are marked as peaks the ratio term may count. Each entry's weight is the
// stored weight times the spectrum's inverse norm, in 1/65535 and rounded up, so that a scan
// reads no norm: never less than the exact product, and at most 1/65535 more.
BoundColumns ColumnsOf(const StoredPeaks& peaks, size_t spectra, uint16_t floor, uint16_t ratioFloor);

// What each of a query's peaks adds to the sums of the library spectra that have its m/z:
// its bound entry (DenseQuery::boundEntries) split into the dot term, shifted above the
// count of ratio peaks, and that count's step.
struct ColumnQuery {
  struct Column {
    uint32_t k = 0;     // index into BoundColumns::mz
    uint64_t add = 0;   // times the stored weight
    uint64_t plus = 0;  // 1 when the query peak takes part in the ratio term
  };
  std::vector<Column> columns;
  BoundTerms terms;
  // False when the library's marks do not bound the ratio term of `table` (its ratio floor
  // is under the one the columns were marked with): the columns give no bound for it.
  bool Load(const DenseQuery& query, const BoundColumns& library, const WeightTable& table);
};

// bound[i] for the spectra of block `block` (block * kBlockSpectra + i), on the scale of
// MatchBounds and never below the match when MatchBoundHolds. `sums` is work memory of
// kBlockSpectra zeros and is left zero.
void BlockBounds(const ColumnQuery& query, const BoundColumns& library, size_t block, uint64_t* sums, uint16_t* bound,
                 const SearchKernels& kernels = Kernels());
// The same for parts [firstPart, endPart) of the block only: bound[i] for i from firstPart *
// kPartSpectra up to endPart * kPartSpectra (or the block's end); the rest of bound is not
// touched.
void PartBounds(const ColumnQuery& query, const BoundColumns& library, size_t block, size_t firstPart, size_t endPart,
                uint64_t* sums, uint16_t* bound, const SearchKernels& kernels = Kernels());

}  // namespace tolvan32::search
