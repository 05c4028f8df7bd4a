// Identification quality through the engine, the way the program searches: a main library
// built from an MSP file by the library builder, registered with EngineCall, each query of
// identity_eval.py converted by the import conversion and searched with the client's
// wrapper (set-up, first pass, refining pass); hit accessions read back from the hits'
// records. Writes RESULTS.tsv for the script (the query's own record is dropped there).
//
//   identity_engine_eval QUERIES.txt RESULTS.tsv [type 0 Quick|1 Ident] [presearch 0 Default|1 Fast|2 Off] [FILE.msp]
//   (QUERIES.txt: the output of `identity_eval.py queries FILE.msp`)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "bench/bench_support.h"
#include "tolvan/engine_client/search_options.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"

using namespace tolvan;  // the engine client's requests and records

namespace {

constexpr size_t kHitsWritten = 10;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: identity_engine_eval QUERIES.txt RESULTS.tsv [type] [presearch] [FILE.msp]\n");
    return 2;
  }
  const int32_t type = argc > 3 ? std::atoi(argv[3]) : kAlgorithmIdent;
  const int32_t presearch = argc > 4 ? std::atoi(argv[4]) : kPresearchDefault;
  const std::filesystem::path msp = argc > 5 ? std::filesystem::path(argv[5]) : bench::EiMsp();

  std::set<std::string> wanted;
  std::vector<std::string> order;
  std::ifstream list(argv[1]);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && wanted.insert(line).second) order.push_back(line);
  }
  // The query spectra, read by the engine's own reader.
  std::map<std::string, formats::ImportedSpectrum> queries;
  std::string error;
  const auto reader = formats::SpectrumFileReader::Open(msp, &error);
  if (!reader) {
    std::fprintf(stderr, "%s: %s\n", msp.c_str(), error.c_str());
    return 1;
  }
  for (formats::ImportedSpectrum item; reader->Next(item);) {
    const std::string accession = bench::CommentItem(item.comment, "DB#");
    if (item.problem.empty() && wanted.count(accession)) queries.emplace(accession, item);
  }

  const auto folder = bench::DataFolder() / ("MAIN_" + msp.stem().string());
  if (!bench::EnsureLibraryFromFile(folder, msp) || !bench::OpenEngineWith(folder)) {
    std::fprintf(stderr, "cannot build or register %s\n", folder.c_str());
    return 1;
  }
  std::map<std::pair<int, int32_t>, std::string> accessionOf;  // (library, id)
  std::ofstream out(argv[2]);
  size_t searched = 0, failed = 0, missing = 0;
  double seconds = 0, firstSeconds = -1;
  std::vector<bench::EngineHitScore> hits;
  for (const std::string& db : order) {
    const auto q = queries.find(db);
    if (q == queries.end()) {
      ++missing;
      continue;
    }
    formats::OwnedEngineRecord record;
    formats::ImportedToEngineRecord(q->second, formats::ImportOptions{}, record.record);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = bench::SearchMainLibrary(record.record, type, presearch, hits);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (firstSeconds < 0) firstSeconds = s;  // reads (or makes) the library's search index
    seconds += s;
    ++searched;
    if (!ok) {
      ++failed;
      continue;
    }
    for (size_t r = 0; r < hits.size() && r < kHitsWritten; ++r) {
      const auto key = std::make_pair(static_cast<int>(hits[r].locator.library), hits[r].locator.id);
      auto at = accessionOf.find(key);
      if (at == accessionOf.end()) at = accessionOf.emplace(key, bench::HitAccession(hits[r].locator)).first;
      out << db << '\t' << (r + 1) << '\t' << at->second << '\t' << hits[r].match << '\n';
    }
  }
  bench::CloseEngine();
  std::fprintf(stderr,
               "%zu queries searched (%zu failed, %zu not found in the file), %.2f ms per search; first search %.1f ms\n",
               searched, failed, missing, searched ? 1000.0 * seconds / static_cast<double>(searched) : 0.0,
               1000.0 * std::max(firstSeconds, 0.0));
  return failed == 0 && searched > 0 ? 0 : 1;
}
