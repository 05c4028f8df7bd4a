/*
 * Reads and edits libraries by filling an engine request, running a command and turning the answer
 * into spectra, locators or list changes. A library is addressed by its position in
 * context.libraries, so that list and the engine's registration have to agree. Creating, deleting
 * and rescanning therefore change the list first, call RegisterLibraries next and notify the
 * windows last. Spectra held in memory bypass the engine and come from context.memorySpectra.
 * Records and buffers lent to a request belong to the calling function.
 */
#include "tolvan/engine_client/library_access.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "common/name_codec.h"
#include "platform/codepage.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/companion_databases.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/base/main_frame_messages.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

namespace fs = std::filesystem;

namespace {

// Guards record(index) against a locator's library value outside the list: with three libraries 0
// to 2 pass, while -1 and 3 are refused.
bool ValidLibraryIndex(const SearchContext& context, int index) {
  return index >= 0 && index < context.libraries.size();
}

// Reads a library spectrum into `record` with ENGINE_READ_SPECTRUM.
bool EngineReadSpectrum(const SpectrumLocator& locator, EngineSpectrumRecord& record) {
  EngineRequestPtr request = MakeEngineRequest();
  SetRequestSpectrumLocator(*request, locator);
  // The record is lent to the request for this one command; the pointer is cleared again before
  // the request is released.
  request->record2 = &record;
  const bool read = CallEngine(*request, ENGINE_READ_SPECTRUM) == 0;
  request->record2 = nullptr;
  return read;
}

// The name travels as a raw pointer inside an integer, so it is valid just as long as the caller's
// string lives. Without a message hub nothing is sent.
void NotifyLibraryListChanged(SearchContext& context, const std::string& name) {
  if (context.messages != nullptr) context.messages->LibraryListChanged(0, reinterpret_cast<intptr_t>(name.c_str()));
}

}  // namespace

int32_t AddMemorySpectrum(SpectrumRef& spectrum, SearchContext& context, int8_t source) {
  return context.memorySpectra.Add(spectrum, source);
}

void DropUnusedMemorySpectra(SearchContext& context, const std::vector<int32_t>& inUse) {
  context.memorySpectra.DropExcept(inUse);
}

bool ReadSpectrum(SearchContext& context, const SpectrumLocator& locator, SpectrumRef& spectrum,
                  const ReadSpectrumOptions& options) {
  // Emptying the output first means that each failing return below leaves the empty spectrum, not
  // the one from an earlier read.
  spectrum = SpectrumRef();
  if (locator.InMemory()) {
    const SpectrumRef* stored = context.memorySpectra.Find(locator.id);
    // A matching identifier is not enough: the stored spectrum's library value must match too, so
    // a locator with a known number but another source finds nothing.
    if (stored == nullptr || stored->get().Locator.library != locator.library) return false;
    spectrum = *stored;
    return true;
  }
  if (!context.engineReady || !ValidLibraryIndex(context, locator.library)) return false;
  EngineRecordHolder holder(options.synonyms ? kStringListBufferSize : 0);
  if (!EngineReadSpectrum(locator, holder.record())) return false;
  SpectrumFromEngineRecord(spectrum.Mutable(), holder.record());
  // For a main library the structure locator from the record is resolved by the engine. The call
  // works on a copy, so when it fails the locator stays as it was read.
  if (context.libraries.record(locator.library).kind == kLibraryKindMain && spectrum->StructureLocator.source != 0) {
    EngineRequestPtr request = MakeEngineRequest();
    StructureLocator l = spectrum.get().StructureLocator;
    if (EngineResolveStructureLocator(*request, l)) spectrum.Mutable().StructureLocator = l;
  }
  if (options.structure) FetchSpectrumStructure(spectrum, context);
  return true;
}

std::vector<std::string> ReadLibraryTaggedFields(const SpectrumLocator& locator) {
  if (locator.InMemory()) return {};
  // The string list buffer is given unconditionally here, whereas ReadSpectrum provides it just
  // when synonyms are asked for.
  EngineRecordHolder holder(kStringListBufferSize);
  if (!EngineReadSpectrum(locator, holder.record())) return {};
  Spectrum read;
  SpectrumFromEngineRecord(read, holder.record());
  return std::move(read.ExtraFields);
}

bool IsInUserLibrary(const SpectrumLocator& locator, const SearchContext& context) {
  return locator.id > 0 && ValidLibraryIndex(context, locator.library) &&
         context.libraries.record(locator.library).kind == kLibraryKindUser;
}

bool FindSpectrumById(const std::string& libraryName, SearchContext& context, int32_t id, SpectrumLocator& found) {
  const int index = context.libraries.FindByName(libraryName);
  if (index < 0 || !context.engineReady) return false;
  EngineRequestPtr request = MakeEngineRequest();
  return EngineFindId(*request, index, context.libraries.record(index).kind, id, found);
}

std::vector<SpectrumLocator> GetRelatedSpectra(SearchContext& context, const SpectrumLocator& locator) {
  std::vector<SpectrumLocator> related;
  if (locator.InMemory() || !context.engineReady || !ValidLibraryIndex(context, locator.library)) return related;
  EngineRecordHolder holder;
  // The count field works both ways: going in it states how many entries the array can take,
  // coming back it states how many were filled. The clamp below keeps a negative or too large
  // answer from running the loop outside the array.
  holder.record().relatedCount = kEngineMaxRelated;
  if (!EngineReadSpectrum(locator, holder.record())) return related;
  const int count = std::clamp(holder.record().relatedCount, 0, kEngineMaxRelated);
  for (int i = 0; i < count; ++i) {
    const EngineRelatedSpectrum& r = holder.record().related[i];
    SpectrumLocator l;
    l.id = r.id;
    l.extra = r.extra;
    l.library = r.library;
    // The spectrum itself is recognised by identifier and library; the extra field plays no part
    // in the comparison.
    if (!(l.id == locator.id && l.library == locator.library)) related.push_back(l);
  }
  // This comes after the loop so that the duplicate check inside sees the replicates already
  // collected.
  AddMainSpectrumOfReplicate(context.libraries, locator, holder.record().registryNumber, related);
  return related;
}

void AddMainSpectrumOfReplicate(const LibraryList& libraries, const SpectrumLocator& locator, int32_t registryNumber,
                                std::vector<SpectrumLocator>& related) {
  if (registryNumber == 0 || locator.library < 0 || locator.library >= libraries.size() ||
      libraries.record(locator.library).kind != kLibraryKindReplicate) {
    return;
  }
  // Takes the first main library in list order; when the list has none, the index ends at size()
  // and nothing is appended.
  int mainLibrary = 0;
  while (mainLibrary < libraries.size() && libraries.record(mainLibrary).kind != kLibraryKindMain) ++mainLibrary;
  if (mainLibrary == libraries.size()) return;
  EngineRequestPtr request = MakeEngineRequest();
  // Limiting the request to the main library makes the first hit a main library spectrum, not
  // another replicate with the same registry number.
  SelectOneLibrary(*request, mainLibrary, kLibraryKindMain);
  std::vector<SpectrumLocator> found;
  if (!EngineSearchRegistryNumber(*request, std::to_string(registryNumber), found) || found.empty()) return;
  const SpectrumLocator& m = found.front();
  const bool listed = std::any_of(related.begin(), related.end(),
                                  [&m](const SpectrumLocator& r) { return r.id == m.id && r.library == m.library; });
  if (!listed) related.push_back(m);
}

bool GetInChIEquivalents(SearchContext& context, int32_t compoundKey, std::vector<SpectrumLocator>& locators) {
  locators.clear();
  const int main = context.primaryLibraryIndex;
  if (!context.inchiMode0 || !context.settings.inchiOn || !context.engineReady || !ValidLibraryIndex(context, main))
    return false;
  std::vector<int32_t> compounds;
  if (!context.companions->InChIEquivalents(compoundKey, context.settings.inchiIsotope, context.settings.inchiStereo,
                                            compounds))
    return false;
  EngineRequestPtr request = MakeEngineRequest();
  // A compound that cannot be looked up is skipped without ending the loop, so the result may be
  // shorter than the list of compounds, or empty with the answer still true.
  for (const int32_t compound : compounds) {
    SelectOneLibrary(*request, main, context.libraries.record(main).kind);
    SpectrumLocator found;
    if (compound > 0) {  // a registry number
      std::vector<SpectrumLocator> hits;
      if (!EngineSearchRegistryNumber(*request, std::to_string(compound), hits) || hits.empty()) continue;
      // The sign tells which number it is: 1234 is searched as a registry number, -1234 as CAS
      // number 1234. Zero names no compound, and INT32_MIN is left out because negating it would
      // overflow.
      found = hits.front();
    } else if (compound == 0 || compound == INT32_MIN || !EngineFindFirstCas(*request, -compound, found)) {
      continue;
    }
    locators.push_back(found);
  }
  return true;
}

// When the answer is false, count, first and last keep the values the caller put there.
bool GetLibraryStatistics(const std::string& libraryName, SearchContext& context, int32_t& count, int32_t& first,
                          int32_t& last) {
  const int index = context.libraries.FindByName(libraryName);
  if (index < 0 || !context.engineReady) return false;
  EngineRequestPtr request = MakeEngineRequest();
  count = GetLibraryCountAndIdRange(*request, index, context.libraries.record(index).kind, &first, &last);
  return true;
}

bool IsPlainLibraryName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;  // also "." and ".."
  // The cast matters for names in UTF-8: where char is signed, a byte such as 0xC3 would be
  // negative, compare below 0x20 and be refused as a control character.
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

bool CreateLibrary(SearchContext& context, const std::string& name) {
  // A name already listed is refused quietly; the failures up to the engine's command show a
  // message.
  if (context.libraries.FindByName(name) >= 0) return false;
  if (!IsPlainLibraryName(name) || context.settings.libraryFolder.empty()) {
    ShowMessage(kMsgCannotCreateLibrary, name);
    return false;
  }
  const fs::path folder = fs::path(context.settings.libraryFolder) / name;
  std::error_code ec;
  // create_directory also answers false for a folder that already exists. Past this point the
  // folder was made by this call, which is why the clean-up below may remove it with its contents.
  if (!fs::create_directory(folder, ec)) {  // an existing folder is not taken over
    ShowMessage(kMsgCannotCreateLibrary, name);
    return false;
  }
  const auto enginePath = EnginePath(folder.string(), kRequestTextMax);
  EngineRequestPtr request = MakeEngineRequest();
  // A path that cannot be expressed for the engine or does not fit the request text counts as a
  // failure, just like a refused command, and the new folder is removed again.
  if (!enginePath || !SetRequestTextBytes(*request, *enginePath) || CallEngine(*request, ENGINE_CREATE_LIBRARY) != 0) {
    fs::remove_all(folder, ec);
    ShowMessage(kMsgCannotCreateLibrary, name);
    return false;
  }
  if (!context.libraries.AddLibrary(folder.string(), name, kLibraryKindUser)) return false;
  // The engine must know the new library under its position before the windows hear of it, as they
  // may read from it at once.
  if (!RegisterLibraries(context).ok) return false;
  NotifyLibraryListChanged(context, name);
  return true;
}

bool DeleteLibrary(SearchContext& context, const std::string& name, int* referencesDropped) {
  if (referencesDropped != nullptr) *referencesDropped = 0;
  const int index = context.libraries.FindByName(name);
  if (index < 0) return false;
  // A copy, not a reference: the name is still needed for the message after RemoveByName has taken
  // the entry out of the list.
  const LibraryRecord record = context.libraries.record(index);
  // The folder removed is the library folder's own child of that name, never a link.
  std::error_code ec;
  const fs::path libraryFolder = fs::weakly_canonical(fs::path(context.settings.libraryFolder), ec);
  // The list keeps names in lower case; the folder keeps the case it was made with.
  const fs::path folder = fs::weakly_canonical(fs::path(record.path), ec);
  // These conditions must hold together before anything is deleted. symlink_status looks at the
  // path without following it, so a link is refused. With the library folder /libs, a record
  // "mine" at /libs/Mine passes, while /libs/sub/mine fails because its parent is /libs/sub.
  const bool safe = !ec && IsPlainLibraryName(record.name) && record.kind == kLibraryKindUser &&
                    !context.settings.libraryFolder.empty() &&
                    fs::is_directory(fs::symlink_status(fs::path(record.path), ec)) &&
                    folder.parent_path() == libraryFolder &&
                    platform::EqualNoCase(folder.filename().string(), record.name);
  if (!safe) {
    ShowMessage(kMsgCannotDeleteLibrary, name);
    return false;
  }
  EngineRequestPtr request = MakeEngineRequest();
  SelectOneLibrary(*request, index, record.kind);
  // The engine goes first, while the index still means this library on both sides; folder and list
  // are touched after it has agreed.
  if (!context.engineReady || CallEngine(*request, ENGINE_DELETE_LIBRARY) != 0) {
    ShowMessage(kMsgCannotDeleteLibrary, name);
    return false;
  }
  fs::remove_all(folder, ec);  // links inside are removed, not followed
  context.libraries.RemoveByName(name);
  RegisterLibraries(context);
  // The index passed on is the position the library had before removal. If it was 2, the library
  // formerly at 3 is now at 2, and stored references have to follow.
  FollowRemovedLibraryInTransferLists(static_cast<int8_t>(index));
  // Only now do the later libraries have their new positions in the engine too: a window
  // that shows a renumbered reference reads the right library.
  const int dropped = context.messages != nullptr ? context.messages->LibraryRemoved(record.name, index) : 0;
  if (referencesDropped != nullptr) *referencesDropped = dropped;
  return true;
}

bool AddSpectrumToLibrary(SearchContext& context, SpectrumRef& spectrum, const std::string& libraryName,
                          bool withSynonyms) {
  const int index = context.libraries.FindByName(libraryName);
  if (index < 0) return false;
  EngineRecordHolder holder(withSynonyms ? kStringListBufferSize : 0);
  EngineRequestPtr request = MakeEngineRequest();
  // A name held in memory goes into the library in the library form.
  Spectrum written = spectrum.get();
  // The name is encoded in the local copy, so the caller's spectrum is unchanged if adding fails.
  if (!NameInLibraryForm(written.Locator)) EncodeNameCodes(written.Name);
  // The order counts: the record is filled by the conversion before EngineAddSpectrum receives it,
  // and a spectrum that does not convert is not sent.
  if (!context.engineReady || SpectrumToEngineRecord(written, holder.record(), -1) != kSpectrumRecordOk ||
      !EngineAddSpectrum(*request, index, context.libraries.record(index).kind, holder.record(),
                         context.settings.unspecifiedRiType)) {
    ShowMessage(kMsgCannotAddSpectrum, libraryName);
    return false;
  }
  // The record's identifier field holds the number the engine gave; the spectrum is found
  // by that number (command 1), which also gives its locator.
  const EngineSpectrumRecord& stored = holder.record();
  // The number is put together from two halves. The mask keeps the low 16 bits, so an idLow of -1
  // reads as 65535. When the flag in the extension's top byte is set, its low 16 bits become the
  // upper half: 0x0001 with 0x2345 gives 0x12345, or 74565.
  int32_t idNumber = stored.idLow & 0xFFFF;
  if (const auto extension = static_cast<uint32_t>(stored.idExtension); (extension >> 24) & kIdExtensionWideIdBits) {
    idNumber = static_cast<int32_t>(static_cast<uint32_t>(idNumber) | (extension & 0xFFFFu) << 16);
  }
  SpectrumLocator added;
  if (!FindSpectrumById(libraryName, context, idNumber, added)) {
    added.id = stored.locatorId;  // the engine's own answer names it
    added.library = static_cast<int8_t>(index);
  }
  SpectrumRef readBack;
  // If reading back fails, the caller keeps the spectrum it passed in and the answer is still
  // true, because the engine has already stored it.
  if (ReadSpectrum(context, added, readBack, {withSynonyms})) spectrum = readBack;
  if (context.messages != nullptr) context.messages->SpectrumAddedOrReplaced(added);
  return true;
}

bool DeleteSpectrumFromLibrary(SearchContext& context, const SpectrumRef& spectrum, int* referencesDropped) {
  if (referencesDropped != nullptr) *referencesDropped = 0;
  // Locator and display name are taken before the deletion, since the messages and notifications
  // afterwards still need them.
  const SpectrumLocator locator = spectrum.get().Locator;
  const std::string display = GetLibraryDisplayName(context.libraries, locator);
  EngineRecordHolder holder;
  EngineRequestPtr request = MakeEngineRequest();
  if (!context.engineReady || !ValidLibraryIndex(context, locator.library) ||
      SpectrumToEngineRecord(spectrum.get(), holder.record(), -1) != kSpectrumRecordOk) {
    ShowMessage(kMsgCannotDeleteSpectrum, display);
    return false;
  }
  SelectOneLibrary(*request, locator.library, context.libraries.record(locator.library).kind);
  request->record = &holder.record();
  const int32_t result = CallEngine(*request, ENGINE_DELETE_SPECTRUM);
  request->record = nullptr;
  if (result != 0) {
    ShowMessage(kMsgCannotDeleteSpectrum, display);
    return false;
  }
  // References are dropped after the engine has confirmed the deletion; a refusal returns above
  // and leaves them intact.
  DropDeletedSpectrumFromTransferLists(locator);
  if (context.messages != nullptr) {
    // Two notices go out in this order: the first returns how many references the windows dropped,
    // the second follows once they are gone.
    const int dropped = context.messages->SpectrumDeleted(locator);
    if (referencesDropped != nullptr) *referencesDropped = dropped;
    context.messages->SpectrumDeletedFromLibrary(locator);
  }
  return true;
}

bool RescanLibraries(SearchContext& context) {
  // The scan fills a list of its own, so a folder that cannot be loaded leaves context.libraries
  // as it was.
  LibraryList scanned;
  std::vector<std::string> failed;
  if (!scanned.LoadFromFolder(context.workFolder, context.settings.libraryFolder, failed)) return false;
  const std::vector<std::string> added = context.libraries.AddNewUserLibraries(scanned);
  if (added.empty()) return true;
  // One registration covers the libraries found together, and the notices follow it, so a window
  // reacting to the first name can already use the others. With nothing new, the engine is not
  // asked to register again.
  if (!RegisterLibraries(context).ok) return false;
  for (const std::string& name : added) NotifyLibraryListChanged(context, name);
  return true;
}

std::optional<std::vector<int32_t>> QueryLibraryContentStamps(SearchContext& context) {
  if (!context.engineReady) return std::nullopt;
  // The engine writes one stamp per library straight into this buffer, so its length must match
  // the registered list.
  std::vector<int32_t> stamps(static_cast<size_t>(context.libraries.size()), 0);
  // With no libraries the answer is an empty vector without an engine call, which differs from
  // nullopt, the sign of a failed query.
  if (stamps.empty()) return stamps;
  EngineRequestPtr request = MakeEngineRequest();
  request->intOut = stamps.data();
  SetRequestText(*request, kContentStampQuery);
  const int32_t result = CallEngine(*request, ENGINE_QUERY_LIBRARY_FILES);
  request->intOut = nullptr;
  if (result != 0) return std::nullopt;
  return stamps;
}

}  // namespace tolvan
