#include "tolvan/engine_client/engine_import_scan.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/codepage.h"
#include "platform/shared_folder.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

namespace {

// The engine's list of a file's items: a name and a number a line, for as many items as a
// library holds.
constexpr size_t kMaxItemListBytes = size_t{1} << 30;

// One item line: the name, a blank, the decimal item number; false for a line without one.
bool ParseItemLine(const std::string& line, ImportFileItem& item) {
  const size_t blank = line.rfind(' ');
  if (blank == std::string::npos) return false;
  const std::string number = line.substr(blank + 1);
  char* end = nullptr;
  const long value = std::strtol(number.c_str(), &end, 10);
  item.number = static_cast<int32_t>(value);
  // The engine lists the names as written, in UTF-8; a list of Windows-1252 names is read too.
  const std::string name = line.substr(0, blank);
  item.name = platform::IsValidUtf8(name) ? name : platform::Cp1252ToUtf8(name);
  return true;
}

}  // namespace

int32_t EngineScanImportFile(std::string_view tempPath, EngineRequest& request, std::string_view sourcePath,
                             std::vector<ImportFileItem>& items, std::string_view shownPath) {
  items.clear();
  if (shownPath.empty()) shownPath = sourcePath;
  const std::optional<std::string> source = EnginePath(sourcePath, kEnginePathMax);
  const std::optional<std::string> target = EnginePath(tempPath, kEnginePathMax);
  if (!source || !target) {
    ShowMessage(source ? kMsgCannotReadTemp : kMsgNotALibrary, std::string(source ? tempPath : shownPath));
    return 0;
  }
  request.sourcePath = source->c_str();
  request.targetPath = target->c_str();
  // From the list position up to the option word.
  std::memset(reinterpret_cast<char*>(&request) + offsetof(EngineRequest, position), 0,
              offsetof(EngineRequest, option) - offsetof(EngineRequest, position));
  const int32_t result = CallEngine(request, ENGINE_SCAN_IMPORT_FILE);
  request.sourcePath = nullptr;
  request.targetPath = nullptr;
  const int32_t itemCount = request.itemCount;
  if (result != 0 || itemCount <= 0) {
    ShowMessage(kMsgNotALibrary, std::string(shownPath));
    return 0;
  }
  // The list lies in the working folder, which the group may write: it is taken only as the
  // file the engine made for this user, never through a link or from another user.
  const std::filesystem::path tempFile{std::string(tempPath)};
  const std::optional<platform::RegularFileRead> list =
      platform::ReadOwnControlFile(tempFile, kMaxItemListBytes, platform::OtherWriters::kGroup);
  if (!list) {
    ShowMessage(kMsgCannotReadTemp, std::string(tempPath));
    return 0;
  }
  std::istringstream in(list->bytes);
  // Whole lines: a name of any length stays one item.
  std::string line;
  int lastPercent = -1;
  for (int32_t index = 0; index < itemCount && std::getline(in, line); ++index) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ImportFileItem item;
    if (ParseItemLine(line, item)) {
      item.position = static_cast<int32_t>(items.size());
      items.push_back(std::move(item));
    }
    const int percent = static_cast<int>(static_cast<int64_t>(index) * 100 / itemCount);
    if (percent > lastPercent) {
      lastPercent = percent;
      ShowEngineStatusText("Retrieving names " + std::to_string(percent) + "%");
    }
  }
  std::error_code ignored;
  std::filesystem::remove(tempFile, ignored);
  ShowEngineStatusText("");
  return static_cast<int32_t>(items.size());
}

}  // namespace tolvan
