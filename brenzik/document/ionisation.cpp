/*
 * Keeps track of how the precursor ion is charged and derives its mass, its formula text and the
 * peaks to match from that. ParsePrecursorType sets the state from a compound's data and Choose
 * from the user; ParentIonMass, UnchargedPrecursorReason and IonFormulaText only read it.
 * Deprotonation is a flag beside the mode kNoIonisation, so code that asks for a neutral molecule
 * must test both.
 */
#include "brenzik/document/ionisation.h"

#include "common/chem/exact_mass.h"
#include "common/formats/header_fields.h"

namespace brenzik {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The remainder of a negative number is negative in C++, hence the second step: -2 in a list of 5
// gives -2, then 3. An empty list gives 0, which is no valid index there.
int Wrap(int position, int count) { return count <= 0 ? 0 : ((position % count) + count) % count; }

// A hand-over's precursor m/z counts up to this.
constexpr double kHighestPrecursorMz = 10000;

bool HasPrecursorMz(double mz) { return mz > 0 && mz <= kHighestPrecursorMz; }

}  // namespace

void IonisationState::ParsePrecursorType(std::string_view type, char polarity) {
  const auto take = [this](int32_t newMode, bool newDeprotonated) {
    // The choice is saved only on the first replacement. Saving it again for the next compound
    // would overwrite it with the previous compound's adduct.
    if (!fromPrecursorType) {
      chosenMode = mode;
      chosenDeprotonated = deprotonated;
      fromPrecursorType = true;
    }
    mode = newMode;
    deprotonated = newDeprotonated;
  };
  if (Contains(type, "+")) {
    // "H" is tested first and wins over the metals; a plus with none of the three, as in "[M]+",
    // counts as protonated.
    take(Contains(type, "H")    ? kProtonated
         : Contains(type, "Na") ? kSodiumAdduct
         : Contains(type, "K")  ? kPotassiumAdduct
                                : kProtonated,
         false);
    return;
  }
  const size_t bracket = type.find(']');
  const size_t minus = type.rfind('-');
  // Only a minus after the bracket is a charge: "[M-H]-" passes, while the minus inside "[M-H]"
  // does not and leaves the decision to the polarity.
  if (bracket != std::string_view::npos && minus != std::string_view::npos && minus > bracket) {
    take(kNoIonisation, true);
    return;
  }
  if (polarity == 'P') {
    take(kProtonated, false);
    return;
  }
  if (polarity == 'N') {
    take(kNoIonisation, true);
    return;
  }
  if (fromPrecursorType) Choose(chosenMode, chosenDeprotonated);
}

char PrecursorPolarity(std::string_view precursorType, char ionMode) {
  if (ionMode == 'P' || ionMode == 'N') return ionMode;
  const int charge = formats::ChargeOfPrecursorType(precursorType);
  return charge > 0 ? 'P' : charge < 0 ? 'N' : 0;
}

void IonisationState::Choose(int32_t newMode, bool newDeprotonated) {
  mode = newMode;
  deprotonated = newDeprotonated;
  fromPrecursorType = false;
}

double ParentIonMass(const IonisationState& state, const ParentMasses& masses, const chem::ElementTables& tables) {
  if (HasPrecursorMz(masses.precursorMz)) return masses.precursorMz;
  const bool exact = masses.parentMass != 0;
  const double base = exact ? masses.parentMass : masses.molecularWeight;
  // The electron is taken off only in exact calculation. An element that isn't found adds no atom
  // mass.
  const auto cation = [&tables, exact](std::string_view symbol) {
    const int element = chem::FindElement(symbol);
    const double atom = element < 0 ? 0.0 : tables.at[static_cast<size_t>(element)].exact_wt;
    return exact ? atom - chem::kElectronMass : atom;
  };
  const double proton = exact ? chem::kProtonMass : 1.0;
  switch (state.mode) {
    case kProtonated: return base + proton;
    case kSodiumAdduct: return base + cation("Na");
    case kPotassiumAdduct: return base + cation("K");
    // A molecular weight of 180 gives 181 when protonated, 179 when deprotonated and 180 when
    // neutral.
    default: return state.deprotonated ? base - proton : base;
  }
}

std::string UnchargedPrecursorReason(const IonisationState& state, double precursorMz, std::string_view precursorType) {
  if (!HasPrecursorMz(precursorMz) || state.mode != kNoIonisation || state.deprotonated) return {};
  const std::string why = precursorType.empty() ? "the precursor's ion type is not known"
                                                : "the charge of the " + std::string(precursorType) + " precursor is set to 0";
  return why + ", so formulas are calculated as neutral molecules: choose the ion with the charge button beside Mass "
               "(+ protonated, - deprotonated).";
}

bool ParentIonIsExact(const ParentMasses& masses) { return HasPrecursorMz(masses.precursorMz) || masses.parentMass != 0; }

std::string IonFormulaText(const IonisationState& state, std::string_view formula, std::string_view precursorType) {
  std::string text(formula);
  // A deprotonated ion has this mode too, so its formula comes back without an adduct.
  if (text.empty() || state.mode == kNoIonisation) return text;
  std::string_view adduct = "H";
  if (Contains(precursorType, "+")) {
    for (std::string_view candidate : {"H", "Na", "K"}) {
      if (Contains(precursorType, candidate)) {
        adduct = candidate;
        break;
      }
    }
  }
  return text + "(" + std::string(adduct) + ")";
}

const std::vector<PeakPoint>* FragmentationPoints(const DocSpectrum& s, bool lowResolution) {
  const auto resolutionMatches = [lowResolution](const DocPeakSet& set) { return (set.decimals == 0) == lowResolution; };
  if (!s.secondPoints.empty() && resolutionMatches(s.secondPeaks)) return &s.secondPoints;
  if (!s.firstPoints.empty() && resolutionMatches(s.firstPeaks)) return &s.firstPoints;
  // The second points serve even at the wrong resolution; the first points are not used that way.
  // The pointer refers into the spectrum and is valid only while its sequences stay unchanged.
  if (!s.secondPoints.empty()) return &s.secondPoints;
  return nullptr;
}

int NextFragmentPosition(int current, int count) { return Wrap(current + 1, count); }
int PreviousFragmentPosition(int current, int count) { return Wrap(current - 1, count); }
// A following step forward lands one place before the start: from 4 in a list of 10 back to 2,
// then on to 3.
int RewoundFragmentPosition(int current, int count) { return Wrap(current - 2, count); }

bool KeyStepsForward(bool rightArrow, int sortOrder) { return sortOrder == 0 ? rightArrow : !rightArrow; }

}  // namespace brenzik
