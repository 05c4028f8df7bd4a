#pragma once
// A spectrum's stored retention indices as the searches read them, without copying them out
// of the compound facts or the record that holds them.

#include <cstdint>
#include <span>

namespace tolvan32 {

// A spectrum's stored indices as the record keeps them: column letters, words (index in bits
// 0-13, deviation 14-21, count 22-31) and how many; `defaultBits` is the column type given to
// its indices of no type when it was stored (0 when none was).
struct RiValues {
  std::span<const uint8_t> columns;
  std::span<const uint32_t> words;
  uint8_t defaultBits = 0;
};

}  // namespace tolvan32
