#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "common/chem/formula_normaliser.h"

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
constexpr int kSymbolCount = static_cast<int>(std::size(kSymbols));
static_assert(kSymbolCount == 107);
constexpr int kCarbon = 1;

constexpr size_t kMaxLength = 64;   // texts of this length or longer are refused
constexpr int kMaxSlots = 10;       // different elements in one formula
constexpr uint64_t kCountLimit = UINT32_MAX;
constexpr uint64_t kSaturated = kCountLimit + 1;  // "too large", kept through arithmetic

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

uint64_t Saturate(uint64_t v) { return v > kCountLimit ? kSaturated : v; }
uint64_t Add(uint64_t a, uint64_t b) { return Saturate(a + b); }  // both are at most 2^32
uint64_t Multiply(uint64_t a, uint64_t b) { return (a != 0 && b > kSaturated / a) ? kSaturated : Saturate(a * b); }

// Reads the decimal number at `pos` (saturating) and moves past it; 0 when there is none.
uint64_t ReadNumber(std::string_view text, size_t& pos) {
  uint64_t value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    value = Saturate(value * 10 + static_cast<uint64_t>(text[pos] - '0'));
    ++pos;
  }
  return value;
}

// A two-letter symbol counts wherever it occurs; a one-letter one only when the end, a
// digit, the start of another symbol (an upper-case letter or "%") or a parenthesis
// follows (so "C" does not count in "Cl").
bool CountsAt(std::string_view text, size_t pos, std::string_view symbol) {
  if (text.compare(pos, symbol.size(), symbol) != 0) return false;
  if (symbol.size() == 2) return true;
  const size_t next = pos + 1;
  if (next == text.size()) return true;
  const char c = text[next];
  return IsDigit(c) || IsUpper(c) || c == '%' || c == '(' || c == ')';
}

struct Slots {
  std::array<uint8_t, kMaxSlots> symbol{};
  std::array<uint64_t, kMaxSlots> count{};
  int used = 0;
};

// Fills the slots, in table order, with the symbols the text holds; false when there are
// more than the slots can take.
bool DetectSymbols(std::string_view text, Slots& slots) {
  for (int s = 1; s < kSymbolCount; ++s) {
    bool found = false;
    for (size_t pos = 0; pos < text.size() && !found; ++pos) found = CountsAt(text, pos, kSymbols[s].symbol);
    if (!found) continue;
    if (slots.used == kMaxSlots) return false;
    slots.symbol[static_cast<size_t>(slots.used++)] = static_cast<uint8_t>(s);
  }
  return true;
}

// Counts of the slots' symbols in a text without parentheses, times `multiplier`; each
// occurrence adds the number after it, or 1 when none follows or it is 0.
std::array<uint64_t, kMaxSlots> CountSymbols(std::string_view text, const Slots& slots, uint64_t multiplier) {
  std::array<uint64_t, kMaxSlots> counts{};
  for (int i = 0; i < slots.used; ++i) {
    const std::string_view symbol = kSymbols[slots.symbol[static_cast<size_t>(i)]].symbol;
    uint64_t total = 0;
    for (size_t pos = 0; pos < text.size(); ++pos) {
      if (!CountsAt(text, pos, symbol)) continue;
      size_t after = pos + symbol.size();
      const uint64_t n = ReadNumber(text, after);
      total = Add(total, n == 0 ? 1 : n);
    }
    counts[static_cast<size_t>(i)] = Multiply(total, multiplier);
  }
  return counts;
}

void AppendElement(std::string& out, int symbol, uint64_t count) {
  if (count == 0) return;
  out += kSymbols[symbol].symbol;
  if (count > 1) out += std::to_string(count);
}

std::string WriteInTableOrder(const Slots& slots, const std::array<uint64_t, kMaxSlots>& counts) {
  std::string out;
  for (int i = 0; i < slots.used; ++i) AppendElement(out, slots.symbol[static_cast<size_t>(i)], counts[static_cast<size_t>(i)]);
  return out;
}

// Without carbon: T and Ac..Cs, then D, then Cu..Gd, then H, then Ge..% (H and D move
// among the alphabetical symbols).
std::string WriteWithoutCarbonOrder(const Slots& slots) {
  constexpr std::pair<int, int> kRuns[] = {{4, 27}, {3, 3}, {28, 38}, {2, 2}, {39, kSymbolCount - 1}};
  std::string out;
  for (const auto& [first, last] : kRuns) {
    for (int i = 0; i < slots.used; ++i) {
      const int s = slots.symbol[static_cast<size_t>(i)];
      if (s >= first && s <= last) AppendElement(out, s, slots.count[static_cast<size_t>(i)]);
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
    uint64_t n = ReadNumber(part, numberEnd);
    if (n == 0) n = 1;
    std::string rewritten = before + "(" + part.substr(numberEnd) + ")" + std::to_string(n);
    if (second != std::string::npos) rewritten += "." + rest.substr(second + 1);
    text = std::move(rewritten);
  }
}

// 1 for a valid formula, else a negative result.
double CheckSyntax(std::string text) {
  if (text.size() >= kMaxLength) return kHillTooLong;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return kHillUnbalanced;
  }
  if (depth != 0) return kHillUnbalanced;
  if (text.empty() || !(text[0] == '(' || text[0] == '%' || IsLetter(text[0]))) return kHillBadStart;
  if (text.find('.') != std::string::npos) return kHillDotLeft;
  for (int pass = 2; pass >= 1; --pass) {
    for (int s = 1; s < kSymbolCount; ++s) {
      const std::string_view symbol = kSymbols[s].symbol;
      if (static_cast<int>(symbol.size()) != pass) continue;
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
    if (!IsDigit(c) && c != '(' && c != ')') return kHillUnknownSymbol;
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

Outcome Analyse(std::string text, int32_t flags) {
  if (text.empty()) return Fail(kHillEmpty);
  if (text.size() >= kMaxLength) return Fail(kHillTooLong);

  std::string kept;
  for (char c : text) {
    if (IsLetter(c) || IsDigit(c) || c == '%' || c == '(' || c == ')' || c == '.') {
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
  if (!DetectSymbols(text, outcome.slots)) return Fail(kHillTooManyElements);

  const double syntax = CheckSyntax(text);
  if (syntax == kHillUnknownSymbol && (flags & kHillUpperCaseRetry)) {
    for (char& c : text) {
      if (std::strchr("bcdfhnops", c) != nullptr && c != '\0') c = static_cast<char>(c - 'a' + 'A');
    }
    Outcome retried = Analyse(text, 0);
    if (!retried.hasMass && retried.code == kHillNoMass) retried.code = kHillUnknownSymbol;
    return retried;
  }
  if (syntax < 0) return Fail(syntax);

  // Innermost parentheses first: "(inside)n" becomes the inside's elements times n.
  for (size_t close = text.find(')'); close != std::string::npos; close = text.find(')')) {
    const size_t open = text.rfind('(', close);
    size_t end = close + 1;
    uint64_t n = ReadNumber(text, end);
    if (n == 0) n = 1;
    const std::string_view inside = std::string_view(text).substr(open + 1, close - open - 1);
    const std::string expanded = WriteInTableOrder(outcome.slots, CountSymbols(inside, outcome.slots, n));
    text.replace(open, end - open, expanded);
  }
  outcome.slots.count = CountSymbols(text, outcome.slots, 1);

  for (int i = 0; i < outcome.slots.used; ++i) {
    const uint64_t count = outcome.slots.count[static_cast<size_t>(i)];
    if (count > kCountLimit) return Fail(kHillTooManyElements);
    outcome.mass += static_cast<double>(count) * kSymbols[outcome.slots.symbol[static_cast<size_t>(i)]].mass;
  }
  if (!(outcome.mass > 0)) return Fail(syntax);
  outcome.hasMass = true;
  return outcome;
}

bool HasCarbon(const Slots& slots) {
  for (int i = 0; i < slots.used; ++i) {
    if (slots.symbol[static_cast<size_t>(i)] == kCarbon && slots.count[static_cast<size_t>(i)] > 0) return true;
  }
  return false;
}

}  // namespace

double StandardHill(char* formula, int32_t flags) {
  try {
    if (formula == nullptr) return kHillEmpty;
    const size_t length = ::strnlen(formula, kMaxLength);
    if (length == 0) return kHillEmpty;
    if (length >= kMaxLength) return kHillTooLong;

    const Outcome outcome = Analyse(std::string(formula, length), flags);
    if (!outcome.hasMass) return outcome.code;
    const std::string canonical = ((flags & kHillOrderWithoutCarbon) && !HasCarbon(outcome.slots))
                                      ? WriteWithoutCarbonOrder(outcome.slots)
                                      : WriteInTableOrder(outcome.slots, outcome.slots.count);
    if (canonical.size() > length) return kHillNoRoom;
    std::memcpy(formula, canonical.c_str(), canonical.size() + 1);
    return outcome.mass;
  } catch (...) {
    return kHillTooManyElements;  // only an allocation failure gets here
  }
}

}  // namespace chem
