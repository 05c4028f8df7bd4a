/*
 * Turns formula text into Hill order and a nominal mass. NormalizeSdFormula strips charges and
 * marks from the raw text, picks one of two readings and passes it to ParseFormulaToHill, then
 * puts the charge back behind the result. ParseFormulaToHill splits the text at parentheses, has
 * ParseElementCounts read each piece into one shared list, multiplies the groups, and merges equal
 * symbols. NominalMassOfSymbol supplies the masses and also decides which symbols are known.
 */
#include "brenzik/input/sd_formula.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/chem/element_tables.h"
#include "platform/ascii.h"

namespace brenzik {
namespace {

constexpr size_t kMaxFormula = 39;
constexpr int kMaxEntries = 40;
constexpr int kMaxGroups = 14;
constexpr long kMaxCount = 999999999;  // no count a formula of 39 characters can write

using platform::IsAsciiDigit;
using platform::IsAsciiLower;
using platform::IsAsciiUpper;
bool IsLetter(char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }

bool KnownSymbol(const std::string& symbol) { return NominalMassOfSymbol(symbol.c_str()) > 0; }

using Entries = std::vector<std::pair<std::string, long>>;

// One segment without parentheses: its symbols and counts appended to `entries`.
bool ParseElementCounts(Entries& entries, std::string segment) {
  // Case repair: two lower-case letters in a row are capitals ("cl" -> "CL"), the first
  // character is a capital, and so is a lower-case letter after anything but a capital.
  for (size_t i = 0; i + 1 < segment.size(); ++i)
    if (IsAsciiLower(segment[i]) && IsAsciiLower(segment[i + 1])) {
      segment[i] = static_cast<char>(std::toupper(segment[i]));
      segment[i + 1] = static_cast<char>(std::toupper(segment[i + 1]));
    }
  // This pass catches single small letters: in "c6h6" the c comes first and the h follows a digit,
  // giving "C6H6". The a of "Na" follows a capital and stays.
  for (size_t i = 0; i < segment.size(); ++i)
    if (IsAsciiLower(segment[i]) && (i == 0 || !IsAsciiUpper(segment[i - 1])))
      segment[i] = static_cast<char>(std::toupper(segment[i]));
  size_t i = 0;
  while (i < segment.size()) {
    if (!IsAsciiUpper(segment[i])) return false;
    std::string symbol(1, segment[i]);
    // Two capitals may be one symbol only at the start of a segment or after a digit, and only if
    // a digit or the end follows them.
    const bool atStart = i == 0 || IsAsciiDigit(segment[i - 1]);
    if (i + 1 < segment.size() && IsAsciiLower(segment[i + 1])) {
      symbol += segment[i + 1];
      i += 2;
    } else if (i + 1 < segment.size() && IsAsciiUpper(segment[i + 1]) && atStart &&
               (i + 2 == segment.size() || IsAsciiDigit(segment[i + 2]))) {
      // "CL2" is chlorine, but "CO2" stays carbon and oxygen.
      const std::string pair{segment[i], static_cast<char>(std::tolower(segment[i + 1]))};
      // Joined only if the two letters cannot both be elements: "BR2" becomes Br because R is
      // none, while "NI" stays N and I.
      const bool bothSingle = KnownSymbol(std::string(1, segment[i])) && KnownSymbol(std::string(1, segment[i + 1]));
      if (KnownSymbol(pair) && !bothSingle) {
        symbol = pair;
        // Steps over the second letter; the step after the block takes the first.
        ++i;
      }
      ++i;
    } else {
      ++i;
    }
    long count = 0;
    bool digits = false;
    while (i < segment.size() && IsAsciiDigit(segment[i])) {
      count = count * 10 + (segment[i++] - '0');
      if (count > kMaxCount) return false;
      digits = true;
    }
    if (!digits) count = 1;
    // A count of 0 drops the symbol without an error, so "C0H4" reads as H4.
    if (count == 0) continue;
    if (static_cast<int>(entries.size()) >= kMaxEntries) return false;
    entries.emplace_back(symbol, count);
  }
  return true;
}

}  // namespace

int NominalMassOfSymbol(const char* symbol) {
  if (!symbol) return 0;
  // D and T are answered before the element table is asked, so both count as known symbols in
  // formulas.
  if (std::strcmp(symbol, "D") == 0) return 2;
  if (std::strcmp(symbol, "T") == 0) return 3;
  const size_t n = std::strlen(symbol);
  if (n == 0 || n > 2 || !IsAsciiUpper(symbol[0]) || (n == 2 && !IsAsciiLower(symbol[1]))) return 0;
  const int element = chem::FindElement(symbol);
  return element < 0 ? 0 : chem::BuiltInElementTables().at[element].wt;
}

// Works in place: text must have room for 40 bytes, because the result can be longer than the
// input, as "(CHNO)9" becoming "C9H9N9O9" shows. On -1 the text is left as it was. Input beyond 39
// characters is not read.
int ParseFormulaToHill(char* text, bool isotopesAsElements) {
  std::string work(text, strnlen(text, kMaxFormula));
  std::string clean;
  for (size_t i = 0; i < work.size(); ++i) {
    const char c = work[i];
    if (c == ' ') continue;
    // Dropping the dot alone would run the digits together, and "SO4.5H2O" would read as 45
    // oxygens.
    if (c == '.') {
      // A hydrate multiplier ("CuSO4.5H2O") goes with its dot: the water counts once.
      if (i > 0 && IsAsciiDigit(work[i - 1]))
        while (i + 1 < work.size() && !IsLetter(work[i + 1]) && work[i + 1] != '(' && work[i + 1] != ')') ++i;
      continue;
    }
    clean += c;
  }
  Entries entries;
  // Holds, for each open parenthesis, the index of its first entry. In "Ca(OH)2" that is 1, so the
  // closing one doubles O and H but not Ca. Inner groups are closed first and are multiplied again
  // by the outer ones.
  std::vector<size_t> groups;
  std::string segment;
  for (size_t i = 0; i < clean.size(); ++i) {
    const char c = clean[i];
    if (c != '(' && c != ')') {
      segment += c;
      continue;
    }
    if (!ParseElementCounts(entries, segment)) return -1;
    segment.clear();
    if (c == '(') {
      if (static_cast<int>(groups.size()) >= kMaxGroups) return -1;
      groups.push_back(entries.size());
      continue;
    }
    if (groups.empty()) return -1;
    long multiplier = 0;
    bool digits = false;
    // The digits are consumed here; left in place they would start the next segment, which must
    // begin with a letter.
    while (i + 1 < clean.size() && IsAsciiDigit(clean[i + 1])) {
      multiplier = multiplier * 10 + (clean[++i] - '0');
      if (multiplier > kMaxCount) return -1;
      digits = true;
    }
    if (!digits) multiplier = 1;
    for (size_t e = groups.back(); e < entries.size(); ++e) {
      entries[e].second *= multiplier;
      if (entries[e].second > kMaxCount) return -1;
    }
    groups.pop_back();
  }
  if (!groups.empty() || !ParseElementCounts(entries, segment)) return -1;
  // Adds up repeated symbols and sorts them: "CH3CH2OH" gives C 2, H 3 + 2 + 1 = 6 and O 1, so
  // "C2H6O" with mass 24 + 6 + 16 = 46.
  std::map<std::string, long> merged;
  for (const auto& [symbol, count] : entries) {
    if (!KnownSymbol(symbol)) return -1;
    merged[symbol] += count;
    if (merged[symbol] > kMaxCount) return -1;
  }
  std::string hill;
  long mass = 0;
  const auto put = [&](const std::string symbol) {  // a copy: the key it names is erased
    const long count = merged[symbol];
    merged.erase(symbol);
    // Zero counts come from groups multiplied by 0, such as "(CH2)0".
    if (count == 0) return;
    hill += symbol;
    if (count != 1) hill += std::to_string(count);
    mass += count * NominalMassOfSymbol(symbol.c_str());
  };
  if (merged.count("C") && merged["C"] != 0) {
    put("C");
    if (merged.count("H")) put("H");
    // With the flag off, "CDCl3" keeps D right after carbon; with it on, D takes its place by
    // symbol and the result is "CCl3D".
    if (!isotopesAsElements) {
      if (merged.count("D")) put("D");
      if (merged.count("T")) put("T");
    }
  }
  while (!merged.empty()) put(merged.begin()->first);  // the rest by symbol
  // The mass limit keeps the result within an int, and an empty formula ends here with mass 0.
  if (hill.size() > kMaxFormula || mass <= 0 || mass > 2000000000L) return -1;
  std::strcpy(text, hill.c_str());
  return static_cast<int>(mass);
}

// Returns the mass, or -1 with out untouched. The charge appears in the text but does not change
// the mass.
int NormalizeSdFormula(char* out, size_t size, const char* text) {
  if (!out || !text || size == 0) return -1;
  std::string work(text, strnlen(text, 79));
  std::map<char, int> others;
  bool lower = false;
  int runs = 0;
  size_t longestRun = 0, run = 0;
  for (char c : work) {
    if (IsLetter(c)) {
      if (run++ == 0) ++runs;
      longestRun = std::max(longestRun, run);
      lower = lower || IsAsciiLower(c);
    } else {
      run = 0;
      if (!IsAsciiDigit(c)) ++others[c];
    }
  }
  // Has to come before the lookups below, since each others[...] of a missing character adds a
  // key.
  if (others.size() > 16) return -1;
  int charge = 0;
  for (char sign : {'+', '-'}) {
    // A sign is taken as the charge only if it occurs once: "SO4-2" gives -2 and leaves "SO4", and
    // "NH4+" without digits counts as 1.
    if (others[sign] != 1) continue;
    const size_t at = work.find(sign);
    size_t end = at + 1;
    int n = 0;
    while (end < work.size() && IsAsciiDigit(work[end])) n = std::min(n * 10 + (work[end++] - '0'), 99);
    if (end == at + 1) n = 1;
    charge += sign == '+' ? n : -n;
    work.erase(at, end - at);
  }
  if (others['^'] > 0) {
    // The search resumes at the same position, because the erase has moved the following text
    // there.
    for (size_t at = work.find('^'); at != std::string::npos; at = work.find('^', at)) {
      size_t end = at + 1;
      if (end < work.size() && IsAsciiDigit(work[end])) {
        while (end < work.size() && IsAsciiDigit(work[end])) ++end;
      } else {
        while (end < work.size() && std::strchr("+-.:", work[end]) && work[end]) ++end;
      }
      work.erase(at, end - at);
    }
  }
  std::erase(work, '/');
  char hill[kMaxFormula + 1] = {};
  int mass = -1;
  // The dots must separate all letter runs: "C.H3.N.O" has 3 dots and 4 runs. "NA.CL" has 1 and 2,
  // and becomes "NaCl".
  if (others['.'] > 0 && !lower && longestRun <= 2 && others['.'] + 1 == runs) {
    // "C.H3.N.O": each letter pair is one symbol, the dots go.
    std::string letters;
    for (size_t i = 0; i < work.size(); ++i) {
      const char c = work[i];
      if (IsLetter(c)) {
        letters += static_cast<char>(std::toupper(c));
        if (i + 1 < work.size() && IsLetter(work[i + 1])) letters += static_cast<char>(std::tolower(work[++i]));
      } else if (IsAsciiDigit(c) || c == '(' || c == ')') {
        letters += c;
      }
    }
    if (letters.size() <= kMaxFormula) {
      std::strcpy(hill, letters.c_str());
      mass = ParseFormulaToHill(hill, false);
    }
  }
  // Reached for undotted text and also when the dotted reading failed; hill is then overwritten
  // from work.
  if (mass <= 0) {
    if (work.size() > kMaxFormula) return -1;
    std::strcpy(hill, work.c_str());
    mass = ParseFormulaToHill(hill, false);
  }
  if (mass <= 0) return mass;
  std::string result = hill;
  if (charge != 0) {
    result += charge > 0 ? '+' : '-';
    if (std::abs(charge) > 1) result += std::to_string(std::abs(charge));
  }
  // A short buffer cuts the text, leaving room for the terminator, while the returned mass is
  // still that of the whole formula.
  result.resize(std::min(result.size(), size - 1));
  std::memcpy(out, result.c_str(), result.size() + 1);
  return mass;
}

}  // namespace brenzik
