// The "Options" pages of the formula, MW and sequential searches: the value searched for,
// "Use Constraints" and the libraries.

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>

#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/formula_history.h"
#include "tolvan/options_sheet/ui/library_child.h"
#include "tolvan/options_sheet/ui/option_page.h"
#include "tolvan/options_sheet/ui/option_pages.h"

namespace tolvan {

namespace {

// The common frame: the value row, "Use Constraints" below it and the library lists below
// that.
class ValuePage : public OptionPage {
 protected:
  // The value widget is created by the caller, because this base constructor needs it before the
  // derived page's members exist. The widgets start without a parent, and the grid makes them
  // children of the page, which then deletes them.
  ValuePage(OptionPageId id, const QString& label, QWidget* value, bool& useConstraints, LibraryList& libraries,
            int32_t searchType)
      : OptionPage(id), useConstraints_(useConstraints), child_(new LibraryChild(libraries, searchType)) {
    auto* grid = new QGridLayout(this);
    auto* caption = new QLabel(label);
    caption->setBuddy(value);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(value, 0, 1);
    grid->addWidget(useConstraintsCheck_, 1, 0, 1, 2);
    grid->addWidget(child_, 2, 0, 1, 3);
    // The lists span three columns while the value row uses two, so the spare width goes to the
    // right of the value and the spare height to the lists.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(2, 1);
  }

  void LoadCommon() {
    useConstraintsCheck_->setChecked(useConstraints_);
    // Load runs each time the page comes to front, but the lists are filled only the first time.
    // The check box is refreshed on each call because the flag lives in the sheet's records.
    if (!childLoaded_) child_->Load();
    childLoaded_ = true;
  }
  bool StoreCommon() {
    if (!Accept(child_->Selected(), child_->Store())) return false;
    // Written only after the libraries were accepted, so a refusal leaves the flag as it was.
    useConstraints_ = useConstraintsCheck_->isChecked();
    return true;
  }

 private:
  bool& useConstraints_;
  QCheckBox* useConstraintsCheck_ = NewCheck("&Use Constraints");
  LibraryChild* child_;
  bool childLoaded_ = false;
};

class FormulaPage : public ValuePage {
 public:
  FormulaPage(std::string& formula, bool& useConstraints, LibraryList& libraries, QComboBox* combo)
      : ValuePage(OptionPageId::Formula, "Enter Chemical &Formula:", combo, useConstraints, libraries, kSearchFormula),
        formula_(formula),
        combo_(combo) {
    combo_->setEditable(true);
    combo_->setObjectName("formula");
    combo_->setMinimumContentsLength(24);
    // Enter in an editable combo box would otherwise add the typed text as an item; the items here
    // come from the history alone.
    combo_->setInsertPolicy(QComboBox::NoInsert);
  }
  void Load() override {
    FormulaHistory& history = ProgramFormulaHistory();
    history.Settle(formula_);
    combo_->clear();
    for (const std::string& entry : history.Entries()) combo_->addItem(QString::fromStdString(entry));
    // Must come after the items are added: the first item added to an empty combo box becomes
    // current and puts its own text in the edit.
    combo_->setEditText(QString::fromStdString(formula_));
    LoadCommon();
  }
  bool Store() override {
    std::string formula = combo_->currentText().toStdString();
    // Runs before the check, so a refused formula is passed to the history too. The record itself
    // is written last, when both the formula and the libraries were accepted.
    ProgramFormulaHistory().Remember(formula);
    if (!Accept(combo_, ValidateFormulaField(formula)) || !StoreCommon()) return false;
    formula_ = formula;
    return true;
  }
  // Passes the formula in the record, that is the last one stored, not the text now in the box.
  void Cancelled() override { ProgramFormulaHistory().Forget(formula_); }

 private:
  std::string& formula_;
  QComboBox* combo_;
};

// The MW and sequential pages: one integer in a range.
class NumberPage : public ValuePage {
 public:
  NumberPage(OptionPageId id, const QString& label, int32_t& value, int32_t hi, bool& useConstraints,
             LibraryList& libraries, int32_t searchType, QLineEdit* edit)
      : ValuePage(id, label, edit, useConstraints, libraries, searchType), value_(value), hi_(hi), edit_(edit) {}
  void Load() override {
    edit_->setText(QString::number(value_));
    LoadCommon();
  }
  bool Store() override {
    // Reads into a local, so that a good number followed by refused libraries leaves the record
    // unchanged. The || stops at the first refusal, so the libraries are not stored after a bad
    // number.
    int32_t value = 0;
    if (!StoreInteger(edit_, 1, hi_, value) || !StoreCommon()) return false;
    value_ = value;
    return true;
  }

 private:
  int32_t& value_;
  const int32_t hi_;
  QLineEdit* edit_;
};

QLineEdit* NamedEdit(const char* name, bool digitsOnly) {
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  // Nine digits give at most 999999999, below the int32 limit of 2147483647. The page's own range,
  // such as 1 to 2000 for the MW, is checked in Store.
  edit->setMaxLength(9);
  if (digitsOnly) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
  return edit;
}

}  // namespace

OptionPage* NewFormulaPage(std::string& formula, bool& useConstraints, LibraryList& libraries) {
  return new FormulaPage(formula, useConstraints, libraries, new QComboBox);
}

OptionPage* NewMwPage(int32_t& mw, bool& useConstraints, LibraryList& libraries) {
  return new NumberPage(OptionPageId::Mw, "Enter Molecular &Weight:", mw, 2000, useConstraints, libraries,
                        kSearchNominalMw, NamedEdit("mw", true));
}

OptionPage* NewSequentialPage(int32_t& hitListSize, bool& useConstraints, LibraryList& libraries) {
  return new NumberPage(OptionPageId::Sequential, "Max Num of Hits", hitListSize, 1000, useConstraints, libraries,
                        kSearchSequential, NamedEdit("hitListSize", false));
}

}  // namespace tolvan
