/*
 * Picks the one stored index that stands for a column type and turns its distance from the query's
 * index into a lower match. The request's flags are decoded into RiOptions, and query and hit
 * values then go through the same SelectRetentionIndex. An index of 0 means none throughout, from
 * the packed words to the correction.
 */
#include "tolvan32/commands/retention_index.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "common/engine_spectrum_record.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

namespace {

// The index is the low 14 bits of a word, at most 16383; higher bits must be masked off before a
// test or comparison.
constexpr uint32_t kIndexMask = 0x3FFF;

bool NonPolar(char column) { return column == 'N' || column == 'M'; }

// The first nonzero index on the column wins, and a zero one is passed over. The two spans may
// differ in length, so only their shared part is read.
int32_t IndexOn(const RiValues& values, char column) {
  const size_t n = std::min(values.columns.size(), values.words.size());
  for (size_t i = 0; i < n; ++i) {
    const uint32_t index = values.words[i] & kIndexMask;
    if (index != 0 && static_cast<char>(values.columns[i]) == column) return static_cast<int32_t>(index);
  }
  return 0;
}

}  // namespace

RecordRetentionIndices RetentionIndicesOfRecord(const EngineSpectrumRecord& record) {
  RecordRetentionIndices ri;
  const uint8_t countByte = record.riCountByte;
  // The count is the high nibble: 0x25 gives 2, while 0xF0 gives 15 and is cut.
  ri.count = std::min<size_t>(countByte >> 4, kEngineMaxRiValues);
  std::memcpy(ri.columns.data(), record.riColumns, sizeof record.riColumns);
  std::memcpy(ri.words.data(), record.riValues, sizeof record.riValues);
  return ri;
}

// With several bits set the first test wins: 0x03 gives 'N', not 'M'.
char RiColumnOfBits(uint8_t bits) {
  if ((bits & kRiStandardNonPolar) != 0) return 'N';
  if ((bits & kRiSemiStandardNonPolar) != 0) return 'M';
  if ((bits & kRiPolar) != 0) return 'P';
  return 0;
}

RiOptions RiOptionsOf(const EngineRequest& request) {
  const uint8_t flags = request.riFlags;
  const int16_t window = request.riWindow, slope = request.riSlope;
  RiOptions o;
  o.use = (flags & kRiUse) != 0;
  const char column = RiColumnOfBits(flags & kRiColumnBits);
  o.column = column != 0 ? column : 'N';
  o.queryOverrides = (flags & kRiKeepColumn) == 0;
  o.otherNonPolar = (flags & kRiOtherNonPolar) != 0;
  o.acceptUnspecified = (flags & kRiAcceptUnspecified) != 0;
  o.window = std::max<int32_t>(window, 0);
  o.slope = slope < 0 ? -1 : slope;
  return o;
}

int32_t SelectRetentionIndex(const RiValues& values, char column, const RiOptions& options) {
  if (const int32_t v = IndexOn(values, column)) return v;
  // Indices of no type stored with a default type are of that type.
  const char declared = RiColumnOfBits(values.defaultBits);
  if (declared == column) {
    if (const int32_t v = IndexOn(values, 'U')) return v;
  }
  if (options.otherNonPolar && NonPolar(column)) {
    const char other = column == 'N' ? 'M' : 'N';
    if (const int32_t v = IndexOn(values, other)) return v;
    if (declared == other) {
      if (const int32_t v = IndexOn(values, 'U')) return v;
    }
  }
  // A declared type rules this step out: untyped values declared polar give 0 for column 'N', even
  // with acceptUnspecified.
  if (options.acceptUnspecified && declared == 0) return IndexOn(values, 'U');
  return 0;
}

char SearchColumn(const RiValues& query, const RiOptions& options) {
  if (!options.queryOverrides) return options.column;
  const size_t n = std::min(query.columns.size(), query.words.size());
  for (size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(query.columns[i]);
    if ((c == 'N' || c == 'M' || c == 'P') && (query.words[i] & kIndexMask) != 0) return c;
  }
  return options.column;
}

int32_t QueryRetentionIndex(const RiValues& query, const RiOptions& options) {
  RiOptions own = options;
  own.acceptUnspecified = true;
  RiValues values = query;
  // Clearing the declared type lets the last step of SelectRetentionIndex take a 'U' value; a
  // default of another type would block it.
  values.defaultBits = 0;
  return SelectRetentionIndex(values, SearchColumn(query, options), own);
}

int32_t RiCorrectedMatch(int32_t match, int32_t queryIndex, int32_t hitIndex, const RiOptions& options) {
  if (queryIndex <= 0 || hitIndex <= 0) return match;
  const int32_t beyond = std::abs(queryIndex - hitIndex) - options.window;
  if (beyond <= 0) return match;
  if (options.slope < 0) return -1;
  // Adding 50 rounds to the nearest unit. With window 10, slope 50 and indices 1000 and 1025,
  // beyond is 15 and the penalty 800 / 100 = 8.
  const int32_t penalty = (options.slope * beyond + 50) / 100;
  return std::max(match - penalty, 0);
}

int32_t CmdGetRiValue(EngineRequest& request) {
  // Cleared first, so a refused request does not keep its old option.
  request.option = 0;
  if (request.record == nullptr) return kEngineBadArgument;
  const RecordRetentionIndices ri = RetentionIndicesOfRecord(*request.record);
  const RiOptions options = RiOptionsOf(request);
  request.option = SelectRetentionIndex(ri.view(), options.column, options);
  return kEngineOk;
}

}  // namespace tolvan32
