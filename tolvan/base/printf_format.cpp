/*
 * Renders a printf-style text against typed arguments without handing the caller's format to
 * printf. A Formatter walks the format once, copying plain characters; each '%' goes to
 * Conversion, which parses flags, width, precision and letter into a Directive, and Render then
 * matches that letter with the next argument. Numbers go through snprintf with a format rebuilt
 * from the Directive, while %c and %s are padded here so that widths count code points. The index
 * of the next argument is shared by star values and conversions, so the order in which they are
 * taken decides which value each one gets.
 */
#include "tolvan/base/printf_format.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace tolvan {

namespace {

constexpr int kMaxFieldWidth = 1024;  // wider fields in a message text are a mistake, not a layout

// Width and precision stay -1 when the text gives none, which differs from a written 0.
struct Directive {
  std::string flags;
  int width = -1;
  int precision = -1;
  char conversion = 0;
  std::string_view source;  // the conversion as written, for messages
};

// The numbers follow the order of alternatives in FormatArg::Value; reordering that variant would
// break this switch, IsInteger and the index tests in Render.
const char* KindName(const FormatArg::Value& v) {
  switch (v.index()) {
    case 0: return "signed integer";
    case 1: return "unsigned integer";
    case 2: return "real";
    default: return "text";
  }
}

bool IsInteger(const FormatArg::Value& v) { return v.index() == 0 || v.index() == 1; }

// printf of one already-checked value with a format built here from parsed parts only.
template <class T>
std::string CFormat(const Directive& s, const char* lengthAndConversion, T value) {
  // Flags, width, precision, then length and letter is the order printf requires: flags "0" and
  // width 5 with "lld" give "%05lld". The length must match T, because snprintf takes the type
  // from the format alone.
  std::string fmt = "%" + s.flags;
  if (s.width >= 0) fmt += std::to_string(s.width);
  if (s.precision >= 0) fmt += "." + std::to_string(s.precision);
  fmt += lengthAndConversion;
  const int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
  // Zero is a valid length, as for value 0 with "%.0d"; a negative one is an snprintf error. Both
  // give an empty text.
  if (n <= 0) return {};
  // The extra byte holds the terminating NUL that snprintf writes; the resize below drops it
  // again.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), fmt.c_str(), value);
  out.resize(static_cast<size_t>(n));
  return out;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so a two-byte "é" counts as one.
size_t Utf8Length(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `chars` code points of a UTF-8 text.
std::string_view Utf8Prefix(std::string_view s, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Cuts only where a new code point starts, so no character is split: two code points of
      // "aé€" end at byte 3, just before the "€".
      if (seen == chars) return s.substr(0, i);
      ++seen;
    }
  }
  return s;
}

// Width is measured in code points, where printf would count bytes. The fill is always blanks, so
// a '0' flag has no effect here.
std::string Pad(const Directive& s, std::string_view text) {
  const size_t len = Utf8Length(text);
  if (s.width < 0 || len >= static_cast<size_t>(s.width)) return std::string(text);
  const std::string fill(static_cast<size_t>(s.width) - len, ' ');
  return s.flags.find('-') != std::string::npos ? std::string(text) + fill : fill + std::string(text);
}

std::string CodePointToUtf8(uint64_t cp) {
  // Surrogates and values above the last code point have no UTF-8 form and become "?".
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "?";
  std::string out;
  platform::AppendUtf8(out, static_cast<char32_t>(cp));
  return out;
}

// Holds views of the format and the arguments, so both must outlive Run. One object serves one
// Run, since the result is moved out and the argument index is not reset.
class Formatter {
 public:
  Formatter(std::string_view format, std::span<const FormatArg> args) : format_(format), args_(args) {}

  FormattedText Run() {
    size_t i = 0;
    while (i < format_.size()) {
      const char c = format_[i];
      if (c != '%') {
        result_.text += c;
        ++i;
        continue;
      }
      // A single '%' at the very end fails this test and goes to Conversion, which reports it as
      // incomplete.
      if (i + 1 < format_.size() && format_[i + 1] == '%') {
        result_.text += '%';
        i += 2;
        continue;
      }
      i = Conversion(i);
    }
    // Surplus arguments are reported but leave the rendered text unchanged.
    if (next_ < args_.size()) {
      Problem(std::to_string(args_.size() - next_) + " argument(s) more than the text uses");
    }
    return std::move(result_);
  }

 private:
  // Parses and renders the conversion starting at `start` (a '%'); returns the index after it.
  size_t Conversion(size_t start) {
    Directive s;
    size_t i = start + 1;
    // Reads past the end as '\0', so the parsing steps below need no bounds checks of their own.
    const auto at = [&](size_t k) { return k < format_.size() ? format_[k] : '\0'; };
    while (std::string_view("-+ #0").find(at(i)) != std::string_view::npos && at(i) != '\0') s.flags += format_[i++];
    bool ok = true;
    if (at(i) == '*') {
      ++i;
      int w = -1;
      ok = StarValue(w);
      if (ok && w < 0) {  // a negative star width means left-justified
        s.flags += '-';
        w = -w;
      }
      if (ok) s.width = w;
    } else {
      s.width = Digits(i);
    }
    if (at(i) == '.') {
      ++i;
      if (at(i) == '*') {
        ++i;
        int p = -1;
        // StarValue stands first so that it runs even when the width star failed; otherwise the
        // precision's argument would stay in the list and be taken for the value.
        ok = StarValue(p) && ok;
        s.precision = p < 0 ? -1 : p;  // a negative star precision counts as none
      } else {
        // A point without digits means precision 0, as in C: "%.f" prints no decimals.
        s.precision = std::max(Digits(i), 0);
      }
    }
    SkipLengthModifiers(i);
    s.conversion = at(i);
    if (s.conversion == '\0') {
      s.source = format_.substr(start);
      Problem("incomplete conversion \"" + std::string(s.source) + "\" at the end of the text");
      result_.text += s.source;
      return format_.size();
    }
    ++i;
    s.source = format_.substr(start, i - start);
    // The limit bounds the size of the output. An excessive value is reported, then the conversion
    // is still rendered with 1024.
    if (s.width > kMaxFieldWidth || s.precision > kMaxFieldWidth) {
      Problem("field width or precision above " + std::to_string(kMaxFieldWidth) + " in " + std::string(s.source));
      s.width = std::min(s.width, kMaxFieldWidth);
      s.precision = std::min(s.precision, kMaxFieldWidth);
    }
    if (!ok) {
      // The star argument was missing or not an integer: the value is not read either.
      result_.text += "[" + std::string(s.source) + ": bad argument]";
      // Passes over the value so that later conversions stay aligned: "%*d %s" with "x", 5, "a"
      // still gives "a" to %s.
      if (next_ < args_.size()) ++next_;
      return i;
    }
    Render(s);
    return i;
  }

  // Returns -1 and leaves `i` in place when no digit is there. Long digit runs saturate at the
  // largest int, which Conversion then reports as too wide.
  int Digits(size_t& i) {
    if (i >= format_.size() || format_[i] < '0' || format_[i] > '9') return -1;
    long long v = 0;
    while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
      v = std::min<long long>(v * 10 + (format_[i] - '0'), std::numeric_limits<int>::max());
      ++i;
    }
    return static_cast<int>(v);
  }

  void SkipLengthModifiers(size_t& i) {
    const std::string_view rest = format_.substr(std::min(i, format_.size()));
    // Longer modifiers must come before their own prefixes: if "l" were tried before "ll", "%lld"
    // would leave the second 'l' as the conversion letter.
    for (std::string_view m : {"I64", "I32", "hh", "ll", "h", "l", "L", "j", "z", "t", "q", "w", "I"}) {
      if (rest.starts_with(m)) {
        i += m.size();
        return;
      }
    }
  }

  // Takes the next argument as a '*' width or precision.
  bool StarValue(int& out) {
    if (next_ >= args_.size()) {
      Problem("no argument for the '*' of conversion " + std::to_string(conversionIndex_ + 1));
      return false;
    }
    const FormatArg::Value& v = args_[next_].value();
    if (!IsInteger(v)) {
      Problem(std::string("'*' of conversion ") + std::to_string(conversionIndex_ + 1) + " given a " + KindName(v));
      // The unsuitable argument is used up all the same, as it was meant for this star.
      ++next_;
      return false;
    }
    // An unsigned value is limited before the cast, so a huge one cannot turn negative and read as
    // left-justified.
    const long long raw = v.index() == 0 ? std::get<int64_t>(v) : static_cast<long long>(std::min<uint64_t>(std::get<uint64_t>(v), kMaxFieldWidth + 1));
    // Clamping to 1025 rather than 1024 keeps an excessive value above the limit, so Conversion
    // still reports it; it also makes negating a negative width free of overflow.
    out = static_cast<int>(std::clamp<long long>(raw, -(kMaxFieldWidth + 1), kMaxFieldWidth + 1));
    ++next_;
    return true;
  }

  void Render(const Directive& s) {
    const size_t index = conversionIndex_++;
    const std::string label = std::string(s.source);
    const std::string_view known = "diuoxXcsfFeEgGaA";
    if (s.conversion == 'n') {
      Problem("conversion " + label + " writes to memory and is not supported");
      result_.text += "[" + label + ": not supported]";
      return;
    }
    // An unknown conversion stays in the text as written and takes no argument, so the next
    // conversion gets it.
    if (known.find(s.conversion) == std::string_view::npos) {
      Problem("unknown conversion \"" + label + "\"");
      result_.text += label;
      return;
    }
    if (next_ >= args_.size()) {
      Problem("conversion " + std::to_string(index + 1) + " (" + label + ") has no argument");
      result_.text += "[" + label + ": no argument]";
      return;
    }
    // The argument counts as used even if its kind turns out wrong, which keeps the following
    // conversions matched to theirs.
    const FormatArg::Value& v = args_[next_++].value();
    const auto mismatch = [&] {
      Problem("conversion " + std::to_string(index + 1) + " (" + label + ") given a " + KindName(v));
      result_.text += "[" + label + ": " + KindName(v) + " given]";
    };
    switch (s.conversion) {
      case 'd':
      case 'i':
        // The argument's own type picks the format, so a large unsigned value prints as positive
        // even with %d.
        if (v.index() == 0) result_.text += CFormat(s, "lld", static_cast<long long>(std::get<int64_t>(v)));
        else if (v.index() == 1) result_.text += CFormat(s, "llu", static_cast<unsigned long long>(std::get<uint64_t>(v)));
        else mismatch();
        return;
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        if (!IsInteger(v)) return mismatch();
        unsigned long long u = 0;
        if (v.index() == 1) {
          u = std::get<uint64_t>(v);
        } else {
          // With %x, -1 prints as ffffffff, while -5000000000 lies below the 32-bit range and
          // keeps its full 64-bit pattern.
          const int64_t sv = std::get<int64_t>(v);
          // A negative 32-bit value prints as its 32-bit pattern, as the original arguments were 32 bits.
          u = (sv >= std::numeric_limits<int32_t>::min() && sv < 0) ? static_cast<uint32_t>(sv) : static_cast<unsigned long long>(sv);
        }
        const char conv[] = {'l', 'l', s.conversion, '\0'};
        result_.text += CFormat(s, conv, u);
        return;
      }
      case 'c':
        // Negative values are mapped to 0x110000, one past the last code point, so that
        // CodePointToUtf8 returns "?".
        if (v.index() == 0) result_.text += Pad(s, CodePointToUtf8(std::get<int64_t>(v) < 0 ? uint64_t{0x110000} : static_cast<uint64_t>(std::get<int64_t>(v))));
        else if (v.index() == 1) result_.text += Pad(s, CodePointToUtf8(std::get<uint64_t>(v)));
        else mismatch();
        return;
      case 's':
        if (v.index() != 3) return mismatch();
        // Precision limits the text in code points before padding, so "%5.2s" of "abc" gives three
        // blanks and "ab".
        result_.text += Pad(s, s.precision >= 0 ? Utf8Prefix(std::get<std::string>(v), static_cast<size_t>(s.precision)) : std::get<std::string>(v));
        return;
      default: {  // reals
        double d = 0;
        if (v.index() == 2) d = std::get<double>(v);
        else if (v.index() == 0) d = static_cast<double>(std::get<int64_t>(v));
        else if (v.index() == 1) d = static_cast<double>(std::get<uint64_t>(v));
        else return mismatch();
        const char conv[] = {s.conversion, '\0'};
        result_.text += CFormat(s, conv, d);
        return;
      }
    }
  }

  // Quotes the whole format after the message, so a logged problem can be traced to its text.
  void Problem(std::string what) { result_.problems.push_back(std::move(what) + " in \"" + std::string(format_) + "\""); }

  std::string_view format_;
  std::span<const FormatArg> args_;
  size_t next_ = 0;
  size_t conversionIndex_ = 0;
  FormattedText result_;
};

}  // namespace

FormattedText FormatPrintf(std::string_view format, std::span<const FormatArg> args) {
  return Formatter(format, args).Run();
}

}  // namespace tolvan
