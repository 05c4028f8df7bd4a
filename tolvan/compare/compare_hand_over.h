#pragma once
// How spectra reach the Compare window from outside it: the "Send To" menu's "Compare List"
// (spectrum transfer list 0), the query and best hits of a library search, and a list of
// registry numbers another program sends.

#include <cstdint>
#include <functional>
#include <vector>

#include "tolvan/compare/compare_document.h"

namespace tolvan {

class CCompareListProp;
class CHitsCB;

// Transfer list 0 goes to the top of the list (after emptying it with "Overwrite") and is
// emptied. False when the transfer list was empty: nothing changed, nothing to show.
bool SendToCompareList(CompareDocument& document, const CCompareListProp& prop, const CompareSpectrumReader& read);

// With "Insert" set: the hit list's query becomes the reference and its first "Hits"
// visible hits go to the top of the list (after emptying it with "Overwrite"). False when
// "Insert" is off or the hit list has no query.
bool SendSearchHitsToCompare(CompareDocument& document, const CCompareListProp& prop, const CHitsCB& hits,
                             const CompareSpectrumReader& read);

// Finds the spectrum of a registry number in the main and replicate libraries.
using RegistryNumberFinder = std::function<bool(int32_t number, SpectrumLocator& found)>;

// The list is replaced by the spectra of `numbers` (those not found are skipped); the
// first becomes the reference as well. The window is shown even when none was found.
void LoadCompareListFromNumbers(CompareDocument& document, const std::vector<int32_t>& numbers,
                                const RegistryNumberFinder& find, const CompareSpectrumReader& read);

}  // namespace tolvan
