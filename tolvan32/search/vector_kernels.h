#pragma once
// The innermost loops of the searches, each in a plain form (any x86-64 processor) and, where
// the processor's vector units pay, in AVX2 and AVX-512 forms. The library itself is compiled
// for baseline x86-64; only the functions of the wider forms are compiled for their units,
// and the search takes the widest form the processor has, once, at its first use.
//
// Every form of a kernel gives exactly the answer of the plain one: the same arithmetic in
// the same order, lane by lane (the tests compare them on real spectra).

#include <cstddef>
#include <cstdint>

#include <xmmintrin.h>

namespace tolvan32::search {

enum class VectorLevel : int32_t { kPlain = 0, kAvx2 = 1, kAvx512 = 2 };

// The widest level this processor runs (AVX-512 needs its F, BW, DQ and VL parts).
VectorLevel SupportedVectorLevel();
const char* VectorLevelName(VectorLevel level);

// What turns the two sums of a spectrum's bound into a match bound on the 0..999 scale (see
// MatchBounds in scoring.h): dot = min(1, dotSum * dotScale + dotGain); match = dot or
// dot^2; with the ratio term (queryPeaks * match + ratioWeight * ratioPeaks) /
// (queryPeaks + ratioWeight * ratioPeaks); bound = min(999, ceil(999 * match) + 1).
struct BoundTerms {
  double dotScale = 0;
  double dotGain = 0;     // what the scorer's corrections may add to the cosine
  double queryPeaks = 1;  // at least 1: the query has peaks
  double ratioWeight = 0;
  bool squaredDot = true;
  bool ratioTerm = false;
};

// One sum word per spectrum: the dot sum shifted left by 16 bits plus the count of ratio
// peaks in the low 16 bits (a spectrum has at most one peak per m/z, so fewer than 65536).
inline constexpr int kRatioPeakBits = 16;

// Sums of a line of the processor's cache, as collectTouchedSums takes them.
inline constexpr size_t kLineSums = 64 / sizeof(float);

// Entries of a tandem fragment index that one query key adds to a block's sums, with the
// scale of their products.
struct FragmentRun {
  const uint16_t* spectrum;
  const uint16_t* weight;
  size_t count;
  float scale;
};

struct SearchKernels {
  // sums[e & 0x3FFF] += add * (e >> 16) + (plus & e >> 14) for each entry e (distinct low
  // 14 bits; bit 14 marks a peak the ratio term may count, bit 15 is 0); add below 2^32,
  // plus 0 or 1.
  void (*addColumn)(const uint32_t* entries, size_t count, uint64_t add, uint64_t plus, uint64_t* sums);
  // bound[i] from sums[i] (BoundTerms), and sums[i] set back to 0.
  void (*finishBounds)(uint64_t* sums, size_t count, const BoundTerms& terms, uint16_t* bound);
  // Writes first + i for every i with low <= bound[i] < high to out, ascending, and answers
  // how many; `out` must have room for `count` (bounds are at most 999).
  size_t (*boundsInRange)(const uint16_t* bound, size_t count, uint16_t low, uint16_t high, uint32_t first,
                          uint32_t* out);

  // The fragment sums of the tandem open searches: sums[run.spectrum[i]] +=
  // run.scale * run.weight[i] for each entry of each run, in order; with `touched` (else
  // null), touched[run.spectrum[i] / kLineSums] = 1 for each as well.
  void (*addFragmentRuns)(const FragmentRun* runs, size_t count, float* sums, uint8_t* touched);
  // Writes sums[i] and first + i for every i with sums[i] > 0 and sums[i] >= atLeast to
  // sumOut and spectrumOut, ascending, sets every sum back to 0 and answers how many; the
  // outputs must have room for `count`.
  size_t (*collectSums)(float* sums, size_t count, float atLeast, uint32_t first, float* sumOut,
                        uint32_t* spectrumOut);
  // The same for the lines of kLineSums sums that `touched` marks (touched[l] != 0 for line
  // l of `lines`), where every sum of an unmarked line is 0: their marks are cleared too. The
  // outputs must have room for kLineSums * lines.
  size_t (*collectTouchedSums)(float* sums, uint8_t* touched, size_t lines, float atLeast, uint32_t first,
                               float* sumOut, uint32_t* spectrumOut);
  // The same for the presearch's blocks of sums (presearch.cpp). On AVX-512 it tests four
  // registers a step behind one branch, which took about a fifteenth off an Ident search at
  // 1,000,000 and at 3,000,000 spectra; that step made the open tandem search's median about
  // a sixth slower, so collectSums keeps one register a step.
  size_t (*collectBlockSums)(float* sums, size_t count, float atLeast, uint32_t first, float* sumOut,
                             uint32_t* spectrumOut);
};

// The bin of `value` among `bins` bins of 1/binsPerUnit each from 0: value * binsPerUnit cut
// toward zero, clamped to the first and the last bin by the processor's minimum and maximum,
// which the compiler does not turn into branches as it does std::min and std::max of floats
// (a NaN goes to the first bin). Inline: the open tandem search counts every sum it keeps.
[[gnu::always_inline]] inline size_t CutBin(float value, float binsPerUnit, size_t bins) {
  const __m128 scaled = _mm_mul_ss(_mm_set_ss(value), _mm_set_ss(binsPerUnit));
  const __m128 at = _mm_min_ss(_mm_max_ss(scaled, _mm_setzero_ps()), _mm_set_ss(static_cast<float>(bins - 1)));
  return static_cast<size_t>(_mm_cvttss_si32(at));
}

// The kernels of one level; `level` must not be above SupportedVectorLevel().
const SearchKernels& KernelsAt(VectorLevel level);
// The kernels the searches use: those of the widest level supported, unless UseVectorLevel
// chose another.
const SearchKernels& Kernels();
VectorLevel ActiveVectorLevel();
// Runs the searches on `level` (lowered to what the processor supports) from now on, so
// that a benchmark can measure what each level gives. Not for use while searches run.
void UseVectorLevel(VectorLevel level);

}  // namespace tolvan32::search
