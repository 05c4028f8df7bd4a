// Identification quality of the tandem search through the engine: a main library built from
// the tandem MSP file by the library builder, registered with EngineCall, each query of
// tandem_eval.py converted by the import conversion and searched with the client's wrapper
// (type "MS/MS" unless told, precursor from the spectrum, ion mode matched); hit accessions
// read back from the hits' records. Writes the first 100 hits of each query into RESULTS.tsv
// for the script (the query's own record is dropped there), each with the unrounded match.
//
//   tandem_engine_eval QUERIES.txt RESULTS.tsv [FILE.msp[.gz]] [type 6 MS/MS|8 MS/MS Hybrid]
//                      [precursor tolerance, 0 = open] [product tolerance]
//   (QUERIES.txt: the output of `tandem_eval.py queries FILE`)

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

constexpr size_t kHitsWritten = 100;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tandem_engine_eval QUERIES.txt RESULTS.tsv [FILE.msp] [type] [precursor tol] [product tol]\n");
    return 2;
  }
  const std::filesystem::path msp = bench::PlainText(argc > 3 ? std::filesystem::path(argv[3]) : bench::MsmsMsp());
  if (msp.empty()) {
    std::fprintf(stderr, "cannot unpack %s\n", argc > 3 ? argv[3] : bench::MsmsMsp().c_str());
    return 1;
  }
  const int32_t type = argc > 4 ? std::atoi(argv[4]) : kAlgorithmMsMs;
  const double precursorTol = argc > 5 ? std::atof(argv[5]) : 0.01;
  const double productTol = argc > 6 ? std::atof(argv[6]) : 0.03;

  std::set<std::string> wanted;
  std::vector<std::string> order;
  std::ifstream list(argv[1]);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && wanted.insert(line).second) order.push_back(line);
  }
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

  std::string stem = msp.filename().string();
  stem = stem.substr(0, stem.find('.'));
  const auto folder = bench::DataFolder() / ("MAIN_" + stem);
  if (!bench::EnsureLibraryFromFile(folder, msp) || !bench::OpenEngineWith(folder)) {
    std::fprintf(stderr, "cannot build or register %s\n", folder.c_str());
    return 1;
  }
  std::map<std::pair<int, int32_t>, std::string> accessionOf;  // (library, id)
  std::ofstream out(argv[2]);
  size_t searched = 0, failed = 0, missing = 0, empty = 0;
  double seconds = 0, firstSeconds = -1;
  for (const std::string& db : order) {
    const auto q = queries.find(db);
    if (q == queries.end()) {
      ++missing;
      continue;
    }
    formats::OwnedEngineRecord record;
    formats::ImportedToEngineRecord(q->second, formats::ImportOptions{}, record.record);
    std::vector<SpectrumLocator> locators;
    std::vector<HitScores> scores;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = bench::SearchTandemLibrary(record.record, type, precursorTol, productTol, locators, scores);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (firstSeconds < 0) firstSeconds = s;
    else seconds += s;
    ++searched;
    if (!ok) {
      ++failed;
      continue;
    }
    if (locators.empty()) ++empty;
    for (size_t r = 0; r < locators.size() && r < kHitsWritten; ++r) {
      const auto key = std::make_pair(static_cast<int>(locators[r].library), locators[r].id);
      auto at = accessionOf.find(key);
      if (at == accessionOf.end()) at = accessionOf.emplace(key, bench::HitAccession(locators[r])).first;
      // The unrounded match (first extra column) orders hits of equal rounded match.
      out << db << '\t' << (r + 1) << '\t' << at->second << '\t' << scores[r].extra[0] << '\n';
    }
  }
  bench::CloseEngine();
  std::fprintf(stderr,
               "%zu queries searched (%zu failed, %zu without hits, %zu not found in the file); first search %.1f ms "
               "(builds the index when it is not stored), then %.3f ms per search\n",
               searched, failed, empty, missing, 1000.0 * std::max(firstSeconds, 0.0),
               searched > 1 ? 1000.0 * seconds / static_cast<double>(searched - 1) : 0.0);
  return failed == 0 && searched > 0 ? 0 : 1;
}
