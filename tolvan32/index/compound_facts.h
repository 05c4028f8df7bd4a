#pragma once
// What search constraints need to know of each spectrum of a library beyond its peaks:
// the name in upper case, the formula's elements with their atom counts, the
// other-database bits, the charge and the retention indices. Read from the store in one pass when a library's
// search index is built, and kept with it, row for row with the derived files.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan32/index/library.h"
#include "tolvan32/index/library_index.h"
#include "tolvan32/index/ri_values.h"

namespace tolvan32 {

// An element symbol of one or two letters as a number: first letter, second letter << 8.
using ElementCode = uint16_t;
constexpr ElementCode MakeElementCode(char first, char second) {
  return static_cast<ElementCode>(static_cast<unsigned char>(first) | (static_cast<unsigned char>(second) << 8));
}

struct ElementAtoms {
  ElementCode element;
  uint32_t atoms;
};

// Upper case of one Windows-1252 byte (ASCII and the accented letters).
char UpperCp1252(char c);
std::string UpperCp1252(std::string_view text);

// The elements of a formula with their total atom counts, each element once. False for
// an empty formula or one that cannot be read (unknown symbol, unbalanced parentheses).
bool FormulaElements(std::string_view formula, std::vector<ElementAtoms>* out);

// An ion's polarity: +1 for ion mode 'P', -1 for 'N', else the sign of the charge (0: unknown).
constexpr int PolarityOf(int8_t ionMode, int8_t charge) {
  if (ionMode == 'P') return 1;
  if (ionMode == 'N') return -1;
  return charge > 0 ? 1 : charge < 0 ? -1 : 0;
}

class CompoundFacts {
 public:
  // One pass over the library's store, matched to the rows of `index` by identifier; a
  // row the store no longer has gets no name, no formula and no bits.
  static int32_t Load(Library& library, const LibraryIndex& index, std::unique_ptr<CompoundFacts>* out);

  size_t size() const { return otherDb_.size(); }
  std::string_view upperName(size_t row) const {
    return std::string_view(names_).substr(nameStart_[row], nameStart_[row + 1] - nameStart_[row]);
  }
  // Empty when the formula is missing or cannot be read.
  std::span<const ElementAtoms> elements(size_t row) const {
    return std::span<const ElementAtoms>(elements_).subspan(elementStart_[row], elementStart_[row + 1] - elementStart_[row]);
  }
  uint32_t otherDbFlags(size_t row) const { return otherDb_[row]; }
  int8_t charge(size_t row) const { return charge_[row]; }
  int Polarity(size_t row) const { return PolarityOf(ionMode_[row], charge_[row]); }
  // The stored retention indices of a row (none for a row the store no longer has).
  RiValues retentionIndices(size_t row) const {
    const RowRi& r = ri_[row];
    return {{r.columns.data(), r.count}, {r.words.data(), r.count}, r.defaultBits};
  }
  bool anyRetentionIndex() const { return anyRi_; }
  // Whether a row is a tandem spectrum: one with a precursor m/z, or whose extra fields give
  // a precursor (MassBank writes "NA" where it is not known) or a spectrum type MS2 or above.
  // The EI searches leave such spectra out.
  bool IsTandem(size_t row) const { return tandem_[row] != 0; }
  size_t tandemCount() const { return tandemCount_; }
  // Nonzero where the compound is listed in another database, for the search index.
  const std::vector<uint8_t>& inOtherDatabases() const { return inOtherDb_; }

 private:
  CompoundFacts() = default;
  // Fills tandem_ from the rows' precursors and the store's extra fields.
  static int32_t MarkTandemRows(Library& library, const LibraryIndex& index, CompoundFacts& facts);
  std::string names_;
  std::vector<uint32_t> nameStart_;
  std::vector<ElementAtoms> elements_;
  std::vector<uint32_t> elementStart_;
  std::vector<uint32_t> otherDb_;
  std::vector<int8_t> charge_;
  std::vector<int8_t> ionMode_;
  std::vector<uint8_t> inOtherDb_;
  struct RowRi {
    std::array<uint8_t, 3> columns{};
    uint8_t count = 0;
    uint8_t defaultBits = 0;
    std::array<uint32_t, 3> words{};
  };
  std::vector<RowRi> ri_;
  bool anyRi_ = false;
  std::vector<uint8_t> tandem_;
  size_t tandemCount_ = 0;
};

}  // namespace tolvan32
