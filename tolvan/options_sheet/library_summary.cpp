/*
 * Adds up the counts of the listed libraries and words the total, choosing singular or plural
 * separately for items and libraries.
 */
#include "tolvan/options_sheet/library_summary.h"

namespace tolvan {

std::string LibrarySummaryText(const std::vector<std::string>& names, const LibraryCounter& count, bool structures) {
  int64_t total = 0;
  int libraries = 0;
  for (const std::string& name : names) {
    // An empty std::function throws when called, so it is tested first and gives "0 ... in 0
    // Libraries".
    const std::optional<int32_t> n = count ? count(name) : std::nullopt;
    if (!n) continue;
    total += *n;
    ++libraries;
  }
  const char* items = structures ? (total == 1 ? "Structure" : "Structures") : (total == 1 ? "Spectrum" : "Spectra");
  return std::to_string(total) + " " + items + " in " + std::to_string(libraries) + " " +
         (libraries == 1 ? "Library" : "Libraries");
}

}  // namespace tolvan
