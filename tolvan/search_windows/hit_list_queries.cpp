// The hit list's scores for the histogram and its click, and the descriptions of a list.

#include <algorithm>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/search_windows/c_format.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/library_search_indicators.h"

namespace tolvan {

// Score of the n-th hit that is not hidden, counted from 0: with the second of three hits hidden,
// n = 1 gives the third. A number outside the list gives 0, which a caller cannot tell from a real
// score of 0.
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
  // A reverse library search, and a structure search with a nonzero sort mode, are represented by
  // the second score; other lists use the match.
  const bool alternate = (searchType == kSearchLibrarySpectrum && libraryOptions.reverse) ||
                         (searchType == kSearchStructureSimilarity && libraryOptions.structureSortMode != 0);
  return GetVisibleHitScore(hits, n, alternate);
}

// Rows and visible hits are numbered separately, so the row is first turned into its hit's number.
int32_t CHitsCB::GetRowScore(int32_t row) const { return GetHitScore(VisibleHitNumberOfRow(row, hits)); }

// Takes the first visible hit whose score does not exceed the one given. With scores 900, 850 and
// 700 down the list, 800 finds the row of the third hit and 600 finds none, giving -1. This relies
// on scores that fall down the list.
int32_t CHitsCB::FindRowAtScore(int32_t score) const {
  const int32_t visible = CountVisibleHits(hits);
  for (int32_t n = 0; n < visible; ++n) {
    if (GetHitScore(n) <= score) return FirstRowOfVisibleHit(hits, n);
  }
  return -1;
}

// Gives text only for a forward library search of type 0 or 1 that is not out of date. It ends in
// a comma and blank because DescribeHitList puts the spectrum count right after it, as in "InLib =
// 250, 37 spectra".
std::string CHitsCB::GetInLibText() const {
  const int32_t subType = libraryOptions.searchType;
  if (searchType != kSearchLibrarySpectrum || libraryOptions.reverse || (subType != 0 && subType != 1)) return {};
  if (OutOfDate()) return {};
  return CFormat("InLib = %d, ", inLibraryFactor);
}

std::string CHitsCB::DescribeHitList(HitListServices* services) const {
  // A neutral-loss search of a query without an MW searched at the engine's estimate.
  const int32_t estimated = services != nullptr ? GetSearchMW(*services) : 0;
  // An estimate of 0 counts as none, as does a call without services; the query's own nominal MW
  // then stands in.
  const int32_t searchMw = estimated != 0 ? estimated : query->NominalMW;
  std::string text = searchType == kSearchStructureSimilarity ? std::string("Structure Similarity Search")
                                                              : DescribeSearchOptions(libraryOptions, searchMw);
  if (constrained) text += ", Constrained";
  text += " - ";
  const int32_t visible = CountVisibleHits(hits);
  if (visible == 0) return text + "empty";
  return text + GetInLibText() + (visible == 1 ? CFormat("%d spectrum", visible) : CFormat("%d spectra", visible));
}

// Names the selected libraries except those recorded as gone. When the list is out of date a
// notice takes the place of the total.
std::string CHitsCB::DescribeSearchedLibraries() const {
  const std::vector<std::string> names = SelectedLibraryNames(libraries, searchType);
  if (names.empty()) return {};
  std::string text;
  for (const std::string& name : names) {
    if (std::find(librariesGone.begin(), librariesGone.end(), name) == librariesGone.end()) text += name + "; ";
  }
  if (OutOfDate()) return text + " out of date: a library it searched has been deleted";
  return text + CFormat(searchType == kSearchStructureSimilarity ? " %d total structures" : " %d total spectra", total);
}

// Only pane 32936 reads the current options; the others show those stored with the hit list, so
// they keep describing the search that made it. An unknown pane gives empty text.
std::string LibrarySearchIndicatorText(unsigned pane, const CHitsCB& hits, const SearchOptions& current,
                                       HitListServices* services) {
  const SearchOptions& stored = hits.libraryOptions;
  const bool structure = hits.searchType == kSearchStructureSimilarity;
  const bool spectrum = hits.searchType == kSearchLibrarySpectrum;
  switch (pane) {
    case 32936: return GetSearchTypeName(current);
    case 32931: return spectrum ? GetSearchTypeName(stored) : structure ? std::string("Structure") : std::string();
    case 32932: return !structure && stored.reverse ? std::string("Rev  ") : std::string();
    case 32933: {
      const int32_t type = stored.searchType;
      int32_t mw = 0;
      // For types 3 to 5 the MW comes from the list itself when services are given, else from the
      // query or the stored option. Outside those types it appears only for presearch 3, and not
      // for a structure search. A value of 0 leaves the pane blank.
      if (type >= 3 && type <= 5) {
        if (spectrum && services != nullptr) mw = hits.GetSearchMW(*services);
        else if (spectrum) mw = stored.precursorMwFromSpectrum ? NeutralLossReference(hits.query) : stored.precursorMw;
      } else if (!structure && stored.presearch == 3) {
        mw = stored.presearchMw;
      }
      return mw != 0 ? CFormat("%d", mw) : std::string();
    }
    case 32935: return (stored.searchType == 0 || stored.searchType == 1) && stored.penalize ? "Penalize" : "";
    default: return {};
  }
}

}  // namespace tolvan

