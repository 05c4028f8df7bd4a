// PepLabel: the ions of a peptide's tandem spectrum, each peak labelled with the best-scoring
// ion near it.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "corvash/corvash_chemistry.h"
#include "platform/codepage.h"
#include "platform/utf16.h"

namespace {

// Predicts the m/z values of the ions a peptide can give and writes their labels onto the nearest
// measured peaks. PepLabel turns the sequence into single-byte text, Parse maps it to entries of
// the residue table, and Ions builds a sorted list from running sums of their masses. Parse must
// succeed first, as Ions reads the first residue unchecked. When several ions claim one peak,
// Score decides which label stays.
struct Residue {
  std::string_view code;
  double mass;  // monoisotopic residue mass
  int loss;     // neutral loss of its side chain: 0, 17 (ammonia) or 18 (water)
};

// Matched in this order: the modified forms before the plain letter.
constexpr std::array<Residue, 31> kResidues = {{
    {"C(SO3)", 199.03065, 0}, {"C(SO2)", 181.03065, 0}, {"C(S)", 159.03065, 0},  {"C(O)", 176.03065, 0},
    {"C(Py)", 143.03065, 0},  {"C*", 168.03065, 0},     {"C(IH)", 168.03065, 0}, {"Q(PY)", 111.05858, 17},
    {"M(O)", 147.04049, 0},   {"m", 147.04049, 0},      {"W(O2)", 218.07932, 0}, {"G", 57.02147, 0},
    {"A", 71.03712, 0},       {"S", 87.03203, 18},      {"P", 97.05277, 0},      {"V", 99.06842, 0},
    {"T", 101.04768, 18},     {"C", 160.03065, 0},      {"I", 113.08407, 0},     {"L", 113.08407, 0},
    {"N", 114.04293, 17},     {"D", 115.02695, 18},     {"Q", 128.05858, 17},    {"K", 128.09497, 17},
    {"E", 129.0426, 18},      {"M", 131.04049, 0},      {"H", 137.05891, 0},     {"F", 147.06842, 0},
    {"R", 156.10112, 17},     {"Y", 163.06333, 18},     {"W", 186.07932, 0},
}};
// Added to each residue whose code starts with C, on top of its mass in the table: index 0 takes
// plain C from 160.03065 to 103.03065, index 2 leaves it alone.
constexpr std::array<double, 5> kCysteineModifications = {-57.0, -57.0, 0.0, 385.2, 170.12};
constexpr std::array<double, 4> kNTerminalModifications = {0.0, 42.01, -17.0, 43.0};
constexpr double kImmoniumOffset = 26.98709;

struct Ion {
  std::string label;
  double mz;
};

template <size_t N>
double Modification(const std::array<double, N>& table, int index) {
  return index >= 0 && static_cast<size_t>(index) < N ? table[static_cast<size_t>(index)] : 0.0;
}

// Takes the first table entry that the rest of the text starts with, so "C(O)GK" gives C(O), G, K;
// were plain C tried first, "(" would match nothing. The pointers refer to the static table and
// stay valid after the text is gone.
bool Parse(std::string_view text, std::vector<const Residue*>& residues) {
  while (!text.empty()) {
    const auto* r = std::find_if(kResidues.begin(), kResidues.end(),
                                 [text](const Residue& res) { return text.substr(0, res.code.size()) == res.code; });
    if (r == kResidues.end()) return false;
    residues.push_back(r);
    text.remove_prefix(r->code.size());
  }
  return !residues.empty();
}

std::string Format(const char* format, int a, int b = 0) {
  char text[24];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// Lower is better: a, b and y ions above the precursor and immonium ions, losses of 18
// worse and of 17 worse still.
int Score(const char* label) {
  const char first = label[0];
  int score = first >= 'a' && first <= 'z' ? 15 : 0;
  switch (first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first) {
    case 'A': score += 5; break;
    case 'B': score += 4; break;
    case 'I': score += 2; break;
    case 'X': score += 1; break;
    case 'Y': score += 3; break;
    default: return 1000;
  }
  if (first == 'I' || first == 'i') return score;
  // Only a minus sign counts as a loss: "b4+18" scores 19 like "b4", while "b4-18" scores 24 and
  // "b4-17" 29.
  if (std::strstr(label, "-18") != nullptr) return score + 5;
  if (std::strstr(label, "-17") != nullptr) return score + 10;
  return score;
}

std::vector<Ion> Ions(const std::vector<const Residue*>& residues, int z, int nTerminal, int cysteine) {
  const size_t n = residues.size();
  std::vector<double> masses(n);
  for (size_t i = 0; i < n; ++i) {
    masses[i] = residues[i]->mass + (residues[i]->code[0] == 'C' ? Modification(kCysteineModifications, cysteine) : 0.0);
  }
  // Reaches the a and b ions and the precursor through the running sums; in total - lk it cancels
  // out, so y ions are unaffected.
  masses[0] += Modification(kNTerminalModifications, nTerminal);
  std::vector<double> prefix(n + 1, 0.0);  // prefix[k]: mass of the first k residues
  for (size_t k = 0; k < n; ++k) prefix[k + 1] = prefix[k] + masses[k];
  const double total = prefix[n];

  std::vector<Ion> ions = {{"X", (total + 18 + z) / z}, {"X-18", (total + z) / z}, {"X-17", (total + 1 + z) / z}};
  std::vector<const Residue*> seen;
  for (size_t i = 0; i < n; ++i) {
    if (std::find(seen.begin(), seen.end(), residues[i]) != seen.end()) continue;
    seen.push_back(residues[i]);
    const double mass = residues[i]->mass + (residues[i]->code[0] == 'C' ? Modification(kCysteineModifications, cysteine) : 0.0);
    ions.push_back({"I" + std::string(residues[i]->code), mass - kImmoniumOffset});
  }
  // Fragments carry one charge, or also two when the precursor has more than one; a charge of 3
  // adds no triply charged ones.
  for (int h = 1; h <= (z > 1 ? 2 : 1); ++h) {
    const char* a = h == 1 ? "a%d" : "a^2^%d";
    const char* aLoss = h == 1 ? "a%d-%d" : "a^2^%d-%d";
    const char* b = h == 1 ? "b%d" : "b^2^%d";
    const char* bLoss = h == 1 ? "b%d-%d" : "b^2^%d-%d";
    const char* bWater = h == 1 ? "b%d+18" : "b^2^%d+18";
    const char* y = h == 1 ? "y%d" : "y^2^%d";
    const char* yLoss = h == 1 ? "y%d-%d" : "y^2^%d-%d";
    for (size_t k = 1; k < n; ++k) {
      const double lk = prefix[k];
      const int ki = static_cast<int>(k), yi = static_cast<int>(n - k);
      // For unmodified G, A, S with k = 2 and h = 1, lk is 128.05859: b2 lies at 129.05859, a2 28
      // lower at 101.05859, and y1 at 106.03203.
      ions.push_back({Format(a, ki), (lk + h - 28) / h});
      ions.push_back({Format(b, ki), (lk + h) / h});
      ions.push_back({Format(y, yi), (total - lk + 18 + h) / h});
      for (size_t j = 0; j < n; ++j) {
        const int loss = residues[j]->loss;
        if (j < k) {
          if (loss != 0) {
            ions.push_back({Format(aLoss, ki, loss), (lk + h - 28 - loss) / h});
            ions.push_back({Format(bLoss, ki, loss), (lk + h - loss) / h});
          }
          // n > 4 is tested first because n - 3 is unsigned and would wrap for n below 3. With n =
          // 5 only k = 3 and 4 qualify.
          if (n > 4 && k > n - 3 && std::strchr("RHKN", residues[j]->code[0]) != nullptr)
            ions.push_back({Format(bWater, ki), (lk + h + 18) / h});
        } else if (loss != 0) {
          ions.push_back({Format(yLoss, yi, loss), (total - lk + 18 + h - loss) / h});
        }
      }
    }
  }
  std::sort(ions.begin(), ions.end(),
            [](const Ion& p, const Ion& q) { return p.mz != q.mz ? p.mz < q.mz : p.label < q.label; });
  // Two residues with the same loss, S and T say, push the same ion twice; sorting by m/z and then
  // label has put such copies side by side, as unique needs.
  ions.erase(std::unique(ions.begin(), ions.end(),
                         [](const Ion& p, const Ion& q) { return p.mz == q.mz && p.label == q.label; }),
             ions.end());
  return ions;
}

}  // namespace

int32_t PepLabel(const char16_t* sequence, int32_t charge, PeptidePeak* peaks, int32_t peakCount, double tolerance,
                 int32_t nTerminalModification, int32_t cysteineModification) {
  try {
    if (sequence == nullptr || peaks == nullptr || peakCount <= 0 || charge <= 0) return 0;
    const std::string text = platform::Utf8ToCp1252Lossy(platform::Utf16ToUtf8(platform::Utf16View(sequence)));
    std::vector<const Residue*> residues;
    if (!Parse(text, residues)) return 0;
    const std::vector<Ion> ions = Ions(residues, charge, nTerminalModification, cysteineModification);
    // Cleared only once the ions exist, so a sequence Parse refuses leaves the old labels in
    // place.
    for (int32_t p = 0; p < peakCount; ++p) peaks[p].label[0] = '\0';
    for (const Ion& ion : ions) {
      int32_t nearest = 0;
      for (int32_t p = 1; p < peakCount; ++p)
        if (std::fabs(peaks[p].mz - ion.mz) < std::fabs(peaks[nearest].mz - ion.mz)) nearest = p;
      PeptidePeak& peak = peaks[nearest];
      // Negated so that a NaN difference or tolerance rejects the ion; a distance equal to the
      // tolerance is accepted.
      if (!(std::fabs(peak.mz - ion.mz) <= tolerance)) continue;
      // On equal scores the label already there stays, which is the ion that comes first in the
      // sorted list.
      if (peak.label[0] != '\0' && Score(peak.label) <= Score(ion.label.c_str())) continue;
      std::snprintf(peak.label, sizeof peak.label, "%s", ion.label.c_str());
    }
    return 1;
  } catch (...) {
    return 0;
  }
}
