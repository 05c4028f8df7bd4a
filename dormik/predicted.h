#pragma once
// The predicted spectrum of a plain aliphatic hydrocarbon.

#include <map>

#include "dormik/generation.h"

namespace dormik {

using Pattern = std::map<int, double>;

bool IsPlainHydrocarbon(const MoleculeGraph& mol);
void ComputePredictedSpectrum(MoleculeGraph& mol, Pattern& total);
void AddIonPattern(const AtomList& atoms, int offset, Pattern& pattern);
void DistributeAlkylSeries(int n, int e, bool first, double x, Pattern& pattern);
void NormalizeTo1000(Pattern& pattern);

}  // namespace dormik
