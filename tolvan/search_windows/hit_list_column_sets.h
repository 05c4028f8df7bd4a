#pragma once
// The default column sets of the hit lists, in display order, and the short captions of
// the score columns 11 to 28.

#include <cstdint>
#include <string>
#include <vector>

namespace tolvan {

// Columns 1 to 10 are fixed, 11 to 28 show score columns of the same kind.
inline constexpr int32_t kColumnNumber = 1;
inline constexpr int32_t kColumnLibrary = 2;
inline constexpr int32_t kColumnName = 3;
inline constexpr int32_t kColumnMatch = 4;
inline constexpr int32_t kColumnReverseMatch = 5;
inline constexpr int32_t kColumnDistance = 6;
inline constexpr int32_t kColumnDotProduct = 7;
inline constexpr int32_t kColumnProbability = 8;
inline constexpr int32_t kColumnSynonyms = 9;
inline constexpr int32_t kColumnOtherDbs = 10;
inline constexpr int32_t kFirstScoreColumn = 11;
inline constexpr int32_t kLastScoreColumn = 28;
inline constexpr int32_t kColumnDeltaMass = 19;
inline constexpr int32_t kColumnMatchNoRi = 22;
inline constexpr int32_t kColumnRi = 23;

void SetOtherSearchColumns(std::vector<int32_t>& columns);
// The set of a library-search sub-type, without the probability column where the sub-type
// gives none (2 to 5 always, the others in a reverse search).
void SetLibrarySearchColumns(std::vector<int32_t>& columns, int32_t subType, bool reverse);
void SetStructureSimilarityColumns(std::vector<int32_t>& columns);

// True with the short caption for 11..28 (empty for 26..28); false with an empty text otherwise.
bool GetMSMSColumnCaption(int32_t column, std::string& caption);

// Sub-types 0 to 5 compute an EI match factor; the tandem ones (6 to 8) a score.
inline bool IsEiSearchSubType(int32_t subType) { return subType >= 0 && subType <= 5; }

}  // namespace tolvan
