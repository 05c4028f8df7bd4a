#pragma once
// The checks the option pages run on their fields when they store them. A check gives back
// nothing when the text is accepted, or the message that refuses it (its string id and the
// values for its placeholders); the page shows the message and keeps the focus on the field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/base/printf_format.h"

namespace tolvan {

struct Refusal {
  unsigned id = 0;
  std::vector<FormatArg> args;
};
using FieldCheck = std::optional<Refusal>;

// The standard prompts of a dialog's number fields.
inline constexpr unsigned kPromptInteger = 61712;          // "Enter an integer."
inline constexpr unsigned kPromptNumber = 61713;           // "Enter a number."
inline constexpr unsigned kPromptIntegerRange = 61714;     // "Enter an integer between %d and %d."
inline constexpr unsigned kPromptNumberRange = 61715;      // "Enter a number between %g and %g."
inline constexpr unsigned kPromptPositiveInteger = 61719;  // "Enter a positive integer."

// The whole text (blanks around it allowed) as a base-10 integer of 32 bits.
std::optional<int32_t> ParseIntegerText(std::string_view text);
// The whole text (blanks around it allowed) as a real number.
std::optional<double> ParseNumberText(std::string_view text);

// Integer fields: the text must be an integer, then lie within lo..hi.
FieldCheck ReadIntegerField(std::string_view text, int32_t& value);
FieldCheck ReadIntegerField(std::string_view text, int32_t lo, int32_t hi, int32_t& value);
// Unsigned fields ("Enter a positive integer." for a sign or other text).
FieldCheck ReadUnsignedField(std::string_view text, int32_t& value);
// Real fields: the text must be a number, then (when a range is given) lie within lo..hi.
FieldCheck ReadNumberField(std::string_view text, double& value);
FieldCheck ReadNumberField(std::string_view text, double lo, double hi, double& value);

// A chemical formula: an empty text passes; otherwise the normalised formula replaces the
// text, or error 4015 refuses it with the text as typed.
FieldCheck ValidateFormulaField(std::string& text);

// A whole-number field: leading blanks and a sign are allowed, nothing after the digits, and
// the value must fit in 32 bits; otherwise "Please enter a number." (4056). The text stays.
FieldCheck ValidateIntegerField(std::string_view text);

// A CAS number field. A text starting with "F=" (a file of numbers) passes and sets no
// number. Otherwise the text must read as a CAS number (hyphens ignored, empty gives 0), or
// error 4014 refuses it; a number whose check digit is wrong is kept only when the user
// answers yes to "Invalid CAS registry number.\nWould you like to continue?" (972).
struct CasField {
  FieldCheck refusal;
  bool hasNumber = false;
  int32_t number = 0;
  bool askToContinue = false;  // the check digit is wrong
};
inline constexpr unsigned kAskInvalidCas = 972;
CasField ReadCasField(std::string_view text);

// A recent-entries list after `typed` was used: the new text first, then the listed
// entries in their order without the one selected (-1: none), at most ten in all.
std::vector<std::string> UpdateRecentEntries(const std::vector<std::string>& listed, int selected,
                                             const std::string& typed);

// Blanks and tabs off both ends.
std::string Trimmed(std::string_view text);

}  // namespace tolvan
