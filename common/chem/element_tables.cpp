/*
 * Serves the built-in element and isotope data, one modifiable copy of it, and lookups from symbol
 * to element. Each table is built on first use and kept for the whole run. The built-in tables
 * need the formula symbols for their mass list, and those need the sorted symbol index, which
 * rests on the included data alone; keep that direction, or a static initialiser would re-enter
 * itself.
 */
#include "common/chem/element_tables.h"

#include <algorithm>
#include <cstring>

namespace chem {
namespace {

#include "common/chem/element_tables_data.inc"

// The element is a position in kBuiltInElements, held in 8 bits, so positions above 255 would not
// fit.
struct IndexEntry {
  char symbol[3];
  uint8_t element;
};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares a key with an index symbol as NUL-padded bytes, optionally ignoring case.
int CompareSymbol(std::string_view key, const char* symbol, bool ignoreCase) {
  // For key "C" against "Ca" the second byte compares NUL with 'a', so "C" comes first.
  for (size_t i = 0; i < 3; ++i) {
    char a = i < key.size() ? key[i] : '\0';
    char b = symbol[i];
    if (ignoreCase) {
      a = Lower(a);
      b = Lower(b);
    }
    if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
  }
  return 0;
}

// Sorted in byte order of the symbols; a one-letter symbol sorts before the two-letter
// symbols that begin with it, and the order is the same with case ignored.
const std::array<IndexEntry, kElementCount>& SymbolIndex() {
  static const std::array<IndexEntry, kElementCount> index = [] {
    std::array<IndexEntry, kElementCount> entries{};
    for (int i = 0; i < kElementCount; ++i) {
      std::memcpy(entries[static_cast<size_t>(i)].symbol, kBuiltInElements[i].elname, 3);
      entries[static_cast<size_t>(i)].element = static_cast<uint8_t>(i);
    }
    // The binary search in FindElement relies on this order; memcmp compares unsigned bytes, as
    // CompareSymbol does.
    std::sort(entries.begin(), entries.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return std::memcmp(a.symbol, b.symbol, 3) < 0; });
    return entries;
  }();
  return index;
}

// Parallel arrays: the same position gives a symbol and its element. The markers "@" and "%" at
// the two ends have element -1.
struct FormulaSymbolTable {
  std::array<std::string_view, kFormulaSymbolCount> text;
  std::array<int, kFormulaSymbolCount> element;
};

const FormulaSymbolTable& FormulaTable() {
  static const FormulaSymbolTable table = [] {
    FormulaSymbolTable t{};
    t.text[0] = "@";
    t.element[0] = -1;
    const char* first[] = {"C", "H", "D", "T"};
    int n = 1;
    for (const char* s : first) {
      t.text[static_cast<size_t>(n)] = s;
      t.element[static_cast<size_t>(n++)] = FindElement(s);
    }
    for (const IndexEntry& e : SymbolIndex()) {
      const std::string_view symbol(kBuiltInElements[e.element].elname);
      // These four already stand at the front, so they are left out of the sorted run to avoid
      // duplicates.
      if (symbol == "C" || symbol == "H" || symbol == "D" || symbol == "T") continue;
      t.text[static_cast<size_t>(n)] = symbol;
      t.element[static_cast<size_t>(n++)] = e.element;
    }
    t.text[static_cast<size_t>(n)] = "%";
    t.element[static_cast<size_t>(n)] = -1;
    return t;
  }();
  return table;
}

ElementTables MakeBuiltIn() {
  ElementTables t{};
  std::copy(std::begin(kBuiltInElements), std::end(kBuiltInElements), t.at.begin());
  std::copy(std::begin(kBuiltInIsotopes), std::end(kBuiltInIsotopes), t.isotope.begin());
  for (int s = 0; s < kFormulaSymbolCount; ++s) {
    const int e = FormulaSymbolElement(s);
    // The mass list follows the order of the formula symbols, not of the elements; the two end
    // markers get mass 0.
    t.massList[static_cast<size_t>(s)] = e < 0 ? 0.0 : t.at[static_cast<size_t>(e)].exact_wt;
  }
  return t;
}

}  // namespace

const ElementTables& BuiltInElementTables() {
  static const ElementTables tables = MakeBuiltIn();
  return tables;
}

ElementTables& InterpreterElementTables() {
  // Copied from the built-in tables once. All callers share this object, so a change made by one
  // is seen by the others, while the built-in tables stay as they are.
  static ElementTables tables = BuiltInElementTables();
  return tables;
}

int FindElement(std::string_view symbol, bool ignoreCase) {
  // Longer keys must be refused here, since CompareSymbol looks at three bytes only.
  if (symbol.empty() || symbol.size() > 2) return -1;
  const auto& index = SymbolIndex();
  size_t lo = 0, hi = index.size();
  // The match, if there is one, lies in [lo, hi); the range shrinks at each step until it is
  // empty.
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const int c = CompareSymbol(symbol, index[mid].symbol, ignoreCase);
    if (c == 0) return index[mid].element;
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

std::span<const std::string_view, kFormulaSymbolCount> FormulaSymbols() { return FormulaTable().text; }

int FormulaSymbolElement(int symbolIndex) {
  if (symbolIndex < 0 || symbolIndex >= kFormulaSymbolCount) return -1;
  return FormulaTable().element[static_cast<size_t>(symbolIndex)];
}

int GetFormulaSymbolTables(const ElementTables& tables, std::span<const std::string_view>& symbols,
                           std::span<const double>& masses) {
  symbols = FormulaSymbols();
  // This view points into the caller's tables, which must outlive it; the symbols come from the
  // shared static table. Both use the same positions.
  masses = tables.massList;
  return kFormulaSymbolCount;
}

}  // namespace chem
