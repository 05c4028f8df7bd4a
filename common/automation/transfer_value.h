#pragma once
// The typed values that travel between an automation client and the interpreter: empty,
// null, 16/32-bit integers, single and double reals, booleans, texts (which may be null),
// and arrays of one element type with their lower bounds and shape. Arrays keep the element
// type and the dimensions exactly as the sender built them, because the receiver decides by
// them (an array of 16-bit integers is read unsigned as peaks, signed as a structure; a
// two-dimensional peak array is read along its longer side).
//
// No Qt: the interpreter's decoders and the launcher's array builder use this alone; the
// wire form is automation_codec.h.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace automation {

// Element and value types, numbered as the automation variant types are.
enum VarType : uint16_t {
  kVtEmpty = 0,
  kVtNull = 1,
  kVtI2 = 2,
  kVtI4 = 3,
  kVtR4 = 4,
  kVtR8 = 5,
  kVtBstr = 8,
  kVtBool = 11,
  kVtVariant = 12,
};
inline constexpr uint16_t kVtArray = 0x2000;

struct Value;

// One dimension of an array: its lower bound and its number of entries.
struct ArrayDim {
  int32_t lowerBound = 0;
  int32_t count = 0;
  bool operator==(const ArrayDim&) const = default;
};

// Elements are stored with the first index varying fastest. Numeric elements of every width
// are held as doubles (exact for 16/32-bit integers and single reals); `elementType` says
// what they were. Texts are UTF-8, nullopt for a null text.
struct Array {
  uint16_t elementType = kVtI4;
  std::vector<ArrayDim> dims;
  std::vector<double> numbers;                  // kVtI2, kVtI4, kVtR4, kVtR8
  std::vector<std::optional<std::string>> texts;  // kVtBstr
  std::vector<Value> variants;                  // kVtVariant

  // The number of elements the dimensions promise (0 for none; saturates at INT64_MAX / 2).
  int64_t ElementCount() const;
  // The stored elements of its type.
  size_t StoredCount() const;
  // The linear position of a two-dimensional index (first index fastest).
  size_t At2(int32_t i, int32_t j) const { return static_cast<size_t>(i) + static_cast<size_t>(j) * dims[0].count; }
};

struct Value {
  uint16_t type = kVtEmpty;          // with kVtArray for arrays
  double number = 0;                 // numeric and boolean scalars
  std::optional<std::string> text;   // kVtBstr scalars; nullopt for a null text
  std::shared_ptr<const Array> array;

  bool IsArray() const { return (type & kVtArray) != 0 && array != nullptr; }
  bool IsEmptyOrNull() const { return type == kVtEmpty || type == kVtNull; }

  static Value Empty() { return {}; }
  static Value Null() { return Value{kVtNull, 0, std::nullopt, nullptr}; }
  static Value Int(int32_t v) { return Value{kVtI4, static_cast<double>(v), std::nullopt, nullptr}; }
  static Value Bool(bool v) { return Value{kVtBool, v ? -1.0 : 0.0, std::nullopt, nullptr}; }
  static Value Text(std::string v) { return Value{kVtBstr, 0, std::move(v), nullptr}; }
  static Value NullText() { return Value{kVtBstr, 0, std::nullopt, nullptr}; }
  static Value FromArray(Array a);
  // One-dimensional arrays with lower bound 0.
  static Value Numbers(uint16_t elementType, std::vector<double> numbers);
  static Value Texts(std::vector<std::optional<std::string>> texts);
  static Value Variants(std::vector<Value> values);
};

}  // namespace automation
