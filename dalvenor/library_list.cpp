/*
 * Filters the discovered entries into the list offered for building, asking the engine for each
 * candidate's spectra, then marks the survivors by their databases' times.
 */
#include "dalvenor/library_list.h"

namespace dalvenor {
namespace {

// Library test results and kinds of the discovery.
constexpr int kStatusFailed = 16;
constexpr int kStatusNotALibrary = 32;
constexpr int kStatusUnnamable = 64;
constexpr int kKindMain = 2;
constexpr int kKindUser = 8;

}  // namespace

LibraryOffer OfferLibraries(const EngineFunction& engine, const std::vector<DiscoveredEntry>& entries) {
  LibraryOffer offer;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DiscoveredEntry& e = entries[i];
    if (e.status == kStatusFailed || e.status == kStatusNotALibrary || e.status == kStatusUnnamable) continue;
    if (e.kind != kKindMain && e.kind != kKindUser) continue;  // replicate libraries have no structures
    // Set before the spectra test, so a main library left out of the list below still serves as
    // reference; the first one found wins.
    if (e.kind == kKindMain && offer.referencePath.empty()) offer.referencePath = e.path;
    IdRange range;
    if (!ReadLibraryIdRange(engine, e.path, &range) || range.spectra <= 0) continue;
    OfferedLibrary offered;
    offered.library.name = e.name;
    offered.library.path = e.path;
    offered.library.mainLibrary = e.kind == kKindMain;
    // Counts skipped entries too: in entries main, twin, user, the user library is offered second
    // but keeps index 2.
    offered.entryIndex = static_cast<int>(i);
    offer.libraries.push_back(std::move(offered));
  }
  MarkUpToDate(offer.libraries);
  return offer;
}

void MarkUpToDate(std::vector<OfferedLibrary>& libraries) {
  for (OfferedLibrary& o : libraries) o.library.upToDate = DatabasesUpToDate(o.library);
}

}  // namespace dalvenor
