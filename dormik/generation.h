#pragma once
// Fragment generation over a built molecule: the passes (single-bond cleavages with
// hydrogen transfers, diester displacement, ring cleavages, molecular-ion entries), the
// double-bond isomers, the final passes (secondary losses, unspecified multi-bond pieces)
// and the one operation through which every pass emits a candidate.

#include <vector>

#include "dormik/fragments.h"
#include "dormik/molecule.h"

namespace dormik {

// One collected ion of the predicted spectrum.
struct PredictedIon {
  AtomList atoms;
  int massOffset = 0;
  int score = 0;
};
using PredictedIonList = std::vector<PredictedIon>;

struct Emitter {
  MoleculeGraph& mol;
  FragmentationEngine* engine = nullptr;
  PredictedIonList* collector = nullptr;
};

bool EmitFragment(const Emitter& out, const FragmentCandidate& c);
bool EmitUnspecifiedFragment(const Emitter& out, MolBond* b1, MolBond* b2, MolBond* b3, const AtomList& atoms,
                             int hydrogenShift);

void GenerateFragments(const Emitter& out);
void GenerateParentIons(const Emitter& out);
MolBond* FindMigrationTargets(MoleculeGraph& mol, BondList& out);
bool ShiftDoubleBond(MoleculeGraph& mol, MolBond* current, MolBond* next);
void RunFinalPasses(MoleculeGraph& mol, FragmentationEngine& engine);
// The whole generation of a built molecule into the engine: the molecule, its double-bond
// isomers (bond orders and hydrogens restored afterwards), the final passes.
void GenerateAll(MoleculeGraph& mol, FragmentationEngine& engine);
// What GenerateFromDrawing listed.
enum class DrawingFragments { kNone, kParentOnly, kAll };
// Builds `mol` from a drawing and generates into the engine what it allows: every fragment
// of a molecule, only the parent ions of whole atoms that make no single molecule (several
// components, no bonds), and nothing when an atom could not be read (the engine stays
// empty).
DrawingFragments GenerateFromDrawing(const StructureRecord& record, int ionisationOffset, MoleculeGraph& mol,
                                     FragmentationEngine& engine);

// The passes.
void CleaveSingleBonds(const Emitter& out);
void CleaveRingBondPairs(const Emitter& out);
void DisplaceDiesters(const Emitter& out);
void CleaveChainPairs(const Emitter& out);
void CleaveRingPairs(const Emitter& out);

// Pass helpers.
bool FindMethylShiftBonds(const MolBond& bond, MolBond*& first, MolBond*& second);
int LeavingSmallGroup(const MolBond& b, const MolAtom& m);
bool HasTransferableHydrogen(const MolBond& b, const MolAtom& m);
bool HasDoubleBond(const AtomList& atoms);
void FindRingPartners(MolBond& b, BondList& distanceOne, BondList& distanceTwo);

}  // namespace dormik
