// CheckMZ: whether some composition of the given elements has the given nominal mass and a
// possible ring-plus-double-bond value.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "corvash/corvash.h"
#include "corvash/corvash_chemistry.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

// A row of the generator's table: nominal mass of the most abundant isotope, u = highest
// valence - 2, s = lowest valence - highest (used for one lone N, P or O atom).
struct GeneratorElement {
  const char* symbol;
  int nominal;
  int u;
  int s;
  bool noble;
};

constexpr GeneratorElement kNoble(const char* symbol, int nominal) { return {symbol, nominal, -999, -999, true}; }

constexpr std::array<GeneratorElement, 104> kElements = {{
    {"H", 1, -1, 0, false},   kNoble("He", 4),          {"Li", 7, -1, 0, false},  {"Be", 9, 0, 0, false},
    {"B", 11, 1, 0, false},   {"C", 12, 2, 0, false},   {"N", 14, 3, -2, false},  {"O", 16, 0, 0, false},
    {"F", 19, -1, 0, false},  kNoble("Ne", 20),         {"Na", 23, -1, 0, false}, {"Mg", 24, 0, 0, false},
    {"Al", 27, 1, 0, false},  {"Si", 28, 2, 0, false},  {"P", 31, 3, -2, false},  {"S", 32, 4, -4, false},
    {"Cl", 35, -1, 0, false}, kNoble("Ar", 40),         {"K", 39, -1, 0, false},  {"Ca", 40, 0, 0, false},
    {"Sc", 45, 1, 0, false},  {"Ti", 48, 2, 0, false},  {"V", 51, 3, 0, false},   {"Cr", 52, 4, 0, false},
    {"Mn", 55, 4, 0, false},  {"Fe", 56, 4, 0, false},  {"Co", 59, 4, 0, false},  {"Ni", 58, 4, 0, false},
    {"Cu", 63, 0, 0, false},  {"Zn", 64, 0, 0, false},  {"Ga", 69, 1, 0, false},  {"Ge", 74, 2, 0, false},
    {"As", 75, 3, 0, false},  {"Se", 80, 4, 0, false},  {"Br", 79, 1, 0, false},  kNoble("Kr", 84),
    {"Rb", 85, -1, 0, false}, {"Sr", 88, 0, 0, false},  {"Y", 89, 1, 0, false},   {"Zr", 90, 2, 0, false},
    {"Nb", 93, 3, 0, false},  {"Mo", 98, 4, 0, false},  {"Tc", 98, 4, 0, false},  {"Ru", 102, 4, 0, false},
    {"Rh", 103, 4, 0, false}, {"Pd", 106, 4, 0, false}, {"Ag", 107, 0, 0, false}, {"Cd", 114, 0, 0, false},
    {"In", 115, 1, 0, false}, {"Sn", 120, 2, 0, false}, {"Sb", 121, 3, 0, false}, {"Te", 130, 4, 0, false},
    {"I", 127, 1, 0, false},  kNoble("Xe", 132),        {"Cs", 133, -1, 0, false}, {"Ba", 138, 0, 0, false},
    {"La", 139, 1, 0, false}, {"Ce", 140, 0, 0, false}, {"Pr", 141, 0, 0, false}, {"Nd", 142, 0, 0, false},
    {"Pm", 145, 0, 0, false}, {"Sm", 152, 0, 0, false}, {"Eu", 153, 0, 0, false}, {"Gd", 158, 0, 0, false},
    {"Tb", 159, 0, 0, false}, {"Dy", 164, 0, 0, false}, {"Ho", 165, 0, 0, false}, {"Er", 166, 0, 0, false},
    {"Tm", 169, 0, 0, false}, {"Yb", 174, 0, 0, false}, {"Lu", 175, 0, 0, false}, {"Hf", 180, 2, 0, false},
    {"Ta", 181, 3, 0, false}, {"W", 184, 4, 0, false},  {"Re", 187, 4, 0, false}, {"Os", 192, 4, 0, false},
    {"Ir", 193, 4, 0, false}, {"Pt", 195, 4, 0, false}, {"Au", 197, 0, 0, false}, {"Hg", 202, 0, 0, false},
    {"Tl", 205, 1, 0, false}, {"Pb", 208, 2, 0, false}, {"Bi", 209, 3, 0, false}, {"Po", 209, 4, 0, false},
    {"At", 210, 1, 0, false}, kNoble("Rn", 222),        {"Fr", 223, 1, 0, false}, {"Ra", 226, 0, 0, false},
    {"Ac", 227, 0, 0, false}, {"Th", 232, 0, 0, false}, {"Pa", 231, 0, 0, false}, {"U", 238, 0, 0, false},
    {"Np", 237, 0, 0, false}, {"Pu", 244, 0, 0, false}, {"Am", 243, 0, 0, false}, {"Cm", 247, 0, 0, false},
    {"Bk", 247, 0, 0, false}, {"Cf", 251, 0, 0, false}, {"Es", 252, 0, 0, false}, {"Fm", 257, 0, 0, false},
    {"Md", 258, 0, 0, false}, {"No", 259, 0, 0, false}, {"Lr", 260, 0, 0, false}, {"Ku", 261, 0, 0, false},
}};

constexpr int kMaxCount = 254;
constexpr long long kMaxSteps = 50'000'000;

struct Constraint {
  const GeneratorElement* element;
  int min, max;
};

const GeneratorElement* FindRow(std::string_view symbol) {
  for (const GeneratorElement& e : kElements)
    if (platform::EqualNoCase(e.symbol, symbol)) return &e;
  return nullptr;
}

bool Taken(const std::vector<Constraint>& list, const GeneratorElement* e) {
  return std::any_of(list.begin(), list.end(), [e](const Constraint& c) { return c.element == e; });
}

using platform::IsAsciiDigit;
using platform::IsAsciiLower;
using platform::IsAsciiUpper;

// Digits at `i`: false when there are none; `value` is set to at most 255 so that a count
// above 254 is seen whatever its length.
bool ReadCount(const std::string& t, size_t& i, int& value) {
  if (i >= t.size() || !IsAsciiDigit(t[i])) return false;
  long v = 0;
  while (i < t.size() && IsAsciiDigit(t[i])) v = std::min(v * 10 + (t[i++] - '0'), 255L);
  value = static_cast<int>(v);
  return true;
}

// Range form. False when a count exceeds 254; `list` stays empty when a symbol is unknown.
bool ParseRanges(std::string t, std::vector<Constraint>& list) {
  // Symbols typed in lower case ("c0-20h0-40", "co2") are made upper case; the second
  // letter of a symbol ("Cl0-4") stays as it is.
  const std::string typed = t;
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (IsAsciiLower(t[i]) && (IsAsciiDigit(t[i + 1]) || IsAsciiLower(t[i + 1])) &&
        !(i > 0 && IsAsciiUpper(typed[i - 1])))
      t[i] = static_cast<char>(t[i] - 'a' + 'A');
  bool open = false;
  size_t i = 0;
  while (i < t.size()) {
    if (!IsAsciiUpper(t[i])) {
      ++i;
      continue;
    }
    std::string symbol(1, t[i++]);
    if (i < t.size() && IsAsciiLower(t[i])) symbol += t[i++];
    const GeneratorElement* e = FindRow(symbol);
    if (e == nullptr) {
      list.clear();
      return true;
    }
    int d = 1;
    if (ReadCount(t, i, d)) {
      if (d > kMaxCount) return false;
    } else if (i < t.size() && t[i] == ' ') {
      d = kMaxCount;
      open = true;
    }
    while (i < t.size() && std::strchr(" -/<>", t[i]) != nullptr) ++i;
    int a = 0;
    if (ReadCount(t, i, a) && a > kMaxCount) return false;
    if (!e->noble && !Taken(list, e)) list.push_back({e, std::min(a, d), std::max(a, d)});
  }
  if (open && !list.empty() && list.back().max == 1) list.back().max = kMaxCount;
  return true;
}

// List form. False for an item that is not an element.
bool ParseList(const std::string& t, int mass, std::vector<Constraint>& list) {
  size_t i = 0;
  while (i < t.size()) {
    if (std::strchr(" \t,;:", t[i]) != nullptr) {
      ++i;
      continue;
    }
    const size_t end = t.find_first_of(" \t,;:", i);
    const std::string item = t.substr(i, end == std::string::npos ? std::string::npos : end - i);
    i = end == std::string::npos ? t.size() : end;
    const GeneratorElement* e = FindRow(item);
    if (e == nullptr) return false;
    if (e->noble || Taken(list, e)) continue;
    list.push_back({e, 0, std::strcmp(e->symbol, "H") == 0 ? (2 * mass + 24) / 12 + 2 : 255});
  }
  return true;
}

bool IsHetero(const GeneratorElement* e) {
  return std::strcmp(e->symbol, "O") == 0 || std::strcmp(e->symbol, "N") == 0 || std::strcmp(e->symbol, "P") == 0 ||
         std::strcmp(e->symbol, "S") == 0;
}

// Depth-first over the constraints, heaviest first, stopping at the first composition whose
// ring-plus-double-bond value is possible. Bounds on the mass still reachable and on the
// value still gainable prune what cannot succeed.
class Search {
 public:
  explicit Search(std::vector<Constraint> list) : list_(std::move(list)) {
    std::sort(list_.begin(), list_.end(),
              [](const Constraint& a, const Constraint& b) { return a.element->nominal > b.element->nominal; });
    reach_.assign(list_.size() + 1, 0);
    gain_.assign(list_.size() + 1, 0);
    for (size_t k = list_.size(); k-- > 0;) {
      const Constraint& c = list_[k];
      reach_[k] = reach_[k + 1] + static_cast<long long>(c.max - c.min) * c.element->nominal;
      gain_[k] = gain_[k + 1] + std::max(0, (c.max - c.min) * c.element->u);
    }
    counts_.assign(list_.size(), 0);
  }

  bool Found(long long remaining) {
    long long value = 0;
    for (const Constraint& c : list_) value += static_cast<long long>(c.min) * c.element->u;
    return Visit(0, remaining, value);
  }

 private:
  bool Visit(size_t k, long long remaining, long long value) {
    if (++steps_ > kMaxSteps) return false;
    if (remaining == 0) return Possible(k, value);
    if (k == list_.size() || remaining > reach_[k]) return false;
    // A lone N or P lowers the value by 2 at most, so the bound needs no adjustment.
    if (value + gain_[k] < -3) return false;
    const Constraint& c = list_[k];
    const int w = c.element->nominal;
    for (int i = 0; c.min + i <= c.max && static_cast<long long>(i) * w <= remaining; ++i) {
      counts_[k] = i;
      if (Visit(k + 1, remaining - static_cast<long long>(i) * w, value + static_cast<long long>(i) * c.element->u))
        return true;
      if (steps_ > kMaxSteps) return false;
    }
    counts_[k] = 0;
    return false;
  }

  // The composition made of the counts chosen up to level k and the minimum below it.
  bool Possible(size_t k, long long value) const {
    int hetero = 0;
    const GeneratorElement* lone = nullptr;
    for (size_t j = 0; j < list_.size(); ++j) {
      const int count = list_[j].min + (j < k ? counts_[j] : 0);
      if (count > 0 && IsHetero(list_[j].element)) {
        hetero += count;
        lone = list_[j].element;
      }
    }
    if (hetero == 1 && std::strcmp(lone->symbol, "S") != 0) value += lone->s;
    return value >= -3;
  }

  std::vector<Constraint> list_;
  std::vector<long long> reach_, gain_;
  std::vector<int> counts_;
  long long steps_ = 0;
};

}  // namespace

int32_t CheckMZ(int32_t nominalMass, const char16_t* constraints) {
  try {
    if (constraints == nullptr || nominalMass <= 0) return 0;
    std::string text = platform::Utf8ToCp1252Lossy(platform::Utf16ToUtf8(platform::Utf16View(constraints)));
    if (text.size() > 50) text.resize(50);
    // A plain formula becomes its canonical form; texts with separators are refused and
    // stay as they are.
    char buffer[64] = {};
    std::memcpy(buffer, text.data(), text.size());
    if (standard_hill(buffer, kHillOrderWithoutCarbon | kHillUpperCaseRetry | kHillExpandHydrates |
                                  kHillRefuseOtherCharacters) > 0)
      text = buffer;

    std::vector<Constraint> list;
    if (!ParseRanges(text, list)) return 0;
    if (list.empty() && !ParseList(text, nominalMass, list)) return 0;
    if (list.empty()) return 0;
    long long remaining = nominalMass;
    for (const Constraint& c : list) remaining -= static_cast<long long>(c.element->nominal) * c.min;
    if (remaining < 0) return 0;
    return Search(std::move(list)).Found(remaining) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
