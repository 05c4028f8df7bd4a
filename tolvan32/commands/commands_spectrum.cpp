// Reading, adding, replacing and deleting library spectra.

#include <algorithm>

#include "tolvan32/commands/command_preamble.h"
#include "tolvan32/commands/engine_commands.h"
#include "tolvan32/commands/engine_state.h"
#include "tolvan32/commands/structure_sources.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32 {

int32_t CmdReadSpectrum(EngineRequest& r) {
  EngineSpectrumRecord* record = r.record2;
  if (!record) return kEngineBadArgument;
  std::shared_ptr<Library> lib;
  int position = 0;
  int32_t e = RequireLibrary(r, LibraryFrom::kSpectrumLocator, LibraryUse::kRead, &lib, &position);
  if (e != kEngineOk) return e;
  if (r.spectrumId <= 0) return kEngineNotFound;
  if (Engine::Instance().holdingReads()) lib->HoldReads();
  StoredSpectrum s;
  if ((e = lib->Read(r.spectrumId, &s)) != kEngineOk) return e;
  const int capacity = std::clamp(record->relatedCount, 0, kEngineMaxRelated);
  std::vector<int32_t> related;
  if (capacity > 0 && (e = lib->Related(s, capacity, &related)) != kEngineOk) return e;
  SpectrumToRecord(s, {lib->kind(), static_cast<int8_t>(position)}, record);
  record->relatedCount = static_cast<int32_t>(related.size());
  for (size_t i = 0; i < related.size(); ++i)
    record->related[i] = {related[i], 0, static_cast<int8_t>(position)};
  r.spectrumExtra = 0;
  return kEngineOk;
}

int32_t CmdBeginReads(EngineRequest&) {
  Engine::Instance().BeginReads();
  return kEngineOk;
}

int32_t CmdEndReads(EngineRequest&) {
  Engine::Instance().EndReads();  // done by the dispatch already; nothing held is no error
  return kEngineOk;
}

// A record replaces a spectrum when it carries the identifier of one that is stored in
// this library and was read from it: its locator names this library (or it has none) and
// its kind byte is not that of a main or replicate library. A spectrum copied from another
// library keeps that library's identifier in its record; it is added under a new one.
static bool ReplacesStored(const EngineSpectrumRecord& rec, int position, int32_t id, Library& lib) {
  if (id <= 0) return false;
  const auto kindByte = static_cast<uint8_t>(static_cast<uint32_t>(rec.idExtension) >> 24);
  if (kindByte & (static_cast<uint8_t>(LibraryKind::kMain) | static_cast<uint8_t>(LibraryKind::kReplicate))) return false;
  if (rec.locatorId != 0 && rec.locatorLibrary != position) return false;
  return lib.Exists(id);
}

int32_t CmdAddSpectrum(EngineRequest& r) {
  EngineSpectrumRecord* record = r.record;
  if (!record) return kEngineBadArgument;
  std::shared_ptr<Library> lib;
  int position = 0;
  int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kWrite, &lib, &position);
  if (e != kEngineOk) return e;
  StoredSpectrum s;
  if (!SpectrumFromRecord(*record, &s, nullptr)) return kEngineBadArgument;
  s.riDefaultType = r.riFlags & 0x07;
  // A record without a drawing of its own that names a structure the engine holds (the
  // temporary store, another library) takes that structure along.
  if (!s.structure) {
    StructureRecord held;
    const StructureLocator named{record->structureId, static_cast<uint8_t>(record->structureSource),
                                 record->structureIndex};
    if (ReadHeldStructure(named, &held) == kEngineOk) s.structure = held;
  }
  if (ReplacesStored(*record, position, s.id, *lib)) {
    e = lib->Replace(s);
  } else {
    e = lib->Add(s);
  }
  if (e != kEngineOk) return e;
  // The identifier, stamp and locator go back into the caller's record.
  StoredSpectrum ids;
  ids.id = s.id;
  EngineSpectrumRecord stamped{};
  SpectrumToRecord(ids, {lib->kind(), static_cast<int8_t>(position)}, &stamped);
  record->idLow = stamped.idLow;
  record->idExtension = stamped.idExtension;
  record->recordStamp = s.stamp;
  record->locatorId = s.id;
  record->locatorExtra = 0;
  record->locatorLibrary = static_cast<int8_t>(position);
  r.spectrumId = s.id;
  r.spectrumExtra = 0;
  r.spectrumLibrary = static_cast<int8_t>(position);
  return kEngineOk;
}

int32_t CmdDeleteSpectrum(EngineRequest& r) {
  if (!r.record) return kEngineBadArgument;
  std::shared_ptr<Library> lib;
  int position = 0;
  int32_t e = RequireLibrary(r, LibraryFrom::kSelection, LibraryUse::kWrite, &lib, &position);
  if (e != kEngineOk) return e;
  const int32_t id = RecordIdentifier(*r.record);
  if (id <= 0) return kEngineNotFound;
  return lib->Delete(id);
}

}  // namespace tolvan32
