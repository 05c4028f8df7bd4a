/*
 * Answers the hit list's questions from maps in memory, so that its tests need no search engine.
 * Tests place spectra and fill the tables for links, counts and structures, and the lookups only
 * read them. Spectra are keyed by library index and id, so placing, reading and removing a library
 * all depend on the same key. A lookup without an entry reports false, zero or an empty value.
 */
#include "tolvan/search_windows/tests/fake_hit_services.h"

#include "platform/testing/test_support.h"
#include "tolvan/testing/msp_test_reader.h"

namespace tolvan {

const std::vector<Spectrum>& MassbankEiSpectra() {
  // Never changed after the first call, so references to its records stay valid for the whole run.
  static const std::vector<Spectrum> spectra = [] {
    const auto file = testing_support::MassbankFile("ei.msp");
    return file ? ReadMspForTests(*file).spectra : std::vector<Spectrum>{};
  }();
  return spectra;
}

FakeHitServices::FakeHitServices() {
  // The order of these calls gives the libraries indexes 0, 1 and 2, which kMain, kReplicate and
  // kUser rely on.
  libraries.AddLibrary("/libs/mainref", "mainref", kLibraryKindMain);
  libraries.AddLibrary("/libs/repref", "repref", kLibraryKindReplicate);
  libraries.AddLibrary("/libs/userlib", "userlib", kLibraryKindUser);
}

SpectrumLocator FakeHitServices::Place(const Spectrum& spectrum, int8_t library, int32_t id) {
  SpectrumLocator l;
  l.id = id;
  l.library = library;
  // A copy, because the source is often a shared record that must keep its own locator. Without a
  // stamp, library 1 and id 3 give 1000000 + 100000 + 3 = 1100003; ids below 100000 keep the
  // stamps of different libraries apart.
  Spectrum copy = spectrum;
  copy.Locator = l;
  // A library spectrum always carries a record stamp; this one is its place's own.
  if (copy.RecordStamp == 0) copy.RecordStamp = 1000000 + library * 100000 + id;
  spectra[KeyOf(l)] = std::move(copy);
  return l;
}

void FakeHitServices::RemoveLibrary(const std::string& name) {
  const int index = libraries.FindByName(name);
  if (index < 0) return;
  libraries.RemoveByName(name);
  std::map<Key, Spectrum> moved;
  for (auto& [key, s] : spectra) {
    // With library 1 removed, spectra of library 0 stay, those of 1 are dropped, and those of 2
    // become library 1. The new key is taken from the locator after it has been lowered.
    if (key.first == index) continue;
    if (key.first > index) --s.Locator.library;
    moved[KeyOf(s.Locator)] = std::move(s);
  }
  spectra = std::move(moved);
}

bool FakeHitServices::ReadHitSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum, int32_t* synonymCount,
                                      int32_t* retentionIndex) {
  const auto it = spectra.find(KeyOf(locator));
  if (it == spectra.end()) return false;
  spectrum = NewSpectrumCopy(it->second);
  if (synonymCount != nullptr) *synonymCount = static_cast<int32_t>(it->second.Synonyms.size());
  if (retentionIndex != nullptr) {
    const auto ri = retention.find(KeyOf(locator));
    *retentionIndex = ri == retention.end() ? 0 : ri->second;
  }
  return true;
}

bool FakeHitServices::ReadSpectrum(const SpectrumLocator& locator, SpectrumRef& spectrum) {
  // Cleared first, so a failed read leaves no earlier spectrum behind. ReadHitSpectrum itself
  // leaves its outputs untouched on a miss.
  ResetSpectrumRef(spectrum);
  return ReadHitSpectrum(locator, spectrum, nullptr, nullptr);
}

std::vector<SpectrumLocator> FakeHitServices::GetRelatedSpectra(const SpectrumLocator& locator) {
  const auto it = related.find(KeyOf(locator));
  return it == related.end() ? std::vector<SpectrumLocator>{} : it->second;
}

bool FakeHitServices::GetInChIEquivalents(int32_t compoundKey, std::vector<SpectrumLocator>& locators) {
  const auto it = equivalents.find(compoundKey);
  if (it == equivalents.end()) return false;
  locators = it->second;
  return true;
}

bool FakeHitServices::GetLibrarySpectrumCount(const std::string& libraryName, int32_t& count) {
  const auto it = spectrumCounts.find(libraryName);
  if (it == spectrumCounts.end()) return false;
  count = it->second;
  return true;
}

int32_t FakeHitServices::GetStructureCount(int index) {
  const auto it = structureCounts.find(index);
  return it == structureCounts.end() ? 0 : it->second;
}

std::string FakeHitServices::ExportStructureMol(const StructureLocator& locator) {
  const auto it = mols.find(locator.id);
  return it == mols.end() ? std::string() : it->second;
}

// The text is only recorded for tests to inspect, not parsed; the spectrum is marked through its
// locator.
void FakeHitServices::ImportStructureMol(SpectrumRef& spectrum, std::string_view mol) {
  importedMols.emplace_back(mol);
  spectrum.Mutable().Locator.library = kLocatorHistory;
}

}  // namespace tolvan
