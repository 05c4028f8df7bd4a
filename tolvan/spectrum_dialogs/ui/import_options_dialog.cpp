/*
 * Shows the spectrum import settings held in a record and writes them back after range checks. The
 * constructor builds the controls, connects them and then calls Load, which copies the record into
 * them. From there the controls hold the pending state: SetDefaults changes them alone, and the
 * record is written in Store, which accept() calls on OK. Radio button ids and combo box positions
 * are stored directly as the record's numbers, so the order of captions and items is part of the
 * data.
 */
#include "tolvan/spectrum_dialogs/ui/import_options_dialog.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/show_message.h"
#include "tolvan/options_sheet/field_checks.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"

namespace tolvan {

namespace {

// Must not exceed the last entry of the shortest decimals box, which ends at 5.
constexpr int kDefaultDecimals = 4;

// Entries start at 0, so an entry's position equals its number of decimals and can be stored
// without conversion.
QComboBox* DecimalsBox(int last, QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (int i = 0; i <= last; ++i) box->addItem(QString::number(i));
  return box;
}

// Twelve significant digits keep typed values readable: 0.99888 shows as "0.99888", and the
// largest absolute threshold, 1e10, as "10000000000" instead of in exponent form.
QString NumberText(double value) { return QString::number(value, 'g', 12); }

}  // namespace

CDlgSpecImportOptions::CDlgSpecImportOptions(CImpExpSpect& record, QWidget* parent)
    : QDialog(parent), record_(record) {
  setWindowTitle(QStringLiteral("Spectrum Import Options"));
  desktop::SetHelpContext(this, 1166);
  multiplier_ = new QLineEdit(this);
  addend_ = new QLineEdit(this);
  auto* rounding = new QGroupBox(QStringLiteral("EI Spectrum m/z Rounding"), this);
  auto* roundingGrid = new QGridLayout(rounding);
  roundingGrid->addWidget(new QLabel(QStringLiteral("Multiply m/z in imported spectra by"), this), 0, 0);
  roundingGrid->addWidget(multiplier_, 0, 1);
  roundingGrid->addWidget(new QLabel(QStringLiteral("and round to the nearest integer"), this), 0, 2);
  roundingGrid->addWidget(new QLabel(QStringLiteral("Example:\n(CH2)n correction is 0.99888"), this), 1, 0, 1, 3);
  auto* optional = new QGroupBox(QStringLiteral("Optional"), rounding);
  auto* optionalRow = new QHBoxLayout(optional);
  optionalRow->addWidget(new QLabel(QStringLiteral("Add this term to all m/z"), this));
  optionalRow->addWidget(addend_);
  optionalRow->addWidget(new QLabel(QStringLiteral("before rounding"), this));
  roundingGrid->addWidget(optional, 2, 0, 1, 3);

  precursorDecimals_ = DecimalsBox(7, this);
  productDecimals_ = DecimalsBox(7, this);
  insourceDecimals_ = DecimalsBox(5, this);
  auto* decimals = new QHBoxLayout;
  // The group boxes start as children of the dialog and are placed in the row of decimals, which
  // joins the main layout further down. Adding a widget to an installed layout moves it under that
  // layout's widget, so `this` as the first parent of the labels does no harm.
  const auto addDecimals = [&](const char* group, QComboBox* box) {
    auto* frame = new QGroupBox(QString::fromUtf8(group), this);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(box);
    row->addWidget(new QLabel(QStringLiteral("decimal places"), this));
    decimals->addWidget(frame);
  };
  addDecimals("Precursor ion m/z", precursorDecimals_);
  addDecimals("Product ion m/z ", productDecimals_);
  addDecimals("In-source/EI accurate ion m/z", insourceDecimals_);

  auto* adding = new QGroupBox(QStringLiteral("Adding spectra to Spec List"), this);
  // The ids become the stored addToSpecList: 0 prepends, 1 overwrites, 2 asks.
  addToSpecList_ = RadioButtons(adding, {"Prepend (add to the top)", "Overwrite (replace)", "Ask"});

  auto* threshold = new QGroupBox(QStringLiteral("Intensity threshold"), this);
  auto* thresholdGrid = new QGridLayout(threshold);
  percentBox_ = new QCheckBox(QStringLiteral("% of max."), this);
  percent_ = new QLineEdit(this);
  absoluteBox_ = new QCheckBox(QStringLiteral("absolute"), this);
  absolute_ = new QLineEdit(this);
  thresholdGrid->addWidget(percentBox_, 0, 0);
  thresholdGrid->addWidget(percent_, 0, 1);
  thresholdGrid->addWidget(absoluteBox_, 1, 0);
  thresholdGrid->addWidget(absolute_, 1, 1);

  auto* withoutPrecursor = new QGroupBox(QStringLiteral("Spectra without precursor ion m/z value are"), this);
  auto* inner = new QGroupBox(QStringLiteral("Accurate m/z spectrum type"), withoutPrecursor);
  // Stored as ms1AccurateMass in the same way, from 0 for EI to 2 for accurate m/z.
  ms1Kind_ = RadioButtons(inner, {"EI (nominal m/z)", "In-source ", "Accurate m/z"});
  (new QVBoxLayout(withoutPrecursor))->addWidget(inner);

  riType_ = new QComboBox(this);
  // The position is the stored riType, 0 for standard non-polar up to 3 for unspecified. Inserting
  // a type before the end would change the meaning of values already stored.
  riType_->addItems({QStringLiteral("Standard non-polar"), QStringLiteral("Semi-standard non-polar"),
                     QStringLiteral("Polar"), QStringLiteral("Unspecified")});
  synonyms_ = new QCheckBox(QStringLiteral("Include Synonyms"), this);
  auto* defaults = new QPushButton(QStringLiteral("Set default values"), this);
  defaults->setAutoDefault(false);
  QDialogButtonBox* buttons = OkCancelButtons(this);

  auto* middle = new QHBoxLayout;
  middle->addWidget(adding);
  middle->addWidget(threshold);
  middle->addWidget(withoutPrecursor);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("RI type if unspecified"), this));
  bottom->addWidget(riType_);
  bottom->addWidget(synonyms_);
  bottom->addStretch();
  bottom->addWidget(defaults);
  auto* top = new QVBoxLayout(this);
  top->addWidget(rounding);
  top->addLayout(decimals);
  top->addLayout(middle);
  top->addLayout(bottom);
  top->addWidget(buttons);

  // Each threshold can be edited while its box is ticked. These connections are made before Load,
  // so ticking a box there already passes through them.
  connect(percentBox_, &QCheckBox::toggled, percent_, &QLineEdit::setEnabled);
  connect(absoluteBox_, &QCheckBox::toggled, absolute_, &QLineEdit::setEnabled);
  connect(defaults, &QPushButton::clicked, this, [this] { SetDefaults(); });
  Load();
}

void CDlgSpecImportOptions::Load() {
  precursorDecimals_->setCurrentIndex(record_.peakAccuracy);
  productDecimals_->setCurrentIndex(record_.precursorAccuracy);
  insourceDecimals_->setCurrentIndex(record_.insourcePeakAccuracy);
  synonyms_->setChecked(record_.synonyms);
  multiplier_->setText(NumberText(record_.coeff.first));
  addend_->setText(NumberText(record_.coeff.second));
  // button() returns null for an id the group does not have; the record's odd value then leaves
  // all the buttons unchecked, and Store turns that into 0.
  if (QAbstractButton* b = addToSpecList_->button(record_.addToSpecList)) b->setChecked(true);
  if (QAbstractButton* b = ms1Kind_->button(record_.ms1AccurateMass)) b->setChecked(true);
  percentBox_->setChecked(record_.thresholdPercentActive);
  absoluteBox_->setChecked(record_.thresholdAbsoluteActive);
  percent_->setText(NumberText(record_.thresholdPercent));
  absolute_->setText(NumberText(record_.thresholdAbsolute));
  // Set directly because toggled is sent only on a change: a new check box is already off, so
  // loading an inactive threshold sends no signal and its edit would stay enabled.
  percent_->setEnabled(record_.thresholdPercentActive);
  absolute_->setEnabled(record_.thresholdAbsoluteActive);
  riType_->setCurrentIndex(record_.riType);
}

// Nothing reaches the record until OK, so Cancel still drops the defaults. Unticking the threshold
// boxes disables their edits through the toggled connections, and setText works on a disabled edit
// all the same.
void CDlgSpecImportOptions::SetDefaults() {
  multiplier_->setText(QStringLiteral("1"));
  addend_->setText(QStringLiteral("0"));
  synonyms_->setChecked(true);
  ms1Kind_->button(0)->setChecked(true);
  addToSpecList_->button(0)->setChecked(true);
  for (QComboBox* box : {precursorDecimals_, productDecimals_, insourceDecimals_}) box->setCurrentIndex(kDefaultDecimals);
  percentBox_->setChecked(false);
  absoluteBox_->setChecked(false);
  percent_->setText(QStringLiteral("0"));
  absolute_->setText(QStringLiteral("0"));
}

// Reads and checks the numbers into locals first and writes the record after the last check, so a
// refused field leaves the record wholly unchanged.
bool CDlgSpecImportOptions::Store() {
  // A set FieldCheck means the text was refused. It carries the message to show, and the field is
  // then focused with its text selected, ready for retyping.
  const auto check = [](QLineEdit* edit, double lo, double hi, double& value) {
    if (const FieldCheck refused = ReadNumberField(edit->text().toStdString(), lo, hi, value)) {
      ShowMessageArgs(refused->id, refused->args);
      edit->setFocus();
      edit->selectAll();
      return false;
    }
    return true;
  };
  double multiplier = 0, addend = 0;
  // Start from the record's thresholds, because an unticked one is not read from its edit. If 5 %
  // is stored and the box is unticked, the threshold becomes inactive but the 5 is kept and shown
  // again at the next Load.
  double percent = record_.thresholdPercent, absolute = record_.thresholdAbsolute;
  // The checks stop at the first refusal, so the user sees one message at a time: with multiplier
  // 1.2 and addend 20, the multiplier is reported and the addend is not yet looked at.
  if (!check(multiplier_, 0.9, 1.1, multiplier) || !check(addend_, -10, 10, addend)) return false;
  if (percentBox_->isChecked() && !check(percent_, 0, 100, percent)) return false;
  if (absoluteBox_->isChecked() && !check(absolute_, 0, 1e10, absolute)) return false;
  record_.coeff = {multiplier, addend};
  record_.synonyms = synonyms_->isChecked();
  // checkedId() is -1 when no button is checked, which would be no valid choice; it is stored as
  // 0, the first button.
  record_.addToSpecList = std::max(0, addToSpecList_->checkedId());
  record_.ms1AccurateMass = std::max(0, ms1Kind_->checkedId());
  record_.thresholdPercentActive = percentBox_->isChecked();
  record_.thresholdAbsoluteActive = absoluteBox_->isChecked();
  record_.thresholdPercent = percent;
  record_.thresholdAbsolute = absolute;
  record_.peakAccuracy = precursorDecimals_->currentIndex();
  record_.precursorAccuracy = productDecimals_->currentIndex();
  record_.insourcePeakAccuracy = insourceDecimals_->currentIndex();
  record_.riType = riType_->currentIndex();
  return true;
}

// Reached from the OK button through the virtual call set up in OkCancelButtons. When Store
// refuses a field, the base accept() is skipped and the dialog stays open for a correction.
void CDlgSpecImportOptions::accept() {
  if (Store()) QDialog::accept();
}

}  // namespace tolvan
