#pragma once
// CAS registry numbers as one integer, as text and back, and their check digit. A CAS
// number holds all its digits with the check digit last (7732-18-5 is 7732185).

#include <cstdint>
#include <string>
#include <string_view>

namespace chem {

// "<leading digits>-<two digits>-<check digit>" (58 gives "0-05-8"); empty for a negative
// number.
std::string CasToText(int32_t cas);

// A CAS number typed with or without hyphens, white space at both ends ignored. 0 for an
// empty text; -1 when the text starts with "-", holds anything but digits and hyphens, or
// its value does not fit in 2147483647. The check digit is not tested here.
int32_t TextToCas(std::string_view text);

// True when the check digit equals the sum of the other digits, each weighted by its place
// counted from the right (1, 2, 3 ...), modulo 10. 0 counts as correct; negative numbers
// are not CAS numbers.
bool IsCasCorrect(int32_t cas);

}  // namespace chem
