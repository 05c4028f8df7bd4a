/*
 * Edits the Spec List and the libraries behind it while keeping the model, the rows in the views
 * and the references of other windows in step. An edit changes the model first and tells the views
 * afterwards, because they read the list again. Spectrum deletions pass through one routine that
 * returns the references dropped plus one for the entry, and the batch commands sum these for a
 * closing message. Batches that remove entries work from the highest index down, so the indexes
 * still waiting stay valid.
 */
#include "tolvan/librarian/spec_list_edits.h"

#include <algorithm>

#include "tolvan/base/main_frame_messages.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/spec_list_model.h"

namespace tolvan {

namespace {

constexpr int kAnimationCopy = 2;
constexpr int kAnimationMove = 3;
constexpr int kAnimationDelete = 4;

std::string Formatted(unsigned id, const std::string& text) { return FormatPrintfArgs(AppString(id), text).text; }

}  // namespace

bool SpecListEditUi::AskYesNo(const std::string&) { return false; }
void SpecListEditUi::OpenProgress(int, const std::string&, const std::string&, int) {}
void SpecListEditUi::SetProgressItem(const std::string&) {}
// Never reports Cancel, so a batch run with these defaults goes on to its end or its first
// failure.
bool SpecListEditUi::StepProgress() { return false; }
void SpecListEditUi::CloseProgress() {}
void SpecListEditUi::SetWaitCursor(bool) {}

SpecListEditor::SpecListEditor(SearchContext& context, SpecListModel& list, SpecListEditUi& ui, SpecListViews& views)
    : context_(context), list_(list), ui_(ui), views_(views) {}

// DeleteSpecListSpectrum does not ask this itself: a caller that may hold a library spectrum has
// to test first, as the delete and move batches do. Copying out of a protected library needs no
// test, because the source is only read.
bool SpecListEditor::IsProtected(const SpectrumLocator& locator) const {
  return IsInBaserefLibrary(locator, context_.libraries) || IsInReplicateLibrary(locator, context_.libraries) ||
         IsInReadOnlyLibrary(locator, context_.libraries);
}

void SpecListEditor::InsertFront(int count) {
  if (count > 0) views_.InsertRows(0, count);
}

void SpecListEditor::RemoveEntry(int index) {
  list_.RemoveAt(index);
  views_.RemoveRows(index, 1);
}

int SpecListEditor::AddToSpecList(const std::vector<SpectrumLocator>& locators, bool report) {
  int added = 0;
  // Each spectrum goes to the front, so walking backwards leaves the given order: for A, B, C the
  // list becomes C, then B C, then A B C. A locator given twice is added once, as the second
  // meeting finds it listed.
  for (auto it = locators.rbegin(); it != locators.rend(); ++it) {
    if (list_.Contains(*it)) continue;
    SpectrumRef spectrum;
    if (ReadSpectrum(context_, *it, spectrum) && list_.Prepend(spectrum.get())) ++added;
  }
  InsertFront(added);
  const int already = static_cast<int>(locators.size()) - added;
  if (report && already == 1) ShowMessage(kMsgOneAlreadyListed);
  if (report && already > 1) ShowMessage(kMsgSomeAlreadyListed, already);
  return added;
}

// Duplicates go because a repeated index would break the runs below and spoil the size test for
// removing everything; out-of-range indexes go because RemoveRange does not check them.
void SpecListEditor::RemoveFromSpecList(std::vector<int>& indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  indexes.erase(std::remove_if(indexes.begin(), indexes.end(), [this](int i) { return i < 0 || i >= list_.size(); }),
                indexes.end());
  if (indexes.empty()) return;
  ui_.SetWaitCursor(true);
  // Clearing also resets the sort column and direction, which RemoveRange leaves alone.
  if (static_cast<int>(indexes.size()) == list_.size()) {
    // The views read the list again: it is empty first.
    list_.Clear();
    views_.RemoveAllRows();
    indexes.clear();
  }
  // Runs of consecutive indexes from the end, so that the indexes before a run stay valid.
  while (!indexes.empty()) {
    // With 2, 5, 6 the first pass stops at first = 1 and removes two entries from 5, the second
    // removes one from 2; resize drops the handled run each time.
    size_t first = indexes.size() - 1;
    while (first > 0 && indexes[first - 1] + 1 == indexes[first]) --first;
    const int start = indexes[first];
    const int count = static_cast<int>(indexes.size() - first);
    list_.RemoveRange(start, count);
    views_.RemoveRows(start, count);
    indexes.resize(first);
  }
  ui_.SetWaitCursor(false);
}

int SpecListEditor::DeleteSpecListSpectrum(const SpectrumRef& spectrum, int index) {
  const SpectrumLocator locator = spectrum->Locator;
  int dropped = 0;
  if (locator.InMemory()) {
    if (context_.messages != nullptr) dropped = context_.messages->SpectrumDeleted(locator);
  } else if (!DeleteSpectrumFromLibrary(context_, spectrum, &dropped)) {
    return 0;
  }
  // An index that is out of range or now names another spectrum removes nothing, so a wrong row
  // cannot vanish.
  if (index >= 0 && index < list_.size() && list_.entry(index).Matches(locator)) RemoveEntry(index);
  // The added 1 keeps success apart from the 0 of a refusal: two references dropped elsewhere give
  // 3.
  return dropped + 1;
}

void SpecListEditor::DeleteSpectraFromLibraries(const std::vector<int>& indexes) {
  if (indexes.empty()) return;
  const bool progress = indexes.size() >= 2;
  if (progress) ui_.OpenProgress(kAnimationDelete, "Deleting spectra...", {}, static_cast<int>(indexes.size()));
  int total = 0;
  // The indexes must come in ascending order, as nothing sorts them here: with 1 and 4, deleting
  // entry 4 first leaves entry 1 in place.
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    const int index = *it;
    if (index < 0 || index >= list_.size()) continue;
    if (progress) ui_.SetProgressItem(list_.GetDisplayName(index));
    SpectrumRef spectrum;
    const SpectrumLocator locator = list_.GetLocator(index);
    if (ReadSpectrum(context_, locator, spectrum) && !IsProtected(locator)) {
      total += DeleteSpecListSpectrum(spectrum, index);
    }
    if (progress && ui_.StepProgress()) break;
  }
  if (progress) ui_.CloseProgress();
  if (total > 0) ShowMessage(kMsgDeadReferences, total);
}

bool SpecListEditor::CopySpecListSpectrumToLibrary(int index, const std::string& library) {
  if (index < 0 || index >= list_.size()) return false;
  const SpectrumLocator locator = list_.GetLocator(index);
  if (IsInNamedLibrary(context_.libraries, locator, library)) return false;
  SpectrumRef spectrum;
  if (!ReadSpectrum(context_, locator, spectrum, {.synonyms = true, .structure = true})) return false;
  return AddSpectrumToLibrary(context_, spectrum, library, true);
}

void SpecListEditor::ReportCopied(int copied, const std::string& library) {
  int32_t total = 0, first = 0, last = 0;
  GetLibraryStatistics(library, context_, total, first, last);
  if (copied == 1) {
    ShowMessage(kMsgSpectrumAdded, library, total);
  } else {
    ShowMessage(kMsgSpectraAdded, copied, library, total);
  }
}

int SpecListEditor::CopySpectraToLibrary(const std::vector<int>& indexes, const std::string& library) {
  if (indexes.empty()) return 0;
  const bool progress = indexes.size() >= 2;
  if (progress) {
    ui_.OpenProgress(kAnimationCopy, "Copying spectra...", Formatted(kMsgCopyingTo, library),
                     static_cast<int>(indexes.size()));
  }
  int copied = 0;
  for (const int index : indexes) {
    if (progress && index >= 0 && index < list_.size()) ui_.SetProgressItem(list_.GetDisplayName(index));
    // A failed copy ends the batch but not the function: the progress window is still closed and
    // the copies made so far are reported.
    if (!CopySpecListSpectrumToLibrary(index, library)) break;
    ++copied;
    if (progress && ui_.StepProgress()) break;
  }
  if (progress) ui_.CloseProgress();
  ReportCopied(copied, library);
  return copied;
}

int SpecListEditor::MoveSpectraToLibrary(const std::vector<int>& indexes, const std::string& library) {
  if (indexes.empty()) return 0;
  const bool progress = indexes.size() >= 2;
  if (progress) {
    ui_.OpenProgress(kAnimationMove, "Moving spectra...", Formatted(kMsgMovingTo, library),
                     static_cast<int>(indexes.size()));
  }
  int moved = 0;
  int dropped = 0;
  bool warned = false;
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    const int index = *it;
    if (progress && index >= 0 && index < list_.size()) ui_.SetProgressItem(list_.GetDisplayName(index));
    // The copy comes before the deletion, so a failure here leaves the source untouched. From this
    // point the spectrum counts as moved, even if its source is protected or the engine refuses to
    // delete it.
    if (!CopySpecListSpectrumToLibrary(index, library)) break;
    ++moved;
    const SpectrumLocator locator = list_.GetLocator(index);
    SpectrumRef spectrum;
    if (ReadSpectrum(context_, locator, spectrum)) {
      if (IsProtected(locator)) {
        if (!warned) ShowMessage(kMsgProtectedLibrary);
        warned = true;
      } else {
        dropped += DeleteSpecListSpectrum(spectrum, index);
      }
    }
    if (progress && ui_.StepProgress()) break;
  }
  if (progress) ui_.CloseProgress();
  ReportCopied(moved, library);
  if (dropped > 0) ShowMessage(kMsgDeadReferences, dropped);
  return moved;
}

bool SpecListEditor::RemoveLibrary(const std::string& library) {
  const int index = context_.libraries.FindByName(library);
  if (index < 0) return false;
  // The library goes first: when the engine keeps it, every reference to it stays valid.
  int dropped = 0;
  if (!DeleteLibrary(context_, library, &dropped)) return false;
  // Its entries are found before the later libraries' entries move down into its number;
  // the views then reread only entries that name the libraries as they are now.
  std::vector<int> gone;
  // Positions are kept because library numbers become ambiguous: with index 2 and entries of
  // libraries 2, 3, 1, gone holds 0, and renumbering gives 2, 2, 1, where only the position tells
  // the first two apart.
  for (int i = 0; i < list_.size(); ++i) {
    if (list_.GetLocator(i).library == index) gone.push_back(i);
  }
  dropped += static_cast<int>(gone.size());
  list_.RenumberAfterLibraryRemoved(static_cast<int8_t>(index));
  RemoveFromSpecList(gone);
  if (dropped > 0) ShowMessage(kMsgDeadReferences, dropped);
  return true;
}

bool SpecListEditor::TakeReplacedSpectrum(int index, const SpectrumRef& stored) {
  if (index < 0 || index >= list_.size()) return false;
  const SpectrumLocator old = list_.GetLocator(index);
  if (!old.InMemory()) {
    // The engine replaced the library spectrum under its own identifier: the entry stays
    // where it is. Deleting the "old" one, as for an in-memory spectrum, would delete the
    // spectrum just stored.
    if (!list_.ReplaceAt(index, stored.get())) return false;
    views_.EntryChanged(index);
    return true;
  }
  SpectrumRef previous;
  // For an in-memory spectrum the deletion uses only the locator, so a ref with nothing else
  // filled in will do.
  previous.Mutable().Locator = old;
  const int dropped = DeleteSpecListSpectrum(previous, index);
  if (dropped > 0) ShowMessage(kMsgDeadReferences, dropped);
  // Comes after the deletion: if the stored copy had the old locator, Prepend would refuse it
  // while the old entry was still listed.
  return AddEditedSpectrum(stored);
}

bool SpecListEditor::AddEditedSpectrum(const SpectrumRef& stored) {
  if (!list_.Prepend(stored.get())) return false;
  InsertFront(1);
  return true;
}

}  // namespace tolvan
