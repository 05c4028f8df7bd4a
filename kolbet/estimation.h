#pragma once
// The retention index of a compound estimated by group contributions: the typed molecule is
// cut into 86 retention groups, each adds a fixed increment, and the class of the compound
// names the confidence interval. Molecules rich in silicon or fluorine, or with dense ring
// systems, are flagged as of low reliability.

#include <array>
#include <cstdint>
#include <string>

namespace kolbet {

struct InputMolecule;
struct ConnectionTable;

inline constexpr int kGroupRows = 86;

struct Estimate {
  double estimate = 0;
  double interval = 0;     // half-width of the 50 % confidence interval
  const char* className = nullptr;
};

// The group counts of a typed table; false when some atom matches no group (the first such
// atom in `unassigned` when given).
bool CountGroups(const ConnectionTable& typed, std::array<uint8_t, kGroupRows>& counts, int* unassigned = nullptr);

// The estimate of a molecule; false when the molecule cannot be estimated (see the causes in
// the pipeline: disconnected or empty, fewer than 2 carbons, an element outside H C N O F Si
// P S Cl Br I, too many rings, an atom no group matches, a sum not above 0).
bool EstimateRetentionIndex(const InputMolecule& mol, Estimate& result);

}  // namespace kolbet
