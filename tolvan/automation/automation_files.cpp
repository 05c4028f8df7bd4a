#include "tolvan/shell/automation_files.h"

#include <cctype>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/search_windows/hit_list_text.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/shell/string_table.h"

namespace fs = std::filesystem;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The first line of `bytes` (without its line end) and the text after it.
std::string_view FirstLine(std::string_view bytes, std::string_view* rest = nullptr) {
  const size_t end = bytes.find('\n');
  std::string_view line = bytes.substr(0, end);
  if (rest != nullptr) *rest = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A file a caller named: the path itself, else the entry of its folder that differs only in
// case. Relative paths are taken from the working folder.
std::optional<fs::path> FindCallerFile(const fs::path& workFolder, const std::string& utf8Path) {
  if (utf8Path.empty()) return std::nullopt;
  fs::path path = fs::path(utf8Path);
  if (path.is_relative()) path = workFolder / path;
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) return path;
  if (!path.has_filename()) return std::nullopt;
  const auto found = platform::FindFileNoCase(path.parent_path(), path.filename().string());
  if (found && fs::is_regular_file(*found, ec)) return found;
  return std::nullopt;
}

// Two decimal integers separated by white space; false unless both are there.
bool ReadTwoIntegers(std::string_view text, int64_t& first, int64_t& second) {
  int64_t* targets[] = {&first, &second};
  for (int64_t* target : targets) {
    text = Trim(text);
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') ++begin;
    const auto [next, ec] = std::from_chars(begin, end, *target);
    if (ec != std::errc()) return false;
    text.remove_prefix(static_cast<size_t>(next - text.data()));
  }
  return true;
}

}  // namespace

std::optional<AutoImportRequest> ReadAutoImportRequest(const fs::path& workFolder) {
  const auto autoImp = platform::FindFileNoCase(workFolder, kAutoImportFile);
  if (!autoImp) return std::nullopt;
  const auto pointer = platform::ReadWholeFile(*autoImp);
  if (!pointer) return std::nullopt;
  const std::string_view locatorLine = Trim(FirstLine(*pointer));
  if (locatorLine.size() > kMaxRequestPathBytes) return std::nullopt;
  const auto locator = FindCallerFile(workFolder, platform::Cp1252ToUtf8(locatorLine));
  if (!locator) return std::nullopt;
  const auto content = platform::ReadWholeFile(*locator);
  std::error_code ec;
  fs::remove(*locator, ec);  // read once: a request is never run twice
  if (!content) return std::nullopt;

  AutoImportRequest request;
  std::string_view rest;
  std::string_view path = Trim(FirstLine(*content, &rest));
  if (!path.empty() && path.front() == '+') path = {};
  int64_t high = 0;
  int64_t low = 0;
  if (ReadTwoIntegers(rest, high, low)) {
    request.callerWindow = static_cast<uint32_t>((static_cast<uint64_t>(high) << 16) | static_cast<uint64_t>(low));
  }
  // A trailing keyword after the last blank chooses the mode; any other last word belongs
  // to the path (paths may hold blanks).
  const size_t blank = path.find_last_of(" \t");
  if (blank != std::string_view::npos && blank > 0) {
    const std::string_view word = Trim(path.substr(blank));
    if (platform::EqualNoCase(word, "APPEND")) {
      request.mode = kImportPrepend;
      path = path.substr(0, blank);
    } else if (platform::EqualNoCase(word, "OVERWRITE")) {
      request.mode = kImportOverwrite;
      path = path.substr(0, blank);
    }
  }
  path = Trim(path);
  if (path.empty() || path.size() > kMaxRequestPathBytes) return request;
  if (const auto spectra = FindCallerFile(workFolder, platform::Cp1252ToUtf8(path))) {
    request.spectraPath = spectra->string();
  }
  return request;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::optional<std::vector<std::string>> ReadThirdPartyCommand(const fs::path& workFolder,
                                                              const std::string& spectraPath) {
  const auto file = platform::FindFileNoCase(workFolder, kThirdPartyFile);
  if (!file) return std::nullopt;
  const auto content = platform::ReadWholeFile(*file);
  if (!content) return std::nullopt;
  std::vector<std::string> words = SplitCommandLine(platform::Cp1252ToUtf8(Trim(FirstLine(*content))));
  if (words.empty() || words.front().empty()) return std::nullopt;
  words.push_back(spectraPath);
  return words;
}

bool WriteReadyFile(const fs::path& folder, std::string_view name, std::string_view bytes) {
  return platform::WriteFileAtomically(folder / std::string(name), bytes);
}

bool WriteMwRequestFiles(const fs::path& workFolder, int32_t molecularWeight, std::string_view resultLines,
                         int32_t count) {
  std::error_code ec;
  fs::remove(workFolder / std::string(kMwReadyFile), ec);
  fs::remove(workFolder / std::string(kMwResultFile), ec);
  if (!WriteReadyFile(workFolder, kMwResultFile, resultLines)) return false;
  const std::string ready = "MW=" + std::to_string(molecularWeight) + "\t" + std::to_string(count) + "\r\n";
  return WriteReadyFile(workFolder, kMwReadyFile, ready);
}

AutomationResultFiles::AutomationResultFiles(fs::path workFolder, bool resultFiles, bool hitLog)
    : workFolder_(std::move(workFolder)), resultFiles_(resultFiles), hitLog_(hitLog) {}

void AutomationResultFiles::RunStarted() {
  if (!resultFiles_) return;
  std::error_code ec;
  fs::remove(workFolder_ / std::string(AppString(kStringResultFile)), ec);
  fs::remove(workFolder_ / std::string(AppString(kStringResultReadyFile)), ec);
}

void AutomationResultFiles::QuerySearched(const CHitsCB& hits, HitListServices& services) {
  std::string block;
  if (hitLog_ && hits.WriteResult(block, true, services)) {
    AppendToFile((workFolder_ / std::string(AppString(kStringHitLogFile))).string(), block);
  }
  block.clear();
  if (resultFiles_ && hits.WriteResult(block, false, services)) {
    AppendToFile((workFolder_ / std::string(AppString(kStringResultFile))).string(), block);
  }
}

void AutomationResultFiles::RunFinished(int results) {
  if (resultFiles_) WriteReadyFile(workFolder_, AppString(kStringResultReadyFile), std::to_string(results) + "\r\n");
}
