#pragma once
// The peak explanations that the spectrum comparison (ENGINE_COMPARE_SPECTRA) writes into a
// block the caller allocates: n * 42 + 54 bytes for a second spectrum of n peaks or
// annotation lines, zero-filled, with its size and a capacity of 2n + 1 entries written
// first. The engine lays three arrays out inside the block and says where by offsets from
// the block's start, never by addresses, so a reader checks every offset against the size.
//
// Entry i: kind (int8) at kindsOffset + i, value (int32) at valuesOffset + 4i, and a text
// reference (int32) at textRefsOffset + 4i. A text reference r (after adding textBase) is
//   0            no text,
//   1..65535     a string resource number of the program,
//   65536 and up a NUL-terminated text at r - 65536 bytes from the block's start.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Kinds of entries. The Quick, Identity and Similarity comparisons list every peak that
// took part, by m/z (value), as in both spectra, only in the second (library) one or only in
// the first (query) one.
//
// The hybrid comparisons ("Hybrid", "MS/MS Hybrid") list the peaks of the second spectrum
// that paired with a peak of the first only after moving by the difference of the two
// precursors: part of the peak's abundance moved to another m/z. Each such move is two
// entries, always in this order and never apart:
//   kPeakExplanationMovedPeak   value: index of the peak in the second spectrum's peak list
//                               (its annotation lines when it has any, else its peaks);
//                               text: that peak's m/z, so a reader can tell a list that
//                               differs from the engine's.
//   kPeakExplanationMovedShare  value: the percentage of that peak's abundance that moved
//                               (1..100); text: the m/z it moved to.
// A peak may have more than one move; its percentages then add up to at most 100.
inline constexpr int8_t kPeakExplanationMatched = 1;
inline constexpr int8_t kPeakExplanationLibraryOnly = 2;
inline constexpr int8_t kPeakExplanationQueryOnly = 3;
inline constexpr int8_t kPeakExplanationMovedPeak = 4;
inline constexpr int8_t kPeakExplanationMovedShare = 5;

inline constexpr int32_t kPeakExplanationHeaderSize = 32;
inline constexpr int32_t kPeakExplanationTextInBlock = 65536;

// Header fields, byte offsets from the block's start (int32, little-endian).
inline constexpr size_t kPeakExplanationSizeAt = 0;
inline constexpr size_t kPeakExplanationCapacityAt = 4;
inline constexpr size_t kPeakExplanationCountAt = 8;
inline constexpr size_t kPeakExplanationKindsAt = 16;
inline constexpr size_t kPeakExplanationValuesAt = 20;
inline constexpr size_t kPeakExplanationTextRefsAt = 24;
inline constexpr size_t kPeakExplanationTextBaseAt = 28;

inline int32_t PeakExplanationBlockSize(int32_t n) { return n * 42 + 54; }
inline int32_t PeakExplanationCapacity(int32_t n) { return 2 * n + 1; }

struct PeakExplanationEntry {
  int32_t value = 0;
  int8_t kind = 0;
  int32_t stringId = 0;  // nonzero: a string resource of the program
  std::string text;      // used when stringId is 0
};

// Reads the entries of a filled block; nullopt when an offset, count or text lies outside
// the block.
inline std::optional<std::vector<PeakExplanationEntry>> ReadPeakExplanations(const void* block,
                                                                             size_t blockBytes) {
  const auto* b = static_cast<const unsigned char*>(block);
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
  };
  if (block == nullptr || blockBytes < static_cast<size_t>(kPeakExplanationHeaderSize)) return std::nullopt;
  const int32_t count = i32(kPeakExplanationCountAt);
  const int64_t kinds = i32(kPeakExplanationKindsAt), values = i32(kPeakExplanationValuesAt),
                refs = i32(kPeakExplanationTextRefsAt), base = i32(kPeakExplanationTextBaseAt);
  const auto inside = [&](int64_t at, int64_t bytes) {
    return at >= kPeakExplanationHeaderSize && bytes >= 0 && at + bytes <= static_cast<int64_t>(blockBytes);
  };
  if (count < 0) return std::nullopt;
  std::vector<PeakExplanationEntry> out;
  if (count == 0) return out;
  if (!inside(kinds, count) || !inside(values, 4LL * count) || !inside(refs, 4LL * count)) return std::nullopt;
  for (int32_t i = 0; i < count; ++i) {
    PeakExplanationEntry e;
    e.kind = static_cast<int8_t>(b[kinds + i]);
    e.value = i32(static_cast<size_t>(values + 4LL * i));
    const int64_t ref = static_cast<int64_t>(i32(static_cast<size_t>(refs + 4LL * i))) + base;
    if (ref > 0 && ref < kPeakExplanationTextInBlock) {
      e.stringId = static_cast<int32_t>(ref);
    } else if (ref >= kPeakExplanationTextInBlock) {
      const int64_t at = ref - kPeakExplanationTextInBlock;
      if (!inside(at, 1)) return std::nullopt;
      const void* end = std::memchr(b + at, '\0', blockBytes - static_cast<size_t>(at));
      if (end == nullptr) return std::nullopt;
      e.text.assign(reinterpret_cast<const char*>(b + at), static_cast<const unsigned char*>(end) - (b + at));
    } else if (ref < 0) {
      return std::nullopt;
    }
    out.push_back(std::move(e));
  }
  return out;
}
