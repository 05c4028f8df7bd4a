/*
 * Asks for the number, range or F= list that an identifier search starts from, and runs the search
 * windows' other modal steps. CheckIdentifierText turns the typed text into an IdentifierInput or
 * a refusal and touches no widget, so it can be used without a dialog. IdentifierSearchDialog
 * builds one of three forms by search type, 3 for ID, 6 for CAS and anything else for registry
 * numbers. Its accept() runs that check, then stores the library choice in the shared
 * SearchContext and the text in a per-run recent list. QtOtherSearchDialogs opens the dialog and
 * hands back its input, or nullopt on Cancel.
 */
#include "tolvan/other_search/ui/identifier_search_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <vector>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/options_sheet/ui/edit_search_options.h"
#include "tolvan/options_sheet/ui/library_child.h"
#include "tolvan/options_sheet/ui/list_controls.h"
#include "tolvan/plot/text_utilities.h"

namespace tolvan {

namespace {

constexpr int32_t kIdSearch = 3;
constexpr int32_t kCasSearch = 6;

// The texts used this run, one list per dialog, newest first.
std::vector<std::string>& RecentTexts(int32_t searchType) {
  // Function-local static, so the lists outlive each dialog and are shared by all of them. The
  // caller gets a reference and accept() assigns through it.
  static std::array<std::vector<std::string>, 3> recent;
  return recent[searchType == kIdSearch ? 0 : searchType == kCasSearch ? 1 : 2];
}

}  // namespace

FieldCheck CheckIdentifierText(int32_t searchType, const std::string& text, IdentifierInput& input,
                               bool* casCheckDigitWrong) {
  // Reset before any check, so a refused text still leaves input holding that text with both
  // numbers 0.
  input = IdentifierInput{text, 0, 0};
  if (casCheckDigitWrong != nullptr) *casCheckDigitWrong = false;
  // An F= text passes with both numbers left at 0; the list it names is not looked at here, so a
  // bad one is not refused at this point.
  if (HasFEqualsPrefix(text)) return std::nullopt;
  if (searchType == kCasSearch) {
    const CasField cas = ReadCasField(text);
    // A wrong check digit is no refusal: "50-00-1" gives false in the test yet sets the flag,
    // leaving the decision to the caller.
    if (cas.refusal) return cas.refusal;
    input.first = cas.number;
    if (casCheckDigitWrong != nullptr) *casCheckDigitWrong = cas.askToContinue;
    return std::nullopt;
  }
  int last = 0, first = 0;
  // The out arguments go last before first. "5-12" gives first 5 and last 12, a lone "5" gives
  // last 0, and "12-5" or "0" is refused.
  if (!ParseNumberRange(text, last, first)) {
    return Refusal{searchType == kIdSearch ? kMsgBadId : kMsgBadRegistryNumber, {FormatArg(text)}};
  }
  input.first = first;
  input.last = last;
  return std::nullopt;
}

IdentifierSearchDialog::IdentifierSearchDialog(SearchContext& context, int32_t searchType, const std::string& preset,
                                               QWidget* parent)
    : QDialog(parent), context_(context), searchType_(searchType), text_(new QComboBox) {
  // F1: the ID, CAS and registry number searches have a topic each.
  desktop::SetHelpContext(this, searchType == kIdSearch ? 1121 : searchType == kCasSearch ? 1116 : 1125);
  setWindowTitle(searchType == kIdSearch    ? "ID Number Search"
                 : searchType == kCasSearch ? "CAS registry number Search"
                                            : "Kesp registry number Search");
  text_->setEditable(true);
  text_->setObjectName("identifierText");
  FillComboFromArray(RecentTexts(searchType), text_);
  // Filling the box can make the newest entry current. Clearing the index also clears the edit
  // text, so the preset has to be set afterwards.
  text_->setCurrentIndex(-1);
  text_->setEditText(QString::fromStdString(preset));
  auto* box = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(searchType == kIdSearch    ? "ID &Number or a range\n (e.g. 1 or 1-5)"
               : searchType == kCasSearch ? "&Enter CAS registry number:"
                                          : "Enter Kesp registry number:",
               text_);
  if (searchType == kIdSearch) {
    library_ = new QComboBox;
    library_->setObjectName("identifierLibrary");
    // The outer loop over kinds groups the box: main libraries first, then replicate, then user
    // ones, each group in record order.
    for (const uint8_t kind : {kLibraryKindMain, kLibraryKindReplicate, kLibraryKindUser}) {
      for (const LibraryRecord& r : context.libraries.records()) {
        if (r.kind == kind) library_->addItem(QString::fromStdString(r.name));
      }
    }
    const std::vector<std::string> chosen = context.libraries.ListSelectedNames(kIdSearch);
    // MatchFixedString ignores case, so a selection stored as "BASEREF" finds an entry "baseref".
    // With no match the first library is taken.
    const int at = chosen.empty() ? -1 : library_->findText(QString::fromStdString(chosen.front()), Qt::MatchFixedString);
    library_->setCurrentIndex(at >= 0 ? at : 0);
    statistics_ = new QLabel;
    form->addRow("&Library", library_);
    form->addRow("Library Statistics", statistics_);
    // Connected after the index is set, so the first statistics come from the direct call below.
    connect(library_, &QComboBox::currentIndexChanged, this, [this] { ShowStatistics(); });
    ShowStatistics();
  }
  box->addLayout(form);
  // An ID search has the single library box, the other types this selection list. accept() tells
  // the forms apart by whether library_ is null.
  if (searchType != kIdSearch) {
    libraries_ = new LibraryChild(context.libraries, searchType);
    libraries_->Load();
    box->addWidget(libraries_);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText("&Search");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  box->addWidget(buttons);
}

void IdentifierSearchDialog::ShowStatistics() {
  int32_t count = 0, first = 0, last = 0;
  const std::string name = library_->currentText().toStdString();
  statistics_->setText(GetLibraryStatistics(name, context_, count, first, last)
                           ? QString("Spectra: %1    ID Range: %2 - %3").arg(count).arg(first).arg(last)
                           : QString());
}

// Every failed check returns before QDialog::accept(), which keeps the dialog open with the text
// as typed.
void IdentifierSearchDialog::accept() {
  const std::string text = Trimmed(text_->currentText().toStdString());
  bool casWrong = false;
  if (const FieldCheck refusal = CheckIdentifierText(searchType_, text, input_, &casWrong)) {
    ShowMessageArgs(refusal->id, refusal->args);
    text_->setFocus();
    return;
  }
  if (casWrong && QMessageBox::question(this, QStringLiteral("Tolvan"), QString::fromUtf8(AppString(kAskInvalidCas).data(), static_cast<qsizetype>(AppString(kAskInvalidCas).size()))) !=
                      QMessageBox::Yes) {
    text_->setFocus();
    return;
  }
  if (library_ != nullptr) {
    if (library_->currentText().isEmpty()) {
      ShowMessage(kMsgNoLibrariesSpecified);
      return;
    }
    // Replaces the ID search's selection with this one library; the constructor reads it back to
    // preselect the box next time.
    context_.libraries.SetSelectionFromNames({library_->currentText().toStdString()}, kIdSearch);
  } else if (const FieldCheck refusal = libraries_->Store()) {
    ShowMessageArgs(refusal->id, refusal->args);
    return;
  }
  std::vector<std::string> listed;
  for (int i = 0; i < text_->count(); ++i) listed.push_back(text_->itemText(i).toStdString());
  // The index can stay on an entry whose text was edited afterwards. Picking "5-7" and changing it
  // to "5-8" must count as new text, hence -1.
  const int selected = text_->currentIndex() >= 0 && text_->itemText(text_->currentIndex()) == text_->currentText()
                           ? text_->currentIndex()
                           : -1;
  RecentTexts(searchType_) = UpdateRecentEntries(listed, selected, text);
  QDialog::accept();
}

bool QtOtherSearchDialogs::EditSearchOptions(SearchContext& context, int32_t searchType) {
  // The qualifier is needed: the member of the same name hides the free function.
  return tolvan::EditSearchOptions(context, searchType, parent_);
}

std::optional<IdentifierInput> QtOtherSearchDialogs::AskIdentifier(int32_t searchType, const std::string& preset) {
  if (context_ == nullptr) return std::nullopt;
  IdentifierSearchDialog dialog(*context_, searchType, preset, parent_);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Input();
}

void QtOtherSearchDialogs::SearchRunning(bool begin) {
  if (begin) {
    // repaint() draws at once, without waiting for the event loop, so the area the closed dialog
    // covered is redrawn before the search starts.
    if (parent_ != nullptr) parent_->window()->repaint();
    // Override cursors stack, so each call with true needs one with false, also when the search
    // fails.
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace tolvan
