/*
 * Turns the mass, formula and element texts of a formula search into a mass window and a list of
 * per-element count limits, and turns stored candidates back into formula text. The list and
 * formula entry points try a parser for counts first and fall back to plain element names when it
 * yields nothing, except for the letter 'S'. The parsers share two outputs on the engine: status
 * becomes -1 for counts over the cap, and message holds the text for an unknown element.
 * Candidates live in flat buffers that AllocateBuffers sizes, and are read through the order
 * index.
 */
#include "brenzik/chem/formula_engine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "platform/ascii.h"

namespace brenzik {
namespace {

using platform::IsAsciiDigit;
using platform::IsAsciiLower;
using platform::IsAsciiSpace;
using platform::IsAsciiUpper;
char Upper(char c) { return IsAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// The largest count ParseConstraint stores for a single number; in limits mode it also stands for
// "any count".
constexpr int kCountCap = 996;

// Digits at `pos` (saturating at 99999), moving past them.
int64_t ReadDigits(std::string_view text, size_t& pos) {
  // Clamping after every digit keeps v * 10 small, so a digit string of any length cannot
  // overflow.
  int64_t v = 0;
  while (pos < text.size() && IsAsciiDigit(text[pos])) v = std::min<int64_t>(v * 10 + (text[pos++] - '0'), 99999);
  return v;
}

// A signed integer at `pos` as strtol reads it (no leading blanks here); 0 without digits.
int64_t ReadSigned(std::string_view text, size_t pos) {
  // pos is a copy, so the caller's position does not move and it must skip the sign and digits
  // itself.
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  const int64_t v = ReadDigits(text, pos);
  return negative ? -v : v;
}

FormulaConstraint Constraint(int element, int64_t lo, int64_t hi) {
  FormulaConstraint c = chem::InterpreterElementTables().at[static_cast<size_t>(element)];
  // The fourth byte of elname carries the element's table index, so the name has to end before it.
  // IndexOf reads it back as unsigned, which keeps indices above 127 from turning negative.
  c.elname[3] = static_cast<char>(element);
  c.min = static_cast<int32_t>(lo);
  c.max = static_cast<int32_t>(hi);
  return c;
}

int IndexOf(const FormulaConstraint& c) { return static_cast<unsigned char>(c.elname[3]); }

// The pointer goes into the vector, so it must be used before the next push_back.
FormulaConstraint* Find(std::vector<FormulaConstraint>& list, int element) {
  for (auto& c : list) {
    if (IndexOf(c) == element) return &c;
  }
  return nullptr;
}

bool IsNobleGas(int element) {
  return chem::InterpreterElementTables().at[static_cast<size_t>(element)].rdb_val_shift == chem::kNobleGasShift;
}

std::string Printf(const char* format, std::string_view text) {
  // A string_view need not end in a null character, which %s requires, hence the copy. The first
  // snprintf only measures; the extra byte for the terminator is cut off again at the end.
  const std::string t(text);
  const int n = std::snprintf(nullptr, 0, format, t.c_str());
  std::string out(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, t.c_str());
  out.resize(static_cast<size_t>(std::max(n, 0)));
  return out;
}

}  // namespace

// One object for the whole program, built on the first call; a change made through the reference
// is seen by every engine.
EngineTolerance& ProgramMassTolerance() {
  static EngineTolerance tolerance;
  return tolerance;
}

// Returns how many buffers could not be obtained, 0 when all are there. Buffers that already exist
// keep their contents, so a later call retries only the missing ones.
int FormulaEngine::AllocateBuffers() {
  int missing = 0;
  auto obtain = [&missing](auto& buffer, size_t size) {
    if (!buffer.empty()) return;
    try {
      buffer.assign(size, {});
    } catch (const std::bad_alloc&) {
      ++missing;
    }
  };
  obtain(counts, kCountBufferSize);
  obtain(rdb, kMaxCandidates);
  obtain(rdbHigh, kMaxCandidates);
  obtain(rdbLow, kMaxCandidates);
  obtain(order, kMaxCandidates);
  obtain(masses, kMaxCandidates);
  return missing;
}

void FormulaEngine::UpdatePpm(double value) {
  // With an absolute window the ppm value follows from its upper half: target 100 and high 100.5
  // give 5000. The lower bound on target keeps the division away from zero; otherwise the passed
  // value is taken.
  if (usePpm == 0 && target > 0.01) {
    ppm = (high - target) / target * 1e6;
  } else {
    ppm = value;
  }
}

// The ppm that one mass unit makes up at the target, such as 2000 at 500; for targets up to 1 the
// program-wide tolerance is used.
double FormulaEngine::GetPpmPerUnit() const { return target > 1 ? 1e6 / target : ProgramMassTolerance().ppm; }

double FormulaEngine::LossParentMass(double ionMass) const {
  // A whole-number ion mass is paired with the nominal parent mass, if there is one, so that the
  // difference is a whole number when the nominal mass is.
  return ionMass == std::floor(ionMass) && parentNominalMass > 0 ? parentNominalMass : parentMass;
}

char FormulaEngine::GetRequestText(std::string& text, int requestType) const {
  const std::string* source = nullptr;
  char letter = 0;
  switch (requestType) {
    case 1:
    case 5:
      source = &listText;
      letter = 'L';
      break;
    case 2:
    case 6:
    case 7:
      source = &formulaText;
      letter = 'I';
      break;
    case 3:
      source = &formulaText;
      letter = 'S';
      break;
    default:
      return 0;
  }
  // An empty source leaves the caller's text as it was, but the letter is still returned. Unknown
  // request types return 0 and also leave the text alone.
  if (!source->empty()) text = *source;
  return letter;
}

double FormulaEngine::ReadMassWindow(double fallback, int active, bool& found) {
  found = false;
  decimals = 0;
  std::string_view text = massText;
  size_t start = 0;
  while (start < text.size() && IsAsciiSpace(text[start])) ++start;
  text.remove_prefix(start);
  size_t digits = 0;
  // This is only a flag: it becomes 1 at the first non-zero digit. Texts such as "0.5" or "-5"
  // therefore count as no mass and give the fallback.
  int64_t leading = 0;
  while (digits < text.size() && IsAsciiDigit(text[digits]))
    leading = std::min<int64_t>(leading * 10 + (text[digits++] - '0'), 1);
  if (active == 0 || leading == 0) return fallback;
  double m = 0;
  // from_chars reads as far as the number goes, so trailing text is ignored. On failure the window
  // and target keep their former values.
  if (std::from_chars(text.data(), text.data() + text.size(), m).ec != std::errc()) return fallback;
  found = true;
  // In loss mode the text is the ion's mass and the window is laid around the loss: parent 500 and
  // ion 482 give 18.
  target = lossMode == 1 ? LossParentMass(m) - m : m;
  if (usePpm) {
    // For example, 500 at 10 ppm gives d = 0.005 and a window of 499.995 to 500.005.
    const double d = target * ppm / 1e6;
    low = target - d;
    high = target + d;
    decimals = 1;
  } else {
    // Without ppm the half width follows the precision typed: "78" and "78." give 0.5, "78.1"
    // gives 0.1 and "78.05" gives 0.01.
    double d = 0.5;
    if (lossMode != 1) decimals = 1;
    const size_t point = text.find('.', digits);
    // The point must come right after the leading digits; one further on belongs to other text.
    if (point == digits) {
      int k = 0;
      for (size_t i = point + 1; i < text.size() && IsAsciiDigit(text[i]); ++i) ++k;
      if (k >= 1) {
        d = 1;
        for (int i = 0; i < k; ++i) d /= 10;
        decimals = k;
      } else {
        decimals = 1;
      }
    }
    low = target - d;
    high = target + d;
    UpdatePpm((high - target) / target * 1e6);
  }
  // The target ends up as the mass that was typed, while low and high stay around the loss in loss
  // mode. This must come last, since UpdatePpm and the window need the loss value.
  target = m;
  return m;
}

double FormulaEngine::SetMassWindow(double fallback, int active) {
  bool found = false;
  return ReadMassWindow(fallback, active, found);
}

int FormulaEngine::SetMassWindowInt(int fallback, int active) {
  bool found = false;
  const double m = ReadMassWindow(fallback, active, found);
  // The clamp comes before the cast because converting a double outside the range of int is
  // undefined. The fraction is dropped, so 78.9 gives 78.
  return found ? static_cast<int>(std::clamp(m, -2147483647.0, 2147483647.0)) : fallback;
}

// Formula mode ("C6H12O6": each element 0 .. its count, repeats adding up) or limits mode
// when the text holds a space, "/", ">", "<" or "," ("C6 H0-20 O": C exactly 6, H 0..20,
// O 0..996; repeats ignored). "C2-5" means 2..5 in both. Noble gases are left out.
int FormulaEngine::ParseConstraint(std::vector<FormulaConstraint>& out, std::string_view input) {
  out.clear();
  std::string text(input);
  if (!text.empty()) text[0] = Upper(text[0]);
  // The mode is decided once from the whole text, so a separator near the end also changes how the
  // first element is read.
  const bool limits = text.find_first_of(" /><,") != std::string::npos;
  const size_t len = text.size();
  size_t pos = 0;
  while (pos < len) {
    char c = text[pos];
    // Lower-case input is repaired here: in "c6h12" the h is raised because a digit follows. The l
    // of "Cl2" never gets this far, as it is taken together with its C below.
    if (IsAsciiLower(c) && ((pos > 0 && IsAsciiSpace(text[pos - 1])) ||
                            (pos + 1 < len && (IsAsciiDigit(text[pos + 1]) || IsAsciiLower(text[pos + 1]))))) {
      c = text[pos] = Upper(c);
    }
    if (!IsAsciiUpper(c)) {
      ++pos;
      continue;
    }
    std::string symbol(1, c);
    ++pos;
    if (pos < len && IsAsciiLower(text[pos])) symbol += text[pos++];

    int64_t c1;
    if (pos < len && (IsAsciiDigit(text[pos]) || text[pos] == '-')) {
      c1 = ReadSigned(text, pos);
      // ReadSigned did not advance pos, so the sign and digits are stepped over here.
      if (pos < len && text[pos] == '-') ++pos;
      while (pos < len && IsAsciiDigit(text[pos])) ++pos;
    } else if (!limits) {
      c1 = 1;
    } else {
      // A bare symbol in limits mode means any count, also when "/", "<", ">" or "," follow.
      c1 = kCountCap;
    }
    // A count that is too large is cut to 996 and reported through status, and parsing goes on.
    if (c1 > kCountCap) {
      status = -1;
      c1 = kCountCap;
    }
    while (pos < len && (text[pos] == ' ' || text[pos] == '-' || text[pos] == '/' || text[pos] == '>' || text[pos] == '<')) ++pos;
    int64_t c2;
    if (pos < len && IsAsciiDigit(text[pos])) {
      c2 = ReadDigits(text, pos);
      if (c2 > kCountCap) status = -1;
    } else if (!limits) {
      // Without a second number the other limit is 0 in formula mode, so "C6" gives 0 to 6.
      c2 = 0;
    } else {
      // In limits mode a single number is exact, so "C6" gives 6 to 6, while the 996 of a bare
      // symbol opens the range down to 0.
      c2 = c1 == kCountCap ? 0 : c1;
    }
    c2 = std::min<int64_t>(c2, kCountCap);

    const int element = chem::FindElement(symbol, true);
    // An unknown element discards everything read so far. The 0 returned is the same as for a text
    // without elements, and it lets the callers try ParseTokens.
    if (element < 0) {
      message = Printf("Cannot Process Formula %s\n", input);
      out.clear();
      return 0;
    }
    if (IsNobleGas(element)) continue;
    if (FormulaConstraint* seen = Find(out, element)) {
      // In "CH3CH3" the second pass raises C from 1 to 2 and H from 3 to 6, with both minimums
      // staying 0.
      if (!limits) {
        seen->max += static_cast<int32_t>(c1);
        seen->min += static_cast<int32_t>(c2);
      }
      continue;
    }
    // Once the list is full, new elements are dropped without a message, but the rest of the text
    // is still checked for unknown names.
    if (static_cast<int>(out.size()) == kMaxConstraints) continue;
    // Sorting the two numbers makes "C5-2" equal to "C2-5", and turns "H-8" into -8 to 0.
    FormulaConstraint constraint = Constraint(element, std::min(c1, c2), std::max(c1, c2));
    if (raiseZeroMinimum == 1 && elementMode == 1 && constraint.min == 0) constraint.min = 1;
    out.push_back(constraint);
  }
  return static_cast<int>(out.size());
}

// "C6H6" means C and H each at least 6 (up to 997); "C2-5" 2..5; a bare symbol 1..997.
int FormulaEngine::ParseRangeFormula(std::vector<FormulaConstraint>& out, std::string_view input, bool keepNobleGases) {
  out.clear();
  std::string text(input);
  const size_t len = text.size();
  size_t pos = 0;
  while (pos < len) {
    char c = text[pos];
    // Narrower than in ParseConstraint: a lone lower-case letter is skipped even at the start or
    // after a blank.
    if (IsAsciiLower(c) && pos + 1 < len && (IsAsciiDigit(text[pos + 1]) || IsAsciiLower(text[pos + 1])))
      c = text[pos] = Upper(c);
    if (!IsAsciiUpper(c)) {
      ++pos;
      continue;
    }
    std::string symbol(1, c);
    ++pos;
    if (pos < len && IsAsciiLower(text[pos])) symbol += text[pos++];
    int64_t c1 = 1;
    if (pos < len && IsAsciiDigit(text[pos])) c1 = ReadDigits(text, pos);
    while (pos < len && (text[pos] == ' ' || text[pos] == '-' || text[pos] == '/')) ++pos;
    // 997 lies one above the cap and stands for no upper limit given, so the check below lets it
    // pass as an upper count.
    int64_t c2 = 997;
    if (pos < len && IsAsciiDigit(text[pos])) c2 = ReadDigits(text, pos);
    if (c1 > kCountCap || (c2 > kCountCap && c2 != 997)) status = -1;
    const int element = chem::FindElement(symbol, true);
    if (element < 0) {
      message = Printf("Cannot Process rFormula %s\n", input);
      out.clear();
      return 0;
    }
    // The first mention of an element wins; repeats do not add up here.
    if ((!keepNobleGases && IsNobleGas(element)) || Find(out, element) != nullptr) continue;
    if (static_cast<int>(out.size()) == kMaxConstraints) continue;
    out.push_back(Constraint(element, std::min(c1, c2), std::max(c1, c2)));
  }
  return static_cast<int>(out.size());
}

// Element names separated by spaces, tabs, ",", ";" or ":", each with the default limits
// (hydrogen up to `hydrogenMax`). -1 for an unrecognised name.
int FormulaEngine::ParseTokens(std::vector<FormulaConstraint>& out, std::string_view text, int hydrogenMax, bool limitLength) {
  out.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of(" \t,;:", pos);
    const std::string_view token = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (token.empty()) continue;
    // With limitLength, a name over two characters is refused without a lookup.
    const int element = (limitLength && token.size() > 2) ? -1 : chem::FindElement(token, true);
    if (element < 0) {
      message = Printf("Element name '%s' not recognized\n", token);
      out.clear();
      return -1;
    }
    if (IsNobleGas(element) || Find(out, element) != nullptr) continue;
    if (static_cast<int>(out.size()) == kMaxConstraints) continue;
    FormulaConstraint c = Constraint(element, 0, 0);
    // Constraint has overwritten the table's limits with zeros, so the defaults are put back
    // before hydrogen gets its own maximum.
    c.min = chem::InterpreterElementTables().at[static_cast<size_t>(element)].min;
    c.max = chem::InterpreterElementTables().at[static_cast<size_t>(element)].max;
    if (element == chem::FindElement("H")) c.max = hydrogenMax;
    out.push_back(c);
  }
  return static_cast<int>(out.size());
}

namespace {
constexpr size_t kElementListLength = 200;
}

int FormulaEngine::ParseElementList(std::vector<FormulaConstraint>& out, double mass, std::string_view text, char letter) {
  if (text.size() > kElementListLength) {
    message = Printf("Element name '%s' not recognized\n", text.substr(0, kElementListLength));
    out.clear();
    return -1;
  }
  const int n = ParseConstraint(out, text);
  // For 'S' the count parser has the last word, even when it found nothing.
  if (n > 0 || letter == 'S') return n;
  const double rounded = std::floor(mass + 0.5);
  // The hydrogen limit grows with the mass: 78 gives (78 + 12) * 2 / 12 + 2 = 17.
  return ParseTokens(out, text, static_cast<int>(std::floor((rounded + 12) * 2 / 12 + 2)), true);
}

int FormulaEngine::ParseElementListInt(std::vector<FormulaConstraint>& out, int mass, std::string_view text, char letter) {
  if (text.size() > kElementListLength) {
    message = Printf("Element name '%s' not recognized\n", text.substr(0, kElementListLength));
    out.clear();
    return -1;
  }
  const int n = ParseConstraint(out, text);
  if (n > 0 || letter == 'S') return n;
  // The same hydrogen limit in whole numbers: 78 gives 180 / 12 + 2 = 17.
  return ParseTokens(out, text, (2 * mass + 24) / 12 + 2, true);
}

int FormulaEngine::ParseFormulaForMass(std::vector<FormulaConstraint>& out, double mass, std::string_view text, char letter,
                                       bool keepNobleGases) {
  if (letter == 'S') return ParseConstraint(out, text);
  const int n = ParseRangeFormula(out, text, keepNobleGases);
  if (n > 0) return n;
  // Hydrogen gets a tighter limit here than in ParseElementList: 78 gives 156 / 14 + 2, rounded
  // down to 13.
  const int tokens = ParseTokens(out, text, static_cast<int>(std::floor(std::floor(mass + 0.5) * 2 / 14 + 2)), false);
  // An unknown name comes back as 0 here, not as the -1 that ParseElementList passes on.
  return tokens < 0 ? 0 : tokens;
}

int FormulaEngine::ParseFormulaForMassInt(std::vector<FormulaConstraint>& out, int mass, std::string_view text, char letter,
                                          bool keepNobleGases) {
  if (letter == 'S') return ParseConstraint(out, text);
  const int n = ParseRangeFormula(out, text, keepNobleGases);
  if (n > 0) return n;
  const int tokens = ParseTokens(out, text, mass * 2 / 14 + 2, false);
  return tokens < 0 ? 0 : tokens;
}

bool FormulaEngine::FormatFormula(const int16_t* rows, int n, const std::vector<FormulaConstraint>& constraints, int row,
                                  std::string& text) {
  text.clear();
  for (int i = 0; i < n && i < static_cast<int>(constraints.size()); ++i) {
    // The table is stored row after row with n counts each, so row 2 of a three-element table
    // starts at index 6.
    const int c = rows[static_cast<size_t>(row) * static_cast<size_t>(n) + static_cast<size_t>(i)];
    if (c == 0) continue;
    text += constraints[static_cast<size_t>(i)].elname;
    // A count of 1 is left implicit, but -1 is written out, since the bare symbol would read as
    // +1.
    if (std::abs(c) > 1 || c == -1) text += std::to_string(c);
  }
  return !text.empty();
}

// position is a place in the sorted list, and order maps it to a row of counts. The pointer refers
// to resultText, so the next successful lookup replaces what it shows. A row with only zero counts
// gives null.
const char* FormulaEngine::GetResultFormula(int position) {
  if (order.empty() || position < 0 || position >= formulaCount || position >= static_cast<int>(order.size())) return nullptr;
  const int row = order[static_cast<size_t>(position)];
  if (row < 0 || row >= formulaCount) return nullptr;
  if (!FormatFormula(counts.data(), elementCount, elements, row, resultText)) return nullptr;
  return resultText.c_str();
}

// Copies the search input, window and candidates field by field, so a new field must be added here
// to travel along. resultText and raiseZeroMinimum keep this engine's own values.
void FormulaEngine::TakeCandidates(const FormulaEngine& s) {
  usePpm = s.usePpm;
  massOffset = s.massOffset;
  elementMode = s.elementMode;
  lossMode = s.lossMode;
  status = s.status;
  formulaCount = s.formulaCount;
  elementCount = s.elementCount;
  message = s.message;
  storedCount = s.storedCount;
  partialList = s.partialList;
  listText = s.listText;
  massText = s.massText;
  formulaText = s.formulaText;
  std::copy(std::begin(s.valenceFlags), std::end(s.valenceFlags), std::begin(valenceFlags));
  counts = s.counts;
  rdb = s.rdb;
  rdbHigh = s.rdbHigh;
  rdbLow = s.rdbLow;
  order = s.order;
  masses = s.masses;
  parentMass = s.parentMass;
  parentNominalMass = s.parentNominalMass;
  parentElementCount = s.parentElementCount;
  elements = s.elements;
  parentElements = s.parentElements;
  decimals = s.decimals;
  target = s.target;
  low = s.low;
  high = s.high;
  isotopeSearchTarget = s.isotopeSearchTarget;
  ppm = s.ppm;
}

}  // namespace brenzik
