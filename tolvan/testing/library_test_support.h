#pragma once
// Library lists for tests: a discovery that answers with fixed entries.

#include <filesystem>
#include <string>
#include <vector>

#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace librarian_testing {

inline DiscoveredLibrary Main(const std::string& name = "baseref") { return {name, "/libs/" + name, 0, kDiscoveredMain}; }
inline DiscoveredLibrary Replicate(const std::string& name = "twinref") {
  return {name, "/libs/" + name, 0, kDiscoveredReplicate};
}
inline DiscoveredLibrary User(const std::string& name, uint16_t status = 0) {
  return {name, "/libs/" + name, status, kDiscoveredUser};
}

// A discovery that reports `entries` and remembers what it was asked.
struct FixedDiscovery {
  std::vector<DiscoveredLibrary> entries;
  bool result = true;
  std::filesystem::path askedFolder;
  std::filesystem::path askedLog;

  LibraryDiscovery Function() {
    return [this](const std::filesystem::path& folder, const std::filesystem::path& log,
                  std::vector<DiscoveredLibrary>& out) {
      askedFolder = folder;
      askedLog = log;
      out = entries;
      return result;
    };
  }
};

inline LibraryList LoadedList(std::vector<DiscoveredLibrary> entries) {
  FixedDiscovery discovery{std::move(entries)};
  LibraryList list;
  std::vector<std::string> failed;
  list.LoadFromFolder("/work", "/libs", failed, discovery.Function());
  return list;
}

// The order of every type as names, "-" for an empty order; types separated by "|".
inline std::string AllOrders(const LibraryList& list) {
  std::string text;
  for (int t = 1; t <= kSearchTypeCount; ++t) {
    if (t > 1) text += "|";
    const auto names = list.ListSelectedNames(t);
    if (names.empty()) text += "-";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + names[i];
  }
  return text;
}

// The ranks of every record for a type are exactly 1..n, each once.
inline bool RanksAreDense(const LibraryList& list, int searchType) {
  std::vector<int> seen(static_cast<size_t>(list.size()) + 1, 0);
  int n = 0;
  for (const LibraryRecord& r : list.records()) {
    const int32_t rank = r.Position(searchType);
    if (rank == 0) continue;
    if (rank < 0 || rank > list.size() || seen[static_cast<size_t>(rank)]++) return false;
    ++n;
  }
  for (int k = 1; k <= n; ++k) {
    if (!seen[static_cast<size_t>(k)]) return false;
  }
  return true;
}

inline bool AllRanksDense(const LibraryList& list) {
  for (int t = 1; t <= kSearchTypeCount; ++t) {
    if (!RanksAreDense(list, t)) return false;
  }
  return true;
}

}  // namespace librarian_testing

}  // namespace tolvan
