// Tuning aid: leave-one-out identification rates of scoring variants on an MSP file,
// every spectrum scored (no presearch). Prints one line per variant:
//   tune_scoring FILE.msp [half]   (half: 0 all queries, 1 even, 2 odd positions)

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/bench_support.h"
#include "tolvan32/search/scoring.h"
#include "tolvan32/search/search_index.h"

using namespace tolvan32::search;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int half = argc > 2 ? std::atoi(argv[2]) : 0;
  const auto spectra = bench::ReadMsp(argv[1]);
  bench::FlatLibrary flat;
  for (const auto& s : spectra) bench::Append(flat, s);
  std::vector<size_t> queries;
  {
    auto all = bench::ReplicateQueries(spectra);
    for (size_t i = 0; i < all.size(); ++i)
      if (half == 0 || (half == 1 && i % 2 == 0) || (half == 2 && i % 2 == 1)) queries.push_back(all[i]);
  }
  std::vector<uint64_t> key(spectra.size());
  for (size_t i = 0; i < spectra.size(); ++i) key[i] = CompoundKeyOf(spectra[i].inchiKey);

  struct Variant { const char* name; ScoringParams p; };
  std::vector<Variant> variants;
  const char* env = std::getenv("TUNE_GRID");
  const std::string grid = env ? env : "default";
  auto add = [&](double a, double b, double floor, bool ratio, bool sq, bool align = false) {
    ScoringParams p; p.mzExponent = a; p.abundanceExponent = b; p.noiseFloor = floor; p.ratioTerm = ratio; p.squaredDot = sq; p.alignLowMass = align;
    variants.push_back({"", p});
  };
  if (grid == "default") {
    add(0, 1, 0, false, true); add(0, 0.5, 0, false, true); add(3, 0.6, 0, false, true); add(1.3, 0.53, 0, false, true);
    add(1.3, 0.53, 0, true, true); add(1.3, 0.53, 0, true, false); add(3, 0.6, 0, true, true);
  } else if (grid == "rf") {
    for (double f : {0.0, 0.005, 0.01}) for (double rf : {0.0, 0.01, 0.02, 0.05}) for (double rw : {0.5, 1.0, 2.0}) {
      add(1.3, 0.53, f, true, true); variants.back().p.ratioFloor = rf; variants.back().p.ratioWeight = rw;
    }
  } else if (grid == "list") {
    // TUNE_LIST="a b floor ratioFloor ratioWeight squared;..."
    std::string list = std::getenv("TUNE_LIST") ? std::getenv("TUNE_LIST") : "";
    size_t pos = 0;
    while (pos < list.size()) {
      size_t end = list.find(';', pos);
      if (end == std::string::npos) end = list.size();
      double a, b, f, rf, rw, rb = 0; int sq;
      if (std::sscanf(list.substr(pos, end - pos).c_str(), "%lf %lf %lf %lf %lf %d %lf", &a, &b, &f, &rf, &rw, &sq, &rb) >= 6) {
        add(a, b, f, rw > 0, sq != 0); variants.back().p.ratioFloor = rf; variants.back().p.ratioWeight = rw;
        variants.back().p.reverseBlend = rb;
      }
      pos = end + 1;
    }
  } else if (grid == "align") {
    add(1.3, 0.53, 0, false, true, true); add(1.3, 0.53, 0, true, true, true);
  } else if (grid == "exp") {
    for (double a : {0.5, 1.0, 1.3, 1.6, 2.0, 3.0}) for (double b : {0.4, 0.5, 0.53, 0.6, 0.7}) add(a, b, 0, true, true);
  } else if (grid == "expdot") {
    for (double a : {0.5, 1.0, 1.3, 1.6, 2.0}) for (double b : {0.4, 0.5, 0.6}) add(a, b, 0, false, true);
  } else if (grid == "floor") {
    for (double f : {0.0, 0.002, 0.005, 0.01, 0.02}) { add(1.3, 0.53, f, true, true); add(1.3, 0.53, f, false, true); }
  }
  const int threads = 7;
  for (const Variant& v : variants) {
    IndexOptions io;
    io.weights = v.p;
    const auto index = SearchIndex::Build(flat.arrays(), io);
    const WeightTable table(v.p, true);
    std::atomic<size_t> next{0};
    std::atomic<int> top1{0}, top5{0};
    auto work = [&] {
      DenseQuery dense;
      for (;;) {
        const size_t qi = next.fetch_add(1);
        if (qi >= queries.size()) return;
        const size_t q = queries[qi];
        dense.Load(PrepareQuery(bench::QueryOf(spectra[q]), v.p, PeakLimits{}));
        std::vector<std::pair<std::pair<int, float>, size_t>> best;  // keep 5
        for (size_t s = 0; s < spectra.size(); ++s) {
          if (s == q) continue;
          const PairScore p = ScorePair(dense, index->spectrum(s), table, PeakLimits{});
          if (p.match == 0) continue;
          std::pair<std::pair<int, float>, size_t> e{{p.match, p.dot}, s};
          auto better = [](const auto& x, const auto& y) { return x.first != y.first ? x.first > y.first : x.second < y.second; };
          if (best.size() < 5) { best.push_back(e); std::sort(best.begin(), best.end(), better); }
          else if (better(e, best.back())) { best.back() = e; std::sort(best.begin(), best.end(), better); }
        }
        if (!best.empty() && key[best[0].second] == key[q]) ++top1;
        else if (std::getenv("TUNE_DUMP") && !best.empty()) {
          std::fprintf(stderr, "MISS\t%s\t%s\t%d\t%s\t%s\n", spectra[q].accession.c_str(), spectra[q].name.c_str(),
                       best[0].first.first, spectra[best[0].second].name.c_str(), spectra[best[0].second].accession.c_str());
        }
        for (const auto& b : best) if (key[b.second] == key[q]) { ++top5; break; }
      }
    };
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t) ts.emplace_back(work);
    for (auto& t : ts) t.join();
    std::printf("rfloor=%.3f rw=%.2f rb=%.2f ", v.p.ratioFloor, v.p.ratioWeight, v.p.reverseBlend);
    std::printf("a=%.2f b=%.2f floor=%.3f ratio=%d sq=%d align=%d  top1 %.1f%%  top5 %.1f%%  (%zu queries)\n",
                v.p.mzExponent, v.p.abundanceExponent, v.p.noiseFloor, v.p.ratioTerm, v.p.squaredDot, v.p.alignLowMass,
                100.0 * top1 / queries.size(), 100.0 * top5 / queries.size(), queries.size());
    std::fflush(stdout);
  }
  return 0;
}
