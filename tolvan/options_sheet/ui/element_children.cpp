// The element editors of the Constraints page: atom counts and elements present.

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "common/chem/element_symbols.h"
#include "tolvan/base/show_message.h"
#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"
#include "tolvan/options_sheet/constraint_children.h"

namespace tolvan {

namespace {

QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The list rows are the working data: a row is symbol, comparison and count joined by tabs. Load
// makes the rows from the constraints, Add and TakeBack move them between the fields and the list,
// and Store hands their text back. Nothing reaches the constraints before Store.
class ElementCountsChild : public ConstraintChild {
 public:
  explicit ElementCountsChild(SearchConstraints& constraints);
  void Load() override;
  bool Store() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Add();
  void TakeBack(QListWidgetItem* item);
  std::vector<std::string> Rows() const;

  QComboBox* element_ = new QComboBox;
  QComboBox* comparison_ = new QComboBox;
  QLineEdit* count_ = new QLineEdit;
  QListWidget* list_ = new QListWidget;
};

ElementCountsChild::ElementCountsChild(SearchConstraints& constraints) : ConstraintChild(constraints) {
  setObjectName("elementCountsChild");
  element_->setObjectName("countElement");
  comparison_->setObjectName("countComparison");
  count_->setObjectName("countValue");
  list_->setObjectName("elementCountList");
  element_->setEditable(true);
  // Without NoInsert, Enter would put typed text into the drop list, and the lookup in Add would
  // then take it for an element.
  element_->setInsertPolicy(QComboBox::NoInsert);
  for (std::string_view symbol : chem::ElementSymbols()) element_->addItem(FromView(symbol));
  element_->setCurrentIndex(-1);
  comparison_->addItems({">", "<", "="});
  count_->setMaxLength(2);
  count_->setMaximumWidth(count_->fontMetrics().horizontalAdvance("0000") + 12);
  element_->setMinimumContentsLength(3);
  // The pattern also matches empty text, so Add has to test for a missing count itself; with two
  // characters at most the count runs from 0 to 99.
  count_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), count_));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->installEventFilter(this);
  auto* add = new QPushButton("Add");
  // Keeps Enter in a field from pressing Add through the dialog's auto-default handling.
  add->setAutoDefault(false);

  auto* group = new QGroupBox("Numbers of elements' atoms in the chemical formula");
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Element  <, =, or >      than number"), 0, 0, 1, 4);
  grid->addWidget(element_, 1, 0);
  grid->addWidget(comparison_, 1, 1);
  grid->addWidget(count_, 1, 2);
  grid->addWidget(add, 1, 3);
  grid->addWidget(list_, 2, 0, 1, 5);
  grid->setColumnStretch(4, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group);

  connect(add, &QPushButton::clicked, this, &ElementCountsChild::Add);
  connect(list_, &QListWidget::itemDoubleClicked, this, &ElementCountsChild::TakeBack);
}

void ElementCountsChild::Load() {
  list_->clear();
  for (const ElementCondition& c : constraints_.elementCounts) list_->addItem(QString::fromStdString(ElementCountRow(c)));
}

bool ElementCountsChild::Store() {
  // The message about too many rows informs the user but does not hold the page back, so this
  // editor has no refusal.
  if (StoreElementCountRows(Rows(), constraints_)) ShowMessage(kTooManyElementCounts);
  return true;
}

std::vector<std::string> ElementCountsChild::Rows() const {
  std::vector<std::string> rows;
  for (int i = 0; i < list_->count(); ++i) rows.push_back(list_->item(i)->text().toStdString());
  return rows;
}

void ElementCountsChild::Add() {
  const QString symbol = element_->currentText();
  // The match is case-sensitive, so cl is refused where the list has Cl; the wrong text is cleared
  // and the focus goes back to the field.
  if (element_->findText(symbol, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
    ShowMessage(kInvalidElement, symbol.toStdString());
    element_->setEditText({});
    element_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A row without a count would be dropped when stored.
  if (count_->text().isEmpty()) {
    ShowMessage(ValidateIntegerField("")->id);
    count_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Carbon above 5 becomes C, tab, the comparison sign, tab, 5. An identical row is not added
  // twice, but C above 5 and C below 20 differ and can stand together as a range.
  const QString row = symbol + '\t' + comparison_->currentText() + '\t' + count_->text();
  bool listed = false;
  for (int i = 0; i < list_->count() && !listed; ++i) listed = list_->item(i)->text().compare(row, Qt::CaseInsensitive) == 0;
  if (!listed) list_->addItem(row);
  Report(list_->count() > 0);
}

// Moves a row back to the fields for editing. The text is parsed before the delete because it
// belongs to the item, and deleting an item also takes it out of the list. A row that does not
// parse is removed too, with the fields left as they are.
void ElementCountsChild::TakeBack(QListWidgetItem* item) {
  const std::optional<ElementCondition> condition = ParseElementCountRow(item->text().toStdString());
  delete item;
  if (condition) {
    element_->setCurrentIndex(element_->findText(QString::fromStdString(condition->symbol)));
    comparison_->setCurrentIndex(comparison_->findText(QString(QChar(condition->comparison))));
    count_->setText(QString::number(condition->count));
  }
  Report(list_->count() > 0);
}

bool ElementCountsChild::eventFilter(QObject* watched, QEvent* event) {
  // The type test has to come before the cast, since other events are not QKeyEvent objects.
  // Returning true stops the list from handling the key again.
  if (watched == list_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    qDeleteAll(list_->selectedItems());
    Report(list_->count() > 0);
    return true;
  }
  return ConstraintChild::eventFilter(watched, event);
}

// Edits the element list as one line of text plus a mode: 0 for exactly these elements, 1 for
// elements within the list.
class ElementsPresentChild : public ConstraintChild {
 public:
  explicit ElementsPresentChild(SearchConstraints& constraints);
  void Load() override;
  bool Store() override;

 private:
  QLineEdit* text_ = new QLineEdit;
  QRadioButton* exactly_ = new QRadioButton("Each hit contains all of these elements and no others");
  QRadioButton* within_ = new QRadioButton("All elements in each hit are in this list of elements");
};

ElementsPresentChild::ElementsPresentChild(SearchConstraints& constraints) : ConstraintChild(constraints) {
  setObjectName("elementsPresentChild");
  text_->setObjectName("elementsPresent");
  auto* group = new QGroupBox("List of elements contained in each chemical formula");
  auto* inner = new QVBoxLayout(group);
  inner->addWidget(text_);
  inner->addWidget(exactly_);
  inner->addWidget(within_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group);
  layout->addStretch();
  // textEdited is sent for typing but not for setText, so filling the field in Load reports
  // nothing.
  connect(text_, &QLineEdit::textEdited, this, [this] { Report(!text_->text().isEmpty()); });
}

// A mode other than 0 selects the second choice, so a stored 2 would be written back as 1.
void ElementsPresentChild::Load() {
  text_->setText(QString::fromStdString(ElementListText(constraints_.elements)));
  (constraints_.elementsMode == 0 ? exactly_ : within_)->setChecked(true);
}

bool ElementsPresentChild::Store() {
  std::vector<std::string> symbols;
  // The text is parsed into a local list, so a refused entry leaves the constraints unchanged and
  // returns the user to the field.
  if (const FieldCheck refused = ParseElementList(text_->text().toStdString(), symbols)) {
    ShowMessageArgs(refused->id, refused->args);
    text_->setFocus(Qt::OtherFocusReason);
    return false;
  }
  if (StoreElementList(std::move(symbols), constraints_)) ShowMessage(kTooManyElementCounts);
  constraints_.elementsMode = exactly_->isChecked() ? 0 : 1;
  return true;
}

}  // namespace

ConstraintChild* NewElementCountsChild(SearchConstraints& constraints) { return new ElementCountsChild(constraints); }
ConstraintChild* NewElementsPresentChild(SearchConstraints& constraints) {
  return new ElementsPresentChild(constraints);
}

}  // namespace tolvan
