/*
 * Builds the modal dialogs in which a library is picked from a list or named in an edit field,
 * with the statistics of a library shown beside it. Each constructor fills its list, adds the
 * statistics group, connects the signals and then calls ShowStatistics itself, because the first
 * row became current before anything was connected. OK and a double click, where a dialog offers
 * one, run the dialog's own accept(), which closes it only once there is a usable name. The caller
 * reads that name after exec(). The name remembered between dialogs lives in
 * LastPickedLibraryName().
 */
#include "tolvan/librarian/ui/library_pick_dialogs.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/librarian_document.h"
#include "tolvan/librarian/library_name_rules.h"

namespace tolvan {

namespace {

QString NameText(const std::string& s) { return QString::fromStdString(s); }

// A refused name: the reason goes through the program's message boxes.
void Refuse(const std::string& text) {
  MessageBoxRequest request;
  request.text = text;
  CurrentMessageSink().Show(request);
}

// An empty list of names leaves the box without a current item, so callers must test currentItem()
// for null. The box has no parent until a layout takes it over.
QListWidget* LibraryListBox(const std::vector<std::string>& names) {
  auto* list = new QListWidget;
  for (const std::string& name : names) list->addItem(NameText(name));
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  if (list->count() > 0) list->setCurrentRow(0);
  return list;
}

// The three library dialogs share one help topic.
constexpr uint32_t kLibraryDialogHelpContext = 1128;

// QDialog::accept is virtual, so the connection made here reaches the accept() overrides below,
// and OK cannot bypass their checks.
QDialogButtonBox* OkCancelHelp(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("&Help"));
  desktop::SetHelpContext(dialog, kLibraryDialogHelpContext);
  desktop::ConnectHelpButton(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QGroupBox* Group(const QString& title, QWidget* content) {
  auto* group = new QGroupBox(title);
  auto* box = new QVBoxLayout(group);
  box->addWidget(content);
  return group;
}

}  // namespace

QString PickLibraryCaption(int pickKind) {
  switch (pickKind) {
    case kPickLibraryToDelete: return NameText(std::string(AppString(570)));
    case kPickLibraryToCopyTo: return NameText(std::string(AppString(558)));
    case kPickLibraryToSaveTo: return NameText(std::string(AppString(557)));
    default: return {};
  }
}

// Returned by reference so that CDlgPickTheLibWithCreate::accept() can assign through it; one
// string serves every dialog until the program ends.
std::string& LastPickedLibraryName() {
  static std::string name;
  return name;
}

LibraryStatisticsDialog::LibraryStatisticsDialog(SearchContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {}

// Creates the two labels that ShowStatistics writes to, so a constructor must call this before its
// first ShowStatistics; until then both pointers are null.
QWidget* LibraryStatisticsDialog::StatisticsGroup() {
  auto* group = new QGroupBox(QStringLiteral("Library Statistics"));
  auto* form = new QFormLayout(group);
  count_ = new QLabel;
  range_ = new QLabel;
  form->addRow(QStringLiteral("Spectra"), count_);
  form->addRow(QStringLiteral("ID Range"), range_);
  return group;
}

void LibraryStatisticsDialog::ShowStatistics(const QString& name) {
  int32_t count = 0, first = 0, last = 0;
  // An empty name skips the lookup. A library whose identifiers run from 1 to 250 shows "1 - 250";
  // a failed lookup clears both texts, so the figures of the library shown before never remain.
  if (!name.isEmpty() && GetLibraryStatistics(name.toStdString(), context_, count, first, last)) {
    count_->setText(QString::number(count));
    range_->setText(QStringLiteral("%1 - %2").arg(first).arg(last));
  } else {
    count_->clear();
    range_->clear();
  }
}

CDlgPickTheLib::CDlgPickTheLib(SearchContext& context, int pickKind, QWidget* parent)
    : LibraryStatisticsDialog(context, parent) {
  setWindowTitle(PickLibraryCaption(pickKind));
  list_ = LibraryListBox(context.libraries.ListNamesByKind(kLibraryKindUser, 0));
  auto* box = new QVBoxLayout(this);
  box->addWidget(Group(QStringLiteral("List of libraries"), list_));
  box->addWidget(StatisticsGroup());
  box->addWidget(OkCancelHelp(this));
  connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& name) { ShowStatistics(name); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  // The list is empty when there are no user libraries; the empty string then leaves both texts
  // blank.
  ShowStatistics(list_->currentItem() ? list_->currentItem()->text() : QString());
}

void CDlgPickTheLib::accept() {
  // Returning without QDialog::accept() keeps the dialog open, so PickedName() is never empty for
  // want of a row after an accepted run.
  if (list_->currentItem() == nullptr) {
    list_->setFocus();
    return;
  }
  picked_ = list_->currentItem()->text().toStdString();
  QDialog::accept();
}

CDlgPickTheLibWithCreate::CDlgPickTheLibWithCreate(SearchContext& context, int pickKind, QWidget* parent)
    : LibraryStatisticsDialog(context, parent) {
  setWindowTitle(PickLibraryCaption(pickKind));
  const std::vector<std::string> names = context.libraries.ListWritableUserLibraries();
  list_ = LibraryListBox(names);
  edit_ = new QLineEdit;
  // The last library picked comes first again; else the first of the list.
  const auto last = std::find(names.begin(), names.end(), LastPickedLibraryName());
  // With the names A, B, C and C picked last, row 2 becomes current. A remembered name that is no
  // longer listed, or none yet, gives end() and leaves row 0, as does a match at the very front.
  if (last != names.end() && last != names.begin()) list_->setCurrentRow(static_cast<int>(last - names.begin()));
  // The signal that copies a row into the edit field is connected further down, so the first name
  // is copied by hand.
  if (list_->currentItem() != nullptr) edit_->setText(list_->currentItem()->text());
  // The name offered is selected, so that a new name typed replaces it.
  edit_->selectAll();
  edit_->setFocus();
  auto* namesBox = new QWidget;
  auto* column = new QVBoxLayout(namesBox);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(edit_);
  column->addWidget(list_);
  riType_ = new QComboBox;
  riType_->addItems({QStringLiteral("Standard non-polar"), QStringLiteral("Semi-standard non-polar"),
                     QStringLiteral("Polar"), QStringLiteral("Unspecified")});
  // The index is the stored setting itself, so the order of the four items must not change. The
  // clamp keeps a value outside the list from leaving the box without a choice: 7 becomes 3, -1
  // becomes 0.
  riType_->setCurrentIndex(std::clamp(context.settings.unspecifiedRiType, 0, 3));
  auto* box = new QVBoxLayout(this);
  box->addWidget(Group(QStringLiteral("List of libraries"), namesBox));
  box->addWidget(Group(QStringLiteral("RI type if unspecified"), riType_));
  box->addWidget(StatisticsGroup());
  box->addWidget(OkCancelHelp(this));
  // A newly current row replaces whatever was typed. setText() does not emit textEdited, so the
  // handler below does not run a second time for it.
  connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& name) {
    edit_->setText(name);
    edit_->selectAll();
    ShowStatistics(name);
  });
  // Runs for the user's typing only. Statistics appear once the text equals a listed name exactly,
  // letter case included; while a new name is being typed both stay empty. The current row of the
  // list does not follow the text.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const auto found = list_->findItems(text, Qt::MatchExactly);
    ShowStatistics(found.isEmpty() ? QString() : text);
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  ShowStatistics(edit_->text());
}

// The edit field decides, not the current row, since the name may be a new one.
void CDlgPickTheLibWithCreate::accept() {
  const std::string text = edit_->text().toStdString();
  const PickedLibraryName verdict = CheckPickedLibraryName(context_.libraries, text);
  if (verdict != PickedLibraryName::Existing && verdict != PickedLibraryName::New) {
    // An empty field only gets the focus back; the other refusals also explain themselves in a
    // message.
    if (verdict != PickedLibraryName::Empty) Refuse(PickedLibraryNameMessage(verdict));
    edit_->setFocus();
    return;
  }
  picked_ = text;
  // Reached only with a usable name, so neither a refused name nor Cancel changes the remembered
  // library or the RI type setting.
  LastPickedLibraryName() = text;
  context_.settings.unspecifiedRiType = riType_->currentIndex();
  QDialog::accept();
}

CDlgCreateLib::CDlgCreateLib(SearchContext& context, QWidget* parent) : LibraryStatisticsDialog(context, parent) {
  setWindowTitle(QStringLiteral("Create library"));
  edit_ = new QLineEdit;
  // The three kinds are combined as bits, so the list shows names from all of them, not just the
  // user libraries.
  const uint8_t everyKind = kLibraryKindMain | kLibraryKindUser | kLibraryKindReplicate;
  list_ = LibraryListBox(context.libraries.ListNamesByKind(everyKind, 0));
  auto* box = new QVBoxLayout(this);
  box->addWidget(Group(QStringLiteral("Enter new library name"), edit_));
  box->addWidget(Group(QStringLiteral("List of libraries"), list_));
  box->addWidget(StatisticsGroup());
  box->addWidget(OkCancelHelp(this));
  // Unlike in the dialog above, choosing a row changes the statistics only; the name being typed
  // is left alone.
  connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& name) { ShowStatistics(name); });
  ShowStatistics(list_->currentItem() ? list_->currentItem()->text() : QString());
}

void CDlgCreateLib::accept() {
  const std::string text = edit_->text().toStdString();
  const NewLibraryName verdict = CheckNewLibraryName(context_.libraries, text);
  // Every verdict but Ok shows its message and leaves the dialog open with the typed text intact
  // for correction; name_ is set only when the check passes.
  if (verdict != NewLibraryName::Ok) {
    Refuse(NewLibraryNameMessage(verdict));
    edit_->setFocus();
    return;
  }
  name_ = text;
  QDialog::accept();
}

}  // namespace tolvan
