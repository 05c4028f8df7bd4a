#pragma once
// Reading and changing library contents through the engine connection: spectra by locator
// (from a library or from the in-memory spectra), related spectra, library statistics,
// creating and deleting user libraries, adding and deleting library spectra, and the
// rescan of the library folder. Edits are announced through the main frame's hub, which
// the connection knows (SearchContext::messages).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct SearchContext;
class LibraryList;

// ---- in-memory spectra

// Registers `spectrum` as an in-memory spectrum of `source` (kLocatorEdited, kLocatorImported,
// kLocatorHistory); its locator takes the new identifier. Returns the identifier.
int32_t AddMemorySpectrum(SpectrumRef& spectrum, SearchContext& context, int8_t source);
// Forgets every in-memory spectrum whose identifier is not in `inUse`.
void DropUnusedMemorySpectra(SearchContext& context, const std::vector<int32_t>& inUse);

// ---- reading

struct ReadSpectrumOptions {
  bool synonyms = false;  // the synonyms travel along (a 4600-byte list)
  bool structure = false; // the structure is fetched too (FetchSpectrumStructure)
};

// The spectrum a locator names; false (and the shared empty spectrum) when it cannot be read.
bool ReadSpectrum(SearchContext& context, const SpectrumLocator& locator, SpectrumRef& spectrum,
                  const ReadSpectrumOptions& options = {});
// The tagged fields ("$:NN" and the value) of the library spectrum `locator` names, as its
// library holds them: for a spectrum read without them (a hit, a plotted spectrum). Empty
// for an in-memory spectrum or one the engine cannot read.
std::vector<std::string> ReadLibraryTaggedFields(const SpectrumLocator& locator);
// A spectrum of a user library: a positive identifier in a library of kind 2.
bool IsInUserLibrary(const SpectrumLocator& locator, const SearchContext& context);
// The locator of spectrum number `id` of a library; false when the library or the number is unknown.
bool FindSpectrumById(const std::string& libraryName, SearchContext& context, int32_t id, SpectrumLocator& found);
// Replicates of a library spectrum (the spectrum itself left out); empty for in-memory ones.
// A spectrum of the replicate library also lists the main library's spectrum of its registry
// number.
std::vector<SpectrumLocator> GetRelatedSpectra(SearchContext& context, const SpectrumLocator& locator);
// For a spectrum of the replicate library (`locator` in `libraries`, with its registry
// number): appends the first main library's spectrum of that registry number to `related`,
// unless it is listed there already. Nothing for other spectra or a registry number of 0.
void AddMainSpectrumOfReplicate(const LibraryList& libraries, const SpectrumLocator& locator, int32_t registryNumber,
                                std::vector<SpectrumLocator>& related);
// The main-library spectra of the compounds equivalent by InChIKey to `compoundKey` (a CAS
// number above 0, else a registry number negated), one per compound, when the InChIKey
// database is open and "On" is set; false otherwise or when the database does not hold it.
bool GetInChIEquivalents(SearchContext& context, int32_t compoundKey, std::vector<SpectrumLocator>& locators);
// Number of spectra and identifier range of a library; false when the name is unknown.
bool GetLibraryStatistics(const std::string& libraryName, SearchContext& context, int32_t& count, int32_t& first,
                          int32_t& last);

// ---- library edits (messages 4031..4034 on failure)

// Whether `name` may name a library folder: not empty, no separator, not "." or "..", no
// leading dot, no control character.
bool IsPlainLibraryName(std::string_view name);

// The edits announce themselves through the connection's message hub (when it has one):
// 0x8012 for a library created or found, 0x8013 for one removed, 0x8014 for a spectrum
// added or replaced, 0x8015 and 0x8016 for one deleted.

// Makes a user library folder `name` in the library folder and registers it; nothing for a
// name already listed.
bool CreateLibrary(SearchContext& context, const std::string& name);
// Deletes a user library: only a plain name, whose folder is a direct child of the library
// folder and no link; when the engine refuses, nothing is removed. Once the libraries are
// registered again without it, the windows drop their references to it and renumber those
// to later libraries; `referencesDropped` (may be null) receives how many they dropped.
bool DeleteLibrary(SearchContext& context, const std::string& name, int* referencesDropped = nullptr);
// Adds the spectrum to the named library (or replaces the library spectrum it was read from)
// and reads it back into `spectrum`.
bool AddSpectrumToLibrary(SearchContext& context, SpectrumRef& spectrum, const std::string& libraryName,
                          bool withSynonyms);
// Deletes the spectrum from its library; the windows then drop their references to it, and
// `referencesDropped` (may be null) receives how many they dropped.
bool DeleteSpectrumFromLibrary(SearchContext& context, const SpectrumRef& spectrum, int* referencesDropped = nullptr);
// Lists the user libraries added to the library folder since the start and registers them.
// False when the folder or the registration fails.
bool RescanLibraries(SearchContext& context);

// Each library's content stamp (command 91, "stamp"), in list order: it changes whenever the
// library changes and differs for a library built again in its place. nullopt when the
// engine cannot say.
std::optional<std::vector<int32_t>> QueryLibraryContentStamps(SearchContext& context);

}  // namespace tolvan
