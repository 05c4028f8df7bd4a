// Structure commands: reading, listing, finding, naming and writing structures of every
// source (a library's own structures, the temporary store, an open MOL/SD file, the record
// in the request), the formula of a structure and the nominal mass of a formula.
//
// A structure locator is {identifier, source, index}: source 27 or 28 is a library's
// structure (identifier = the spectrum's identifier, index = the library's position; 27 with
// a negative index means the first main library), 6 with bit 31 set in the identifier a
// main-library structure number to be resolved, 63 the temporary store (index -101), 64 an
// item of an open MOL/SD file (identifier = 1-based item number) and 65 the record in
// `structure`. A locator left all zero names the record that ENGINE_SELECT_RECORD made
// current. Names travel in Windows-1252 as every request text does.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/structure_sources.h"
#include "common/formats/aromatic_bonds.h"
#include "common/formats/molfile_structure.h"
#include "common/formats/structure_molfile.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"

namespace tolvan32 {
namespace {

constexpr uint8_t kSourceLibrary = 27;
constexpr uint8_t kSourceUserStore = 28;
constexpr uint8_t kSourceMainNumber = 6;
constexpr uint8_t kSourceTemporary = 63;
constexpr uint8_t kSourceFileItem = 64;
constexpr uint8_t kSourceRequest = 65;
constexpr int32_t kSlotSize = 162;
constexpr int32_t kNameSlotSize = 81;

StructureLocator LocatorOf(const EngineRequest& r) { return {r.structureId, r.structureSource, r.structureIndex}; }

void SetLocator(EngineRequest& r, const StructureLocator& l) {
  r.structureId = l.id;
  r.structureSource = l.source;
  r.structureIndex = l.index;
}

// Copies `text` into a slot of `size` bytes, cut to fit and always terminated.
void PutSlot(char* slot, size_t size, std::string_view text) {
  if (size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(slot, text.data(), n);
  std::memset(slot + n, 0, size - n);
}

std::string FileText(std::string_view utf8) { return platform::Utf8ToCp1252Lossy(utf8); }

// The position of the first main library, or -1.
int FirstMainLibrary() {
  Engine& engine = Engine::Instance();
  for (size_t i = 0; i < engine.registeredCount(); ++i) {
    std::shared_ptr<Library> lib;
    if (engine.Library(static_cast<int>(i), &lib) == kEngineOk && lib->kind() == LibraryKind::kMain)
      return static_cast<int>(i);
  }
  return -1;
}

int32_t LibraryStructure(int position, int32_t id, NamedStructure* out) {
  std::shared_ptr<Library> lib;
  if (const int32_t e = Engine::Instance().Library(position, &lib); e != kEngineOk) return e;
  if (id <= 0) return kEngineNotFound;
  StoredSpectrum s;
  if (const int32_t e = lib->Read(id, &s); e != kEngineOk) return e;
  if (!s.structure) return kEngineNotFound;
  out->record = *s.structure;
  out->name = s.name;
  out->comment.clear();
  return kEngineOk;
}

// Item `id` (1-based) of the file of `handle` (the current file for null), made into a
// record. A damaged item is kEngineBadFormat, one that the record cannot hold
// kEngineStructureTooLarge; the status procedure is told why.
int32_t FileStructure(const void* handle, int32_t id, NamedStructure* out, StatusReporter& status) {
  formats::StructureFile* file = StructureSources::Instance().File(handle);
  if (file == nullptr || id < 1 || static_cast<size_t>(id) > file->size()) return kEngineNotFound;
  formats::ParsedMolecule mol;
  std::string why;
  const std::string where = file->path().filename().string();
  if (!file->ReadMolecule(static_cast<size_t>(id - 1), mol, why)) {
    status.Text(where + ", " + why);
    return kEngineBadFormat;
  }
  if (!formats::MoleculeToStructure(mol, out->record, why)) {
    status.Text(where + ", record " + std::to_string(id) + ": " + why);
    return kEngineStructureTooLarge;
  }
  const formats::StructureFileItem& item = file->item(static_cast<size_t>(id - 1));
  out->name = FileText(item.name);
  out->comment = FileText(item.comment);
  return kEngineOk;
}

bool IsEmptyLocator(const StructureLocator& l) { return l.id == 0 && l.source == 0 && l.index == 0; }

// The structure a locator names. `handle` is the file handle for file items.
int32_t ReadLocated(const EngineRequest& r, const StructureLocator& l, const void* handle, NamedStructure* out,
                    StatusReporter& status) {
  if (IsEmptyLocator(l)) {
    const Engine::CurrentRecord& current = Engine::Instance().currentRecord();
    if (current.position < 0) return kEngineNotFound;
    return LibraryStructure(current.position, current.id, out);
  }
  switch (l.source) {
    case kSourceLibrary:
    case kSourceUserStore:
      return LibraryStructure(l.source == kSourceLibrary && l.index < 0 ? FirstMainLibrary() : l.index, l.id, out);
    case kSourceMainNumber:
      return LibraryStructure(l.index < 0 ? FirstMainLibrary() : l.index, l.id & 0x7FFFFFFF, out);
    case kSourceTemporary: {
      const NamedStructure* s = StructureSources::Instance().Temporary(l.id);
      if (s == nullptr) return kEngineNotFound;
      *out = *s;
      return kEngineOk;
    }
    case kSourceFileItem:
      return FileStructure(handle, l.id, out, status);
    case kSourceRequest:
      if (r.structure == nullptr || CheckedStructureCounts(*r.structure).damaged) return kEngineBadArgument;
      out->record = *r.structure;
      out->name.clear();
      out->comment.clear();
      return kEngineOk;
    default:
      return kEngineBadArgument;
  }
}

// One listable source of structures: a user library's structures, the temporary store or
// an open file. Entries are numbered from 1 in the source's order.
struct StructureList {
  size_t size = 0;
  std::function<std::string(size_t)> name;     // Windows-1252
  std::function<std::string(size_t)> comment;
  std::function<StructureLocator(size_t)> locator;
};

int32_t ListOf(const EngineRequest& r, StructureList* list) {
  const uint8_t kind = r.selection.kinds[0];
  if (kind == kSelectionKindTempStructures) {
    StructureSources& sources = StructureSources::Instance();
    list->size = sources.temporaryCount();
    list->name = [&sources](size_t i) { return sources.Temporary(static_cast<int32_t>(i + 1))->name; };
    list->comment = [&sources](size_t i) { return sources.Temporary(static_cast<int32_t>(i + 1))->comment; };
    list->locator = [](size_t i) {
      return StructureLocator{static_cast<int32_t>(i + 1), kSourceTemporary, static_cast<int8_t>(kTempStoreIndex)};
    };
    return kEngineOk;
  }
  if (kind == kSelectionKindStructureFile) {
    formats::StructureFile* file = StructureSources::Instance().File(r.aux);
    if (file == nullptr) return kEngineNotFound;
    list->size = file->size();
    list->name = [file](size_t i) { return FileText(file->item(i).name); };
    list->comment = [file](size_t i) { return FileText(file->item(i).comment); };
    list->locator = [](size_t i) { return StructureLocator{static_cast<int32_t>(i + 1), kSourceFileItem, -1}; };
    return kEngineOk;
  }
  // A library's structures: the spectra that have one, in identifier order.
  std::shared_ptr<Library> lib;
  int position = 0;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &lib, &position); e != kEngineOk)
    return e;
  auto entries = std::make_shared<std::vector<std::pair<int32_t, std::string>>>();
  const int32_t scan = lib->ForEachStructure([&entries](int32_t id, std::string_view name) {
    entries->emplace_back(id, std::string(name));
  });
  if (scan != kEngineOk) return scan;
  list->size = entries->size();
  list->name = [entries](size_t i) { return (*entries)[i].second; };
  list->comment = [](size_t) { return std::string(); };
  list->locator = [entries, position](size_t i) {
    return StructureLocator{(*entries)[i].first, kSourceUserStore, static_cast<int8_t>(position)};
  };
  return kEngineOk;
}

// A path or a title in double quotes at the start of `text`; the rest follows.
bool TakeQuoted(std::string_view& text, std::string* out) {
  if (text.empty() || text.front() != '"') return false;
  const size_t close = text.find('"', 1);
  if (close == std::string_view::npos) return false;
  *out = std::string(text.substr(1, close - 1));
  text.remove_prefix(close + 1);
  return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && platform::EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Writes the molfile of `s` to `path`: a MOL file is replaced, an SD file gets the record
// appended (a new SD file is made when there is none). Through a temporary file renamed
// into place, so a failed write leaves the old file as it was.
int32_t WriteStructureFile(const std::filesystem::path& path, const NamedStructure& s, StatusReporter& status) {
  formats::ParsedMolecule mol;
  std::string why;
  if (!formats::StructureToMolecule(s.record, mol, why)) {
    status.Text(why);
    return kEngineBadArgument;
  }
  std::string bytes;
  const bool sd = EndsWithNoCase(path.string(), ".sdf") || EndsWithNoCase(path.string(), ".sd");
  if (sd && std::filesystem::exists(path)) {
    auto old = platform::ReadWholeFile(path, &why);
    if (!old) {
      status.Text("cannot read " + path.string() + ": " + why);
      return kEngineIoError;
    }
    bytes = std::move(*old);
    if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
  }
  bytes += formats::WriteMolfile(mol, s.name, s.comment);
  if (sd) bytes += "$$$$\r\n";
  if (!platform::WriteFileAtomically(path, bytes, &why)) {
    status.Text("cannot write " + path.string() + ": " + why);
    return kEngineIoError;
  }
  return kEngineOk;
}

bool NameMatches(std::string_view name, std::string_view wanted) { return platform::EqualNoCase(name, wanted); }

bool ContainsNoCase(const std::string& textUtf8, const std::string& partLower) {
  if (partLower.empty()) return true;
  return platform::LowerCaseNoCase(textUtf8).find(partLower) != std::string::npos;
}

}  // namespace

int32_t ReadHeldStructure(const StructureLocator& l, StructureRecord* out) {
  if (l.source != kSourceLibrary && l.source != kSourceUserStore && l.source != kSourceMainNumber &&
      l.source != kSourceTemporary)
    return kEngineNotFound;
  EngineRequest none{};
  StatusReporter quiet;
  NamedStructure s;
  if (const int32_t e = ReadLocated(none, l, nullptr, &s, quiet); e != kEngineOk) return e;
  *out = s.record;
  return kEngineOk;
}

int32_t CmdSelectRecord(EngineRequest& r) {
  // A failed selection leaves no record current, so that no later read takes the old one.
  Engine::Instance().SelectRecord(-1, 0);
  std::shared_ptr<Library> lib;
  int position = 0;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelectionOrFirst, LibraryUse::kRead, &lib, &position);
      e != kEngineOk)
    return e;
  const std::string_view text = RequestText(r);
  int32_t id = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return kEngineBadArgument;
  if (id <= 0 || !lib->Exists(id)) return kEngineNotFound;
  Engine::Instance().SelectRecord(position, id);
  return kEngineOk;
}

int32_t CmdReadStructure(EngineRequest& r) {
  if (r.structure == nullptr) return kEngineBadArgument;
  const StructureLocator l = LocatorOf(r);
  StatusReporter status(r);
  if (l.source == kSourceFileItem) PositionAnswer(r) = 0;
  NamedStructure s;
  int32_t e = ReadLocated(r, l, r.aux, &s, status);
  // {1, 28, i} also asks whether library i keeps structures of its own: every user library
  // does, whether or not its first spectrum has one.
  if (e == kEngineNotFound && l.source == kSourceUserStore && l.id == 1) {
    std::shared_ptr<Library> lib;
    if (Engine::Instance().Library(l.index, &lib) == kEngineOk && lib->kind() == LibraryKind::kUser) {
      std::memset(r.structure, 0, sizeof *r.structure);
      return kEngineOk;
    }
  }
  if (e != kEngineOk) return e;
  if (r.structure != nullptr && l.source != kSourceRequest) *r.structure = s.record;
  if (l.source == kSourceFileItem) PositionAnswer(r) = 1;
  return kEngineOk;
}

int32_t CmdResolveStructure(EngineRequest& r) {
  StructureLocator l = LocatorOf(r);
  StatusReporter status(r);
  NamedStructure s;
  if (l.source == kSourceLibrary || l.source == kSourceUserStore || l.source == kSourceMainNumber) {
    const int position = l.index < 0 ? FirstMainLibrary() : l.index;
    const int32_t id = l.source == kSourceMainNumber ? (l.id & 0x7FFFFFFF) : l.id;
    if (const int32_t e = LibraryStructure(position, id, &s); e != kEngineOk) return e;
    SetLocator(r, {id, kSourceUserStore, static_cast<int8_t>(position)});
    return kEngineOk;
  }
  if (const int32_t e = ReadLocated(r, l, r.aux, &s, status); e != kEngineOk) return e;
  return kEngineOk;  // the locator already names the structure for good
}

int32_t CmdFindStructureByCas(EngineRequest& r) {
  std::shared_ptr<Library> lib;
  int position = 0;
  if (const int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kRead, &lib, &position); e != kEngineOk)
    return e;
  const std::string_view text = RequestText(r);
  int64_t cas = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), cas);
  if (ec != std::errc() || p != text.data() + text.size() || cas <= 0 || cas > INT32_MAX) return kEngineBadArgument;
  std::shared_ptr<const LibraryIndex> index;
  if (const int32_t e = lib->Index(&index); e != kEngineOk) return e;
  const auto byCas = index->byCas();
  const auto [first, last] = byCas.Range(static_cast<int32_t>(cas), static_cast<int32_t>(cas));
  std::vector<int32_t> ids;
  for (size_t k = first; k < last; ++k) ids.push_back(index->ids()[byCas.rows[k]]);
  std::sort(ids.begin(), ids.end());
  for (int32_t id : ids) {
    NamedStructure s;
    if (LibraryStructure(position, id, &s) == kEngineOk) {
      SetLocator(r, {id, kSourceUserStore, static_cast<int8_t>(position)});
      return kEngineOk;
    }
  }
  return kEngineNotFound;
}

int32_t CmdWriteStructure(EngineRequest& r) {
  std::string_view text = RequestText(r);
  std::string path;
  bool toTemporary = false;
  if (text.rfind("-1", 0) == 0) {
    toTemporary = true;
    text.remove_prefix(2);
  } else if (!TakeQuoted(text, &path) || path.empty()) {
    return kEngineBadArgument;
  }
  std::string title;
  const bool titled = TakeQuoted(text, &title);
  if (!text.empty()) return kEngineBadArgument;
  StatusReporter status(r);
  NamedStructure s;
  if (const int32_t e = ReadLocated(r, LocatorOf(r), r.aux, &s, status); e != kEngineOk) return e;
  if (titled) {
    const size_t cr = title.find('\r');
    s.name = title.substr(0, cr);
    s.comment = cr == std::string::npos ? std::string() : title.substr(cr + 1);
  }
  if (toTemporary) {
    const int32_t id = StructureSources::Instance().AddTemporary(std::move(s));
    if (id == 0) return kEngineLibraryFull;
    SetLocator(r, {id, kSourceTemporary, static_cast<int8_t>(kTempStoreIndex)});
    return kEngineOk;
  }
  // The texts go into the file in Windows-1252, as the other programs of the suite read them.
  return WriteStructureFile(std::filesystem::path(platform::Cp1252ToUtf8(path)), s, status);
}

int32_t CmdUpdateStructureIndexes(EngineRequest& r) {
  if (r.selection.count < 0 || r.selection.count > kSelectionCapacity) return kEngineBadArgument;
  StatusReporter status(r);
  int32_t first = kEngineOk;
  for (int i = 0; i < r.selection.count; ++i) {
    if (r.selection.kinds[i] != kSelectionKindUser) continue;
    std::shared_ptr<Library> lib;
    int32_t e = Engine::Instance().Library(r.selection.positions[i], &lib);
    if (e == kEngineOk) {
      status.Text(lib->folder().filename().string() + " structures");
      status.Fraction(static_cast<uint64_t>(i), static_cast<uint64_t>(r.selection.count));
      if (status.Cancelled()) return kEngineCancelled;
      std::shared_ptr<const LibraryIndex> index;
      StatusReporter step = status.Step(i * 100 / r.selection.count, (i + 1) * 100 / r.selection.count);
      e = lib->Index(&index, &step);
    }
    if (e != kEngineOk && first == kEngineOk) first = e;
  }
  status.Percent(100);
  return first;
}

int32_t CmdOpenMolFile(EngineRequest& r) {
  if (r.aux == nullptr) return kEngineBadArgument;
  const std::string_view text = RequestText(r);
  if (text.empty()) return kEngineBadArgument;
  const std::filesystem::path path(platform::Cp1252ToUtf8(text));
  StatusReporter status(r);
  std::unique_ptr<formats::StructureFile> file;
  std::string why;
  switch (formats::StructureFile::Open(path, &file, &why)) {
    case formats::StructureFileStatus::kOk:
      break;
    case formats::StructureFileStatus::kCannotOpen:
      status.Text("cannot open " + path.string() + ": " + why);
      return kEngineNotFound;
    case formats::StructureFileStatus::kReadError:
      status.Text(path.string() + ": " + why);
      return kEngineIoError;
    case formats::StructureFileStatus::kNoStructure:
      status.Text(path.string() + ": " + why);
      return kEngineBadFormat;
  }
  StructureSources::Instance().AddFile(std::move(file), r.aux);
  return kEngineOk;
}

int32_t CmdCloseMolFile(EngineRequest& r) {
  if (r.aux == nullptr) return kEngineBadArgument;
  return StructureSources::Instance().CloseFile(r.aux) ? kEngineOk : kEngineNotFound;
}

int32_t CmdLocateStructure(EngineRequest& r) {
  StructureList list;
  if (const int32_t e = ListOf(r, &list); e != kEngineOk) return e;
  const std::string wanted(RequestText(r));
  StatusReporter status(r);
  const size_t from = r.position.intValue > 1 ? static_cast<size_t>(r.position.intValue) - 1 : 0;
  for (size_t i = from; i < list.size; ++i) {
    bool match = false;
    if (!wanted.empty()) {
      match = NameMatches(list.name(i), wanted);
    } else if (r.structure != nullptr) {  // without a name: the structure itself
      NamedStructure s;
      const StructureLocator l = list.locator(i);
      match = ReadLocated(r, l, r.aux, &s, status) == kEngineOk &&
              std::memcmp(&s.record, r.structure, sizeof s.record) == 0;
    }
    if (!match) continue;
    SetLocator(r, list.locator(i));
    r.position.intValue = static_cast<int32_t>(i + 1);
    PositionAnswer(r) = 1;
    return kEngineOk;
  }
  return kEngineNotFound;
}

int32_t CmdListStructures(EngineRequest& r) {
  const int32_t capacity = r.hitCapacity;
  const int32_t slot = r.slotSize == 0 ? kSlotSize : std::abs(r.slotSize);
  if (capacity <= 0 || r.structureHits == nullptr || r.textBuffer == nullptr || slot <= 1 ||
      r.bufferSize / slot < capacity)
    return kEngineBadArgument;
  StructureList list;
  r.hitCount = 0;
  if (const int32_t e = ListOf(r, &list); e != kEngineOk) return e;
  const std::string_view text = RequestText(r);
  const std::string part = platform::LowerCaseNoCase(platform::Cp1252ToUtf8(text));
  size_t i = r.position.intValue > 1 ? static_cast<size_t>(r.position.intValue) - 1 : 0;
  int32_t n = 0;
  for (; i < list.size && n < capacity; ++i) {
    const std::string name = list.name(i);
    if (!part.empty() && !ContainsNoCase(platform::Cp1252ToUtf8(name), part)) continue;
    const std::string comment = list.comment(i);
    PutSlot(r.textBuffer + static_cast<size_t>(n) * static_cast<size_t>(slot), static_cast<size_t>(slot),
            comment.empty() ? name : name + "\r" + comment);
    r.structureHits[n] = list.locator(i);
    if (r.values1 != nullptr) r.values1[n] = static_cast<int32_t>(i + 1);
    ++n;
  }
  r.hitCount = n;
  r.position.intValue = static_cast<int32_t>(std::min<size_t>(i + 1, INT32_MAX));
  return kEngineOk;
}

int32_t CmdStructureFromMolPath(EngineRequest& r) {
  StatusReporter status(r);
  PositionAnswer(r) = 0;
  NamedStructure s;
  if (const int32_t e = FileStructure(r.aux, r.structureId, &s, status); e != kEngineOk) return e;
  const std::string_view name = RequestText(r);
  if (!name.empty()) s.name = std::string(name);
  const int32_t id = StructureSources::Instance().AddTemporary(std::move(s));
  if (id == 0) return kEngineLibraryFull;
  SetLocator(r, {id, kSourceTemporary, static_cast<int8_t>(kTempStoreIndex)});
  PositionAnswer(r) = id;
  return kEngineOk;
}

int32_t CmdGetStructureName(EngineRequest& r) {
  if (r.textBuffer == nullptr) return kEngineBadArgument;
  const int32_t given = r.slotSize;  // copied: the packed field may be misaligned
  const int32_t size = given > 0 ? given : kNameSlotSize;
  StatusReporter status(r);
  NamedStructure s;
  if (const int32_t e = ReadLocated(r, LocatorOf(r), r.aux, &s, status); e != kEngineOk) return e;
  PutSlot(r.textBuffer, static_cast<size_t>(size), s.name);
  return kEngineOk;
}

int32_t CmdResetStructureSource(EngineRequest& r) {
  if (r.structureSource == kSourceTemporary) StructureSources::Instance().ClearTemporary();
  return kEngineOk;  // library structures are read afresh every time: nothing to forget
}

namespace {

constexpr int32_t kPrepareForDescriptors = 6;

// The structure descriptor library knows an atom by its element symbol alone and refuses a
// structure with a charged label, so a nitro group or an N-oxide drawn with separated
// charges (N+ bonded singly to an O- that has no other bond) becomes the neutral drawing
// with a double bond that reference libraries use. True when anything changed.
bool NeutraliseNitrogenOxideCharges(formats::ParsedMolecule& mol) {
  const int atoms = static_cast<int>(mol.atoms.size());
  const auto valid = [atoms](int number) { return number >= 1 && number <= atoms; };
  std::vector<int> bondsOf(mol.atoms.size(), 0);
  for (const formats::MolBond& b : mol.bonds) {
    if (!valid(b.first) || !valid(b.second)) return false;
    ++bondsOf[b.first - 1];
    ++bondsOf[b.second - 1];
  }
  bool changed = false;
  for (formats::MolBond& b : mol.bonds) {
    if (b.type != 1) continue;
    for (const auto& [n, o] : {std::pair{b.first - 1, b.second - 1}, std::pair{b.second - 1, b.first - 1}}) {
      formats::MolAtom& nitrogen = mol.atoms[n];
      formats::MolAtom& oxygen = mol.atoms[o];
      if (nitrogen.symbol != "N" || nitrogen.charge != 1 || oxygen.symbol != "O" || oxygen.charge != -1 ||
          bondsOf[o] != 1) {
        continue;
      }
      b.type = 2;
      nitrogen.charge = 0;
      oxygen.charge = 0;
      changed = true;
      break;
    }
  }
  return changed;
}

bool HasAromaticBonds(const formats::ParsedMolecule& mol) {
  return std::any_of(mol.bonds.begin(), mol.bonds.end(), [](const formats::MolBond& b) { return b.type == 4; });
}

}  // namespace

int32_t CmdProcessStructure(EngineRequest& r) {
  if (r.structure == nullptr) return kEngineBadArgument;
  formats::ParsedMolecule mol;
  std::string why;
  if (!formats::StructureToMolecule(*r.structure, mol, why)) {
    StatusReporter(r).Text(why);
    return kEngineBadArgument;
  }
  if (r.option == 16) {
    if (r.textBuffer == nullptr || r.bufferSize <= 0) return kEngineBadArgument;
    PutSlot(r.textBuffer, static_cast<size_t>(r.bufferSize), formats::HillFormula(formats::MoleculeElementCounts(mol)));
  }
  // Option 0 prepares a record for the interpreter: a record that reads as a molecule needs
  // nothing more. Option 6 prepares it for the structure descriptors, which the libraries
  // hold for Kekulé structures without separated charges: aromatic bonds get their Kekulé
  // form, so that a query drawn with them finds what its Kekulé drawing finds.
  if (r.option != kPrepareForDescriptors) return kEngineOk;
  const bool neutralised = NeutraliseNitrogenOxideCharges(mol);
  const bool kekulized = HasAromaticBonds(mol) && formats::KekulizeAromaticBonds(mol);
  if (neutralised || kekulized) {
    StructureRecord prepared{};
    if (!formats::MoleculeToStructure(mol, prepared, why)) {
      StatusReporter(r).Text(why);
      return kEngineBadArgument;
    }
    *r.structure = prepared;
  }
  return kEngineOk;
}

int32_t CmdReadStructurePair(EngineRequest& r) {
  if (r.structure == nullptr) return kEngineBadArgument;
  StatusReporter status(r);
  NamedStructure s;
  if (const int32_t e = ReadLocated(r, LocatorOf(r), r.aux, &s, status); e != kEngineOk) return e;
  // Libraries keep one structure per spectrum: the second record stays empty.
  std::memset(&r.structure[1], 0, sizeof r.structure[1]);
  r.structure[0] = s.record;
  if (r.textBuffer2 != nullptr && r.bufferSize > 0) PutSlot(r.textBuffer2, static_cast<size_t>(r.bufferSize), s.name);
  r.option = 0;
  r.userValue.intValue = 0;
  return kEngineOk;
}

int32_t CmdFormulaNominalMw(EngineRequest& r) {
  std::map<std::string, int> counts;
  if (!formats::ParseFormulaCounts(RequestText(r), counts)) return kEngineBadArgument;
  const int64_t mass = formats::NominalMass(counts);
  if (mass <= 0 || mass > INT32_MAX) return kEngineBadArgument;
  r.result = static_cast<int32_t>(mass);
  return kEngineOk;
}

}  // namespace tolvan32
