#pragma once
// Structures through the engine connection: fetching the structure of a spectrum or a
// locator, MOL/SD files opened as structure sources (listing, reading, storing an item in
// the engine's temporary store), the formula and nominal mass of a structure, and the
// structure-index update of the user libraries. Each operation makes its own request and
// reports failure by its result; none shows a message.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/library_record.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct SearchContext;

// ---- structure files and stores

// An open MOL/SD file; null when the path is refused or the engine cannot open it.
std::unique_ptr<EngineFileHandle> OpenMolFile(std::string_view path);
// Closes and frees the handle; nothing for null.
void CloseMolFile(std::unique_ptr<EngineFileHandle> handle);
// Why the first structure of a MOL/SD file cannot be read, for the user ("line 4: ..."),
// read with the program's own MOL reader; empty when it reads.
std::string UnreadableStructureReason(const std::string& path);

// The structure a locator names, into a new holder in `holder`; false leaves it unchanged.
bool ReadStructureByLocator(const StructureLocator& locator, MoleculeRef& holder);
// Item `item` (1-based) of an open file into a new holder; false leaves it unchanged.
bool ReadStructureFromMolFile(int32_t item, MoleculeRef& holder, EngineFileHandle* handle);
// Stores item `item` of an open file in the temporary store under `name`: the new locator
// and a nonzero answer, else 0.
int32_t FindStructureInMolFile(StructureLocator& locator, std::string_view name, int32_t item,
                               EngineFileHandle* handle);
std::string GetStructureName(const StructureLocator& locator);
// A page of 100 structures of the user library at `libraryPosition`, or of the temporary
// store for a negative position, whose names contain `text`.
int32_t ListLibraryStructures(int32_t libraryPosition, const std::string& text, int32_t& position,
                              std::vector<StructureListEntry>& entries);
// A page of the items of an open file.
int32_t ListMolFileItems(EngineFileHandle* handle, int32_t pageSize, const std::string* text, int32_t& position,
                         std::vector<StructureListEntry>& entries);
// The structure of `locator` (a file item of `handle` for source 64) into the temporary
// store under name and comment; the locator becomes the stored one.
bool StoreStructureInTemp(StructureLocator& locator, EngineFileHandle* handle, std::string_view name,
                          std::string_view comment);
// Command 71 option 6 on the record (before descriptors and retention-index estimates).
bool PrepareStructureRecord(StructureRecord& record);

// ---- formulas

// The nominal mass of a formula (command 36); 0 when the engine cannot give one.
int32_t FormulaToNominalMass(std::string_view formula);
// The formula of a structure and the nominal mass of its part before any "?"; empty and 0
// for a structure without points.
void GetStructureFormula(const MoleculeRef& structure, std::string& formula, int32_t& nominalMass);

// ---- the clipboard

// The "Structure" dialog on a pasted structure: true on OK (name and comment may change).
using EditClipboardStructureFn =
    std::function<bool(const MoleculeRef& structure, std::string& name, std::string& comment)>;

// The structure on the clipboard (a MOL file, saved as "clipboard.mol" in the working
// folder) into the engine's temporary store, named "Clipboard #n" with the next clipboard
// number. With `edit` the dialog may rename it and cancel. False when the clipboard holds no
// structure, the dialog was cancelled or the engine could not store it.
bool PasteStructureFromClipboard(SearchContext& context, MoleculeRef& holder, StructureLocator& locator,
                                 std::string& name, std::string& comment, bool edit,
                                 const EditClipboardStructureFn& editor = {});
// Gives `spectrum` the clipboard's structure (its name only when the spectrum has none;
// with `takeFormula` the structure's formula and nominal MW) and makes it an in-memory
// spectrum made in the program. False leaves the spectrum unchanged.
bool AttachClipboardStructure(SpectrumRef& spectrum, SearchContext& context, bool edit, bool takeFormula,
                              const EditClipboardStructureFn& editor = {});

// ---- hit-list histories

// Gives the structure of a history item (the bytes of a MOL file, read back from a hit-list
// file) to the engine's temporary store through "$hist$.mol" in `workFolder`, which is
// removed afterwards; the spectrum's structure locator becomes the stored one. False (the
// spectrum unchanged) when the bytes hold no structure the engine can store.
bool RestoreHistoryStructure(const std::filesystem::path& workFolder, SpectrumRef& spectrum, std::string_view mol);

// ---- saved state

// How a spectrum read back from the saved state was bound to the libraries.
enum class SavedSpectrumBinding {
  kLibrary,      // its library spectrum, read again
  kInMemory,     // it was an in-memory (or an empty) spectrum and stays one
  kLibraryGone,  // its library is no longer listed, or the spectrum no longer reads: a copy
  kReplaced,     // its library holds another spectrum, or another version, there now: a copy
};

// Whether `now`, read from a library, is the spectrum `saved` was read from there: the same
// record stamp; a saved spectrum without one is taken for it when names and formulas agree.
bool IsSameLibrarySpectrum(const Spectrum& saved, const Spectrum& now);

// Binds a spectrum read back from the saved state to the current library list: a library
// spectrum whose library is still there and still holds it (IsSameLibrarySpectrum) is read
// again with its structure. Anything else keeps its saved data and becomes an in-memory
// spectrum of `source`, its structure locator re-bound (an item of the saved structure file
// `structureFile`, named by a negative index byte, goes into the temporary store; without
// the file it is emptied; a library's is re-bound by library name) and its structure
// fetched again. A spectrum whose library holds another one in its place now keeps the
// drawing saved with it, and its structure locator, which may name another compound's
// structure there, is emptied.
SavedSpectrumBinding RestoreSavedSpectrum(SearchContext& context, std::span<const LibraryRecord> savedLibraries,
                                          EngineFileHandle* structureFile, SpectrumRef& spectrum, int8_t source);

// ---- structures of spectra

// The structure of a locator (by CAS number in the main library when the locator is empty);
// the empty structure when the engine cannot read structures or the read fails.
bool FetchStructure(SearchContext& context, const StructureLocator& locator, int64_t cas, MoleculeRef& out);
// As FetchStructure, through the engine's structure pair: the first structure, a second one
// when the engine gives two, and the text that comes with it. Returns 0 (failure; both
// holders empty), 1 or 2.
int ReadStructurePair(SearchContext& context, const StructureLocator& locator, int64_t cas, MoleculeRef& first,
                      MoleculeRef& second, std::string& text);
// FetchStructure for the spectrum's own locator and CAS number (the negated registry number
// when it has none); the spectrum takes the holder whatever the result.
bool FetchSpectrumStructure(SpectrumRef& spectrum, SearchContext& context);
// Structure number `number` of the first main library; false without one.
bool ReadPrimaryLibraryStructure(int32_t number, SearchContext& context, MoleculeRef& holder);
bool HasBaserefStructureForCas(SearchContext& context, int64_t cas);
// The structure stores a structure may be taken from, for a dialog's source choice: user
// libraries with a store, "<temp lib>" (index -101) when the temporary store holds any,
// and "<user file>" (-102). Returns the position to select.
int32_t ListLibrariesWithUserStructures(SearchContext& context, const StructureLocator& structure,
                                        const SpectrumLocator& spectrum, std::vector<std::string>& names,
                                        std::vector<int32_t>& indexes);
// Brings the structure indexes of every user library up to date; true when the engine
// reported an error (the opposite of its siblings, as callers expect).
bool UpdateStructureIndexes(SearchContext& context);

}  // namespace tolvan
