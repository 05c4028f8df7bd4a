/*
 * Works out which parent mass is offered and which one is in force. RefreshParentMass fills the
 * choice from a compound or a spectrum, CandidateParent and SelectEnabled judge values of that
 * kind, and ApplyParentSource updates the state kept on the receiving side.
 */
#include "brenzik/spectrum_view/parent_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brenzik {
namespace {

std::string Labelled(const char* label, double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%s=%.*f", label, std::clamp(decimals, 0, 8), value);
  return text;
}

}  // namespace

ParentMassChoice RefreshParentMass(bool hasMolecularWeight, double parentIonMass, double highestMz, int decimals) {
  ParentMassChoice c;
  if (hasMolecularWeight) {
    c.molecularParent = parentIonMass;
    // A mass of 5200 fills typedMz with 4000 and, not being below the limit, selects the typed
    // source; exactly 4000 does the same.
    c.typedMz = std::min(parentIonMass, kHighestParentMz);
    c.radioText = Labelled("mw", parentIonMass, decimals);
    c.radioEnabled = true;
    c.source = parentIonMass < kHighestParentMz ? kParentMolecularWeight : kParentTypedMz;
  } else if (highestMz > 0) {
    if (highestMz == 1) highestMz = 10;
    // The parent loses its fraction while the label keeps it: 312.7 gives 312 and "max=312.7" at
    // one decimal.
    c.molecularParent = std::trunc(highestMz);
    c.typedMz = std::min(c.molecularParent, kHighestParentMz);
    c.radioText = Labelled("max", highestMz, decimals);
    c.radioEnabled = true;
    c.source = parentIonMass < kHighestParentMz ? kParentMolecularWeight : kParentTypedMz;
  }
  return c;
}

double CandidateParent(int source, double typedMz, double molecularParent, double pendingParent) {
  switch (source) {
    case kParentTypedMz: return typedMz;
    case kParentMolecularWeight: return molecularParent;
    default: return pendingParent;
  }
}

bool SelectEnabled(int fragmentCount, int source, double typedMz, double molecularParent, double pendingParent) {
  return fragmentCount > 0 && pendingParent > 0 &&
         CandidateParent(source, typedMz, molecularParent, pendingParent) <= kHighestParentMz;
}

bool ApplyParentSource(ParentSourceState& state, int code, double mz) {
  const bool force = (code & kParentForceBit) != 0;
  // The low four bits carry the source, so 0x4001 means kParentMolecularWeight with the force bit.
  state.source = code & 0xF;
  const double before = state.parentMz;
  switch (state.source) {
    case kParentTypedMz:
      state.typedParentMz = state.parentMz = mz;
      break;
    case kParentMolecularWeight:
      state.molecularParentMz = state.parentMz = mz;
      break;
    case kParentMouseClick:
      // The announced mz is ignored for this source.
      state.parentMz = 0;
      break;
    default:
      break;
  }
  return force || state.parentMz != before;
}

}  // namespace brenzik
