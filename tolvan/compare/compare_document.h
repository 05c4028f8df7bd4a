#pragma once
// What the "Compare" window holds, without its windows: a reference spectrum and an ordered
// list of spectra, each of which the window compares with the reference in turn. The same
// spectrum may stand in the list more than once. The list keeps itself sound when a library
// goes or a spectrum is deleted, and it travels in the saved state as the reference
// followed by the count and the listed spectra in the spectrum stream form.
//
// The window's list (current entry, top row, paging) hears of every insertion and removal
// through CompareListEvents; the document itself knows nothing of screens.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/base/binary_stream.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

class CCompareListProp;

// Reads the spectrum a locator names; false when it cannot be read.
using CompareSpectrumReader =
    std::function<bool(const SpectrumLocator& locator, SpectrumRef& spectrum, bool withSynonyms)>;

class CompareListEvents {
 public:
  virtual ~CompareListEvents() = default;
  virtual void OnItemsInserted(int index, int count) = 0;
  virtual void OnItemsRemoved(int count, int index) = 0;
  // The displays take their ranges again; `resetZoom` drops a zoom the user made.
  virtual void UpdateDisplays(bool resetZoom) = 0;
  virtual void TitleChanged() = 0;
};

// How far a saved state could be read back.
enum class CompareStateRead {
  kComplete,         // reference and every listed spectrum
  kNothing,          // the stream had already failed: nothing was read
  kReferenceBroken,  // the reference did not read: empty reference, empty list
  kListCut,          // the list ends early: the entries before the damage are kept
};

class CompareDocument {
 public:
  CompareDocument();

  void SetEvents(CompareListEvents* events) { events_ = events; }

  const SpectrumRef& Reference() const { return reference_; }
  const std::vector<SpectrumRef>& Entries() const { return entries_; }
  int Count() const { return static_cast<int>(entries_.size()); }

  // Inserts the spectra of `locators` at `position` (past the end: appended), in their
  // order; a locator that cannot be read is skipped. With `firstAsReference` the first
  // locator is read into the reference (whether or not that succeeds) and not listed.
  // Nothing at all happens for an empty list.
  void InsertSpectra(const std::vector<SpectrumLocator>& locators, size_t position, bool firstAsReference,
                     const CompareSpectrumReader& read);
  // The first locator becomes the reference; false (nothing changed) for an empty list.
  bool PasteReference(const std::vector<SpectrumLocator>& locators, const CompareSpectrumReader& read);
  void SetReference(const SpectrumRef& spectrum);

  // Runs `change`: the displays, which each of its steps would update, update once at its
  // end (a hit list handed over removes, inserts and sets the reference at every search).
  void ChangeAtOnce(const std::function<void()>& change);

  // Removes `count` entries from `first` (clamped to the list).
  void RemoveSpectra(int first, int count);
  // Removes the entries of `indexes` (ascending), or all of them without a list.
  void RemoveEntries(const std::optional<std::vector<int>>& indexes);

  // Library `library` left the library list: its spectra go, those of later libraries
  // (and structure locators of later libraries, whatever their spectrum's library) move
  // down one. Returns the spectra dropped (the reference counts).
  int OnLibraryRemoved(int8_t library);
  // A library spectrum was deleted: every occurrence goes. Returns how many went.
  int OnSpectrumDeleted(const SpectrumLocator& locator);
  // Appends the keys of the in-memory spectra held here (reference first) not yet in `keys`.
  void CollectInMemorySpectra(std::vector<int32_t>& keys) const;

  // "Compare Tool - empty", "... - just 1 spectrum", "... - %d spectra to compare".
  std::string Title() const;
  // The legend of entry `index`: "KESPNO=<registry> " when it has one, "Hit <n>. " when
  // `hitNumber` gives it one (1-based, 0 none), the plot caption, and the comment in quotes.
  // Empty outside the list.
  std::string EntryLabel(int index, const CCompareListProp& prop, const std::string& libraryName,
                         int hitNumber) const;

  // The spectrum written for one the document holds.
  using SavedCopy = std::function<SpectrumRef(const SpectrumRef& held)>;
  // Writes the reference and the list, each spectrum as `copy` gives it (without `copy`, as
  // held).
  void SaveSessionState(OutStream& out, const SavedCopy& copy = {}) const;
  // Replaces the list by the saved one; `rebind` ties each spectrum read to the current
  // libraries (a library spectrum read again, anything else kept in memory).
  CompareStateRead LoadSessionState(InStream& in, const std::function<void(SpectrumRef&)>& rebind);

 private:
  void EraseEntry(int index);
  void Changed(bool resetZoom);

  SpectrumRef reference_;
  std::vector<SpectrumRef> entries_;
  CompareListEvents* events_ = nullptr;
  bool deferring_ = false;  // inside ChangeAtOnce
  bool changed_ = false, resetZoom_ = false;  // what ChangeAtOnce passes on at its end
};

}  // namespace tolvan
