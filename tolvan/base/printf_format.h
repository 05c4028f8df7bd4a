#pragma once
// printf-style formatting of the program's string-table texts, checked at run time.
//
// Each conversion is matched against its argument: %d %i %u %x %X %o %c take integers,
// %f %e %E %g %G take reals (integers are accepted too), %s takes text. A missing or
// mismatched argument is never read: the text shows a marker in its place and the problem
// is returned so that the caller can log it. Length modifiers (h, l, ll, I64 ...) are
// accepted and ignored, since every argument carries its own type. %n is refused.

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvan {

class FormatArg {
 public:
  using Value = std::variant<int64_t, uint64_t, double, std::string>;

  template <std::signed_integral T>
  FormatArg(T v) : value_(static_cast<int64_t>(v)) {}
  template <std::unsigned_integral T>
  FormatArg(T v) : value_(static_cast<uint64_t>(v)) {}
  template <std::floating_point T>
  FormatArg(T v) : value_(static_cast<double>(v)) {}
  FormatArg(std::string_view text) : value_(std::string(text)) {}
  FormatArg(const std::string& text) : value_(text) {}
  FormatArg(const char* text) : value_(std::string(text ? text : "(null)")) {}
  FormatArg(char* text) : FormatArg(static_cast<const char*>(text)) {}
  // Other pointers would print an address or crash printf; they are refused at compile time.
  template <class T>
  FormatArg(T*) = delete;

  const Value& value() const { return value_; }

 private:
  Value value_;
};

struct FormattedText {
  std::string text;
  std::vector<std::string> problems;  // empty when every conversion had its argument
  bool ok() const { return problems.empty(); }
};

FormattedText FormatPrintf(std::string_view format, std::span<const FormatArg> args);

template <class... Args>
FormattedText FormatPrintfArgs(std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};  // the extra one keeps the array non-empty
  return FormatPrintf(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace tolvan
