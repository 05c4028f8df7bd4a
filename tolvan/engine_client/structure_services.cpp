/*
 * Reads, lists, stores and attaches chemical structures by sending requests to the engine. A read
 * goes from a StructureLocator into a request, from there into a plain StructureRecord, and ends
 * as a MoleculeRef. Pointers to records and file handles are only lent to a request and are taken
 * back after the call. The larger operations, such as pasting from the clipboard or restoring a
 * saved spectrum, chain these steps and finish by putting the spectrum among those in memory.
 */
#include "tolvan/engine_client/structure_services.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/formats/structure_file.h"
#include "corvash/corvash_ui.h"
#include "platform/files.h"
#include "platform/utf16.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"

namespace tolvan {
namespace {

constexpr uint8_t kSourceLibrary = 27;
constexpr uint8_t kSourceUserStore = 28;
constexpr uint8_t kSourceMainNumber = 6;
constexpr uint8_t kSourceTemporary = 63;
constexpr int8_t kTemporaryStoreIndex = -101;
// Goes into the index list of ListLibrariesWithUserStructures beside real library positions, which
// start at 0, so the two cannot be confused.
constexpr int32_t kUserFileIndex = -102;
constexpr unsigned kStringTempLibrary = 576;
constexpr unsigned kStringUserFile = 577;
constexpr int32_t kLibraryStructurePage = 100;
constexpr char kClipboardMolFile[] = "clipboard.mol";
constexpr char kHistoryMolFile[] = "$hist$.mol";

// The request must already carry the locator. The record is zeroed first, so the caller may pass
// an uninitialised one, and the pointer is withdrawn afterwards because the record is often a
// local of the caller.
bool ReadStructureRecord(EngineRequest& request, StructureRecord& record) {
  std::memset(&record, 0, sizeof record);
  request.structure = &record;
  const bool read = CallEngine(request, ENGINE_READ_STRUCTURE) == 0;
  request.structure = nullptr;
  return read;
}

bool StructuresReadable(EngineRequest& request) { return CallEngine(request, ENGINE_CHECK_STRUCTURES) == 0; }

// A reference may hold no molecule at all, so the pointer is tested before its points.
bool HasPoints(const MoleculeRef& structure) {
  const Molecule* m = structure.operator->();
  return m != nullptr && !m->points.empty();
}

}  // namespace

std::unique_ptr<EngineFileHandle> OpenMolFile(std::string_view path) {
  EngineRequestPtr request = MakeEngineRequest();
  return EngineOpenMolFile(*request, path);
}

// Takes ownership: the engine closes the file first, then the handle is destroyed on return. A
// null handle is accepted, so callers need not test for one.
void CloseMolFile(std::unique_ptr<EngineFileHandle> handle) {
  if (!handle) return;
  EngineRequestPtr request = MakeEngineRequest();
  EngineCloseMolFile(*request, *handle);
}

// Tries the file with the program's own parser instead of the engine. An empty answer means that
// the first molecule could be read; a failed opening that gives no reason gets a general text.
std::string UnreadableStructureReason(const std::string& path) {
  std::unique_ptr<formats::StructureFile> file;
  std::string why;
  if (formats::StructureFile::Open(path, &file, &why) != formats::StructureFileStatus::kOk) {
    return why.empty() ? std::string("the file cannot be read") : why;
  }
  formats::ParsedMolecule molecule;
  return file->ReadMolecule(0, molecule, why) ? std::string() : why;
}

// `holder` is assigned only after a successful read, so a failure leaves the caller's structure as
// it was.
bool ReadStructureByLocator(const StructureLocator& locator, MoleculeRef& holder) {
  EngineRequestPtr request = MakeEngineRequest();
  SetRequestStructureLocator(*request, locator);
  StructureRecord record;
  if (!ReadStructureRecord(*request, record)) return false;
  holder = MoleculeRef::MakeStructure(record);
  return true;
}

bool ReadStructureFromMolFile(int32_t item, MoleculeRef& holder, EngineFileHandle* handle) {
  EngineRequestPtr request = MakeEngineRequest();
  // The -1 in the index place marks an item of an open file rather than of a library;
  // RestoreSavedSpectrum tells the two apart by the same sign.
  SetRequestStructureLocator(*request, {item, kStructureSourceFileItem, -1});
  request->aux = handle;
  StructureRecord record;
  ReadStructureRecord(*request, record);
  request->aux = nullptr;
  // Success is judged by the position answer left in the request, not by the result of the read.
  if (PositionAnswer(*request) == 0) return false;
  holder = MoleculeRef::MakeStructure(record);
  return true;
}

int32_t FindStructureInMolFile(StructureLocator& locator, std::string_view name, int32_t item,
                               EngineFileHandle* handle) {
  EngineRequestPtr request = MakeEngineRequest();
  return EngineStructureFromMolPath(*request, name, item, handle, locator);
}

std::string GetStructureName(const StructureLocator& locator) {
  EngineRequestPtr request = MakeEngineRequest();
  return EngineGetStructureName(*request, locator);
}

// A negative library position lists the temporary structures, which are chosen by kind alone with
// a selection count of 0. `position` is passed through to the engine by reference, so the caller's
// variable may change.
int32_t ListLibraryStructures(int32_t libraryPosition, const std::string& text, int32_t& position,
                              std::vector<StructureListEntry>& entries) {
  EngineRequestPtr request = MakeEngineRequest();
  if (libraryPosition < 0) {
    request->selection.count = 0;
    request->selection.kinds[0] = kSelectionKindTempStructures;
  } else {
    SelectOneLibrary(*request, libraryPosition, kSelectionKindUser);
  }
  return EngineListStructures(entries, kLibraryStructurePage, *request, &text, position);
}

// The file is named by its handle in `aux`, with -1 as the library position. `text` may be null,
// as it is when a clipboard paste only wants the first item.
int32_t ListMolFileItems(EngineFileHandle* handle, int32_t pageSize, const std::string* text, int32_t& position,
                         std::vector<StructureListEntry>& entries) {
  EngineRequestPtr request = MakeEngineRequest();
  request->selection.count = 0;
  request->selection.positions[0] = -1;
  request->selection.kinds[0] = kSelectionKindStructureFile;
  request->aux = handle;
  const int32_t count = EngineListStructures(entries, pageSize, *request, text, position);
  request->aux = nullptr;
  return count;
}

// `locator` goes in as the place of the item in the open file and is passed on by reference;
// callers take it as the place in the temporary store only when the answer is true.
bool StoreStructureInTemp(StructureLocator& locator, EngineFileHandle* handle, std::string_view name,
                          std::string_view comment) {
  EngineRequestPtr request = MakeEngineRequest();
  return EngineStoreStructure(*request, handle, name, comment, locator);
}

// The engine works on the caller's record in place, so the record may be changed when this
// returns.
bool PrepareStructureRecord(StructureRecord& record) {
  EngineRequestPtr request = MakeEngineRequest();
  request->structure = &record;
  request->option = 6;
  const bool done = CallEngine(*request, ENGINE_PROCESS_STRUCTURE) == 0;
  request->structure = nullptr;
  return done;
}

// Returns 0 both when the text does not fit the request and when the engine rejects the formula,
// so callers cannot tell these apart.
int32_t FormulaToNominalMass(std::string_view formula) {
  EngineRequestPtr request = MakeEngineRequest();
  const std::optional<std::string> bytes = EnginePath(formula, kRequestTextMax);
  if (!bytes || !SetRequestTextBytes(*request, *bytes)) return 0;
  return CallEngine(*request, ENGINE_FORMULA_NOMINAL_MW) == 0 ? request->result : 0;
}

void GetStructureFormula(const MoleculeRef& structure, std::string& formula, int32_t& nominalMass) {
  formula.clear();
  nominalMass = 0;
  if (!HasPoints(structure)) return;
  StructureRecord record;
  std::memset(&record, 0, sizeof record);
  if (!MoleculeToStructureRecord(structure.molecule(), record)) return;
  EngineRequestPtr request = MakeEngineRequest();
  formula = EngineStructureFormula(*request, record);
  // Only the part before the first question mark is weighed, while `formula` keeps the whole text:
  // "C6H6?x" is weighed as "C6H6". Without a question mark the whole formula is used, and with one
  // at the very start the mass stays 0.
  const std::string massPart = formula.substr(0, formula.find('?'));
  if (!massPart.empty()) nominalMass = FormulaToNominalMass(massPart);
}

// The clipboard is first saved as a file in the working folder, since the engine opens structures
// by path. `locator` is set only on success, but `holder`, `name` and `comment` may already have
// changed when the answer is false, so callers must ignore them then.
bool PasteStructureFromClipboard(SearchContext& context, MoleculeRef& holder, StructureLocator& locator,
                                 std::string& name, std::string& comment, bool edit,
                                 const EditClipboardStructureFn& editor) {
  const std::filesystem::path path = context.workFolder / kClipboardMolFile;
  const std::u16string path16 = platform::Utf8ToUtf16(path.string());
  if (IsMDLClipboardAvailable() == 0 || GetMDLClipboardData(nullptr, path16.c_str()) != 0) return false;
  std::unique_ptr<EngineFileHandle> file = OpenMolFile(path.string());
  if (!file) return false;
  // Starting at position 1 with a page of one item, only the first structure of the file is taken.
  int32_t position = 1;
  std::vector<StructureListEntry> entries;
  if (ListMolFileItems(file.get(), 1, nullptr, position, entries) < 1) {
    CloseMolFile(std::move(file));
    return false;
  }
  // Counted before the editor runs, so a cancelled edit uses up its number: after "Clipboard #4"
  // is cancelled, the next paste is "Clipboard #5".
  ++context.clipboardCounter;
  StructureListEntry& entry = entries.front();
  entry.name = "Clipboard #" + std::to_string(context.clipboardCounter);
  ReadStructureFromMolFile(entry.locator.id, holder, file.get());
  name = entry.name;
  comment = entry.comment;
  // Asking for an edit without supplying an editor counts as a cancelled one.
  if (edit && !(editor && editor(holder, name, comment))) {
    CloseMolFile(std::move(file));
    return false;
  }
  StructureLocator stored = entry.locator;
  const bool ok = StoreStructureInTemp(stored, file.get(), name, comment);
  if (ok) locator = stored;
  CloseMolFile(std::move(file));
  return ok;
}

bool AttachClipboardStructure(SpectrumRef& spectrum, SearchContext& context, bool edit, bool takeFormula,
                              const EditClipboardStructureFn& editor) {
  MoleculeRef holder;
  StructureLocator locator{};
  std::string name, comment;
  if (!PasteStructureFromClipboard(context, holder, locator, name, comment, edit, editor)) return false;
  SetSpectrumStructure(spectrum, locator, holder);
  std::optional<std::string_view> newName;
  // The clipboard name is used only where the spectrum has none. `newName` is a view of `name`,
  // which must therefore outlive the calls below.
  if (spectrum.get().Name.empty()) newName = name;
  if (takeFormula) {
    std::string formula;
    int32_t mass = 0;
    GetStructureFormula(holder, formula, mass);
    SetSpectrumNameFormulaMW(spectrum, newName, formula, mass);
  } else {
    SetSpectrumNameFormulaMW(spectrum, newName, {}, {});
  }
  // Comes after the structure, name and formula are set, so that the spectrum is added with all of
  // them.
  AddMemorySpectrum(spectrum, context, kLocatorEdited);
  return true;
}

// Writes the saved text to a scratch file, because the engine takes a path, and moves its first
// item to the temporary store. Only the locator of the spectrum is updated; the drawing itself is
// not loaded here. The scratch file is removed before and after, and the error code keeps a
// missing file from throwing.
bool RestoreHistoryStructure(const std::filesystem::path& workFolder, SpectrumRef& spectrum, std::string_view mol) {
  const std::filesystem::path file = workFolder / kHistoryMolFile;
  std::error_code error;
  std::filesystem::remove(file, error);
  bool restored = false;
  if (!mol.empty() && platform::WriteFileAtomically(file, mol)) {
    if (std::unique_ptr<EngineFileHandle> handle = OpenMolFile(file.string())) {
      StructureLocator stored{1, kStructureSourceFileItem, 0};
      restored = StoreStructureInTemp(stored, handle.get(), spectrum->Name, "");
      CloseMolFile(std::move(handle));
      if (restored) spectrum.Mutable().StructureLocator = stored;
    }
  }
  std::filesystem::remove(file, error);
  return restored;
}

// A nonzero saved stamp decides alone, even against a current stamp of 0 or an equal name. Only a
// saved stamp of 0 falls back to name and formula, which must both match.
bool IsSameLibrarySpectrum(const Spectrum& saved, const Spectrum& now) {
  if (saved.RecordStamp != 0) return saved.RecordStamp == now.RecordStamp;
  return saved.Name == now.Name && saved.Formula == now.Formula;
}

// First looks for the spectrum in the present libraries and, if the same one is there, returns it
// without adding anything to memory. Otherwise the saved spectrum is kept, its structure locator
// is brought up to date and it is added as a memory spectrum. `binding` starts with the answer for
// a failed lookup and becomes kReplaced only when another spectrum is found in its place.
SavedSpectrumBinding RestoreSavedSpectrum(SearchContext& context, std::span<const LibraryRecord> savedLibraries,
                                          EngineFileHandle* structureFile, SpectrumRef& spectrum, int8_t source) {
  SpectrumLocator own = spectrum->Locator;
  // A spectrum that never came from a library (held in memory, or an empty one) has no
  // library to lose.
  const bool fromLibrary = !own.InMemory() && own.id != 0;
  SavedSpectrumBinding binding = fromLibrary ? SavedSpectrumBinding::kLibraryGone : SavedSpectrumBinding::kInMemory;
  if (own.library >= 0 && RemapLocatorLibrary(savedLibraries, own, context.libraries)) {
    SpectrumRef read;
    ReadSpectrumOptions options;
    options.structure = true;
    if (ReadSpectrum(context, own, read, options)) {
      if (IsSameLibrarySpectrum(*spectrum, *read)) {
        spectrum = read;
        return SavedSpectrumBinding::kLibrary;
      }
      binding = SavedSpectrumBinding::kReplaced;
    }
  }
  StructureLocator structure = spectrum->StructureLocator;
  if (binding == SavedSpectrumBinding::kReplaced) {
    // The place now belongs to another spectrum, so the old locator would lead to the wrong
    // structure.
    structure = StructureLocator{};
  } else if (structure.index < 0) {
    // An item of the saved structure file.
    StructureLocator item{structure.id, kStructureSourceFileItem, structure.index};
    if (structureFile == nullptr || !StoreStructureInTemp(item, structureFile, spectrum->Name, ""))
      item = StructureLocator{};
    structure = item;
  } else if (structure.index >= 0 && structure.source != 0) {
    // The structure locator is carried through a SpectrumLocator so that the same remapping serves
    // both. If its library stood at position 2 when saved and stands at 0 now, only the index
    // changes from 2 to 0; id and source come back as they were.
    SpectrumLocator asLibrary;
    asLibrary.id = structure.id;
    asLibrary.extra = structure.source;
    asLibrary.library = structure.index;
    if (RemapLocatorLibrary(savedLibraries, asLibrary, context.libraries))
      structure = {asLibrary.id, static_cast<uint8_t>(asLibrary.extra), asLibrary.library};
    else
      structure = StructureLocator{};
  }
  // Must precede the fetch below, which reads the locator from the spectrum.
  spectrum.Mutable().StructureLocator = structure;
  // The drawing saved with a spectrum whose library place holds another one now is its own;
  // any other structure comes again from where its locator (or its CAS number) points.
  if (binding != SavedSpectrumBinding::kReplaced || spectrum->Structure.empty()) FetchSpectrumStructure(spectrum, context);
  AddMemorySpectrum(spectrum, context, source);
  return binding;
}

// `out` is cleared before anything can fail, so a false answer never leaves an earlier structure
// in it.
bool FetchStructure(SearchContext& context, const StructureLocator& locator, int64_t cas, MoleculeRef& out) {
  out.ClearStructure();
  if (!context.engineReady) return false;
  EngineRequestPtr request = MakeEngineRequest();
  if (!StructuresReadable(*request)) return false;
  StructureLocator l = locator;
  // A locator of all zeros means that no place is known, and the CAS number is then used to find
  // one; a number of 0 ends the search.
  if (l.id == 0 && l.source == 0 && l.index == 0) {
    if (cas == 0 || !EngineFindStructureByCas(context.primaryLibraryIndex, *request, l, cas)) return false;
  }
  SetRequestStructureLocator(*request, l);
  StructureRecord record;
  if (!ReadStructureRecord(*request, record)) return false;
  out = MoleculeRef::MakeStructure(record);
  return true;
}

// Finds its locator as FetchStructure does. The answer is the number of structures read: 0 leaves
// both holders cleared, 1 fills only `first`, and 2 fills both.
int ReadStructurePair(SearchContext& context, const StructureLocator& locator, int64_t cas, MoleculeRef& first,
                      MoleculeRef& second, std::string& text) {
  first.ClearStructure();
  second.ClearStructure();
  text.clear();
  if (!context.engineReady) return 0;
  EngineRequestPtr request = MakeEngineRequest();
  if (!StructuresReadable(*request)) return 0;
  StructureLocator l = locator;
  if (l.id == 0 && l.source == 0 && l.index == 0) {
    if (cas == 0 || !EngineFindStructureByCas(context.primaryLibraryIndex, *request, l, cas)) return 0;
  }
  auto records = std::make_unique<std::array<StructureRecord, 2>>();
  int32_t answer = 0;
  const int count = EngineReadStructurePair(answer, *request, *records, l, text);
  if (count >= 1) first = MoleculeRef::MakeStructure((*records)[0]);
  if (count == 2) second = MoleculeRef::MakeStructure((*records)[1]);
  return count;
}

bool FetchSpectrumStructure(SpectrumRef& spectrum, SearchContext& context) {
  const Spectrum& s = spectrum.get();
  // Without a CAS number the registry number is passed negated, so 71 becomes -71. It is widened
  // first, so the negation cannot overflow, and if both are 0 the result is 0, which
  // FetchStructure takes as no number.
  const int64_t cas = s.CasNumber != 0 ? s.CasNumber : -static_cast<int64_t>(s.RegistryNumber);
  const StructureLocator locator = s.StructureLocator;
  MoleculeRef holder;
  const bool fetched = FetchStructure(context, locator, cas, holder);
  // Done even when the fetch failed, so the spectrum then loses its old drawing but keeps its
  // locator.
  SetSpectrumStructure(spectrum, locator, holder);
  return fetched;
}

bool ReadPrimaryLibraryStructure(int32_t number, SearchContext& context, MoleculeRef& holder) {
  if (!context.engineReady) return false;
  int main = -1;
  // The first library of the main kind is used, whatever its position.
  for (int i = 0; i < context.libraries.size() && main < 0; ++i)
    if (context.libraries.record(i).kind == kLibraryKindMain) main = i;
  if (main < 0) return false;
  // The top bit marks the id as a number still to be resolved, so 5 becomes 0x80000005. The bit is
  // set in unsigned arithmetic because the result is negative as an int32_t.
  StructureLocator l{static_cast<int32_t>(static_cast<uint32_t>(number) | 0x80000000u), kSourceMainNumber,
                     static_cast<int8_t>(main)};
  EngineRequestPtr request = MakeEngineRequest();
  EngineResolveStructureLocator(*request, l);
  return ReadStructureByLocator(l, holder);
}

// The locator found is thrown away; only whether there is one matters.
bool HasBaserefStructureForCas(SearchContext& context, int64_t cas) {
  if (!context.engineReady) return false;
  EngineRequestPtr request = MakeEngineRequest();
  StructureLocator l{};
  return EngineFindStructureByCas(context.primaryLibraryIndex, *request, l, cas);
}

// Fills two parallel lists, names and library indexes, and returns the place in them to preselect,
// not a library position. With user libraries at 1 and 4 listed and 4 current, the answer is 1.
// The user file entry is added even when the engine is not ready, so the lists are not empty on
// return.
int32_t ListLibrariesWithUserStructures(SearchContext& context, const StructureLocator& structure,
                                        const SpectrumLocator& spectrum, std::vector<std::string>& names,
                                        std::vector<int32_t>& indexes) {
  names.clear();
  indexes.clear();
  int32_t current = structure.index;
  if (structure.source != kSourceUserStore && IsInUserLibrary(spectrum, context)) current = spectrum.library;
  int32_t selected = -1;
  if (context.engineReady) {
    EngineRequestPtr request = MakeEngineRequest();
    StructureRecord record;
    for (int i = 0; i < context.libraries.size(); ++i) {
      if (context.libraries.record(i).kind != kLibraryKindUser) continue;
      // Reading record 1 serves as a test for any structures: a library where it fails is left
      // out. The content of the record is not used.
      SetRequestStructureLocator(*request, {1, kSourceUserStore, static_cast<int8_t>(i)});
      if (!ReadStructureRecord(*request, record)) continue;
      if (i == current) selected = static_cast<int32_t>(names.size());
      names.push_back(context.libraries.record(i).name);
      indexes.push_back(i);
    }
    SetRequestStructureLocator(*request, {1, kSourceTemporary, kTemporaryStoreIndex});
    if (ReadStructureRecord(*request, record)) {
      if (structure.source == kSourceTemporary) selected = static_cast<int32_t>(names.size());
      names.emplace_back(AppString(kStringTempLibrary));
      indexes.push_back(kTemporaryStoreIndex);
    }
  }
  // With nothing matched, the choice falls on the user file entry, whose place equals the size
  // before it is added.
  if (selected < 0) selected = static_cast<int32_t>(names.size());
  names.emplace_back(AppString(kStringUserFile));
  indexes.push_back(kUserFileIndex);
  return selected;
}

// The answer is true on failure, including an engine that is not ready, and false when the update
// succeeded.
bool UpdateStructureIndexes(SearchContext& context) {
  if (!context.engineReady) return true;
  EngineRequestPtr request = MakeEngineRequest(StructureIndexCallback);
  int n = 0;
  // Slots are filled without gaps by `n`, while `i` is the library position stored in them; the
  // loop ends when the selection is full.
  for (int i = 0; i < context.libraries.size() && n < kSelectionCapacity; ++i) {
    if (context.libraries.record(i).kind != kLibraryKindUser) continue;
    request->selection.positions[n] = i;
    request->selection.kinds[n] = kLibraryKindUser;
    ++n;
  }
  request->selection.count = n;
  request->userValue.handle = 0;
  request->progressFrom = request->progressTo = 0;
  const bool failed = CallEngine(*request, ENGINE_UPDATE_STRUCTURE_INDEXES) != 0;
  // The progress window is closed after success and failure alike. Its handle is forgotten even
  // without hooks, so a later update does not start with a stale one.
  if (const intptr_t window = StructureIndexProgressWindow(); window != 0) {
    if (EngineUiHooks* hooks = GetEngineUiHooks()) hooks->CloseProgressWindow(window);
  }
  ForgetStructureIndexProgressWindow();
  return failed;
}

}  // namespace tolvan
