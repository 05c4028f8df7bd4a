// The peaks editor of the Constraints page: a type, an m/z and an abundance range per peak,
// in absolute mode or relative to the first peak (whose row is drawn in red).

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tolvan/base/show_message.h"
#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"
#include "tolvan/options_sheet/ui/list_controls.h"
#include "tolvan/options_sheet/constraint_children.h"

namespace tolvan {

namespace {

using Field = PeakListEditor::Field;

// The rows and the rules for them live in editor_; the widgets only pass it texts and row numbers.
// After a change to the rows the list is drawn again from editor_, and the types on offer are
// fetched again where the change can affect them. Load and Store move the peaks between editor_
// and the constraints, so edits reach the constraints only at Store.
class PeaksChild : public ConstraintChild {
 public:
  explicit PeaksChild(SearchConstraints& constraints);
  void Load() override;
  bool Store() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* NewNumberEdit(const char* name);
  int Type() const { return types_->currentData().toInt(); }
  std::string Text(const QLineEdit* edit) const { return edit->text().toStdString(); }
  // Field::None would also end up at to_, so callers must rule it out first.
  QLineEdit* EditOf(Field field) const { return field == Field::Mz ? mz_ : field == Field::From ? from_ : to_; }
  void FieldFocused(Field field);
  void Refused(Field field);  // empties the field and gives it the focus
  void AcceptPeak();
  void TakeBack(QTreeWidgetItem* item);
  void DeleteSelected();
  void ClearAll();
  void RebuildTypes();
  void ShowRows();
  void EmptyEdits();
  void UpdateDelete();
  std::vector<int> SelectedRows() const;

  PeakListEditor editor_;
  QComboBox* types_ = new QComboBox;
  QLineEdit* mz_ = NewNumberEdit("peakMz");
  QLineEdit* from_ = NewNumberEdit("peakFrom");
  QLineEdit* to_ = NewNumberEdit("peakTo");
  QLabel* prompt_ = new QLabel;
  QPushButton* accept_ = new QPushButton("&Accept");
  QPushButton* delete_ = new QPushButton("&Delete");
  QPushButton* clear_ = new QPushButton("C&lear all");
  QTreeWidget* list_ = new QTreeWidget;
  QRadioButton* absolute_ = new QRadioButton("A&bsolute");
  QRadioButton* relative_ = new QRadioButton("&Relative (1st Peak is Special !)");
};

// Called from the member initialisers, before the constructor body runs, so it must not use
// members declared after the edits. Four digits limit an entry to 9999; the other limits are up to
// editor_.
QLineEdit* PeaksChild::NewNumberEdit(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setMaxLength(4);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  edit->installEventFilter(this);
  return edit;
}

PeaksChild::PeaksChild(SearchConstraints& constraints) : ConstraintChild(constraints) {
  setObjectName("peaksChild");
  types_->setObjectName("peakType");
  prompt_->setObjectName("peakPrompt");
  list_->setObjectName("peakList");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetupListControl(list_, {"Type", "m/z", "From", "To"}, true, true);
  // The buttons act inside the page; Enter in an edit is handled here, not by the sheet.
  for (QPushButton* b : {accept_, delete_, clear_}) b->setAutoDefault(false);

  auto* fields = new QGridLayout;
  const auto addField = [&](int column, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption);
    label->setBuddy(field);
    fields->addWidget(label, 0, column);
    fields->addWidget(field, 1, column);
  };
  addField(0, "T&ype:", types_);
  addField(1, "&m/z:", mz_);
  addField(2, "&From:", from_);
  addField(3, "&To:", to_);
  fields->addWidget(accept_, 1, 4);
  auto* modes = new QHBoxLayout;
  modes->addWidget(absolute_);
  modes->addWidget(relative_);
  modes->addStretch();
  modes->addWidget(delete_);
  modes->addWidget(clear_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(fields);
  layout->addWidget(prompt_);
  layout->addWidget(list_, 1);
  layout->addLayout(modes);

  connect(accept_, &QPushButton::clicked, this, &PeaksChild::AcceptPeak);
  connect(delete_, &QPushButton::clicked, this, &PeaksChild::DeleteSelected);
  connect(clear_, &QPushButton::clicked, this, &PeaksChild::ClearAll);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &PeaksChild::TakeBack);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &PeaksChild::UpdateDelete);
  // activated is emitted only when the user chooses, so RebuildTypes and TakeBack can set the
  // index without emptying the edits.
  connect(types_, &QComboBox::activated, this, [this] {
    EmptyEdits();
    mz_->setFocus();
  });
  for (QRadioButton* radio : {absolute_, relative_}) {
    // clicked, unlike toggled, is not emitted by setChecked in Load, so loading does not get here.
    // It is emitted when the checked button is clicked again, so SetAbsolute can be given the mode
    // already in force.
    connect(radio, &QRadioButton::clicked, this, [this, radio] {
      editor_.SetAbsolute(radio == absolute_);
      ShowRows();
      RebuildTypes();
      EmptyEdits();
      Report(false);
    });
  }
}

void PeaksChild::Load() {
  editor_.Load(constraints_);
  (editor_.Absolute() ? absolute_ : relative_)->setChecked(true);
  ShowRows();
  RebuildTypes();
}

bool PeaksChild::Store() {
  // Too many peaks brings up a message but no refusal: the result is true either way, so the page
  // can still be left.
  if (editor_.Store(constraints_)) ShowMessage(kTooManyPeaks);
  return true;
}

// Watches the three edits. Focus events are passed on, so the edits still handle them. On a move
// between edits FocusOut comes before FocusIn, so clearing the prompt does not wipe the one set
// for the new field. Enter steps from m/z to From to To and then accepts the peak; returning true
// keeps the key from reaching the dialog, where it would press the default button.
bool PeaksChild::eventFilter(QObject* watched, QEvent* event) {
  const Field field = watched == mz_ ? Field::Mz : watched == from_ ? Field::From : watched == to_ ? Field::To : Field::None;
  if (field == Field::None) return ConstraintChild::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) FieldFocused(field);
  if (event->type() == QEvent::FocusOut) prompt_->clear();
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (field == Field::To) {
        AcceptPeak();
      } else {
        (field == Field::Mz ? from_ : to_)->setFocus(Qt::TabFocusReason);
      }
      return true;
    }
  }
  return ConstraintChild::eventFilter(watched, event);
}

// Checks the fields before the one entered, with "0" standing in for the To value not typed yet. A
// bad From counts only when To is entered, since on entering From the user is about to fill it in.
// Entering m/z checks nothing, so sending the focus back there cannot start another round.
void PeaksChild::FieldFocused(Field field) {
  if (field != Field::Mz) {
    const Field failed = editor_.Check(Type(), Text(mz_), Text(from_), "0");
    if (failed == Field::Mz || (field == Field::To && failed == Field::From)) {
      Refused(failed);
      // Refused has moved the focus, and the other field's own FocusIn sets its prompt; going on
      // would overwrite it with the prompt of the field just left.
      return;
    }
  }
  prompt_->setText(QString::fromStdString(editor_.Prompt(field, Type(), Text(mz_), Text(from_))));
}

void PeaksChild::Refused(Field field) {
  QLineEdit* edit = EditOf(field);
  edit->clear();
  edit->setFocus(Qt::OtherFocusReason);
}

void PeaksChild::AcceptPeak() {
  // Asked before Accept, while the answer still describes the peak being edited.
  const bool replacesFirst = editor_.EditingFirst();
  const Field failed = editor_.Accept(Type(), Text(mz_), Text(from_), Text(to_));
  // Only the failing field is emptied; the other two keep their text for another try.
  if (failed != Field::None) {
    Refused(failed);
    return;
  }
  ShowRows();
  // In other cases the types stay untouched, because rebuilding selects the first one and would
  // lose the type chosen for the next peak.
  if (replacesFirst) RebuildTypes();
  EmptyEdits();
  mz_->setFocus(Qt::OtherFocusReason);
  Report(true);
}

// Moves a peak from the list back into the edits. The row number is taken first, because ShowRows
// clears the list and deletes the item.
void PeaksChild::TakeBack(QTreeWidgetItem* item) {
  const PeakConstraint peak = editor_.TakeBack(list_->indexOfTopLevelItem(item));
  ShowRows();
  RebuildTypes();
  // Needs the rebuilt types, as positions depend on what is offered. findData gives -1 for a type
  // not on offer, and max turns that into 0, the first entry.
  types_->setCurrentIndex(std::max(0, types_->findData(ConstraintPeakTypeIndex(peak.kind))));
  mz_->setText(QString::number(peak.mz));
  from_->setText(QString::number(peak.lowIntensity));
  to_->setText(QString::number(peak.highIntensity));
  mz_->setFocus(Qt::OtherFocusReason);
  Report(!editor_.Rows().empty());
}

void PeaksChild::DeleteSelected() {
  // The row numbers are collected before ShowRows discards the selected items. Text in the edits
  // is kept.
  editor_.Delete(SelectedRows());
  ShowRows();
  Report(!editor_.Rows().empty());
}

void PeaksChild::ClearAll() {
  editor_.ClearAll();
  ShowRows();
  RebuildTypes();
  EmptyEdits();
  Report(false);
}

// Each entry carries its type number as data, since its position can differ: if types 1 and 2 are
// offered, position 0 holds type 1. Type() reads that data, not the position.
void PeaksChild::RebuildTypes() {
  const QSignalBlocker blocker(types_);
  types_->clear();
  for (int type : editor_.OfferedTypes()) {
    const std::string_view name = ConstraintPeakTypes()[static_cast<size_t>(type)].name;
    types_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), type);
  }
  types_->setCurrentIndex(0);
}

// Rebuilds the whole list in the editor's order. TakeBack and DeleteSelected pass list positions
// straight to editor_, so position i must stay peak i.
void PeaksChild::ShowRows() {
  list_->clear();
  const std::vector<PeakConstraint>& rows = editor_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const PeakConstraint& p = rows[i];
    auto* item = new QTreeWidgetItem(list_, {QString(QChar(p.kind)), QString::number(p.mz),
                                             QString::number(p.lowIntensity), QString::number(p.highIntensity)});
    // In relative mode the first peak is the scale of the others.
    if (i == 0 && !editor_.Absolute()) {
      for (int column = 0; column < 4; ++column) item->setForeground(column, Qt::red);
    }
  }
  // The new list has no selection, so the state of the Delete button is worked out again.
  UpdateDelete();
}

void PeaksChild::EmptyEdits() {
  mz_->clear();
  from_->clear();
  to_->clear();
}

// The numbers come in the order selectedItems gives, which need not be ascending.
std::vector<int> PeaksChild::SelectedRows() const {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(list_->indexOfTopLevelItem(item));
  return rows;
}

void PeaksChild::UpdateDelete() { delete_->setEnabled(editor_.CanDelete(SelectedRows())); }

}  // namespace

ConstraintChild* NewPeaksChild(SearchConstraints& constraints) { return new PeaksChild(constraints); }

}  // namespace tolvan
