#pragma once
// Runs the generation the way the Fragmentation export does, on the library's internals,
// and finds fragments in the resulting list.

#include <string>
#include <vector>

#include "common/structure_record.h"
#include "dormik/fragments.h"
#include "dormik/generation.h"

namespace dormik_test {

struct FragmentRun {
  dormik::FragmentationEngine engine;
  dormik::DrawingFragments listed = dormik::DrawingFragments::kNone;
  bool built = false;  // the drawing is one molecule
  int molecularIonMass = 0;
};

// Generation, exact masses and (with peaks) isotope companions; the list sorted by mass.
void Fragment(FragmentRun& run, const StructureRecord& record, int offset = 0,
              const std::vector<DormikPeakPoint>& peaks = {});

// The fragments with this formula and mechanism (any mechanism when -1).
std::vector<const dormik::FragmentIon*> Find(const FragmentRun& run, const std::string& formula, int mechanism = -1);

}  // namespace dormik_test
