#pragma once
// What a hit list needs of the engine connection: the program's library list, spectrum
// reads, the related and equivalent spectra of a hit, library statistics, the engine's name
// conversion and the MOL text of query structures kept only in memory. The engine client
// implements it for the windows; tests give it a small table of real spectra.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

class LibraryList;
struct SubstructureValue;

class HitListServices {
 public:
  virtual ~HitListServices() = default;

  // The program's current library list; locator library indexes are positions in it.
  virtual const LibraryList& Libraries() const = 0;

  // A hit's spectrum. `synonymCount` and `retentionIndex`, when given, receive the synonym
  // count and the retention index under the live options (in-memory spectra leave both).
  virtual bool ReadHitSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum, int32_t* synonymCount,
                               int32_t* retentionIndex) = 0;
  // Many hits read in a row (a hit list being built) between true and false: the engine
  // holds each library's read transaction meanwhile instead of locking it for every read.
  virtual void HoldHitReads(bool hold) { (void)hold; }
  // A spectrum without its structure and synonyms; the reference is emptied first.
  virtual bool ReadSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) = 0;
  // A spectrum as a printed report shows it: with its synonyms and the structure the panes
  // draw (also one the library gives by CAS number). Without an engine: as ReadHitSpectrum.
  virtual bool ReadReportSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) {
    return ReadHitSpectrum(locator, spectrum, nullptr, nullptr);
  }

  // Replicate spectra of the same compound, the spectrum itself not included.
  virtual std::vector<SpectrumLocator> GetRelatedSpectra(const SpectrumLocator& locator) = 0;
  // Spectra of compounds equivalent to the compound key (CAS number, or minus the registry
  // number); false when the equivalence table cannot be asked.
  virtual bool GetInChIEquivalents(int32_t compoundKey, std::vector<SpectrumLocator>& locators) = 0;

  // The number of spectra of a library; false when the statistics cannot be read.
  virtual bool GetLibrarySpectrumCount(const std::string& libraryName, int32_t& count) = 0;
  // The number of structures of library `index` of the program's list.
  virtual int32_t GetStructureCount(int index) = 0;

  // The engine's name conversion of a library name.
  virtual std::string ConvertName(const std::string& name) = 0;

  // MOL text of a structure held only in memory (user or temporary store); empty when it
  // cannot be written out.
  virtual std::string ExportStructureMol(const StructureLocator& locator) = 0;
  // Loads MOL text as the spectrum's own structure and registers the spectrum in memory.
  virtual void ImportStructureMol(SpectrumRef& spectrum, std::string_view mol) = 0;

  // The engine's analyses of a query spectrum: its nominal MW alone; its MW from its hits
  // (the best candidate; `mws` and `scores`, when both given, the candidates with a score);
  // the substructure values of its hits. Without an engine there are none.
  virtual int32_t EstimateNominalMW(const SpectrumRef& spectrum) {
    (void)spectrum;
    return 0;
  }
  virtual int32_t EstimateMwFromHits(const SpectrumRef& query, const std::vector<SpectrumLocator>& hits,
                                     const std::vector<int32_t>& match, const std::vector<int32_t>& reverse,
                                     std::vector<int32_t>* mws, std::vector<int32_t>* scores) {
    (void)query, (void)hits, (void)match, (void)reverse, (void)mws, (void)scores;
    return 0;
  }
  virtual bool GetSubstructureValues(std::vector<SubstructureValue>& values, const SpectrumRef& query,
                                     const std::vector<SpectrumLocator>& hits, const std::vector<int32_t>& match,
                                     const std::vector<int32_t>& reverse) {
    (void)values, (void)query, (void)hits, (void)match, (void)reverse;
    return false;
  }

  // The structure (or two) of a compound by its structure locator, else by its compound
  // key; returns 0, 1 or 2. Without an engine there is none.
  virtual int ReadStructurePair(int32_t compoundKey, const StructureLocator& locator, MoleculeRef& first,
                                MoleculeRef& second, std::string& text) {
    (void)compoundKey, (void)locator, (void)first, (void)second, (void)text;
    return 0;
  }
};

}  // namespace tolvan
