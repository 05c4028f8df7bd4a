#pragma once
// The names list commands: the sort key of a typed name and one page of the sorted names of
// a library, from a typed text or from a list position.

#include <cstdint>
#include <string>
#include <vector>

#include "common/engine_interface.h"

namespace tolvan {

struct NameEntry {
  std::string name;
  int32_t id = 0;         // identifier number
  int32_t listIndex = 0;  // place in the sorted names list
};

inline constexpr int32_t kNameSlotSize = 180;
inline constexpr int32_t kNameKeySize = 19;

// The engine's key of `text` (up to 19 characters), returned even when the command fails; on
// success `text` becomes the engine's converted name. `flag` off sends option 1.
bool EngineMakeNameKey(EngineRequest& request, std::string& text, bool flag, std::string& key);

// One page of up to `pageSize` names starting at the typed text; `editWindow` goes to the
// status procedure. Appends the entries and sets `position` on success.
bool EngineNamesPageFromText(EngineRequest& request, int32_t pageSize, int32_t libraryPosition, uint8_t kind,
                             const std::string& typed, bool flag, std::vector<NameEntry>& entries, int32_t& position,
                             intptr_t editWindow);
// The same from a list position.
bool EngineNamesPageFromPosition(EngineRequest& request, int32_t pageSize, int32_t libraryPosition, uint8_t kind,
                                 int32_t fromPosition, bool flag, std::vector<NameEntry>& entries, int32_t& position);

}  // namespace tolvan
