// The exported C functions. Every export checks its arguments, works on the one global
// engine, and lets no exception out: a failure (memory exhaustion included) empties the
// engine and returns 0.

#include <cstring>
#include <new>

#include "common/structure_record.h"
#include "dormik/dormik.h"
#include "dormik/fragments.h"
#include "dormik/generation.h"
#include "dormik/molecule.h"
#include "dormik/predicted.h"

namespace {

using namespace dormik;

// Built on first use and then shared by every export that needs it, which is how FragmentForIndex
// can describe a list that an earlier Fragmentation call left here.
FragmentationEngine& Engine() {
  static FragmentationEngine engine;
  return engine;
}

// The tables and the engine exist before the first call.
[[maybe_unused]] const bool kLoaded = [] {
  FormulaElementOrder();
  IsRuleAtomType(kTypeCs);
  Engine();
  return true;
}();

// The fields go in by position. Both tolerances are doubles, so swapping them would still compile
// and change the matching.
PeakBlockView ViewOf(const DormikPeakBlock& b) {
  return PeakBlockView{b.peaks, b.ppmTolerance, b.absoluteTolerance, b.peakCount, b.decimals};
}

// A null buffer is refused even at size 0; a non-null one of size 0 is accepted and receives no
// text.
bool TextBufferUsable(const char* buffer, int32_t size) { return buffer != nullptr && size >= 0; }

int32_t RunFragmentation(const FragmentationRequest& request, FragmentationResult& result) {
  FragmentationEngine& engine = Engine();
  // Emptied before anything can fail, so a drawing that yields no fragments doesn't leave the
  // previous structure's list behind.
  engine.Clear();
  MoleculeGraph mol;
  if (GenerateFromDrawing(*request.structure, request.ionisationOffset, mol, engine) == DrawingFragments::kNone) return 0;
  // Atoms summing to 78 with an ionisationOffset of 23 give 101. The field stays unwritten when
  // generation yields nothing.
  result.molecularIonMass = SumNominalMass(mol.AtomRefs()) + request.ionisationOffset;
  const PeakBlockView block = ViewOf(request.peakBlock);
  engine.BuildIsotopeCache(0.01, request.chargeSign, request.peakBlock.decimals == 0);
  engine.MatchIsotopePeaks(block);
  if (request.sortByFormula != 0) {
    engine.SortByMassAndFormula();
  } else {
    engine.SortByMass();
  }
  if (result.formulaComparison != nullptr) {
    std::string formula;
    FormulaOfAtoms(mol.AtomRefs(), formula, 0, 0, 0);
    // The order is by bytes, not by mass: "C10H8" against "C6H6" gives -1 because '1' sorts before
    // '6'. A null expected formula counts as empty, so it gives -1 against any non-empty one.
    const int c = std::strcmp(request.formula != nullptr ? request.formula : "", formula.c_str());
    *result.formulaComparison = c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return engine.WriteRecords(block, request.computeRates != 0, result.records, result.capacity);
}

}  // namespace

extern "C" {

int32_t Fragmentation(const FragmentationRequest* request, FragmentationResult* result) {
  // These refusals come before the engine is cleared, so a rejected call leaves the earlier list
  // available.
  if (request == nullptr || result == nullptr || request->structure == nullptr) return 0;
  if (result->capacity < 0 || (result->records == nullptr && result->capacity > 0)) return 0;
  const DormikPeakBlock& peaks = request->peakBlock;
  if (peaks.peakCount < 0 || (peaks.peaks == nullptr && peaks.peakCount > 0)) return 0;
  try {
    return RunFragmentation(*request, *result);
  } catch (...) {
    // The exception may have come halfway through generation or sorting; clearing keeps
    // FragmentForIndex from describing a partial list.
    Engine().Clear();
    return 0;
  }
}

int32_t FragmentForIndex(int32_t index, FragmentDetail* detail) {
  if (detail == nullptr || detail->highlightPoints == nullptr || !TextBufferUsable(detail->formula, detail->formulaSize) ||
      !TextBufferUsable(detail->mechanism, detail->mechanismSize) ||
      !TextBufferUsable(detail->neutral, detail->neutralSize) ||
      !TextBufferUsable(detail->cleavedBonds, detail->cleavedBondsSize))
    return 0;
  // Zeroed in full before the lookup, so an index that can't be described leaves empty texts
  // rather than those of the previous fragment.
  std::memset(detail->formula, 0, static_cast<size_t>(detail->formulaSize));
  std::memset(detail->mechanism, 0, static_cast<size_t>(detail->mechanismSize));
  std::memset(detail->neutral, 0, static_cast<size_t>(detail->neutralSize));
  std::memset(detail->cleavedBonds, 0, static_cast<size_t>(detail->cleavedBondsSize));
  try {
    return Engine().DescribeFragment(index, *detail) ? 1 : 0;
  } catch (...) {
    Engine().Clear();
    return 0;
  }
}

int32_t GetStruInfo(const StructureRecord* structure, int32_t* counts) {
  if (structure == nullptr || counts == nullptr) return 0;
  try {
    // A local graph with offset 0 keeps this query apart from the shared engine, so the current
    // fragment list survives it.
    MoleculeGraph mol;
    if (!mol.Build(*structure, 0)) return 0;
    mol.FillStructureInfo(counts);
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t CalcSpec(const StructureRecord* structure, int32_t* values, int32_t length) {
  if (structure == nullptr || values == nullptr || length < 0) return 0;
  try {
    MoleculeGraph mol;
    if (!mol.Build(*structure, 0) || !IsPlainHydrocarbon(mol)) return 0;
    Pattern total;
    ComputePredictedSpectrum(mol, total);
    // The pattern holds only some masses, so the rest must already be zero. Values outside 0 to
    // length-1 are dropped, and intensities round to the nearest integer: 41.5 becomes 42, 41.4
    // becomes 41.
    std::memset(values, 0, sizeof(int32_t) * static_cast<size_t>(length));
    for (const auto& [mz, intensity] : total)
      if (mz >= 0 && mz < length) values[mz] = static_cast<int32_t>(intensity + 0.5);
    return 1;
  } catch (...) {
    return 0;
  }
}

const char* ElTypeAsString(int32_t type) { return LookupTypeName(type, false); }

const char* GrTypeAsString(int32_t type) { return LookupTypeName(type, true); }

int32_t FragmentationLimitReached(void) { return Engine().limitReached ? 1 : 0; }

}  // extern "C"
