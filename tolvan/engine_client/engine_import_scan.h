#pragma once
// The item list of an import file: the engine scans the file and writes one line per item
// ("name number", the last blank separating them, the name as the file writes it, in UTF-8)
// into a temporary file, which is read back here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"

namespace tolvan {

struct ImportFileItem {
  int32_t number = 0;    // item number in the file
  std::string name;
  std::string second;    // left empty
  int32_t position = 0;  // place in the list
};

// Empties `items` and fills it; returns the number of items. Shows 4020 when the engine
// cannot list the file (or its path cannot be passed) and 4019 when the temporary file
// cannot be read. The messages name `shownPath`, the file as its user knows it, when
// `sourcePath` is a link to it.
int32_t EngineScanImportFile(std::string_view tempPath, EngineRequest& request, std::string_view sourcePath,
                             std::vector<ImportFileItem>& items, std::string_view shownPath = {});

}  // namespace tolvan
