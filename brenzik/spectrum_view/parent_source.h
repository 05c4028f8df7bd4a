#pragma once
// Where the parent mass of the loss pairs comes from: a typed m/z, the compound's molecular
// weight (or the spectrum's highest m/z), or a mouse click. The "Selected m/z" pane chooses
// it and announces (source, m/z); the spectrum pane keeps the announced values and makes the
// parent pending whenever the parent in force changes, so that every click then picks a
// fragment of it. No Qt.

#include <string>

namespace brenzik {

enum ParentSource : int { kParentTypedMz = 0, kParentMolecularWeight = 1, kParentMouseClick = 2 };
// Or'ed into an announced source: the spectrum pane sets the parent again even when unchanged.
inline constexpr int kParentForceBit = 0x4000;
inline constexpr double kHighestParentMz = 4000;

// What the pane shows after a new compound.
struct ParentMassChoice {
  double molecularParent = -1;  // -1: none
  double typedMz = 1;
  std::string radioText = "mw=???";
  bool radioEnabled = false;
  int source = kParentMouseClick;
};

// From the compound's molecular weight when it has one (its parent ion mass), else from the
// highest m/z of the loaded spectrum (1 counts as 10), else nothing: the mouse picks.
ParentMassChoice RefreshParentMass(bool hasMolecularWeight, double parentIonMass, double highestMz, int decimals);

// The parent the pane offers for `source`: the typed m/z, the molecular parent, or the
// pending parent of the spectrum pane.
double CandidateParent(int source, double typedMz, double molecularParent, double pendingParent);

// "Select" links the greatest peaks below a pending parent: a positive count, a pending
// parent, and a candidate parent of at most 4000.
bool SelectEnabled(int fragmentCount, int source, double typedMz, double molecularParent, double pendingParent);

// The spectrum pane's side: the values each source announced and the parent in force (0
// while the mouse picks it).
struct ParentSourceState {
  int source = kParentMolecularWeight;
  double molecularParentMz = 9999;
  double typedParentMz = 9999;
  double parentMz = 9999;
};

// Takes an announcement (`code` may carry the force bit); true when the parent must be set
// again: it changed, or the force bit was given.
bool ApplyParentSource(ParentSourceState& state, int code, double mz);

}  // namespace brenzik
