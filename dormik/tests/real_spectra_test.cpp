// Dormik on public EI spectra: structures and spectra of the MassBank SD file.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dormik/fragments.h"
#include "dormik/tests/run_fragmentation.h"
#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"
#include "common/chem/isotope_pattern.h"

namespace {

struct Compound {
  std::string name;
  std::string formula;
  StructureRecord structure;
  std::vector<DormikPeakPoint> peaks;  // nominal m/z, ascending
};

// The first `count` items of ei.sdf that carry a structure.
const std::vector<Compound>& Compounds(const std::filesystem::path& file, size_t count) {
  static std::vector<Compound> list;
  if (!list.empty()) return list;
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(file, &error);
  if (!reader) return list;
  formats::ImportedSpectrum s;
  while (list.size() < count && reader->Next(s)) {
    if (!s.problem.empty() || !s.structure) continue;
    std::map<int, double> merged;
    for (const auto& p : s.peaks) {
      double& a = merged[static_cast<int>(p.mz + 0.5)];
      a = std::max(a, p.abundance);
    }
    Compound c{s.name, s.formula, *s.structure, {}};
    for (const auto& [mz, a] : merged) c.peaks.push_back({static_cast<double>(mz), a});
    list.push_back(std::move(c));
  }
  return list;
}

// Share of the intensity of the peaks of at least 5% of the base peak that have a
// fragment at their m/z.
double ExplainedShare(const dormik_test::FragmentRun& run, const std::vector<DormikPeakPoint>& peaks) {
  std::set<int> masses;
  for (const auto& f : run.engine.fragments) masses.insert(f.nominalMass);
  double base = 0, total = 0, explained = 0;
  for (const auto& p : peaks) base = std::max(base, p.abundance);
  for (const auto& p : peaks) {
    if (p.abundance < 0.05 * base) continue;
    total += p.abundance;
    if (masses.count(static_cast<int>(p.mz))) explained += p.abundance;
  }
  return total > 0 ? explained / total : 0;
}

TEST(RealSpectra, MostIntensityOfTheFirst1000CompoundsIsExplained) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const auto& all = Compounds(sdf, 2800);
  ASSERT_GT(all.size(), 2700u);
  const std::vector<Compound> compounds(all.begin(), all.begin() + 1000);
  double sum = 0;
  int refused = 0;
  for (const Compound& c : compounds) {
    dormik_test::FragmentRun run;
    dormik_test::Fragment(run, c.structure, 0, c.peaks);
    if (!run.built) ++refused;
    if (run.listed != dormik::DrawingFragments::kNone) {
      ASSERT_FALSE(run.engine.fragments.empty()) << c.name << ": at least the parent";
    }
    ASSERT_FALSE(run.engine.limitReached) << c.name;
    sum += ExplainedShare(run, c.peaks);
  }
  // Measured 80% over these compounds (bench/README.md); a fault in any pass drops it.
  EXPECT_GT(sum / static_cast<double>(compounds.size()), 0.77);
  EXPECT_LT(refused, 25);
}

TEST(RealSpectra, KnownFragmentsOfRecordedCompounds) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const auto& compounds = Compounds(sdf, 2800);
  struct Expected {
    const char* name;
    const char* formula;
    int mass;
    int mechanism;
  };
  const Expected expected[] = {
      {"2-HEXANONE", "C2H3O", 43, dormik::kDissociation},
      {"2-HEXANONE", "C3H6O", 58, dormik::kGammaShift},
      {"2-HEXANONE", "C5H9O", 85, dormik::kDissociation},
      {"CYCLOHEXENE", "C4H6", 54, dormik::kOneTwoDissociation},
      // This record draws the ring with a single bond between the two ester carbons, so the
      // displacement to 149 (which needs that bond double or aromatic) does not apply; the
      // loss of ethoxy does.
      {"DIETHYL PHTHALATE", "C10H9O3", 177, dormik::kDissociation},
  };
  for (const Expected& e : expected) {
    const auto it = std::find_if(compounds.begin(), compounds.end(), [&e](const Compound& c) { return c.name == e.name; });
    ASSERT_NE(it, compounds.end()) << e.name;
    dormik_test::FragmentRun run;
    dormik_test::Fragment(run, it->structure, 0, it->peaks);
    ASSERT_TRUE(run.built) << e.name;
    const auto found = dormik_test::Find(run, e.formula, e.mechanism);
    ASSERT_FALSE(found.empty()) << e.name << " " << e.formula;
    EXPECT_EQ(found[0]->nominalMass, e.mass);
    // These are strong peaks of the recorded spectra.
    EXPECT_GT(dormik::PeakAbundanceAt(e.mass, {it->peaks.data(), 0, 0, static_cast<int32_t>(it->peaks.size()), 0}), 0)
        << e.name << " " << e.mass;
  }
}

// Each fragment of a compound is a part of it (plus the hydrogens a rearrangement moves):
// its formula's nominal mass is the listed mass less the isotope offset, and it has no more
// atoms of any element but hydrogen than the record's formula. Deuterated compounds of the
// file, whose drawings label D, once listed a parent ion made of carbons only.
TEST(RealSpectra, EveryFragmentIsAPartOfItsCompound) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const auto& compounds = Compounds(sdf, 2800);
  const chem::ElementTables& tables = chem::BuiltInElementTables();
  int unreadable = 0;
  for (const Compound& c : compounds) {
    chem::FormulaItem whole[chem::kFormulaItemCapacity + 1];
    int32_t status = 0;
    if (chem::FormulaMasses(tables, c.formula, whole, chem::kFormulaItemCapacity, status, nullptr) == 0) continue;
    dormik_test::FragmentRun run;
    dormik_test::Fragment(run, c.structure, 0, c.peaks);
    unreadable += run.listed == dormik::DrawingFragments::kNone;
    for (const auto& f : run.engine.fragments) {
      chem::FormulaItem part[chem::kFormulaItemCapacity + 1];
      chem::FormulaMassResult masses;
      ASSERT_GT(chem::FormulaMasses(tables, f.formula, part, chem::kFormulaItemCapacity, status, &masses), 0)
          << c.name << ": " << f.formula;
      EXPECT_EQ(masses.nominalMass + f.isotopeOffset, f.nominalMass) << c.name << ": " << f.formula;
      for (int i = 0; part[i].symbol[0] != '\0'; ++i) {
        if (part[i].element == static_cast<uint8_t>(chem::FindElement("H"))) continue;
        int have = 0;
        for (int j = 0; whole[j].symbol[0] != '\0'; ++j) have += whole[j].element == part[i].element ? whole[j].count : 0;
        ASSERT_LE(part[i].count, have) << c.name << " (" << c.formula << "): " << f.formula;
      }
    }
  }
  EXPECT_GT(unreadable, 10) << "the file's deuterated compounds are among those checked";
}

}  // namespace
