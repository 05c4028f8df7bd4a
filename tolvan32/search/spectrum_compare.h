#pragma once
// One-to-one comparison of two spectra with the scoring of a library search, and the
// peak explanations a compare view lists: typed entries (m/z value, kind, and a string
// resource number or a text of their own), never addresses into engine memory.

#include <cstdint>
#include <string>
#include <vector>

#include "tolvan32/search/library_search.h"

namespace tolvan32::search {

// The kinds of entries of the explanation block (common/peak_explanation_block.h, where the
// command that writes the block checks that the values agree).
enum class PeakExplanationKind : int8_t {
  kMatched = 1,      // the m/z is in both spectra
  kLibraryOnly = 2,  // only the second (library) spectrum has it
  kQueryOnly = 3,    // only the first (query) spectrum has it
  kMovedPeak = 4,    // a library peak moved by the hybrid pairing
  kMovedShare = 5,   // how much of it moved, and where to
};

struct PeakExplanation {
  int32_t value = 0;  // m/z; for the moved kinds see common/peak_explanation_block.h
  PeakExplanationKind kind = PeakExplanationKind::kMatched;
  int32_t stringId = 0;  // a string resource of the program, 0 when `text` is used
  std::string text;
};

struct Comparison {
  SearchStatus status = SearchStatus::kOk;
  int32_t match = 0;
  int32_t reverseMatch = 0;
  PairScore detail;
  std::vector<PeakExplanation> explanations;  // ascending m/z, at most maxExplanations
};

// Scores `library` against `query` exactly as a search of the request's type and limits
// would (the library spectrum is stored the way an index stores it).
Comparison CompareSpectra(const QuerySpectrum& query, const QuerySpectrum& library,
                          const SearchRequest& request, size_t maxExplanations = 0);

}  // namespace tolvan32::search
