/*
 * Fills one dialog with read-only rating texts and runs another that edits four calculator options
 * through radio buttons. The options dialog works by button ids: the constructor turns the given
 * values into checked ids, the click handlers keep the ion or loss choice consistent with the
 * input kind, and values() turns the checked ids back into numbers. The choice made before
 * switching to elements is kept apart from the buttons, so that it can be restored.
 */
#include "brenzik/shell/ui/quality_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace brenzik {

DlgQual::DlgQual(const QualityDialogTexts& t, QWidget* parent)
    : QDialog(parent), peaks_(new QPlainTextEdit(this)), notice_(new QLabel(this)) {
  setWindowTitle("Spectrum Quality");
  auto* layout = new QVBoxLayout(this);
  notice_->setWordWrap(true);
  notice_->setText(QString::fromStdString(t.notice));
  notice_->setVisible(!t.notice.empty());
  layout->addWidget(notice_);
  auto* indexes = new QGroupBox("Quality indexes", this);
  auto* form = new QFormLayout(indexes);
  // The entries point into the caller's texts, which is enough because the labels take copies
  // before the constructor ends.
  const std::pair<const char*, const std::string*> entries[] = {
      {"Higher molecular weight impurities", &t.higherMassImpurities},
      {"Illogical neutral losses", &t.illogicalLosses},
      {"Isotopic abundance accuracy", &t.isotopicAccuracy},
      {"Number of peaks", &t.numberOfPeaks},
      {"Lower mass limit", &t.lowerMassLimit},
      {"High masses", &t.highMasses},
      {"Saturated", &t.saturated},
  };
  for (const auto& [label, value] : entries) {
    auto* name = new QLabel(label, indexes);
    auto* shown = new QLabel(QString::fromStdString(*value), indexes);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(name, shown);
    rows_.emplace_back(name, shown);
  }
  layout->addWidget(indexes);
  auto* unexplained = new QGroupBox("peaks not derived from formula", this);
  auto* box = new QVBoxLayout(unexplained);
  // The lines end in CR LF as the command writes them; the field shows plain lines.
  peaks_->setPlainText(QString::fromStdString(t.unexplainedPeaks).replace("\r\n", "\n").trimmed());
  peaks_->setReadOnly(true);
  box->addWidget(peaks_);
  layout->addWidget(unexplained);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QString DlgQual::ValueOf(const QString& label) const {
  for (const auto& [name, value] : rows_)
    if (name->text() == label) return value->text();
  // The label must match exactly, case included; an unknown one gives a null string.
  return {};
}

DlgFormCalcOpt::DlgFormCalcOpt(const Values& v, QWidget* parent)
    : QDialog(parent), remembered_(v.rememberedChoice != 0 ? 1 : 0) {
  setWindowTitle("Formula Calculator options");
  auto* layout = new QVBoxLayout(this);
  const auto group = [this, layout](QButtonGroup& buttons, const char* title,
                                    std::initializer_list<std::pair<int, const char*>> items) {
    auto* box = new QGroupBox(title, this);
    auto* column = new QVBoxLayout(box);
    for (const auto& [id, text] : items) {
      auto* radio = new QRadioButton(text, box);
      buttons.addButton(radio, id);
      column->addWidget(radio);
    }
    layout->addWidget(box);
  };
  group(ions_, "Compute", {{1023, "&Ions"}, {1024, "&Losses"}});
  group(input_, "Input", {{1025, "&Formula"}, {1026, "&Elements"}});
  group(column_, "Result column", {{1029, "&Mass"}, {1030, "Mass &Defect"}, {1032, "Delta in &ppm"}, {1033, "Delta in &mmu"}});
  // The hidden button stays in its group, so a result column of 0 can still be checked and read
  // back.
  button(1029)->hide();
  ions_.button(1023 + (v.ionsOrLosses != 0 ? 1 : 0))->setChecked(true);
  input_.button(1025 + (v.formulaOrElements != 0 ? 1 : 0))->setChecked(true);
  // The ids skip 1031, so the column goes through a table instead of an offset. Out-of-range
  // columns are clamped: 7 becomes 3, which checks 1033.
  static constexpr int kColumns[] = {1029, 1030, 1032, 1033};
  column_.button(kColumns[std::clamp(v.resultColumn, 0, 3)])->setChecked(true);
  // The checks above ran no handler, so the disabled state for an element set has to be set here.
  if (v.formulaOrElements != 0) {
    button(1023)->setEnabled(false);
    button(1024)->setEnabled(false);
  }
  // This signal comes from clicks, not from setChecked. When OnElements checks Ions by code, the
  // remembered choice therefore survives.
  connect(&ions_, &QButtonGroup::idClicked, this, [this] { OnIonsOrLosses(); });
  connect(button(1026), &QRadioButton::clicked, this, [this] { OnElements(); });
  connect(button(1025), &QRadioButton::clicked, this, [this] { OnFormula(); });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QRadioButton* DlgFormCalcOpt::button(int id) const {
  // The cast holds because the constructor puts nothing but radio buttons into these groups. An id
  // that is in none of them gives null.
  for (const QButtonGroup* g : {&ions_, &input_, &column_})
    if (auto* b = g->button(id)) return static_cast<QRadioButton*>(b);
  return nullptr;
}

void DlgFormCalcOpt::OnIonsOrLosses() { remembered_ = ions_.checkedId() - 1023; }

void DlgFormCalcOpt::OnElements() {
  // Element sets force Ions. The remembered choice is left alone for OnFormula to restore.
  button(1023)->setChecked(true);
  button(1023)->setEnabled(false);
  button(1024)->setEnabled(false);
}

void DlgFormCalcOpt::OnFormula() {
  button(1023)->setEnabled(true);
  button(1024)->setEnabled(true);
  // With Losses remembered as 1, this checks 1023 + 1 = 1024, undoing the forced Ions.
  button(1023 + remembered_)->setChecked(true);
}

DlgFormCalcOpt::Values DlgFormCalcOpt::values() const {
  Values v;
  // The constructor checks one button in each exclusive group, so the checked id is a real one and
  // not -1. With elements chosen by a click this gives 0, while the remembered choice may still be
  // 1.
  v.ionsOrLosses = ions_.checkedId() - 1023;
  v.formulaOrElements = input_.checkedId() - 1025;
  const int id = column_.checkedId();
  v.resultColumn = id == 1029 ? 0 : id == 1030 ? 1 : id == 1032 ? 2 : 3;
  v.rememberedChoice = remembered_;
  return v;
}

}  // namespace brenzik
