#include "glendar/link_writer.h"

#include <array>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/files.h"

namespace glendar {
namespace {

constexpr std::array<std::string_view, 3> kSections = {"TOLVAN", "RADAZOVAVU", "REDEDA"};
constexpr std::array<std::string_view, 4> kKeys = {"Path32", "WorkDir32", "Wendo32Path", "WendoMSPath"};
constexpr size_t kMaxValue = 259;       // what a link value may hold
constexpr size_t kMaxInputLine = 2047;  // longer lines are skipped whole

template <size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (platform::EqualNoCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

// The program may be called "glendar" or "glendar.exe"; any other extension is refused.
bool AcceptedName(const std::filesystem::path& program) {
  const std::string extension = program.filename().extension().string();
  return extension.empty() || platform::EqualNoCase(extension, ".exe");
}

std::filesystem::path Beside(const std::filesystem::path& program, const char* extension) {
  std::filesystem::path p = program;
  return p.replace_extension(extension);
}

class Log {
 public:
  Log(const std::filesystem::path& program, std::FILE* console) : out_(console) {
    if (!AcceptedName(program)) return;
    if (std::FILE* f = std::fopen(Beside(program, ".log").c_str(), "a+e")) out_ = own_ = f;
  }
  ~Log() {
    if (own_ != nullptr) std::fclose(own_);
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  template <typename... Args>
  void Write(const char* format, Args... args) {
    std::fprintf(out_, format, args...);
  }
  int Exit(int code) {
    if (code == kDone)
      Write("---- Exiting ----\n\n");
    else
      Write("---- Exiting. Error code = %d ----\n\n", code);
    std::fflush(out_);
    return code;
  }

 private:
  std::FILE* out_;
  std::FILE* own_ = nullptr;
};

std::string StartTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  return std::strftime(text, sizeof text, "%c", &local) > 0 ? text : "";
}

struct Link {
  std::string section, key, value;
};

// "section|key|value" up to the line feed; the value may hold further '|'. A carriage return
// before the line feed belongs to the line end.
bool ParseLink(std::string line, Link& link) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const size_t first = line.find('|');
  if (first == std::string::npos) return false;
  const size_t second = line.find('|', first + 1);
  if (second == std::string::npos) return false;
  link = {line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)};
  return true;
}

const char* Plural(int n) { return n == 1 ? "" : "s"; }

}  // namespace

int WriteLinks(const std::filesystem::path& programPath, platform::Profile& winIni, std::FILE* console) {
  Log log(programPath, console);
  log.Write("<<<< Start on %s >>>>\n", StartTime().c_str());

  log.Write("---- Links found in win.ini ----\n");
  std::array<std::array<std::string, kKeys.size()>, kSections.size()> current;
  int found = 0;
  for (size_t s = 0; s < kSections.size(); ++s) {
    for (size_t k = 0; k < kKeys.size(); ++k) {
      std::string value = winIni.GetString(kSections[s], kKeys[k], "");
      if (value.size() > kMaxValue) value.resize(kMaxValue);
      if (value.empty()) continue;
      log.Write("[%s] %s=%s\n", std::string(kSections[s]).c_str(), std::string(kKeys[k]).c_str(), value.c_str());
      current[s][k] = std::move(value);
      ++found;
    }
  }
  if (found == 0) log.Write(" none\n");

  if (!AcceptedName(programPath)) {
    log.Write("Error: wrong application name \"%s\". Terminating.\n", programPath.c_str());
    return log.Exit(kWrongName);
  }
  const std::filesystem::path inputPath = Beside(programPath, ".txt");
  const std::optional<std::string> inputText = platform::ReadWholeFile(inputPath);
  if (!inputText) {
    log.Write("Cannot open file \"%s\" for reading. Terminating.\n", inputPath.c_str());
    return log.Exit(kNoInputFile);
  }

  log.Write("---- Changed or added links ----\n");
  int changed = 0, added = 0, errors = 0;
  std::istringstream input(*inputText);
  std::string line;
  while (std::getline(input, line)) {
    // The last line counts only when a line feed ends it, as every other line.
    if (input.eof() || line.size() > kMaxInputLine) continue;
    Link link;
    if (!ParseLink(line, link)) continue;
    const int s = IndexOf(kSections, link.section);
    const int k = IndexOf(kKeys, link.key);
    if (s < 0 || k < 0) continue;
    // Paths differ in letter case on Linux, so values are compared exactly.
    if (link.value == current[static_cast<size_t>(s)][static_cast<size_t>(k)]) continue;
    const bool written = winIni.WriteString(link.section, link.key, link.value);
    log.Write("[%s] %s=%s%s\n", link.section.c_str(), link.key.c_str(), link.value.c_str(),
              written ? "" : " -- FAILED");
    if (!written)
      ++errors;
    else if (current[static_cast<size_t>(s)][static_cast<size_t>(k)].empty())
      ++added;
    else
      ++changed;
  }
  if (changed + added == 0) log.Write(" none\n");
  log.Write("Results: %d link%s changed, %d link%s added, %d errors.\n", changed, Plural(changed), added,
            Plural(added), errors);
  // win.ini is replaced whole on every write and read again by every program when it needs a
  // link, so there is no cache to flush and no window to tell.
  return log.Exit(errors > 0 ? kWriteFailed : kDone);
}

}  // namespace glendar
