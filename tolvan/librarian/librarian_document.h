#pragma once
// The "Librarian" window's document: which of its commands apply to the entries the user
// selected, and what they do — searches of the entries, the spectrum editor, and the library
// edits (delete the entries' spectra from their libraries, add or move them to a user
// library, create and delete user libraries). The list and the library work belong to the
// SpecListEditor; the dialogs come through LibrarianUi, so every flow runs headless.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/librarian/spec_list_edits.h"

namespace tolvan {

struct SearchContext;
class OtherSearchDialogs;
class SpecListModel;

namespace librarian {
inline constexpr unsigned kOpen = 57601;
inline constexpr unsigned kPaste = 57637;
inline constexpr unsigned kProperties = 32796;
inline constexpr unsigned kExportSelected = 32842;
inline constexpr unsigned kChangeLayout = 32878;
inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kEditSpectrum = 32982;
inline constexpr unsigned kNewSpectrum = 32983;
inline constexpr unsigned kDeleteFromLibrary = 32984;
inline constexpr unsigned kAddToLibrary = 32985;
inline constexpr unsigned kMoveToLibrary = 32986;
inline constexpr unsigned kDeleteLibrary = 32987;
inline constexpr unsigned kLibrarySearch = 32988;
inline constexpr unsigned kStructureSimilaritySearch = 32997;
inline constexpr unsigned kExportFromLibraries = 33004;
inline constexpr unsigned kCreateLibrary = 33007;
}  // namespace librarian

// How the pick dialog is used: its caption and whether it offers a new name.
inline constexpr int kPickLibraryToDelete = 0;  // "Choose library to delete"
inline constexpr int kPickLibraryToCopyTo = 1;  // "Choose library to copy to"
inline constexpr int kPickLibraryToSaveTo = 3;  // "Choose library to save to"

// What the spectrum editor ended with; every result but Cancel has stored the spectrum
// (over its source, as an in-memory spectrum, or in a user library).
enum class SpectrumEditResult { Cancel, Replace, AddToList, AddToLibrary };

// The Librarian's dialogs; the defaults cancel.
class LibrarianUi : public SpecListEditUi {
 public:
  // The library pick dialog: true on OK with the name picked or typed.
  virtual bool PickLibrary(int pickKind, std::string& name);
  // "Create library": true on OK with an accepted new name.
  virtual bool AskNewLibraryName(std::string& name);
  // "Spectrum Information" on a copy of the entry's spectrum (or an empty one); after a
  // result other than Cancel `spectrum` is the stored spectrum with its new locator.
  virtual SpectrumEditResult EditSpectrum(SpectrumRef& spectrum);
  // The identifier dialog "Export from libraries" asks with; null: the command does nothing.
  virtual OtherSearchDialogs* IdentifierDialogs();
};

class LibrarianDocument {
 public:
  LibrarianDocument(SearchContext& context, SpecListModel& list, SpecListEditor& editor, LibrarianUi& ui);

  // The selected entries of the active tab, ascending.
  std::function<std::vector<int>()> selection;
  // A library search (type 8) or structure similarity search (type 9) of the spectra.
  std::function<void(const std::vector<SpectrumLocator>& locators, int searchType)> runSearch;

  // nullopt for a command the document does not handle.
  std::optional<bool> IsCommandEnabled(unsigned id) const;
  bool OnCommand(unsigned id);

  void DeleteFromLibrary(const std::vector<int>& selected);
  // Add (or, with `move`, Move) the entries to a library the user picks or names.
  void AddToLibrary(const std::vector<int>& selected, bool move);
  void DeleteLibraryCommand();
  bool CreateLibraryCommand();
  void EditSpecListSpectrum(int index);
  // "Export from libraries": the spectra an identifier search finds join the Spec List.
  void ExportFromLibraries();

 private:
  std::vector<int> Selected() const { return selection ? selection() : std::vector<int>{}; }
  std::vector<SpectrumLocator> SelectedLocators() const;
  // Some selected entry lives in a library the program may change.
  bool AnyEditableLibrarySpectrum(const std::vector<int>& selected) const;
  // Whether the texts of the entries (names, synonyms, comments) may go into `library`:
  // those held only in memory are put into the library form there (library spectra carry
  // theirs along). One question for them all.
  bool ConfirmTextsFor(const std::vector<int>& selected, const std::string& library);

  SearchContext& context_;
  SpecListModel& list_;
  SpecListEditor& editor_;
  LibrarianUi& ui_;
};

}  // namespace tolvan
