#include "tolvan32/search/vector_kernels.h"

// GCC 12 warns of the deliberately undefined start value inside its own AVX-512 intrinsics
// (_mm512_undefined_epi32) wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <atomic>
#include <cmath>

namespace tolvan32::search {

namespace {

// ---- plain forms: the reference for every other form ----

inline void AddEntry(uint32_t e, uint64_t add, uint64_t plus, uint64_t* sums) {
  sums[e & 0x3FFFu] += add * (e >> 16) + (plus & (e >> 14));
}

// The columns come from memory, and the processor's own prefetcher kept the loop waiting on
// them: the entries 2 kB ahead are asked for, one cache line of 16 entries a step, which took
// a quarter off the bound pass. Past the column's end lie the next m/z values' columns, which
// the query often has too (EI peaks come in runs of neighbouring m/z), so the asking goes on
// past it; a prefetch never faults.
void AddColumnPlain(const uint32_t* entries, size_t count, uint64_t add, uint64_t plus, uint64_t* sums) {
  constexpr size_t kLine = 64 / sizeof(uint32_t), kAhead = 2048 / sizeof(uint32_t);
  size_t i = 0;
  for (; i + kLine <= count; i += kLine) {
    __builtin_prefetch(entries + i + kAhead);
#pragma GCC unroll 16
    for (size_t j = i; j < i + kLine; ++j) AddEntry(entries[j], add, plus, sums);
  }
  for (; i < count; ++i) AddEntry(entries[i], add, plus, sums);
}

template <bool kSquared, bool kRatio>
void FinishBoundsPlainOf(uint64_t* sums, size_t count, const BoundTerms& t, uint16_t* bound) {
  for (size_t i = 0; i < count; ++i) {
    const uint64_t s = sums[i];
    sums[i] = 0;
    const double dotSum = static_cast<double>(s >> kRatioPeakBits);
    const double ratioPeaks = static_cast<double>(s & 0xFFFFu);
    double dot = dotSum * t.dotScale + t.dotGain;
    dot = dot < 1.0 ? dot : 1.0;
    double match = kSquared ? dot * dot : dot;
    if (kRatio) {
      const double nr = t.ratioWeight * ratioPeaks;
      match = (t.queryPeaks * match + nr) / (t.queryPeaks + nr);
    }
    const int32_t b = static_cast<int32_t>(std::ceil(999.0 * match)) + 1;
    bound[i] = static_cast<uint16_t>(b < 999 ? b : 999);
  }
}

void FinishBoundsPlain(uint64_t* sums, size_t count, const BoundTerms& t, uint16_t* bound) {
  if (t.squaredDot) {
    t.ratioTerm ? FinishBoundsPlainOf<true, true>(sums, count, t, bound)
                : FinishBoundsPlainOf<true, false>(sums, count, t, bound);
  } else {
    t.ratioTerm ? FinishBoundsPlainOf<false, true>(sums, count, t, bound)
                : FinishBoundsPlainOf<false, false>(sums, count, t, bound);
  }
}

size_t BoundsInRangePlain(const uint16_t* bound, size_t count, uint16_t low, uint16_t high, uint32_t first,
                          uint32_t* out) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    out[n] = first + static_cast<uint32_t>(i);
    n += bound[i] >= low && bound[i] < high ? 1 : 0;
  }
  return n;
}

// ---- the tandem fragment sums ----

constexpr uintptr_t kLineBytes = 64;
constexpr size_t kRunChunk = kLineBytes / sizeof(uint16_t);  // entries of a line of spectrum numbers

// A block's runs lie anywhere in the fragment index, most of a large query's a few hundred to
// a few thousand entries long, and the processor's own prefetcher took up each run only after
// waiting on its first lines. So the lines of the runs are asked for kAheadLines ahead of the
// adding, one line of spectrum numbers and the line of weights beside it a step, going on
// from each run's end into the next run. At a million spectra, against a first line asked
// for a run and a call a run, the open searches' queries about their 90th percentile took
// 5-8 % less time, their median ones 5-6 % less and those of more than 100 peaks 4-5 % less
// (8 lines ahead: 8 % more; 16 to 64 alike).
class RunLinesAhead {
 public:
  static constexpr size_t kAheadLines = 32;

  RunLinesAhead(const FragmentRun* runs, size_t count) : next_(runs), end_(runs + count) {
    for (size_t k = 0; k < kAheadLines; ++k) Step();
  }
  [[gnu::always_inline]] void Step() {
    while (at_ >= lineEnd_) {
      if (next_ == end_) return;
      const FragmentRun& run = *next_++;
      at_ = reinterpret_cast<uintptr_t>(run.spectrum) & ~(kLineBytes - 1);
      lineEnd_ = reinterpret_cast<uintptr_t>(run.spectrum + run.count);
      apart_ = reinterpret_cast<uintptr_t>(run.weight) - reinterpret_cast<uintptr_t>(run.spectrum);
    }
    __builtin_prefetch(reinterpret_cast<const void*>(at_));
    __builtin_prefetch(reinterpret_cast<const void*>(at_ + apart_));
    at_ += kLineBytes;
  }

 private:
  const FragmentRun* next_;
  const FragmentRun* end_;
  uintptr_t at_ = 0, lineEnd_ = 0, apart_ = 0;
};

// A line's chunk of entries a step, then a run's last entries. (Taking a chunk's products
// as vectors first, and only then adding them, was 10 % slower for queries of more than 100
// peaks at a million spectra.)
template <bool kMark>
[[gnu::always_inline]] inline void AddEntry(uint16_t spectrum, uint16_t weight, float scale, float* sums,
                                            uint8_t* touched) {
  sums[spectrum] += scale * static_cast<float>(weight);
  if constexpr (kMark) touched[spectrum / kLineSums] = 1;
}

// The lines that `count` entries of spectrum numbers from `spectrum` lie on (at least 1).
inline size_t LinesOf(const uint16_t* spectrum, size_t count) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(spectrum) / kLineBytes;
  const uintptr_t last = reinterpret_cast<uintptr_t>(spectrum + (count > 0 ? count - 1 : 0)) / kLineBytes;
  return static_cast<size_t>(last - first) + 1;
}

template <bool kMark>
void AddFragmentRunsOf(const FragmentRun* runs, size_t count, float* sums, uint8_t* touched) {
  RunLinesAhead ahead(runs, count);
  for (const FragmentRun* run = runs; run != runs + count; ++run) {
    // Read into locals: a mark's byte store may alias anything, and would reload them.
    const uint16_t* spectrum = run->spectrum;
    const uint16_t* weight = run->weight;
    const size_t n = run->count;
    const float scale = run->scale;
    size_t i = 0;
    for (; i + kRunChunk <= n; i += kRunChunk) {
      ahead.Step();
#pragma GCC unroll 8
      for (size_t k = i; k < i + kRunChunk; ++k) AddEntry<kMark>(spectrum[k], weight[k], scale, sums, touched);
    }
    // As many steps in all as the run has lines, so that the asking keeps its distance over
    // runs of a few entries that straddle two lines.
    for (size_t step = n / kRunChunk, lines = LinesOf(spectrum, n); step < lines; ++step) ahead.Step();
#pragma GCC unroll 4
    for (; i < n; ++i) AddEntry<kMark>(spectrum[i], weight[i], scale, sums, touched);
  }
}

void AddFragmentRunsPlain(const FragmentRun* runs, size_t count, float* sums, uint8_t* touched) {
  touched ? AddFragmentRunsOf<true>(runs, count, sums, touched) : AddFragmentRunsOf<false>(runs, count, sums, nullptr);
}

size_t CollectSumsPlain(float* sums, size_t count, float atLeast, uint32_t first, float* sumOut, uint32_t* spectrumOut) {
  // Few sums reach the weakest kept once the first block is in: a branch taken rarely.
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    const float s = sums[i];
    if (s > 0.0f && s >= atLeast) {
      sumOut[n] = s;
      spectrumOut[n++] = first + static_cast<uint32_t>(i);
    }
    sums[i] = 0.0f;
  }
  return n;
}

size_t CollectTouchedSumsPlain(float* sums, uint8_t* touched, size_t lines, float atLeast, uint32_t first,
                               float* sumOut, uint32_t* spectrumOut) {
  size_t n = 0;
  for (size_t line = 0; line < lines; ++line) {
    if (touched[line] == 0) continue;
    touched[line] = 0;
    const size_t at = line * kLineSums;
    n += CollectSumsPlain(sums + at, kLineSums, atLeast, first + static_cast<uint32_t>(at), sumOut + n, spectrumOut + n);
  }
  return n;
}

// ---- AVX2 ----

// A 64-bit integer below 2^52 as a double, exactly: its bits under the exponent of 2^52,
// less 2^52.
[[gnu::target("avx2")]] inline __m256d SmallIntegersToDouble(__m256i x) {
  const __m256d twoTo52 = _mm256_set1_pd(4503599627370496.0);
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(x, _mm256_castpd_si256(twoTo52))), twoTo52);
}

template <bool kSquared, bool kRatio>
[[gnu::target("avx2")]] void FinishBoundsAvx2Of(uint64_t* sums, size_t count, const BoundTerms& t, uint16_t* bound) {
  const __m256d one = _mm256_set1_pd(1.0), scale = _mm256_set1_pd(t.dotScale), gain = _mm256_set1_pd(t.dotGain), queryPeaks = _mm256_set1_pd(t.queryPeaks),
                ratioWeight = _mm256_set1_pd(t.ratioWeight), scale999 = _mm256_set1_pd(999.0);
  const __m256i low16 = _mm256_set1_epi64x(0xFFFF), zero = _mm256_setzero_si256();
  const __m128i plusOne = _mm_set1_epi32(1), cap = _mm_set1_epi32(999);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), zero);
    const __m256d dotSum = SmallIntegersToDouble(_mm256_srli_epi64(s, kRatioPeakBits));
    const __m256d ratioPeaks = SmallIntegersToDouble(_mm256_and_si256(s, low16));
    const __m256d dot = _mm256_min_pd(_mm256_add_pd(_mm256_mul_pd(dotSum, scale), gain), one);
    __m256d match = kSquared ? _mm256_mul_pd(dot, dot) : dot;
    if (kRatio) {
      const __m256d nr = _mm256_mul_pd(ratioWeight, ratioPeaks);
      match = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(queryPeaks, match), nr), _mm256_add_pd(queryPeaks, nr));
    }
    const __m128i b = _mm256_cvttpd_epi32(_mm256_ceil_pd(_mm256_mul_pd(scale999, match)));
    const __m128i capped = _mm_min_epi32(_mm_add_epi32(b, plusOne), cap);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bound + i), _mm_packus_epi32(capped, capped));
  }
  FinishBoundsPlainOf<kSquared, kRatio>(sums + i, count - i, t, bound + i);
}

[[gnu::target("avx2")]] void FinishBoundsAvx2(uint64_t* sums, size_t count, const BoundTerms& t, uint16_t* bound) {
  if (t.squaredDot) {
    t.ratioTerm ? FinishBoundsAvx2Of<true, true>(sums, count, t, bound)
                : FinishBoundsAvx2Of<true, false>(sums, count, t, bound);
  } else {
    t.ratioTerm ? FinishBoundsAvx2Of<false, true>(sums, count, t, bound)
                : FinishBoundsAvx2Of<false, false>(sums, count, t, bound);
  }
}

[[gnu::target("avx2")]] size_t BoundsInRangeAvx2(const uint16_t* bound, size_t count, uint16_t low, uint16_t high,
                                                 uint32_t first, uint32_t* out) {
  // Bounds are at most 999, so signed 16-bit comparisons order them.
  const __m256i below = _mm256_set1_epi16(static_cast<int16_t>(low - 1)), top = _mm256_set1_epi16(static_cast<int16_t>(high));
  size_t n = 0, i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bound + i));
    const __m256i in = _mm256_and_si256(_mm256_cmpgt_epi16(b, below), _mm256_cmpgt_epi16(top, b));
    // Two mask bits a lane: each found lane clears both.
    for (uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(in)); mask != 0; mask &= mask - 1, mask &= mask - 1) {
      out[n++] = first + static_cast<uint32_t>(i) + static_cast<uint32_t>(__builtin_ctz(mask)) / 2;
    }
  }
  return n + BoundsInRangePlain(bound + i, count - i, low, high, first + static_cast<uint32_t>(i), out + n);
}

[[gnu::target("avx2")]] size_t CollectSumsAvx2(float* sums, size_t count, float atLeast, uint32_t first, float* sumOut,
                                               uint32_t* spectrumOut) {
  const __m256 zero = _mm256_setzero_ps(), floor = _mm256_set1_ps(atLeast);
  size_t n = 0, i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 v = _mm256_loadu_ps(sums + i);
    const __m256 kept = _mm256_and_ps(_mm256_cmp_ps(v, zero, _CMP_GT_OQ), _mm256_cmp_ps(v, floor, _CMP_GE_OQ));
    for (auto mask = static_cast<uint32_t>(_mm256_movemask_ps(kept)); mask != 0; mask &= mask - 1) {
      const auto k = static_cast<uint32_t>(__builtin_ctz(mask));
      sumOut[n] = sums[i + k];
      spectrumOut[n++] = first + static_cast<uint32_t>(i) + k;
    }
    _mm256_storeu_ps(sums + i, zero);
  }
  return n + CollectSumsPlain(sums + i, count - i, atLeast, first + static_cast<uint32_t>(i), sumOut + n, spectrumOut + n);
}

// The marks are tested 32 at a time, and each marked line's two registers as in CollectSumsAvx2.
[[gnu::target("avx2")]] size_t CollectTouchedSumsAvx2(float* sums, uint8_t* touched, size_t lines, float atLeast,
                                                      uint32_t first, float* sumOut, uint32_t* spectrumOut) {
  constexpr size_t kMarks = 32;
  const __m256i none = _mm256_setzero_si256();
  size_t n = 0, l = 0;
  for (; l + kMarks <= lines; l += kMarks) {
    const __m256i marks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(touched + l));
    auto marked = ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(marks, none)));
    if (marked == 0) continue;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(touched + l), none);
    for (; marked != 0; marked &= marked - 1) {
      const size_t at = (l + static_cast<size_t>(__builtin_ctz(marked))) * kLineSums;
      n += CollectSumsAvx2(sums + at, kLineSums, atLeast, first + static_cast<uint32_t>(at), sumOut + n, spectrumOut + n);
    }
  }
  return n + CollectTouchedSumsPlain(sums + l * kLineSums, touched + l, lines - l, atLeast,
                                     first + static_cast<uint32_t>(l * kLineSums), sumOut + n, spectrumOut + n);
}

// ---- AVX-512 (F, BW, DQ, VL) ----

#define TOLVAN_AVX512 gnu::target("avx512f,avx512bw,avx512dq,avx512vl")

template <bool kSquared, bool kRatio>
[[TOLVAN_AVX512]] void FinishBoundsAvx512Of(uint64_t* sums, size_t count, const BoundTerms& t, uint16_t* bound) {
  const __m512d one = _mm512_set1_pd(1.0), scale = _mm512_set1_pd(t.dotScale), gain = _mm512_set1_pd(t.dotGain), queryPeaks = _mm512_set1_pd(t.queryPeaks),
                ratioWeight = _mm512_set1_pd(t.ratioWeight), scale999 = _mm512_set1_pd(999.0);
  const __m512i low16 = _mm512_set1_epi64(0xFFFF), zero = _mm512_setzero_si512();
  const __m256i plusOne = _mm256_set1_epi32(1), cap = _mm256_set1_epi32(999);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512i s = _mm512_loadu_si512(sums + i);
    _mm512_storeu_si512(sums + i, zero);
    const __m512d dotSum = _mm512_cvtepu64_pd(_mm512_srli_epi64(s, kRatioPeakBits));
    const __m512d ratioPeaks = _mm512_cvtepu64_pd(_mm512_and_si512(s, low16));
    const __m512d dot = _mm512_min_pd(_mm512_add_pd(_mm512_mul_pd(dotSum, scale), gain), one);
    __m512d match = kSquared ? _mm512_mul_pd(dot, dot) : dot;
    if (kRatio) {
      const __m512d nr = _mm512_mul_pd(ratioWeight, ratioPeaks);
      match = _mm512_div_pd(_mm512_add_pd(_mm512_mul_pd(queryPeaks, match), nr), _mm512_add_pd(queryPeaks, nr));
    }
    const __m512d ceiling = _mm512_roundscale_pd(_mm512_mul_pd(scale999, match), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    const __m256i b = _mm512_cvttpd_epi32(ceiling);
    const __m256i capped = _mm256_min_epi32(_mm256_add_epi32(b, plusOne), cap);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bound + i), _mm256_cvtepi32_epi16(capped));
  }
  FinishBoundsPlainOf<kSquared, kRatio>(sums + i, count - i, t, bound + i);
}

[[TOLVAN_AVX512]] void FinishBoundsAvx512(uint64_t* sums, size_t count, const BoundTerms& t, uint16_t* bound) {
  if (t.squaredDot) {
    t.ratioTerm ? FinishBoundsAvx512Of<true, true>(sums, count, t, bound)
                : FinishBoundsAvx512Of<true, false>(sums, count, t, bound);
  } else {
    t.ratioTerm ? FinishBoundsAvx512Of<false, true>(sums, count, t, bound)
                : FinishBoundsAvx512Of<false, false>(sums, count, t, bound);
  }
}

[[TOLVAN_AVX512]] size_t BoundsInRangeAvx512(const uint16_t* bound, size_t count, uint16_t low, uint16_t high,
                                             uint32_t first, uint32_t* out) {
  const __m512i lowV = _mm512_set1_epi16(static_cast<int16_t>(low)), highV = _mm512_set1_epi16(static_cast<int16_t>(high));
  size_t n = 0, i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m512i b = _mm512_loadu_si512(bound + i);
    for (__mmask32 mask = _mm512_cmpge_epu16_mask(b, lowV) & _mm512_cmplt_epu16_mask(b, highV); mask != 0;
         mask &= mask - 1) {
      out[n++] = first + static_cast<uint32_t>(i) + static_cast<uint32_t>(__builtin_ctz(mask));
    }
  }
  return n + BoundsInRangePlain(bound + i, count - i, low, high, first + static_cast<uint32_t>(i), out + n);
}

[[TOLVAN_AVX512]] size_t CollectSumsAvx512(float* sums, size_t count, float atLeast, uint32_t first, float* sumOut,
                                           uint32_t* spectrumOut) {
  const __m512 zero = _mm512_setzero_ps(), floor = _mm512_set1_ps(atLeast);
  const __m512i step = _mm512_set1_epi32(16);
  __m512i spectrum = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(first)),
                                      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  size_t n = 0, i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512 v = _mm512_loadu_ps(sums + i);
    const __mmask16 kept = _mm512_cmp_ps_mask(v, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(v, floor, _CMP_GE_OQ);
    if (kept != 0) {
      // Compressed in a register and stored whole (16 lanes fit: n <= i): a compressing store
      // to memory is slow on some processors.
      _mm512_storeu_ps(sumOut + n, _mm512_maskz_compress_ps(kept, v));
      _mm512_storeu_si512(spectrumOut + n, _mm512_maskz_compress_epi32(kept, spectrum));
      n += static_cast<size_t>(__builtin_popcount(kept));
    }
    _mm512_storeu_ps(sums + i, zero);
    spectrum = _mm512_add_epi32(spectrum, step);
  }
  return n + CollectSumsPlain(sums + i, count - i, atLeast, first + static_cast<uint32_t>(i), sumOut + n, spectrumOut + n);
}

// The marks are tested 64 at a time; a marked line is one register, compressed and stored
// whole without a branch (a quarter of the marked lines hold a sum to collect in an open
// search at a million spectra, too many to predict).
[[TOLVAN_AVX512]] size_t CollectTouchedSumsAvx512(float* sums, uint8_t* touched, size_t lines, float atLeast,
                                                  uint32_t first, float* sumOut, uint32_t* spectrumOut) {
  constexpr size_t kMarks = 64;
  const __m512 zero = _mm512_setzero_ps(), floor = _mm512_set1_ps(atLeast);
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  size_t n = 0, l = 0;
  for (; l + kMarks <= lines; l += kMarks) {
    const __m512i marks = _mm512_loadu_si512(touched + l);
    __mmask64 marked = _mm512_test_epi8_mask(marks, marks);
    if (marked == 0) continue;
    _mm512_storeu_si512(touched + l, _mm512_setzero_si512());
    for (; marked != 0; marked &= marked - 1) {
      const size_t at = (l + static_cast<size_t>(__builtin_ctzll(marked))) * kLineSums;
      const __m512 v = _mm512_loadu_ps(sums + at);
      const __mmask16 kept = _mm512_cmp_ps_mask(v, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(v, floor, _CMP_GE_OQ);
      // Whole registers, as in CollectSumsAvx512: n <= at.
      _mm512_storeu_ps(sumOut + n, _mm512_maskz_compress_ps(kept, v));
      const __m512i spectrum = _mm512_add_epi32(lanes, _mm512_set1_epi32(static_cast<int32_t>(first + at)));
      _mm512_storeu_si512(spectrumOut + n, _mm512_maskz_compress_epi32(kept, spectrum));
      n += static_cast<size_t>(__builtin_popcount(kept));
      _mm512_storeu_ps(sums + at, zero);
    }
  }
  return n + CollectTouchedSumsPlain(sums + l * kLineSums, touched + l, lines - l, atLeast,
                                     first + static_cast<uint32_t>(l * kLineSums), sumOut + n, spectrumOut + n);
}

// The presearch's blocks: four registers of sums a step, tested by one branch, since nearly
// every step keeps none (the rising cut leaves a few thousand of a million sums). A sum is
// kept when it is positive and reaches `atLeast`; once `atLeast` is above 0 the second test
// alone says both.
template <bool kPositiveFloor>
[[TOLVAN_AVX512]] size_t CollectBlockSumsAvx512Of(float* sums, size_t count, float atLeast, uint32_t first,
                                                  float* sumOut, uint32_t* spectrumOut) {
  constexpr size_t kStep = 4;
  const __m512 zero = _mm512_setzero_ps(), floor = _mm512_set1_ps(atLeast);
  const __m512i lane = _mm512_set1_epi32(16), step = _mm512_set1_epi32(16 * kStep);
  __m512i spectrum = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(first)),
                                      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  size_t n = 0, i = 0;
  for (; i + 16 * kStep <= count; i += 16 * kStep) {
    __m512 v[kStep];
    __mmask16 kept[kStep];
    __mmask16 any = 0;
    for (size_t k = 0; k < kStep; ++k) {
      v[k] = _mm512_loadu_ps(sums + i + 16 * k);
      kept[k] = _mm512_cmp_ps_mask(v[k], floor, _CMP_GE_OQ);
      if (!kPositiveFloor) kept[k] &= _mm512_cmp_ps_mask(v[k], zero, _CMP_GT_OQ);
      any |= kept[k];
      _mm512_storeu_ps(sums + i + 16 * k, zero);
    }
    if (any != 0) {
      __m512i at = spectrum;
      for (size_t k = 0; k < kStep; ++k) {
        // Stored whole, as in CollectSumsAvx512: no more sums are kept than have been read.
        _mm512_storeu_ps(sumOut + n, _mm512_maskz_compress_ps(kept[k], v[k]));
        _mm512_storeu_si512(spectrumOut + n, _mm512_maskz_compress_epi32(kept[k], at));
        n += static_cast<size_t>(__builtin_popcount(kept[k]));
        at = _mm512_add_epi32(at, lane);
      }
    }
    spectrum = _mm512_add_epi32(spectrum, step);
  }
  return n + CollectSumsPlain(sums + i, count - i, atLeast, first + static_cast<uint32_t>(i), sumOut + n, spectrumOut + n);
}

[[TOLVAN_AVX512]] size_t CollectBlockSumsAvx512(float* sums, size_t count, float atLeast, uint32_t first,
                                                float* sumOut, uint32_t* spectrumOut) {
  return atLeast > 0.0f ? CollectBlockSumsAvx512Of<true>(sums, count, atLeast, first, sumOut, spectrumOut)
                        : CollectBlockSumsAvx512Of<false>(sums, count, atLeast, first, sumOut, spectrumOut);
}

#undef TOLVAN_AVX512

constexpr SearchKernels kPlain{AddColumnPlain, FinishBoundsPlain, BoundsInRangePlain, AddFragmentRunsPlain,
                               CollectSumsPlain, CollectTouchedSumsPlain, CollectSumsPlain};
// Adding entries into sums is a scatter: AVX2 has none, and the AVX-512 gather and scatter
// of eight sums at a time took 1.3-1.6 ns an entry here against 0.9-1.1 for the plain loop
// (a fragment window may also hold two peaks of one spectrum, which a scatter would lose).
// The columns and fragments are added by the plain loops on every level.
constexpr SearchKernels kAvx2{AddColumnPlain, FinishBoundsAvx2, BoundsInRangeAvx2, AddFragmentRunsPlain,
                              CollectSumsAvx2, CollectTouchedSumsAvx2, CollectSumsAvx2};
constexpr SearchKernels kAvx512{AddColumnPlain, FinishBoundsAvx512, BoundsInRangeAvx512, AddFragmentRunsPlain,
                                CollectSumsAvx512, CollectTouchedSumsAvx512, CollectBlockSumsAvx512};

VectorLevel Detect() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl")) {
    return VectorLevel::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) return VectorLevel::kAvx2;
  return VectorLevel::kPlain;
}

std::atomic<int32_t>& Chosen() {
  static std::atomic<int32_t> level{static_cast<int32_t>(SupportedVectorLevel())};
  return level;
}

}  // namespace

VectorLevel SupportedVectorLevel() {
  static const VectorLevel level = Detect();
  return level;
}

const char* VectorLevelName(VectorLevel level) {
  switch (level) {
    case VectorLevel::kPlain: return "plain";
    case VectorLevel::kAvx2: return "AVX2";
    case VectorLevel::kAvx512: return "AVX-512";
  }
  return "plain";
}

const SearchKernels& KernelsAt(VectorLevel level) {
  if (level > SupportedVectorLevel()) level = SupportedVectorLevel();
  switch (level) {
    case VectorLevel::kAvx512: return kAvx512;
    case VectorLevel::kAvx2: return kAvx2;
    case VectorLevel::kPlain: break;
  }
  return kPlain;
}

VectorLevel ActiveVectorLevel() { return static_cast<VectorLevel>(Chosen().load(std::memory_order_relaxed)); }

const SearchKernels& Kernels() { return KernelsAt(ActiveVectorLevel()); }

void UseVectorLevel(VectorLevel level) {
  if (level > SupportedVectorLevel()) level = SupportedVectorLevel();
  Chosen().store(static_cast<int32_t>(level), std::memory_order_relaxed);
}

}  // namespace tolvan32::search
