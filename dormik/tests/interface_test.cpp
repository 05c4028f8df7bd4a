// The library as the interpreter uses it: loaded with dlopen, its C functions bound by name.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/packed_mass.h"
#include "dormik/dormik.h"
#include "dormik/fragments.h"
#include "dormik/predicted.h"
#include "dormik/tests/test_molecules.h"
#include "platform/testing/test_support.h"

namespace {

using dormik_test::Drawing;
using dormik_test::Hexanone;

// The pointer types come from the declarations in dormik.h through decltype, whose operand is not
// evaluated, so naming a function here asks nothing of the linker. A changed signature in the
// header therefore changes these types too, and calls that no longer fit fail to compile. The
// loaded binary itself is not checked against them: dlsym knows names, not signatures.
struct Library {
  void* handle = nullptr;
  decltype(&Fragmentation) fragmentation = nullptr;
  decltype(&FragmentForIndex) fragmentForIndex = nullptr;
  decltype(&GetStruInfo) getStruInfo = nullptr;
  decltype(&CalcSpec) calcSpec = nullptr;
  decltype(&ElTypeAsString) elType = nullptr;
  decltype(&GrTypeAsString) grType = nullptr;
  decltype(&FragmentationLimitReached) limitReached = nullptr;

  // RTLD_NOW resolves the undefined functions at load, so a missing dependency shows up here as a
  // null handle and not in the middle of a test. RTLD_LOCAL keeps the library's symbols from being
  // offered to libraries loaded later. On failure the constructor just returns with every pointer
  // null, because gtest's ASSERT macros cannot be used in a constructor; SetUp reports it.
  Library() {
    handle = dlopen(DORMIK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    // dlsym takes the plain name, so these lookups depend on the functions having C linkage. A
    // name that is not found gives null, which SetUp turns into a failure.
    fragmentation = reinterpret_cast<decltype(fragmentation)>(dlsym(handle, "Fragmentation"));
    fragmentForIndex = reinterpret_cast<decltype(fragmentForIndex)>(dlsym(handle, "FragmentForIndex"));
    getStruInfo = reinterpret_cast<decltype(getStruInfo)>(dlsym(handle, "GetStruInfo"));
    calcSpec = reinterpret_cast<decltype(calcSpec)>(dlsym(handle, "CalcSpec"));
    elType = reinterpret_cast<decltype(elType)>(dlsym(handle, "ElTypeAsString"));
    grType = reinterpret_cast<decltype(grType)>(dlsym(handle, "GrTypeAsString"));
    limitReached = reinterpret_cast<decltype(limitReached)>(dlsym(handle, "FragmentationLimitReached"));
  }
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
};

// The static is built on the first call and shared by the tests of the process, so the library is
// loaded once. What it remembers between calls, above all the last fragment list, carries over
// from one test to the next; a test that reads details must do its own run first.
Library& Lib() {
  static Library lib;
  return lib;
}

// Owns the buffers that a FragmentDetail only points to. The addresses are taken in the
// constructor, so a copied Detail would still point into the one it was copied from; make a fresh
// one where separate buffers are needed. The sizes given to d repeat the array lengths and must
// change with them.
struct Detail {
  // The constant counts bytes while the vector counts 32-bit integers, hence the division by four.
  std::vector<int32_t> points = std::vector<int32_t>(DORMIK_HIGHLIGHT_BYTES / 4);
  char formula[256], mechanism[256], neutral[256], cleaved[512];
  FragmentDetail d{};
  Detail() {
    d.highlightPoints = points.data();
    d.formula = formula;
    d.formulaSize = 256;
    d.mechanism = mechanism;
    d.mechanismSize = 256;
    d.neutral = neutral;
    d.neutralSize = 256;
    d.cleavedBonds = cleaved;
    d.cleavedBondsSize = 512;
    // A visible filler, so that text or zeros found in the formula later must have been written by
    // the library.
    std::memset(formula, 'x', sizeof formula);
  }
};

class DormikLibrary : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, which is why the tests can call
  // through the pointers without checking them again.
  void SetUp() override {
    ASSERT_NE(Lib().handle, nullptr) << dlerror();
    ASSERT_NE(Lib().fragmentation, nullptr);
    ASSERT_NE(Lib().fragmentForIndex, nullptr);
    ASSERT_NE(Lib().getStruInfo, nullptr);
    ASSERT_NE(Lib().calcSpec, nullptr);
    ASSERT_NE(Lib().elType, nullptr);
    ASSERT_NE(Lib().grType, nullptr);
    ASSERT_NE(Lib().limitReached, nullptr);
  }

  // Zeroed structs leave out what a caller does not set: no formula and no rates. The capacity -2
  // stands for "the size of records", which leaves 0 free to be passed as a real capacity. The
  // return value is the number of records listed, at most the capacity, so a caller may index
  // records up to it.
  int Run(const StructureRecord& s, std::vector<FragmentRecord>& records, const std::vector<DormikPeakPoint>& peaks = {},
          int capacity = -2, int32_t* mass = nullptr) {
    FragmentationRequest req{};
    req.structure = &s;
    // An empty list is sent as a null pointer with count 0, the form for "no peaks"; a null
    // pointer with a positive count is refused.
    req.peakBlock.peaks = peaks.empty() ? nullptr : peaks.data();
    req.peakBlock.peakCount = static_cast<int32_t>(peaks.size());
    FragmentationResult res{};
    res.records = records.data();
    res.capacity = capacity == -2 ? static_cast<int32_t>(records.size()) : capacity;
    const int n = Lib().fragmentation(&req, &res);
    if (mass != nullptr) *mass = res.molecularIonMass;
    return n;
  }
};

TEST_F(DormikLibrary, ExportsOnlyTheCInterface) {
  // The mangled form spells out the namespace, class and parameter types. If Build's signature
  // changes, this string has to follow, since a lookup of an outdated name gives null whether or
  // not the method is exported.
  EXPECT_EQ(dlsym(Lib().handle, "_ZN6dormik13MoleculeGraph5BuildERK15StructureRecordi"), nullptr);
  EXPECT_EQ(dlsym(Lib().handle, "_ZN4chem21BuiltInElementTablesEv"), nullptr);
}

TEST_F(DormikLibrary, LinksNoQtLibrary) {
  // The path is joined to the command by literal concatenation, so the macro must expand to a
  // string literal.
  FILE* pipe = popen("ldd " DORMIK_LIBRARY_PATH, "r");
  ASSERT_NE(pipe, nullptr);
  std::string deps;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) deps += line;
  EXPECT_EQ(pclose(pipe), 0);
  // Shows that ldd really listed dependencies; without it an empty answer would also satisfy the
  // search for Qt below.
  EXPECT_NE(deps.find("libc.so"), std::string::npos) << deps;
  EXPECT_EQ(deps.find("libQt"), std::string::npos) << deps;
}

// Runs 2-hexanone, C6H12O, whose nominal mass is 72 + 12 + 16 = 100, and checks the records
// against each other before asking for the details by index. The later parts rerun the same
// structure, so n from the first run remains the length of the full list.
TEST_F(DormikLibrary, FragmentsRecordsAndDetails) {
  std::vector<FragmentRecord> records(120000);
  int32_t mass = 0;
  const int n = Run(Hexanone(), records, {}, -2, &mass);
  ASSERT_GT(n, 6);
  EXPECT_EQ(mass, 100);
  EXPECT_EQ(Lib().limitReached(), 0);
  bool has43 = false, has58 = false;
  for (int i = 0; i < n; ++i) {
    const FragmentRecord& r = records[static_cast<size_t>(i)];
    if (i > 0) {
      EXPECT_LE(records[static_cast<size_t>(i) - 1].nominalMass, r.nominalMass) << "sorted by mass";
    }
    // With no peaks there are no abundances to rank by, so both ranks must agree. Ranks count from
    // 0, which makes n - 1 the largest.
    EXPECT_EQ(r.generalRank, r.abundanceRank) << "no peaks";
    EXPECT_GE(r.generalRank, 0);
    EXPECT_LT(r.generalRank, n);
    // -1 marks a rate that was not computed, as opposed to a computed rate of 0; Run leaves
    // computeRates at 0.
    EXPECT_EQ(r.formationRate, -1);
    EXPECT_EQ(r.isotopePercent, 0);
    if (r.nominalMass == 43 && r.mechanism == 2) has43 = true;
    // The fragment left after a hydrogen shift and cleavage: C3H6O weighs 36 + 6 + 16 = 58, and
    // the neutral C3H6 weighs 42, which together make the 100 of the molecule.
    if (r.nominalMass == 58 && r.mechanism == 6 && r.score == 95) has58 = true;
  }
  EXPECT_TRUE(has43);
  EXPECT_TRUE(has58);
  Detail detail;
  for (int i = 0; i < n; ++i) {
    // The index counts in the same order as the records, so record i and detail i describe the
    // same fragment. The comparison of texts below relies on this.
    ASSERT_EQ(Lib().fragmentForIndex(i, &detail.d), 1);
    if (records[static_cast<size_t>(i)].nominalMass == 58 && records[static_cast<size_t>(i)].mechanism == 6) {
      EXPECT_STREQ(detail.formula, "C3H6O");
      EXPECT_STREQ(detail.mechanism, "g-shift/diss");
      EXPECT_STREQ(detail.neutral, "C3H6");
      EXPECT_EQ(detail.d.hydrogenShift, 1);
      EXPECT_EQ(detail.cleaved[std::strlen(detail.cleaved) - 1], ';');
    }
  }
  // Outside the list: 0, and the texts zero-filled.
  for (int index : {-1, n}) {
    // Refilled on each pass, since the zeros left by index -1 would otherwise make the check for
    // index n succeed by themselves. Looking at bytes 0 and 255 tells a zero-filled buffer from
    // one that only got a terminator.
    std::memset(detail.formula, 'x', sizeof detail.formula);
    EXPECT_EQ(Lib().fragmentForIndex(index, &detail.d), 0);
    EXPECT_EQ(detail.formula[0], '\0');
    EXPECT_EQ(detail.formula[255], '\0');
  }
  // A small buffer: the records stop at the capacity, the list stays whole.
  std::vector<FragmentRecord> few(3);
  EXPECT_EQ(Run(Hexanone(), few), 3);
  // Only three records were returned, but the detail of the last fragment is still there: the
  // capacity limits the copy and not the list that FragmentForIndex reads.
  EXPECT_EQ(Lib().fragmentForIndex(n - 1, &detail.d), 1);
  EXPECT_EQ(Run(Hexanone(), few, {}, 0), 0);
  EXPECT_EQ(Lib().fragmentForIndex(n - 1, &detail.d), 1) << "capacity 0 still builds the list";
}

// The full word needs 13 bytes with its terminator. Told of 12, the library must write 11
// characters and the terminator, leaving the thirteenth byte, which holds '#', untouched.
TEST_F(DormikLibrary, TextsAreCutToTheirBuffers) {
  std::vector<FragmentRecord> records(1000);
  const int n = Run(Hexanone(), records);
  Detail detail;
  char small[13];
  detail.d.mechanism = small;
  detail.d.mechanismSize = 12;  // "dissociation" has 12 characters
  small[12] = '#';
  bool seen = false;
  for (int i = 0; i < n; ++i) {
    // The first record of mechanism 2 is enough, as its text is the long word the buffer is meant
    // to cut. The flag makes the test fail if no such record turns up.
    if (records[static_cast<size_t>(i)].mechanism != 2) continue;
    ASSERT_EQ(Lib().fragmentForIndex(i, &detail.d), 1);
    EXPECT_STREQ(small, "dissociatio");
    EXPECT_EQ(small[12], '#');
    seen = true;
    break;
  }
  EXPECT_TRUE(seen);
  // The pointer stays valid and only the size becomes 0. The call must succeed without writing
  // even a terminator; a negative size, by contrast, is refused.
  detail.d.mechanismSize = 0;
  EXPECT_EQ(Lib().fragmentForIndex(0, &detail.d), 1) << "a zero-size buffer gets nothing";
  EXPECT_EQ(small[12], '#');
}

// Each refused request differs from a good one in a single argument or field, so the 0 can be
// traced to that one cause. The good run at the start provides the list that must survive the
// refusals.
TEST_F(DormikLibrary, RefusesNullAndNegativeArgumentsAndKeepsTheLastList) {
  std::vector<FragmentRecord> records(1000);
  const int n = Run(Hexanone(), records);
  ASSERT_GT(n, 0);
  const StructureRecord s = Hexanone();
  FragmentationRequest req{};
  req.structure = &s;
  FragmentationResult res{};
  res.records = records.data();
  res.capacity = 1000;
  EXPECT_EQ(Lib().fragmentation(nullptr, &res), 0);
  EXPECT_EQ(Lib().fragmentation(&req, nullptr), 0);
  FragmentationRequest noStructure = req;
  noStructure.structure = nullptr;
  EXPECT_EQ(Lib().fragmentation(&noStructure, &res), 0);
  FragmentationResult negative = res;
  negative.capacity = -1;
  EXPECT_EQ(Lib().fragmentation(&req, &negative), 0);
  FragmentationResult noBuffer = res;
  noBuffer.records = nullptr;
  EXPECT_EQ(Lib().fragmentation(&req, &noBuffer), 0);
  FragmentationRequest badPeaks = req;
  // req has a null peak pointer from its zero initialisation, so setting the count alone is enough
  // to make the block contradictory.
  badPeaks.peakBlock.peakCount = 3;  // with no peak array
  EXPECT_EQ(Lib().fragmentation(&badPeaks, &res), 0);
  badPeaks.peakBlock.peakCount = -1;
  EXPECT_EQ(Lib().fragmentation(&badPeaks, &res), 0);
  Detail detail;
  EXPECT_EQ(Lib().fragmentForIndex(n - 1, &detail.d), 1) << "the refused calls left the list alone";

  EXPECT_EQ(Lib().fragmentForIndex(0, nullptr), 0);
  // A new Detail per pass keeps one broken member from hiding the next. In cases 1 to 3 the size
  // stays at 256, so it is a null text buffer with room claimed that is refused; case 4 has a good
  // pointer and a negative size.
  for (int which = 0; which < 5; ++which) {
    Detail broken;
    switch (which) {
      case 0:
        broken.d.highlightPoints = nullptr;
        break;
      case 1: broken.d.formula = nullptr; break;
      case 2: broken.d.mechanism = nullptr; break;
      case 3: broken.d.neutral = nullptr; break;
      case 4: broken.d.cleavedBondsSize = -4; break;
    }
    EXPECT_EQ(Lib().fragmentForIndex(0, &broken.d), 0) << which;
  }
  // GetStruInfo is given no length, so the array must have the 18 places it fills.
  int32_t counts[18];
  EXPECT_EQ(Lib().getStruInfo(nullptr, counts), 0);
  EXPECT_EQ(Lib().getStruInfo(&s, nullptr), 0);
  int32_t values[10];
  EXPECT_EQ(Lib().calcSpec(nullptr, values, 10), 0);
  EXPECT_EQ(Lib().calcSpec(&s, nullptr, 10), 0);
  EXPECT_EQ(Lib().calcSpec(&s, values, -1), 0);
}

TEST_F(DormikLibrary, UnreadableLabelsGiveNoFragmentsButWholeAtomsStillGiveTheirParent) {
  std::vector<FragmentRecord> records(100);
  int32_t counts[18];
  // An atom whose label names no element: nothing to list, not a parent of made-up carbons.
  StructureRecord unknown = Drawing("C C O", "1-2 2-3");
  // The slot width depends on the record's mode, so label i has to be found with the width asked
  // for here and not with a fixed stride. strncpy fills the rest of a slot with zeros, which
  // removes whatever remained of the old label.
  const int slot = StructureLabelSlotWidth(unknown.mode);
  for (int i = 0; i < unknown.labelCount; ++i) std::strncpy(unknown.labelText + i * slot, "Xx", static_cast<size_t>(slot));
  int32_t mass = -7;
  EXPECT_EQ(Run(unknown, records, {}, -2, &mass), 0);
  EXPECT_EQ(Lib().getStruInfo(&unknown, counts), 0);

  // Two molecules in one drawing (a salt): refused as a molecule, yet every atom is read,
  // so the parent ion of the whole drawing is listed with its true mass.
  const StructureRecord salt = Drawing("C C O C N", "1-2 2-3 4-5");
  mass = 0;
  // Exactly one record, of mechanism 0: the parent without any fragments. GetStruInfo below still
  // refuses the same drawing, so a positive count here does not mean that the molecule was
  // accepted.
  ASSERT_EQ(Run(salt, records, {}, -2, &mass), 1);
  EXPECT_EQ(records[0].mechanism, 0);
  // C2H6O is 24 + 6 + 16 = 46 and CH5N is 12 + 5 + 14 = 31, so the two parts together give 77.
  EXPECT_EQ(mass, 46 + 31);  // ethanol and methylamine
  EXPECT_EQ(mass, records[0].nominalMass);
  EXPECT_EQ(Lib().getStruInfo(&salt, counts), 0);
}

TEST_F(DormikLibrary, FormulaComparisonAndRates) {
  const StructureRecord s = Hexanone();
  std::vector<FragmentRecord> records(1000);
  int32_t comparison = 99;
  FragmentationRequest req{};
  req.structure = &s;
  // Filled by position: records, capacity, a number the library writes, and the address for the
  // comparison. Reordering the struct's members would break this line and the similar ones in the
  // memory test.
  FragmentationResult res{records.data(), 1000, 0, &comparison};
  struct Case {
    const char* formula;
    int expected;
  };
  // The results follow the order of the texts and not of the masses: "C6H12" is a beginning of
  // "C6H12O" and sorts before it, while "C7" sorts after it although it weighs 84 against 100. A
  // null formula counts as lower.
  for (const Case& c : {Case{"C6H12O", 0}, Case{"C6H12", -1}, Case{"C7", 1}, Case{nullptr, -1}}) {
    req.formula = c.formula;
    ASSERT_GT(Lib().fragmentation(&req, &res), 0);
    EXPECT_EQ(comparison, c.expected) << (c.formula ? c.formula : "(null)");
  }
  req.computeRates = 1;
  const int n = Lib().fragmentation(&req, &res);
  bool parentRated = false;
  for (int i = 0; i < n; ++i) {
    const FragmentRecord& r = records[static_cast<size_t>(i)];
    // Mechanism 1 and secondary losses get no rate even when rates are asked for; they keep the -1
    // of "not computed". The others must lie in 0 to 100.
    if (r.mechanism == 1 || r.secondaryLoss) {
      EXPECT_EQ(r.formationRate, -1);
    } else {
      EXPECT_GE(r.formationRate, 0);
      EXPECT_LE(r.formationRate, 100);
    }
    // The mass and the loss flag are tested along with the mechanism to pick out the intact
    // molecular ion. parentRated proves that the loop met it, without which the bound on its rate
    // would go unchecked.
    if (r.mechanism == 0 && r.nominalMass == 100 && !r.secondaryLoss) {
      EXPECT_LT(r.formationRate, 50) << "the simple cleavages compete with the molecular ion";
      parentRated = true;
    }
  }
  EXPECT_TRUE(parentRated);
}

// Seven carbons at about 1.1 percent carbon-13 each make the peak at 92 about 8 percent of the one
// at 91. With 1000 at 91, an abundance of 80 fits that and the companion is listed; 200 is far
// more than the isotope explains, so it is not.
TEST_F(DormikLibrary, IsotopeCompanionsFromThePeakList) {
  const StructureRecord toluene = Drawing("C C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1 1-7");
  struct Case {
    double at92;
    bool companion;
  };
  for (const Case& c : {Case{80, true}, Case{200, false}}) {
    std::vector<FragmentRecord> records(1000);
    const int n = Run(toluene, records, {{91, 1000}, {92, c.at92}});
    bool c7h7 = false, companion = false;
    Detail detail;
    for (int i = 0; i < n; ++i) {
      const FragmentRecord& r = records[static_cast<size_t>(i)];
      ASSERT_EQ(Lib().fragmentForIndex(i, &detail.d), 1);
      // Other formulas can share the nominal masses 91 and 92, so the formula from the detail
      // decides which records count.
      if (std::strcmp(detail.formula, "C7H7") != 0) continue;
      if (r.nominalMass == 91) {
        EXPECT_EQ(r.isotopePercent, 100);
        EXPECT_NEAR(UnpackMass(r.packedMass), 7 * 12 + 7 * 1.00782503, 2e-6) << "neutral monoisotopic mass";
        c7h7 = true;
      }
      if (r.nominalMass == 92) {
        EXPECT_EQ(detail.d.isotopeOffset, 1);
        EXPECT_EQ(r.isotopePercent, 8);
        companion = true;
      }
    }
    EXPECT_TRUE(c7h7);
    EXPECT_EQ(companion, c.companion) << c.at92;
  }
  // Chlorine gives a row two above, at about a third; equal formulas share one entry.
  std::vector<dormik::IsotopePeakEntry> rows;
  uint32_t packed = 0;
  // Called in the copy linked into the test, since the loaded library exports only its C
  // functions. The mass comes back packed through the third argument: 34.96885 + 1.00783 =
  // 35.97668.
  ASSERT_GT(dormik::ComputeIonIsotopePeaks("ClH", 0.01, packed, 0, true, rows), 0);
  bool plusTwo = false;
  for (const auto& r : rows)
    if (r.offset == 2) {
      EXPECT_NEAR(r.ratio, 0.32, 0.01);
      plusTwo = true;
    }
  EXPECT_TRUE(plusTwo);
  EXPECT_NEAR(UnpackMass(packed), 35.97668, 1e-5);
  dormik::FragmentationEngine engine;
  for (int i = 0; i < 2; ++i) {
    dormik::FragmentIon f;
    f.formula = "C7H7";
    f.nominalMass = 91;
    // The two fragments differ only in the second number of the segment. They stay separate
    // fragments but have one formula, and so need one cache entry between them.
    f.segments = {{0, i, 0, 20, 0}};
    engine.AddFragment(std::move(f));
  }
  engine.BuildIsotopeCache(0.01, 0, true);
  EXPECT_EQ(engine.cache.size(), 1u);
  EXPECT_EQ(engine.fragments[1].packedMass, 0u) << "the second takes the entry's mass when matched";
  // Even an empty peak block has to be matched, because this step hands the cached mass to the
  // fragments that share an entry. Until then the second one still has 0.
  engine.MatchIsotopePeaks({});
  EXPECT_EQ(engine.fragments[0].packedMass, engine.fragments[1].packedMass);
  uint32_t withElectron = 0;
  // The argument 1 in place of 0 takes one electron mass off, about 0.000548 u, so the difference
  // from the neutral mass is positive.
  dormik::ComputeIonIsotopePeaks("C7H7", 0.01, withElectron, 1, true, rows);
  EXPECT_NEAR(UnpackMass(engine.fragments[0].packedMass) - UnpackMass(withElectron), 0.000548, 2e-6);
}

TEST_F(DormikLibrary, PeakLookup) {
  const DormikPeakPoint peaks[] = {{90, 5}, {91, 0}, {91.3, 7}, {92, 9}};
  // The last field selects nominal matching with 0 and exact matching with 1. The abundance lookup
  // at 92.7 finds the peak at 92 by dropping the decimals.
  dormik::PeakBlockView nominal{peaks, 0, 0, 4, 0};
  EXPECT_EQ(dormik::FindNearestPeak(nominal, 92), 3);
  EXPECT_EQ(dormik::FindNearestPeak(nominal, 93), -1);
  EXPECT_EQ(dormik::PeakAbundanceAt(92.7, nominal), 9) << "falls back to the truncated m/z";
  dormik::PeakBlockView exact{peaks, 10, 0.35, 4, 1};
  // The peak at 91 is only 0.05 away but has abundance 0. The next one, at 91.3, is 0.25 away and
  // inside the window of 0.35, so its index 2 is returned.
  EXPECT_EQ(dormik::FindNearestPeak(exact, 91.05), 0 + 2) << "zero abundances are skipped";
  EXPECT_EQ(dormik::MatchWindow(exact, 100), 0.35);
  // The window is bounded at both ends: a width of 2 is cut to just under half a mass unit, and a
  // width of 0 is raised to a tiny positive value.
  EXPECT_EQ(dormik::MatchWindow({peaks, 0, 2, 4, 1}, 100), 0.4999);
  EXPECT_EQ(dormik::MatchWindow({peaks, 0, 0, 4, 1}, 100), 1e-6);
  EXPECT_EQ(dormik::PeakAbundanceAt(91, {}), 0);
}

TEST_F(DormikLibrary, PredictedSpectrumOfHydrocarbons) {
  std::vector<int32_t> values(200, -1);
  // The record is put on the heap by a temporary unique_ptr, which lives until the end of the full
  // expression and so outlasts the call. Do not store the address for a later statement.
  ASSERT_EQ(Lib().calcSpec(&*std::make_unique<StructureRecord>(Drawing("C C C C C", "1-2 2-3 3-4 4-5")), values.data(), 200), 1);
  EXPECT_EQ(*std::max_element(values.begin(), values.end()), 1000);
  for (int32_t v : values) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1000);
  }
  for (const char* bonds : {"1-2 2-3 3-4 4-5 5-6 6-1", "1=2 2-3 3-4 4-5 5-6"})
    EXPECT_EQ(Lib().calcSpec(&*std::make_unique<StructureRecord>(Drawing("C C C C C C", bonds)), values.data(), 200), 1) << bonds;
  // The earlier calls filled the array, so it is reset; otherwise a write by a refused call could
  // not be told from old results.
  std::fill(values.begin(), values.end(), -1);
  // Aromatic bonds, a triple bond and atoms other than carbon are refused, whereas a ring of
  // single bonds and one double bond were accepted above.
  for (const auto& [atoms, bonds] : {std::pair{"C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1"}, std::pair{"C C", "1#2"},
                                     std::pair{"C C O", "1-2 2-3"}, std::pair{"C C Cl", "1-2 2-3"}}) {
    EXPECT_EQ(Lib().calcSpec(&*std::make_unique<StructureRecord>(Drawing(atoms, bonds)), values.data(), 200), 0) << atoms;
  }
  EXPECT_EQ(values[0], -1) << "a refused structure leaves the array alone";
  // A short array keeps the m/z below its length, scaled by the largest over all m/z.
  std::vector<int32_t> shortValues(40, -1);
  ASSERT_EQ(Lib().calcSpec(&*std::make_unique<StructureRecord>(Drawing("C C C C C", "1-2 2-3 3-4 4-5")), shortValues.data(), 40), 1);
  std::vector<int32_t> full(200, -1);
  ASSERT_EQ(Lib().calcSpec(&*std::make_unique<StructureRecord>(Drawing("C C C C C", "1-2 2-3 3-4 4-5")), full.data(), 200), 1);
  for (int mz = 0; mz < 40; ++mz) EXPECT_EQ(shortValues[static_cast<size_t>(mz)], full[static_cast<size_t>(mz)]) << mz;

  dormik::Pattern p;
  dormik::DistributeAlkylSeries(5, 1, true, 1.0, p);
  // The alkyl ions lie at 14q + 1: C5 at 71 and C2 at 29. The shares 0.6 and 0.4 add up to the
  // amount 1.0 put in.
  EXPECT_NEAR(p[71], 0.6, 1e-12);
  EXPECT_NEAR(p[29], 0.4, 1e-12);
  p.clear();
  dormik::DistributeAlkylSeries(6, 1, true, 1.0, p);
  // Again the amount is only divided: 0.1 at C6, 0.579 at C3 and 0.321 at C2 make 1.0.
  EXPECT_NEAR(p[85], 0.1, 1e-12);
  EXPECT_NEAR(p[43], 0.579, 1e-3);
  EXPECT_NEAR(p[29], 0.321, 1e-3);
}

TEST_F(DormikLibrary, PredictedSpectraOfLinearAlkanes) {
  // The values the spread over every path through the series gave, before it was computed
  // member by member; every other m/z is 0.
  const std::vector<std::pair<int, std::vector<std::pair<int, int>>>> cases = {
      {10, {{15, 9}, {29, 1000}, {43, 686}, {57, 668}, {71, 351}, {85, 44}, {99, 25}, {113, 18}, {127, 13}, {141, 7},
            {142, 14}}},
      {20, {{15, 4},   {29, 1000}, {43, 692},  {57, 853},  {71, 442},  {85, 57},  {99, 24},
            {113, 13}, {127, 12},  {141, 12},  {155, 11},  {169, 11},  {183, 10}, {197, 10},
            {211, 9},  {225, 9},   {239, 9},   {253, 9},   {267, 7},   {281, 3},  {282, 7}}},
      {30, {{15, 3},   {29, 1000}, {43, 692},  {57, 914},  {71, 473},  {85, 61},  {99, 24},  {113, 12},
            {127, 11}, {141, 10},  {155, 10},  {169, 9},   {183, 9},   {197, 8},  {211, 8},  {225, 8},
            {239, 7},  {253, 7},   {267, 7},   {281, 7},   {295, 7},   {309, 7},  {323, 6},  {337, 6},
            {351, 6},  {365, 6},   {379, 6},   {393, 6},   {407, 4},   {421, 2},  {422, 5}}},
  };
  for (const auto& [carbons, peaks] : cases) {
    std::vector<int32_t> expected(2000, 0);
    for (const auto& [mz, v] : peaks) expected[static_cast<size_t>(mz)] = v;
    std::vector<int32_t> values(2000, -1);
    ASSERT_EQ(Lib().calcSpec(&*std::make_unique<StructureRecord>(dormik_test::LinearAlkane(carbons)), values.data(), 2000),
              1);
    // The whole array is compared, so a peak at an unlisted m/z fails as well. The tolerance is
    // one unit or one percent, whichever is larger: 10 for the base peak of 1000, but 1 for a
    // value of 14.
    for (size_t mz = 0; mz < values.size(); ++mz)
      EXPECT_NEAR(values[mz], expected[mz], std::max(1.0, 0.01 * expected[mz])) << "C" << carbons << " m/z " << mz;
  }
  // Chains far longer than the series tables: answered, base peak 1000 at the ethyl ion,
  // the molecular ion and the long members of the series present.
  for (int carbons : {60, 100}) {
    std::vector<int32_t> values(2000, -1);
    ASSERT_EQ(Lib().calcSpec(&*std::make_unique<StructureRecord>(dormik_test::LinearAlkane(carbons)), values.data(), 2000),
              1);
    EXPECT_EQ(values[29], 1000) << carbons;
    for (int32_t v : values) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 1000);
    }
    // The molecular ion of an alkane CnH2n+2 lies at 14n + 2, which is 1402 for 100 carbons and so
    // within the 2000 entries. The loop below stops at C95 in that case and demands nothing of the
    // longest members.
    EXPECT_GT(values[static_cast<size_t>(14 * carbons + 2)], 0) << carbons;
    for (int q = 2; q <= carbons - 5; ++q) EXPECT_GT(values[static_cast<size_t>(14 * q + 1)], 0) << carbons << " C" << q;
  }
}

TEST_F(DormikLibrary, StructureInfoAndTypeNames) {
  int32_t counts[18];
  const StructureRecord benzene = Drawing("C C C C C C", "1-2 2=3 3-4 4=5 5-6 6=1");
  ASSERT_EQ(Lib().getStruInfo(&benzene, counts), 1);
  // Places 0 and 1 count carbons and hydrogens, 13 the double bonds and 14 those between carbons.
  // Drawn with alternating bonds, the ring is not counted as aromatic.
  EXPECT_EQ(counts[0], 6);
  EXPECT_EQ(counts[1], 6);
  EXPECT_EQ(counts[13], 3);
  EXPECT_EQ(counts[14], 3);
  EXPECT_EQ(counts[17], 1);
  // Numbers without a name give an empty string and not null, which EXPECT_STREQ tells apart.
  EXPECT_STREQ(Lib().elType(1), "");
  EXPECT_STREQ(Lib().elType(26), "");
  EXPECT_STREQ(Lib().elType(-3), "");
  EXPECT_STREQ(Lib().elType(4), "Cs");
  EXPECT_STREQ(Lib().grType(13), "");
  EXPECT_STREQ(Lib().grType(2), "CdRR");
}

#if !defined(TOLVAN_SANITIZED)
// The work happens in a child because the lowered limit would starve the tests that follow. The
// child reports by number: 10 and 15 for the normal runs, 13 and 11 for setting the limit, 12 for
// a run that still listed something and 14 for a list that was not emptied.
TEST_F(DormikLibrary, MemoryExhaustionIsCaughtAtTheExport) {
  // In a child with a small address space, a large molecule's run fails for memory: the
  // export returns 0 and the process goes on.
  const StructureRecord big = Drawing(
      "C C C C C C C C C C C C C C C C C C C C C C C C C C C C C C",
      "1-2 2-3 3-4 4-5 5-6 6-1 5-7 7-8 8-9 9-10 10-6 9-11 11-12 12-13 13-14 14-8 13-15 15-16 16-17 17-14 "
      "17-18 18-19 19-20 20-21 21-22 22-23 23-24 24-25 25-26 26-27 27-28 28-29 29-30");
  const int status = testing_support::RunInChildProcess([&big] {
    std::vector<FragmentRecord> records(1000);
    Library& lib = Lib();
    FragmentationRequest req{};
    req.structure = &big;
    FragmentationResult res{records.data(), 1000, 0, nullptr};
    // Success here also shows that the drawing is acceptable, so a 0 from the same request later
    // cannot be an ordinary refusal.
    if (lib.fragmentation(&req, &res) <= 0) return 10;  // runs normally first
    // A small molecule's list replaces the big one, so that emptying the engine frees little.
    const StructureRecord small = Drawing("C C", "1-2");
    FragmentationRequest smallReq{};
    smallReq.structure = &small;
    if (lib.fragmentation(&smallReq, &res) <= 0) return 15;
    // No more address space than the process maps now (its free heap given back first).
    malloc_trim(0);
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      // The first number in statm is the total mapped size in pages, the quantity that RLIMIT_AS
      // restricts.
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) return 13;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    // Pages are turned into bytes and 64 KiB are added: 10000 pages of 4096 bytes give 40960000 +
    // 65536. Only the soft limit is lowered; the hard one stays as getrlimit read it.
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 10);
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 11;
    // Take up what the heap still has free, then give back a few kilobytes: far less than
    // the run needs.
    void* held = nullptr;
    // Each block stores the address of the one taken before it, so the chain needs no memory of
    // its own. The loop ends when malloc returns null.
    while (void* block = std::malloc(4096)) {
      *static_cast<void**>(block) = held;
      held = block;
    }
    // Four blocks make 16 KiB.
    for (int i = 0; i < 4 && held != nullptr; ++i) {
      void* next = *static_cast<void**>(held);
      std::free(held);
      held = next;
    }
    const int n = lib.fragmentation(&req, &res);
    Detail detail;
    if (n != 0) return 12;
    // Unlike a call refused for its arguments, a run that fails for memory leaves no list behind,
    // so even index 0 must be unknown.
    return lib.fragmentForIndex(0, &detail.d) == 0 ? 0 : 14;
  });
  EXPECT_EQ(status, 0);
}
#endif

}  // namespace
