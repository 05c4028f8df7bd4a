#pragma once
// The library lists of an option page: the libraries a search type may use, and those it
// searches, in order, each with a line saying what the listed libraries hold. The chosen
// order becomes the type's search order of the library list when the page stores; an empty
// choice is refused.

#include <QWidget>
#include <cstdint>

#include "tolvan/options_sheet/field_checks.h"
#include "tolvan/options_sheet/library_summary.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tolvan {

class LibraryList;

class LibraryChild : public QWidget {
 public:
  // Without `count` the engine counts each library's spectra (or structures for type 9).
  LibraryChild(LibraryList& libraries, int32_t searchType, QWidget* parent = nullptr, LibraryCounter count = {});

  int32_t SearchType() const { return searchType_; }
  // Both lists from the library list.
  void Load();
  // The chosen libraries become the search order; error 4043 when none is chosen.
  FieldCheck Store();

  QListWidget* Available() const { return available_; }
  QListWidget* Selected() const { return selected_; }
  QLabel* AvailableSummary() const { return availableSummary_; }
  QLabel* SelectedSummary() const { return selectedSummary_; }
  // Appends the selected available libraries that are not chosen yet, in list order.
  void AddSelected();
  void DeleteSelected();
  void Move(int step);

 private:
  void UpdateButtons();
  void UpdateSelectedSummary();

  LibraryList& libraries_;
  const int32_t searchType_;
  QListWidget* available_;
  QListWidget* selected_;
  LibraryCounter count_;
  QLabel* availableSummary_;
  QLabel* selectedSummary_;
  QPushButton* add_;
  QPushButton* delete_;
  QPushButton* up_;
  QPushButton* down_;
};

}  // namespace tolvan
