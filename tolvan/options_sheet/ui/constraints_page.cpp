// The "Constraints" page: the check list of constraints, "Use Constraints", the molecular
// weight range and the name fragment edited on the page, the editors of the other
// constraints under the list, and for the formula and MW searches the value searched for.

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <array>
#include <utility>
#include <vector>

#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"
#include "tolvan/options_sheet/constraint_rows.h"
#include "tolvan/options_sheet/formula_history.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/option_pages.h"

namespace tolvan {

namespace {

// rows_ is the model behind the list: a click in the list, typing in a page field or a report from
// an editor changes it, and RefreshRows then redraws the ticks, the count and "Use Constraints".
// Selecting a row brings up its pane through paneOfRow_. Load must run before Store, because its
// first call sets up rows_ and fills the editors. Store checks the page's own fields first, then
// writes the tick flags, then lets each editor store itself, and writes the remaining values last.
class ConstraintsPage : public OptionPage {
 public:
  ConstraintsPage(SearchConstraints& constraints, int32_t searchType, bool& useConstraints, std::string& formula,
                  int32_t& mw);
  void Load() override;
  bool Store() override;

 private:
  void ShowRowControls();
  void RefreshRows();  // list ticks and enables, count text and "Use Constraints" from the model
  void TickFromText(int row, bool ticked);
  void AddChild(int row, ConstraintChild* child);
  bool StoreChildren();

  SearchConstraints& constraints_;
  const int32_t searchType_;
  bool& useConstraints_;
  std::string& formula_;
  int32_t& mw_;
  ConstraintRows rows_;
  // False until the first Load has set up rows_ and the editors. Meanwhile RefreshRows leaves "Use
  // Constraints" alone.
  bool initialised_ = false;

  QLabel* valueLabel_ = new QLabel;
  QLineEdit* value_ = NewEdit();
  QCheckBox* useConstraintsCheck_ = NewCheck("Use Constraints");
  QListWidget* list_ = new QListWidget;
  QLabel* count_ = new QLabel;
  QStackedWidget* below_ = new QStackedWidget;
  QLineEdit* mwFrom_ = NewEdit(5);
  QLineEdit* mwTo_ = NewEdit(5);
  QLineEdit* name_ = NewEdit();
  std::vector<std::pair<int, ConstraintChild*>> children_;  // row and its editor
  // Starts as all zeros, so a row that is given no pane shows the blank one.
  std::array<int, kConstraintRowCount> paneOfRow_{};       // index in below_, 0: none
};

ConstraintsPage::ConstraintsPage(SearchConstraints& constraints, int32_t searchType, bool& useConstraints,
                                 std::string& formula, int32_t& mw)
    : OptionPage(OptionPageId::Constraints),
      constraints_(constraints),
      searchType_(searchType),
      useConstraints_(useConstraints),
      formula_(formula),
      mw_(mw) {
  value_->setObjectName("searchValue");
  list_->setObjectName("constraintList");
  mwFrom_->setObjectName("mwFrom");
  mwTo_->setObjectName("mwTo");
  name_->setObjectName("nameFragment");
  auto* layout = new QVBoxLayout(this);
  // The value searched for, for the formula and MW searches only.
  if (searchType == kSearchFormula || searchType == kSearchNominalMw) {
    auto* valueRow = new QHBoxLayout;
    valueLabel_->setText(searchType == kSearchFormula ? "Enter Chemical &Formula:" : "Enter Molecular &Weight:");
    valueLabel_->setBuddy(value_);
    valueRow->addWidget(valueLabel_);
    valueRow->addWidget(value_, 1);
    layout->addLayout(valueRow);
  }
  auto* top = new QHBoxLayout;
  top->addWidget(useConstraintsCheck_);
  top->addStretch();
  top->addWidget(count_);
  auto* clearAll = new QPushButton("Clear All");
  top->addWidget(clearAll);
  layout->addLayout(top);
  for (int row = 0; row < kConstraintRowCount; ++row) {
    const std::string_view text = ConstraintRowText(row);
    auto* item = new QListWidgetItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), list_);
    // A list item shows a check box only once it has a check state.
    item->setCheckState(Qt::Unchecked);
  }
  // Every row shows without scrolling.
  list_->setMinimumHeight(list_->sizeHintForRow(0) * kConstraintRowCount + 2 * list_->frameWidth() + 4);
  layout->addWidget(list_, 1);

  // Below the list: the fields or the editor of the selected row.
  auto* none = new QWidget;
  auto* mwPane = new QWidget;
  auto* mwRow = new QHBoxLayout(mwPane);
  mwRow->setContentsMargins(0, 0, 0, 0);
  mwRow->addWidget(new QLabel("Molecular Weight"));
  mwRow->addWidget(mwFrom_);
  mwRow->addWidget(new QLabel("to"));
  mwRow->addWidget(mwTo_);
  mwRow->addStretch();
  auto* namePane = new QWidget;
  auto* nameRow = new QHBoxLayout(namePane);
  nameRow->setContentsMargins(0, 0, 0, 0);
  nameRow->addWidget(new QLabel("Name Fragment"));
  nameRow->addWidget(name_, 1);
  // The blank pane must be added first: index 0 is both the default in paneOfRow_ and the fallback
  // in ShowRowControls.
  below_->addWidget(none);
  paneOfRow_[kRowMw] = below_->addWidget(mwPane);
  paneOfRow_[kRowName] = below_->addWidget(namePane);
  // Stored in the order of their rows.
  AddChild(kRowExactMass, NewExactMassChild(constraints_));
  AddChild(kRowElementsValue, NewElementCountsChild(constraints_));
  AddChild(kRowElementsPresent, NewElementsPresentChild(constraints_));
  AddChild(kRowPeaks, NewPeaksChild(constraints_));
  AddChild(kRowOtherDb, NewOtherDbChild(constraints_));
  AddChild(kRowTags, NewTagsChild(constraints_));
  AddChild(kRowPeptide, NewPeptideChild(constraints_));
  AddChild(kRowProton, NewProtonChild(constraints_));
  AddChild(kRowCharge, NewChargeChild(constraints_));
  AddChild(kRowResidue, NewResidueChild(constraints_));
  AddChild(kRowInstrumentType, NewInstrumentTypeChild(constraints_));
  AddChild(kRowPrecursorType, NewPrecursorTypeChild(constraints_));
  layout->addWidget(below_, 1);

  // The list is connected after its items are built, so building them does not run these handlers.
  connect(list_, &QListWidget::currentRowChanged, this, &ConstraintsPage::ShowRowControls);
  connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // The position in the list is also the row number in the model, so the list must stay in the
    // order of ConstraintRowText.
    rows_.SetChecked(list_->row(item), item->checkState() == Qt::Checked);
    RefreshRows();
  });
  // Works on the ticks; the texts typed in the page's fields stay.
  connect(clearAll, &QPushButton::clicked, this, [this] {
    rows_.ClearAll();
    RefreshRows();
  });
  // A weight range counts as given only when both ends hold text: "100" to "" clears the row's
  // tick.
  const auto mwTyped = [this] { TickFromText(kRowMw, !mwFrom_->text().isEmpty() && !mwTo_->text().isEmpty()); };
  // textEdited is emitted for typing but not for setText, so filling the fields in Load does not
  // tick their rows.
  connect(mwFrom_, &QLineEdit::textEdited, this, mwTyped);
  connect(mwTo_, &QLineEdit::textEdited, this, mwTyped);
  connect(name_, &QLineEdit::textEdited, this, [this] { TickFromText(kRowName, !name_->text().isEmpty()); });
}

void ConstraintsPage::AddChild(int row, ConstraintChild* child) {
  // addWidget returns the pane's index in the stack, and the stack takes ownership of the editor.
  paneOfRow_[static_cast<size_t>(row)] = below_->addWidget(child);
  // The captured row sends each editor's report to its own line in the list.
  child->reportNonEmpty = [this, row](bool nonEmpty) { TickFromText(row, nonEmpty); };
  children_.emplace_back(row, child);
}

bool ConstraintsPage::StoreChildren() {
  // Editors run in the order they were added and stop at the first refusal, so the user sees one
  // message at a time.
  for (auto [row, child] : children_) {
    if (!child->Store()) {
      // Selecting the row brings the refusing editor into view through ShowRowControls.
      list_->setCurrentRow(row);
      return false;
    }
  }
  return true;
}

// Shared by the page's own fields and the editors. It sets the tick in the model and leaves the
// drawing to RefreshRows.
void ConstraintsPage::TickFromText(int row, bool ticked) {
  rows_.SetChecked(row, ticked);
  RefreshRows();
}

void ConstraintsPage::RefreshRows() {
  // Setting states and flags emits itemChanged, whose handler calls this method again. Blocking
  // the list's signals prevents that loop.
  const QSignalBlocker blocker(list_);
  for (int row = 0; row < kConstraintRowCount; ++row) {
    QListWidgetItem* item = list_->item(row);
    item->setCheckState(rows_.Checked(row) ? Qt::Checked : Qt::Unchecked);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    if (rows_.Enabled(row)) flags |= Qt::ItemIsEnabled;
    // The flags are rebuilt from scratch each time, so a row the model no longer enables loses
    // ItemIsEnabled and cannot be clicked.
    item->setFlags(flags);
  }
  count_->setText(QString::fromStdString(rows_.CountText()));
  // After the first Load, every redraw makes the box follow the ticks: one or more turns it on,
  // none turns it off, whatever the user had set by hand.
  if (initialised_) useConstraintsCheck_->setChecked(rows_.Count() > 0);
}

void ConstraintsPage::ShowRowControls() {
  const int row = list_->currentRow();
  // With no selection currentRow is -1, which must not index the array, so the blank pane shows.
  below_->setCurrentIndex(row >= 0 && row < kConstraintRowCount ? paneOfRow_[static_cast<size_t>(row)] : 0);
}

void ConstraintsPage::Load() {
  // Done once: a later Load keeps the ticks and the editors' contents, and refreshes only the
  // fields below.
  if (!initialised_) {
    const int first = rows_.Init(searchType_, constraints_);
    RefreshRows();
    list_->setCurrentRow(first);
    for (auto [row, child] : children_) child->Load();
    initialised_ = true;
  }
  // Comes after RefreshRows so that the saved setting decides, even when it disagrees with the
  // number of ticks.
  useConstraintsCheck_->setChecked(useConstraints_);
  SetText(name_, constraints_.nameFragment);
  mwFrom_->setText(QString::number(constraints_.mwMin));
  mwTo_->setText(QString::number(constraints_.mwMax));
  if (searchType_ == kSearchFormula) {
    ProgramFormulaHistory().Settle(formula_);
    SetText(value_, formula_);
  } else if (searchType_ == kSearchNominalMw) {
    value_->setText(QString::number(mw_));
  }
  // Setting the current row signals only a change, so the pane is chosen here in any case.
  ShowRowControls();
}

bool ConstraintsPage::Store() {
  int32_t low = 0, high = 0;
  // Both weights are checked whether or not their row is ticked, and before anything is written to
  // the record.
  if (!Accept(mwFrom_, ReadUnsignedField(TextOf(mwFrom_), low)) ||
      !Accept(mwTo_, ReadUnsignedField(TextOf(mwTo_), high))) {
    // The row is selected first, so that the weight pane is in front when the refused field gets
    // the focus.
    list_->setCurrentRow(kRowMw);
    FocusRefusedField();
    return false;
  }
  std::string formula = Trimmed(TextOf(value_));
  // Starts from the present value and is replaced only for a weight search, where it must lie
  // within 1 to 2000.
  int32_t mw = mw_;
  if (searchType_ == kSearchFormula) {
    ProgramFormulaHistory().Remember(formula);
    if (!Accept(value_, ValidateFormulaField(formula))) return false;
  } else if (searchType_ == kSearchNominalMw && !StoreInteger(value_, 1, 2000, mw)) {
    return false;
  }
  // The editors check what they hold only while their constraint is ticked.
  rows_.StoreFlags(constraints_);
  if (!StoreChildren()) return false;
  // No check can refuse from here on, so the remaining values are written together.
  useConstraints_ = useConstraintsCheck_->isChecked();
  constraints_.nameFragment = StoredNameFragment(TextOf(name_));
  StoreMwRange(static_cast<uint32_t>(low), static_cast<uint32_t>(high), constraints_);
  // Only the value belonging to this kind of search is written; the other keeps what it had.
  if (searchType_ == kSearchFormula) formula_ = formula;
  if (searchType_ == kSearchNominalMw) mw_ = mw;
  return true;
}

}  // namespace

OptionPage* NewConstraintsPage(SearchConstraints& constraints, int32_t searchType, bool& useConstraints,
                               std::string& formula, int32_t& mw) {
  // The page keeps references to everything but the search type, so the caller's values must
  // outlive it.
  return new ConstraintsPage(constraints, searchType, useConstraints, formula, mw);
}

}  // namespace tolvan
