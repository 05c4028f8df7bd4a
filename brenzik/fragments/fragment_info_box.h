#pragma once
// The two-row table of the current fragment drawn above the structure: labels in the first
// row ("m/z", "mass", "formula", "loss", "type", and when they carry something "H",
// "db shift", "rate", "isotope", "ppm"; then "abund"), values in the second, formulas with
// lowered counts.

#include <array>
#include <string>
#include <string_view>

#include "brenzik/depiction/structure_picture.h"
#include "brenzik/input/mass_code.h"

namespace brenzik {

inline constexpr int kInfoColumns = 11;

// Everything Fill needs of one fragment.
struct FragmentFacts {
  int ionMass = 0;
  MassCode massCode = 0;
  int place = 1;  // k of n fragments at this mass
  int count = 1;
  std::string_view formula;
  int hShift = 0;
  std::string_view mechanism;
  std::string_view loss;
  int rearranged = 0;
  int maxDissociation = 0;
  int dissociation = 0;
  int formationRate = -1;  // -1: none
  int isotopeOffset = 0;
  int isotopePercent = 0;
  int peakAbundance = 0;
  int neighbourMark = 0;
  bool showRate = true;
  double ppm = 10001;  // 10000 or more in magnitude: no ppm column
  double electronTerm = 0;
};

class FragmInfoBox : public FragmentInfoBox {
 public:
  void Fill(const FragmentFacts& facts);
  void Clear();
  bool filled() const { return filled_; }

  // The visible columns, left to right, as logical column numbers.
  int VisibleCount() const;
  int LogicalColumn(int visible) const;
  static std::string_view Label(int logical);
  const std::string& Cell(int logical) const { return cells_[static_cast<size_t>(logical)]; }

  void Draw(canvas::Canvas& c, int x, int y) override;
  canvas::Size Extent(canvas::Canvas& c) override;

 private:
  int ColumnWidth(canvas::Canvas& c, int logical) const;

  // Logical order: m/z, mass, formula, loss, type, H, db shift, rate, isotope, ppm, abund.
  std::array<std::string, kInfoColumns> cells_;
  bool showRate_ = false, showDbShift_ = false, showIsotope_ = false, showH_ = false, showPpm_ = false;
  bool filled_ = false;
};

}  // namespace brenzik
