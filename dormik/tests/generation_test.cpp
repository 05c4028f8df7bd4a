#include <gtest/gtest.h>

#include <algorithm>

#include "dormik/generation.h"
#include "dormik/tests/run_fragmentation.h"
#include "dormik/tests/test_molecules.h"

namespace {

using dormik_test::Drawing;
using dormik_test::Find;
using dormik_test::Fragment;
using dormik_test::FragmentRun;

// CH3-CO-CH2-CH2-CH2-CH3
StructureRecord Hexanone() { return Drawing("C C O C C C C", "1-2 2=3 2-4 4-5 5-6 6-7"); }

const dormik::FragmentIon* Best(const std::vector<const dormik::FragmentIon*>& list) {
  const dormik::FragmentIon* best = nullptr;
  for (const auto* f : list)
    if (best == nullptr || f->score > best->score) best = f;
  return best;
}

TEST(Generation, HexanoneListsAlphaCleavagesMcLaffertyAndParents) {
  FragmentRun run;
  Fragment(run, Hexanone());
  ASSERT_TRUE(run.built);
  EXPECT_EQ(run.molecularIonMass, 100);
  struct Expected {
    const char* formula;
    int mass;
    int mechanism;
  };
  for (const Expected& e : {Expected{"C2H3O", 43, dormik::kDissociation}, Expected{"C4H9", 57, dormik::kDissociation},
                            Expected{"C5H9O", 85, dormik::kDissociation}, Expected{"C3H6O", 58, dormik::kGammaShift},
                            Expected{"C6H11O", 99, dormik::kHLossDissociation}, Expected{"C6H12O", 100, dormik::kParent}}) {
    const auto found = Find(run, e.formula, e.mechanism);
    ASSERT_FALSE(found.empty()) << e.formula;
    EXPECT_EQ(found[0]->nominalMass, e.mass) << e.formula;
  }
  const auto mcLafferty = Find(run, "C3H6O", dormik::kGammaShift);
  EXPECT_EQ(Best(mcLafferty)->score, 95);
  EXPECT_EQ(Best(mcLafferty)->hydrogenShift, 1);
  // The acylium ion scores higher than the alkyl ion of the same cleavage.
  EXPECT_GT(Best(Find(run, "C2H3O", dormik::kDissociation))->score, Best(Find(run, "C4H9", dormik::kDissociation))->score);
  for (const auto& f : run.engine.fragments) EXPECT_GT(f.packedMass, 0u) << f.formula;
}

}  // namespace
