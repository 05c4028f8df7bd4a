/*
 * Decides which Librarian commands apply to the selected entries and carries them out. OnCommand
 * first asks IsCommandEnabled, then hands list indices to the method for the command. That method
 * puts its questions through ui_ and leaves the work on listed spectra to editor_. A refused
 * question or cancelled dialog ends a command before its edit starts. The selection is fetched
 * anew on each use, so indices are not kept between commands.
 */
#include "tolvan/librarian/librarian_document.h"

#include "tolvan/base/message_ids.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/librarian/spec_list_model.h"

namespace tolvan {

namespace {

constexpr unsigned kAskDeleteFromLibrary = 514;
constexpr unsigned kAskMoveDeletesSources = 515;
constexpr unsigned kAskDeleteLibrary = 516;
constexpr unsigned kAskDeleteFromLibraries = 518;

}  // namespace

// The defaults leave their reference parameters untouched, so callers must go by the return value
// alone.
bool LibrarianUi::PickLibrary(int, std::string&) { return false; }
bool LibrarianUi::AskNewLibraryName(std::string&) { return false; }
SpectrumEditResult LibrarianUi::EditSpectrum(SpectrumRef&) { return SpectrumEditResult::Cancel; }
OtherSearchDialogs* LibrarianUi::IdentifierDialogs() { return nullptr; }

// Stores references only: the context, list, editor and dialogs must all outlive the document.
LibrarianDocument::LibrarianDocument(SearchContext& context, SpecListModel& list, SpecListEditor& editor,
                                     LibrarianUi& ui)
    : context_(context), list_(list), editor_(editor), ui_(ui) {}

std::vector<SpectrumLocator> LibrarianDocument::SelectedLocators() const {
  std::vector<SpectrumLocator> locators;
  for (const int index : Selected()) locators.push_back(list_.GetLocator(index));
  return locators;
}

// One changeable entry is enough, so a mixed selection still enables deleting and moving. The
// methods that run afterwards can therefore be given protected entries too.
bool LibrarianDocument::AnyEditableLibrarySpectrum(const std::vector<int>& selected) const {
  const LibraryList& libraries = context_.libraries;
  for (const int index : selected) {
    const SpectrumLocator& locator = list_.GetLocator(index);
    if (!IsInBaserefLibrary(locator, libraries) && !IsInReplicateLibrary(locator, libraries) &&
        !IsInReadOnlyLibrary(locator, libraries)) {
      return true;
    }
  }
  return false;
}

// Works in two steps: commands that don't depend on the selection are answered at once, and the
// rest leave the first switch to be judged after the selection has been listed. False means a
// known command that is disabled now, nullopt one that belongs elsewhere.
std::optional<bool> LibrarianDocument::IsCommandEnabled(unsigned id) const {
  switch (id) {
    case librarian::kNewSpectrum:
    case librarian::kExportFromLibraries:
    case librarian::kCreateLibrary: return true;
    case librarian::kDeleteLibrary:
      // Needs a second library besides the one to be deleted, and at least one user library to
      // choose.
      return context_.libraries.size() > 1 && !context_.libraries.ListNamesByKind(kLibraryKindUser, 0).empty();
    case librarian::kLibrarySearch:
    case librarian::kStructureSimilaritySearch:
    case librarian::kEditSpectrum:
    case librarian::kDeleteFromLibrary:
    case librarian::kMoveToLibrary:
    case librarian::kAddToLibrary: break;
    // Not this document's: asked for every command of the menus each time the program
    // idles, so the selection is not listed for them.
    default: return std::nullopt;
  }
  const std::vector<int> selected = Selected();
  const bool any = !selected.empty();
  switch (id) {
    case librarian::kLibrarySearch:
      // Besides a selection, a search needs at least one library in the order for its type, 8 here
      // and 9 for structure similarity.
      return any && !context_.libraries.SearchOrder(8).empty();
    case librarian::kStructureSimilaritySearch:
      return any && !context_.libraries.SearchOrder(9).empty();
    case librarian::kEditSpectrum: return selected.size() == 1;
    case librarian::kDeleteFromLibrary:
    case librarian::kMoveToLibrary: return AnyEditableLibrarySpectrum(selected);
    case librarian::kAddToLibrary: return any;
    default: return std::nullopt;
  }
}

bool LibrarianDocument::OnCommand(unsigned id) {
  // An optional without a value also compares unequal to true, so this turns away unknown commands
  // as well as disabled ones.
  if (IsCommandEnabled(id) != true) return false;
  switch (id) {
    case librarian::kLibrarySearch:
    case librarian::kStructureSimilaritySearch:
      // The command counts as handled even when no runSearch has been set.
      if (runSearch) runSearch(SelectedLocators(), id == librarian::kLibrarySearch ? 8 : 9);
      return true;
    // front() needs a non-empty selection; the check above has just found exactly one entry.
    case librarian::kEditSpectrum: EditSpecListSpectrum(Selected().front()); return true;
    case librarian::kNewSpectrum: EditSpecListSpectrum(-1); return true;
    case librarian::kDeleteFromLibrary: DeleteFromLibrary(Selected()); return true;
    case librarian::kAddToLibrary: AddToLibrary(Selected(), false); return true;
    case librarian::kMoveToLibrary: AddToLibrary(Selected(), true); return true;
    case librarian::kDeleteLibrary: DeleteLibraryCommand(); return true;
    case librarian::kCreateLibrary: CreateLibraryCommand(); return true;
    case librarian::kExportFromLibraries: ExportFromLibraries(); return true;
    default: return false;
  }
}

// The loop only settles which question to ask and removes nothing from `selected`, which goes to
// the editor whole. Entries all from library A give a question naming A; entries from A and B give
// the general one for several libraries.
void LibrarianDocument::DeleteFromLibrary(const std::vector<int>& selected) {
  const LibraryList& libraries = context_.libraries;
  std::string firstLibrary;
  bool twoLibraries = false;
  bool warned = false;
  for (const int index : selected) {
    const SpectrumLocator& locator = list_.GetLocator(index);
    if (IsInBaserefLibrary(locator, libraries) || IsInReplicateLibrary(locator, libraries)) {
      // Shown once, however many protected entries are selected.
      if (!warned) ShowMessage(kMsgProtectedLibrary);
      warned = true;
      continue;
    }
    // A spectrum in memory has no library to name in the question.
    if (locator.InMemory()) continue;
    const std::string name = GetLibraryDisplayName(libraries, locator);
    if (firstLibrary.empty()) {
      firstLibrary = name;
    } else if (name != firstLibrary) {
      twoLibraries = true;
      // A second name settles the wording, so the remaining entries need no look.
      break;
    }
  }
  // With no library name collected there is nothing to confirm, and the editor is called without a
  // question.
  if (!firstLibrary.empty()) {
    const std::string question = twoLibraries ? std::string(AppString(kAskDeleteFromLibraries))
                                              : FormatPrintfArgs(AppString(kAskDeleteFromLibrary), firstLibrary).text;
    if (!ui_.AskYesNo(question)) return;
  }
  editor_.DeleteSpectraFromLibraries(selected);
}

// The order matters: the move question, the choice of library and the check of the texts all come
// before a library is created or a spectrum copied, so a refusal at any of them leaves everything
// as it was.
void LibrarianDocument::AddToLibrary(const std::vector<int>& selected, bool move) {
  if (selected.empty()) return;
  if (move && !ui_.AskYesNo(std::string(AppString(kAskMoveDeletesSources)))) return;
  std::string library;
  if (!ui_.PickLibrary(kPickLibraryToCopyTo, library)) return;
  // Asked before a library is made for names the user may not want to store after all.
  if (!ConfirmTextsFor(selected, library)) return;
  // A negative index means the name is not in the list yet, as when the user typed a new one. If
  // creating it fails, nothing is copied or moved.
  if (context_.libraries.FindByName(library) < 0 && !CreateLibrary(context_, library)) return;
  if (move) {
    editor_.MoveSpectraToLibrary(selected, library);
  } else {
    editor_.CopySpectraToLibrary(selected, library);
  }
}

bool LibrarianDocument::ConfirmTextsFor(const std::vector<int>& selected, const std::string& library) {
  std::vector<SpectrumTextsForLibrary> texts;
  for (const int index : selected) {
    // Skips indices outside the list before GetLocator sees them, and entries whose names are
    // already in library form.
    if (index < 0 || index >= list_.size() || NameInLibraryForm(list_.GetLocator(index))) continue;
    // A spectrum in memory is read from memory, with its synonyms and comment.
    SpectrumRef spectrum;
    if (ReadSpectrum(context_, list_.GetLocator(index), spectrum, {.synonyms = true})) {
      texts.push_back(TextsForLibrary(*spectrum));
    } else {
      // When the spectrum cannot be read, the name kept in the list is still checked, without
      // synonyms or comment.
      texts.push_back({list_.entry(index).name, {}, {}});
    }
  }
  const auto ask = [this](const std::string& question) { return ui_.AskYesNo(question); };
  // When the dialogs cannot ask, an empty function is passed and ConfirmTextsForLibrary decides
  // without the user.
  return ConfirmTextsForLibrary(texts, library, ui_.CanAsk() ? std::function<bool(const std::string&)>(ask) : nullptr);
}

void LibrarianDocument::DeleteLibraryCommand() {
  if (!ui_.AskYesNo(std::string(AppString(kAskDeleteLibrary)))) return;
  std::string library;
  if (!ui_.PickLibrary(kPickLibraryToDelete, library)) return;
  editor_.RemoveLibrary(library);
}

bool LibrarianDocument::CreateLibraryCommand() {
  // Checked before the name is asked for, so that nobody types one in vain.
  if (context_.libraries.size() >= kLibraryListCapacity) {
    ShowMessage(kMsgTooManyLibraries);
    return false;
  }
  std::string name;
  if (!ui_.AskNewLibraryName(name)) return false;
  return CreateLibrary(context_, name);
}

void LibrarianDocument::ExportFromLibraries() {
  OtherSearchDialogs* dialogs = ui_.IdentifierDialogs();
  if (dialogs == nullptr) return;
  std::unique_ptr<SearchResult> result = RunIdSearchDialog(context_, *dialogs);
  if (result == nullptr) return;
  // The hits must be handed over before DestroySearchResult runs; a search without hits skips this
  // step but is still destroyed.
  if (!result->hits.empty()) editor_.AddToSpecList(result->hits, true);
  DestroySearchResult(*result);
}

// Index -1 starts a new, empty spectrum; 0 and up edit that entry. Other values are ignored, and
// so is an entry that cannot be read.
void LibrarianDocument::EditSpecListSpectrum(int index) {
  if (index < -1 || index >= list_.size()) return;
  SpectrumRef spectrum = GetEmptySpectrum();
  if (index >= 0) {
    if (!ReadSpectrum(context_, list_.GetLocator(index), spectrum, {.synonyms = true, .structure = true})) return;
    // Detached before the editor gets it, since EditSpectrum may change the spectrum in place.
    DetachSpectrum(spectrum);
  }
  switch (ui_.EditSpectrum(spectrum)) {
    case SpectrumEditResult::Replace:
      if (index >= 0) {
        // A new spectrum has no entry to replace, so for index -1 the same result adds one
        // instead.
        editor_.TakeReplacedSpectrum(index, spectrum);
      } else {
        editor_.AddEditedSpectrum(spectrum);
      }
      break;
    case SpectrumEditResult::AddToList: editor_.AddEditedSpectrum(spectrum); break;
    // Neither result changes the Spec List: one has put the spectrum in a library, the other
    // stored nothing.
    case SpectrumEditResult::AddToLibrary:
    case SpectrumEditResult::Cancel: break;
  }
}

}  // namespace tolvan
