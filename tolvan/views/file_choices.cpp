/*
 * Splits filter texts into pairs and settles which path an export may write to. ResolveExportPath
 * sets the record's filter, looks for an existing file and, if there is one, puts the question
 * through `ask`. An empty result means that nothing is to be written.
 */
#include "tolvan/views/file_choices.h"

#include <filesystem>
#include <system_error>

#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr int32_t kMolExport = 3;
constexpr unsigned kYes = 701, kNo = 702, kCancel = 550, kOverwrite = 555, kAppend = 556;
constexpr unsigned kReplaceQuestion = 700, kOverwriteOrAppendQuestion = 595;

// The question text with the path in place of its "%s".
std::string WithPath(unsigned id, const std::string& path) {
  std::string text(AppString(id));
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFileFilters(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> filters;
  while (!text.empty()) {
    const size_t bar = text.find('|');
    // A bar at the front is the closing one: "A|*.a||" gives one pair and leaves "|". An
    // unfinished pair is dropped.
    if (bar == std::string_view::npos || bar == 0) break;
    const size_t end = text.find('|', bar + 1);
    if (end == std::string_view::npos) break;
    filters.emplace_back(std::string(text.substr(0, bar)), std::string(text.substr(bar + 1, end - bar - 1)));
    text.remove_prefix(end + 1);
  }
  return filters;
}

std::string ResolveExportPath(CImpExpSpect& record, const std::string& path, const ThreeButtonQuestion& ask) {
  // Set before the question, so the filter changes even when the user then cancels.
  record.filter = ExportTypeOf(path);
  std::error_code error;
  // A failed check also counts as no file, and the path is returned unasked.
  if (!std::filesystem::exists(path, error)) return path;
  const bool mol = record.filter == kMolExport;
  const int answer = mol ? ask(WithPath(kReplaceQuestion, path), kYes, kNo, kCancel)
                         : ask(WithPath(kOverwriteOrAppendQuestion, path), kOverwrite, kAppend, kCancel);
  switch (answer) {
    case 1:
      std::filesystem::remove(path, error);  // a file that cannot go stays; the path is still used
      return path;
    // The second button is No for a MOL file but Append otherwise, where the file must stay.
    case 2: return mol ? std::string() : path;
    case 3: return {};
    default: return path;
  }
}

}  // namespace tolvan
