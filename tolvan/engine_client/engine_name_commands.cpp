/*
 * Turns a typed name into the engine's sort key and fetches pages of a library's sorted names.
 * Both page calls put their starting point into the request text and then share one helper, which
 * selects the library, lends the request its arrays for a single command, copies the results out
 * and takes the arrays back. No pointer to these local arrays stays in the request, so the same
 * block can carry the next command.
 */
#include "tolvan/engine_client/engine_name_commands.h"

#include <algorithm>
#include <vector>

#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"

namespace tolvan {

bool EngineMakeNameKey(EngineRequest& request, std::string& text, bool flag, std::string& key) {
  // One byte more than the engine is told of, so that a key of the full 19 characters still has a
  // zero after it.
  std::vector<char> buffer(kNameKeySize + 1, '\0');
  SetRequestText(request, text);
  request.option = flag ? 0 : 1;
  request.textBuffer = buffer.data();
  request.slotSize = kNameKeySize;
  const int32_t result = CallEngine(request, ENGINE_MAKE_NAME_KEY);
  request.textBuffer = nullptr;
  key = SlotText(buffer.data(), kNameKeySize);
  if (result != 0) return false;
  text = RequestText(request);
  return true;
}

namespace {

bool NamesPage(EngineRequest& request, int32_t code, int32_t pageSize, int32_t libraryPosition, uint8_t kind,
               bool flag, std::vector<NameEntry>& entries, int32_t& position) {
  // Refused before any array is sized: a negative count turned into size_t would ask for a huge
  // allocation.
  if (pageSize <= 0) return false;
  SelectOneLibrary(request, libraryPosition, kind);
  // One fixed slot a name, so the name of entry 2 starts at byte 360.
  std::vector<char> names(static_cast<size_t>(pageSize) * kNameSlotSize, '\0');
  std::vector<int32_t> ids(pageSize, 0);
  std::vector<int32_t> indexes(pageSize, 0);
  request.option = flag ? 0 : 1;
  request.slotSize = kNameSlotSize;
  request.maxHits = pageSize;
  request.textBuffer = names.data();
  request.values1 = ids.data();
  request.values2 = indexes.data();
  const int32_t result = CallEngine(request, code);
  request.textBuffer = nullptr;
  request.values1 = nullptr;
  request.values2 = nullptr;
  if (result != 0) return false;
  // The engine's count is held to the arrays' length: with a page of 50, a count of 60 reads 50
  // entries and -1 reads none.
  const int32_t count = std::clamp(int32_t{request.hitCount}, 0, pageSize);
  for (int32_t i = 0; i < count; ++i) {
    entries.push_back(NameEntry{SlotText(names.data() + static_cast<size_t>(i) * kNameSlotSize, kNameSlotSize),
                                ids[i], indexes[i]});
  }
  position = request.position.intValue;
  return true;
}

}  // namespace

bool EngineNamesPageFromText(EngineRequest& request, int32_t pageSize, int32_t libraryPosition, uint8_t kind,
                             const std::string& typed, bool flag, std::vector<NameEntry>& entries, int32_t& position,
                             intptr_t editWindow) {
  SetRequestText(request, typed);
  request.userValue.handle = editWindow;
  return NamesPage(request, ENGINE_NAMES_PAGE_FROM_TEXT, pageSize, libraryPosition, kind, flag, entries, position);
}

bool EngineNamesPageFromPosition(EngineRequest& request, int32_t pageSize, int32_t libraryPosition, uint8_t kind,
                                 int32_t fromPosition, bool flag, std::vector<NameEntry>& entries, int32_t& position) {
  // The position travels as text behind a carriage return: 120 is sent as "\r120".
  SetRequestText(request, "\r" + std::to_string(fromPosition));
  return NamesPage(request, ENGINE_NAMES_PAGE_FROM_POSITION, pageSize, libraryPosition, kind, flag, entries, position);
}

}  // namespace tolvan
