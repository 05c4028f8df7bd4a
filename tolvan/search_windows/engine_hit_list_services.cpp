/*
 * Serves hit lists with spectra, names, structures and counts from the engine. The calls share one
 * request block, which is cleared before each use so that nothing carries over from the previous
 * one. ReadHitSpectrum also keeps the related spectra it finds, and GetRelatedSpectra only looks
 * them up, so a read must come first. Spectra held in memory and a few other services go through
 * hooks that the owner sets; an unset hook gives a failure, zero or no action.
 */
#include "tolvan/search_windows/engine_hit_list_services.h"

#include "platform/files.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/engine_hit_searches.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_estimates.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/library_list.h"

namespace tolvan {

namespace {

constexpr size_t kRelatedCacheLimit = 64;  // links kept between a read and its lookup

}  // namespace

EngineHitListServices::EngineHitListServices(const LibraryList& libraries, const RiSearchOptions& ri,
                                             std::filesystem::path workFolder)
    : libraries_(libraries), ri_(ri), workFolder_(std::move(workFolder)), request_(MakeEngineRequest()) {}

bool EngineHitListServices::ReadHitSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum,
                                            int32_t* synonymCount, int32_t* retentionIndex) {
  // Memory spectra bypass the engine: the synonym count and retention index are not written and no
  // related spectra are kept. Without the hook the read fails.
  if (locator.InMemory()) return readMemorySpectrum && readMemorySpectrum(locator, spectrum);
  // One record for every read: a fresh one is a quarter of a megabyte to allocate and clear,
  // and a hit list reads one for every hit.
  if (!record_) record_ = std::make_unique<EngineRecordHolder>(kStringListBufferSize);
  else record_->Clear();
  EngineRecordHolder& record = *record_;
  ClearEngineRequest(*request_);
  int32_t ri = 0;
  // The engine gets the retention index options only when the caller wants an index back;
  // otherwise both arguments are null.
  const bool read = EngineReadHit(*request_, locator, record.record(), retentionIndex != nullptr ? &ri_ : nullptr,
                                  queryPresent_, retentionIndex != nullptr ? &ri : nullptr);
  ClearEngineRequest(*request_);
  // A failed read leaves the caller's spectrum and counts as they were.
  if (!read) return false;
  Spectrum& s = spectrum.Mutable();
  // Emptied first, so nothing from the spectrum that was here before survives the conversion.
  s = Spectrum{};
  SpectrumFromEngineRecord(s, record.record());
  // A record that carries no id takes the locator it was asked for.
  if (s.Locator.id == 0) s.Locator = locator;
  if (synonymCount != nullptr) *synonymCount = static_cast<int32_t>(s.Synonyms.size());
  if (retentionIndex != nullptr) *retentionIndex = ri;
  // The whole cache is dropped at the limit: with 64 entries kept, the next read clears them and
  // stores its own as the only one. Look up links soon after the read.
  if (related_.size() >= kRelatedCacheLimit) related_.clear();
  std::vector<SpectrumLocator> related = RelatedSpectraOfRecord(record.record());
  AddMainSpectrumOfReplicate(libraries_, s.Locator, s.RegistryNumber, related);
  // The key is the locator the spectrum ended up with, which may differ from the one asked for.
  // Look up with the spectrum's own locator.
  related_[{s.Locator.library, s.Locator.id}] = std::move(related);
  return true;
}

// Brackets a run of reads: call with true before it and false after it. The engine's answer is not
// checked.
void EngineHitListServices::HoldHitReads(bool hold) {
  ClearEngineRequest(*request_);
  CallEngine(*request_, hold ? ENGINE_BEGIN_READS : ENGINE_END_READS);  // only speed is at stake
}

bool EngineHitListServices::ReadSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) {
  // Reset before the id is checked, so the caller does not keep an old spectrum when the read
  // fails. An id of 0 names no spectrum.
  ResetSpectrumRef(spectrum);
  if (locator.id == 0) return false;
  return ReadHitSpectrum(locator, spectrum, nullptr, nullptr);
}

std::vector<SpectrumLocator> EngineHitListServices::GetRelatedSpectra(const SpectrumLocator& locator) {
  const auto it = related_.find({locator.library, locator.id});
  // Empty means either that the spectrum has no links or that its entry is not in the cache.
  return it == related_.end() ? std::vector<SpectrumLocator>{} : it->second;
}

bool EngineHitListServices::GetInChIEquivalents(int32_t compoundKey, std::vector<SpectrumLocator>& locators) {
  return inchiEquivalents && inchiEquivalents(compoundKey, locators);
}

bool EngineHitListServices::GetLibrarySpectrumCount(const std::string& libraryName, int32_t& count) {
  const int index = libraries_.FindByName(libraryName);
  // An unknown name leaves `count` unchanged. A known library with no spectra also returns false,
  // but its count has been written.
  if (index < 0) return false;
  ClearEngineRequest(*request_);
  count = GetLibraryCountAndIdRange(*request_, index, libraries_.record(index).kind, nullptr, nullptr);
  ClearEngineRequest(*request_);
  return count > 0;
}

int32_t EngineHitListServices::GetStructureCount(int index) { return structureCount ? structureCount(index) : 0; }

std::string EngineHitListServices::ConvertName(const std::string& name) {
  std::string text = name;
  ClearEngineRequest(*request_);
  // Works on a copy, so the caller's name stays as it was.
  EngineConvertName(*request_, text);
  ClearEngineRequest(*request_);
  return text;
}

std::string EngineHitListServices::ExportStructureMol(const StructureLocator& locator) {
  // The engine hands the structure over through a file with a fixed name in the work folder, so
  // one export must finish before the next starts.
  const std::filesystem::path file = workFolder_ / kHistoryStructureFile;
  StructureLocator written = locator;
  ClearEngineRequest(*request_);
  const bool ok = EngineWriteStructureByLocator(*request_, file.string(), "", "", written);
  ClearEngineRequest(*request_);
  std::string mol;
  // A failed export and an unreadable file both give an empty string.
  if (ok) mol = platform::ReadWholeFile(file).value_or(std::string());
  std::error_code error;
  // Removed after a failure too, so a later export can't pick up old contents. The error code
  // keeps a missing file from throwing.
  std::filesystem::remove(file, error);
  return mol;
}

void EngineHitListServices::ImportStructureMol(SpectrumRef& spectrum, std::string_view mol) {
  if (importStructureMol) importStructureMol(spectrum, mol);
}

int32_t EngineHitListServices::EstimateNominalMW(const SpectrumRef& spectrum) {
  // The namespace is needed here and in the two methods below: without it the name would find the
  // member function itself.
  return tolvan::EstimateNominalMW(spectrum);
}

int32_t EngineHitListServices::EstimateMwFromHits(const SpectrumRef& query, const std::vector<SpectrumLocator>& hits,
                                                  const std::vector<int32_t>& match,
                                                  const std::vector<int32_t>& reverse, std::vector<int32_t>* mws,
                                                  std::vector<int32_t>* scores) {
  return tolvan::EstimateMwFromHits(query, hits, match, reverse, mws, scores);
}

bool EngineHitListServices::GetSubstructureValues(std::vector<SubstructureValue>& values, const SpectrumRef& query,
                                                  const std::vector<SpectrumLocator>& hits,
                                                  const std::vector<int32_t>& match,
                                                  const std::vector<int32_t>& reverse) {
  return tolvan::GetSubstructureValues(values, query, hits, match, reverse);
}

// Sets only the memory hook. With the others unset, InChI equivalents return false, structure
// counts are 0 and importing a structure does nothing.
std::unique_ptr<EngineHitListServices> MakeHitListServices(SearchContext& context) {
  auto services =
      std::make_unique<EngineHitListServices>(context.libraries, context.settings.riSearch, context.workFolder);
  // The hook keeps this pointer, so the context must outlive the services.
  MemorySpectra* memory = &context.memorySpectra;
  services->readMemorySpectrum = [memory](const SpectrumLocator& locator, SpectrumRef& spectrum) {
    const SpectrumRef* found = memory->Find(locator.id);
    // The lookup goes by id alone, so the library is compared as well; a spectrum with the same id
    // from another library counts as not found.
    if (found == nullptr || (*found)->Locator.library != locator.library) return false;
    spectrum = *found;
    return true;
  };
  return services;
}

}  // namespace tolvan
