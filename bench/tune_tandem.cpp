// Tuning of the tandem scoring on the leave-one-out test of tandem_eval.py, run inside the
// search library (no engine, no store): every spectrum of the file with its abundances
// scaled to 999 as the library builder stores them, each preparation of the list below
// built into a TandemIndex, and every query of a QUERIES.txt searched within 0.01 m/z of
// its precursor, same ion mode, without its own record. Ranks as the script counts them:
// 1 + the wrong hits scored at least as high as the best right one. Prints top-1 / top-5.
//
//   tune_tandem QUERIES.txt [FILE.msp[.gz]]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/formats/imported_spectrum.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan32/search/tandem_search.h"

using tolvan32::search::TandemIndex;
using tolvan32::search::TandemPreparation;
using tolvan32::search::TandemSpectrumIn;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path msp = argc > 2 ? std::filesystem::path(argv[2]) : bench::MsmsMsp();
  std::string error;
  const auto reader = formats::SpectrumFileReader::Open(msp, &error);
  if (!reader) return 1;
  std::vector<TandemSpectrumIn> spectra;
  std::vector<std::string> keys;
  std::map<std::string, uint32_t> rowOf;
  for (formats::ImportedSpectrum item; reader->Next(item);) {
    if (!item.problem.empty()) continue;
    TandemSpectrumIn s;
    s.precursor = item.precursorMz;
    s.polarity = item.ionMode == 'P' ? 1 : item.ionMode == 'N' ? -1 : 0;
    double base = 0;
    for (const auto& p : item.peaks) base = std::max(base, p.abundance);
    for (const auto& p : item.peaks) {
      if (p.abundance > 0) s.peaks.push_back({p.mz, std::max(1.0, std::round(p.abundance * 999 / base))});
    }
    std::string key;
    for (const auto& [field, value] : item.extraFields) {
      if (field == formats::kFieldInchiKey) key = value.substr(0, 14);
    }
    rowOf[bench::CommentItem(item.comment, "DB#")] = static_cast<uint32_t>(spectra.size());
    spectra.push_back(std::move(s));
    keys.push_back(key);
  }
  std::vector<uint32_t> queries;
  std::ifstream list(argv[1]);
  for (std::string line; std::getline(list, line);) {
    const auto it = rowOf.find(line);
    if (it != rowOf.end()) queries.push_back(it->second);
  }
  std::fprintf(stderr, "%zu spectra, %zu queries\n", spectra.size(), queries.size());

  std::vector<TandemPreparation> trials;
  auto add = [&](double power, double mzPower, double floor, double cut, double merge) {
    TandemPreparation t;
    t.intensityPower = power;
    t.mzPower = mzPower;
    t.noiseFloor = floor;
    t.aboveCut = cut;
    t.mergeWithin = merge;
    trials.push_back(t);
  };
  const char* grid = std::getenv("TUNE_GRID");
  if (grid && *grid) {
    for (const char* p = grid; *p;) {  // "power,mzPower,floor,cut,merge;..."
      double v[6] = {0.5, 0, 0, -1, 0, 0};
      int n = 0;
      std::sscanf(p, "%lf,%lf,%lf,%lf,%lf,%lf%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &n);
      add(v[0], v[1], v[2], v[3], v[4]);
      trials.back().entropyWeighting = v[5] != 0;
      p += n;
      if (*p == ';') ++p;
      if (n == 0) break;
    }
  } else {
    add(0.5, 0, 0, -1, 0);
  }
  const double productTol = std::getenv("TUNE_TOL") ? std::atof(std::getenv("TUNE_TOL")) : 0.01;
  // Share of the precursor closeness in the score.
  const double share = std::getenv("TUNE_PREC") ? std::atof(std::getenv("TUNE_PREC")) : 0;
  for (const TandemPreparation& how : trials) {
    const auto index = TandemIndex::Build(spectra.size(), [&](size_t r, TandemSpectrumIn& in) { in = spectra[r]; }, {}, how);
    size_t judged = 0, top1 = 0, top5 = 0;
    for (uint32_t qr : queries) {
      const auto q = tolvan32::search::PrepareTandem(spectra[qr], how);
      std::vector<std::pair<double, bool>> scored;
      bool anyRight = false;
      for (uint32_t s : index->ByPrecursor(q.precursor - 0.010001, q.precursor + 0.010001)) {
        if (s == qr || index->polarity(s) != q.polarity) continue;
        const bool right = keys[s] == keys[qr];
        anyRight = anyRight || right;
        const double sim = tolvan32::search::TandemSimilarity(q, index->peaks(s), {productTol, false});
        const double closeness = 1 - std::abs(index->precursor(s) - q.precursor) / 0.010001;
        scored.push_back({(1 - share) * sim + share * closeness, right});
      }
      if (!anyRight) continue;
      ++judged;
      double best = -1;
      for (const auto& [score, right] : scored) if (right) best = std::max(best, score);
      size_t rank = 1;
      for (const auto& [score, right] : scored) if (!right && score >= best) ++rank;
      top1 += rank == 1;
      top5 += rank <= 5;
    }
    std::printf("entropy %d share %.3f power %.2f mzPower %.2f floor %.4f cut %.2f merge %.3f tol %.3f: %zu judged, top-1 %.2f%% top-5 %.2f%%\n",
                how.entropyWeighting ? 1 : 0, share, how.intensityPower, how.mzPower, how.noiseFloor, how.aboveCut, how.mergeWithin, productTol, judged,
                100.0 * top1 / std::max<size_t>(judged, 1), 100.0 * top5 / std::max<size_t>(judged, 1));
    std::fflush(stdout);
  }
  return 0;
}
