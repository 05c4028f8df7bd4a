/*
 * Gathers the temporary store's structures into one SD text through a scratch file, and separately
 * puts that text in place of the old file. Keeping the steps apart lets a caller collect
 * everything before it replaces anything.
 */
#include "tolvan/shell/saved_structures.h"

#include <system_error>

#include "platform/files.h"
#include "tolvan/engine_client/structure_services.h"

namespace tolvan {

namespace {

constexpr uint8_t kTemporaryStoreSource = 63;
constexpr int8_t kTemporaryStoreIndex = -101;

}  // namespace

std::string CollectSavedStructures(const std::filesystem::path& path, StructureFileEngine& engine) {
  std::error_code error;
  const std::filesystem::path item = path.parent_path() / (path.filename().string() + ".item");
  std::string sd;
  for (int32_t id = 1;; ++id) {
    StructureLocator locator{id, kTemporaryStoreSource, kTemporaryStoreIndex};
    const std::string name = GetStructureName(locator);
    // The first failure ends the loop instead of being skipped: if structure 3 were left out,
    // structure 4 would become item 3 and the locators would name the wrong items.
    if (!engine.WriteStructureByLocator(item, name, "", locator)) break;
    std::optional<std::string> mol = platform::ReadWholeFile(item);
    if (!mol) break;
    while (!mol->empty() && (mol->back() == '\n' || mol->back() == '\r' || mol->back() == '\0')) mol->pop_back();
    sd += *mol + "\r\n$$$$\r\n";
  }
  std::filesystem::remove(item, error);
  return sd;
}

bool ReplaceSavedStructures(const std::filesystem::path& path, const std::string& sd) {
  if (sd.empty()) {
    std::error_code error;
    std::filesystem::remove(path, error);  // no structures: no file
    return false;
  }
  return platform::WriteFileAtomically(path, sd);
}

}  // namespace tolvan
