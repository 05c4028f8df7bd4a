// Quorvel loaded as the interpreter loads it, on hand-made spectra (a chlorine cluster, an
// impossible loss, peaks above the molecular ion, saturation, unexplained peaks) and on the
// halogenated compounds of the public EI spectra.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/chem/isotope_pattern.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"

#include "quorvel/quorvel.h"

namespace {

using GetQualFunction = void (*)(QualityRequest*, QualityResult*);

GetQualFunction Bound() {
  static void* handle = dlopen(QUORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle == nullptr ? nullptr : reinterpret_cast<GetQualFunction>(dlsym(handle, "GetQual"));
}

struct Peak {
  double mz, percent;
};

struct Rated {
  QualityResult result{};
  std::vector<double> unexplained;
};

Rated Quality(const char* formula, double weight, const std::vector<Peak>& peaks) {
  std::vector<double> mz, abundance;
  for (const Peak& p : peaks) {
    mz.push_back(p.mz);
    abundance.push_back(p.percent * 10);
  }
  Rated run;
  std::vector<double> out(peaks.size(), 0.0);
  QualityRequest request{formula, weight, static_cast<int32_t>(peaks.size()), 0, 0, mz.data(), abundance.data(), out.data()};
  Bound()(&request, &run.result);
  run.unexplained.assign(out.begin(), out.begin() + request.unexplainedCount);
  return run;
}

enum Field { kPeaks = 1, kLowMass = 3, kImpurities = 4, kIsotopes = 5, kLosses = 6, kHighMasses = 7, kSaturated = 8, kIndex = 9 };

TEST(Quorvel, OnlyTheEntryIsExported) {
  ASSERT_NE(Bound(), nullptr) << dlerror();
  void* handle = dlopen(QUORVEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  EXPECT_EQ(dlsym(handle, "_ZN4chem15SpectrumQualityESt17basic_string_viewIcSt11char_traitsIcEEiSt4spanIKiLm18446744073709551615EES6_RSt5arrayIiLm10EE"), nullptr);
  dlclose(handle);
}

TEST(Quorvel, ChlorineClusterAndHighMasses) {
  const std::vector<Peak> chlorobenzene = {{50, 9.3}, {51, 1.2}, {77, 45.2}, {112, 100}, {113, 7.2}, {114, 33}, {115, 2}};
  const Rated own = Quality("C6H5Cl", 112, chlorobenzene);
  const Rated other = Quality("C7H12O", 112, chlorobenzene);  // same nominal mass, no chlorine
  EXPECT_GT(own.result.values[kIsotopes], 80);
  EXPECT_EQ(own.result.values[kHighMasses], 100);
  EXPECT_LT(other.result.values[kHighMasses], 60);  // M+2 lies above its cluster
  EXPECT_GT(own.result.values[kIndex], other.result.values[kIndex]);
  // The same request gives the same scores every time.
  const Rated again = Quality("C6H5Cl", 112, chlorobenzene);
  for (int f = 0; f < 10; ++f) EXPECT_EQ(again.result.values[f], own.result.values[f]);
}

TEST(Quorvel, ImpossibleLossesAndSaturation) {
  const Rated clean = Quality("C6H6", 78, {{39, 12}, {51, 18}, {52, 20}, {77, 15}, {78, 100}, {79, 6.6}});
  const Rated loss = Quality("C6H6", 78, {{39, 12}, {51, 18}, {52, 20}, {70, 60}, {77, 15}, {78, 100}, {79, 6.6}});
  EXPECT_EQ(clean.result.values[kLosses], 100);
  EXPECT_LT(loss.result.values[kLosses], clean.result.values[kLosses]);  // M-8 cannot be lost

  const Rated saturated = Quality("C6H6", 78, {{39, 12}, {51, 100}, {52, 20}, {77, 100}, {78, 100}, {79, 6.6}});
  EXPECT_EQ(clean.result.values[kSaturated], 100);
  EXPECT_LT(saturated.result.values[kSaturated], 70);
}

TEST(Quorvel, PeaksNoSubFormulaExplains) {
  // C6H6: 35 is no CxHy with x <= 6 and y <= 6; 39 is C3H3, 50 C4H2, 78 C6H6; 91 lies above it.
  const Rated run = Quality("C6H6", 78, {{35.01, 3}, {39, 12}, {50, 15}, {78, 100}, {91.05, 4}});
  EXPECT_EQ(run.unexplained, (std::vector<double>{35.01, 91.05}));
  // Accurate m/z values are taken at their nominal mass, merged keeping the larger peak.
  const Rated accurate = Quality("C6H6", 78, {{77.0386, 20}, {77.4, 30}, {78.0464, 100}});
  EXPECT_TRUE(accurate.unexplained.empty());
}

// The heavy isotopes of chlorine and bromine (and 13C) make peaks of the formula too: the
// M+2 line of a chloride or bromide is no impurity. Every halogenated compound of the file
// whose record has its molecular ion and an M+2 line above the document's floor (abundance
// 50 of 999) keeps both among the explained peaks.
TEST(Quorvel, IsotopePeaksOfHalogenatedCompoundsAreExplained) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(msp, &error);
  ASSERT_TRUE(reader) << error;
  formats::ImportedSpectrum s;
  int checked = 0;
  while (reader->Next(s)) {
    if (!s.problem.empty() || s.nominalMW <= 0) continue;
    if (s.formula.find("Cl") == std::string::npos && s.formula.find("Br") == std::string::npos) continue;
    double base = 0;
    for (const auto& p : s.peaks) base = std::max(base, p.abundance);
    const auto percentAt = [&](int mz) {
      double a = 0;
      for (const auto& p : s.peaks)
        if (std::lround(p.mz) == mz) a = std::max(a, p.abundance * 100 / base);
      return a;
    };
    const int m = s.nominalMW;
    chem::FormulaItem items[chem::kFormulaItemCapacity + 1];
    chem::FormulaMassResult masses;
    int32_t status = 0;
    // Labelled records (D written as H in the formula) weigh more than their formula.
    if (chem::FormulaMasses(chem::BuiltInElementTables(), s.formula, items, chem::kFormulaItemCapacity, status, &masses) == 0 ||
        masses.nominalMass != m)
      continue;
    if (percentAt(m) < 5 || percentAt(m + 2) < 5) continue;
    std::vector<Peak> peaks;
    for (const auto& p : s.peaks) peaks.push_back({p.mz, p.abundance * 100 / base});
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.mz < b.mz; });
    const Rated run = Quality(s.formula.c_str(), m, peaks);
    ++checked;
    for (const double mz : run.unexplained) {
      EXPECT_NE(std::lround(mz), m + 2) << s.name << " " << s.formula;
      EXPECT_NE(std::lround(mz), m + 1) << s.name << " " << s.formula;
    }
  }
  EXPECT_GT(checked, 200);
}

TEST(Quorvel, ClusterPeaksOfBromobenzene) {
  // The recorded bromobenzene spectrum's strong lines: 77 C6H5, 156 C6H5(79Br), 158
  // C6H5(81Br), 157 and 159 their 13C partners; 172, an oxide's M, is no part of C6H5Br.
  const Rated run = Quality("C6H5Br", 156, {{50, 80.2}, {51, 9}, {77, 99.99}, {156, 10.7}, {157, 0.7}, {158, 10.4},
                                            {159, 0.7}, {172, 5}});
  EXPECT_EQ(run.unexplained, (std::vector<double>{172}));
}

TEST(Quorvel, BadRequestsChangeNothing) {
  QualityResult result{};
  double mz = 78, abundance = 1000, out = 0;
  QualityRequest noFormula{nullptr, 78, 1, 0, 0, &mz, &abundance, &out};
  Bound()(&noFormula, &result);
  QualityRequest noPeaks{"C6H6", 78, 0, 0, 0, &mz, &abundance, &out};
  Bound()(&noPeaks, &result);
  Bound()(nullptr, &result);
  QualityRequest fine{"C6H6", 78, 1, 0, 0, &mz, &abundance, &out};
  Bound()(&fine, nullptr);
  for (int32_t v : result.values) EXPECT_EQ(v, 0);
  // A formula the scores cannot read leaves them zero and explains nothing.
  const Rated unreadable = Quality("123", 78, {{78, 100}});
  EXPECT_EQ(unreadable.result.values[kIndex], 0);
}

}  // namespace
