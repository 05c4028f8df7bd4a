#pragma once
// The operations that change the Spec List and the user libraries behind it: spectra put at
// the front of the list, entries removed, an edited spectrum stored, and the library edits
// the Librarian starts (delete entries' spectra from their libraries, copy or move them into
// a user library, remove a whole user library). Library spectra change only through the
// engine connection; the main and replicate libraries are never written. Every edit keeps
// the list's rows in the windows in step and reports the references other windows dropped.

#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct SearchContext;
class SpecListModel;

// What the edits ask of the person at the screen. The defaults answer as a run without a
// screen: No to every question, no progress window.
class SpecListEditUi {
 public:
  virtual ~SpecListEditUi() = default;
  // Whether somebody answers the questions. Where nobody does, a store that a question would
  // only warn of goes ahead, and the message log says what it changed.
  virtual bool CanAsk() const { return false; }
  virtual bool AskYesNo(const std::string& text);
  // A progress window with the bar at 0 of `count`; `animation` 2 copy, 3 move, 4 delete.
  virtual void OpenProgress(int animation, const std::string& title, const std::string& line2, int count);
  virtual void SetProgressItem(const std::string& line3);
  // One step of the bar; true when Cancel was pressed.
  virtual bool StepProgress();
  virtual void CloseProgress();
  virtual void SetWaitCursor(bool on);
};

// The windows that show the Spec List (the Librarian and the Lib. Search window's pane).
class SpecListViews {
 public:
  virtual ~SpecListViews() = default;
  virtual void InsertRows(int first, int count) { (void)first, (void)count; }
  virtual void RemoveRows(int first, int count) { (void)first, (void)count; }
  virtual void RemoveAllRows() {}
  // The entry now lists another spectrum (an edit stored in its place).
  virtual void EntryChanged(int index) { (void)index; }
};

// The other windows hear of the edits through the connection's message hub
// (SearchContext::messages) and tell how many references they dropped.
class SpecListEditor {
 public:
  SpecListEditor(SearchContext& context, SpecListModel& list, SpecListEditUi& ui, SpecListViews& views);

  // Puts the readable spectra not yet listed at the front, in the order given; with
  // `report`, messages 970/971 count those already listed. Returns how many were added.
  int AddToSpecList(const std::vector<SpectrumLocator>& locators, bool report);
  // Removes the entries of the ascending indexes, run by run from the end; the vector is
  // emptied. Indexes outside the list are ignored.
  void RemoveFromSpecList(std::vector<int>& indexes);

  // Deletes the entry's spectrum from its library (an in-memory spectrum only leaves the
  // list) and the entry; 0 when the engine refused, else the references dropped + 1.
  int DeleteSpecListSpectrum(const SpectrumRef& spectrum, int index);
  // "Delete from library" of the entries: spectra of the main and replicate libraries stay.
  void DeleteSpectraFromLibraries(const std::vector<int>& indexes);
  // Copies the entry's spectrum into the named library; false when it lives there already,
  // cannot be read or the engine refused.
  bool CopySpecListSpectrumToLibrary(int index, const std::string& library);
  // Copies first to last, stopping at the first failure; reports 505/506 with the new total.
  // Returns how many were copied.
  int CopySpectraToLibrary(const std::vector<int>& indexes, const std::string& library);
  // As the copy, last to first, each copied spectrum then deleted from its library (those of
  // the main and replicate libraries stay, with warning 4207 once).
  int MoveSpectraToLibrary(const std::vector<int>& indexes, const std::string& library);
  // Deletes a user library; only when the engine deleted it do its entries leave the list and
  // the other entries' library indexes follow. False when the library was kept.
  bool RemoveLibrary(const std::string& library);

  // The spectrum editor stored an edited copy of entry `index` over its source ("Replace"):
  // a library spectrum keeps its entry, which now lists the stored one; an in-memory
  // spectrum leaves the list (with the references other windows held, warning 4208) and the
  // stored copy comes in front. False when the list did not take it.
  bool TakeReplacedSpectrum(int index, const SpectrumRef& stored);
  // "Add to List": the in-memory spectrum the editor stored goes to the front.
  bool AddEditedSpectrum(const SpectrumRef& stored);

 private:
  // Whether the entry's library is one the program never writes (main, replicate, read-only).
  bool IsProtected(const SpectrumLocator& locator) const;
  void InsertFront(int count);
  void RemoveEntry(int index);
  void ReportCopied(int copied, const std::string& library);

  SearchContext& context_;
  SpecListModel& list_;
  SpecListEditUi& ui_;
  SpecListViews& views_;
};

}  // namespace tolvan
