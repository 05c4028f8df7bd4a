#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "common/chem/formula_normaliser.h"

#include "common/chem/element_tables.h"
#include "platform/ascii.h"

namespace chem {
namespace {

struct HillSymbol {
  const char* symbol;
  double mass;  // average mass; mass numbers for radioactive elements
};

// Index 0 is a placeholder that never matches; "%" is a pseudo-element. The order is the
// canonical order of the output: C, H, D, T, then alphabetical ("Lu" before "Lr").
constexpr HillSymbol kSymbols[] = {
    {"@", 0},          {"C", 12},          {"H", 1.00797},     {"D", 2.015},       {"T", 3.016},
    {"Ac", 227},       {"Ag", 107.868},    {"Al", 26.9815},    {"Am", 243},        {"Ar", 39.948},
    {"As", 74.9216},   {"At", 210},        {"Au", 196.967},    {"B", 10.811},      {"Ba", 137.34},
    {"Be", 9.0122},    {"Bi", 208.98},     {"Bk", 247},        {"Br", 79.904},     {"Ca", 40.08},
    {"Cd", 112.4},     {"Ce", 140.12},     {"Cf", 251},        {"Cl", 35.453},     {"Cm", 247},
    {"Co", 58.9332},   {"Cr", 51.996},     {"Cs", 132.905},    {"Cu", 63.546},     {"Dy", 162.5},
    {"Er", 167.26},    {"Es", 254},        {"Eu", 151.96},     {"F", 18.9984},     {"Fe", 55.847},
    {"Fm", 257},       {"Fr", 223},        {"Ga", 69.72},      {"Gd", 157.25},     {"Ge", 72.59},
    {"He", 4.0026},    {"Hf", 178.49},     {"Hg", 200.59},     {"Ho", 164.93},     {"I", 126.904},
    {"In", 114.82},    {"Ir", 192.2},      {"K", 39.102},      {"Kr", 83.8},       {"La", 138.91},
    {"Li", 6.939},     {"Lu", 174.97},     {"Lr", 257},        {"Md", 256},        {"Mg", 24.312},
    {"Mn", 54.938},    {"Mo", 95.94},      {"N", 14.0067},     {"Na", 22.9898},    {"Nb", 92.906},
    {"Nd", 144.24},    {"Ne", 20.183},     {"Ni", 58.71},      {"No", 254},        {"Np", 237},
    {"O", 15.9994},    {"Os", 190.2},      {"P", 30.9738},     {"Pa", 231},        {"Pb", 207.19},
    {"Pd", 106.4},     {"Pm", 145},        {"Po", 210},        {"Pr", 140.907},    {"Pt", 195.09},
    {"Pu", 244},       {"Ra", 226},        {"Rb", 85.47},      {"Re", 186.2},      {"Rh", 102.905},
    {"Rn", 222},       {"Ru", 101.07},     {"S", 32.064},      {"Sb", 121.75},     {"Sc", 44.956},
    {"Se", 78.96},     {"Si", 28.086},     {"Sm", 150.35},     {"Sn", 118.69},     {"Sr", 87.62},
    {"Ta", 180.948},   {"Tb", 158.924},    {"Tc", 97},         {"Te", 127.6},      {"Th", 232.038},
    {"Ti", 47.9},      {"Tl", 204.37},     {"Tm", 168.934},    {"U", 238.03},      {"V", 50.942},
    {"W", 183.85},     {"Xe", 131.3},      {"Y", 88.905},      {"Yb", 173.04},     {"Zn", 65.37},
    {"Zr", 91.22},     {"%", 0.00000001},
};
constexpr int kEngineSymbolCount = static_cast<int>(std::size(kSymbols));
static_assert(kEngineSymbolCount == 107);
constexpr int kCarbon = 1;

constexpr size_t kMaxLength = 64;   // texts of this length or longer are refused
constexpr int64_t kSaturated = int64_t{1} << 40;  // "too large", kept through arithmetic

using platform::IsAsciiLower;
using platform::IsAsciiUpper;
bool IsLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
using platform::IsAsciiDigit;

int64_t Saturate(int64_t v) { return std::clamp(v, -kSaturated, kSaturated); }
int64_t Multiply(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  if (std::abs(a) > kSaturated / std::abs(b)) return ((a < 0) != (b < 0)) ? -kSaturated : kSaturated;
  return Saturate(a * b);
}

// The two forms of the normaliser differ in their symbol table and masses, in whether signs
// belong to formulas, in the number of elements and counts they take, and in how they write
// a formula without carbon.
struct Dialect {
  std::function<std::string_view(int)> symbol;
  std::function<double(int)> mass;
  int symbolCount;
  bool signs;             // "+" and "-" allowed; signed counts and group multipliers
  int maxSlots;           // different elements in one formula
  int64_t countLimit;     // larger counts are refused with kHillTooManyElements
  bool alphabeticalWithoutCarbon;  // byte order, "%" last; else the engine's runs
  bool noRoomKeepsText;   // a longer result leaves the text and returns the mass (else -6)
};

// Reads the decimal number at `pos` (saturating, with a sign when `signs`) and moves past
// it; 0 when there is none.
int64_t ReadNumber(std::string_view text, size_t& pos, bool signs = false) {
  size_t p = pos;
  bool negative = false;
  if (signs && p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  if (p >= text.size() || !IsAsciiDigit(text[p])) return 0;
  int64_t value = 0;
  while (p < text.size() && IsAsciiDigit(text[p])) {
    value = Saturate(value * 10 + (text[p] - '0'));
    ++p;
  }
  pos = p;
  return negative ? -value : value;
}

// A two-letter symbol counts wherever it occurs; a one-letter one only when the end, a
// digit, the start of another symbol (an upper-case letter, or "%" in the engine's form) or
// a parenthesis follows (so "C" does not count in "Cl"), or a sign where signs belong.
bool CountsAt(std::string_view text, size_t pos, std::string_view symbol, bool signs) {
  if (text.compare(pos, symbol.size(), symbol) != 0) return false;
  if (symbol.size() == 2) return true;
  const size_t next = pos + 1;
  if (next == text.size()) return true;
  const char c = text[next];
  if (IsAsciiDigit(c) || IsAsciiUpper(c) || c == '(' || c == ')') return true;
  return signs ? (c == '+' || c == '-') : c == '%';
}

struct Slots {
  std::vector<int> symbol;
  std::vector<int64_t> count;
  int used() const { return static_cast<int>(symbol.size()); }
};

// Fills the slots, in table order, with the symbols the text holds; false when there are
// more than the dialect takes.
bool DetectSymbols(std::string_view text, const Dialect& d, Slots& slots) {
  for (int s = 1; s < d.symbolCount; ++s) {
    bool found = false;
    for (size_t pos = 0; pos < text.size() && !found; ++pos) found = CountsAt(text, pos, d.symbol(s), d.signs);
    if (!found) continue;
    if (slots.used() == d.maxSlots) return false;
    slots.symbol.push_back(s);
  }
  slots.count.assign(slots.symbol.size(), 0);
  return true;
}

// Counts of the slots' symbols in a text without parentheses, times `multiplier`; each
// occurrence adds the number after it, or when that is 0 or missing -1 before a "-" (where
// signs belong) and 1 otherwise.
std::vector<int64_t> CountSymbols(std::string_view text, const Slots& slots, const Dialect& d, int64_t multiplier) {
  std::vector<int64_t> counts(slots.symbol.size());
  for (int i = 0; i < slots.used(); ++i) {
    const std::string_view symbol = d.symbol(slots.symbol[static_cast<size_t>(i)]);
    int64_t total = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
      if (!CountsAt(text, pos, symbol, d.signs)) continue;
      size_t after = pos + symbol.size();
      int64_t n = ReadNumber(text, after, d.signs);
      if (n == 0) n = (d.signs && pos + symbol.size() < text.size() && text[pos + symbol.size()] == '-') ? -1 : 1;
      total = Saturate(total + n);
    }
    counts[static_cast<size_t>(i)] = Multiply(total, multiplier);
  }
  return counts;
}

void AppendElement(std::string& out, std::string_view symbol, int64_t count) {
  if (count == 0) return;
  out += symbol;
  if (count > 1 || count < 0) out += std::to_string(count);
}

std::string WriteInTableOrder(const Slots& slots, const Dialect& d, const std::vector<int64_t>& counts) {
  std::string out;
  for (int i = 0; i < slots.used(); ++i) AppendElement(out, d.symbol(slots.symbol[static_cast<size_t>(i)]), counts[static_cast<size_t>(i)]);
  return out;
}

// Without carbon. The engine's form: T and Ac..Cs, then D, then Cu..Gd, then H, then
// Ge..% (H and D move among the alphabetical symbols). The interpreter's form: every
// symbol in byte order, H, D and T at their alphabetical places, "%" last.
std::string WriteWithoutCarbonOrder(const Slots& slots, const Dialect& d) {
  std::string out;
  if (d.alphabeticalWithoutCarbon) {
    std::vector<int> order(slots.symbol.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
      const std::string_view sa = d.symbol(slots.symbol[static_cast<size_t>(a)]);
      const std::string_view sb = d.symbol(slots.symbol[static_cast<size_t>(b)]);
      if ((sa == "%") != (sb == "%")) return sb == "%";
      return sa < sb;
    });
    for (int i : order) AppendElement(out, d.symbol(slots.symbol[static_cast<size_t>(i)]), slots.count[static_cast<size_t>(i)]);
    return out;
  }
  constexpr std::pair<int, int> kRuns[] = {{4, 27}, {3, 3}, {28, 38}, {2, 2}, {39, kEngineSymbolCount - 1}};
  for (const auto& [first, last] : kRuns) {
    for (int i = 0; i < slots.used(); ++i) {
      const int s = slots.symbol[static_cast<size_t>(i)];
      if (s >= first && s <= last) AppendElement(out, d.symbol(s), slots.count[static_cast<size_t>(i)]);
    }
  }
  return out;
}

// Hydrate dots: with kHillCutAtDot the text ends at the first dot; otherwise each
// "A.nB" becomes "A(B)n" (n = 1 when no number or 0 is given).
void HandleDots(std::string& text, int32_t flags) {
  for (size_t dot = text.find('.'); dot != std::string::npos; dot = text.find('.')) {
    if (flags & kHillCutAtDot) {
      text.resize(dot);
      return;
    }
    const std::string before = text.substr(0, dot);
    const std::string rest = text.substr(dot + 1);
    const size_t second = rest.find('.');
    const std::string part = rest.substr(0, second);
    size_t numberEnd = 0;
    int64_t n = ReadNumber(part, numberEnd);
    if (n == 0) n = 1;
    std::string rewritten = before + "(" + part.substr(numberEnd) + ")" + std::to_string(n);
    if (second != std::string::npos) rewritten += "." + rest.substr(second + 1);
    text = std::move(rewritten);
  }
}

// 1 for a valid formula, else a negative result.
double CheckSyntax(std::string text, const Dialect& d) {
  if (text.size() >= kMaxLength) return kHillTooLong;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return kHillUnbalanced;
  }
  if (depth != 0) return kHillUnbalanced;
  if (text.empty() || !(text[0] == '(' || text[0] == '%' || IsLetter(text[0]))) return kHillBadStart;
  if (text.find('.') != std::string::npos) return kHillDotLeft;
  for (size_t pass = 2; pass >= 1; --pass) {
    for (int s = 1; s < d.symbolCount; ++s) {
      const std::string_view symbol = d.symbol(s);
      if (symbol.size() != pass) continue;
      std::string kept;
      for (size_t pos = 0; pos < text.size();) {
        if (text.compare(pos, symbol.size(), symbol) == 0) {
          pos += symbol.size();
        } else {
          kept += text[pos++];
        }
      }
      text = std::move(kept);
    }
  }
  for (char c : text) {
    if (!IsAsciiDigit(c) && c != '(' && c != ')' && c != '-') return kHillUnknownSymbol;
  }
  return kHillNoMass;
}

struct Outcome {
  double code = kHillEmpty;  // the answer when there is no mass
  bool hasMass = false;
  double mass = 0;
  Slots slots;
};

Outcome Fail(double code) {
  Outcome o;
  o.code = code;
  return o;
}

Outcome Analyse(std::string text, int32_t flags, const Dialect& d) {
  if (text.empty()) return Fail(kHillEmpty);
  if (text.size() >= kMaxLength) return Fail(kHillTooLong);

  std::string kept;
  for (char c : text) {
    if (IsLetter(c) || IsAsciiDigit(c) || c == '%' || c == '(' || c == ')' || c == '.' ||
        (d.signs && (c == '+' || c == '-'))) {
      kept += c;
    } else if (flags & kHillRefuseOtherCharacters) {
      return Fail(kHillRefusedCharacter);
    }
  }
  text = std::move(kept);

  // Symbols are looked for after the dots are handled, so that an element written only
  // before a dot ("O" in "CH3OH.HCl") is not lost.
  if (flags & (kHillExpandHydrates | kHillCutAtDot)) HandleDots(text, flags);
  Outcome outcome;
  if (!DetectSymbols(text, d, outcome.slots)) return Fail(kHillTooManyElements);

  const double syntax = CheckSyntax(text, d);
  if (syntax == kHillUnknownSymbol && (flags & kHillUpperCaseRetry)) {
    for (char& c : text) {
      if (c != '\0' && std::strchr("bcdfhnops", c) != nullptr) c = static_cast<char>(c - 'a' + 'A');
    }
    Outcome retried = Analyse(text, 0, d);
    // The interpreter's form answers every failure of the retry as an unknown symbol; the
    // engine's keeps the retry's own code except for a formula without mass.
    if (!retried.hasMass && (d.signs || retried.code == kHillNoMass)) retried.code = kHillUnknownSymbol;
    return retried;
  }
  if (syntax < 0) return Fail(syntax);

  // Innermost parentheses first: "(inside)n" becomes the inside's elements times n.
  for (size_t close = text.find(')'); close != std::string::npos; close = text.find(')')) {
    const size_t open = text.rfind('(', close);
    size_t end = close + 1;
    int64_t n = ReadNumber(text, end, d.signs);
    if (n == 0) n = 1;
    const std::string_view inside = std::string_view(text).substr(open + 1, close - open - 1);
    const std::string expanded = WriteInTableOrder(outcome.slots, d, CountSymbols(inside, outcome.slots, d, n));
    text.replace(open, end - open, expanded);
  }
  outcome.slots.count = CountSymbols(text, outcome.slots, d, 1);

  for (int i = 0; i < outcome.slots.used(); ++i) {
    const int64_t count = outcome.slots.count[static_cast<size_t>(i)];
    if (std::abs(count) > d.countLimit || (!d.signs && count < 0)) return Fail(kHillTooManyElements);
    outcome.mass += static_cast<double>(count) * d.mass(outcome.slots.symbol[static_cast<size_t>(i)]);
  }
  if (!(outcome.mass > 0)) return Fail(syntax);
  outcome.hasMass = true;
  return outcome;
}

bool HasCarbon(const Slots& slots, bool listed) {
  for (int i = 0; i < slots.used(); ++i) {
    if (slots.symbol[static_cast<size_t>(i)] == kCarbon && (listed || slots.count[static_cast<size_t>(i)] > 0)) return true;
  }
  return false;
}

// Results of Normalise: the canonical text, or a code.
struct Normalised {
  double result = kHillEmpty;
  std::string text;
  bool write = false;
};

Normalised Normalise(std::string_view formula, int32_t flags, const Dialect& d) {
  Normalised n;
  if (formula.empty()) return n;
  if (formula.size() >= kMaxLength) {
    n.result = kHillTooLong;
    return n;
  }
  const Outcome outcome = Analyse(std::string(formula), flags, d);
  if (!outcome.hasMass) {
    n.result = outcome.code;
    return n;
  }
  const bool carbon = HasCarbon(outcome.slots, d.alphabeticalWithoutCarbon);
  n.text = ((flags & kHillOrderWithoutCarbon) && !carbon) ? WriteWithoutCarbonOrder(outcome.slots, d)
                                                          : WriteInTableOrder(outcome.slots, d, outcome.slots.count);
  n.result = outcome.mass;
  if (d.noRoomKeepsText) {
    if (n.text.size() >= kMaxLength) n.result = kHillTooLong;  // no formula text is that long
    n.write = n.result > 0 && n.text.size() <= formula.size();
  } else if (n.text.size() > formula.size()) {
    n.result = kHillNoRoom;
  } else {
    n.write = true;
  }
  return n;
}

const Dialect& EngineDialect() {
  static const Dialect d{[](int s) { return std::string_view(kSymbols[s].symbol); },
                         [](int s) { return kSymbols[s].mass; },
                         kEngineSymbolCount,
                         false,
                         10,
                         UINT32_MAX,
                         false,
                         false};
  return d;
}

}  // namespace

double StandardHill(char* formula, int32_t flags) {
  try {
    if (formula == nullptr) return kHillEmpty;
    const size_t length = ::strnlen(formula, kMaxLength);
    if (length >= kMaxLength) return kHillTooLong;
    const Normalised n = Normalise(std::string_view(formula, length), flags, EngineDialect());
    if (n.write) std::memcpy(formula, n.text.c_str(), n.text.size() + 1);
    return n.result;
  } catch (...) {
    return kHillTooManyElements;  // only an allocation failure gets here
  }
}

double NormalizeFormulaText(std::string& text, int32_t flags, std::span<const double> massList) {
  const auto symbols = FormulaSymbols();
  const Dialect d{[symbols](int s) { return symbols[static_cast<size_t>(s)]; },
                  [massList](int s) { return static_cast<size_t>(s) < massList.size() ? massList[static_cast<size_t>(s)] : 0.0; },
                  kFormulaSymbolCount,
                  true,
                  100,
                  kSaturated - 1,
                  true,
                  true};
  try {
    const Normalised n = Normalise(text, flags, d);
    if (n.write) text = n.text;
    return n.result;
  } catch (...) {
    return kHillTooLong;  // only an allocation failure gets here
  }
}

}  // namespace chem
