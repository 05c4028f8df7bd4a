#pragma once
// The main frame's internal post office: the engine client, the libraries code and the
// windows report status texts, library edits and Spec List changes here, and the hub passes
// each on to the document windows concerned, in a fixed order. Counts of references that
// windows drop come back summed; the operation that started the edit reports the total once
// (ReportDeadReferences).
//
//   0x8011 status text                    0x8016 spectrum deleted (library content changed)
//   0x8012 library list changed           0x8017 Spec List rows inserted
//   0x8013 library removed                0x8018 Spec List row removed
//   0x8014 spectrum added or replaced     0x8019 a list of spectra to search
//   0x8015 spectrum deleted (drop references)

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/base/document_window_kind.h"

namespace tolvan {

enum class MainFrameMessage : uint32_t {
  StatusText = 0x8011,
  LibraryListChanged = 0x8012,
  LibraryRemoved = 0x8013,
  SpectrumAddedOrReplaced = 0x8014,
  SpectrumDeleted = 0x8015,
  SpectrumDeletedFromLibrary = 0x8016,
  SpecListRowsInserted = 0x8017,
  SpecListRowRemoved = 0x8018,
  SearchSpectra = 0x8019,
};

// What a document window hears from the main frame. Every event has a neutral default, so
// that each window overrides only what concerns it.
class DocumentWindowEvents {
 public:
  virtual ~DocumentWindowEvents() = default;
  // The library list changed; the two values arrive as the sender gave them.
  virtual intptr_t OnLibraryListChanged(uintptr_t wParam, intptr_t lParam);
  // A library is gone: drop every reference to it; the result is how many went.
  virtual int RemoveLibraryReferences(int libraryIndex, const std::string& libraryName);
  // A spectrum was deleted from its library: drop the references; how many went.
  virtual int RemoveDeletedSpectrum(const SpectrumLocator& locator);
  // The library shown in the names list changed its content.
  virtual void RestartNameSearch();
  virtual void InsertSpecListRows(int first, int count);
  virtual void RemoveSpecListRow(int row);
  virtual void RunLibrarySearchOnList(const std::vector<SpectrumLocator>& locators, int searchType);
};

// What the hub asks of the rest of the program. Unset services are skipped.
struct MainFrameServices {
  std::function<void(const std::string& text)> showStatusText;
  std::function<std::string(const SpectrumLocator& locator)> libraryDisplayName;
  // The library whose names the names list shows.
  std::function<std::string()> namesListLibrary;
  // Adds spectra to the Spec List without reporting those already listed.
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
  // The library list gained a library: windows that only a library of some kind has (the
  // "MSMS Library" window) may open now.
  std::function<void()> libraryAdded;
  // A library (by its name in the list) lost spectra or left the list: the saved hit lists
  // are to drop its hits that went.
  std::function<void(const std::string& libraryName)> savedHitsGone;
  std::function<void(DocumentWindowKind kind)> activateWindow;
};

class MainFrameMessageHub {
 public:
  // The window of a kind; null while no document of that kind exists.
  void SetWindow(DocumentWindowKind kind, DocumentWindowEvents* window);
  DocumentWindowEvents* Window(DocumentWindowKind kind) const;

  MainFrameServices& Services() { return services_; }

  void StatusText(const std::string& text);                                                     // 0x8011
  intptr_t LibraryListChanged(uintptr_t wParam, intptr_t lParam);                               // 0x8012
  // `libraryIndex`: the position the library had in the library list; the libraries after
  // it have moved down one by now.
  int LibraryRemoved(const std::string& libraryName, int libraryIndex);                        // 0x8013
  void SpectrumAddedOrReplaced(const SpectrumLocator& locator);                                 // 0x8014
  int SpectrumDeleted(const SpectrumLocator& locator);                                          // 0x8015
  void SpectrumDeletedFromLibrary(const SpectrumLocator& locator);                              // 0x8016
  void SpecListRowsInserted(int first, int count);                                              // 0x8017
  void SpecListRowRemoved(int row);                                                             // 0x8018
  // Null or empty: nothing happens.
  void SearchSpectra(const std::vector<SpectrumLocator>* locators, bool structureSimilarity);  // 0x8019

 private:
  void LibraryContentChanged(const SpectrumLocator& locator);

  std::array<DocumentWindowEvents*, kDocumentWindowKindCount> windows_{};
  MainFrameServices services_;
};

// Tells the user how many references to deleted spectra or libraries the windows dropped
// (warning 4208); nothing when none were.
void ReportDeadReferences(int count);

}  // namespace tolvan
