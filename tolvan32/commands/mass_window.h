#pragma once
// The mass window of a mass query text (common/mass_query.h): what the exact-mass,
// precursor and Any Peaks commands compare and what the mass-range commands hand back.
//
// Arithmetic, per role of the window:
//   kCompoundMass   (exact-mass search, mass range of a text): the neutral exact mass of a
//                   library compound. m= is a mass, or with c= an m/z of charge z
//                   (M = |z|·m/z, plus z·mₑ when e=1). A gain formula was gained by the
//                   compound on its way to the value, a loss was lost: M = value − gain + loss.
//                   f= is the compound itself (an ion formula less its electrons).
//   kPrecursorMz    (precursor search): the m/z of the precursor ion. m= with c= is the
//                   neutral mass of the compound; without c= it is the m/z. A formula, with
//                   gain and loss added to and taken from it, becomes the ion of charge z:
//                   (M + gain − loss − z·mₑ) / |z| (its mass as it is when z is 0).
//   kPeakMz         (accurate m/z peak): m= is the m/z; a formula is a singly charged ion of
//                   the polarity p= (positive unless p=-).
//   kLoss           (accurate loss): the mass lost, m= or the formula's exact mass.
// Tolerances: r= ppm of the value, a= thousandths of a mass unit (per unit of charge for an
// m/z). Without one the window is the value itself unless `defaultPpm` is given.
//
// Refuses (false and a reason): a text that does not parse, a formula that cannot be read,
// a negative or non-finite mass or tolerance, a charge of 0 with an m/z, a charge beyond
// ±100, a value outside the range a packed mass holds.

#include <string>
#include <string_view>

namespace tolvan32 {

enum class MassRole { kCompoundMass, kPrecursorMz, kPeakMz, kLoss };

struct MassWindow {
  double target = 0;
  double low = 0;
  double high = 0;
  int polarity = 0;   // +1 or -1 when the ion's polarity must match, 0 when it need not
  int isotopes = 0;   // i=, 0 when absent
};

bool MassWindowOf(std::string_view text, MassRole role, double defaultPpm, MassWindow* out, std::string* error);

}  // namespace tolvan32
