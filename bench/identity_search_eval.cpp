// Identification quality of the library search on an MSP file, leave-one-out: every query
// of identity_eval.py searched against the whole file (its own record is dropped when
// judging), hits written as RESULTS.tsv for the script.
//
//   identity_search_eval FILE.msp RESULTS.tsv [type 0|1|2] [presearch 0|1|2] [queries] [spectra]
//       queries: all (default), tuning, held-out or other (bench_support.h, QuerySubsets):
//       only those queries are searched and written, so that identity_eval.py judges them
//       spectra: the library filled up to that many with decoys of other compounds (see
//       Decoy), so that the same queries meet a library of that size; a decoy hit is
//       written as DECOY, which identity_eval.py counts as a wrong answer
//   identity_search_eval FILE.msp --queries SUBSET
//       lists the DB# of the queries of a subset, one a line (for identity_engine_eval)
//   identity_search_eval FILE.msp --fit-probability
//       searches every spectrum, fits the probability model (temperature and the match
//       factor of "not in the library") by maximum likelihood and prints its calibration,
//       and how often the best hit is right for each hundred of its reverse match.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "bench/bench_support.h"
#include "tolvan32/search/hit_probability.h"
#include "tolvan32/search/library_search.h"

using namespace tolvan32::search;

namespace {

struct QueryHits {
  uint64_t key = 0;
  bool inLibrary = false;            // another spectrum of the compound exists
  std::vector<SearchHit> hits;       // own record removed
};

std::vector<SearchHit> SearchWithoutSelf(const SearchIndex& index, const bench::MspSpectrum& s,
                                         size_t self, const SearchRequest& request, SearchScratch& scratch) {
  SearchOutcome out = SearchLibrary(index, bench::QueryOf(s), request, &scratch);
  std::vector<SearchHit> hits;
  for (const SearchHit& h : out.hits) if (h.spectrum != self) hits.push_back(h);
  return hits;
}

// Decoy `i` (from the file's size up): a perturbed copy of one of the file's spectra with
// every m/z moved up by 1 to 29, as a homologue or a fragment series of another compound
// would be, so that the inverted lists fill as a large library's do while no decoy is a
// spectrum of a query's compound.
bench::MspSpectrum Decoy(const std::vector<bench::MspSpectrum>& real, size_t i) {
  bench::MspSpectrum d = bench::GeneratedSpectrum(real, i);
  const auto shift = static_cast<int32_t>(1 + (i / real.size() * 7 + i % 3) % 29);
  for (int32_t& m : d.mz) m += shift;
  d.nominalMw += d.nominalMw > 0 ? shift : 0;
  d.inchiKey.clear();
  d.accession = "DECOY";
  return d;
}

int FitProbability(const std::vector<bench::MspSpectrum>& spectra, const SearchIndex& index) {
  std::map<uint64_t, int> count;
  for (const auto& s : spectra) if (uint64_t k = CompoundKeyOf(s.inchiKey)) ++count[k];
  SearchRequest request;
  request.maxHits = kProbabilityDepth + 1;
  SearchScratch scratch;
  std::vector<QueryHits> all;
  for (size_t i = 0; i < spectra.size(); ++i) {
    const uint64_t key = CompoundKeyOf(spectra[i].inchiKey);
    if (key == 0) continue;
    QueryHits q;
    q.key = key;
    q.inLibrary = count[key] >= 2;
    q.hits = SearchWithoutSelf(index, spectra[i], i, request, scratch);
    if (q.hits.size() > kProbabilityDepth) q.hits.resize(kProbabilityDepth);
    all.push_back(std::move(q));
  }
  auto logLikelihood = [&](const ProbabilityModel& m, bool print) {
    double ll = 0;
    int bins[10] = {}, right[10] = {};
    double predicted[10] = {};
    int reverseBins[10] = {}, reverseRight[10] = {};  // by the best hit's reverse match
    std::vector<std::pair<int, bool>> inLib;  // factor, in library
    for (QueryHits& q : all) {
      std::vector<SearchHit> hits = q.hits;
      const int factor = AssignProbabilities(hits, index, m);
      inLib.emplace_back(factor, q.inLibrary);
      double p = 1e-4;
      if (q.inLibrary) {
        for (const SearchHit& h : hits) {
          if (index.compoundKey(h.spectrum) == q.key) { p = std::max(p, h.probability / 10000.0); break; }
        }
      } else {
        p = std::max(p, 1.0 - factor / 999.0);
      }
      ll += std::log(p);
      if (!hits.empty()) {
        const double top = hits[0].probability / 10000.0;
        const int b = std::min(9, static_cast<int>(top * 10));
        ++bins[b];
        predicted[b] += top;
        const bool first = index.compoundKey(hits[0].spectrum) == q.key;
        if (first) ++right[b];
        const int r = std::clamp(hits[0].reverseMatch / 100, 0, 9);
        ++reverseBins[r];
        if (first) ++reverseRight[r];
      }
    }
    if (print) {
      std::printf("probability of the best hit: predicted mean / observed right / queries\n");
      for (int b = 0; b < 10; ++b) {
        if (bins[b] == 0) continue;
        std::printf("  %3d-%3d%%  %5.1f%%  %5.1f%%  %5d\n", b * 10, b * 10 + 10, 100.0 * predicted[b] / bins[b],
                    100.0 * right[b] / bins[b], bins[b]);
      }
      std::printf("reverse match of the best hit: observed right / queries\n");
      for (int b = 0; b < 10; ++b) {
        if (reverseBins[b] == 0) continue;
        std::printf("  %3d-%3d  %5.1f%%  %5d\n", b * 100, b == 9 ? 999 : b * 100 + 99,
                    100.0 * reverseRight[b] / reverseBins[b], reverseBins[b]);
      }
      // Area under the ROC curve of the in-library factor (in library vs not).
      std::sort(inLib.begin(), inLib.end());
      double pos = 0, neg = 0, rankSum = 0;
      for (size_t i = 0; i < inLib.size();) {
        size_t j = i;
        while (j < inLib.size() && inLib[j].first == inLib[i].first) ++j;
        const double midRank = (i + 1 + j) / 2.0;
        for (size_t t = i; t < j; ++t) if (inLib[t].second) { rankSum += midRank; ++pos; } else { ++neg; }
        i = j;
      }
      std::printf("in-library factor: AUC %.3f (%d queries with the compound in the library, %d without)\n",
                  (rankSum - pos * (pos + 1) / 2) / (pos * neg), static_cast<int>(pos), static_cast<int>(neg));
    }
    return ll;
  };
  ProbabilityModel best;
  double bestLl = -1e300;
  for (double t = 10; t <= 80; t += 2) {
    for (double m0 = 500; m0 <= 950; m0 += 10) {
      const ProbabilityModel m{t, m0};
      const double ll = logLikelihood(m, false);
      if (ll > bestLl) { bestLl = ll; best = m; }
    }
  }
  std::printf("fitted: temperature %.0f, not-in-library match %.0f, mean log-likelihood %.4f over %zu queries\n",
              best.temperature, best.notInLibraryMatch, bestLl / all.size(), all.size());
  logLikelihood(best, true);
  const ProbabilityModel current = DefaultProbabilityModel();
  std::printf("built-in model: temperature %.0f, not-in-library match %.0f, mean log-likelihood %.4f\n",
              current.temperature, current.notInLibraryMatch, logLikelihood(current, false) / all.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: identity_search_eval FILE.msp RESULTS.tsv [type] [presearch] [queries] [spectra]\n"
                         "       identity_search_eval FILE.msp --queries all|tuning|held-out|other\n"
                         "       identity_search_eval FILE.msp --fit-probability\n");
    return 2;
  }
  const auto spectra = bench::ReadMsp(argv[1]);
  const std::vector<size_t> queries = bench::ReplicateQueries(spectra);
  const bench::QuerySubsets subsets = bench::SubsetsOf(spectra, queries);
  const bool listing = std::strcmp(argv[2], "--queries") == 0;
  const std::string subset = listing ? (argc > 3 ? argv[3] : "all") : (argc > 5 ? argv[5] : "all");
  std::vector<size_t> chosen;
  for (size_t i = 0; i < queries.size(); ++i) {
    bool in = false;
    if (!bench::InSubset(subsets, i, subset, &in)) {
      std::fprintf(stderr, "unknown query subset \"%s\" (all, tuning, held-out, other)\n", subset.c_str());
      return 2;
    }
    if (in) chosen.push_back(queries[i]);
  }
  if (listing) {
    for (size_t q : chosen) std::printf("%s\n", spectra[q].accession.c_str());
    return 0;
  }
  bench::FlatLibrary flat;
  for (const auto& s : spectra) bench::Append(flat, s);
  const size_t librarySize = argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 0;
  for (size_t i = spectra.size(); i < librarySize; ++i) bench::Append(flat, Decoy(spectra, i));
  const auto t0 = std::chrono::steady_clock::now();
  const auto index = SearchIndex::Build(flat.arrays());
  const auto t1 = std::chrono::steady_clock::now();
  std::printf("%zu spectra, index %.1f MB, built in %.2f s\n", index->spectrumCount(),
              index->memoryBytes() / 1e6, std::chrono::duration<double>(t1 - t0).count());
  if (std::strcmp(argv[2], "--fit-probability") == 0) return FitProbability(spectra, *index);

  SearchRequest request;
  request.type = static_cast<SearchType>(argc > 3 ? std::atoi(argv[3]) : 1);
  request.presearch = static_cast<PresearchKind>(argc > 4 ? std::atoi(argv[4]) : 0);
  request.maxHits = 6;
  std::ofstream out(argv[2], std::ios::binary);
  SearchScratch scratch;
  std::vector<double> times;
  for (size_t q : chosen) {
    const auto a = std::chrono::steady_clock::now();
    const SearchOutcome result = SearchLibrary(*index, bench::QueryOf(spectra[q]), request, &scratch);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
    int rank = 0;
    for (const SearchHit& h : result.hits) {
      out << spectra[q].accession << '\t' << ++rank << '\t'
          << (h.spectrum < spectra.size() ? spectra[h.spectrum].accession : std::string("DECOY")) << '\t'
          << h.match << '\n';
    }
  }
  std::sort(times.begin(), times.end());
  std::printf("%zu queries, type %d, presearch %d: median %.3f ms, 99th percentile %.3f ms per query\n",
              times.size(), static_cast<int>(request.type), static_cast<int>(request.presearch),
              times[times.size() / 2], times[times.size() * 99 / 100]);
  return 0;
}
