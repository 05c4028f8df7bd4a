// Dormik on real data: for every compound of an SD file, the fragments of its structure
// (through the library's C interface) matched to its EI spectrum from an MSP file (paired
// by record accession). Reports the share of the intensity explained (peaks of at least 5%
// of the base peak with a fragment at their m/z), the time per compound, and where it
// fails. Beside it the baseline: the same share for each spectrum when the fragments come
// from another compound's structure, the one nearest in nominal mass with another formula,
// which says how much of the figure any structure of that size would reach.
//
//   dormik_spectra_eval ei.sdf ei.msp [limit]

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/structure_record.h"
#include "dormik/dormik.h"
#include "common/formats/spectrum_file_reader.h"

namespace {

std::string CommentItem(const std::string& comment, const std::string& key) {
  const std::string wanted = key + "=";
  for (size_t at = comment.find(wanted); at != std::string::npos; at = comment.find(wanted, at + 1)) {
    if (at != 0 && comment[at - 1] != ' ') continue;
    size_t b = at + wanted.size();
    size_t e;
    if (b < comment.size() && comment[b] == '"') {
      e = comment.find('"', ++b);
    } else {
      e = comment.find(' ', b);
    }
    return comment.substr(b, e == std::string::npos ? std::string::npos : e - b);
  }
  return {};
}

std::string AccessionOf(const formats::ImportedSpectrum& s) {
  for (const char* key : {"DB#", "ACC"}) {
    const std::string v = CommentItem(s.comment, key);
    if (!v.empty()) return v;
  }
  return {};
}

struct Peaks {
  std::vector<DormikPeakPoint> points;  // merged at nominal m/z, ascending
};

Peaks NominalPeaks(const std::vector<formats::ImportedPeak>& in) {
  std::map<int, double> merged;
  for (const auto& p : in) {
    const int mz = static_cast<int>(p.mz + 0.5);
    merged[mz] = std::max(merged[mz], p.abundance);
  }
  Peaks out;
  for (const auto& [mz, a] : merged) out.points.push_back({static_cast<double>(mz), a});
  return out;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// The share of the intensity of the peaks of at least 5% of the base peak that sit at the
// nominal mass of a fragment; nullopt for a spectrum without such peaks.
std::optional<double> ExplainedShare(const Peaks& peaks, const std::set<int>& fragmentMasses) {
  double base = 0;
  for (const auto& p : peaks.points) base = std::max(base, p.abundance);
  double total = 0, explained = 0;
  for (const auto& p : peaks.points) {
    if (p.abundance < 0.05 * base) continue;
    total += p.abundance;
    if (fragmentMasses.count(static_cast<int>(p.mz))) explained += p.abundance;
  }
  if (total <= 0) return std::nullopt;
  return explained / total;
}

std::set<int> FragmentMasses(const StructureRecord& structure, const Peaks& peaks, std::vector<FragmentRecord>& records) {
  FragmentationRequest request{};
  request.structure = &structure;
  request.peakBlock.peaks = peaks.points.data();
  request.peakBlock.peakCount = static_cast<int32_t>(peaks.points.size());
  FragmentationResult result{};
  result.records = records.data();
  result.capacity = static_cast<int32_t>(records.size());
  const int n = Fragmentation(&request, &result);
  std::set<int> masses;
  for (int i = 0; i < n; ++i) masses.insert(records[static_cast<size_t>(i)].nominalMass);
  return masses;
}

// A compound kept for the baseline: its structure, its spectrum, its nominal mass and its
// element counts as the library counts them (GetStruInfo: C, H, O, N, F, I, Cl, Br, P, S, Si).
struct Evaluated {
  StructureRecord structure;
  const Peaks* peaks = nullptr;
  int nominalMass = 0;
  std::array<int32_t, 11> formula{};
};

// The nominal mass from GetStruInfo's element counts; nullopt when an element outside the
// eleven counted ones is present.
std::optional<int> NominalMass(const int32_t (&info)[18]) {
  static constexpr int kNominal[11] = {12, 1, 16, 14, 19, 127, 35, 79, 31, 32, 28};
  if (info[11] > 0) return std::nullopt;
  int mass = 0;
  for (int k = 0; k < 11; ++k) mass += kNominal[k] * info[k];
  return mass;
}

// For each compound the spectrum matched against the fragments of the other compound nearest
// in nominal mass whose formula differs (the nearer of the two neighbours in mass order).
std::vector<double> BaselineShares(std::vector<Evaluated>& compounds, std::vector<FragmentRecord>& records) {
  std::sort(compounds.begin(), compounds.end(),
            [](const Evaluated& a, const Evaluated& b) { return a.nominalMass < b.nominalMass; });
  std::vector<double> shares;
  for (size_t i = 0; i < compounds.size(); ++i) {
    const Evaluated* decoy = nullptr;
    for (size_t below = i, above = i + 1; decoy == nullptr && (below > 0 || above < compounds.size());) {
      const Evaluated* lower = below > 0 ? &compounds[below - 1] : nullptr;
      const Evaluated* upper = above < compounds.size() ? &compounds[above] : nullptr;
      const int i_mass = compounds[i].nominalMass;
      const bool takeLower =
          upper == nullptr || (lower != nullptr && i_mass - lower->nominalMass <= upper->nominalMass - i_mass);
      const Evaluated* next = takeLower ? lower : upper;
      if (takeLower) {
        --below;
      } else {
        ++above;
      }
      if (next->formula != compounds[i].formula) decoy = next;
    }
    if (decoy == nullptr) continue;
    if (const auto share = ExplainedShare(*compounds[i].peaks, FragmentMasses(decoy->structure, *compounds[i].peaks, records)))
      shares.push_back(*share);
  }
  return shares;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dormik_spectra_eval FILE.sdf FILE.msp [limit]\n");
    return 2;
  }
  const long limit = argc > 3 ? std::atol(argv[3]) : -1;
  std::string error;
  std::unordered_map<std::string, Peaks> spectra;
  {
    auto msp = formats::SpectrumFileReader::Open(argv[2], &error);
    if (!msp) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    formats::ImportedSpectrum s;
    while (msp->Next(s))
      if (s.problem.empty() && !AccessionOf(s).empty()) spectra[AccessionOf(s)] = NominalPeaks(s.peaks);
  }
  auto sdf = formats::SpectrumFileReader::Open(argv[1], &error);
  if (!sdf) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<FragmentRecord> records(120000);
  long items = 0, noStructure = 0, noSpectrum = 0, refused = 0, limited = 0, full = 0;
  double explainedAll = 0, totalAll = 0, explainedSpecified = 0;
  std::vector<double> times, shares, sharesSpecified, bigTimes;
  std::map<std::string, std::pair<long, double>> byElements;  // element set -> compounds, summed share
  double slowest = 0;
  std::string slowestName;
  std::vector<std::pair<double, std::string>> worst;
  std::vector<Evaluated> evaluated;
  formats::ImportedSpectrum s;
  while (sdf->Next(s) && (limit < 0 || items < limit)) {
    ++items;
    if (!s.structure) {
      ++noStructure;
      continue;
    }
    const auto it = spectra.find(AccessionOf(s));
    if (it == spectra.end()) {
      ++noSpectrum;
      continue;
    }
    const Peaks& peaks = it->second;
    FragmentationRequest request{};
    request.structure = &*s.structure;
    request.peakBlock.peaks = peaks.points.data();
    request.peakBlock.peakCount = static_cast<int32_t>(peaks.points.size());
    FragmentationResult result{};
    result.records = records.data();
    result.capacity = static_cast<int32_t>(records.size());
    const auto t0 = std::chrono::steady_clock::now();
    const int n = Fragmentation(&request, &result);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    times.push_back(ms);
    int32_t info[18] = {};
    const bool builds = GetStruInfo(&*s.structure, info) == 1;
    if (!builds) ++refused;
    int heavy = 0;
    for (int k = 0; k < 18; ++k)
      if (k != 1 && k < 12) heavy += info[k];
    if (heavy >= 40) bigTimes.push_back(ms);
    if (FragmentationLimitReached()) ++limited;
    if (n == result.capacity) ++full;
    if (ms > slowest) {
      slowest = ms;
      slowestName = s.name;
    }
    std::set<int> any, specified;
    for (int i = 0; i < n; ++i) {
      any.insert(records[static_cast<size_t>(i)].nominalMass);
      if (records[static_cast<size_t>(i)].mechanism != 1) specified.insert(records[static_cast<size_t>(i)].nominalMass);
    }
    const std::optional<double> share = ExplainedShare(peaks, any);
    if (!share) continue;
    const double explained = *share, explainedSpec = ExplainedShare(peaks, specified).value_or(0);
    explainedAll += explained;
    explainedSpecified += explainedSpec;
    totalAll += 1;
    if (const auto mass = NominalMass(info); builds && mass) {
      Evaluated e{*s.structure, &peaks, *mass, {}};
      std::copy(info, info + 11, e.formula.begin());
      evaluated.push_back(std::move(e));
    }
    shares.push_back(explained);
    sharesSpecified.push_back(explainedSpec);
    worst.emplace_back(explained, s.name);
    std::string elements;
    static const char* kNames[12] = {"C", "H", "O", "N", "F", "I", "Cl", "Br", "P", "S", "Si", "other"};
    for (int k = 2; k < 12; ++k)
      if (info[k] > 0) elements += std::string(elements.empty() ? "" : ",") + kNames[k];
    if (!builds) elements = "(not built)";
    if (elements.empty()) elements = "CH only";
    auto& e = byElements[elements];
    ++e.first;
    e.second += explained;
  }
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("SD items %ld; without structure %ld; without an MSP spectrum %ld; evaluated %zu\n", items, noStructure,
              noSpectrum, times.size());
  std::printf("structures refused by the build %ld; runs at the fragment limit %ld; result buffer full %ld\n", refused,
              limited, full);
  std::printf("explained intensity (peaks >= 5%% of base): mean per compound %.1f%% (specified mechanisms only %.1f%%)\n",
              100 * explainedAll / std::max(1.0, totalAll), 100 * explainedSpecified / std::max(1.0, totalAll));
  std::printf("median per compound %.1f%%; compounds with at least half explained %.1f%%; lower quartile %.1f%%\n",
              100 * Median(shares),
              100.0 * static_cast<double>(std::count_if(shares.begin(), shares.end(), [](double v) { return v >= 0.5; })) /
                  std::max<double>(1, static_cast<double>(shares.size())),
              100 * Percentile(shares, 0.25));
  std::printf("time per compound: median %.2f ms, 99th percentile %.1f ms, slowest %.1f ms (%s); total %.1f s\n",
              Median(times), Percentile(times, 0.99), slowest, slowestName.c_str(), sum / 1000);
  std::printf("40 or more heavy atoms: %zu compounds, median %.1f ms, slowest %.1f ms\n", bigTimes.size(), Median(bigTimes),
              bigTimes.empty() ? 0.0 : *std::max_element(bigTimes.begin(), bigTimes.end()));
  std::printf("by elements besides C and H (compounds >= 100): compounds, mean explained\n");
  for (const auto& [k, v] : byElements)
    if (v.first >= 100) std::printf("  %-16s %6ld  %5.1f%%\n", k.c_str(), v.first, 100 * v.second / static_cast<double>(v.first));
  const std::vector<double> baseline = BaselineShares(evaluated, records);
  double baselineSum = 0;
  for (double v : baseline) baselineSum += v;
  std::printf("baseline, fragments of the nearest-mass compound of another formula: %zu spectra, mean %.1f%%, median %.1f%%\n",
              baseline.size(), 100 * baselineSum / std::max<double>(1, static_cast<double>(baseline.size())),
              100 * Median(baseline));
  std::sort(worst.begin(), worst.end());
  std::printf("least explained:\n");
  for (size_t i = 0; i < worst.size() && i < 8; ++i) std::printf("  %5.1f%%  %s\n", 100 * worst[i].first, worst[i].second.c_str());
  return 0;
}
