/*
 * Replaces the element and isotope tables in memory with values read from a tab-separated text
 * file. ParseIsotopeTableFile collects the isotopes per element position, BuildIsotopeTables
 * derives a complete new table set from them and from the current tables, and CompareIsotopeTables
 * logs the differences. ImportIsotopeTableFile runs the three in this order and overwrites the
 * current tables only after a parse that found the full number of elements without an error.
 * Messages of all steps go to a log beside the imported file.
 */
#include "brenzik/chem/isotope_table_import.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/ascii.h"

namespace brenzik {
namespace {

constexpr int kPieceLength = 255;  // the file is read in pieces of at most this many characters

using platform::IsAsciiDigit;

// The tab-separated columns of a line, trailing blanks and line ends removed from each.
std::vector<std::string> Columns(const std::string& line) {
  // Starting with one column means the result is never empty, so col[0] exists for every line.
  // Adjacent tabs give empty columns, which keeps the later columns at their fixed indexes.
  std::vector<std::string> columns(1);
  for (char c : line) {
    if (c == '\t') {
      columns.emplace_back();
    } else {
      columns.back() += c;
    }
  }
  for (auto& c : columns) {
    while (!c.empty() && (c.back() == ' ' || c.back() == '\n' || c.back() == '\r' || c.back() == '\0')) c.pop_back();
  }
  return columns;
}

// A decimal with an optional uncertainty in parentheses after its last digit. True only
// when the number fills the field; the value and (uncertainty, decimals) are stored when the
// number is acceptable at all.
bool ParseDecimal(const std::string& text, double& value, int16_t precision[2]) {
  // For "12.0107(8)" the number uses 7 characters, the point is at 2, so decimals = 4 and
  // precision becomes {8, 4}. A bracket without digits or without its closing ")" is not consumed,
  // and the field is then refused as not filled.
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  size_t used = static_cast<size_t>(end - text.c_str());
  if (used == 0) return false;
  long decimals = 0;
  const size_t point = text.find('.');
  if (point != std::string::npos && point < used) decimals = static_cast<long>(used - point - 1);
  long uncertainty = 0;
  if (used < text.size() && text[used] == '(') {
    size_t p = used + 1;
    bool digits = false;
    uncertainty = 0;
    while (p < text.size() && IsAsciiDigit(text[p])) {
      // Capping the value keeps a long run of digits from overflowing; the cap is still above the
      // limit of 1000, so such a number is rejected.
      uncertainty = std::min(uncertainty * 10 + (text[p++] - '0'), 100000L);
      digits = true;
    }
    if (digits && p < text.size() && text[p] == ')') used = p + 1;
  }
  if (uncertainty < 0 || uncertainty >= 1000 || decimals < 0 || decimals > 16) return false;
  value = v;
  precision[0] = static_cast<int16_t>(uncertainty);
  precision[1] = static_cast<int16_t>(decimals);
  return used == text.size();
}

bool WholeNumber(const std::string& text, long& value) {
  // Nine digits fit a long of 32 bits as well. Signs and blanks are refused, and a plain 0 fails
  // through the return value.
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsAsciiDigit) || text.size() > 9) return false;
  value = std::atol(text.c_str());
  return value > 0;
}

// The table symbols are fixed character arrays that may fill their whole length, so the read stops
// at size even without a terminator.
std::string SymbolText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

int ParseIsotopeTableFile(std::FILE* file, std::FILE* log, std::span<IsotopeTableEntry> entries,
                          const chem::ElementTables& current, int& isotopes, int& errors) {
  // Clearing the entries matters beyond tidiness: an empty symbol marks an element not yet seen,
  // and the copied symbols rely on the zeros behind them as terminator.
  std::memset(entries.data(), 0, entries.size_bytes());
  isotopes = errors = 0;
  std::fputs("<<<< reading new isotope table\n", log);
  const int positions = static_cast<int>(std::min(entries.size(), current.at.size()));
  // found counts elements, lettered the accepted lines numbered with a or b; each of those shifts
  // the positions of the lines after it.
  int found = 0, lettered = 0;
  int element = -1;           // position of the current element, -1 when none
  std::string symbol = "?";   // of the current element
  long standardMass = 0;      // its "[n]", 0 when none
  char piece[kPieceLength + 1];
  // A problem raises the error count and so makes the whole import fail, whereas a note only
  // writes to the log.
  auto problem = [&](const std::string& text) {
    std::fputs(text.c_str(), log);
    ++errors;
  };
  auto note = [&](const std::string& text) { std::fputs(text.c_str(), log); };
  // The first snprintf only measures the length, so a message is never cut off; the second writes
  // it, and resize drops the terminator.
  auto format = [](const char* f, auto... args) {
    const int n = std::snprintf(nullptr, 0, f, args...);
    std::string out(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), f, args...);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
  };
  while (std::fgets(piece, sizeof piece, file) != nullptr) {
    const std::string line(piece);
    const char* text = line.c_str();
    if (line[0] == ';') continue;
    // Ends the current element. Isotope rows that follow are ignored with a note until the next
    // valid element line.
    if (line[0] == '_') {
      element = -1;
      symbol = "?";
      continue;
    }
    const std::vector<std::string> col = Columns(line);
    std::string lineSymbol;
    // A leading tab marks a further isotope of the current element; other lines start an element
    // and carry its first isotope too.
    if (line[0] != '\t') {
      // An element line: periodic number, symbol, optional standard mass number.
      const std::string& number = col[0];
      size_t digits = 0;
      while (digits < number.size() && IsAsciiDigit(number[digits])) ++digits;
      const bool letter = digits + 1 == number.size() && (number[digits] == 'a' || number[digits] == 'b');
      long periodic = digits > 0 && digits <= 9 ? std::atol(number.substr(0, digits).c_str()) : 0;
      if (digits == 0 || (digits != number.size() && !letter)) periodic = 0;
      const int position = periodic > 0 ? static_cast<int>(periodic - 1 + lettered + (letter ? 1 : 0)) : -1;
      if (periodic <= 0 || position >= positions) {
        element = -1;
        symbol = "?";
        if (periodic > 0) {
          // An element beyond the table is no error, so a file may list more elements than the
          // program holds.
          note(format("Ignored too large Periodic number: %s", text));
        } else {
          problem(format("Wrong or missing Periodic number: %s", text));
        }
        continue;
      }
      if (letter) ++lettered;
      element = position;
      standardMass = 0;
      // Column 5 may hold a whole number in square brackets: "[98]" gives 98. It applies to the
      // following isotope rows as well, until the next element line.
      if (col.size() > 5 && col[5].size() > 2 && col[5].front() == '[' && col[5].back() == ']') {
        long v = 0;
        if (WholeNumber(col[5].substr(1, col[5].size() - 2), v)) standardMass = v;
      }
      if (col.size() < 2 || col[1].empty() || col[1].size() > 3) {
        problem(format("Unexpected or missing element name: %s", text));
        symbol = "?";
        continue;
      }
      // lineSymbol is filled only on element lines; isotope rows leave it empty and so skip the
      // name comparison further down.
      symbol = lineSymbol = col[1];
    } else if (element < 0) {
      note(format("Ignored: %s", text));
      continue;
    }
    const char* name = symbol.c_str();
    long massNumber = 0;
    if (col.size() < 3 || col[2].empty()) {
      problem(format("Missing mass number for %s: %s", name, text));
      continue;
    }
    if (!WholeNumber(col[2], massNumber) || symbol.empty()) {
      problem(format("Unexpected mass number for %s: %s", name, text));
      continue;
    }
    double mass = 0, abundance = 0;
    int16_t massPrecision[2] = {0, 0}, abundancePrecision[2] = {0, 0};
    if (col.size() < 4 || col[3].empty()) {
      problem(format("Missing exact isotope mass for %s: %s", name, text));
      continue;
    }
    if (!ParseDecimal(col[3], mass, massPrecision)) {
      problem(format("Unexpected exact isotope mass for %s: %s", name, text));
      continue;
    }
    const bool hasAbundance = col.size() > 4 && !col[4].empty();
    if (hasAbundance && !ParseDecimal(col[4], abundance, abundancePrecision)) {
      problem(format("Unexpected isotope abundance for %s: %s", name, text));
      continue;
    }
    // Rounds to the nearest whole mass: 34.96885 gives 35. On a mismatch the computed number is
    // used for the rest of the parse, but the mismatch still counts as an error.
    const long computed = static_cast<long>(std::floor(mass + 0.4999999));
    if (computed != massNumber) {
      problem(format("Mass number for %s must be replaced with %d: %s", name, static_cast<int>(computed), text));
      massNumber = computed;
    }
    // With a bracketed mass number only that one isotope is kept; without it, isotopes lacking an
    // abundance are passed over silently. Such rows do not count the element as found.
    if ((standardMass != 0 && massNumber != standardMass) || (!hasAbundance && standardMass == 0)) continue;

    IsotopeTableEntry& entry = entries[static_cast<size_t>(element)];
    // The first accepted row claims the position. Its symbol must match the current table there,
    // so the file has to follow the program's order of elements.
    if (entry.symbol[0] == '\0') {
      const std::string expected = SymbolText(current.at[static_cast<size_t>(element)].elname, 3);
      if (symbol != expected) {
        problem(format("Duplicated or different or wrong element name for the same periodic number (%s): %s", name, text));
        continue;
      }
      std::memcpy(entry.symbol, symbol.c_str(), std::min<size_t>(symbol.size(), 3));
      ++found;
    } else if (!lineSymbol.empty() && lineSymbol != SymbolText(entry.symbol, 4)) {
      problem(format("Duplicated or wrong element name for the same periodic number (%s): %s", name, text));
      continue;
    }
    // The arrays of an entry hold kIsotopeCoefficients isotopes; further ones are left out without
    // failing the import.
    if (entry.isotopeCount >= chem::kIsotopeCoefficients) {
      note(format("Too many isotopes for %s. Ignored: %s", name, text));
      continue;
    }
    // The bracketed isotope stands alone for its element, so it gets the full 100 percent whatever
    // the file gave.
    if (standardMass != 0) abundance = 100;
    if (abundance > 0 && massNumber > 0 && mass > 0) {
      const int k = entry.isotopeCount++;
      entry.exactMass[k] = mass;
      entry.massNumber[k] = static_cast<double>(massNumber);
      entry.abundance[k] = abundance;
      std::memcpy(entry.massPrecision[k], massPrecision, sizeof massPrecision);
      std::memcpy(entry.abundancePrecision[k], abundancePrecision, sizeof abundancePrecision);
      ++isotopes;
    } else {
      if (!(abundance > 0)) note(format("Isotopic Abundance=%.5f for %s isotope. Ignored: %s", abundance, name, text));
      if (!(massNumber > 0)) note(format("Mass number=%d for %s isotope. Ignored: %s", static_cast<int>(massNumber), name, text));
      if (!(mass > 0)) note(format("Mass =%.5f for %s isotope. Ignored: %s", mass, name, text));
    }
  }
  return found;
}

// Expects entries as ParseIsotopeTableFile left them, and writes mainIsotope into them. Symbols,
// count limits and valence values are taken from the current tables, because the entries do not
// carry them.
void BuildIsotopeTables(std::FILE* log, std::span<IsotopeTableEntry> entries, const chem::ElementTables& current,
                        chem::ElementTables& made) {
  std::fputs("<<<< creating new isotope table\n", log);
  std::memset(&made, 0, sizeof made);
  const size_t positions = std::min(entries.size(), current.at.size());
  for (size_t i = 0; i < positions; ++i) {
    IsotopeTableEntry& entry = entries[i];
    const chem::ElementRecord& old = current.at[i];
    chem::ElementRecord& e = made.at[i];
    std::memcpy(e.elname, old.elname, sizeof e.elname);
    if (e.elname[3] != '\0') {
      const std::string before(old.elname, 4);
      e.elname[3] = '\0';
      std::fprintf(log, "at_new[%d]: Wrong length of \"%s\", fixed to \"%s\"\n", static_cast<int>(i), before.c_str(), e.elname);
    }
    const bool parsed =
        entry.symbol[0] != '\0' && SymbolText(entry.symbol, 4) == SymbolText(e.elname, 4) && entry.isotopeCount > 0;
    if (parsed) {
      int main = 0;
      // Picks the most abundant isotope; on a tie the one listed first stays. Its mass number and
      // exact mass become the weights of the element.
      for (int k = 1; k < entry.isotopeCount; ++k)
        if (entry.abundance[k] > entry.abundance[main]) main = k;
      entry.mainIsotope = main;
      e.wt = static_cast<int32_t>(entry.massNumber[main]);
      e.exact_wt = entry.exactMass[main];
    } else {
      // An element without usable isotopes keeps its old masses.
      e.wt = old.wt;
      e.exact_wt = old.exact_wt;
    }
    e.min = old.min;
    e.max = old.max;
    e.rdb_val = old.rdb_val;
    e.rdb_val_shift = old.rdb_val_shift;

    const chem::IsotopeRecord& oldIso = current.isotope[i];
    chem::IsotopeRecord& iso = made.isotope[i];
    std::memcpy(iso.symb, oldIso.symb, sizeof iso.symb);
    if (entry.symbol[0] == '\0' || SymbolText(entry.symbol, 4) != SymbolText(oldIso.symb, 3) || entry.isotopeCount == 0)
      continue;
    // Coefficients are indexed by mass number above the first listed isotope, so the lightest must
    // come first; a lighter one later gets a negative position and is logged and left out.
    const double first = entry.massNumber[0];
    const double ref = entry.abundance[entry.mainIsotope];
    if (ref == 0) continue;
    const int mainK = static_cast<int>(entry.massNumber[entry.mainIsotope] - first);
    double sum = 0, sumK = 0, sumK2 = 0;
    for (int k = 0; k < entry.isotopeCount; ++k) {
      const int position = static_cast<int>(entry.massNumber[k] - first);
      if (position < 0 || position > chem::kIsotopeCoefficients - 1) {
        std::fprintf(log, "isotope_new[%d] Element %s, isotope mass=%.4f ignored: mass-min.mass=%d > %d\n", static_cast<int>(i),
                     iso.symb, entry.exactMass[k], position, chem::kIsotopeCoefficients - 1);
        continue;
      }
      // Abundances are relative to the main isotope, whose coefficient is 1. For isotopes 10 and
      // 11 with 19.9 and 80.1, coef[0] is 0.2484, coef[1] is 1 and off becomes -1.
      iso.coef[position] = entry.abundance[k] / ref;
      iso.mass_defect[position] = entry.exactMass[k] - entry.massNumber[k];
      const double d = position - mainK;
      sum += iso.coef[position];
      sumK += iso.coef[position] * d;
      sumK2 += iso.coef[position] * d * d;
    }
    iso.off = -mainK;
    // Variance of the mass number in units of one mass step. Isotopes 35 and 37 with 75.78 and
    // 24.22 give sums 1.3196, 0.6392 and 1.2784, and so 0.9688 - 0.2346 = 0.734. With a single
    // isotope it is 0, and rounding below 0 is clipped.
    const double variance = sum > 0 ? sumK2 / sum - (sumK / sum) * (sumK / sum) : 0;
    iso.variance = variance > 0 ? variance : 0;
  }
  const auto symbols = chem::FormulaSymbols();
  for (int s = 0; s < chem::kFormulaSymbolCount; ++s) {
    // The old mass is the fallback for symbols that no entry supplies. The lookup needs
    // mainIsotope, so it must run after the loop above.
    made.massList[static_cast<size_t>(s)] = current.massList[static_cast<size_t>(s)];
    for (size_t i = 0; i < positions; ++i) {
      const IsotopeTableEntry& entry = entries[i];
      if (entry.isotopeCount > 0 && SymbolText(entry.symbol, 4) == symbols[static_cast<size_t>(s)]) {
        made.massList[static_cast<size_t>(s)] = entry.exactMass[entry.mainIsotope];
        break;
      }
    }
  }
}

// Only writes to the log. A trailing " *" marks notable changes: any difference in text or whole
// numbers, a relative one above 0.01, or a mass defect off by more than 1e-6.
void CompareIsotopeTables(std::FILE* log, const chem::ElementTables& current, const chem::ElementTables& made) {
  std::fputs("<<<< comparing isotopic tables before replacement\n", log);
  // Difference relative to the mean of both values. Two zeros give 0, and the replacement divisor
  // of 1 avoids dividing by a mean of 0.
  auto relative = [](double a, double b) {
    const double mean = (a + b) / 2;
    return std::fabs(b - a) / (mean == 0 ? 1 : std::fabs(mean));
  };
  for (size_t i = 0; i < current.at.size(); ++i) {
    const auto& o = current.at[i];
    const auto& n = made.at[i];
    const int k = static_cast<int>(i);
    const char* s = o.elname;
    if (std::strncmp(o.elname, n.elname, 4) != 0) std::fprintf(log, "Different at[%d].elname: old=\"%s\", new=\"%s\" *\n", k, o.elname, n.elname);
    if (o.wt != n.wt) std::fprintf(log, "Different %s at[%d].wt: old=%d, new=%d *\n", s, k, o.wt, n.wt);
    const double r = relative(o.exact_wt, n.exact_wt);
    if (r > 5e-7) std::fprintf(log, "Different %s at[%d].exact_wt: old=%12.8f, new=%12.8f%s\n", s, k, o.exact_wt, n.exact_wt, r > 0.01 ? " *" : "");
    if (o.min != n.min) std::fprintf(log, "Different %s at[%d].min: old=%d, new=%d *\n", s, k, o.min, n.min);
    if (o.max != n.max) std::fprintf(log, "Different %s at[%d].max: old=%d, new=%d *\n", s, k, o.max, n.max);
    if (o.rdb_val != n.rdb_val) std::fprintf(log, "Different %s at[%d].rdb_val: old=%d, new=%d *\n", s, k, o.rdb_val, n.rdb_val);
    if (o.rdb_val_shift != n.rdb_val_shift)
      std::fprintf(log, "Different %s at[%d].rdb_val_shift: old=%d, new=%d *\n", s, k, o.rdb_val_shift, n.rdb_val_shift);
  }
  for (size_t i = 0; i < current.isotope.size(); ++i) {
    const auto& o = current.isotope[i];
    const auto& n = made.isotope[i];
    const int k = static_cast<int>(i);
    const std::string s = SymbolText(o.symb, 3), ns = SymbolText(n.symb, 3);
    if (s != ns) std::fprintf(log, "Different isotope[%d].symb: old=\"%s\", new=\"%s\" *\n", k, s.c_str(), ns.c_str());
    if (o.off != n.off) std::fprintf(log, "Different %s isotope[%d].off: old=%d, new=%d *\n", s.c_str(), k, o.off, n.off);
    for (int j = 0; j < chem::kIsotopeCoefficients; ++j) {
      const double r = relative(o.coef[j], n.coef[j]);
      if (r > 5e-6)
        std::fprintf(log, "Different %s isotope[%d].coef[%d]: old=%12.8f, new=%12.8f%s\n", s.c_str(), k, j, o.coef[j], n.coef[j], r > 0.01 ? " *" : "");
      // Compared absolutely, since mass defects lie close to 0 and a relative measure would
      // exaggerate tiny changes.
      const double d = std::fabs(o.mass_defect[j] - n.mass_defect[j]);
      if (d > 1e-9)
        std::fprintf(log, "Different %s isotope[%d].mass_defect[%d]: old=%14.10f, new=%14.10f%s\n", s.c_str(), k, j, o.mass_defect[j],
                     n.mass_defect[j], d > 1e-6 ? " *" : "");
    }
  }
}

// Returns 1 when the tables were replaced and 0 otherwise; on 0 neither tables nor
// engine.tableName has changed.
int ImportIsotopeTableFile(FormulaEngine& engine, const std::filesystem::path& table, chem::ElementTables& tables) {
  const auto closer = [](std::FILE* f) {
    if (f != nullptr) std::fclose(f);
  };
  std::unique_ptr<std::FILE, decltype(closer)> file(std::fopen(table.c_str(), "re"), closer);
  std::filesystem::path logPath = table;
  logPath += ".log";
  // The log name is the table name with ".log" added, and append mode keeps the reports of earlier
  // imports.
  std::unique_ptr<std::FILE, decltype(closer)> log(std::fopen(logPath.c_str(), "a+e"), closer);
  if (!file || !log) return 0;
  std::vector<IsotopeTableEntry> entries;
  std::unique_ptr<chem::ElementTables> made;
  try {
    entries.resize(chem::kElementTableSize);
    // The new set is built apart from the one in use, so a failed import leaves no half-filled
    // tables.
    made = std::make_unique<chem::ElementTables>();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16], clock[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &local);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  std::fprintf(log.get(), "**** Import \"%s\" started %s %s ****\n", table.c_str(), date, clock);
  int isotopes = 0, errors = 0;
  const int found = ParseIsotopeTableFile(file.get(), log.get(), entries, tables, isotopes, errors);
  if (found != chem::kElementCount || errors != 0) return 0;
  BuildIsotopeTables(log.get(), entries, tables, *made);
  // Must come before the assignment, after which both sets would be equal.
  CompareIsotopeTables(log.get(), tables, *made);
  tables = *made;
  engine.tableName = table.string();
  return 1;
}

// Returns -1 when there is no callback or no file was chosen, otherwise the 0 or 1 of the import.
// The tables replaced are those that PatternRequest also computes with.
int FormulaEngine::RunIsotopeTableImport(const std::function<std::optional<std::filesystem::path>()>& askForFile) {
  const std::optional<std::filesystem::path> table = askForFile ? askForFile() : std::nullopt;
  if (!table) return -1;
  return ImportIsotopeTableFile(*this, *table, chem::InterpreterElementTables());
}

}  // namespace brenzik
