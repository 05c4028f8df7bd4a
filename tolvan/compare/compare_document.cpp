/*
 * Holds the reference spectrum and the list of entries compared with it, and tells the window
 * through its events what changed. Edits alter the data first, then report inserted or removed
 * rows, then ask for a redraw through Changed and update the title where the list was touched.
 * ChangeAtOnce gathers the redraws of several edits into one. Session state is written and read in
 * one fixed order: reference, count, entries.
 */
#include "tolvan/compare/compare_document.h"

#include <algorithm>

#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/spectrum_stream.h"
#include "tolvan/printing/report_print_job.h"
#include "tolvan/views/view_properties.h"

namespace tolvan {

namespace {

bool SameLibrarySpectrum(const SpectrumRef& spectrum, const SpectrumLocator& locator) {
  return spectrum->Locator.id == locator.id && spectrum->Locator.library == locator.library;
}

}  // namespace

// The reference starts as the empty spectrum rather than null, because other methods read its
// locator without a check.
CompareDocument::CompareDocument() : reference_(GetEmptySpectrum()) {}

void CompareDocument::Changed(bool resetZoom) {
  if (deferring_) {
    changed_ = true;
    // One edit that needs the zoom reset is enough; later edits that do not need it must not
    // cancel it.
    resetZoom_ = resetZoom_ || resetZoom;
    return;
  }
  if (events_ != nullptr) events_->UpdateDisplays(resetZoom);
}

void CompareDocument::ChangeAtOnce(const std::function<void()>& change) {
  // A nested call just runs its change; the outermost call sends the one redraw. Row and title
  // events are not held back.
  if (deferring_) {
    change();
    return;
  }
  deferring_ = true;
  changed_ = resetZoom_ = false;
  change();
  // Has to be off before Changed is called, or the redraw would only be noted again and not sent.
  deferring_ = false;
  if (changed_) Changed(resetZoom_);
}

void CompareDocument::InsertSpectra(const std::vector<SpectrumLocator>& locators, size_t position,
                                    bool firstAsReference, const CompareSpectrumReader& read) {
  if (locators.empty()) return;
  auto next = locators.begin();
  if (firstAsReference) {
    SpectrumRef reference;
    // A reference that cannot be read becomes the empty spectrum, whereas an unreadable entry
    // below is left out.
    if (!read(*next, reference, true)) reference = GetEmptySpectrum();
    reference_ = reference;
    ++next;
  }
  position = std::min(position, entries_.size());
  for (; next != locators.end(); ++next) {
    SpectrumRef spectrum;
    if (!read(*next, spectrum, false)) continue;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), spectrum);
    if (events_ != nullptr) events_->OnItemsInserted(static_cast<int>(position), 1);
    // Moves on only after an insertion, so the order is kept without gaps: starting at 1 with the
    // second of three unreadable, the first goes to 1 and the third to 2.
    ++position;
  }
  Changed(firstAsReference);
  if (events_ != nullptr) events_->TitleChanged();
}

// Uses only the first locator and keeps the zoom, unlike SetReference. It returns true even when
// the read fails, as the reference has been replaced by the empty one.
bool CompareDocument::PasteReference(const std::vector<SpectrumLocator>& locators, const CompareSpectrumReader& read) {
  if (locators.empty()) return false;
  SpectrumRef reference;
  if (!read(locators.front(), reference, true)) reference = GetEmptySpectrum();
  reference_ = reference;
  Changed(false);
  return true;
}

void CompareDocument::SetReference(const SpectrumRef& spectrum) {
  reference_ = spectrum;
  Changed(true);
}

// Does not check the index and reports only the removed row; callers check it first and then send
// the redraw and title.
void CompareDocument::EraseEntry(int index) {
  entries_.erase(entries_.begin() + index);
  if (events_ != nullptr) events_->OnItemsRemoved(1, index);
}

void CompareDocument::RemoveSpectra(int first, int count) {
  first = std::clamp(first, 0, Count());
  // Limited to what is left: with 5 entries, first 3 and count 10 removes 2.
  count = std::clamp(count, 0, Count() - first);
  entries_.erase(entries_.begin() + first, entries_.begin() + first + count);
  if (events_ != nullptr) events_->OnItemsRemoved(count, first);
  Changed(false);
  if (events_ != nullptr) events_->TitleChanged();
}

// No list at all means every entry, while an empty list removes nothing. Indexes must ascend
// without repeats; those outside the list are skipped.
void CompareDocument::RemoveEntries(const std::optional<std::vector<int>>& indexes) {
  if (!indexes) {
    RemoveSpectra(0, Count());
    return;
  }
  // From the last to the first, so that an ascending list stays valid.
  for (auto it = indexes->rbegin(); it != indexes->rend(); ++it) {
    if (*it < 0 || *it >= Count()) continue;
    EraseEntry(*it);
    Changed(false);
    if (events_ != nullptr) events_->TitleChanged();
  }
}

int CompareDocument::OnLibraryRemoved(int8_t library) {
  int dropped = 0;
  if (reference_->Locator.library == library) {
    reference_ = GetEmptySpectrum();
    Changed(false);
    dropped = 1;
  } else {
    RenumberAfterLibraryRemoved(reference_, library);
  }
  for (int i = 0; i < Count();) {
    // After a removal the next entry has moved to index i, so i advances only when an entry stays.
    // The returned total includes the reference.
    if (entries_[static_cast<size_t>(i)]->Locator.library == library) {
      EraseEntry(i);
      Changed(false);
      if (events_ != nullptr) events_->TitleChanged();
      ++dropped;
      continue;
    }
    RenumberAfterLibraryRemoved(entries_[static_cast<size_t>(i)], library);
    ++i;
  }
  return dropped;
}

// A spectrum can be listed more than once, so the search goes on after a match and drops every
// copy, the reference included.
int CompareDocument::OnSpectrumDeleted(const SpectrumLocator& locator) {
  int dropped = 0;
  if (SameLibrarySpectrum(reference_, locator)) {
    reference_ = GetEmptySpectrum();
    Changed(false);
    dropped = 1;
  }
  for (int i = 0; i < Count();) {
    if (!SameLibrarySpectrum(entries_[static_cast<size_t>(i)], locator)) {
      ++i;
      continue;
    }
    EraseEntry(i);
    Changed(false);
    if (events_ != nullptr) events_->TitleChanged();
    ++dropped;
  }
  return dropped;
}

void CompareDocument::CollectInMemorySpectra(std::vector<int32_t>& keys) const {
  auto collect = [&keys](const SpectrumRef& spectrum) {
    if (!spectrum->Locator.InMemory()) return;
    // Adds to what the caller already collected and keeps each id once.
    if (std::find(keys.begin(), keys.end(), spectrum->Locator.id) == keys.end()) keys.push_back(spectrum->Locator.id);
  };
  collect(reference_);
  for (const SpectrumRef& spectrum : entries_) collect(spectrum);
}

std::string CompareDocument::Title() const {
  const std::string tool = "Compare Tool";
  if (entries_.empty()) return tool + " - empty";
  if (entries_.size() == 1) return tool + " - just 1 spectrum";
  return tool + " - " + std::to_string(entries_.size()) + " spectra to compare";
}

std::string CompareDocument::EntryLabel(int index, const CCompareListProp& prop, const std::string& libraryName,
                                        int hitNumber) const {
  if (index < 0 || index >= Count()) return {};
  const SpectrumRef& spectrum = entries_[static_cast<size_t>(index)];
  std::string label;
  if (hitNumber > 0) label = "Hit " + std::to_string(hitNumber) + ". ";
  if (prop.names)
    label += FormatReportPlotCaption({spectrum, libraryName}, prop.showMw, prop.showCas, prop.showFormula);
  if (!spectrum->Comment.empty()) label += " \"" + spectrum->Comment + "\"";
  // Put in front of everything built so far, the hit number included: number 12 and hit 3 give
  // "KESPNO=12 Hit 3. " and then the name.
  if (spectrum->RegistryNumber != 0) label = "KESPNO=" + std::to_string(spectrum->RegistryNumber) + " " + label;
  return label;
}

// LoadSessionState reads in this same order, so the two must change together. If a copy function
// is given, what it returns is written instead of the held spectrum.
void CompareDocument::SaveSessionState(OutStream& out, const SavedCopy& copy) const {
  const auto write = [&](const SpectrumRef& held) { WriteSpectrumToStream(out, copy ? *copy(held) : *held); };
  write(reference_);
  out.WriteInt32(Count());
  for (const SpectrumRef& spectrum : entries_) write(spectrum);
}

CompareStateRead CompareDocument::LoadSessionState(InStream& in, const std::function<void(SpectrumRef&)>& rebind) {
  // A stream that has already failed leaves the present contents untouched; past this point the
  // old list is gone.
  if (in.failed()) return CompareStateRead::kNothing;
  RemoveSpectra(0, Count());
  SpectrumRef reference = NewSpectrumCopy(Spectrum{});
  ReadSpectrumFromStream(in, reference.Mutable());
  if (in.failed()) {
    SetReference(GetEmptySpectrum());
    return CompareStateRead::kReferenceBroken;
  }
  if (rebind) rebind(reference);
  reference_ = reference;
  int32_t count = 0;
  // The count has no bound of its own: the loop ends at the first spectrum that fails.
  if (!in.ReadInt32(count)) {
    Changed(true);
    return CompareStateRead::kListCut;
  }
  for (int32_t i = 0; i < count && in.good(); ++i) {
    SpectrumRef spectrum = NewSpectrumCopy(Spectrum{});
    ReadSpectrumFromStream(in, spectrum.Mutable());
    // Drops the half-read spectrum but keeps the complete ones before it; the result then says the
    // list was cut.
    if (in.failed()) break;
    if (rebind) rebind(spectrum);
    entries_.push_back(spectrum);
  }
  // The list was emptied above, so one notice starting at row 0 covers all the entries.
  if (!entries_.empty() && events_ != nullptr) events_->OnItemsInserted(0, Count());
  Changed(true);
  if (events_ != nullptr) events_->TitleChanged();
  return in.good() ? CompareStateRead::kComplete : CompareStateRead::kListCut;
}

}  // namespace tolvan
