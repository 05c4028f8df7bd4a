/*
 * Translates between the engine's packed request and the spectrum search types: queries and
 * options are built from the request, and hits, scores and peak explanations are written back into
 * the caller's buffers. A comparison of two spectra runs start to finish in one call; for a
 * library search, the request is translated first and its outcome is written by a separate call.
 * Set-up and answer take their extra columns from the same list, so the announced names and the
 * stored values keep the same order. The caller owns the output buffers, and the capacities it
 * passes limit what is written.
 */
#include "tolvan32/spectrum_search_commands.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "common/peak_explanation_block.h"
#include "tolvan32/engine_errors.h"
#include "tolvan32/search/spectrum_compare.h"

namespace tolvan32 {

using search::PresearchKind;
using search::SearchHit;
using search::SearchType;

search::QuerySpectrum RecordQuery::query() const {
  search::QuerySpectrum q;
  q.mz = mz;
  q.abundance = abundance;
  q.nominalMw = nominalMw;
  return q;
}

RecordQuery QueryOfRecord(const EngineSpectrumRecord& record) {
  RecordQuery q;
  const int32_t stored = record.peakCount;  // packed record: read by value
  // Clamping comes before the copies because the count bounds them: -5 gives an empty query, and a
  // count above kEngineMaxPeaks keeps only the first kEngineMaxPeaks peaks.
  const int32_t count = std::clamp(stored, 0, kEngineMaxPeaks);
  q.mz.assign(record.peakMz, record.peakMz + count);
  q.abundance.assign(record.peakAbundance, record.peakAbundance + count);
  q.nominalMw = record.nominalMW;
  return q;
}

search::SearchRequest SearchRequestFromEngine(const EngineRequest& request) {
  search::SearchRequest r;
  r.type = static_cast<SearchType>(request.searchType);
  r.reverse = request.reverse != 0;
  r.penalize = request.penalize != 0;
  // The flags are tried in order of precedence: a key presearch wins over off, and off wins over
  // fast. With none set, the default of SearchRequest stays.
  if (request.inchiKeyPresearch != 0) {
    r.presearch = PresearchKind::kByInchiKey;
    // The length is bounded by the field, so a key that fills it without a terminator is not read
    // past its end.
    r.inchiKey.assign(request.inchiKey, strnlen(request.inchiKey, sizeof request.inchiKey));
  } else if (request.presearchOff != 0) {
    r.presearch = PresearchKind::kOff;
  } else if (request.presearchFast != 0) {
    r.presearch = PresearchKind::kFast;
  }
  r.minAbundance = request.minAbundance;
  r.minMass = request.minMass;
  r.maxMass = request.maxMass;
  // Fields of the packed request are read by value, never bound to references.
  const int32_t maxHits = request.maxHits, capacity = request.hitCapacity;
  // The caller's limit and the buffer capacity are combined, a value of 0 or less meaning not
  // given: limit 500 with capacity 100 gives 100, limit 0 with capacity 100 gives 100, limit 50
  // with capacity 0 gives 50, and neither gives 0.
  int32_t limit = maxHits > 0 ? maxHits : capacity;
  if (capacity > 0) limit = std::min(limit, capacity);
  r.maxHits = std::max(limit, 0);
  // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
  // thread.
  r.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  if (request.statusProc != nullptr) {
    const EngineStatusProc proc = request.statusProc;
    const intptr_t user = request.userValue.handle;
    int from = 0, to = 100;
    // The progress range counts only when both ends are set, in order and at most 100; otherwise
    // this search reports over the whole 0..100.
    if (request.progressFrom != kProgressNotSet && request.progressTo != kProgressNotSet &&
        request.progressFrom <= request.progressTo && request.progressTo <= 100) {
      from = request.progressFrom;
      to = request.progressTo;
    }
    // The lambda captures plain copies, so it does not refer to the request after this function
    // returns. Each call sends the percentage first and then a cancel query; returning true asks
    // the search to stop.
    r.progress = [proc, user, from, to](int percent) {
      EngineStatus status{};
      status.kind = kEngineStatusPercent;
      // With a range of 20..60, 50 percent becomes 20 + 40 * 50 / 100 = 40. Both ends are at most
      // 100, so the result fits an int8_t.
      status.percent = static_cast<int8_t>(from + (to - from) * std::clamp(percent, 0, 100) / 100);
      status.userValue = user;
      proc(&status);
      EngineStatus ask{};
      ask.kind = kEngineStatusCancelQuery;
      ask.userValue = user;
      proc(&ask);
      return ask.reply != 0;
    };
  }
  return r;
}

std::vector<ExtraColumn> ExtraColumnsFor(int32_t searchType) {
  // The identity and similarity types: the match before any retention-index penalty
  // (the same as the match while no RI takes part) and the number of matched peaks.
  if (searchType >= 0 && searchType <= 2) {
    return {
        {"Match no RI", 12, [](const SearchHit& h) { return static_cast<float>(h.match); }},
        {"NumMP", 5, [](const SearchHit& h) { return static_cast<float>(h.commonPeaks); }},
    };
  }
  return {};
}

// The type is checked before anything is cleared, so a rejected request keeps its column fields as
// they were. Slots beyond the returned columns stay zero.
int32_t SetUpSpectrumSearch(EngineRequest& request) {
  if (request.searchType < 0 || request.searchType > 2) return kEngineBadArgument;
  std::memset(request.extraColumnNames, 0, sizeof request.extraColumnNames);
  std::memset(request.extraColumnKinds, 0, sizeof request.extraColumnKinds);
  const std::vector<ExtraColumn> columns = ExtraColumnsFor(request.searchType);
  for (size_t i = 0; i < columns.size() && i < static_cast<size_t>(kExtraColumnCount); ++i) {
    // Copying at most one byte less than the field leaves the zero from the memset as terminator,
    // even for a name that is cut.
    std::strncpy(request.extraColumnNames[i], columns[i].name, kExtraColumnNameSize - 1);
    request.extraColumnKinds[i] = columns[i].kind;
  }
  return kEngineOk;
}

namespace {

// Lays the entries out inside the caller's block: header, kinds, values, text references,
// then the texts, each written once; entries that do not fit are left out.
void WriteExplanations(int32_t* blockStart, const std::vector<search::PeakExplanation>& entries) {
  auto* b = reinterpret_cast<unsigned char*>(blockStart);
  // Integers go through memcpy because the block is addressed by byte offsets.
  auto get = [&](size_t at) { int32_t v; std::memcpy(&v, b + at, 4); return v; };
  auto put = [&](size_t at, int32_t v) { std::memcpy(b + at, &v, 4); };
  const int32_t size = get(kPeakExplanationSizeAt);
  const int32_t capacity = get(kPeakExplanationCapacityAt);
  // The count is cleared first and set last, so each early return leaves a block that reads as
  // empty.
  put(kPeakExplanationCountAt, 0);
  if (size < kPeakExplanationHeaderSize || capacity <= 0) return;
  std::vector<std::string> texts;
  for (const auto& e : entries) {
    if (std::find(texts.begin(), texts.end(), e.text) == texts.end()) texts.push_back(e.text);
  }
  size_t textBytes = 0;
  for (const auto& t : texts) textBytes += t.size() + 1;
  // An entry takes 9 bytes: 1 for its kind, 4 for its value and 4 for its text reference. The 3
  // bytes held back cover the worst alignment gap. With 100 bytes after the header and 30 bytes of
  // texts, room is 67 and 7 entries fit.
  const int64_t room = size - kPeakExplanationHeaderSize - static_cast<int64_t>(textBytes) - 3;
  int64_t n = std::min<int64_t>({static_cast<int64_t>(entries.size()), capacity, std::max<int64_t>(room / 9, 0)});
  const bool withTexts = n > 0 || entries.empty();
  // When the texts leave no room for even one entry, they are dropped and the entries keep their
  // kinds and values: the same 100 bytes then hold 97 / 9 = 10.
  if (!withTexts) n = std::min<int64_t>({static_cast<int64_t>(entries.size()), capacity, (size - kPeakExplanationHeaderSize - 3) / 9});
  if (n <= 0) return;
  const size_t kinds = kPeakExplanationHeaderSize;
  // The kinds are single bytes, so their end is rounded up to a multiple of 4 for the int32
  // values: 45 becomes 48.
  const size_t values = (kinds + static_cast<size_t>(n) + 3) & ~size_t{3};
  const size_t refs = values + 4 * static_cast<size_t>(n);
  size_t textAt = refs + 4 * static_cast<size_t>(n);
  std::vector<size_t> textOffset(texts.size(), 0);
  if (withTexts) {
    for (size_t t = 0; t < texts.size(); ++t) {
      textOffset[t] = textAt;
      std::memcpy(b + textAt, texts[t].c_str(), texts[t].size() + 1);
      textAt += texts[t].size() + 1;
    }
  }
  for (int64_t i = 0; i < n; ++i) {
    const auto& e = entries[static_cast<size_t>(i)];
    b[kinds + static_cast<size_t>(i)] = static_cast<unsigned char>(static_cast<int8_t>(e.kind));
    put(values + 4 * static_cast<size_t>(i), e.value);
    int32_t ref = 0;
    // A reference has three forms: 0 for no text, a string number below
    // kPeakExplanationTextInBlock, or that constant plus the text's offset in the block. A usable
    // string number wins over the entry's own text.
    if (e.stringId > 0 && e.stringId < kPeakExplanationTextInBlock) {
      ref = e.stringId;
    } else if (withTexts && !e.text.empty()) {
      const size_t t = static_cast<size_t>(std::find(texts.begin(), texts.end(), e.text) - texts.begin());
      ref = kPeakExplanationTextInBlock + static_cast<int32_t>(textOffset[t]);
    }
    put(refs + 4 * static_cast<size_t>(i), ref);
  }
  put(kPeakExplanationKindsAt, static_cast<int32_t>(kinds));
  put(kPeakExplanationValuesAt, static_cast<int32_t>(values));
  put(kPeakExplanationTextRefsAt, static_cast<int32_t>(refs));
  // The base is 0 because the text offsets already count from the start of the block.
  put(kPeakExplanationTextBaseAt, 0);
  put(kPeakExplanationCountAt, static_cast<int32_t>(n));
}

}  // namespace

// Both scores are set to 0 once the pointers are known to be present, so a failed comparison
// leaves zeros there and does not touch the explanation block. The block is optional; without one,
// the comparison is asked for 0 explanations.
int32_t CompareSpectraCommand(EngineRequest& request) {
  if (request.record == nullptr || request.record2 == nullptr || request.values1 == nullptr ||
      request.values3 == nullptr) {
    return kEngineBadArgument;
  }
  *request.values1 = 0;
  *request.values3 = 0;
  const RecordQuery a = QueryOfRecord(*request.record);
  const RecordQuery b = QueryOfRecord(*request.record2);
  search::SearchRequest options = SearchRequestFromEngine(request);
  // The options may carry the request's status procedure; clearing it keeps a single comparison
  // from reporting progress or being cancelled.
  options.progress = nullptr;
  int32_t* const block = request.intOut;
  const int32_t blockCapacity = block != nullptr ? static_cast<int32_t>(PackedInt32(block + 1)) : 0;
  const size_t capacity = static_cast<size_t>(std::max(blockCapacity, 0));
  const search::Comparison c = search::CompareSpectra(a.query(), b.query(), options, capacity);
  if (c.status != search::SearchStatus::kOk) return kEngineBadArgument;
  *request.values1 = c.match;
  *request.values3 = c.reverseMatch;
  if (block != nullptr) WriteExplanations(block, c.explanations);
  return kEngineOk;
}

// Hits are written before the status is examined, so a cancelled search still delivers those found
// so far. The number written is the smallest of the hits found, the capacity and a positive
// maxHits: 80 found, capacity 50 and maxHits 30 give 30.
int32_t WriteSearchAnswer(EngineRequest& request, const search::SearchOutcome& outcome,
                          const std::function<EngineHit(uint32_t spectrum)>& locatorOf) {
  request.hitCount = 0;
  if (request.hits == nullptr || request.hitCapacity <= 0) return kEngineBadArgument;
  const int32_t capacity = request.hitCapacity, maxHits = request.maxHits;
  size_t n = std::min(outcome.hits.size(), static_cast<size_t>(capacity));
  if (maxHits > 0) n = std::min(n, static_cast<size_t>(maxHits));
  const std::vector<ExtraColumn> columns = ExtraColumnsFor(request.searchType);
  for (size_t i = 0; i < n; ++i) {
    const SearchHit& h = outcome.hits[i];
    request.hits[i] = locatorOf(h.spectrum);
    // The score arrays and extra columns are optional, and a null one is skipped; row i of each
    // array belongs to hit i.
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

}  // namespace tolvan32
