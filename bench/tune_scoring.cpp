// Tuning aid: leave-one-out identification rates of scoring variants on an MSP file,
// every spectrum scored (no presearch). Prints one line per variant, with the rates on the
// tuning half, the held-out half, all queries and the queries whose compound's other
// spectra come from other contributors (bench_support.h, QuerySubsets):
//   tune_scoring FILE.msp [half]   (half: 0 all queries, 1 the tuning half, 2 the held-out half)
// TUNE_GRID picks the variants (default, rf, list, align, exp, expdot, floor, entropy); with
// TUNE_GRID=list, TUNE_LIST gives them; TUNE_THREADS the threads (default 4); TUNE_DUMP=1
// lists the misses on stderr.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "tolvan32/search/scoring.h"
#include "tolvan32/search/search_index.h"

using namespace tolvan32::search;

namespace {

// A spectrum as the entropy similarity reads it: m/z ascending and intensities summing to 1.
struct EntropyForm {
  std::vector<uint16_t> mz;
  std::vector<double> p;
  double entropy = 0;
};

double EntropyOf(const std::vector<double>& p) {
  double h = 0;
  for (double x : p) h -= x > 0 ? x * std::log(x) : 0.0;
  return h;
}

// The intensities normalised to a sum of 1 and, for a spectrum of entropy under 3, raised to
// 0.25 + entropy / 4 and normalised again (the weighting that goes with the similarity).
EntropyForm EntropyFormOf(std::vector<uint16_t> mz, std::vector<double> intensity) {
  EntropyForm f;
  f.mz = std::move(mz);
  f.p = std::move(intensity);
  auto normalise = [&f] {
    double sum = 0;
    for (double x : f.p) sum += x;
    if (sum > 0) for (double& x : f.p) x /= sum;
    f.entropy = EntropyOf(f.p);
  };
  normalise();
  if (f.entropy < 3) {
    for (double& x : f.p) x = std::pow(x, 0.25 + f.entropy / 4);
    normalise();
  }
  return f;
}

// Spectral entropy similarity: 1 - (2 H(merged) - H(a) - H(b)) / ln 4, the merged spectrum
// being the mean of the two; 1 for identical spectra, 0 for spectra without a common m/z.
double EntropySimilarity(const EntropyForm& a, const EntropyForm& b) {
  double merged = 0;
  auto add = [&merged](double v) { merged -= v > 0 ? v * std::log(v) : 0.0; };
  size_t i = 0, j = 0;
  while (i < a.mz.size() || j < b.mz.size()) {
    if (j == b.mz.size() || (i < a.mz.size() && a.mz[i] < b.mz[j])) {
      add(a.p[i++] / 2);
    } else if (i == a.mz.size() || b.mz[j] < a.mz[i]) {
      add(b.p[j++] / 2);
    } else {
      add((a.p[i++] + b.p[j++]) / 2);
    }
  }
  return std::clamp(1 - (2 * merged - a.entropy - b.entropy) / std::log(4.0), 0.0, 1.0);
}

struct Variant {
  ScoringParams p;
  double entropyBlend = 0;        // match = (1 - blend) * match + blend * 999 * entropy similarity
  bool entropyOfWeights = false;  // the similarity of the m/z-weighted weights, not the abundances
};

std::vector<Variant> VariantsOf(const std::string& grid) {
  std::vector<Variant> variants;
  auto add = [&](double a, double b, double floor, bool ratio, bool sq) {
    ScoringParams p;
    p.mzExponent = a;
    p.abundanceExponent = b;
    p.noiseFloor = floor;
    p.ratioTerm = ratio;
    p.squaredDot = sq;
    variants.push_back({p});
    return &variants.back().p;
  };
  if (grid == "default") {
    add(0, 1, 0, false, true); add(0, 0.5, 0, false, true); add(3, 0.6, 0, false, true); add(1.3, 0.53, 0, false, true);
    add(1.3, 0.53, 0, true, true); add(1.3, 0.53, 0, true, false); add(3, 0.6, 0, true, true);
    variants.push_back({ScoringParamsFor(SearchType::kIdent)});
  } else if (grid == "rf") {
    for (double f : {0.0, 0.005, 0.01}) for (double rf : {0.0, 0.01, 0.02, 0.05}) for (double rw : {0.5, 1.0, 2.0}) {
      ScoringParams* p = add(1.3, 0.53, f, true, true);
      p->ratioFloor = rf;
      p->ratioWeight = rw;
    }
  } else if (grid == "list") {
    // TUNE_LIST="a b floor ratioFloor ratioWeight squared [reverseBlend [trendLimit rangeShare
    // correctionGain ratioReach]];..."
    const char* env = std::getenv("TUNE_LIST");
    const std::string list = env ? env : "";
    size_t pos = 0;
    while (pos < list.size()) {
      size_t end = list.find(';', pos);
      if (end == std::string::npos) end = list.size();
      double a, b, f, rf, rw, rb = 0, tl = 0, rs = 0, cg = 0;
      int sq, reach = 1;
      if (std::sscanf(list.substr(pos, end - pos).c_str(), "%lf %lf %lf %lf %lf %d %lf %lf %lf %lf %d", &a, &b, &f, &rf,
                      &rw, &sq, &rb, &tl, &rs, &cg, &reach) >= 6) {
        ScoringParams* p = add(a, b, f, rw > 0, sq != 0);
        p->ratioFloor = rf;
        p->ratioWeight = rw;
        p->reverseBlend = rb;
        p->trendLimit = tl;
        p->rangeShare = rs;
        p->correctionGain = cg;
        p->ratioReach = reach;
      }
      pos = end + 1;
    }
  } else if (grid == "align") {
    // The shared m/z range always (any share), the correction unbounded.
    for (bool ratio : {false, true}) {
      ScoringParams* p = add(1.3, 0.53, 0, ratio, true);
      p->rangeShare = 1e-9;
      p->correctionGain = 1;
    }
  } else if (grid == "exp") {
    for (double a : {0.5, 1.0, 1.3, 1.6, 2.0, 3.0}) for (double b : {0.4, 0.5, 0.53, 0.6, 0.7}) add(a, b, 0, true, true);
  } else if (grid == "expdot") {
    for (double a : {0.5, 1.0, 1.3, 1.6, 2.0}) for (double b : {0.4, 0.5, 0.6}) add(a, b, 0, false, true);
  } else if (grid == "entropy") {
    // The chosen scoring, then blended with the entropy similarity of the abundances or of
    // the weights.
    variants.push_back({ScoringParamsFor(SearchType::kIdent)});
    for (bool ofWeights : {false, true}) {
      for (double blend : {0.1, 0.2, 0.3}) variants.push_back({ScoringParamsFor(SearchType::kIdent), blend, ofWeights});
    }
  } else if (grid == "floor") {
    for (double f : {0.0, 0.002, 0.005, 0.01, 0.02}) { add(1.3, 0.53, f, true, true); add(1.3, 0.53, f, false, true); }
  }
  return variants;
}

struct Tally {
  std::atomic<int> queries{0}, top1{0}, top5{0};
  void Add(bool first, bool five) {
    ++queries;
    top1 += first ? 1 : 0;
    top5 += five ? 1 : 0;
  }
  void Print(const char* name) const {
    if (queries > 0) std::printf("  %s %.1f/%.1f", name, 100.0 * top1 / queries, 100.0 * top5 / queries);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tune_scoring FILE.msp [half 0|1|2]\n");
    return 2;
  }
  const int half = argc > 2 ? std::atoi(argv[2]) : 0;
  const auto spectra = bench::ReadMsp(argv[1]);
  bench::FlatLibrary flat;
  for (const auto& s : spectra) bench::Append(flat, s);
  const std::vector<size_t> all = bench::ReplicateQueries(spectra);
  const bench::QuerySubsets subsets = bench::SubsetsOf(spectra, all);
  std::vector<size_t> queries;  // positions in `all`
  for (size_t i = 0; i < all.size(); ++i) {
    if (half == 0 || (half == 1) == subsets.tuning[i]) queries.push_back(i);
  }
  std::vector<uint64_t> key(spectra.size());
  for (size_t i = 0; i < spectra.size(); ++i) key[i] = CompoundKeyOf(spectra[i].inchiKey);

  const char* gridName = std::getenv("TUNE_GRID");
  const char* threadsText = std::getenv("TUNE_THREADS");
  const int threads = std::max(1, threadsText ? std::atoi(threadsText) : 4);
  for (const Variant& v : VariantsOf(gridName ? gridName : "default")) {
    IndexOptions io;
    io.weights = v.p;
    const auto index = SearchIndex::Build(flat.arrays(), io);
    const WeightTable table(v.p, true);
    std::vector<EntropyForm> libraryForms;
    if (v.entropyBlend > 0) {
      for (size_t s = 0; s < spectra.size(); ++s) {
        const StoredSpectrum lib = index->spectrum(s);
        std::vector<uint16_t> mz;
        std::vector<double> intensity;
        for (size_t j = 0; j < lib.count; ++j) {
          if (lib.relative[j] < table.floor()) continue;
          mz.push_back(lib.mz[j]);
          intensity.push_back(v.entropyOfWeights ? lib.weight[j] : lib.relative[j]);
        }
        libraryForms.push_back(EntropyFormOf(std::move(mz), std::move(intensity)));
      }
    }
    std::atomic<size_t> next{0};
    Tally tuning, heldOut, whole, others;
    auto work = [&] {
      DenseQuery dense;
      for (;;) {
        const size_t qi = next.fetch_add(1);
        if (qi >= queries.size()) return;
        const size_t q = all[queries[qi]];
        const PreparedSpectrum prepared = PrepareQuery(bench::QueryOf(spectra[q]), v.p, PeakLimits{});
        dense.Load(prepared, v.p.ratioFloor);
        const EntropyForm queryForm =
            EntropyFormOf(prepared.mz, {(v.entropyOfWeights ? prepared.weight : prepared.relative).begin(),
                                        (v.entropyOfWeights ? prepared.weight : prepared.relative).end()});
        // The best five: match, then the finer dot product, then the position.
        std::vector<std::pair<std::pair<int, float>, size_t>> best;
        auto better = [](const auto& x, const auto& y) {
          return x.first != y.first ? x.first > y.first : x.second < y.second;
        };
        for (size_t s = 0; s < spectra.size(); ++s) {
          if (s == q) continue;
          PairScore p = ScorePair(dense, index->spectrum(s), table, PeakLimits{});
          if (p.match == 0) continue;
          if (v.entropyBlend > 0) {
            const double e = EntropySimilarity(queryForm, libraryForms[s]);
            p.match = static_cast<int>(std::lround((1 - v.entropyBlend) * p.match + v.entropyBlend * kMatchScale * e));
          }
          const std::pair<std::pair<int, float>, size_t> e{{p.match, p.dot}, s};
          if (best.size() < 5) {
            best.push_back(e);
            std::sort(best.begin(), best.end(), better);
          } else if (better(e, best.back())) {
            best.back() = e;
            std::sort(best.begin(), best.end(), better);
          }
        }
        const bool first = !best.empty() && key[best[0].second] == key[q];
        const bool five = std::any_of(best.begin(), best.end(), [&](const auto& b) { return key[b.second] == key[q]; });
        (subsets.tuning[queries[qi]] ? tuning : heldOut).Add(first, five);
        whole.Add(first, five);
        if (subsets.otherContributors[queries[qi]]) others.Add(first, five);
        if (!first && std::getenv("TUNE_DUMP") && !best.empty()) {
          std::fprintf(stderr, "MISS\t%s\t%s\t%d\t%s\t%s\n", spectra[q].accession.c_str(), spectra[q].name.c_str(),
                       best[0].first.first, spectra[best[0].second].name.c_str(),
                       spectra[best[0].second].accession.c_str());
        }
      }
    };
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t) ts.emplace_back(work);
    for (auto& t : ts) t.join();
    const ScoringParams& p = v.p;
    std::printf("a=%.2f b=%.2f floor=%.3f ratio=%d rfloor=%.3f rw=%.2f reach=%d sq=%d rb=%.2f trend=%.3f share=%.2f "
                "gain=%.2f",
                p.mzExponent, p.abundanceExponent, p.noiseFloor, p.ratioTerm, p.ratioFloor, p.ratioWeight, p.ratioReach,
                p.squaredDot, p.reverseBlend, p.trendLimit, p.rangeShare, p.correctionGain);
    if (v.entropyBlend > 0) std::printf(" entropy=%.2f of %s", v.entropyBlend, v.entropyOfWeights ? "weights" : "abundances");
    std::printf("  top1/top5:");
    tuning.Print("tuning");
    heldOut.Print("held-out");
    whole.Print("all");
    others.Print("other-contributors");
    std::printf("  (%d queries)\n", whole.queries.load());
    std::fflush(stdout);
  }
  return 0;
}
