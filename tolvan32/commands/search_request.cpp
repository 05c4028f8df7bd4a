#include "tolvan32/commands/search_request.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "common/formats/record_conversion.h"
#include "common/packed_mass.h"
#include "tolvan32/commands/retention_index.h"
#include "tolvan32/index/search_index_files.h"
#include "tolvan32/search/worker_team.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"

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
  q.inchiKey = InchiKeyOf(formats::RecordStrings(record));
  return q;
}

namespace {

// Worker threads of a full scan and of an open tandem search: the cores this process may run
// on (a process pinned to one core searches with one thread), at most 8.
int SearchThreads() { return std::clamp(search::UsableProcessors(), 1, 8); }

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

bool IsTandemType(int32_t type) {
  return type == static_cast<int32_t>(SearchType::kMsms) || type == static_cast<int32_t>(SearchType::kHybrid) ||
         type == static_cast<int32_t>(SearchType::kNeutralLoss);
}

bool IsEiQueryOfTandemSearch(const EngineRequest& request) {
  const int32_t type = request.searchType;
  if (type != static_cast<int32_t>(SearchType::kHybrid) && type != static_cast<int32_t>(SearchType::kNeutralLoss)) {
    return false;
  }
  const uint32_t given = request.precursorMz;
  const uint32_t own = request.record != nullptr ? uint32_t{request.record->precursorMz} : 0;
  return !IsPrecursorMzSet(given != 0 ? given : own);
}

double LossReferenceMass(int32_t nominalMw, int32_t highestMz) {
  return nominalMw > 0 ? nominalMw : std::max(highestMz, 0);
}

double LossReferenceOfRecord(const EngineSpectrumRecord& record) {
  const RecordQuery peaks = QueryOfRecord(record);
  const int32_t highest = peaks.mz.empty() ? 0 : *std::max_element(peaks.mz.begin(), peaks.mz.end());
  return LossReferenceMass(peaks.nominalMw, highest);
}

namespace {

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

// Peaks within the ignore window of the precursor leave the query ("Ignore Precursor").
void IgnorePrecursorPeaks(const EngineRequest& request, search::TandemSpectrumIn& query) {
  if (request.ignorePrecursor == 0 || !(query.precursor > 0)) return;
  const float tol = request.ignorePrecursorTol;
  const uint8_t flags = request.tandemFlags;
  const search::Tolerance window{tol > 0 ? tol / 100.0 : 1.6, (flags & 0x20) != 0};
  const double t = window.At(query.precursor);
  std::erase_if(query.peaks, [&](const search::TandemPeak& p) { return std::abs(p.mz - query.precursor) <= t; });
}

}  // namespace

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

search::TandemSpectrumIn TandemQueryOfRecord(const EngineSpectrumRecord& record, uint32_t packedPrecursor,
                                             bool* accurate, std::vector<int32_t>* listIndex) {
  search::TandemSpectrumIn q;
  const uint32_t own = record.precursorMz;  // packed record: read by value
  const uint32_t packed = packedPrecursor != 0 ? packedPrecursor : own;
  q.precursor = packed != 0 ? UnpackMass(packed) : 0;
  const int8_t mode = record.ionMode, charge = record.charge;
  q.polarity = mode == 'P' ? 1 : mode == 'N' ? -1 : charge > 0 ? 1 : charge < 0 ? -1 : 0;
  std::string joined;
  const std::vector<std::string> lines = formats::RecordAnnotationLines(record);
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

}  // namespace tolvan32
