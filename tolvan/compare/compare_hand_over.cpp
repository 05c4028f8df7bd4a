/*
 * Turns three sources of spectra into locators and feeds them to the compare document, which reads
 * them through the caller's reader. New spectra go in at position 0, and any emptying of the list
 * comes before the insertion.
 */
#include "tolvan/compare/compare_hand_over.h"

#include <algorithm>

#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

bool SendToCompareList(CompareDocument& document, const CCompareListProp& prop, const CompareSpectrumReader& read) {
  // Works on a copy, so the transfer list can be emptied once the insertion is done.
  const std::vector<SpectrumLocator> locators = CopySpectrumTransferList(0);
  if (locators.empty()) return false;
  if (prop.overwrite) document.RemoveSpectra(0, document.Count());
  document.InsertSpectra(locators, 0, false, read);
  ClearSpectrumTransferList(0);
  return true;
}

bool SendSearchHitsToCompare(CompareDocument& document, const CCompareListProp& prop, const CHitsCB& hits,
                             const CompareSpectrumReader& read) {
  if (!prop.insertBestHits || hits.searchType == 0) return false;
  std::vector<SpectrumLocator> locators;
  // With 10 hits wanted and 4 visible, 4 are taken.
  const int32_t wanted = std::min(prop.hitsToInsert, hits.visibleHits);
  for (int32_t n = 0; n < wanted; ++n) {
    const int32_t row = FirstRowOfVisibleHit(hits.hits, n);
    // A negative row means no such visible hit, and it is skipped.
    if (row >= 0) locators.push_back(hits.GetHitLocator(row));
  }
  document.ChangeAtOnce([&] {
    if (prop.overwrite) document.RemoveSpectra(0, document.Count());
    document.InsertSpectra(locators, 0, false, read);
    // The query is taken as the hit list holds it: an imported or edited query may have no
    // locator it could be read again from.
    document.SetReference(hits.query);
  });
  return true;
}

void LoadCompareListFromNumbers(CompareDocument& document, const std::vector<int32_t>& numbers,
                                const RegistryNumberFinder& find, const CompareSpectrumReader& read) {
  document.RemoveSpectra(0, document.Count());
  std::vector<SpectrumLocator> locators;
  for (const int32_t number : numbers) {
    SpectrumLocator found;
    if (find(number, found)) locators.push_back(found);
  }
  document.InsertSpectra(locators, 0, false, read);
  // When no number was found, this and the insertion do nothing: the list is left empty and the
  // earlier reference stays.
  document.PasteReference(locators, read);
}

}  // namespace tolvan
