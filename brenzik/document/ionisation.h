#pragma once
// The ionisation of the compound's precursor ion (none, protonated, sodium or potassium
// adduct, or deprotonated), the parent-ion mass and ion formula it gives, the choice of
// peaks a fragmentation run matches, and the stepping through the listed fragments.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brenzik/document/doc_spectrum.h"
#include "common/chem/element_tables.h"

namespace brenzik {

// The nominal mass of the added ion: 0 none, 1 proton, 23 sodium, 39 potassium.
enum IonisationMode : int32_t { kNoIonisation = 0, kProtonated = 1, kSodiumAdduct = 23, kPotassiumAdduct = 39 };

struct IonisationState {
  int32_t mode = kNoIonisation;
  bool deprotonated = false;
  int32_t savedMode = 0;
  bool modeChanged = false;
  bool deprotonationChanged = false;
  // Mode and deprotonation come from the compound's precursor type; the user's own choice
  // (the fragment options, the stored option) is kept aside meanwhile.
  bool fromPrecursorType = false;
  int32_t chosenMode = kNoIonisation;
  bool chosenDeprotonated = false;

  // From a precursor type text such as "[M+Na]+" or "[M-H]-"; a text that names no ion type
  // leaves it to the precursor's polarity ('P' the protonated, 'N' the deprotonated ion).
  // Without either the user's choice is kept: it comes back when the previous compound's
  // type had replaced it, so that one compound's adduct never carries over to the next.
  void ParsePrecursorType(std::string_view type, char polarity = 0);
  // The user chose the ionisation: it no longer belongs to a precursor type.
  void Choose(int32_t newMode, bool newDeprotonated);
};

// Where the parent ion's m/z comes from, best first: the stored precursor m/z (the ion as it
// was measured), the exact neutral parent mass with the exact adduct ion, the nominal
// molecular weight with a nominal adduct.
struct ParentMasses {
  double precursorMz = 0;
  double parentMass = 0;
  uint32_t molecularWeight = 0;
};

// The precursor m/z when one lies in (0, 10000]. From the exact parent mass: a proton (the
// hydrogen atom less an electron) added for a protonated ion and taken away for a
// deprotonated one, a sodium or potassium cation (the atom less an electron) added. From
// the molecular weight: a whole unit added for a proton and taken away for deprotonation,
// the exact mass of sodium or potassium from `tables` added.
double ParentIonMass(const IonisationState& state, const ParentMasses& masses, const chem::ElementTables& tables);
// Whether that m/z carries decimals of its own: a stored precursor or an exact parent mass.
bool ParentIonIsExact(const ParentMasses& masses);

// The polarity of a precursor ion: `ionMode` when it is 'P' or 'N', else the sign of the
// charge its type ends with ("[M+H]+" 'P'); 0 when neither tells.
char PrecursorPolarity(std::string_view precursorType, char ionMode);

// Why no formula fits when a precursor ion (m/z in (0, 10000]) is calculated as a neutral
// molecule: its ion type is not known, or the charge was set to none. Empty when the
// precursor has a charge or there is no precursor.
std::string UnchargedPrecursorReason(const IonisationState& state, double precursorMz, std::string_view precursorType);

// The formula with its adduct, "C6H12O6(K)"; the formula alone without ionisation.
std::string IonFormulaText(const IonisationState& state, std::string_view formula, std::string_view precursorType);

// The points a fragmentation run matches: the first non-empty sequence whose set carries the
// resolution in use (unit masses in low resolution, decimals otherwise), else the unit-mass
// points, else none.
const std::vector<PeakPoint>* FragmentationPoints(const DocSpectrum& s, bool lowResolution);

// List positions for stepping through `count` fragments, wrapping at both ends. Rewinding
// moves back two places.
int NextFragmentPosition(int current, int count);
int PreviousFragmentPosition(int current, int count);
int RewoundFragmentPosition(int current, int count);
// Whether a key steps forward: the right arrow with the first sort order, any other key
// with the other orders.
bool KeyStepsForward(bool rightArrow, int sortOrder);

}  // namespace brenzik
