#pragma once
// Hit-list services on the search engine: hit spectra read with their replicate links and
// retention index, library statistics, name conversion and the MOL text of query structures
// of the user and temporary stores. What the engine does not keep (spectra held only in
// memory, the InChIKey equivalence table, structure counts, loading MOL text back) comes
// from the program through the hooks; an unset hook counts as failing.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "common/engine_interface.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/ri_search_options.h"
#include "tolvan/search_windows/hit_list_services.h"

namespace tolvan {

class EngineHitListServices : public HitListServices {
 public:
  // `libraries` and `ri` are the program's live records; both must outlive this object.
  EngineHitListServices(const LibraryList& libraries, const RiSearchOptions& ri, std::filesystem::path workFolder);

  // A search with a query is current: hits are read in its context.
  void SetQueryPresent(bool present) { queryPresent_ = present; }

  std::function<bool(const SpectrumLocator&, SpectrumRef&)> readMemorySpectrum;
  std::function<bool(int32_t compoundKey, std::vector<SpectrumLocator>&)> inchiEquivalents;
  std::function<int32_t(int index)> structureCount;
  std::function<void(SpectrumRef&, std::string_view mol)> importStructureMol;

  const LibraryList& Libraries() const override { return libraries_; }
  bool ReadHitSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum, int32_t* synonymCount,
                       int32_t* retentionIndex) override;
  void HoldHitReads(bool hold) override;
  bool ReadSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) override;
  std::vector<SpectrumLocator> GetRelatedSpectra(const SpectrumLocator& locator) override;
  bool GetInChIEquivalents(int32_t compoundKey, std::vector<SpectrumLocator>& locators) override;
  bool GetLibrarySpectrumCount(const std::string& libraryName, int32_t& count) override;
  int32_t GetStructureCount(int index) override;
  std::string ConvertName(const std::string& name) override;
  std::string ExportStructureMol(const StructureLocator& locator) override;
  void ImportStructureMol(SpectrumRef& spectrum, std::string_view mol) override;
  int32_t EstimateNominalMW(const SpectrumRef& spectrum) override;
  int32_t EstimateMwFromHits(const SpectrumRef& query, const std::vector<SpectrumLocator>& hits,
                             const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                             std::vector<int32_t>* mws, std::vector<int32_t>* scores) override;
  bool GetSubstructureValues(std::vector<SubstructureValue>& values, const SpectrumRef& query,
                             const std::vector<SpectrumLocator>& hits, const std::vector<int32_t>& match,
                             const std::vector<int32_t>& reverse) override;

 private:
  const LibraryList& libraries_;
  const RiSearchOptions& ri_;
  std::filesystem::path workFolder_;
  EngineRequestPtr request_;
  std::unique_ptr<EngineRecordHolder> record_;  // the record every read fills
  bool queryPresent_ = false;
  // The replicate links of the spectra read last, by (library, id).
  std::map<std::pair<int8_t, int32_t>, std::vector<SpectrumLocator>> related_;
};

// The file the query structures pass through.
inline constexpr const char* kHistoryStructureFile = "$hist$.mol";

struct SearchContext;

// The services of the program's engine connection: its library list, RI options and working
// folder; spectra held in memory are read from its map, and MOL text loaded back becomes a
// spectrum of that map.
std::unique_ptr<EngineHitListServices> MakeHitListServices(SearchContext& context);

}  // namespace tolvan
