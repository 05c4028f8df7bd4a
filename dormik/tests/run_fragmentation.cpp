/*
 * Takes a drawing through fragment generation, isotope matching and sorting, and looks up
 * fragments in the result. Find returns pointers into the run's own list, so they hold only until
 * that run is filled again or destroyed.
 */
#include "dormik/tests/run_fragmentation.h"

#include "dormik/generation.h"

namespace dormik_test {

void Fragment(FragmentRun& run, const StructureRecord& record, int offset, const std::vector<DormikPeakPoint>& peaks) {
  run.engine.Clear();
  dormik::MoleculeGraph mol;
  run.listed = dormik::GenerateFromDrawing(record, offset, mol, run.engine);
  run.built = run.listed == dormik::DrawingFragments::kAll;
  run.molecularIonMass = dormik::SumNominalMass(mol.AtomRefs()) + offset;
  // The view borrows the caller's peaks; an empty vector gives a count of 0.
  const dormik::PeakBlockView block{peaks.data(), 0, 0, static_cast<int32_t>(peaks.size()), 0};
  run.engine.BuildIsotopeCache(0.01, 0, true);
  run.engine.MatchIsotopePeaks(block);
  run.engine.SortByMass();
}

std::vector<const dormik::FragmentIon*> Find(const FragmentRun& run, const std::string& formula, int mechanism) {
  std::vector<const dormik::FragmentIon*> out;
  for (const auto& f : run.engine.fragments)
    if (f.formula == formula && (mechanism < 0 || f.mechanism == mechanism)) out.push_back(&f);
  return out;
}

}  // namespace dormik_test
