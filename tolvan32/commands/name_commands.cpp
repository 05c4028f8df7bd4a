// The names commands: pages of a library's names list (by typed text, by absolute place,
// by a move from the current page), the names files of a library, sort keys of names and
// the display form of a name.

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/name_list.h"
#include "tolvan32/index/index_builder.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {
namespace {

void SetText(EngineRequest& r, std::string_view text) {
  std::memset(r.text, 0, sizeof r.text);
  std::memcpy(r.text, text.data(), std::min(text.size(), sizeof r.text - 1));
}

// The display form of a library name: control characters and runs of blanks become one
// blank, none at either end.
std::string DisplayName(std::string_view in) {
  std::string out;
  for (unsigned char c : in) {
    if (c <= ' ') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Option 0 sorts by letters only, 1 by letters and digits (the client's two modes).
bool OrderOf(int32_t option, NameOrder* order) {
  if (option != 0 && option != 1) return false;
  *order = option == 0 ? NameOrder::kLettersOnly : NameOrder::kLettersAndDigits;
  return true;
}

// A signed whole number after "\r", nothing else.
bool PlaceText(std::string_view text, int64_t* value) {
  if (text.size() < 2 || text.front() != '\r') return false;
  text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Where the last page of the names list began, so that a move is counted from there.
struct NamesCursor {
  const Library* library = nullptr;
  NameOrder order = NameOrder::kLettersAndDigits;
  size_t first = 0;
};

namespace {

NamesCursor& Cursor() { return MadeOnFirstUse(Engine::Instance().kept().namesCursor); }

struct PageSource {
  std::shared_ptr<Library> library;
  std::shared_ptr<const LibraryIndex> snapshot;
  const NameList* names = nullptr;
  NameOrder order = NameOrder::kLettersAndDigits;
};

// The checks every page request shares: the library, the order, the caller's page buffers.
int32_t OpenPageSource(EngineRequest& r, PageSource* out) {
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &out->library); e != kEngineOk)
    return e;
  if (!OrderOf(r.option, &out->order)) return kEngineBadArgument;
  const int32_t maxHits = r.maxHits, slotSize = r.slotSize, bufferSize = r.bufferSize;
  if (maxHits <= 0 || slotSize <= 0 || r.textBuffer == nullptr) return kEngineBadArgument;
  // A caller that says how large its text buffer is must have room for the whole page.
  if (bufferSize > 0 && int64_t{maxHits} * slotSize > bufferSize) return kEngineBadArgument;
  StatusReporter status(r);
  if (const int32_t e = out->library->Index(&out->snapshot, &status); e != kEngineOk) return e;
  return NameListOf(out->library, out->snapshot, false, &out->names, &status);
}

// Writes the page that begins at `first`: names (cut to the slot), ID numbers, places.
int32_t WritePage(EngineRequest& r, const PageSource& source, size_t first) {
  const NameList& names = *source.names;
  const size_t slot = static_cast<size_t>(r.slotSize);
  const size_t count = std::min(static_cast<size_t>(r.maxHits), names.size() - first);
  const auto ids = source.snapshot->ids();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t row = names.RowAt(source.order, first + i);
    const std::string_view name = names.NameOfRow(row);
    char* to = r.textBuffer + i * slot;
    std::memset(to, 0, slot);
    std::memcpy(to, name.data(), std::min(name.size(), slot - 1));
    if (r.values1) r.values1[i] = ids[row];
    if (r.values2) r.values2[i] = static_cast<int32_t>(first + i);
  }
  r.hitCount = static_cast<int32_t>(count);
  r.position.intValue = static_cast<int32_t>(first);
  r.itemCount = static_cast<int32_t>(names.size());  // the length of the whole list
  Cursor() = {source.library.get(), source.order, first};
  return kEngineOk;
}

}  // namespace

int32_t CmdNamesPageFromText(EngineRequest& r) {
  if (r.maxHits == -1) {  // the client closes its names list
    Cursor() = {};
    return kEngineOk;
  }
  r.hitCount = 0;
  PageSource source;
  if (const int32_t e = OpenPageSource(r, &source); e != kEngineOk) return e;
  const std::string_view text = RequestText(r);
  size_t first = 0;
  if (!text.empty() && text.front() == '\r') {
    int64_t place = 0;
    if (!PlaceText(text, &place) || place < 0 || place > static_cast<int64_t>(source.names->size()))
      return kEngineBadArgument;  // not a place of the list
    first = static_cast<size_t>(place);
  } else {
    // Typing cancels: a newer text is on its way.
    StatusReporter status(r);
    status.Text("NAMES:  " + std::string(text));
    if (status.Cancelled()) return kEngineCancelled;
    first = source.names->Find(source.order, text);
  }
  return WritePage(r, source, first);
}

int32_t CmdNamesPageFromPosition(EngineRequest& r) {
  r.hitCount = 0;
  int64_t move = 0;
  if (!PlaceText(RequestText(r), &move)) return kEngineBadArgument;
  PageSource source;
  if (const int32_t e = OpenPageSource(r, &source); e != kEngineOk) return e;
  const NamesCursor& cursor = Cursor();
  const bool sameList = cursor.library == source.library.get() && cursor.order == source.order;
  const int64_t size = static_cast<int64_t>(source.names->size());
  const int64_t from = sameList ? static_cast<int64_t>(cursor.first) : 0;
  // A move is a scroll: it stops at either end of the list (the last name stays shown).
  const int64_t first = std::clamp(from + move, int64_t{0}, std::max<int64_t>(size - 1, 0));
  return WritePage(r, source, static_cast<size_t>(first));
}

int32_t CmdBuildNameIndex(EngineRequest& r) {
  StatusReporter status(r);
  std::shared_ptr<Library> library;
  std::shared_ptr<const LibraryIndex> snapshot;
  if (const int32_t e = RequireLibrarySnapshot(r, status, &library, &snapshot); e != kEngineOk) return e;
  const NameList* names = nullptr;
  return NameListOf(library, snapshot, true, &names, &status);
}

int32_t CmdMakeNameKey(EngineRequest& r) {
  NameOrder order;
  const int32_t slotSize = r.slotSize;
  if (!OrderOf(r.option, &order) || r.textBuffer == nullptr || slotSize <= 0) return kEngineBadArgument;
  const std::string name = DisplayName(RequestText(r));
  // The key is at most slotSize (and 19) characters; the buffer holds one byte more for the end.
  const size_t limit = std::min<size_t>(static_cast<size_t>(slotSize), sizeof(NameKey::text) - 1);
  const std::string key = NameSortKey(name, order == NameOrder::kLettersOnly, limit);
  std::memset(r.textBuffer, 0, limit + 1);
  std::memcpy(r.textBuffer, key.data(), key.size());
  SetText(r, name);
  return kEngineOk;
}

int32_t CmdConvertName(EngineRequest& r) {
  SetText(r, DisplayName(RequestText(r)));
  return kEngineOk;
}

}  // namespace tolvan32
