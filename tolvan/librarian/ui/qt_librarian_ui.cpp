/*
 * Puts the questions of the Librarian and of the import on the screen as modal dialogs, and their
 * progress in a Corvash window. The methods that ask for a name or a selection run a dialog with
 * exec() and leave the caller's argument alone on Cancel. For progress, OpenProgress sets the step
 * count to zero, and each StepProgress adds one and passes it to QtProgress::Advance, whose true
 * result means Cancel. Without an open window the steps do nothing and report no cancel.
 */
#include "tolvan/librarian/ui/qt_librarian_ui.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include "corvash/corvash_ui.h"
#include "platform/utf16.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/ui/import_select_dialog.h"
#include "tolvan/librarian/ui/library_pick_dialogs.h"
#include "tolvan/other_search/ui/identifier_search_dialog.h"
#include "tolvan/spectrum_dialogs/ui/spectrum_info_dialog.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"

namespace tolvan {

namespace {

// The class holds its window as a void pointer, which spares its header the Corvash include; this
// turns it back for the calls.
CorvashWindow AsProgress(void* window) { return static_cast<CorvashWindow>(window); }

}  // namespace

// ---- progress

void QtProgress::Open(int animation, const std::string& title, const std::string& line2, int count) {
  // A window still open is closed first, as its handle is about to be overwritten.
  Close();
  const std::u16string caption = platform::Utf8ToUtf16(title);
  window_ = Progress_Create(0, animation, caption.c_str(), 0, 100, 1);
  // At least 1, because Advance divides by it.
  count_ = std::max(count, 1);
  // No real percentage is -1, so the first Advance sets the text and the bar even at 0 percent.
  percent_ = -1;
  if (!line2.empty()) SetLine(2, line2);
}

void QtProgress::SetLine(int line, const std::string& text) {
  if (window_ == nullptr) return;
  const std::u16string utf16 = platform::Utf8ToUtf16(text);
  Progress_SetString(AsProgress(window_), line, utf16.c_str());
}

bool QtProgress::Advance(int done, const std::string& line3) {
  if (window_ == nullptr) return false;
  // The product is formed in 64 bits, since done * 100 overflows an int from about 21.5 million
  // on. The division rounds down: 7 of 200 gives 3.
  const int percent = static_cast<int>(static_cast<int64_t>(done) * 100 / count_);
  const auto now = std::chrono::steady_clock::now();
  // False here means that Cancel was not looked at, not that it was not pressed; a later call
  // finds out.
  if (percent == percent_ && now - lastLook_ < kLookInterval) return false;
  lastLook_ = now;
  // The item text changes only along with the percentage: of 1000 items, 10 to 19 all stand at 1
  // percent and only the first of them to arrive is named.
  if (percent != percent_) {
    percent_ = percent;
    SetLine(3, line3);
    Progress_SetPos(AsProgress(window_), percent);
  }
  return Progress_IsCanceled(AsProgress(window_)) != 0;
}

// May be called repeatedly, because the handle is cleared; Open and the destructor rely on that.
void QtProgress::Close() {
  if (window_ != nullptr) Progress_Close(AsProgress(window_));
  window_ = nullptr;
}

// ---- the Librarian's dialogs

bool QtLibrarianUi::AskYesNo(const std::string& text) {
  // Closing the box without choosing Yes counts as No.
  return QMessageBox::question(parent_, QStringLiteral("Tolvan"), QString::fromStdString(text)) == QMessageBox::Yes;
}

void QtLibrarianUi::OpenProgress(int animation, const std::string& title, const std::string& line2, int count) {
  done_ = 0;
  progress_.Open(animation, title, line2, count);
}

// Qt keeps override cursors on a stack, so each call with true needs one with false.
void QtLibrarianUi::SetWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

bool QtLibrarianUi::PickLibrary(int pickKind, std::string& name) {
  // Deleting needs an existing library, so this kind gets the dialog without an edit field; every
  // other kind may also return a new name.
  if (pickKind == kPickLibraryToDelete) {
    CDlgPickTheLib dialog(context_, pickKind, parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.PickedName();
    return true;
  }
  CDlgPickTheLibWithCreate dialog(context_, pickKind, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  name = dialog.PickedName();
  return true;
}

bool QtLibrarianUi::AskNewLibraryName(std::string& name) {
  // Only the name is asked for here; no library is created.
  CDlgCreateLib dialog(context_, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  name = dialog.NewName();
  return true;
}

SpectrumEditResult QtLibrarianUi::EditSpectrum(SpectrumRef& spectrum) {
  CDlgSpectEdit dialog(context_, parent_);
  SpectrumEditPrompts prompts = QtSpectrumEditPrompts(&dialog);
  // "Add to Library" asks for the library as the Librarian's other commands do.
  prompts.pickLibrary = [this, &dialog](const std::vector<std::string>&) -> std::optional<std::string> {
    // The list of names handed in is ignored, as the dialog gathers the writable libraries itself.
    // The editor is its parent, so it opens above the editor.
    CDlgPickTheLibWithCreate pick(context_, kPickLibraryToSaveTo, &dialog);
    if (pick.exec() != QDialog::Accepted) return std::nullopt;
    return pick.PickedName();
  };
  dialog.SetPrompts(std::move(prompts));
  dialog.SetSpectrum(spectrum);
  const int result = dialog.exec();
  // The editor ends with one of three codes of its own; with any other result the caller's
  // spectrum stays as it was.
  if (result != kSpectEditReplace && result != kSpectEditAddToList && result != kSpectEditAddToLibrary) {
    return SpectrumEditResult::Cancel;
  }
  spectrum = dialog.Spectrum();
  if (result == kSpectEditReplace) return SpectrumEditResult::Replace;
  return result == kSpectEditAddToList ? SpectrumEditResult::AddToList : SpectrumEditResult::AddToLibrary;
}

QtLibrarianUi::QtLibrarianUi(SearchContext& context, QWidget* parent) : context_(context), parent_(parent) {}
// Defaulted here because the header only declares QtOtherSearchDialogs, and unique_ptr needs the
// full type to delete it.
QtLibrarianUi::~QtLibrarianUi() = default;

// Built at the first call and kept for later ones; this object owns it, so the caller must not
// delete the pointer.
OtherSearchDialogs* QtLibrarianUi::IdentifierDialogs() {
  if (!identifierDialogs_) {
    identifierDialogs_ = std::make_unique<QtOtherSearchDialogs>(parent_);
    identifierDialogs_->SetContext(&context_);
  }
  return identifierDialogs_.get();
}

// ---- the import's dialogs

bool QtSpectrumImportUi::SelectSpectra(std::vector<ImportFileItem>& items, const std::string& path,
                                       CImpExpSpect& options) {
  CDlgImportSelectItems dialog(context_, path, items, options, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  std::vector<ImportFileItem> chosen;
  chosen.reserve(dialog.Result().size());
  // Result() holds positions in `items`: with {0, 3} the first and fourth entries remain, in that
  // order. OK with nothing chosen empties `items` and returns false, as Cancel does.
  for (const int32_t index : dialog.Result()) chosen.push_back(items[static_cast<size_t>(index)]);
  items = std::move(chosen);
  return !items.empty();
}

// Works like SelectSpectra, including the false result for an empty choice; here `file` goes to
// the dialog along with the entries.
bool QtSpectrumImportUi::SelectStructures(std::vector<StructureListEntry>& entries, EngineFileHandle* file) {
  CDlgImportSelectItems dialog(context_, file, entries, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  std::vector<StructureListEntry> chosen;
  chosen.reserve(dialog.Result().size());
  for (const int32_t index : dialog.Result()) chosen.push_back(entries[static_cast<size_t>(index)]);
  entries = std::move(chosen);
  return !entries.empty();
}

bool QtSpectrumImportUi::EditStructure(const MoleculeRef& structure, std::string& name, std::string& comment) {
  return EditClipboardStructure(parent_, structure, name, comment);
}

int QtSpectrumImportUi::AskOverwriteOrPrepend() {
  const std::u16string question = platform::Utf8ToUtf16("You can either OVERWRITE or PREPEND the Spec List contents.");
  const int answer = Ask3(u"Tolvan", question.c_str(), u"&Overwrite", u"&Prepend", u"&Cancel");
  // Callers never receive 0: it becomes 3, and other answers pass through unchanged.
  return answer == 0 ? 3 : answer;
}

void QtSpectrumImportUi::OpenProgress(const std::string& title, int itemCount) {
  done_ = 0;
  progress_.Open(1, title, {}, itemCount);
}

// The percentage passed in is unused; the bar follows the number of calls against itemCount, so
// call this once per item.
bool QtSpectrumImportUi::StepProgress(const std::string& itemName, int) {
  return progress_.Advance(++done_, itemName);
}

}  // namespace tolvan
