/*
 * Builds array values and counts their elements. The three list builders fill one storage vector
 * and a single dimension starting at 0, then pass the array to FromArray, which adds the array
 * flag to the type and holds the array through a shared pointer to const.
 */
#include "common/automation/transfer_value.h"

#include <limits>

namespace automation {

int64_t Array::ElementCount() const {
  if (dims.empty()) return 0;
  constexpr int64_t kCeiling = std::numeric_limits<int64_t>::max() / 2;
  int64_t n = 1;
  for (const ArrayDim& d : dims) {
    if (d.count <= 0) return 0;
    // Dividing first keeps the product from overflowing: 65536 x 65536 gives 4294967296, while
    // anything beyond the ceiling stays there unless a later count of 0 or less returns 0.
    n = n > kCeiling / d.count ? kCeiling : n * d.count;
  }
  return n;
}

size_t Array::StoredCount() const {
  switch (elementType) {
    case kVtBstr: return texts.size();
    case kVtVariant: return variants.size();
    default: return numbers.size();
  }
}

Value Value::FromArray(Array a) {
  Value v;
  v.type = static_cast<uint16_t>(kVtArray | a.elementType);
  v.array = std::make_shared<const Array>(std::move(a));
  return v;
}

Value Value::Numbers(uint16_t elementType, std::vector<double> numbers) {
  Array a;
  a.elementType = elementType;
  // The size must be read before the vector is moved from.
  a.dims = {{0, static_cast<int32_t>(numbers.size())}};
  a.numbers = std::move(numbers);
  return FromArray(std::move(a));
}

Value Value::Texts(std::vector<std::optional<std::string>> texts) {
  Array a;
  a.elementType = kVtBstr;
  a.dims = {{0, static_cast<int32_t>(texts.size())}};
  a.texts = std::move(texts);
  return FromArray(std::move(a));
}

Value Value::Variants(std::vector<Value> values) {
  Array a;
  a.elementType = kVtVariant;
  a.dims = {{0, static_cast<int32_t>(values.size())}};
  a.variants = std::move(values);
  return FromArray(std::move(a));
}

}  // namespace automation
