#pragma once
// Whether a spectrum carries a structure: a spectrum without one holds the shared empty
// molecule, or none at all.

#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

inline bool HasStructure(const SpectrumRef& spectrum) {
  const Molecule* molecule = spectrum->Structure.operator->();
  return molecule != nullptr && !molecule->empty();
}

}  // namespace tolvan
