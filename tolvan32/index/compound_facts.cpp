#include "tolvan32/index/compound_facts.h"

#include <algorithm>
#include <cstring>

#include "common/chem/element_symbols.h"
#include "common/chem/formula_normaliser.h"

namespace tolvan32 {

char UpperCp1252(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
  if (b >= 0xE0 && b != 0xF7) return b == 0xFF ? static_cast<char>(0x9F) : static_cast<char>(b - 0x20);
  if (b == 0x9A || b == 0x9C || b == 0x9E) return static_cast<char>(b - 0x10);  // š œ ž
  return c;
}

std::string UpperCp1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCp1252(c);
  return out;
}

namespace {

// Whether a code is one of the element symbols; built once from the symbol list.
bool IsElement(ElementCode code) {
  static const std::vector<bool> known = [] {
    std::vector<bool> k(65536, false);
    for (const std::string_view symbol : chem::ElementSymbols()) {
      if (symbol.empty()) continue;
      k[MakeElementCode(symbol[0], symbol.size() > 1 ? symbol[1] : ' ')] = true;
    }
    return k;
  }();
  return known[code];
}

// Symbol-count pairs without parentheses ("C6H12O6"); unknown symbols refuse the text.
bool ReadPlainFormula(std::string_view text, std::vector<ElementAtoms>* out) {
  out->clear();
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] < 'A' || text[i] > 'Z') return false;
    const char first = text[i++];
    char second = ' ';
    if (i < text.size() && text[i] >= 'a' && text[i] <= 'z') second = text[i++];
    const ElementCode code = MakeElementCode(first, second);
    if (!IsElement(code)) return false;
    uint64_t atoms = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      atoms = std::min<uint64_t>(atoms * 10 + static_cast<uint64_t>(text[i++] - '0'), UINT32_MAX);
      digits = true;
    }
    if (!digits) atoms = 1;
    auto it = std::find_if(out->begin(), out->end(), [code](const ElementAtoms& e) { return e.element == code; });
    if (it == out->end()) {
      out->push_back({code, static_cast<uint32_t>(atoms)});
    } else {
      it->atoms = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{it->atoms} + atoms, UINT32_MAX));
    }
  }
  std::erase_if(*out, [](const ElementAtoms& e) { return e.atoms == 0; });
  return !out->empty();
}

}  // namespace

bool FormulaElements(std::string_view formula, std::vector<ElementAtoms>* out) {
  out->clear();
  // Most stored formulas are plain symbol-count pairs; the rest go through the normaliser,
  // which expands parentheses and hydrates and drops charges and blanks.
  const bool plain = std::all_of(formula.begin(), formula.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
  if (plain && ReadPlainFormula(formula, out)) return true;
  char canonical[64] = {};
  if (formula.empty() || formula.size() >= sizeof canonical) return false;
  std::memcpy(canonical, formula.data(), formula.size());
  const double result = chem::StandardHill(canonical, chem::kHillExpandHydrates);
  if (result > 0) return ReadPlainFormula(canonical, out);
  if (result == chem::kHillNoRoom) return ReadPlainFormula(formula, out);  // already plain enough
  return false;
}

namespace {

// Whether an extra field marks a tandem spectrum: a precursor field ("$:04", whatever its
// value), or a spectrum type ("$:00") of MS2 or a higher stage.
bool MarksTandemSpectrum(std::string_view field) {
  if (field.starts_with("$:04")) return true;
  if (!field.starts_with("$:00")) return false;
  const std::string_view type = field.substr(4);
  return type.size() >= 3 && (type[0] == 'M' || type[0] == 'm') && (type[1] == 'S' || type[1] == 's') &&
         type[2] >= '2' && type[2] <= '9';
}

}  // namespace

int32_t CompoundFacts::MarkTandemRows(Library& library, const LibraryIndex& index, CompoundFacts& facts) {
  const size_t n = index.size();
  const std::span<const int32_t> ids = index.ids();
  const std::span<const double> precursors = index.precursorMz();
  facts.tandem_.assign(n, 0);
  for (size_t row = 0; row < n; ++row) facts.tandem_[row] = precursors[row] > 0 ? 1 : 0;
  facts.tandemCount_ = static_cast<size_t>(std::count(facts.tandem_.begin(), facts.tandem_.end(), uint8_t{1}));
  // The fields can only mark rows without a precursor: a library of tandem spectra alone
  // needs no pass over them.
  if (facts.tandemCount_ == n) return kEngineOk;
  size_t row = 0;
  const int32_t result = library.ForEachTandemField([&](int32_t id, std::string_view field) {
    while (row < n && ids[row] < id) ++row;  // fields come in identifier order, as the rows do
    if (row < n && ids[row] == id && MarksTandemSpectrum(field)) facts.tandem_[row] = 1;
  });
  if (result != kEngineOk) return result;
  facts.tandemCount_ = static_cast<size_t>(std::count(facts.tandem_.begin(), facts.tandem_.end(), uint8_t{1}));
  return kEngineOk;
}

int32_t CompoundFacts::Load(Library& library, const LibraryIndex& index, std::unique_ptr<CompoundFacts>* out) {
  std::unique_ptr<CompoundFacts> facts(new CompoundFacts);
  const size_t n = index.size();
  const std::span<const int32_t> ids = index.ids();
  facts->nameStart_.reserve(n + 1);
  facts->nameStart_.push_back(0);
  facts->elementStart_.reserve(n + 1);
  facts->elementStart_.push_back(0);
  facts->otherDb_.reserve(n);
  facts->charge_.reserve(n);
  facts->ionMode_.reserve(n);
  facts->ri_.reserve(n);
  size_t row = 0;
  std::vector<ElementAtoms> elements;
  auto emptyRow = [&facts] {
    facts->nameStart_.push_back(static_cast<uint32_t>(facts->names_.size()));
    facts->elementStart_.push_back(static_cast<uint32_t>(facts->elements_.size()));
    facts->otherDb_.push_back(0);
    facts->charge_.push_back(0);
    facts->ionMode_.push_back(0);
    facts->ri_.emplace_back();
  };
  const int32_t result = library.ForEachCompound([&](const SpectrumStore::CompoundFields& f) {
    while (row < n && ids[row] < f.id) {  // rows that the store no longer has
      emptyRow();
      ++row;
    }
    if (row >= n || ids[row] != f.id) return;  // a spectrum newer than the derived files
    for (char c : f.name) facts->names_.push_back(UpperCp1252(c));
    facts->nameStart_.push_back(static_cast<uint32_t>(facts->names_.size()));
    if (FormulaElements(f.formula, &elements)) facts->elements_.insert(facts->elements_.end(), elements.begin(), elements.end());
    facts->elementStart_.push_back(static_cast<uint32_t>(facts->elements_.size()));
    facts->otherDb_.push_back(f.otherDbFlags);
    facts->charge_.push_back(f.charge);
    facts->ionMode_.push_back(f.ionMode);
    RowRi& ri = facts->ri_.emplace_back();
    if (f.ri.size() == 16) {  // count nibble, three column letters, three words
      ri.count = static_cast<uint8_t>(std::min(static_cast<uint8_t>(f.ri[0]) >> 4, 3));
      std::memcpy(ri.columns.data(), f.ri.data() + 1, 3);
      std::memcpy(ri.words.data(), f.ri.data() + 4, 12);
      ri.defaultBits = f.riDefault;
      facts->anyRi_ = facts->anyRi_ || ri.count > 0;
    }
    ++row;
  });
  if (result != kEngineOk) return result;
  while (row < n) {
    emptyRow();
    ++row;
  }
  if (const int32_t e = MarkTandemRows(library, index, *facts); e != kEngineOk) return e;
  facts->inOtherDb_.resize(n);
  for (size_t r = 0; r < n; ++r) facts->inOtherDb_[r] = facts->otherDb_[r] != 0 ? 1 : 0;
  *out = std::move(facts);
  return kEngineOk;
}

}  // namespace tolvan32
