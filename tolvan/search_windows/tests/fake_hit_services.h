#pragma once
// Hit-list services over a table of spectra: three libraries (main, replicate, user) whose
// spectra are real MassBank records placed by the tests, with replicate and equivalent
// links, retention indexes, statistics and structure texts as the tests set them.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/search_windows/hit_list_services.h"

namespace tolvan {

// The MassBank EI records (read once); empty when the file is not there.
const std::vector<Spectrum>& MassbankEiSpectra();

class FakeHitServices : public HitListServices {
 public:
  static constexpr int8_t kMain = 0;
  static constexpr int8_t kReplicate = 1;
  static constexpr int8_t kUser = 2;

  using Key = std::pair<int8_t, int32_t>;
  static Key KeyOf(const SpectrumLocator& l) { return {l.library, l.id}; }

  FakeHitServices();

  // Places a copy of `spectrum` at (library, id) and returns its locator; a spectrum
  // without a record stamp gets one of its place.
  SpectrumLocator Place(const Spectrum& spectrum, int8_t library, int32_t id);
  Spectrum& At(const SpectrumLocator& locator) { return spectra[KeyOf(locator)]; }
  // Removes a library as the program does: the list closes up and spectra behind it move.
  void RemoveLibrary(const std::string& name);

  const LibraryList& Libraries() const override { return libraries; }
  bool ReadHitSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum, int32_t* synonymCount,
                       int32_t* retentionIndex) override;
  bool ReadSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) override;
  std::vector<SpectrumLocator> GetRelatedSpectra(const SpectrumLocator& locator) override;
  bool GetInChIEquivalents(int32_t compoundKey, std::vector<SpectrumLocator>& locators) override;
  bool GetLibrarySpectrumCount(const std::string& libraryName, int32_t& count) override;
  int32_t GetStructureCount(int index) override;
  std::string ConvertName(const std::string& name) override { return "{" + name + "}"; }
  std::string ExportStructureMol(const StructureLocator& locator) override;
  void ImportStructureMol(SpectrumRef& spectrum, std::string_view mol) override;

  LibraryList libraries;
  std::map<Key, Spectrum> spectra;
  std::map<Key, std::vector<SpectrumLocator>> related;
  std::map<int32_t, std::vector<SpectrumLocator>> equivalents;
  std::map<Key, int32_t> retention;
  std::map<std::string, int32_t> spectrumCounts;
  std::map<int, int32_t> structureCounts;
  std::map<int32_t, std::string> mols;       // by structure id
  std::vector<std::string> importedMols;
};

// Skips the test when the MassBank spectra are not there.
#define REQUIRE_MASSBANK_SPECTRA()                                                              \
  if (MassbankEiSpectra().size() < 100) GTEST_SKIP() << "public spectra not found: ei.msp (../shared/data/massbank)"

// Record i of the MassBank EI file.
inline const Spectrum& Ei(size_t i) { return MassbankEiSpectra().at(i); }

}  // namespace tolvan
