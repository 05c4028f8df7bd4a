/*
 * Turns the text of option-page fields into values, or into a refusal that names the prompt to
 * show. Trimmed and the two Parse functions do the reading; the Read functions for numbers add a
 * range or sign rule and choose the message. The formula, whole-number and CAS checks follow rules
 * of their own, and the list update at the end works on recent entries instead of a field. No
 * state is kept between calls.
 */
#include "tolvan/options_sheet/field_checks.h"

#include <array>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/chem/cas_number.h"
#include "common/chem/formula_normaliser.h"
#include "tolvan/base/message_ids.h"

namespace tolvan {

namespace {

constexpr unsigned kInvalidCas = 4014;
constexpr unsigned kEnterANumber = 4056;
constexpr size_t kRecentEntries = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Trimmed(std::string_view text) {
  // The kept part runs from first up to, but not including, last. In a text of blanks alone first
  // climbs to last, so the result is empty.
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

std::optional<int32_t> ParseIntegerText(std::string_view text) {
  const std::string s = Trimmed(text);
  if (s.empty()) return std::nullopt;
  // strtoll leaves errno alone on success, so an old ERANGE would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  // strtoll stops at the first character it cannot use, so "12a" ends before the a and is refused.
  // The comparisons narrow the 64-bit result: 2147483648 is read without ERANGE but does not fit.
  if (end != s.c_str() + s.size() || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

std::optional<double> ParseNumberText(std::string_view text) {
  const std::string s = Trimmed(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Trailing text, NaN, or a number too large for a double (read as infinity).
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

namespace {

// A parsed field checked against its range, with the prompt for each failure.
template <class T>
FieldCheck ReadWithin(const std::optional<T>& parsed, unsigned notReadable, unsigned outside, T lo, T hi, T& value) {
  // Both refusals leave the caller's value as it was. The limits themselves are accepted, and they
  // travel with the range refusal to fill its prompt.
  if (!parsed) return Refusal{notReadable, {}};
  if (*parsed < lo || *parsed > hi) return Refusal{outside, {lo, hi}};
  value = *parsed;
  return std::nullopt;
}

}  // namespace

FieldCheck ReadIntegerField(std::string_view text, int32_t& value) {
  return ReadIntegerField(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value);
}

FieldCheck ReadIntegerField(std::string_view text, int32_t lo, int32_t hi, int32_t& value) {
  return ReadWithin(ParseIntegerText(text), kPromptInteger, kPromptIntegerRange, lo, hi, value);
}

FieldCheck ReadUnsignedField(std::string_view text, int32_t& value) {
  const std::string s = Trimmed(text);
  const std::optional<int32_t> v = ParseIntegerText(s);
  // An empty text already fails through !v, so front() is not reached for it. The sign needs its
  // own test because the parser accepts "+5" and "-0"; a plain 0 passes.
  if (!v || s.front() == '-' || s.front() == '+') return Refusal{kPromptPositiveInteger, {}};
  value = *v;
  return std::nullopt;
}

FieldCheck ReadNumberField(std::string_view text, double& value) {
  // Infinite limits let every finite number through, so only the prompt for unreadable text can
  // come back.
  return ReadNumberField(text, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), value);
}

FieldCheck ReadNumberField(std::string_view text, double lo, double hi, double& value) {
  return ReadWithin(ParseNumberText(text), kPromptNumber, kPromptNumberRange, lo, hi, value);
}

FieldCheck ValidateFormulaField(std::string& text) {
  if (text.empty()) return std::nullopt;
  // Blanks between symbols are passed over; any other character that is no part of a
  // formula refuses it (dropped, "CéH4" would be searched as CH4).
  std::string compact;
  for (char c : text) {
    if (!IsBlank(c)) compact += c;
  }
  std::array<char, 64> buffer{};
  // At most 63 characters are copied, which leaves a terminating null in the zero-filled buffer.
  if (compact.size() >= buffer.size()) return Refusal{kMsgInvalidFormula, {text}};
  std::memcpy(buffer.data(), compact.data(), compact.size());
  const double result = chem::StandardHill(buffer.data(), chem::kHillUpperCaseRetry | chem::kHillRefuseOtherCharacters);
  // A formula whose canonical form is longer than the text typed is valid; it stays as typed.
  if (result == chem::kHillNoRoom) return std::nullopt;
  if (result < 0) return Refusal{kMsgInvalidFormula, {text}};
  text = buffer.data();
  return std::nullopt;
}

FieldCheck ValidateIntegerField(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) ++at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  // Stricter than the parser, which trims both ends: "12 " stops at the blank and is refused here.
  // The parser is still needed for the 32-bit limit.
  if (at == digits || at != text.size() || !ParseIntegerText(text)) return Refusal{kEnterANumber, {}};
  return std::nullopt;
}

CasField ReadCasField(std::string_view text) {
  CasField field;
  if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f') && text[1] == '=') return field;
  const int32_t cas = chem::TextToCas(text);
  if (cas < 0) {
    field.refusal = Refusal{kInvalidCas, {}};
    return field;
  }
  field.hasNumber = true;
  field.number = cas;
  // A wrong check digit is no refusal: the number is handed over and the caller has to ask the
  // user.
  field.askToContinue = !chem::IsCasCorrect(cas);
  return field;
}

std::vector<std::string> UpdateRecentEntries(const std::vector<std::string>& listed, int selected,
                                             const std::string& typed) {
  std::vector<std::string> entries{typed};
  for (size_t i = 0; i < listed.size() && entries.size() < kRecentEntries; ++i) {
    // The entry is skipped by position, not by its text. With ten listed and one selected, the
    // other nine still fit behind the typed text; with -1 the tenth drops off.
    if (static_cast<int>(i) != selected) entries.push_back(listed[i]);
  }
  return entries;
}

}  // namespace tolvan
