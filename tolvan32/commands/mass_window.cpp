/*
 * Turns a mass query text into the target, low and high mass and the polarity that a search
 * compares. The text is parsed first, then its gain, loss and main formulas become masses, and the
 * role picks how these combine into one value. The tolerance is laid around that value before it
 * is scaled and shifted to the target, so low and high go through the same arithmetic as the
 * target. The result is assigned only after the last check, so a refused text leaves the caller's
 * window untouched.
 */
#include "tolvan32/commands/mass_window.h"

#include <cmath>
#include <cstdlib>

#include "common/chem/exact_mass.h"
#include "common/mass_query.h"

namespace tolvan32 {
namespace {

constexpr double kLargestMass = 16777215.0;  // what a packed mass holds
constexpr int kLargestCharge = 100;

bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// The exact mass of a gain or loss formula (0 for an empty text). A leading number
// multiplies it: "2H" is two hydrogen atoms, as the precursor search writes protonation.
bool FormulaPart(const std::string& formula, const char* what, double* mass, std::string* error) {
  *mass = 0;
  if (formula.empty()) return true;
  size_t digits = 0;
  int times = 0;
  // At most three digits are read, so the multiplier stays within 999; a fourth digit is left at
  // the front of the formula text.
  while (digits < formula.size() && formula[digits] >= '0' && formula[digits] <= '9' && digits < 3) {
    times = times * 10 + (formula[digits++] - '0');
  }
  if (digits == 0) times = 1;
  std::string why;
  // A count of 0 skips the formula reader, so the message below names the count itself rather than
  // an empty reason.
  const auto m = times > 0 ? chem::FormulaExactMass(std::string_view(formula).substr(digits), &why) : std::nullopt;
  if (!m) return Fail(error, std::string(what) + " formula \"" + formula + "\": " + (times > 0 ? why : "a count of 0"));
  *mass = m->mass * times;
  return true;
}

}  // namespace

bool MassWindowOf(std::string_view text, MassRole role, double defaultPpm, MassWindow* out, std::string* error) {
  MassQuery q;
  std::string why;
  if (!ParseMassQuery(text, q, why)) return Fail(error, why);
  if (q.charge && (*q.charge < -kLargestCharge || *q.charge > kLargestCharge)) {
    return Fail(error, "charge " + std::to_string(*q.charge) + " is out of range");
  }
  double gain = 0, loss = 0;
  // Both are read whatever the role, so an unreadable gain or loss refuses the text even where the
  // role leaves it out of the sum.
  if (!FormulaPart(q.gainFormula, "gain", &gain, error) || !FormulaPart(q.lossFormula, "loss", &loss, error)) return false;

  double formulaMass = 0;
  int formulaCharge = 0;
  if (q.isFormula) {
    const auto m = chem::FormulaExactMass(q.formula, &why);
    if (!m) return Fail(error, "formula \"" + q.formula + "\": " + why);
    formulaMass = m->mass;
    formulaCharge = m->charge;
  } else if (!std::isfinite(q.mass) || q.mass <= 0) {
    return Fail(error, "the mass must be above 0");
  }
  // An absent charge and a charge of 0 are the same from here on.
  const int z = q.charge.value_or(0);
  const bool electrons = q.electronCorrection.value_or(false);

  // The value the tolerance applies to, and the factor that takes it to the target.
  double value = 0;
  // For a compound mass with m=500, c=2 and 10 ppm, the tolerance is 0.005 on the m/z and the
  // scale 2, so the window reaches 0.01 to either side of a target near 1000.
  double scale = 1;  // target = value * scale + offset
  double offset = 0;
  int polarity = 0;
  switch (role) {
    case MassRole::kCompoundMass:
      if (q.isFormula) {
        value = formulaMass;
      } else if (z != 0) {
        value = q.mass;
        scale = std::abs(z);
        offset = (electrons ? z * chem::kElectronMass : 0) - gain + loss;
      } else {
        value = q.mass;
        offset = -gain + loss;
      }
      break;
    case MassRole::kPrecursorMz: {
      if (q.isFormula) {
        const int charge = z != 0 ? z : formulaCharge;
        // Electrons are taken off only when the formula is neutral; the mass of a formula with its
        // own charge is used without that correction.
        const double ion = formulaMass + gain - loss - (formulaCharge == 0 ? charge * chem::kElectronMass : 0);
        value = charge != 0 ? ion / std::abs(charge) : ion;
        polarity = charge > 0 ? 1 : charge < 0 ? -1 : 0;
      } else if (z != 0) {
        // A neutral mass of 500 with a gain of 2H and a charge of 2 gives about (500 + 2.01565 -
        // 0.00110) / 2 = 251.0073.
        value = (q.mass + gain - loss - z * chem::kElectronMass) / std::abs(z);
        polarity = z > 0 ? 1 : -1;
      } else {
        value = q.mass;
      }
      break;
    }
    case MassRole::kPeakMz:
      if (q.isFormula) {
        // Without p= the electron is taken off as for a positive ion, yet polarity stays 0, so the
        // window does not demand a match.
        const int sign = q.polarity == '-' ? -1 : 1;
        value = formulaMass - (formulaCharge == 0 ? sign * chem::kElectronMass : 0);
      } else {
        value = q.mass;
      }
      break;
    case MassRole::kLoss:
      value = q.isFormula ? formulaMass : q.mass;
      break;
  }
  // An explicit p= overrides the polarity derived from the charge, and p=0 drops the demand.
  if (q.polarity == '+') polarity = 1;
  if (q.polarity == '-') polarity = -1;
  if (q.polarity == '0') polarity = 0;

  double tolerance = 0;  // in the units of `value`
  switch (q.toleranceUnits) {
    case MassQuery::Tolerance::kPpm: tolerance = value * q.tolerance * 1e-6; break;
    case MassQuery::Tolerance::kMmu: tolerance = q.tolerance * 1e-3; break;
    case MassQuery::Tolerance::kNone: tolerance = value * defaultPpm * 1e-6; break;
  }
  if (!std::isfinite(tolerance) || tolerance < 0) return Fail(error, "the tolerance must not be negative");
  MassWindow w;
  w.target = value * scale + offset;
  w.low = (value - tolerance) * scale + offset;
  w.high = (value + tolerance) * scale + offset;
  w.polarity = polarity;
  w.isotopes = q.isotopes;
  // Written as a negated comparison so that a target that is not a number is refused too.
  if (!(w.target > 1) || w.high >= kLargestMass) return Fail(error, "the mass is outside 1..16777215");
  if (w.low < 0) w.low = 0;
  *out = w;
  return true;
}

}  // namespace tolvan32
