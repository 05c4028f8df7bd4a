#include "tolvan32/commands/spectrum_search_commands.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "common/formats/decimal_text.h"
#include "common/peak_explanation_block.h"
#include "tolvan32/commands/compound_facts.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/constraint_filter.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/commands/retention_index_types.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/index/index_file.h"
#include "tolvan32/index/library.h"
#include "tolvan32/store/engine_status.h"
#include "tolvan32/store/stored_spectrum.h"
#include "tolvan32/search/spectrum_compare.h"
#include "tolvan32/search/tandem_compare.h"
#include "common/packed_mass.h"
#include "common/formats/record_conversion.h"

namespace tolvan32 {

using search::PresearchKind;
using search::SearchHit;
using search::SearchType;

search::QuerySpectrum RecordQuery::query() const {
  search::QuerySpectrum q;
  q.mz = mz;
  q.abundance = abundance;
  q.nominalMw = nominalMw;
  q.inchiKey = inchiKey;
  return q;
}

RecordQuery QueryOfRecord(const EngineSpectrumRecord& record) {
  RecordQuery q;
  const int32_t stored = record.peakCount;  // packed record: read by value
  const int32_t count = std::clamp(stored, 0, kEngineMaxPeaks);
  q.mz.assign(record.peakMz, record.peakMz + count);
  q.abundance.assign(record.peakAbundance, record.peakAbundance + count);
  q.nominalMw = record.nominalMW;
  q.inchiKey = InchiKeyOf(RecordStrings(record));
  return q;
}

namespace {

// Worker threads of a full scan: the cores this process may run on (a process pinned to one
// core scans with one thread), at most 8.
int SearchThreads() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int usable = ::sched_getaffinity(0, sizeof cores, &cores) == 0
                         ? CPU_COUNT(&cores)
                         : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(usable, 1, 8);
}

}  // namespace

search::SearchRequest SearchRequestFromEngine(const EngineRequest& request) {
  search::SearchRequest r;
  r.type = static_cast<SearchType>(request.searchType);
  r.reverse = request.reverse != 0;
  r.penalize = request.penalize != 0;
  if (request.inchiKeyPresearch != 0) {
    r.presearch = PresearchKind::kByInchiKey;
    r.inchiKey.assign(request.inchiKey, strnlen(request.inchiKey, sizeof request.inchiKey));
  } else if (request.presearchOff != 0) {
    r.presearch = PresearchKind::kOff;
  } else if (request.presearchFast != 0) {
    r.presearch = PresearchKind::kFast;
  }
  r.minAbundance = request.minAbundance;
  r.minMass = request.minMass;
  r.maxMass = request.maxMass;
  if (r.type == SearchType::kMsmsInEi) {
    // "MS/MS in EI": the product ions of a precursor ion against the EI spectra in which that
    // ion stands out (RunLibrarySearch picks them), each compared up to the ion as in the
    // Simple search: what the ion breaks into in the collision cell it mostly breaks into in
    // the ion source as well.
    r.type = SearchType::kSimple;
    const int32_t ion = request.targetMW;
    r.maxMass = r.maxMass > 0 ? std::min(r.maxMass, ion) : ion;
  }
  // Fields of the packed request are read by value, never bound to references.
  const int32_t maxHits = request.maxHits, capacity = request.hitCapacity;
  int32_t limit = maxHits > 0 ? maxHits : capacity;
  if (capacity > 0) limit = std::min(limit, capacity);
  r.maxHits = std::max(limit, 0);
  r.threads = SearchThreads();
  if (request.statusProc != nullptr) {
    auto status = std::make_shared<StatusReporter>(request);
    r.progress = [status](int percent) {
      status->Percent(percent);
      return status->Cancelled();
    };
  }
  return r;
}

namespace {
ExtraColumn RiColumn() {
  return {"RI", 13, [](const SearchHit& h) { return static_cast<float>(h.retentionIndex); }};
}
}  // namespace

std::vector<ExtraColumn> ExtraColumnsFor(int32_t searchType, bool withRi) {
  // The identity and similarity types on EI spectra: the match before any retention-index
  // penalty (the same as the match while no RI takes part) and the number of matched peaks;
  // with retention indices in the search, the hit's index too (0 when it has none).
  if ((searchType >= 0 && searchType <= 2) || searchType == static_cast<int32_t>(SearchType::kMsmsInEi)) {
    std::vector<ExtraColumn> columns = {
        {"Match no RI", 12,
         [](const SearchHit& h) { return static_cast<float>(h.unrescoredMatch >= 0 ? h.unrescoredMatch : h.match); }},
        {"NumMP", 5, [](const SearchHit& h) { return static_cast<float>(h.commonPeaks); }},
    };
    if (withRi) columns.push_back(RiColumn());
    return columns;
  }
  // The tandem types: the match unrounded (the similarity times 999, before any
  // retention-index penalty), which orders hits whose rounded matches are equal, and the
  // number of paired peaks; with retention indices, the hit's index too.
  if (searchType == static_cast<int32_t>(SearchType::kMsms) || searchType == static_cast<int32_t>(SearchType::kHybrid) ||
      searchType == static_cast<int32_t>(SearchType::kNeutralLoss)) {
    std::vector<ExtraColumn> columns = {
        {"Match no RI", 12, [](const SearchHit& h) { return h.dot * static_cast<float>(search::kMatchScale); }},
        {"NumMP", 5, [](const SearchHit& h) { return static_cast<float>(h.commonPeaks); }},
    };
    if (withRi) columns.push_back(RiColumn());
    return columns;
  }
  return {};
}

namespace {

// The types the tandem search serves: "MS/MS" (with "HiRes" and "MS/MS Hybrid", sent as
// it), and the open analogue searches "Hybrid" and "Neutral Loss".
bool IsTandemType(int32_t type) {
  return type == static_cast<int32_t>(SearchType::kMsms) || type == static_cast<int32_t>(SearchType::kHybrid) ||
         type == static_cast<int32_t>(SearchType::kNeutralLoss);
}

// The tandem search of a request. "MS/MS": its kind from tandemMode (3: hybrid, else
// identity), the precursor window when bit 0x01 of tandemPresearch asks for one (tolerances
// are sent times 100; 0x04 and 0x08 of tandemFlags make them ppm). "Hybrid" and "Neutral
// Loss": open searches of their kind. The ion mode is matched when ionMode is set.
search::TandemRequest TandemRequestFromEngine(const EngineRequest& request) {
  search::TandemRequest r;
  const uint8_t mode = request.tandemMode, flags = request.tandemFlags, presearch = request.tandemPresearch;
  const float precursorTol = request.precursorTol, productTol = request.productTol;
  const int32_t type = request.searchType;
  r.kind = mode == 3 || type == static_cast<int32_t>(SearchType::kHybrid) ? search::TandemKind::kHybrid
           : type == static_cast<int32_t>(SearchType::kNeutralLoss)      ? search::TandemKind::kNeutralLoss
                                                                          : search::TandemKind::kIdentity;
  const bool window = type == static_cast<int32_t>(SearchType::kMsms) && (presearch & 0x01) != 0 && precursorTol > 0;
  r.precursor = {window ? precursorTol / 100.0 : 0.0, (flags & 0x04) != 0};
  // Without a product tolerance the search pairs peaks within 0.03 m/z (the tuned pairing).
  r.product = {productTol > 0 ? productTol / 100.0 : 0.03, (flags & 0x08) != 0};
  r.matchPolarity = request.ionMode != 0;
  const int32_t maxHits = request.maxHits, capacity = request.hitCapacity;
  int32_t limit = maxHits > 0 ? maxHits : capacity;
  if (capacity > 0) limit = std::min(limit, capacity);
  r.maxHits = std::max(limit, 0);
  if (request.statusProc != nullptr) {
    auto status = std::make_shared<StatusReporter>(request);
    r.progress = [status](int percent) {
      status->Percent(percent);
      return status->Cancelled();
    };
  }
  return r;
}

// Peaks within the ignore window of the precursor leave the query ("Ignore Precursor").
void IgnorePrecursorPeaks(const EngineRequest& request, search::TandemSpectrumIn& query) {
  if (request.ignorePrecursor == 0 || !(query.precursor > 0)) return;
  const float tol = request.ignorePrecursorTol;
  const uint8_t flags = request.tandemFlags;
  const search::Tolerance window{tol > 0 ? tol / 100.0 : 1.6, (flags & 0x20) != 0};
  const double t = window.At(query.precursor);
  std::erase_if(query.peaks, [&](const search::TandemPeak& p) { return std::abs(p.mz - query.precursor) <= t; });
}

// The query of a tandem search or comparison and the search's options for it: the record's
// peaks with the request's precursor m/z when it gives one. "Hybrid" and "Neutral Loss" take
// the precursor MW the client sends when the spectrum has no precursor, and pair nominal
// peaks within half a unit. Peaks in the precursor's ignore window go.
search::TandemSpectrumIn TandemQueryOfRequest(const EngineRequest& request, search::TandemRequest& options) {
  bool accurate = true;
  search::TandemSpectrumIn query =
      TandemQueryOfRecord(*request.record, static_cast<uint32_t>(request.precursorMz), &accurate);
  options = TandemRequestFromEngine(request);
  if (request.searchType != static_cast<int32_t>(SearchType::kMsms)) {
    const int32_t targetMw = request.targetMW;
    if (!(query.precursor > 0) && targetMw > 0) query.precursor = targetMw;
    const float productTol = request.productTol;
    if (!accurate && !(productTol > 0)) options.product = {0.5, false};
  }
  IgnorePrecursorPeaks(request, query);
  return query;
}

}  // namespace

int32_t CmdSetUpSpectrumSearch(EngineRequest& request) {
  if (request.searchType < 0 || request.searchType > static_cast<int32_t>(SearchType::kMsms)) return kEngineBadArgument;
  std::memset(request.extraColumnNames, 0, sizeof request.extraColumnNames);
  std::memset(request.extraColumnKinds, 0, sizeof request.extraColumnKinds);
  const std::vector<ExtraColumn> columns = ExtraColumnsFor(request.searchType, RiOptionsOf(request).use);
  for (size_t i = 0; i < columns.size() && i < static_cast<size_t>(kExtraColumnCount); ++i) {
    std::strncpy(request.extraColumnNames[i], columns[i].name, kExtraColumnNameSize - 1);
    request.extraColumnKinds[i] = columns[i].kind;
  }
  return kEngineOk;
}

namespace {

static_assert(static_cast<int8_t>(search::PeakExplanationKind::kMatched) == kPeakExplanationMatched &&
              static_cast<int8_t>(search::PeakExplanationKind::kLibraryOnly) == kPeakExplanationLibraryOnly &&
              static_cast<int8_t>(search::PeakExplanationKind::kQueryOnly) == kPeakExplanationQueryOnly &&
              static_cast<int8_t>(search::PeakExplanationKind::kMovedPeak) == kPeakExplanationMovedPeak &&
              static_cast<int8_t>(search::PeakExplanationKind::kMovedShare) == kPeakExplanationMovedShare,
              "the engine's kinds are the block's");

// Lays the entries out inside the caller's block: header, kinds, values, text references,
// then the texts, each written once. Entries go in whole groups of `groupSize` (the two
// entries of a moved peak belong together), as many as the capacity and the block's bytes
// hold with their texts; the rest are left out.
void WriteExplanations(int32_t* blockStart, const std::vector<search::PeakExplanation>& entries,
                       size_t groupSize = 1) {
  auto* b = reinterpret_cast<unsigned char*>(blockStart);
  auto get = [&](size_t at) { int32_t v; std::memcpy(&v, b + at, 4); return v; };
  auto put = [&](size_t at, int32_t v) { std::memcpy(b + at, &v, 4); };
  const int32_t size = get(kPeakExplanationSizeAt);
  const int32_t capacity = get(kPeakExplanationCapacityAt);
  put(kPeakExplanationCountAt, 0);
  if (size < kPeakExplanationHeaderSize || capacity <= 0 || groupSize == 0) return;
  // The bytes n entries take: kinds (padded to 4), values, text references, then texts.
  const auto arrays = [](size_t n) { return ((kPeakExplanationHeaderSize + n + 3) & ~size_t{3}) + 8 * n; };
  std::vector<std::string> texts;
  size_t textBytes = 0;
  size_t n = 0;
  while (n + groupSize <= entries.size() && n + groupSize <= static_cast<size_t>(capacity)) {
    std::vector<std::string> added;
    size_t addedBytes = 0;
    for (size_t i = n; i < n + groupSize; ++i) {
      const auto& e = entries[i];
      if (e.stringId > 0 && e.stringId < kPeakExplanationTextInBlock) continue;
      if (e.text.empty() || std::find(texts.begin(), texts.end(), e.text) != texts.end() ||
          std::find(added.begin(), added.end(), e.text) != added.end()) {
        continue;
      }
      added.push_back(e.text);
      addedBytes += e.text.size() + 1;
    }
    if (arrays(n + groupSize) + textBytes + addedBytes > static_cast<size_t>(size)) break;
    texts.insert(texts.end(), added.begin(), added.end());
    textBytes += addedBytes;
    n += groupSize;
  }
  if (n == 0) return;
  const size_t kinds = kPeakExplanationHeaderSize;
  const size_t values = (kinds + n + 3) & ~size_t{3};
  const size_t refs = values + 4 * n;
  size_t textAt = refs + 4 * n;
  std::vector<size_t> textOffset(texts.size(), 0);
  for (size_t t = 0; t < texts.size(); ++t) {
    textOffset[t] = textAt;
    std::memcpy(b + textAt, texts[t].c_str(), texts[t].size() + 1);
    textAt += texts[t].size() + 1;
  }
  for (size_t i = 0; i < n; ++i) {
    const auto& e = entries[i];
    b[kinds + i] = static_cast<unsigned char>(static_cast<int8_t>(e.kind));
    put(values + 4 * i, e.value);
    int32_t ref = 0;
    if (e.stringId > 0 && e.stringId < kPeakExplanationTextInBlock) {
      ref = e.stringId;
    } else if (!e.text.empty()) {
      const size_t t = static_cast<size_t>(std::find(texts.begin(), texts.end(), e.text) - texts.begin());
      ref = kPeakExplanationTextInBlock + static_cast<int32_t>(textOffset[t]);
    }
    put(refs + 4 * i, ref);
  }
  put(kPeakExplanationKindsAt, static_cast<int32_t>(kinds));
  put(kPeakExplanationValuesAt, static_cast<int32_t>(values));
  put(kPeakExplanationTextRefsAt, static_cast<int32_t>(refs));
  put(kPeakExplanationTextBaseAt, 0);
  put(kPeakExplanationCountAt, static_cast<int32_t>(n));
}

// Retention indices in a library search or comparison: when the request asks for them, each
// hit shows its index on the column searched, and when the query has one there too, the
// match is corrected. The same rules hold for every search type.
struct RiSearch {
  RiOptions options;
  bool on = false;
  char column = 0;
  int32_t queryIndex = 0;
};

RiSearch RiSearchOf(const EngineRequest& request) {
  RiSearch ri;
  ri.options = RiOptionsOf(request);
  if (!ri.options.use) return ri;
  ri.on = true;
  const RecordRetentionIndices query = RetentionIndicesOfRecord(*request.record);
  ri.column = SearchColumn(query.view(), ri.options);
  ri.queryIndex = QueryRetentionIndex(query.view(), ri.options);
  return ri;
}

// A hit's index (`hitValues` on the searched column) and its match and reverse match after
// the correction; false when the correction drops it.
bool CorrectForRi(const RiSearch& ri, const RiValues& hitValues, SearchHit& h) {
  const int32_t index = SelectRetentionIndex(hitValues, ri.column, ri.options);
  h.retentionIndex = index;
  const int32_t match = RiCorrectedMatch(h.match, ri.queryIndex, index, ri.options);
  if (match < 0) return false;
  h.reverseMatch = std::max(h.reverseMatch - (h.match - match), 0);
  h.match = match;
  return true;
}

}  // namespace

int32_t CmdCompareSpectra(EngineRequest& request) {
  if (request.record == nullptr || request.record2 == nullptr || request.values1 == nullptr ||
      request.values3 == nullptr) {
    return kEngineBadArgument;
  }
  *request.values1 = 0;
  *request.values3 = 0;
  // With retention indices the second spectrum's match is corrected as a hit's would be; a
  // pair the correction would drop matches 0.
  const RiSearch ri = RiSearchOf(request);
  const auto write = [&](int32_t match, int32_t reverse) {
    SearchHit h;
    h.match = match;
    h.reverseMatch = reverse;
    if (ri.on && !CorrectForRi(ri, RetentionIndicesOfRecord(*request.record2).view(), h)) h.match = h.reverseMatch = 0;
    *request.values1 = h.match;
    *request.values3 = h.reverseMatch;
  };
  if (IsTandemType(request.searchType)) {
    // The pair scores as the tandem search scores the second spectrum as a hit of the first;
    // the hybrid kind also says which of the second spectrum's peaks moved.
    search::TandemRequest options;
    const search::TandemSpectrumIn a = TandemQueryOfRequest(request, options);
    options.progress = nullptr;
    std::vector<int32_t> listIndex;
    const search::TandemSpectrumIn b = TandemQueryOfRecord(*request.record2, 0, nullptr, &listIndex);
    const search::TandemComparison c = search::CompareTandem(a, b, options, listIndex);
    const int32_t match = c.score.listed ? c.score.match : 0;
    write(match, match);
    if (int32_t* const block = request.intOut; block != nullptr) WriteExplanations(block, c.explanations, 2);
    return kEngineOk;
  }
  const RecordQuery a = QueryOfRecord(*request.record);
  const RecordQuery b = QueryOfRecord(*request.record2);
  search::SearchRequest options = SearchRequestFromEngine(request);
  options.progress = nullptr;
  int32_t* const block = request.intOut;
  const int32_t blockCapacity = block != nullptr ? static_cast<int32_t>(PackedInt32(block + 1)) : 0;
  const size_t capacity = static_cast<size_t>(std::max(blockCapacity, 0));
  const search::Comparison c = search::CompareSpectra(a.query(), b.query(), options, capacity);
  if (c.status != search::SearchStatus::kOk) return kEngineBadArgument;
  write(c.match, c.reverseMatch);
  if (block != nullptr) WriteExplanations(block, c.explanations);
  return kEngineOk;
}

int32_t WriteSearchAnswer(EngineRequest& request, const search::SearchOutcome& outcome,
                          const std::function<EngineHit(const search::SearchHit&)>& locatorOf) {
  request.hitCount = 0;
  if (request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  const int32_t capacity = request.hitCapacity, maxHits = request.maxHits;
  size_t n = std::min(outcome.hits.size(), static_cast<size_t>(capacity));
  if (maxHits > 0) n = std::min(n, static_cast<size_t>(maxHits));
  const std::vector<ExtraColumn> columns = ExtraColumnsFor(request.searchType, RiOptionsOf(request).use);
  for (size_t i = 0; i < n; ++i) {
    const SearchHit& h = outcome.hits[i];
    request.hits[i] = locatorOf(h);
    if (request.values1 != nullptr) request.values1[i] = h.match;
    if (request.values2 != nullptr) request.values2[i] = h.probability;
    if (request.values3 != nullptr) request.values3[i] = h.reverseMatch;
    for (size_t c = 0; c < columns.size() && c < static_cast<size_t>(kExtraColumnCount); ++c) {
      if (request.extraColumns[c] != nullptr) request.extraColumns[c][i] = columns[c].value(h);
    }
  }
  request.hitCount = static_cast<int32_t>(n);
  request.searchInfo = outcome.inLibraryFactor;
  switch (outcome.status) {
    case search::SearchStatus::kOk: return kEngineOk;
    case search::SearchStatus::kCancelled: return kEngineCancelled;
    case search::SearchStatus::kBadRequest: return kEngineBadArgument;
  }
  return kEngineBadArgument;
}

uint64_t GenerationOf(const LibraryIndex& snapshot) {
  const IndexFile* ids = snapshot.File(LibraryPart::kIds);
  return ids != nullptr ? ids->generation() : 0;
}

bool FolderWritable(const std::filesystem::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

namespace {

constexpr uint32_t kSearchIndexTag = FourCC("SRCH");
constexpr uint32_t kTandemIndexTag = FourCC("TNDM");

class FileSink : public search::ArraySink {
 public:
  explicit FileSink(IndexFileWriter& writer) : writer_(writer) {}
  // Large arrays are the index's own, which outlives the write: the writer takes their
  // address instead of a copy (hundreds of megabytes for a large library). Small ones may be
  // made for the call (the recipe) and are copied.
  void Put(uint32_t tag, uint32_t elementSize, uint64_t count, const void* data) override {
    constexpr uint64_t kReferencedFrom = 64 * 1024;
    if (elementSize * count >= kReferencedFrom) writer_.AddView(tag, elementSize, count, data);
    else writer_.AddBytes(tag, elementSize, count, data);
  }
  using ArraySink::Put;

 private:
  IndexFileWriter& writer_;
};

class FileSource : public search::ArraySource {
 public:
  explicit FileSource(const IndexFile& file) : file_(file) {}
  bool Get(uint32_t tag, uint32_t elementSize, const void** data, uint64_t* count) const override {
    return file_.Bytes(tag, elementSize, data, count);
  }
  using ArraySource::Get;

 private:
  const IndexFile& file_;
};


// A search index from its derived file in the library folder when that file is of the
// snapshot's generation and sound; else built by `build` and, when the folder is writable,
// written there (atomically) for the next run. A missing, stale or damaged file is never an
// error: the index is made again from the snapshot, which the store backs.
template <typename Index>
std::unique_ptr<Index> LoadOrBuild(const std::filesystem::path& folder, std::string_view name, uint32_t tag,
                                   uint64_t generation,
                                   const std::function<std::unique_ptr<Index>(const search::ArraySource&)>& import,
                                   const std::function<std::unique_ptr<Index>()>& build) {
  const auto path = LibraryFilePath(folder, name);
  IndexFile::Status status = IndexFile::Status::kMissing;
  if (auto file = IndexFile::Open(path, tag, static_cast<int64_t>(generation), &status)) {
    if (auto index = import(FileSource(*file))) return index;
  }
  auto index = build();
  if (index && FolderWritable(folder)) {
    IndexFileWriter writer(tag, generation);
    FileSink sink(writer);
    index->Export(sink);
    std::string error;
    writer.Write(path, &error);  // a folder that takes no file leaves the index in memory
  }
  return index;
}

// `facts` may be null for a user library (it is read for the reference libraries only).
search::LibraryArrays ArraysOf(const LibraryIndex& snapshot, const CompoundFacts* facts) {
  search::LibraryArrays arrays;
  arrays.spectrumCount = snapshot.size();
  arrays.peakStart = snapshot.peakStart().data();
  arrays.mz32 = snapshot.allPeakMz().data();
  arrays.abundance32 = snapshot.allPeakAbundance().data();
  arrays.nominalMw = snapshot.nominalMW().data();
  arrays.inchiKeys = reinterpret_cast<const char*>(snapshot.inchiKeys().data());
  arrays.inchiKeyStride = sizeof(InchiKeyText);
  // Only the reference libraries say which compounds other databases list; a user's
  // own spectra are not rare for lack of that information.
  if (snapshot.kind() != LibraryKind::kUser) arrays.inOtherDatabases = facts->inOtherDatabases().data();
  return arrays;
}

std::unique_ptr<search::SearchIndex> SearchIndexOf(const Library& library, const LibraryIndex& snapshot,
                                                   const CompoundFacts& facts) {
  return LoadOrBuild<search::SearchIndex>(
      library.folder(), kSearchIndexFileName, kSearchIndexTag, GenerationOf(snapshot),
      [](const search::ArraySource& source) { return search::SearchIndex::Import(source); },
      [&] { return search::SearchIndex::Build(ArraysOf(snapshot, &facts)); });
}

// Peaks of "m/z<TAB>abundance[<TAB>text]" lines (defined below).
bool PeaksOfLines(std::string_view joined, char separator, std::vector<search::TandemPeak>& peaks,
                  std::vector<int32_t>* lineOf = nullptr);

// The tandem index of a snapshot: accurate peaks from the annotation lines, in identifier
// order as the rows are, else the nominal peaks. The store hands the annotations over in
// that order, so each row goes into the index as it comes and no row's peaks are kept
// apart. Null with `*error` set when the store cannot be read, and without when `progress`
// asked to stop.
std::unique_ptr<search::TandemIndex> BuildTandemIndex(Library& library, const LibraryIndex& snapshot,
                                                      const CompoundFacts& facts, int32_t* error,
                                                      const search::ProgressCallback& progress = {}) {
  const auto ids = snapshot.ids();
  const auto peakStart = snapshot.peakStart();
  const auto mz = snapshot.allPeakMz();
  const auto abundance = snapshot.allPeakAbundance();
  const auto precursor = snapshot.precursorMz();
  search::TandemIndex::Builder builder(search::DefaultTandemPreparation(), snapshot.size());
  search::TandemSpectrumIn in;
  bool stopped = false;
  int lastPercent = -1;
  const auto add = [&](size_t r, const std::vector<search::TandemPeak>* accurate) {
    in.precursor = precursor[r];
    in.polarity = facts.Polarity(r);
    in.peaks.clear();
    if (accurate != nullptr) {
      in.peaks = *accurate;
    } else {
      for (uint64_t k = peakStart[r]; k < peakStart[r + 1]; ++k) {
        in.peaks.push_back({static_cast<double>(mz[k]), static_cast<double>(abundance[k])});
      }
    }
    builder.Add(in);
    const int percent = static_cast<int>(r * 100 / ids.size());
    if (progress && percent != lastPercent) {
      lastPercent = percent;
      stopped = stopped || progress(percent);
    }
  };
  std::vector<search::TandemPeak> peaks;
  *error = library.ForEachAnnotations([&](int32_t id, std::string_view joined) {
    if (stopped) return;
    const size_t row = builder.size();
    const size_t at = static_cast<size_t>(std::lower_bound(ids.begin() + static_cast<std::ptrdiff_t>(row), ids.end(), id) - ids.begin());
    if (at >= ids.size() || ids[at] != id) return;
    for (size_t r = row; r < at; ++r) add(r, nullptr);  // rows without annotations
    add(at, PeaksOfLines(joined, '\0', peaks) ? &peaks : nullptr);
  });
  if (*error != kEngineOk || stopped) return nullptr;
  for (size_t r = builder.size(); r < ids.size(); ++r) add(r, nullptr);
  if (stopped) return nullptr;
  return builder.Finish();
}

std::unique_ptr<search::TandemIndex> TandemIndexOf(Library& library, const LibraryIndex& snapshot,
                                                   const CompoundFacts& facts, int32_t* error) {
  *error = kEngineOk;
  return LoadOrBuild<search::TandemIndex>(
      library.folder(), TandemIndexFileName(library.kind()), kTandemIndexTag, GenerationOf(snapshot),
      [](const search::ArraySource& source) { return search::TandemIndex::Import(source); },
      [&] { return BuildTandemIndex(library, snapshot, facts, error); });
}

// Search indexes of the registered libraries, read from their files in the library folder
// (or built and written there) on the first search and kept while that snapshot of the
// derived files is current, with the compound facts that constraints check (read from the
// store in the same go). The cache holds neither the library nor the mapped files open.
struct CachedIndex {
  std::weak_ptr<Library> library;
  std::weak_ptr<const LibraryIndex> snapshot;
  std::unique_ptr<CompoundFacts> facts;
  std::unique_ptr<search::SearchIndex> index;
  std::unique_ptr<search::TandemIndex> tandem;  // read on the first tandem search
  std::unique_ptr<RetentionIndexTypes> riTypes;  // from the RI index file, when current
};

std::map<const Library*, CachedIndex>& IndexCache() {
  static std::map<const Library*, CachedIndex> cache;
  return cache;
}

}  // namespace

int32_t SearchableAt(int32_t position, SearchableLibrary* out) {
  auto& cache = IndexCache();
  for (auto it = cache.begin(); it != cache.end();) {
    it = it->second.library.expired() ? cache.erase(it) : std::next(it);
  }
  std::shared_ptr<Library> library;
  if (const int32_t e = Engine::Instance().Library(position, &library); e != kEngineOk) return e;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = library->Index(&snapshot); e != kEngineOk) return e;
  CachedIndex& entry = cache[library.get()];
  if (entry.snapshot.lock() != snapshot || !entry.index || !entry.facts) {
    entry.index.reset();
    entry.tandem.reset();  // read again for the new snapshot on the next tandem search
    if (const int32_t e = CompoundFacts::Load(*library, *snapshot, &entry.facts); e != kEngineOk) return e;
    entry.library = library;
    entry.snapshot = snapshot;
    entry.index = SearchIndexOf(*library, *snapshot, *entry.facts);
    entry.riTypes = RetentionIndexTypes::Open(LibraryFilePath(library->folder(), kRetentionIndexFileName),
                                              GenerationOf(*snapshot), snapshot->size());
  }
  out->snapshot = snapshot;
  out->index = entry.index.get();
  out->facts = entry.facts.get();
  out->riTypes = entry.riTypes.get();
  return kEngineOk;
}

RiValues RetentionIndicesOf(const SearchableLibrary& library, size_t row) {
  RiValues values = library.facts->retentionIndices(row);
  if (library.riTypes != nullptr) values.defaultBits = library.riTypes->TypeOf(row);
  return values;
}

int32_t RebuildRetentionIndexTypesAt(int32_t position, uint8_t typeBits, StatusReporter& status) {
  SearchableLibrary searchable;
  if (const int32_t e = SearchableAt(position, &searchable); e != kEngineOk) return e;
  std::shared_ptr<Library> library;
  if (const int32_t e = Engine::Instance().Library(position, &library); e != kEngineOk) return e;
  if (status.Cancelled()) return kEngineCancelled;
  auto types = RetentionIndexTypes::Build(*searchable.facts, typeBits);
  std::string why;
  if (!types->Write(LibraryFilePath(library->folder(), kRetentionIndexFileName), GenerationOf(*searchable.snapshot),
                    &why)) {
    status.Text("The RI index cannot be written: " + why);
    return kEngineIoError;
  }
  IndexCache()[library.get()].riTypes = std::move(types);
  status.Percent(100);
  return kEngineOk;
}

TandemIndexFeed::TandemIndexFeed() = default;
TandemIndexFeed::~TandemIndexFeed() = default;

void TandemIndexFeed::Add(const StoredSpectrum& s) {
  if (stopped_) return;
  if (count_ == 0 ? s.precursorMz == 0 : s.id <= lastId_) {
    stopped_ = true;
    builder_.reset();
    return;
  }
  if (count_ == 0) {
    builder_ = std::make_unique<search::TandemIndex::Builder>(search::DefaultTandemPreparation());
    firstId_ = s.id;
  }
  ++count_;
  lastId_ = s.id;
  // What the store hands the index build: the joined annotation lines, the packed
  // precursor, the ion mode and charge.
  joined_.clear();
  for (const auto& line : s.annotations) {
    joined_ += line;
    joined_.push_back('\0');
  }
  in_.precursor = s.precursorMz ? UnpackMass(s.precursorMz) : 0.0;
  in_.polarity = PolarityOf(s.ionMode, s.charge);
  if (!PeaksOfLines(joined_, '\0', in_.peaks)) {
    in_.peaks.clear();
    for (const StoredPeak& p : s.peaks) in_.peaks.push_back({static_cast<double>(p.mz), static_cast<double>(p.abundance)});
  }
  builder_->Add(in_);
}

bool TandemIndexFeed::Holds(std::span<const int32_t> ids) const {
  return builder_ && !stopped_ && ids.size() == count_ && builder_->size() == count_ && ids.front() == firstId_ &&
         ids.back() == lastId_ && std::is_sorted(ids.begin(), ids.end());
}

std::unique_ptr<search::TandemIndex> TandemIndexFeed::Finish() {
  if (!builder_) return nullptr;
  auto index = builder_->Finish();
  builder_.reset();
  return index;
}

int32_t WriteSearchIndexFiles(const std::filesystem::path& folder, std::string* error, TandemIndexFeed* fed) {
  std::unique_ptr<Library> library;
  if (const int32_t e = Library::Open(folder, &library, error); e != kEngineOk) return e;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = library->Index(&snapshot); e != kEngineOk) return e;
  const bool tandemFed = fed != nullptr && fed->Holds(snapshot->ids());
  // The compound facts serve the nominal-mass index of a reference library and a tandem
  // index made from the store: a user library whose tandem index was fed needs no pass
  // over the store for them.
  std::unique_ptr<CompoundFacts> facts;
  if (snapshot->kind() != LibraryKind::kUser || !tandemFed) {
    if (const int32_t e = CompoundFacts::Load(*library, *snapshot, &facts); e != kEngineOk) return e;
  }
  const uint64_t generation = GenerationOf(*snapshot);
  auto write = [&](std::string_view name, uint32_t tag, const auto& index) {
    IndexFileWriter writer(tag, generation);
    FileSink sink(writer);
    index.Export(sink);
    return writer.Write(LibraryFilePath(folder, name), error) ? kEngineOk : kEngineIoError;
  };
  // One index at a time, the tandem one first (only for a library that has tandem spectra,
  // with a precursor m/z): it is gone before the nominal-mass index reads every peak of the
  // library's files, which then stay mapped.
  const auto precursors = snapshot->precursorMz();
  if (std::any_of(precursors.begin(), precursors.end(), [](double p) { return p > 0; })) {
    int32_t e = kEngineOk;
    const auto tandem = tandemFed ? fed->Finish() : BuildTandemIndex(*library, *snapshot, *facts, &e);
    if (!tandem) return e != kEngineOk ? e : kEngineCancelled;
    if ((e = write(TandemIndexFileName(library->kind()), kTandemIndexTag, *tandem)) != kEngineOk) return e;
  }
  const auto ei = search::SearchIndex::Build(ArraysOf(*snapshot, facts.get()));
  return write(kSearchIndexFileName, kSearchIndexTag, *ei);
}

namespace {

// Peaks of "m/z<TAB>abundance[<TAB>text]" lines; false when a line has no m/z with decimals
// (whole numbers say nothing the nominal peaks do not). `lineOf`, when given, gets each
// peak's line number (lines that give no peak are counted too).
bool PeaksOfLines(std::string_view joined, char separator, std::vector<search::TandemPeak>& peaks,
                  std::vector<int32_t>* lineOf) {
  peaks.clear();
  if (lineOf) lineOf->clear();
  bool decimals = false;
  for (int32_t lineNumber = 0; !joined.empty(); ++lineNumber) {
    const size_t end = joined.find(separator);
    const std::string_view line = joined.substr(0, end);
    joined = end == std::string_view::npos ? std::string_view() : joined.substr(end + 1);
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const size_t tab2 = line.find('\t', tab + 1);
    const std::string_view mzText = line.substr(0, tab);
    const std::string_view abText = line.substr(tab + 1, tab2 == std::string_view::npos ? std::string_view::npos : tab2 - tab - 1);
    double mz = 0, ab = 0;
    if (ReadDecimal(mzText.data(), mzText.data() + mzText.size(), mz).ec != std::errc()) continue;
    if (ReadDecimal(abText.data(), abText.data() + abText.size(), ab).ec != std::errc()) continue;
    if (!(mz > 0) || !(ab > 0)) continue;
    decimals = decimals || mzText.find('.') != std::string_view::npos;
    peaks.push_back({mz, ab});
    if (lineOf) lineOf->push_back(lineNumber);
  }
  return decimals;
}

}  // namespace

int32_t TandemSearchableAt(int32_t position, TandemLibrary* out) {
  if (const int32_t e = SearchableAt(position, &out->library); e != kEngineOk) return e;
  std::shared_ptr<Library> library;
  if (const int32_t e = Engine::Instance().Library(position, &library); e != kEngineOk) return e;
  CachedIndex& entry = IndexCache()[library.get()];
  if (!entry.tandem) {
    int32_t e = kEngineOk;
    entry.tandem = TandemIndexOf(*library, *out->library.snapshot, *out->library.facts, &e);
    if (e != kEngineOk) return e;
  }
  out->index = entry.tandem.get();
  return kEngineOk;
}

int32_t RebuildTandemIndexAt(int32_t position, StatusReporter& status) {
  SearchableLibrary searchable;
  if (const int32_t e = SearchableAt(position, &searchable); e != kEngineOk) return e;
  std::shared_ptr<Library> library;
  if (const int32_t e = Engine::Instance().Library(position, &library); e != kEngineOk) return e;
  status.Text("Reading the peaks of the library");
  int32_t e = kEngineOk;
  auto tandem = BuildTandemIndex(*library, *searchable.snapshot, *searchable.facts, &e, [&](int percent) {
    status.Percent(percent * 9 / 10);
    return status.Cancelled();
  });
  if (!tandem) return e != kEngineOk ? e : kEngineCancelled;
  status.Text("Writing the hybrid search index");
  IndexFileWriter writer(kTandemIndexTag, GenerationOf(*searchable.snapshot));
  FileSink sink(writer);
  tandem->Export(sink);
  std::string why;
  if (!writer.Write(LibraryFilePath(library->folder(), TandemIndexFileName(library->kind())), &why)) {
    status.Text("The hybrid search index cannot be written: " + why);
    return kEngineIoError;
  }
  IndexCache()[library.get()].tandem = std::move(tandem);
  status.Percent(100);
  return kEngineOk;
}

search::TandemSpectrumIn TandemQueryOfRecord(const EngineSpectrumRecord& record, uint32_t packedPrecursor,
                                             bool* accurate, std::vector<int32_t>* listIndex) {
  search::TandemSpectrumIn q;
  const uint32_t own = record.precursorMz;  // packed record: read by value
  const uint32_t packed = packedPrecursor != 0 ? packedPrecursor : own;
  q.precursor = packed != 0 ? UnpackMass(packed) : 0;
  const int8_t mode = record.ionMode, charge = record.charge;
  q.polarity = mode == 'P' ? 1 : mode == 'N' ? -1 : charge > 0 ? 1 : charge < 0 ? -1 : 0;
  std::string joined;
  const std::vector<std::string> lines = RecordAnnotationLines(record);
  for (const std::string& line : lines) {
    joined += line;
    joined.push_back('\n');
  }
  std::vector<int32_t> lineOf;
  const bool fromLines = PeaksOfLines(joined, '\n', q.peaks, &lineOf);
  if (accurate != nullptr) *accurate = fromLines;
  if (fromLines) {
    if (listIndex != nullptr) *listIndex = std::move(lineOf);
    return q;
  }
  const std::vector<search::TandemPeak> linePeaks = std::move(q.peaks);
  const RecordQuery nominal = QueryOfRecord(record);
  q.peaks.clear();
  for (size_t i = 0; i < nominal.mz.size(); ++i) {
    q.peaks.push_back({static_cast<double>(nominal.mz[i]), static_cast<double>(nominal.abundance[i])});
  }
  if (listIndex != nullptr) {
    // A record with (whole-number) annotation lines is shown by them: a peak is named by the
    // line of its m/z, or by none.
    listIndex->clear();
    for (size_t i = 0; i < q.peaks.size(); ++i) {
      int32_t index = lines.empty() ? static_cast<int32_t>(i) : -1;
      for (size_t k = 0; k < linePeaks.size() && index < 0; ++k) {
        if (std::lround(linePeaks[k].mz) == nominal.mz[i]) index = lineOf[k];
      }
      listIndex->push_back(index);
    }
  }
  return q;
}

namespace {

// Selected libraries with their search indexes; the first error of a library ends it.
struct SelectedLibraries {
  std::vector<int32_t> positions;
  std::vector<SearchableLibrary> libraries;
  std::vector<const search::SearchIndex*> indexes;
};

int32_t SelectLibraries(const EngineRequest& request, SelectedLibraries* out) {
  const int32_t count = request.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t position = request.selection.positions[k];
    SearchableLibrary library;
    if (const int32_t e = SearchableAt(position, &library); e != kEngineOk) return e;
    out->positions.push_back(position);
    out->indexes.push_back(library.index);
    out->libraries.push_back(std::move(library));
  }
  return kEngineOk;
}

// The request's constraint block, when it has one; kEngineBadArgument when it cannot be read.
int32_t ConstraintsOf(const EngineRequest& request, std::optional<ConstraintFilter>* out) {
  out->reset();
  if (request.constraints == nullptr) return kEngineOk;
  ConstraintFilter filter;
  if (const int32_t e = ConstraintFilter::Read(*request.constraints, &filter); e != kEngineOk) return e;
  if (filter.active()) *out = std::move(filter);
  return kEngineOk;
}

// Hits that the correction may lower or drop are looked at from a wider pool than the
// answer, so that the list still fills with the hits it lets through.
constexpr size_t kRiPoolFactor = 4;
constexpr size_t kRiPoolMinimum = 400;

size_t RiPool(const RiSearch& ri, int32_t maxHits) {
  if (!ri.on || ri.queryIndex <= 0) return 0;
  return std::max(kRiPoolMinimum, kRiPoolFactor * static_cast<size_t>(std::max(maxHits, 0)));
}

void AddRiCorrection(const RiSearch& ri, const SelectedLibraries& selected, search::SearchRequest& options) {
  if (!ri.on) return;
  options.rescorePool = RiPool(ri, options.maxHits);
  options.rescore = [&ri, &selected](SearchHit& h) {
    return CorrectForRi(ri, RetentionIndicesOf(selected.libraries[h.library], h.spectrum), h);
  };
}

// The first pass of a library search, kept for the refining pass that the client sends
// next on the same block (ENGINE_SEARCH_SPECTRUM or ENGINE_SEARCH_MW, then
// ENGINE_SEARCH_SPECTRUM_REFINE with the first pass's hits still in the block). The first
// pass chooses the candidates (its presearch: peaks, MW or InChIKey) and ranks them; when the
// refining pass asks for the same scoring of the same query in the same libraries without
// constraints, it answers from the kept ranking instead of searching the libraries again
// (which would also drop a presearch by MW). With constraints it searches again, so that
// only spectra that pass them are ranked and counted.
struct FirstPass {
  std::string fingerprint;          // query and scoring options (SearchFingerprint)
  int32_t maxHits = 0;              // the first pass's limit; a refining pass may ask fewer
  std::vector<EngineHit> written;   // the hits the first pass wrote into the block
  SelectedLibraries selected;       // holds the snapshots, so their identity stays meaningful
  search::SearchOutcome outcome;
};

std::optional<FirstPass>& LastFirstPass() {
  static std::optional<FirstPass> pass;  // engine commands come from one thread at a time
  return pass;
}

// What shapes the scores and the ranking, less the presearch (the first pass's own choice).
std::string SearchFingerprint(const search::SearchRequest& o, const RecordQuery& q, const RiSearch& ri) {
  std::string f;
  const auto put = [&f](const auto& v) { f.append(reinterpret_cast<const char*>(&v), sizeof v); };
  put(o.type), put(o.reverse), put(o.penalize);
  put(ri.on), put(ri.queryIndex), put(ri.column), put(ri.options.otherNonPolar), put(ri.options.acceptUnspecified);
  put(ri.options.window), put(ri.options.slope);
  put(o.minAbundance), put(o.minMass), put(o.maxMass), put(q.nominalMw);
  f.append(reinterpret_cast<const char*>(q.mz.data()), q.mz.size() * sizeof(int32_t));
  f.append(reinterpret_cast<const char*>(q.abundance.data()), q.abundance.size() * sizeof(int32_t));
  return f;
}

bool SameLibraries(const SelectedLibraries& a, const SelectedLibraries& b) {
  if (a.positions != b.positions || a.libraries.size() != b.libraries.size()) return false;
  for (size_t k = 0; k < a.libraries.size(); ++k) {
    if (a.libraries[k].snapshot != b.libraries[k].snapshot || a.libraries[k].index != b.libraries[k].index) return false;
  }
  return true;
}

// Whether the kept first pass answers this refining pass: same search, same libraries, and
// the block still holding what the first pass wrote (`count` hits).
bool AnswersRefiningPass(const FirstPass& pass, const EngineRequest& request, int32_t count,
                         const std::string& fingerprint, const SelectedLibraries& selected) {
  const int32_t maxHits = request.maxHits;
  if (pass.fingerprint != fingerprint || !SameLibraries(pass.selected, selected)) return false;
  if (maxHits <= 0 || maxHits > pass.maxHits) return false;
  if (count != static_cast<int32_t>(pass.written.size())) return false;
  for (int32_t i = 0; i < count; ++i) {
    const EngineHit h = request.hits[i];
    const EngineHit& w = pass.written[static_cast<size_t>(i)];
    if (h.id != w.id || h.library != w.library) return false;
  }
  return true;
}

// Whether a library spectrum has a peak at `mz` of at least 5% of its base peak: the
// spectra an "MS/MS in EI" search of that precursor ion compares.
bool IonStandsOut(const search::StoredSpectrum& spectrum, int32_t mz) {
  static const uint16_t kFloor = search::QuantizeRelativeAbundance(0.05);
  const uint16_t* end = spectrum.mz + spectrum.count;
  const uint16_t* at = std::lower_bound(spectrum.mz, end, static_cast<uint16_t>(mz));
  return at != end && *at == mz && spectrum.relative[at - spectrum.mz] >= kFloor;
}

int32_t RunLibrarySearch(EngineRequest& request, search::SearchRequest options, bool refining = false) {
  if (request.record == nullptr || request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  const int32_t previousCount = request.hitCount;
  request.hitCount = 0;
  // A kept first pass serves at most the one command that follows it.
  const std::optional<FirstPass> firstPass = std::exchange(LastFirstPass(), std::nullopt);
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  const bool inEi = request.searchType == static_cast<int32_t>(SearchType::kMsmsInEi);
  const int32_t precursorIon = request.targetMW;
  if (inEi && (precursorIon <= 0 || precursorIon > search::kMaxMz)) return kEngineBadArgument;
  SelectedLibraries selected;
  if (const int32_t e = SelectLibraries(request, &selected); e != kEngineOk) return e;
  if (constraints || inEi) {
    options.accept = [&constraints, &selected, inEi, precursorIon](uint32_t library, uint32_t spectrum) {
      if (inEi && !IonStandsOut(selected.indexes[library]->spectrum(spectrum), precursorIon)) return false;
      const SearchableLibrary& l = selected.libraries[library];
      return !constraints || constraints->Accepts(*l.snapshot, *l.facts, spectrum);
    };
  }
  const auto locatorOf = [&selected](const search::SearchHit& h) {
    return EngineHit{selected.libraries[h.library].snapshot->ids()[h.spectrum], 0,
                     static_cast<int8_t>(selected.positions[h.library])};
  };
  const RecordQuery query = QueryOfRecord(*request.record);
  const RiSearch ri = RiSearchOf(request);
  AddRiCorrection(ri, selected, options);
  const std::string fingerprint = SearchFingerprint(options, query, ri);
  if (refining && !constraints && !inEi && firstPass &&
      AnswersRefiningPass(*firstPass, request, previousCount, fingerprint, selected)) {
    return WriteSearchAnswer(request, firstPass->outcome, locatorOf);
  }
  search::SearchOutcome outcome = search::SearchLibraries(selected.indexes, query.query(), options);
  const int32_t result = WriteSearchAnswer(request, outcome, locatorOf);
  if (!refining && !constraints && !inEi && result == kEngineOk) {
    const int32_t written = request.hitCount;
    std::vector<EngineHit> hits(request.hits, request.hits + written);
    LastFirstPass() = FirstPass{fingerprint, options.maxHits, std::move(hits), std::move(selected), std::move(outcome)};
  }
  return result;
}

}  // namespace

namespace {

int32_t RunTandemSearch(EngineRequest& request) {
  if (request.record == nullptr || request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  request.hitCount = 0;
  LastFirstPass().reset();
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  search::TandemRequest options;
  const search::TandemSpectrumIn query = TandemQueryOfRequest(request, options);
  if (!(query.precursor > 0) && (options.precursor.value > 0 || options.kind != search::TandemKind::kIdentity)) {
    return kEngineBadArgument;  // the window or the kind needs the query's precursor
  }
  const int32_t count = request.selection.count;
  if (count < 1 || count > kSelectionCapacity) return kEngineBadArgument;
  std::vector<int32_t> positions;
  std::vector<TandemLibrary> libraries;
  std::vector<const search::TandemIndex*> indexes;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t position = request.selection.positions[k];
    TandemLibrary library;
    if (const int32_t e = TandemSearchableAt(position, &library); e != kEngineOk) return e;
    positions.push_back(position);
    indexes.push_back(library.index);
    libraries.push_back(std::move(library));
  }
  if (constraints) {
    options.accept = [&constraints, &libraries](uint32_t library, uint32_t spectrum) {
      const SearchableLibrary& l = libraries[library].library;
      return constraints->Accepts(*l.snapshot, *l.facts, spectrum);
    };
  }
  // Retention indices: the correction looks at a wider pool, then the corrected match ranks
  // (the similarity breaking ties, as it orders equal matches without them).
  const RiSearch ri = RiSearchOf(request);
  const int32_t maxHits = options.maxHits;
  options.maxHits = std::max(maxHits, static_cast<int32_t>(RiPool(ri, maxHits)));
  search::SearchOutcome outcome = search::SearchTandem(indexes, query, options);
  if (ri.on) {
    for (SearchHit& h : outcome.hits) h.unrescoredMatch = h.match;
    std::erase_if(outcome.hits, [&](SearchHit& h) {
      return !CorrectForRi(ri, RetentionIndicesOf(libraries[h.library].library, h.spectrum), h);
    });
    std::stable_sort(outcome.hits.begin(), outcome.hits.end(), [](const SearchHit& a, const SearchHit& b) {
      return a.match != b.match ? a.match > b.match : a.dot > b.dot;
    });
    if (outcome.hits.size() > static_cast<size_t>(std::max(maxHits, 0))) outcome.hits.resize(static_cast<size_t>(std::max(maxHits, 0)));
  }
  return WriteSearchAnswer(request, outcome, [&](const search::SearchHit& h) {
    return EngineHit{libraries[h.library].library.snapshot->ids()[h.spectrum], 0,
                     static_cast<int8_t>(positions[h.library])};
  });
}

}  // namespace

int32_t CmdSearchSpectrum(EngineRequest& request) {
  if (IsTandemType(request.searchType)) return RunTandemSearch(request);
  return RunLibrarySearch(request, SearchRequestFromEngine(request));
}

int32_t CmdRefineSpectrumSearch(EngineRequest& request) {
  // The tandem search has no presearch to refine: the second pass searches again, with the
  // constraints and the row limit the client sets for it.
  if (IsTandemType(request.searchType)) return RunTandemSearch(request);
  return RunLibrarySearch(request, SearchRequestFromEngine(request), /*refining=*/true);
}

int32_t CmdSearchMw(EngineRequest& request) {
  int32_t mw = 0;
  const char* text = request.text;
  const char* end = text + strnlen(text, sizeof request.text);
  while (text < end && *text == ' ') ++text;
  const auto parsed = std::from_chars(text, end, mw);
  if (parsed.ec != std::errc() || mw <= 0) return kEngineBadArgument;
  if (request.record != nullptr) {  // the library search with its presearch by MW
    search::SearchRequest options = SearchRequestFromEngine(request);
    options.presearch = PresearchKind::kByMw;
    options.presearchMw = mw;
    return RunLibrarySearch(request, options);
  }
  // The plain search: every spectrum of that nominal MW, library by library.
  if (request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  request.hitCount = 0;
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  SelectedLibraries selected;
  if (const int32_t e = SelectLibraries(request, &selected); e != kEngineOk) return e;
  int32_t limit = request.hitCapacity;
  if (const int32_t m = request.maxHits; m > 0) limit = std::min(limit, m);
  int32_t n = 0;
  for (size_t k = 0; k < selected.libraries.size(); ++k) {
    const SearchableLibrary& library = selected.libraries[k];
    const auto keys = library.snapshot->byMW();
    const auto [b, e] = keys.Range(mw, mw);
    for (size_t i = b; i < e; ++i) {
      const uint32_t row = keys.rows[i];
      if (constraints && !constraints->Accepts(*library.snapshot, *library.facts, row)) continue;
      if (n >= limit) {  // a full list: the hits written are valid, the list is incomplete
        request.hitCount = n;
        return kEngineTooManySimilar;
      }
      request.hits[n++] = EngineHit{library.snapshot->ids()[row], 0, static_cast<int8_t>(selected.positions[k])};
    }
  }
  request.hitCount = n;
  return kEngineOk;
}

int32_t CmdApplyConstraints(EngineRequest& request) {
  if (request.constraints == nullptr) return kEngineBadArgument;
  int32_t n = request.hitCount;
  if (n < 0) return kEngineBadArgument;
  if (const int32_t capacity = request.hitCapacity; capacity > 0) n = std::min(n, capacity);
  if (n > 0 && request.hits == nullptr) return kEngineBadArgument;
  std::optional<ConstraintFilter> constraints;
  if (const int32_t e = ConstraintsOf(request, &constraints); e != kEngineOk) return e;
  const int32_t maxHits = request.maxHits;
  const int32_t limit = maxHits > 0 ? std::min(n, maxHits) : n;

  // Every hit is judged before anything moves, so that a library that cannot be read
  // leaves the list as it was.
  std::vector<uint8_t> keep(static_cast<size_t>(n), 1);
  if (constraints) {
    std::map<int32_t, SearchableLibrary> libraries;
    for (int32_t i = 0; i < n; ++i) {
      const EngineHit hit = request.hits[i];
      const int32_t position = hit.library;
      auto it = libraries.find(position);
      if (it == libraries.end()) {
        SearchableLibrary library;
        const int32_t e = SearchableAt(position, &library);
        if (e == kEngineBadLibrary || e == kEngineNotFound) {
          keep[static_cast<size_t>(i)] = 0;  // a hit of no registered library passes nothing
          continue;
        }
        if (e != kEngineOk) return e;
        it = libraries.emplace(position, std::move(library)).first;
      }
      const std::optional<size_t> row = it->second.snapshot->RowOf(hit.id);
      keep[static_cast<size_t>(i)] = row && constraints->Accepts(*it->second.snapshot, *it->second.facts, *row) ? 1 : 0;
    }
  }
  // The kept hits move up in order, every per-hit array in step.
  int32_t kept = 0;
  for (int32_t i = 0; i < n && kept < limit; ++i) {
    if (!keep[static_cast<size_t>(i)]) continue;
    if (kept != i) {
      request.hits[kept] = request.hits[i];
      for (int32_t* values : {request.values1, request.values2, request.values3}) {
        if (values != nullptr) values[kept] = values[i];
      }
      for (int c = 0; c < kExtraColumnCount; ++c) {  // packed pointers: read by value
        float* const column = request.extraColumns[c];
        if (column != nullptr) column[kept] = column[i];
      }
      if (request.hitValues16 != nullptr) request.hitValues16[kept] = request.hitValues16[i];
    }
    ++kept;
  }
  request.hitCount = kept;
  return kEngineOk;
}

}  // namespace tolvan32
