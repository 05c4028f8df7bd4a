/*
 * Passes library edits, Spec List changes and search requests on to the registered document
 * windows and the optional services. The hub keeps one raw pointer per window kind, and its
 * handlers skip kinds without a window and services left unset. Handlers that drop references
 * return the sum of what the windows report, which ReportDeadReferences can turn into a single
 * warning. The calls are made directly, in the order written, so the windows have been told by the
 * time a handler returns.
 */
#include "tolvan/base/main_frame_messages.h"

#include "platform/codepage.h"
#include "tolvan/base/search_type.h"
#include "tolvan/base/show_message.h"

namespace tolvan {

// The defaults return 0 or do nothing, so a window that leaves them alone adds nothing to the
// hub's sums.
intptr_t DocumentWindowEvents::OnLibraryListChanged(uintptr_t, intptr_t) { return 0; }
int DocumentWindowEvents::RemoveLibraryReferences(int, const std::string&) { return 0; }
int DocumentWindowEvents::RemoveDeletedSpectrum(const SpectrumLocator&) { return 0; }
void DocumentWindowEvents::RestartNameSearch() {}
void DocumentWindowEvents::InsertSpecListRows(int, int) {}
void DocumentWindowEvents::RemoveSpecListRow(int) {}
void DocumentWindowEvents::RunLibrarySearchOnList(const std::vector<SpectrumLocator>&, int) {}

// The hub does not own the window. Set the kind back to null before its window is destroyed, or
// the next message goes through a dangling pointer.
void MainFrameMessageHub::SetWindow(DocumentWindowKind kind, DocumentWindowEvents* window) {
  windows_[static_cast<std::size_t>(kind)] = window;
}

DocumentWindowEvents* MainFrameMessageHub::Window(DocumentWindowKind kind) const {
  return windows_[static_cast<std::size_t>(kind)];
}

void MainFrameMessageHub::StatusText(const std::string& text) {
  if (services_.showStatusText) services_.showStatusText(text);
}

intptr_t MainFrameMessageHub::LibraryListChanged(uintptr_t wParam, intptr_t lParam) {
  // Runs before the names window is told, and also when there is no names window.
  if (services_.libraryAdded) services_.libraryAdded();
  DocumentWindowEvents* names = Window(DocumentWindowKind::Names);
  return names != nullptr ? names->OnLibraryListChanged(wParam, lParam) : 0;
}

int MainFrameMessageHub::LibraryRemoved(const std::string& libraryName, int index) {
  int removed = 0;
  for (DocumentWindowKind kind : {DocumentWindowKind::LibSearch, DocumentWindowKind::Names,
                                  DocumentWindowKind::OtherSearch, DocumentWindowKind::Compare}) {
    // The index comes first in the window's call but second in the hub's own parameters.
    if (DocumentWindowEvents* window = Window(kind)) removed += window->RemoveLibraryReferences(index, libraryName);
  }
  // Saved hit lists are told last, and what they drop is not part of the returned count.
  if (services_.savedHitsGone) services_.savedHitsGone(libraryName);
  return removed;
}

int MainFrameMessageHub::SpectrumDeleted(const SpectrumLocator& locator) {
  int removed = 0;
  // The names window is left out here; SpectrumDeletedFromLibrary reaches it through
  // LibraryContentChanged.
  for (DocumentWindowKind kind :
       {DocumentWindowKind::LibSearch, DocumentWindowKind::OtherSearch, DocumentWindowKind::Compare}) {
    if (DocumentWindowEvents* window = Window(kind)) removed += window->RemoveDeletedSpectrum(locator);
  }
  return removed;
}

void MainFrameMessageHub::SpectrumAddedOrReplaced(const SpectrumLocator& locator) { LibraryContentChanged(locator); }

void MainFrameMessageHub::SpectrumDeletedFromLibrary(const SpectrumLocator& locator) {
  LibraryContentChanged(locator);
  // Needs both services, because the saved hits are matched by display name while the caller has
  // only a locator.
  if (services_.savedHitsGone && services_.libraryDisplayName) services_.savedHitsGone(services_.libraryDisplayName(locator));
}

void MainFrameMessageHub::LibraryContentChanged(const SpectrumLocator& locator) {
  DocumentWindowEvents* names = Window(DocumentWindowKind::Names);
  // Without the window and both name services there is nothing to compare or restart.
  if (names == nullptr || !services_.libraryDisplayName || !services_.namesListLibrary) return;
  // The names are compared without regard to case; a change in a library other than the listed one
  // leaves the names list as it is.
  if (platform::EqualNoCase(services_.libraryDisplayName(locator), services_.namesListLibrary())) {
    names->RestartNameSearch();
  }
}

void MainFrameMessageHub::SpecListRowsInserted(int first, int count) {
  for (DocumentWindowKind kind : {DocumentWindowKind::LibSearch, DocumentWindowKind::Librarian}) {
    if (DocumentWindowEvents* window = Window(kind)) window->InsertSpecListRows(first, count);
  }
}

void MainFrameMessageHub::SpecListRowRemoved(int row) {
  for (DocumentWindowKind kind : {DocumentWindowKind::LibSearch, DocumentWindowKind::Librarian}) {
    if (DocumentWindowEvents* window = Window(kind)) window->RemoveSpecListRow(row);
  }
}

void MainFrameMessageHub::SearchSpectra(const std::vector<SpectrumLocator>* locators, bool structureSimilarity) {
  if (locators == nullptr || locators->empty()) return;
  if (services_.addToSpecList) services_.addToSpecList(*locators);
  if (services_.activateWindow) services_.activateWindow(DocumentWindowKind::LibSearch);
  // The window is looked up after activateWindow has run, so one that is registered during the
  // activation is found too.
  if (DocumentWindowEvents* search = Window(DocumentWindowKind::LibSearch)) {
    search->RunLibrarySearchOnList(*locators,
                                   structureSimilarity ? kSearchStructureSimilarity : kSearchLibrarySpectrum);
  }
}

void ReportDeadReferences(int count) {
  if (count > 0) ShowMessage(4208, count);
}

}  // namespace tolvan
