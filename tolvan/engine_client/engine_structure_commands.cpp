/*
 * Runs the engine's structure commands: a function fills fields of the caller's EngineRequest,
 * goes through CallEngine and turns a result of 0 into locators, positions, names or text.
 * Pointers to handles, records and buffers are lent for one call and set back to null afterwards,
 * since many of them point to locals that end with the function. Other request fields are not put
 * back here. Failure is reported as false, 0, null or an empty string, without the engine's code.
 */
#include "tolvan/engine_client/engine_structure_commands.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "platform/codepage.h"

namespace tolvan {

namespace {

constexpr int32_t kStructureFormulaBufferSize = 128;
constexpr int32_t kStructurePairTextSize = 256;
constexpr int32_t kProcessStructureFormula = 16;

// A text that is passed whole or not at all: false when it does not fit or cannot be put in
// the engine's code page.
bool SetWholeText(EngineRequest& request, std::string_view utf8) {
  // A cut path would name another file and a cut title would lose its closing quote, so callers
  // give up before running their command.
  const std::optional<std::string> bytes = EnginePath(utf8, kRequestTextMax);
  return bytes && SetRequestTextBytes(request, *bytes);
}

// strchr also matches the terminator of its own string, so trailing zero bytes are removed along
// with the blanks.
std::string TrimRight(std::string text) {
  while (!text.empty() && std::strchr(" \t\r\n\f\v", text.back()) != nullptr) text.pop_back();
  return text;
}

// The common part of the three locate functions, which differ in the selection they write
// beforehand. On failure `locator`, `position` and `answer` keep their old values; `structure` is
// handed to the engine directly and has no such guarantee.
bool Locate(EngineRequest& request, std::string_view name, StructureRecord& structure, StructureLocator& locator,
            int32_t& position, int32_t& answer) {
  SetRequestText(request, name);
  request.structure = &structure;
  const int32_t result = CallEngine(request, ENGINE_LOCATE_STRUCTURE);
  request.structure = nullptr;
  if (result != 0) return false;
  locator = RequestStructureLocator(request);
  position = request.position.intValue;
  answer = PositionAnswer(request);
  return true;
}

// Command 45 with `text` already set; the locator becomes the engine's answer on success.
bool WriteStructure(EngineRequest& request, StructureLocator& locator) {
  if (CallEngine(request, ENGINE_WRITE_STRUCTURE) != 0) return false;
  locator = RequestStructureLocator(request);
  return true;
}

}  // namespace

void EngineResetStructureSources(EngineRequest& request) {
  const StructureLocator sources[] = {{-1, 27, -1}, {-1, 63, -1}, {-2, 63, -1}};
  // Results are ignored so that a failure on one source does not keep the later ones from being
  // reset.
  for (const StructureLocator& source : sources) {
    SetRequestStructureLocator(request, source);
    CallEngine(request, ENGINE_RESET_STRUCTURE_SOURCE);
  }
}

// The caller owns the returned handle and passes the same object to later commands and finally to
// EngineCloseMolFile. When the open fails the handle is freed here, so a non-null result means
// that the engine accepted the file.
std::unique_ptr<EngineFileHandle> EngineOpenMolFile(EngineRequest& request, std::string_view path) {
  if (!SetWholeText(request, path)) return nullptr;
  auto handle = std::make_unique<EngineFileHandle>();
  request.aux = handle.get();
  const int32_t result = CallEngine(request, ENGINE_OPEN_MOL_FILE);
  request.aux = nullptr;
  if (result != 0) return nullptr;
  return handle;
}

// The handle object still belongs to the caller and must outlive this call.
void EngineCloseMolFile(EngineRequest& request, EngineFileHandle& handle) {
  request.aux = &handle;
  CallEngine(request, ENGINE_CLOSE_MOL_FILE);
  request.aux = nullptr;
}

// A return of 0 covers both a path that cannot be passed and an engine error; `locator` is
// unchanged in either case.
int32_t EngineStructureFromMolPath(EngineRequest& request, std::string_view path, int32_t value,
                                   EngineFileHandle* handle, StructureLocator& locator) {
  if (!SetWholeText(request, path)) return 0;
  request.aux = handle;
  request.structureId = value;
  const int32_t result = CallEngine(request, ENGINE_STRUCTURE_FROM_MOL_PATH);
  request.aux = nullptr;
  if (result != 0) return 0;
  locator = RequestStructureLocator(request);
  return PositionAnswer(request);
}

bool EngineLocateUserLibStructure(EngineRequest& request, std::string_view name, int32_t libraryPosition,
                                  StructureRecord& structure, StructureLocator& locator, int32_t& position,
                                  int32_t& answer) {
  SelectOneLibrary(request, libraryPosition, kSelectionKindUser);
  return Locate(request, name, structure, locator, position, answer);
}

bool EngineLocateTempStructure(EngineRequest& request, std::string_view name, StructureRecord& structure,
                               StructureLocator& locator, int32_t& position, int32_t& answer) {
  // Replaces just the first selection kind; the rest of the selection stays as the request held
  // it.
  request.selection.kinds[0] = kSelectionKindTempStructures;
  return Locate(request, name, structure, locator, position, answer);
}

bool EngineLocateFileStructure(EngineRequest& request, std::string_view name, StructureRecord& structure,
                               StructureLocator& locator, int32_t& position, int32_t& answer) {
  request.selection.kinds[0] = kSelectionKindStructureFile;
  // Makes sure that no file handle left in the request goes along with this command.
  request.aux = nullptr;
  return Locate(request, name, structure, locator, position, answer);
}

// An engine error and a structure without a name both give an empty string.
std::string EngineGetStructureName(EngineRequest& request, const StructureLocator& locator) {
  char name[kStructureNameSlotSize] = {};
  SetRequestStructureLocator(request, locator);
  request.slotSize = kStructureNameSlotSize;
  request.textBuffer = name;
  const int32_t result = CallEngine(request, ENGINE_GET_STRUCTURE_NAME);
  request.textBuffer = nullptr;
  return result == 0 ? SlotText(name, sizeof name) : std::string();
}

// Reads one page of at most `pageSize` entries. `position` goes in as the start and comes back as
// the engine left it, even after an error; a null `text` leaves the request's text untouched. An
// error, an empty page and a page size of 0 or less all return 0.
int32_t EngineListStructures(std::vector<StructureListEntry>& entries, int32_t pageSize, EngineRequest& request,
                             const std::string* text, int32_t& position) {
  entries.clear();
  if (pageSize <= 0) return 0;
  if (text != nullptr) SetRequestText(request, *text);
  // The three arrays run in parallel: entry i is locators[i], values[i] and the slot at byte i *
  // kStructureSlotSize. All are sized from `pageSize`, which must agree with the capacities
  // written below.
  std::vector<StructureLocator> locators(pageSize, StructureLocator{});
  std::vector<int32_t> values(pageSize, 0);
  std::vector<char> slots(static_cast<size_t>(pageSize) * kStructureSlotSize, '\0');
  request.position.intValue = position;
  request.hitCapacity = pageSize;
  request.structureHits = locators.data();
  request.values1 = values.data();
  // The slot size goes in negated, unlike in EngineGetStructureName, while `bufferSize` and the
  // offsets below use the positive size.
  request.slotSize = -kStructureSlotSize;
  request.bufferSize = pageSize * kStructureSlotSize;
  request.textBuffer = slots.data();
  const int32_t result = CallEngine(request, ENGINE_LIST_STRUCTURES);
  request.structureHits = nullptr;
  request.values1 = nullptr;
  request.textBuffer = nullptr;
  // Clears the status text the listing may have left, on success and on failure.
  ShowEngineStatusText("");
  position = request.position.intValue;
  if (result != 0) return 0;
  // Keeps the loop inside the arrays: with a page size of 50, a reported 60 becomes 50 and a
  // negative count becomes 0.
  const int32_t count = std::clamp(int32_t{request.hitCount}, 0, pageSize);
  for (int32_t i = 0; i < count; ++i) {
    const std::string slot = SlotText(slots.data() + static_cast<size_t>(i) * kStructureSlotSize, kStructureSlotSize);
    // A carriage return parts name from comment: "A \rB" gives "A" and "B". Without one, `cr` is
    // npos, the whole slot is the name and the comment stays empty.
    const size_t cr = slot.find('\r');
    StructureListEntry entry;
    entry.locator = locators[i];
    entry.value = values[i];
    entry.name = TrimRight(slot.substr(0, cr));
    if (cr != std::string::npos) entry.comment = TrimRight(slot.substr(cr + 1));
    entries.push_back(std::move(entry));
  }
  return static_cast<int32_t>(entries.size());
}

// Builds the form that EngineListStructures splits again: A and B become "A\rB" inside one pair of
// quotes. An empty name with a comment keeps the leading carriage return; when both are empty the
// result is empty, without quotes.
std::string QuoteStructureTitle(std::string_view name, std::string_view comment) {
  std::string title(name);
  if (!comment.empty()) title += "\r" + std::string(comment);
  if (title.empty()) return title;
  return "\"" + title + "\"";
}

// `locator` names the structure to store and is replaced by the engine's answer on success.
// `handle` is used only when the source is a file item.
bool EngineStoreStructure(EngineRequest& request, EngineFileHandle* handle, std::string_view name,
                          std::string_view comment, StructureLocator& locator) {
  if (locator.source == kStructureSourceFileItem) request.aux = handle;
  SetRequestStructureLocator(request, locator);
  // The "-1" stands where the other two write functions put the quoted path. If the text cannot be
  // passed, && skips the command, and `aux` is still cleared below.
  const bool sent = SetWholeText(request, "-1" + QuoteStructureTitle(name, comment)) && WriteStructure(request, locator);
  request.aux = nullptr;
  return sent;
}

bool EngineWriteStructureByLocator(EngineRequest& request, std::string_view path, std::string_view name,
                                   std::string_view comment, StructureLocator& locator) {
  if (locator.source == kStructureSourceFileItem) request.aux = nullptr;
  SetRequestStructureLocator(request, locator);
  // Path out.mol with name A and comment B gives "out.mol""A\rB", with nothing between the quoted
  // parts; without a title the path stands alone.
  const std::string text = "\"" + std::string(path) + "\"" + QuoteStructureTitle(name, comment);
  return SetWholeText(request, text) && WriteStructure(request, locator);
}

// Takes the structure from the given record instead of a locator, so the incoming value of
// `locator` is not read; it only receives the answer.
bool EngineWriteStructureRecord(EngineRequest& request, StructureRecord& structure, std::string_view path,
                                std::string_view name, std::string_view comment, StructureLocator& locator) {
  const std::string text = "\"" + std::string(path) + "\"" + QuoteStructureTitle(name, comment);
  if (!SetWholeText(request, text)) return false;
  request.structureSource = kStructureSourceRequest;
  request.structure = &structure;
  const bool written = WriteStructure(request, locator);
  request.structure = nullptr;
  return written;
}

// `locator` is both question and answer, and keeps its old value on failure.
bool EngineResolveStructureLocator(EngineRequest& request, StructureLocator& locator) {
  SetRequestStructureLocator(request, locator);
  if (CallEngine(request, ENGINE_RESOLVE_STRUCTURE) != 0) return false;
  locator = RequestStructureLocator(request);
  return true;
}

bool EngineFindStructureByCas(int32_t mainLibraryPosition, EngineRequest& request, StructureLocator& locator,
                              int64_t casNumber) {
  // -1 stands for no library and is turned away before the request is changed.
  if (mainLibraryPosition == -1) return false;
  SelectOneLibrary(request, mainLibraryPosition, kSelectionKindMain);
  // The number is sent as plain decimal digits without hyphens, so 71432 goes out as "71432".
  SetRequestText(request, std::to_string(casNumber));
  if (CallEngine(request, ENGINE_FIND_STRUCTURE_BY_CAS) != 0) return false;
  locator = RequestStructureLocator(request);
  return true;
}

// Returns how many records were read, 1 or 2, or 0 on an engine error, when `answer` and `text`
// are unchanged but `structures` has already been zeroed.
int EngineReadStructurePair(int32_t& answer, EngineRequest& request, std::array<StructureRecord, 2>& structures,
                            const StructureLocator& locator, std::string& text) {
  char buffer[kStructurePairTextSize] = {};
  // Clears both records so that nothing of an earlier read remains in one the engine does not
  // fill.
  std::memset(structures.data(), 0, sizeof(StructureRecord) * structures.size());
  request.textBuffer2 = buffer;
  request.bufferSize = kStructurePairTextSize;
  // The engine gets the address of the first record; the second follows directly after it in the
  // array.
  request.structure = structures.data();
  SetRequestStructureLocator(request, locator);
  const int32_t result = CallEngine(request, ENGINE_READ_STRUCTURE_PAIR);
  request.textBuffer2 = nullptr;
  request.structure = nullptr;
  if (result != 0) return 0;
  answer = request.userValue.intValue;
  text = SlotText(buffer, sizeof buffer);
  return request.option != 0 ? 2 : 1;
}

std::string EngineStructureFormula(EngineRequest& request, StructureRecord& structure) {
  char buffer[kStructureFormulaBufferSize] = {};
  request.structure = &structure;
  // `option` selects the formula among the operations of this command and stays set after the
  // call.
  request.option = kProcessStructureFormula;
  request.textBuffer = buffer;
  request.bufferSize = kStructureFormulaBufferSize;
  const int32_t result = CallEngine(request, ENGINE_PROCESS_STRUCTURE);
  request.structure = nullptr;
  request.textBuffer = nullptr;
  return result == 0 ? SlotText(buffer, sizeof buffer) : std::string();
}

// Each tab becomes one blank, so length and offsets stay the same; "a\tb\t" returns 2, and 0 means
// the text was not changed.
int ReplaceTabsWithBlanks(std::string& text) {
  int count = 0;
  for (char& c : text) {
    if (c == '\t') {
      c = ' ';
      ++count;
    }
  }
  return count;
}

}  // namespace tolvan
