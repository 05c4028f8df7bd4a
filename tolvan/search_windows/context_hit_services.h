#pragma once
// The hit lists' services on the program's engine connection.

#include "tolvan/search_windows/hit_list_services.h"

struct SearchContext;

class ContextHitServices : public HitListServices {
 public:
  explicit ContextHitServices(SearchContext& context) : context_(context) {}

  const LibraryList& Libraries() const override;
  bool ReadHitSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum, int32_t* synonymCount,
                       int32_t* retentionIndex) override;
  bool ReadSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) override;
  std::vector<SpectrumLocator> GetRelatedSpectra(const SpectrumLocator& locator) override;
  // The equivalence table is not open in this connection: false.
  bool GetInChIEquivalents(int32_t compoundKey, std::vector<SpectrumLocator>& locators) override;
  bool GetLibrarySpectrumCount(const std::string& libraryName, int32_t& count) override;
  int32_t GetStructureCount(int index) override;
  std::string ConvertName(const std::string& name) override;
  std::string ExportStructureMol(const StructureLocator& locator) override;
  void ImportStructureMol(SpectrumRef& spectrum, std::string_view mol) override;

 private:
  SearchContext& context_;
};
