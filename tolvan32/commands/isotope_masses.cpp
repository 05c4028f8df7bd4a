#include "tolvan32/commands/isotope_masses.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tolvan32 {
namespace {

struct Isotope {
  double mass;
  double abundance;
};
struct ElementIsotopes {
  char symbol[3];
  std::vector<Isotope> isotopes;  // the first is the monoisotopic one
};

// Natural isotopic compositions (IUPAC representative abundances).
const std::vector<ElementIsotopes>& Table() {
  static const std::vector<ElementIsotopes> table = {
      {"H", {{1.00782503223, 0.999885}, {2.01410177812, 0.000115}}},
      {"C", {{12.0, 0.9893}, {13.00335483507, 0.0107}}},
      {"N", {{14.00307400443, 0.99636}, {15.00010889888, 0.00364}}},
      {"O", {{15.99491461957, 0.99757}, {16.9991317565, 0.00038}, {17.99915961286, 0.00205}}},
      {"S", {{31.9720711744, 0.9499}, {32.9714589098, 0.0075}, {33.967867004, 0.0425}, {35.96708071, 0.0001}}},
      {"Cl", {{34.968852682, 0.7576}, {36.965902602, 0.2424}}},
      {"Br", {{78.9183376, 0.5069}, {80.9162897, 0.4931}}},
      {"Si", {{27.97692653465, 0.92223}, {28.9764946649, 0.04685}, {29.973770136, 0.03092}}},
      {"B", {{11.00930536, 0.801}, {10.01293695, 0.199}}},
      {"Se",
       {{79.9165218, 0.4961}, {73.922475934, 0.0089}, {75.919213704, 0.0937}, {76.919914154, 0.0763},
        {77.91730928, 0.2377}, {81.9166995, 0.0873}}},
      {"K", {{38.9637064864, 0.932581}, {39.963998166, 0.000117}, {40.9618252579, 0.067302}}},
      {"Mg", {{23.985041697, 0.7899}, {24.985836976, 0.1}, {25.982592968, 0.1101}}},
      {"Fe", {{55.93493633, 0.91754}, {53.93960899, 0.05845}, {56.93539284, 0.02119}, {57.93327443, 0.00282}}},
      {"Cu", {{62.92959772, 0.6915}, {64.9277897, 0.3085}}},
      {"Zn",
       {{63.92914201, 0.4917}, {65.92603381, 0.2773}, {66.92712775, 0.0404}, {67.92484455, 0.1845},
        {69.9253192, 0.0061}}},
      {"Ni",
       {{57.93534241, 0.68077}, {59.93078588, 0.26223}, {60.93105557, 0.011399}, {61.92834537, 0.036346},
        {63.92796682, 0.009255}}},
  };
  return table;
}

const ElementIsotopes* Find(ElementCode code) {
  for (const ElementIsotopes& e : Table()) {
    if (MakeElementCode(e.symbol[0], e.symbol[1] ? e.symbol[1] : ' ') == code) return &e;
  }
  return nullptr;
}

// A pattern by nominal shift from the monoisotopic peak (which may be negative for
// elements whose lightest isotope is not the most abundant; shifts are kept from
// kLowest on).
constexpr int kLowest = -20;
constexpr int kShifts = 61;  // -20..+40

struct Peak {
  double abundance = 0;
  double massSum = 0;  // abundance-weighted mass offset from the monoisotopic mass
};

void Convolve(std::vector<Peak>& pattern, const ElementIsotopes& e) {
  std::vector<Peak> next(kShifts);
  const double mono = e.isotopes[0].mass;
  for (int a = 0; a < kShifts; ++a) {
    if (pattern[static_cast<size_t>(a)].abundance <= 0) continue;
    const Peak& p = pattern[static_cast<size_t>(a)];
    for (const Isotope& i : e.isotopes) {
      const double delta = i.mass - mono;
      const int b = a + static_cast<int>(std::lround(delta));
      if (b < 0 || b >= kShifts) continue;
      Peak& q = next[static_cast<size_t>(b)];
      const double w = p.abundance * i.abundance;
      q.abundance += w;
      q.massSum += (p.massSum / p.abundance + delta) * w;
    }
  }
  // Drop what is too small to be among the 16 strongest peaks of anything.
  double top = 0;
  for (const Peak& q : next) top = std::max(top, q.abundance);
  for (Peak& q : next) {
    if (q.abundance < top * 1e-9) q = Peak{};
  }
  pattern.swap(next);
}

}  // namespace

double NearestIsotopeMass(double monoisotopic, std::span<const ElementAtoms> elements, int k, double target) {
  if (elements.empty() || k <= 0) return monoisotopic;
  std::vector<Peak> pattern(kShifts);
  pattern[static_cast<size_t>(-kLowest)] = {1.0, 0.0};
  for (const ElementAtoms& ea : elements) {
    const ElementIsotopes* e = Find(ea.element);
    if (e == nullptr) continue;
    for (uint32_t n = 0; n < std::min<uint32_t>(ea.atoms, 1000); ++n) Convolve(pattern, *e);
  }
  std::vector<std::pair<double, double>> peaks;  // abundance, mass
  for (int s = 0; s < kShifts; ++s) {
    const Peak& p = pattern[static_cast<size_t>(s)];
    if (p.abundance > 0) peaks.push_back({p.abundance, monoisotopic + p.massSum / p.abundance});
  }
  std::stable_sort(peaks.begin(), peaks.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (peaks.size() > static_cast<size_t>(k)) peaks.resize(static_cast<size_t>(k));
  double best = monoisotopic;
  for (const auto& p : peaks) {
    if (std::abs(p.second - target) < std::abs(best - target)) best = p.second;
  }
  return best;
}

}  // namespace tolvan32
