#pragma once
// Tagged extra fields of a spectrum: "$:" at the first character, a two-digit decimal field
// number and the value from the fifth character on. An item is a field only when it is
// longer than four characters.

#include <string>
#include <string_view>

namespace tolvan {

struct Spectrum;

inline constexpr int kExtraFieldSpectrumType = 0;   // "ms1" marks a first-stage spectrum
inline constexpr int kExtraFieldPrecursorMz = 4;
inline constexpr int kExtraFieldInChIKey = 28;
inline constexpr int kExtraFieldRiText = 29;        // the retention-index text
inline constexpr int kExtraFieldNameSuffix = 99;    // appended to the name when displayed
inline constexpr int kExtraFieldLabelCount = 32;

// The display label of fields 0..31; empty for fields never listed and other numbers.
std::string_view ExtraFieldLabel(int number);

bool IsExtraField(std::string_view item);
// The field number of an item, or -1 when the item is not a field or its number is not two
// decimal digits.
int ExtraFieldNumber(std::string_view item);
// The value of a field item (empty for an item that is not a field).
std::string_view ExtraFieldValue(std::string_view item);
// "$:NN" and the value.
std::string MakeExtraField(int number, std::string_view value);

// The position in ExtraFields of the first item that starts with "$:29", or -1.
int FindRiTextField(const Spectrum& spectrum);

}  // namespace tolvan
