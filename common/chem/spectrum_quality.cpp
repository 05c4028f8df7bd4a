// The scores follow the rules of the suite's formula quality index: each is a fraction of
// 100 for one way a spectrum can disagree with its formula.

#include "common/chem/spectrum_quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ascii.h"

namespace chem {
namespace {

// Reads the formula into symbol counts, writes one score after another into the caller's array and
// multiplies seven of them into the returned index. The order matters: the isotope pattern built
// from the counts is first fitted to the peaks from M upwards, and that fitted pattern then sets
// the cluster widths used for the losses, the peaks above M and the intense peaks. Peaks are read
// in place through a small view of the caller's arrays, which must be in ascending m/z. When an
// element has no known pattern, the four scores that depend on it become 100 and leave the product
// unchanged.
constexpr int kPatternSize = 20;
using Pattern = std::array<double, kPatternSize>;

// Ratios are relative to the lightest isotope, not to the tallest, so a pattern built from them
// keeps 1 in its first bin and can have larger values after it.
struct IsotopeRow {
  std::string_view symbol;
  double r1, r2, r3;  // peaks 1, 2 and 3 mass units above the lightest isotope (1)
};
constexpr std::array<IsotopeRow, 15> kIsotopes = {{
    {"C", 0.011, 0, 0},  {"N", 0.0037, 0, 0}, {"Lu", 0.027, 0, 0}, {"Ag", 0, 0.947, 0}, {"Br", 0, 0.979, 0},
    {"Ce", 0, 0.125, 0}, {"Cl", 0, 0.326, 0}, {"Cu", 0, 0.447, 0},  {"Ga", 0, 0.635, 0}, {"K", 0, 0.074, 0},
    {"Rb", 0, 0.386, 0}, {"Sb", 0, 0.747, 0}, {"Mg", 0.129, 0.144, 0}, {"S", 0.008, 0.044, 0}, {"Si", 0.051, 0.033, 0},
}};
// Elements accepted without a row above; they leave the pattern as it is. An element in neither
// table, such as Se, turns the pattern scores off.
constexpr std::array<std::string_view, 5> kMonoisotopic = {"H", "N", "O", "F", "I"};
constexpr std::array<std::string_view, 11> kLossElements = {"H", "C", "N", "O", "F", "Si", "P", "S", "Cl", "Br", "I"};

using platform::IsAsciiDigit;
using platform::IsAsciiLower;
using platform::IsAsciiUpper;

// Repeated symbols stay separate entries, so CH3OH gives C 1, H 3, O 1, H 1, and the limit of 19
// counts entries, not distinct elements. Digits after a bracket are skipped with it: (CH2)2 reads
// as C 1, H 2.
bool ParseFormula(std::string_view text, std::vector<FormulaAtom>& atoms) {
  size_t i = 0;
  while (i < text.size()) {
    if (!IsAsciiUpper(text[i])) {
      ++i;
      continue;
    }
    FormulaAtom a{std::string(1, text[i++]), 0};
    // Only one lower-case letter joins the symbol, so CO is two entries and Co is one. The symbol
    // is not checked against any element list here.
    if (i < text.size() && IsAsciiLower(text[i])) a.symbol += text[i++];
    // The cap is applied after each digit, so a long run of digits cannot overflow the count.
    long count = 0;
    while (i < text.size() && IsAsciiDigit(text[i])) count = std::min(count * 10 + (text[i++] - '0'), 1000000L);
    a.count = count == 0 ? 1 : static_cast<int>(count);
    if (atoms.size() == 19) return false;
    atoms.push_back(a);
  }
  return true;
}

template <size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

const IsotopeRow* IsotopeRowOf(std::string_view symbol) {
  for (const IsotopeRow& r : kIsotopes)
    if (r.symbol == symbol) return &r;
  return nullptr;
}

// Borrows the caller's arrays, which must outlive it. At takes a long long, so callers can pass M
// plus or minus an offset without overflow; an m/z below 1 simply finds no peak.
class Spectrum {
 public:
  Spectrum(int32_t count, const int32_t* mz, const int32_t* abundance) : n_(count), mz_(mz), ab_(abundance) {}
  int32_t size() const { return n_; }
  int32_t mz(int32_t i) const { return mz_[i]; }
  int32_t ab(int32_t i) const { return ab_[i]; }
  // The abundance at m/z x, 0 when there is no peak there.
  int32_t At(long long x) const {
    for (int32_t i = 0; i < n_; ++i)
      if (mz_[i] == x) return ab_[i];
    return 0;
  }

 private:
  int32_t n_;
  const int32_t* mz_;
  const int32_t* ab_;
};

// Turns a fraction into 0..100, rounding down. The negated comparison also sends NaN to 0.
int Percent(double x) {
  if (!(x >= 0)) return 0;
  return x > 1 ? 100 : static_cast<int>(x * 100);
}

// Multiplies in one atom at a time: each bin spreads to itself and the three above it, weighted by
// the element's ratios. Cl2 gives 1, 0, 0.652, 0, 0.106. The first bin stays 1, so p[1] is
// directly the ratio of M+1 to M.
Pattern ClusterPattern(const std::vector<FormulaAtom>& atoms) {
  Pattern p{};
  p[0] = 1;
  for (const FormulaAtom& a : atoms) {
    const IsotopeRow* row = IsotopeRowOf(a.symbol);
    if (row == nullptr) continue;
    const double r[4] = {1, row->r1, row->r2, row->r3};
    for (int n = 0; n < a.count; ++n) {
      Pattern next{};
      for (int i = 0; i < kPatternSize; ++i) {
        for (int k = 0; k < 4 && i + k < kPatternSize; ++k) {
          const double term = p[i] * r[k];
          // Tiny terms are dropped before they are summed, and bins past the array's end are cut
          // off.
          if (term > 0.00001) next[i + k] += term;
        }
      }
      p = next;
    }
  }
  return p;
}

}  // namespace

int32_t SpectrumQuality(std::string_view text, int32_t molecularWeight, std::span<const int32_t> mzValues,
                        std::span<const int32_t> abundances, QualityScores& quality) {
  const int32_t peakCount = static_cast<int32_t>(std::min(mzValues.size(), abundances.size()));
  const int32_t* mz = mzValues.data();
  const int32_t* abundance = abundances.data();
  if (molecularWeight <= 0 || peakCount <= 0) return 0;
  // The upper bound also keeps 9999 - abundance from going negative under the square root of the
  // intense-peak score.
  for (int32_t i = 0; i < peakCount; ++i)
    if (mz[i] <= 0 || abundance[i] < 0 || abundance[i] > 9999) return 0;
  int32_t* q = quality.data();
  // An early return leaves most of the array unwritten, the index field included, so a caller must
  // go by the returned 0.
  q[kQualityConstant1] = 0;
  std::vector<FormulaAtom> atoms;
  if (!ParseFormula(text, atoms)) return 0;
  long long atomCount = 0;
  for (const FormulaAtom& a : atoms) atomCount += a.count;
  if (atomCount == 0) return 0;

  const long long M = molecularWeight;
  const Spectrum s(peakCount, mz, abundance);
  q[kQualityConstant1] = 90;
  q[kQualityConstant2] = 90;

  // Peak count against the number of atoms.
  int strong = 0;
  for (int32_t i = 0; i < peakCount; ++i) strong += abundance[i] >= 100 ? 1 : 0;
  // Cube root of strong peaks per atom, with 15 added to the atoms above weight 75. Benzene (M 78,
  // 12 atoms) with 8 strong peaks gives the cube root of 8 / 27, scored as 66.
  q[kQualityPeakCount] =
      strong == 0 ? 0
                  : Percent(std::cbrt(static_cast<double>(strong) / static_cast<double>(M <= 75 ? atomCount : atomCount + 15)));

  // How low the spectrum starts.
  const long long first = mz[0];
  // Taking weights up to 29 out first keeps the divisor r - 29 below at 1 or more.
  if (M <= 29) {
    q[kQualityLowMass] = 100;
  } else if (first >= M) {
    q[kQualityLowMass] = 0;
  } else {
    // From 179 on, the reference point moves up only half as fast as the weight. For M = 279 it is
    // 229, and a first peak at 79 gives sqrt(150 / 200), scored as 86. A start below 29 exceeds 1
    // and is capped at 100.
    const long long r = M >= 179 ? (M + 179) / 2 : M;
    q[kQualityLowMass] = first > r ? 0 : Percent(std::sqrt(static_cast<double>(r - first) / static_cast<double>(r - 29)));
  }

  // The last peak above 100, its abundance against the weight.
  q[kQualityHeavyPeak] = 0;
  for (int32_t i = peakCount; i-- > 0;) {
    if (abundance[i] <= 100) continue;
    q[kQualityHeavyPeak] = std::min(100, static_cast<int>(std::sqrt(static_cast<double>(abundance[i]) / M) * 100));
    break;
  }

  const bool patternKnown = std::all_of(atoms.begin(), atoms.end(), [](const FormulaAtom& a) {
    return IsotopeRowOf(a.symbol) != nullptr || In(kMonoisotopic, a.symbol);
  });
  if (!patternKnown) {
    q[kQualityIsotopeFit] = q[kQualityLosses] = q[kQualityAboveMolecularIon] = q[kQualityIntensePeaks] = 100;
  } else {
    const Pattern p = ClusterPattern(atoms);
    const int32_t a0 = s.At(M);
    const int32_t below = s.At(M - 1);
    // The pattern as fitted to the spectrum (with an [M-H] contribution when both peaks
    // are there), normalised to its largest value.
    Pattern fitted = p;
    // Stays 0 when there is no peak at M, which the loss score then uses as its scale.
    int32_t fittedAbundance = 0;
    if (a0 == 0) {
      q[kQualityIsotopeFit] = 100;
    } else {
      std::array<int32_t, kPatternSize> observed{};
      for (int k = 0; k < kPatternSize; ++k) observed[static_cast<size_t>(k)] = s.At(M + k);
      if (observed[0] > 0 && below > 0) {
        // Takes out of the M peak what the M-1 cluster's own +1 isotope adds to it. With a0 =
        // 1000, below = 500 and p[1] = 0.066, about 967 remain, so m is about 1.934 and fitted[0]
        // is 1.934 + 0.066 = 2, the observed ratio of M to M-1.
        const int h = std::max(0, static_cast<int>(a0 - below * p[1]));
        const float m = static_cast<float>(h) / static_cast<float>(below);
        for (int i = 0; i < kPatternSize - 2; ++i)
          fitted[static_cast<size_t>(i)] = static_cast<float>(m * static_cast<float>(p[static_cast<size_t>(i)]) +
                                                              static_cast<float>(p[static_cast<size_t>(i) + 1]));
      }
      const auto largest = static_cast<size_t>(std::max_element(fitted.begin(), fitted.end()) - fitted.begin());
      const double top = fitted[largest];
      // The divisor is above 0: if p[1] is 0 then h equals a0 and m is positive, otherwise p[1]
      // itself is part of the first bin.
      for (double& v : fitted) v /= top;
      fittedAbundance = observed[largest];
      const int32_t smallest = *std::min_element(abundance, abundance + peakCount);
      double worst = 0;
      for (int i = 1; i < kPatternSize; ++i) {
        const double w = fittedAbundance * fitted[static_cast<size_t>(i)];
        // An expected peak weaker than the weakest recorded one is not held against the spectrum
        // when it is absent.
        if (static_cast<long long>(w) < smallest) continue;
        // A deviation counts only beyond 10% of the expected value. With 330 expected, 230
        // observed and a fitted abundance of 1000, 100 - 33 = 67 remains and the score is 1433 *
        // 100 / 1500, cut to 95.
        worst = std::max(worst, std::fabs(observed[static_cast<size_t>(i)] - w) - 0.1 * w);
      }
      q[kQualityIsotopeFit] = std::max(0, static_cast<int>((fittedAbundance + 500 - worst) * 100 / (fittedAbundance + 500)));
    }
    // Without a peak at M the pattern is still relative to the lightest isotope, while the limits
    // below are fractions of the tallest bin.
    if (a0 == 0) {
      const double top = *std::max_element(fitted.begin(), fitted.end());
      for (double& v : fitted) v /= top;
    }

    // Losses from the molecular ion that its elements cannot explain.
    const bool lossElementsOnly =
        std::all_of(atoms.begin(), atoms.end(), [](const FormulaAtom& a) { return In(kLossElements, a.symbol); });
    bool wideCluster = false;
    // More than 5% at M+3 or higher turns the loss check off. Cl2 does so with 0.106 at M+4; a
    // single Cl with six carbons has only about 0.02 at M+3.
    for (int i = 3; i < kPatternSize; ++i) wideCluster = wideCluster || fitted[static_cast<size_t>(i)] > 0.05;
    if (!lossElementsOnly || wideCluster) {
      q[kQualityLosses] = 100;
    } else {
      // Sums over the entries because the parser does not merge repeated symbols.
      const auto count = [&atoms](std::string_view symbol) {
        long long n = 0;
        for (const FormulaAtom& a : atoms) n += a.symbol == symbol ? a.count : 0;
        return n;
      };
      const long long carbons = count("C"), oxygens = count("O"), fluorines = count("F"), silicons = count("Si");
      const bool chlorine = count("Cl") > 0, bromine = count("Br") > 0;
      const long long u0 = (a0 + below) / 33;
      const auto A = [&s, M](long long offset) { return static_cast<long long>(s.At(M - offset)); };
      long long penalty = 0;
      for (int32_t i = 0; i < peakCount; ++i) {
        const long long loss = M - mz[i];
        long long limit = -1;  // no limit at this loss
        // The first matching branch sets the limit, and a loss that matches none costs nothing.
        // Several limits grow with a neighbouring loss peak: at loss 14 with 10 carbons, 900 at
        // M-15 and u0 = 60, the limit is 300, so a peak of 500 adds 200.
        if ((loss >= 5 && loss <= 7 && silicons <= 1) || (loss >= 8 && loss <= 12) ||
            (loss == 13 && !chlorine && !bromine && silicons <= 1))
          limit = std::max({100LL, u0, A(15) / 3});
        else if (loss == 14)
          limit = std::max({100LL, u0, A(15) / (carbons < 21 ? 3 : carbons <= 40 ? 2 : 1)});
        else if (loss == 18 && oxygens == 0)
          limit = std::max(400LL, A(15) / 5);
        else if (loss == 19 && oxygens == 0 && fluorines == 0)
          limit = std::max(200LL, A(15) / 5);
        else if (loss == 20 && fluorines == 0)
          limit = std::max(100LL, A(18) / 4);
        else if (((loss == 21 || loss == 22) && fluorines == 0) || loss == 23)
          limit = 100;
        else if ((loss == 24 || loss == 25) && !chlorine && !bromine && silicons <= 1)
          limit = 100;
        else if ((loss == 35 || loss == 36) && !chlorine && fluorines == 0 && oxygens <= 1)
          limit = std::max(300LL, A(33) / 3);
        else if ((loss == 37 || loss == 38) && oxygens <= 3 && fluorines <= 1 && !chlorine)
          limit = std::max({300LL, A(35) / 2, A(36) / 2});
        if (limit >= 0 && abundance[i] > limit) penalty += abundance[i] - limit;
      }
      const double o = fittedAbundance + 2000.0;
      // Half the penalty is set against the scale, then cubed. A fitted abundance of 2000 and a
      // penalty of 800 give 3600 / 4000 = 0.9, scored as 72.
      const double t = std::max(0.0, (o - static_cast<double>(penalty) / 2) / o);
      const int score = static_cast<int>(t * t * t * 100);
      q[kQualityLosses] = score < 0 || score > 100 ? 0 : score;
    }

    // Peaks above the molecular ion's cluster.
    int width = 1;
    if (a0 > 0) {
      width = 0;
      for (int i = 0; i < kPatternSize; ++i)
        if (fitted[static_cast<size_t>(i)] > 0.005) width = i;
    }
    long long above = 0;
    for (int32_t i = 0; i < peakCount; ++i) above += mz[i] > M + width ? abundance[i] : 0;
    double x = std::max(0.0, static_cast<double>(a0 + 500 - above) / (a0 + 500));
    // Halving towards 1 keeps x at 0.5 or more, so the score bottoms out at 6. With a0 = 1500 and
    // 400 above the cluster, 0.8 becomes 0.9 and scores 65.
    x = (x + 1) / 2;
    const int aboveScore = static_cast<int>(x * x * x * x * 100);
    q[kQualityAboveMolecularIon] = aboveScore < 0 || aboveScore > 100 ? 0 : aboveScore;

    // Intense peaks besides the base peak, one per cluster.
    int step = 0;
    for (int i = 1; i < kPatternSize; ++i)
      if (fitted[static_cast<size_t>(i)] > 0.8) step = i;
    double factor = 1;
    long long lastCounted = -5;
    bool basePeakSeen = false;
    for (int32_t i = 0; i < peakCount; ++i) {
      if (abundance[i] <= 8300) continue;
      if (step > 0 && mz[i] <= lastCounted + step) continue;
      // Falls from about 1 just above 8300 to 0.83 at 9999; 9574 gives 0.915. The first 9999 is
      // free as the base peak, and each further one counted costs 0.83 squared.
      const double d = std::sqrt((9999.0 - abundance[i]) / 1700.0) * 0.17 + 0.83;
      if (abundance[i] == 9999 && !basePeakSeen)
        basePeakSeen = true;
      else
        factor *= abundance[i] == 9999 ? d * d : d;
      lastCounted = mz[i];
    }
    q[kQualityIntensePeaks] = static_cast<int>(factor * 100);
  }

  // The constant 90 enters as 0.9, so seven full scores give 0.9 * 0.9 * 1000 / 1.042, cut to 777.
  // One score of 0 makes the index 0.
  q[kQualityIndex] = static_cast<int32_t>(q[kQualityIsotopeFit] / 100.0 * (q[kQualityLosses] / 100.0) *
                                          (q[kQualityConstant2] / 100.0) * (q[kQualityPeakCount] / 100.0) *
                                          (q[kQualityAboveMolecularIon] / 100.0) * (q[kQualityLowMass] / 100.0) *
                                          (q[kQualityIntensePeaks] / 100.0) * 1000 * 0.9 / 1.042);
  return q[kQualityIndex];
}

// Uses the scores' own parser, so a caller sees exactly the entries that were scored. A text
// without symbols gives an empty vector, not nullopt.
std::optional<std::vector<FormulaAtom>> FormulaAtomCounts(std::string_view formula) {
  std::vector<FormulaAtom> atoms;
  if (!ParseFormula(formula, atoms)) return std::nullopt;
  return atoms;
}

}  // namespace chem
