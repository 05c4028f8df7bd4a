/*
 * Searches libraries for a spectrum and turns the engine's parallel arrays into hits and scores;
 * smaller calls compare two spectra, read one hit and get an RI value. A search is two or three
 * commands on one request: a setup that names the extra score columns, a first pass and, unless
 * the presearch is off, a refining pass over the same arrays. Row i of each array belongs to hit
 * i. Buffers lent to the request here are detached before the functions return.
 */
#include "tolvan/engine_client/engine_spectrum_search.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "common/peak_explanation_block.h"
#include "platform/codepage.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/library_search_params.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr int32_t kPackedIntegerMask = 0x3FFF;
constexpr int32_t kStringNumberLimit = 65536;

void SetProgress(EngineRequest& request, int from, int to) {
  const auto [low, high] = PassProgressRange(from, to);
  request.progressFrom = low;
  request.progressTo = high;
}

// The integer a kind-23 column carries, as the column shows it.
float PackedIntegerColumn(float value) {
  // Infinities, NaN and magnitudes a 32-bit integer cannot hold become 0, since converting them is
  // undefined. The literal rounds to 2147483648 as a float.
  if (!std::isfinite(value) || std::fabs(value) >= 2147483647.0f) return 0.0f;
  // Only the low 14 bits are kept: 16385 becomes 1.
  return static_cast<float>(static_cast<int32_t>(value) & kPackedIntegerMask);
}

// An array of kSearchHitCapacity entries for the engine to fill, of which only the first
// `read` are zeroed: the engine writes its hits' entries, and only the first `read` are ever
// looked at. Zeroing the whole capacity cost more than the rest of the call around a search.
template <typename T>
std::unique_ptr<T[]> HitArray(int32_t read) {
  auto array = std::make_unique_for_overwrite<T[]>(kSearchHitCapacity);
  // Rows from here on hold indeterminate values, so code that reads further must ask for a larger
  // `read`.
  std::fill_n(array.get(), std::clamp(read, 0, kSearchHitCapacity), T{});
  return array;
}

// Everything the search attaches to the request, detached again whatever happens.
struct SearchBuffers {
  explicit SearchBuffers(EngineRequest& r) : request(r) {}
  // This body runs before the members free their arrays, so the request lets go of the pointers
  // first. `hitCount` and `maxHits` keep their values.
  ~SearchBuffers() {
    request.hits = nullptr;
    request.hitCapacity = 0;
    request.values1 = nullptr;
    request.values2 = nullptr;
    request.values3 = nullptr;
    request.hitValues16 = nullptr;
    request.record = nullptr;
    request.constraints = nullptr;
    for (int i = 0; i < kExtraColumnCount; ++i) request.extraColumns[i] = nullptr;
  }
  EngineRequest& request;
  std::unique_ptr<EngineHit[]> hits;
  std::unique_ptr<int32_t[]> match, reverse, probability;
  std::unique_ptr<int16_t[]> tandem;
  std::array<std::unique_ptr<float[]>, kExtraColumnCount> extra;
};

}  // namespace

std::pair<uint8_t, uint8_t> PassProgressRange(int from, int to) {
  // Clamped before the narrowing: 300 becomes 255, where a bare cast to a byte would give 44.
  from = std::clamp(from, 0, 255);
  to = std::clamp(to, 0, 255);
  // An empty range of 0 to 0 is sent with the unset mark as its end.
  if (from == 0 && to == 0) return {0, kProgressNotSet};
  return {static_cast<uint8_t>(from), static_cast<uint8_t>(to)};
}

// Appends to `hits` and `scores` but replaces `columns`. A failed search returns false and leaves
// the first two as they were, though `columns` has been reset by then. True does not promise hits:
// an empty result and a full list both return it.
bool EngineSearchSpectrum(int32_t& searchInfo, EngineSpectrumRecord& query, EngineRequest& request,
                          const SearchOptions& options, const RiSearchOptions& ri,
                          const EngineConstraintBlock* constraints, intptr_t userValue, int progressFrom,
                          int progressTo, std::vector<SpectrumLocator>& hits, std::vector<HitScores>& scores,
                          std::vector<ScoreColumn>& columns) {
  // 1. Buffers and options.
  SearchBuffers buffers(request);
  request.userValue.handle = userValue;
  // The choices below read presearchOff, searchType and inchiKeyPresearch from the request, so the
  // parameters go in first.
  SetLibrarySearchParams(request, options, query);
  const bool twoPasses = request.presearchOff == 0;
  // With a range of 0 to 100 and two passes, the first reports 0 to 50 and the second 50 to 100; a
  // single pass gets the whole range.
  const int middle = (progressFrom + progressTo) / 2;
  // 2. Progress of the first pass.
  SetProgress(request, progressFrom, twoPasses ? middle : progressTo);
  // 3. Arrays, each as long as the hit array: the engine is given one capacity for all.
  const int32_t rows = twoPasses ? kTwoPassRows : kOnePassRows;
  buffers.hits = HitArray<EngineHit>(rows);
  buffers.match = HitArray<int32_t>(rows);
  buffers.reverse = HitArray<int32_t>(rows);
  request.hits = buffers.hits.get();
  request.record = &query;
  request.hitCapacity = kSearchHitCapacity;
  request.maxHits = kSearchHitCapacity;
  request.values1 = buffers.match.get();
  request.values3 = buffers.reverse.get();
  // Where this is false no probability array is attached and each score carries -1 instead.
  const bool withProbability = !options.reverse && request.searchType != kAlgorithmSimple &&
                               request.searchType != kAlgorithmHybrid && request.searchType != kAlgorithmNeutralLoss;
  if (withProbability) {
    buffers.probability = HitArray<int32_t>(rows);
    request.values2 = buffers.probability.get();
  }
  if (options.searchType == kAlgorithmMsMs) {
    buffers.tandem = HitArray<int16_t>(rows);
    request.hitValues16 = buffers.tandem.get();
  }
  SetRiSearchParams(request, ri);
  // 4. The extra score columns.
  columns.assign(kExtraColumnCount, ScoreColumn{});
  // A failed setup does not end the search: it goes on without extra columns, and the entries of
  // `columns` keep their defaults.
  if (CallEngine(request, ENGINE_SEARCH_SPECTRUM_SETUP) == 0) {
    for (int i = 0; i < kExtraColumnCount; ++i) {
      columns[i].name = SlotText(request.extraColumnNames[i], kExtraColumnNameSize);
      // The engine's kinds are shifted by 10, so its 13 becomes the packed-integer kind 23.
      columns[i].kind = request.extraColumnKinds[i] + 10;
      // A nameless column gets no array, and the result loop skips it by that. Its entry stays in
      // `columns`, so the index means the same column throughout.
      if (!columns[i].name.empty()) {
        buffers.extra[i] = HitArray<float>(rows);
        request.extraColumns[i] = buffers.extra[i].get();
      }
    }
  }
  // 5. First pass.
  if (options.presearch == kPresearchOff || options.presearch == kPresearchByInchiKey ||
      options.searchType == kAlgorithmMsMs) {
    request.constraints = const_cast<EngineConstraintBlock*>(constraints);  // the engine only reads it
    request.maxHits = rows;
  }
  int32_t result;
  if (options.presearch == kPresearchByMw) {
    // The presearch by molecular weight swaps the spectrum command for the MW command, with the
    // weight sent as decimal text. Its hits go into the same attached array.
    SetRequestText(request, std::to_string(options.presearchMw));
    result = CallEngine(request, ENGINE_SEARCH_MW);
  } else {
    result = CallEngine(request, ENGINE_SEARCH_SPECTRUM);
  }
  // 6. Errors: -305 keeps what came back; anything else is a failed search, not "no hits".
  // A search the user cancelled failed nothing: the caller says it was cancelled.
  if (result == kEngineTooManySimilar) {
    // A zero `userValue` suppresses the warning; the search continues with the hits it has either
    // way.
    if (userValue != 0) ShowMessage(kMsgTooManySimilar);
  } else if (result == kEngineOnlyTandemSpectra) {
    // Reset so that a later reader of the request does not take a leftover count for hits.
    request.hitCount = 0;
    searchInfo = 0;
    ShowMessage(kMsgOnlyTandemLibraries, GetSearchTypeName(options));
    return false;
  } else if (result != 0) {
    request.hitCount = 0;
    searchInfo = 0;
    if (result != kEngineStoppedByCancel) ShowMessage(kMsgSearchFailed, result);
    return false;
  }
  // 7. Refining pass.
  if (twoPasses) {
    request.constraints = const_cast<EngineConstraintBlock*>(constraints);
    request.maxHits = rows;
    SetProgress(request, middle, progressTo);
    SetRiSearchParams(request, ri);
    CallEngine(request, ENGINE_SEARCH_SPECTRUM_REFINE);
  }
  // 8. Results.
  searchInfo = request.searchInfo;
  // Held to `rows` because entries beyond it were never zeroed: if `rows` were 100, a count of 150
  // would read 100.
  const int32_t count = std::min(CheckedHitCount(request), rows);
  // 9. Hits and scores; hits without any match vanish unless found by InChIKey.
  const bool byInchiKey = request.inchiKeyPresearch != 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t match = buffers.match[i];
    const int32_t reverse = buffers.reverse[i];
    if (match == 0 && reverse == 0 && !byInchiKey) continue;
    HitScores s;
    s.match = std::min(match, kMaxMatchScore);
    s.reverse = std::min(reverse, kMaxMatchScore);
    s.probability = withProbability ? buffers.probability[i] : -1;
    s.tandemValue = buffers.tandem ? buffers.tandem[i] : 0;
    for (int c = 0; c < kExtraColumnCount; ++c) {
      if (!buffers.extra[c]) continue;
      const float value = buffers.extra[c][i];
      s.extra[c] = columns[c].kind == kScoreColumnPackedInteger ? PackedIntegerColumn(value) : value;
    }
    // Pushed as a pair after the skip above, so scores[k] describes hits[k] as long as the caller
    // passed two vectors of equal length.
    scores.push_back(s);
    hits.push_back(LocatorFromHit(buffers.hits[i]));
  }
  return true;
}

bool EngineCompareSpectra(EngineRequest& request, const SearchOptions& options, EngineSpectrumRecord& first,
                          EngineSpectrumRecord& second, const RiSearchOptions& ri, int32_t& match, int32_t& reverse,
                          std::vector<uint8_t>* explanations) {
  match = 0;
  reverse = 0;
  SetLibrarySearchParams(request, options, first);
  // The block should come from MakePeakExplanationBlock, which fills in its size and capacity
  // fields. The vector must not be resized during the call, as the engine holds its address.
  request.intOut = explanations != nullptr ? reinterpret_cast<int32_t*>(explanations->data()) : nullptr;
  request.record = &first;
  request.record2 = &second;
  // The caller's two integers serve as arrays of one entry. They were zeroed above, so a command
  // that fails without writing leaves 0, and unlike the search scores they are not capped.
  request.values1 = &match;
  request.values3 = &reverse;
  SetRiSearchParams(request, ri);
  const int32_t result = CallEngine(request, ENGINE_COMPARE_SPECTRA);
  request.intOut = nullptr;
  request.record = nullptr;
  request.record2 = nullptr;
  request.values1 = nullptr;
  request.values3 = nullptr;
  return result == 0;
}

std::vector<uint8_t> MakePeakExplanationBlock(int32_t n) {
  // A negative count is taken as 0 before the block size is worked out from it.
  n = std::max(n, 0);
  std::vector<uint8_t> block(static_cast<size_t>(PeakExplanationBlockSize(n)), 0);
  const int32_t size = PeakExplanationBlockSize(n);
  const int32_t capacity = PeakExplanationCapacity(n);
  // Copied bytewise, so the offsets need not be aligned for an integer.
  std::memcpy(block.data() + kPeakExplanationSizeAt, &size, sizeof size);
  std::memcpy(block.data() + kPeakExplanationCapacityAt, &capacity, sizeof capacity);
  return block;
}

std::vector<PeakExplanation> PeakExplanationsOfBlock(const std::vector<uint8_t>& block) {
  std::vector<PeakExplanation> out;
  const auto entries = ReadPeakExplanations(block.data(), block.size());
  // An unreadable block gives an empty list, which the caller cannot tell from a block without
  // entries.
  if (!entries) return out;
  for (const PeakExplanationEntry& e : *entries) {
    PeakExplanation x;
    x.value = e.value;
    x.kind = e.kind;
    // Numbers 1 to 65535 pick a text from the string table. Zero, a negative or a larger number
    // means that the entry brings its own text, in the engine's code page.
    if (e.stringId > 0 && e.stringId < kStringNumberLimit) {
      x.stringNumber = e.stringId;
      x.text = std::string(AppString(static_cast<unsigned>(e.stringId)));
    } else {
      x.text = platform::Cp1252ToUtf8(e.text);
    }
    out.push_back(std::move(x));
  }
  return out;
}

// The return value speaks of the read alone. The RI value is a second command on the same record,
// sent even after a failed read, and it clears the request first: a caller that passes both `ri`
// and `riValue` loses its library selection and other settings.
bool EngineReadHit(EngineRequest& request, const SpectrumLocator& locator, EngineSpectrumRecord& record,
                   const RiSearchOptions* ri, bool withQuery, int32_t* riValue) {
  SetRequestSpectrumLocator(request, locator);
  request.record2 = &record;
  const bool read = CallEngine(request, withQuery ? ENGINE_READ_HIT_FOR_QUERY : ENGINE_READ_HIT) == 0;
  request.record2 = nullptr;
  if (ri != nullptr && riValue != nullptr) {
    ClearEngineRequest(request);
    SetRiSearchParams(request, *ri);
    request.record = &record;
    request.searchType = 1;
    // Or-ed in after SetRiSearchParams, so that the flags already set stay.
    request.riFlags |= 0x40;
    *riValue = CallEngine(request, ENGINE_GET_RI_VALUE) == 0 ? request.option : 0;
    request.record = nullptr;
  }
  return read;
}

int32_t EvaluateRiWithOptions(const Spectrum& spectrum, const RiSearchOptions& ri) {
  // Without RI values the engine is not called at all.
  if (spectrum.RiValues.empty()) return 0;
  auto record = std::make_unique<EngineSpectrumRecord>();
  std::memset(record.get(), 0, sizeof *record);
  PackRiValues(spectrum, *record);
  std::array<uint32_t, 4> words{};
  // Takes the 16 bytes from riCountByte on. EngineGetRiValue puts them back at the same offset of
  // a fresh record, so both copies must keep the same place and length.
  std::memcpy(words.data(), reinterpret_cast<const char*>(record.get()) + offsetof(EngineSpectrumRecord, riCountByte),
              sizeof words);
  EngineRequestPtr request = MakeEngineRequest();
  return EngineGetRiValue(*request, words, ri);
}

// Works from a record that is zero except for the RI words, so no spectrum has to be read. A
// result of 0 can also mean that the command failed.
int32_t EngineGetRiValue(EngineRequest& request, const std::array<uint32_t, 4>& riWords, const RiSearchOptions& ri) {
  auto record = std::make_unique<EngineSpectrumRecord>();
  std::memset(record.get(), 0, sizeof *record);
  std::memcpy(reinterpret_cast<char*>(record.get()) + offsetof(EngineSpectrumRecord, riCountByte), riWords.data(),
              sizeof riWords);
  SetRiSearchParams(request, ri);
  request.searchType = 1;
  request.record = record.get();
  const int32_t result = CallEngine(request, ENGINE_GET_RI_VALUE);
  // Detached here because the record is freed when this function returns, while the request lives
  // on with the caller.
  request.record = nullptr;
  return result == 0 ? request.option : 0;
}

}  // namespace tolvan
