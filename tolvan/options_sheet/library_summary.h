#pragma once
// The line under each list of the library lists: how many spectra (or, for the structure
// similarity search, stored structures) the listed libraries hold, e.g. "1 Structure in
// 1 Library". Libraries whose count cannot be read add nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvan {

using LibraryCounter = std::function<std::optional<int32_t>(const std::string& name)>;

std::string LibrarySummaryText(const std::vector<std::string>& names, const LibraryCounter& count, bool structures);

}  // namespace tolvan
