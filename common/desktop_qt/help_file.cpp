/*
 * Turns a help context number, or a request for the contents, into the path of an existing page or
 * a message saying what is missing. Both lookups check the folder first and finish in the same
 * file check, so a returned path was a regular file at that moment. The map is read afresh on each
 * lookup, so edits to it count at once.
 */
#include "common/desktop_qt/help_file.h"

#include <charconv>
#include <optional>
#include <sstream>

#include "platform/files.h"

namespace desktop {

namespace {

// The result points into the caller's text and is valid only while that text lives. Stripping "\r"
// lets a map with Windows line ends work.
std::string_view TrimmedView(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// std::from_chars takes no "0x", so the prefix is cut off first: "0x20002" gives 131074. Trailing
// characters, a sign or a value over 32 bits give nullopt.
std::optional<uint32_t> ContextNumber(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string HelpFolder::FolderProblem() const {
  std::error_code ec;
  if (std::filesystem::is_directory(folder_, ec)) return {};
  return "No help is installed: the help folder " + folder_.string() + " was not found.";
}

HelpPage HelpFolder::Existing(const std::filesystem::path& page) const {
  std::error_code ec;
  if (std::filesystem::is_regular_file(page, ec)) return {page, {}};
  return {{}, "The help page " + page.string() + " was not found."};
}

HelpPage HelpFolder::IndexPage() const {
  if (std::string problem = FolderProblem(); !problem.empty()) return {{}, problem};
  return Existing(folder_ / kHelpIndexPage);
}

HelpPage HelpFolder::PageOfContext(uint32_t context) const {
  if (std::string problem = FolderProblem(); !problem.empty()) return {{}, problem};
  const std::filesystem::path map = folder_ / kHelpMapFile;
  const std::optional<std::string> mapText = platform::ReadWholeFile(map);
  if (!mapText) return {{}, "The help has no map of its topics: " + map.string() + " was not found."};
  std::istringstream in(*mapText);
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view entry = TrimmedView(line);
    if (entry.empty() || entry.front() == '#') continue;
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    // An unreadable number is nullopt, which differs from every context, so its line is skipped.
    // The first matching line decides, even if its page is missing.
    if (ContextNumber(TrimmedView(entry.substr(0, equals))) != context) continue;
    const std::string_view page = TrimmedView(entry.substr(equals + 1));
    // A page lies inside the folder: a map entry cannot send the browser elsewhere.
    const std::filesystem::path relative = std::filesystem::path(std::string(page)).lexically_normal();
    // Normalizing moves surviving ".." parts to the front, so checking the first part is enough:
    // "a/../../x" becomes "../x" and is refused.
    if (page.empty() || relative.is_absolute() || (!relative.empty() && *relative.begin() == ".."))
      return {{}, "The help topic " + std::to_string(context) + " in " + map.string() + " names no page of the folder."};
    return Existing(folder_ / relative);
  }
  return {{}, "The help has no page for topic " + std::to_string(context) + " (looked in " + map.string() + ")."};
}

}  // namespace desktop
