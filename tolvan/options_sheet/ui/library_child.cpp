/*
 * Lets the user pick and order the libraries of one search type with two list widgets, which
 * themselves hold the state until it is stored. Load fills both from the shared LibraryList, the
 * editing methods change the right-hand widget, and Store writes its row texts back in order.
 * Libraries are identified by name throughout. Buttons, double-clicks and shortcuts lead to the
 * same three editing methods. Load has to run before Store, since an unfilled list counts as an
 * empty choice.
 */
#include "tolvan/options_sheet/ui/library_child.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/library_counts.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/options_sheet/ui/list_controls.h"

namespace tolvan {

namespace {

constexpr unsigned kNoLibraries = 4043;

QStringList LibraryNames(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list << QString::fromStdString(name);
  return list;
}

std::vector<std::string> Texts(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int row = 0; row < list->count(); ++row) texts.push_back(list->item(row)->text().toStdString());
  return texts;
}

}  // namespace

LibraryChild::LibraryChild(LibraryList& libraries, int32_t searchType, QWidget* parent, LibraryCounter count)
    : QWidget(parent),
      libraries_(libraries),
      searchType_(searchType),
      available_(new QListWidget),
      selected_(new QListWidget),
      count_(std::move(count)),
      availableSummary_(new QLabel),
      selectedSummary_(new QLabel),
      add_(new QPushButton(">> Add >>")),
      delete_(new QPushButton("Delete")),
      up_(new QPushButton("Move Up")),
      down_(new QPushButton("Move Down")) {
  available_->setObjectName("availableLibraries");
  selected_->setObjectName("selectedLibraries");
  availableSummary_->setObjectName("availableSummary");
  selectedSummary_->setObjectName("selectedSummary");
  if (!count_) {
    // The default counter captures this, so it must not be used after the child is gone; it looks
    // the library up by name at each call.
    count_ = [this](const std::string& name) {
      return LibraryItemCount(libraries_, libraries_.FindByName(name), searchType_);
    };
  }
  available_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  selected_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  delete_->setToolTip("Delete (Delete)");
  up_->setToolTip("Move Up (Alt+Up Arrow)");
  down_->setToolTip("Move Down (Alt+Down Arrow)");

  // Available libraries, the buttons, the chosen libraries: each list under its caption.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("Available Libs:"));
  left->addWidget(available_, 1);
  left->addWidget(availableSummary_);
  auto* buttons = new QVBoxLayout;
  buttons->addSpacing(QLabel("A").sizeHint().height());
  for (QPushButton* button : {add_, delete_, up_, down_}) {
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel("Included Libs:"));
  right->addWidget(selected_, 1);
  right->addWidget(selectedSummary_);
  row->addLayout(left, 1);
  row->addLayout(buttons);
  row->addLayout(right, 1);

  connect(add_, &QPushButton::clicked, this, &LibraryChild::AddSelected);
  connect(available_, &QListWidget::itemDoubleClicked, this, &LibraryChild::AddSelected);
  // A double-click on a chosen library takes it out, as Delete does.
  connect(selected_, &QListWidget::itemDoubleClicked, this, &LibraryChild::DeleteSelected);
  connect(delete_, &QPushButton::clicked, this, &LibraryChild::DeleteSelected);
  connect(up_, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { Move(1); });
  // WidgetShortcut limits the keys to the time the right-hand list itself has the focus, so Delete
  // in the other list does nothing to the choice.
  auto* deleteKey = new QShortcut(QKeySequence::Delete, selected_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(deleteKey, &QShortcut::activated, this, &LibraryChild::DeleteSelected);
  auto* upKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), selected_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(upKey, &QShortcut::activated, this, [this] { Move(-1); });
  auto* downKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), selected_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(downKey, &QShortcut::activated, this, [this] { Move(1); });
  connect(available_, &QListWidget::itemSelectionChanged, this, &LibraryChild::UpdateButtons);
  connect(selected_, &QListWidget::itemSelectionChanged, this, &LibraryChild::UpdateButtons);
}

// Clears both lists first, so a choice that was not stored is lost when this runs again.
void LibraryChild::Load() {
  available_->clear();
  selected_->clear();
  const std::vector<std::string> usable = libraries_.ListNamesForSearchType(searchType_);
  available_->addItems(LibraryNames(usable));
  selected_->addItems(LibraryNames(libraries_.ListSelectedNames(searchType_)));
  availableSummary_->setText(
      QString::fromStdString("Available " + LibrarySummaryText(usable, count_, searchType_ == kSearchStructureSimilarity)));
  UpdateButtons();
}

void LibraryChild::UpdateSelectedSummary() {
  selectedSummary_->setText(selected_->count() == 0
                                ? QString()
                                : QString::fromStdString(LibrarySummaryText(
                                      Texts(selected_), count_, searchType_ == kSearchStructureSimilarity)));
}

FieldCheck LibraryChild::Store() {
  // An empty choice is refused before the library list is touched, so the former order stays.
  if (selected_->count() == 0) return Refusal{kNoLibraries, {}};
  libraries_.SetSelectionFromNames(Texts(selected_), searchType_);
  return std::nullopt;
}

void LibraryChild::AddSelected() {
  for (int row = 0; row < available_->count(); ++row) {
    const QListWidgetItem* item = available_->item(row);
    if (!item->isSelected()) continue;
    // A library already on the right is passed over, so adding A and B to a list with A appends B
    // alone.
    if (selected_->findItems(item->text(), Qt::MatchExactly).isEmpty()) selected_->addItem(item->text());
  }
  // Adding a row does not change a selection, so no signal would refresh the summary.
  UpdateButtons();
}

void LibraryChild::DeleteSelected() {
  DeleteSelectedListItems(selected_);
  UpdateButtons();
}

// Moves the current row by one step; a target outside the list is ignored. With rows A, B, C and C
// current, step -1 gives to = 1: taking C leaves A, B, and inserting at 1 gives A, C, B. takeItem
// hands the item over, so it has to be inserted again or it would leak.
void LibraryChild::Move(int step) {
  const int row = selected_->currentRow();
  const int to = row + step;
  if (row < 0 || to < 0 || to >= selected_->count()) return;
  QListWidgetItem* item = selected_->takeItem(row);
  selected_->insertItem(to, item);
  // The moved row becomes the selected and current one, so repeated presses carry the same library
  // on.
  selected_->clearSelection();
  selected_->setCurrentRow(to);
}

// Runs on selection changes in both lists, so count_ is handed to the summary then too, not just
// at Load. Both move buttons stay enabled at the ends of the list, where Move ignores the step.
void LibraryChild::UpdateButtons() {
  UpdateSelectedSummary();
  add_->setEnabled(!available_->selectedItems().isEmpty());
  const bool chosen = !selected_->selectedItems().isEmpty();
  delete_->setEnabled(chosen);
  up_->setEnabled(chosen);
  down_->setEnabled(chosen);
}

}  // namespace tolvan
