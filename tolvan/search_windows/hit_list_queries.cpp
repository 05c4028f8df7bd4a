// The hit list's scores for the histogram and its click, and the descriptions of a list.

#include "tolvan/engine_client/search_options.h"
#include "tolvan/engine_client/search_type.h"
#include "tolvan/search_windows/c_format.h"
#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

int32_t GetVisibleHitScore(const HitVector& hits, int32_t n, bool alternate) {
  if (n < 0) return 0;
  int32_t seen = 0;
  for (const auto& hit : hits) {
    if (hit->hidden) continue;
    if (seen++ == n) return alternate ? hit->reverseMatch : hit->match;
  }
  return 0;
}

int32_t CHitsCB::GetHitScore(int32_t n) const {
  const bool alternate = (searchType == kSearchLibrarySpectrum && libraryOptions.reverse) ||
                         (searchType == kSearchStructureSimilarity && libraryOptions.structureSortMode != 0);
  return GetVisibleHitScore(hits, n, alternate);
}

int32_t CHitsCB::GetRowScore(int32_t row) const { return GetHitScore(VisibleHitNumberOfRow(row, hits)); }

int32_t CHitsCB::FindRowAtScore(int32_t score) const {
  const int32_t visible = CountVisibleHits(hits);
  for (int32_t n = 0; n < visible; ++n) {
    if (GetHitScore(n) <= score) return FirstRowOfVisibleHit(hits, n);
  }
  return -1;
}

std::string CHitsCB::GetInLibText() const {
  const int32_t subType = libraryOptions.searchType;
  if (searchType != kSearchLibrarySpectrum || libraryOptions.reverse || (subType != 0 && subType != 1)) return {};
  return CFormat("InLib = %d, ", inLibraryFactor);
}

std::string CHitsCB::DescribeHitList() const {
  std::string text = searchType == kSearchStructureSimilarity ? std::string("Structure Similarity Search")
                                                              : DescribeSearchOptions(libraryOptions, query->NominalMW);
  if (constrained) text += ", Constrained";
  text += " - ";
  const int32_t visible = CountVisibleHits(hits);
  if (visible == 0) return text + "empty";
  return text + GetInLibText() + (visible == 1 ? CFormat("%d spectrum", visible) : CFormat("%d spectra", visible));
}

std::string CHitsCB::DescribeSearchedLibraries() const {
  const std::vector<std::string> names = SelectedLibraryNames(libraries, searchType);
  if (names.empty()) return {};
  std::string text;
  for (const std::string& name : names) text += name + "; ";
  return text + CFormat(searchType == kSearchStructureSimilarity ? " %d total structures" : " %d total spectra", total);
}

}  // namespace tolvan
