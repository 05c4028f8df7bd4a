#pragma once
// The rules of the Constraints page's list editors, without a window: the peak list with
// its absolute and relative modes, the element-count rows, the elements-present text and
// the other-database bits. The Qt children only bind controls to these.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

inline constexpr unsigned kInvalidElement = 4009;      // "invalid element: %s."
inline constexpr unsigned kTooManyPeaks = 4202;        // warning: only the first ten are kept
inline constexpr unsigned kTooManyElementCounts = 4203;

// One kind of peak condition: its letter, the m/z it allows and its abundance bounds.
struct ConstraintPeakType {
  char16_t letter;
  std::string_view name;
  int32_t mzMin, mzMax;
  int32_t lowAbsolute;       // lower bound in absolute mode (and for peaks after the first)
  int32_t upper;             // upper bound in absolute mode and for the first peak
  int32_t lowRelativeFirst;  // lower bound of the first peak in relative mode
  int32_t upperRelativeOther;  // upper bound of the peaks after the first in relative mode
};
std::span<const ConstraintPeakType> ConstraintPeakTypes();  // Normal, Loss, Rank, Maxmass
// The index of a type by its letter; 0 (Normal) for an unknown letter.
int ConstraintPeakTypeIndex(char16_t letter);

// The peak list being edited. In relative mode the first peak is the scale of the others:
// it has bounds of its own and, once in the list, can only be replaced.
class PeakListEditor {
 public:
  enum class Field { None, Mz, From, To };

  void Load(const SearchConstraints& c);
  // Stores the first ten rows and the mode; true when rows were dropped (the caller warns).
  bool Store(SearchConstraints& c) const;

  bool Absolute() const { return absolute_; }
  const std::vector<PeakConstraint>& Rows() const { return rows_; }
  bool EditingFirst() const { return editingFirst_; }

  // The types the type list offers (indices into ConstraintPeakTypes()).
  std::vector<int> OfferedTypes() const;

  // The checks of the three fields for a type; each field's check includes those before it.
  // Gives the field that fails first, Field::None when all pass.
  Field Check(int type, std::string_view mz, std::string_view from, std::string_view to) const;
  // The prompt shown while a field has the focus; empty when the fields before it fail.
  std::string Prompt(Field field, int type, std::string_view mz, std::string_view from) const;

  // Adds the peak (or replaces the first one being edited); gives the failing field.
  Field Accept(int type, std::string_view mz, std::string_view from, std::string_view to);
  // Takes a row back for editing; row 0 stays in the list in relative mode.
  PeakConstraint TakeBack(int row);
  // Deletes the rows (indices in any order).
  void Delete(std::vector<int> rows);
  bool CanDelete(const std::vector<int>& selectedRows) const;
  void ClearAll();
  void SetAbsolute(bool absolute);  // clears the list as well

 private:
  bool NonFirst() const { return !absolute_ && !editingFirst_ && !rows_.empty(); }
  int32_t FromLow(const ConstraintPeakType& t) const { return absolute_ || NonFirst() ? t.lowAbsolute : t.lowRelativeFirst; }
  int32_t Upper(const ConstraintPeakType& t) const { return NonFirst() ? t.upperRelativeOther : t.upper; }

  bool absolute_ = true;
  bool editingFirst_ = false;
  std::vector<PeakConstraint> rows_;
};

// Element-count rows as the list shows them: "Cl\t>\t2".
std::string ElementCountRow(const ElementCondition& condition);
// A row split at its first tab; nullopt for a row that is not one.
std::optional<ElementCondition> ParseElementCountRow(std::string_view row);
// The record's conditions from the rows, at most ten; true when rows were dropped.
bool StoreElementCountRows(const std::vector<std::string>& rows, SearchConstraints& c);

// The symbols of an elements-present text split at blanks, commas, semicolons and full
// stops, each written as a symbol (cl and CL give Cl); error 4009 names the first token
// that is no element.
FieldCheck ParseElementList(std::string_view text, std::vector<std::string>& symbols);
// The record's symbols, at most ten (the engine takes no more); true when some were dropped.
bool StoreElementList(std::vector<std::string> symbols, SearchConstraints& c);
// The record's symbols, each followed by one blank.
std::string ElementListText(const std::vector<std::string>& symbols);

// The check boxes of the other databases and of the instrument and precursor types: each
// box stands for a group of bits.
struct TypeBitBox {
  int32_t bits;
  std::string_view caption;
};
std::span<const TypeBitBox> OtherDbBoxes();
std::span<const TypeBitBox> InstrumentTypeBoxes();  // "Other" stands for every bit from 0x40 up
std::span<const TypeBitBox> PrecursorTypeBoxes();   // the last box: MSn spectra too (0xF000, else 0x2000)
// The boxes a stored value ticks (a box with any of its bits), and the value they give.
std::vector<bool> BoxesTicked(std::span<const TypeBitBox> boxes, int32_t bits);
int32_t BitsOf(std::span<const TypeBitBox> boxes, const std::vector<bool>& ticked);
// The precursor types: the MSn box needs all four of its bits, and a value always says
// whether MSn spectra count.
std::vector<bool> PrecursorBoxesTicked(int32_t bits);
int32_t PrecursorBitsOf(const std::vector<bool>& ticked);

}  // namespace tolvan
