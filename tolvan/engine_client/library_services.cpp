/*
 * Builds the tree text's path from the library's record, and cuts texts into lines that own their
 * characters.
 */
#include "tolvan/engine_client/library_services.h"

#include "tolvan/engine_client/library_list.h"

namespace tolvan {

std::string GetMsmsTreeFilePath(const LibraryList& libraries) {
  const int index = libraries.FindByName(kMsMsTreeLibraryName);
  if (index < 0) return {};
  return libraries.record(index).path + "/" + std::string(kMsMsTreeFileName);
}

// "A\r\n\r\nB" gives "A", an empty line and "B"; a lone "\n" does not split.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace tolvan
