#pragma once
// Gas-chromatographic retention indices in the library search and in command 94: which of a
// spectrum's stored indices (at most three, each on a column type) stands for the column the
// request asks for, and how far a hit's index from the query's lowers its match.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/engine_interface.h"
#include "common/engine_spectrum_record.h"
#include "tolvan32/index/ri_values.h"

namespace tolvan32 {

// Bits of the request's riFlags.
inline constexpr uint8_t kRiSemiStandardNonPolar = 0x01;
inline constexpr uint8_t kRiStandardNonPolar = 0x02;
inline constexpr uint8_t kRiPolar = 0x04;
inline constexpr uint8_t kRiColumnBits = 0x07;
inline constexpr uint8_t kRiOtherNonPolar = 0x08;   // the other non-polar type stands in for a missing one
inline constexpr uint8_t kRiKeepColumn = 0x10;      // the query's column type does not replace the chosen one
inline constexpr uint8_t kRiAcceptUnspecified = 0x20;  // an index of no column type counts as the chosen type
inline constexpr uint8_t kRiUse = 0x40;

// The column letter of type bits: 'N' standard non-polar, 'M' semi-standard non-polar, 'P'
// polar; 0 for none.
char RiColumnOfBits(uint8_t bits);

struct RiOptions {
  bool use = false;
  char column = 'N';
  bool queryOverrides = false;
  bool otherNonPolar = false;
  bool acceptUnspecified = false;
  int32_t window = 0;  // index units within which no match is lost
  int32_t slope = 0;   // match units lost per 100 index units beyond the window; -1 drops the hit
};
RiOptions RiOptionsOf(const EngineRequest& request);

// The indices a spectrum record carries, copied out of the packed record (its words need not
// be aligned); the count nibble may say up to 15, and is held to the three places.
struct RecordRetentionIndices {
  std::array<uint8_t, kEngineMaxRiValues> columns{};
  std::array<uint32_t, kEngineMaxRiValues> words{};
  size_t count = 0;
  RiValues view() const { return {{columns.data(), count}, {words.data(), count}, 0}; }
};
RecordRetentionIndices RetentionIndicesOfRecord(const EngineSpectrumRecord& record);

// The index for `column`: a value of that type; else, with otherNonPolar and a non-polar
// column, one of the other non-polar type; else, with acceptUnspecified, one of no type.
// 0 when the spectrum has none.
int32_t SelectRetentionIndex(const RiValues& values, char column, const RiOptions& options);

// The column a search with these options compares: the chosen one, or the query's own type
// when the query's first typed index may override it.
char SearchColumn(const RiValues& query, const RiOptions& options);

// The query's index for the search: its own values are the user's column, so one of no type
// always counts.
int32_t QueryRetentionIndex(const RiValues& query, const RiOptions& options);

// The match after the retention-index correction: unchanged within the window, else lowered
// by slope/100 per index unit beyond it (never below 0); -1 when the hit is dropped (an
// infinite slope). A hit without an index keeps its match: a missing value is no evidence.
int32_t RiCorrectedMatch(int32_t match, int32_t queryIndex, int32_t hitIndex, const RiOptions& options);

// ENGINE_GET_RI_VALUE: `option` = the record's index for the request's column (0 = none).
int32_t CmdGetRiValue(EngineRequest& request);

}  // namespace tolvan32
