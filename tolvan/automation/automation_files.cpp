#include "tolvan/automation/automation_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/shared_folder.h"
#include "tolvan/automation/automation_run.h"
#include "tolvan/search_windows/hits_cb.h"

namespace tolvan {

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

// Request files hold paths in the caller's encoding: UTF-8 when the bytes are valid UTF-8
// (plain ASCII is both), else Windows-1252.
std::string RequestText(std::string_view bytes) {
  return platform::IsValidUtf8(bytes) ? std::string(bytes) : platform::Cp1252ToUtf8(bytes);
}

// A file a caller named: the path itself, else the entry of its folder that differs only in
// case. Relative paths are taken from the working folder. With `regularOnly`, only a regular
// file (after links) is found.
std::optional<fs::path> FindCallerFile(const fs::path& workFolder, const std::string& utf8Path, bool regularOnly) {
  if (utf8Path.empty()) return std::nullopt;
  fs::path path = fs::path(utf8Path);
  if (path.is_relative()) path = workFolder / path;
  std::error_code ec;
  const auto usable = [&](const fs::path& p) {
    return regularOnly ? fs::is_regular_file(p, ec) : fs::exists(fs::symlink_status(p, ec));
  };
  if (usable(path)) return path;
  if (!path.has_filename()) return std::nullopt;
  const auto found = platform::FindFileNoCase(path.parent_path(), path.filename().string());
  if (found && usable(*found)) return found;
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

// A locator holds one line, empty, starting with "+" or an absolute path (with its
// keyword), and after it at most two numbers, and is not empty: anything else is some other
// file that a request named by mistake or on purpose, and is not deleted.
bool ReadsAsLocator(std::string_view bytes) {
  // An empty file says nothing, and any empty file of the user's would pass for one.
  if (bytes.find('\0') != std::string_view::npos || Trim(bytes).empty()) return false;
  std::string_view rest;
  const std::string_view line = Trim(FirstLine(bytes, &rest));
  if (!line.empty() && line.front() != '+' && line.front() != '/') return false;
  int words = 0;
  for (size_t i = 0; i < rest.size();) {
    if (IsBlank(rest[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    if (rest[j] == '+' || rest[j] == '-') ++j;
    const size_t digits = j;
    while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') ++j;
    if (j == digits || (j < rest.size() && !IsBlank(rest[j])) || ++words > 2) return false;
    i = j;
  }
  return true;
}

// Reasons are joined piece by piece where they are kept: GCC 12 at -O2 takes
// `std::string(kName) + "..."`, and the move of such a string, for a copy past the end of
// the short-string buffer (its bugs 105329 and 105651).
template <typename... Pieces>
void AppendPieces(std::string& text, const Pieces&... pieces) {
  (text.append(std::string_view(pieces)), ...);
}

template <typename... Pieces>
bool Refuse(std::string* why, const Pieces&... pieces) {
  if (why != nullptr) {
    why->clear();
    AppendPieces(*why, pieces...);
  }
  return false;
}

// A request file is read only when it is this user's own, opened without following a link:
// the file itself must show that no one outside `others` can have written it.
std::optional<platform::RegularFileRead> ReadOwnRequestFile(const fs::path& file, platform::OtherWriters others,
                                                            std::string* error) {
  return platform::ReadOwnControlFile(file, kMaxRequestFileBytes, others, error);
}

// Whether `file` names an entry of `folder` itself: its folder, links resolved, is that
// folder. The entry is then reached as `folder`/name, so no link on the way can lead elsewhere.
bool IsEntryOfFolder(const fs::path& file, const fs::path& folder) {
  if (!file.has_filename() || file.filename() == "." || file.filename() == "..") return false;
  std::error_code ec;
  const fs::path parent = fs::canonical(file.parent_path(), ec);
  if (ec) return false;
  const fs::path real = fs::canonical(folder, ec);
  return !ec && parent == real;
}

// A spectra file of a request others may have written, opened once without following a
// link: the import reads the file that was checked, whatever is put in its place meanwhile.
// Its hits go to answers the group reads, so it is taken only when the group may read it
// too (the group bits, which bound an access list's entries). nullopt with the reason.
std::optional<platform::OpenedFile> OpenSharedSpectraFile(const fs::path& file, std::string& why) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    why = "cannot read the spectra file " + file.string() +
          " (unreadable, or a link, which is not followed in the working folder)";
    return std::nullopt;
  }
  platform::OpenedFile opened(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "the spectra file " + file.string() + " is not a regular file";
    return std::nullopt;
  }
  if ((st.st_mode & S_IRGRP) == 0) {
    why = "the request may be written by the group, so it may name only a spectra file the group may read; " +
          file.string() + " is not read";
    return std::nullopt;
  }
  return opened;
}

}  // namespace

std::string AutoImportRequest::ImportPath() const {
  return spectraFile.IsOpen() ? spectraFile.ReopenPath() : spectraPath;
}

std::optional<AutoImportRequest> ReadAutoImportRequest(const fs::path& workFolder, std::string* noRequest) {
  const auto autoImp = platform::FindFileNoCase(workFolder, kAutoImportFile);
  if (!autoImp) {
    Refuse(noRequest, "there is no ", kAutoImportFile, " in ", workFolder.string());
    return std::nullopt;
  }
  std::string error;
  const auto pointer = ReadOwnRequestFile(*autoImp, platform::OtherWriters::kGroup, &error);
  if (!pointer) {
    Refuse(noRequest, kAutoImportFile, " is not read: ", error);
    return std::nullopt;
  }
  const std::string_view locatorLine = Trim(FirstLine(pointer->bytes));
  if (locatorLine.empty() || locatorLine.size() > kMaxRequestPathBytes) {
    Refuse(noRequest, kAutoImportFile,
           locatorLine.empty() ? " names no locator file" : " names a path longer than 4095 bytes");
    return std::nullopt;
  }
  const std::string locatorText = RequestText(locatorLine);
  std::optional<fs::path> locator = FindCallerFile(workFolder, locatorText, false);
  if (!locator) {
    Refuse(noRequest, "the locator file ", locatorText, " is not there (a request is read once)");
    return std::nullopt;
  }

  AutoImportRequest request;
  // A group member may have written AUTOIMP.MSD: it may name only files that the group
  // could change anyway, those of the working folder, so no private file of the user's
  // elsewhere is deleted, read or searched into the folder the group reads.
  const bool groupWroteAutoImp = (pointer->mode & S_IWGRP) != 0;
  if (groupWroteAutoImp) {
    if (!IsEntryOfFolder(*locator, workFolder)) {
      AppendPieces(request.problem, kAutoImportFile,
                   " may be written by the group, so it may name only a locator file in ", workFolder.string(), "; ",
                   locator->string(), " is neither read nor deleted");
      return request;
    }
    locator = workFolder / locator->filename();
  }
  // Only a regular file of this user that no one outside its group may write, read without
  // following a link, is a locator.
  const auto content = ReadOwnRequestFile(*locator, platform::OtherWriters::kGroup, &error);
  if (!content) {
    request.problem = "the locator file is not read and not deleted: " + error;
    return request;
  }
  if (!ReadsAsLocator(content->bytes)) {
    request.problem = "the file " + locator->string() + " is no locator file (a line and two numbers); it is left alone";
    return request;
  }
  // Read once: a request is never run twice. The file removed is the one that was read.
  struct stat st {};
  if (::lstat(locator->c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == content->device &&
      st.st_ino == content->inode) {
    ::unlink(locator->c_str());
  }

  std::string_view rest;
  std::string_view path = Trim(FirstLine(content->bytes, &rest));
  if (!path.empty() && path.front() == '+') {
    request.problem = "the locator's path starts with \"+\": nothing is imported";
    path = {};
  }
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
  if (path.empty()) {
    if (request.problem.empty()) request.problem = "the locator file names no spectra file";
    return request;
  }
  if (path.size() > kMaxRequestPathBytes) {
    request.problem = "the spectra path is longer than 4095 bytes";
    return request;
  }
  const std::string spectraText = RequestText(path);
  const auto spectra = FindCallerFile(workFolder, spectraText, true);
  const std::string unreadable =
      "cannot read the spectra file " + spectraText + " (missing, unreadable or not a regular file)";
  if (!groupWroteAutoImp && (content->mode & S_IWGRP) == 0) {
    if (spectra && ::access(spectra->c_str(), R_OK) == 0) request.spectraPath = spectra->string();
    else request.problem = unreadable;
    return request;
  }
  // The group may have written the request: the same rule for the spectra file.
  if (!spectra) {
    request.problem = unreadable;
  } else if (!IsEntryOfFolder(*spectra, workFolder)) {
    request.problem = "the request may be written by the group, so it may name only a spectra file in " +
                      workFolder.string() + "; " + spectra->string() + " is not read";
  } else if (auto opened = OpenSharedSpectraFile(workFolder / spectra->filename(), request.problem)) {
    request.spectraPath = (workFolder / spectra->filename()).string();
    request.spectraFile = std::move(*opened);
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

std::optional<platform::ProgramStart> ReadThirdPartyCommand(const fs::path& workFolder, const std::string& spectraPath,
                                                            std::string* why) {
  const auto file = platform::FindFileNoCase(workFolder, kThirdPartyFile);
  if (!file) {
    Refuse(why);
    return std::nullopt;
  }
  std::string error;
  const auto content = ReadOwnRequestFile(*file, platform::OtherWriters::kNone, &error);
  if (!content) {
    Refuse(why, kThirdPartyFile, " is not read: ", error);
    return std::nullopt;
  }
  std::vector<std::string> words = SplitCommandLine(RequestText(Trim(FirstLine(content->bytes))));
  if (words.empty() || words.front().empty()) {
    Refuse(why, kThirdPartyFile, " names no program");
    return std::nullopt;
  }
  // The program runs as this user: another user must not have been able to put code there.
  const std::optional<fs::path> program = platform::FindProgramFile(words.front());
  if (!program) {
    Refuse(why, "the program ", words.front(), " that ", kThirdPartyFile, " names is not there");
    return std::nullopt;
  }
  const std::optional<fs::path> checked = platform::ProgramOfUserOrSystem(*program, &error);
  if (!checked) {
    Refuse(why, "the program that ", kThirdPartyFile, " names is not started: ", error);
    return std::nullopt;
  }
  // An interpreter runs the script it is given: what the arguments name is held to the
  // program's rule. The program starts in Tolvan's current folder.
  std::optional<platform::HandedArguments> arguments =
      platform::ArgumentFilesOfUserOrSystem({words.begin() + 1, words.end()}, {}, &error);
  if (!arguments) {
    Refuse(why, "the program that ", kThirdPartyFile, " names is not started: ", error);
    return std::nullopt;
  }
  platform::ProgramStart start;
  start.argv.push_back(checked->string());
  start.argv.insert(start.argv.end(), arguments->words.begin(), arguments->words.end());
  start.argv.push_back(spectraPath);
  start.heldFiles = std::move(arguments->heldFiles);
  return start;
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

AutomationResultFiles::AutomationResultFiles(fs::path workFolder, bool resultFiles, bool hitLog, MessageSink* log)
    : workFolder_(std::move(workFolder)), resultFiles_(resultFiles), hitLog_(hitLog), log_(log) {}

void AutomationResultFiles::Log(const std::string& text) {
  if (log_ != nullptr) LogAutomation(*log_, text);
}

void AutomationResultFiles::RemoveAnswer() {
  std::error_code ec;
  fs::remove(workFolder_ / std::string(kResultReadyFile), ec);
  fs::remove(workFolder_ / std::string(kResultFile), ec);
  result_.clear();
}

void AutomationResultFiles::TakeRequest() {
  if (resultFiles_) RemoveAnswer();
  answered_ = false;
}

void AutomationResultFiles::AnswerWithoutSearch() {
  if (answered_) return;
  RunStarted();
  RunFinished(0);
}

void AutomationResultFiles::RunStarted() {
  if (resultFiles_) RemoveAnswer();
}

void AutomationResultFiles::QuerySearched(const CHitsCB& hits, HitListServices& services) {
  std::string block;
  if (hitLog_ && hits.WriteResult(block, true, services)) {
    const fs::path file = workFolder_ / std::string(kHitLogFile);
    std::string setAside;
    std::string error;
    if (!platform::AppendToOwnFile(file, block, &setAside, &error)) {
      Log("the hit log is not written: " + error);
    } else if (!setAside.empty()) {
      Log("the hit log " + setAside);
    }
  }
  // The answer is kept here and written whole when the run ends: the answer file is never
  // appended to, so no link put in its place leads the hits elsewhere.
  if (resultFiles_) hits.WriteResult(result_, false, services);
}

void AutomationResultFiles::RunFinished(int results) {
  if (!resultFiles_) return;
  std::string error;
  if (!result_.empty() && !platform::WriteFileAtomically(workFolder_ / std::string(kResultFile), result_, &error)) {
    // No answer file: the caller must not be told that queries were answered.
    Log("the answer is not written: " + error);
    results = 0;
  }
  answered_ = WriteReadyFile(workFolder_, kResultReadyFile, std::to_string(results) + "\r\n");
}

}  // namespace tolvan
