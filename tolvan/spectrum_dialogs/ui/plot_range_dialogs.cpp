/*
 * Edits how a plot scales its m/z axis, in modal dialogs that work on copies.
 * EditPlotRangeSettings packs a window's settings into RangeValues, runs CDlgRangeUU or the anchor
 * dialog alone, and unpacks the result on OK. Store reads the fields into a fresh copy and hands
 * it over only when the numbers read; otherwise the calling loop runs the same dialog again, with
 * the typed text still there. Anchors edited from within the range dialog wait in its values_
 * until that dialog is stored too.
 */
#include "tolvan/spectrum_dialogs/ui/plot_range_dialogs.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

namespace {

// An integer field read for storing; shows the standard prompt and focuses the field.
bool ReadInteger(QLineEdit* edit, int32_t& value) {
  // A true result is the refusal. The focus is set so that the dialog, when it runs again, points
  // at the field to correct.
  if (const FieldCheck refused = ReadIntegerField(edit->text().toStdString(), value)) {
    ShowMessageArgs(refused->id, refused->args);
    edit->setFocus();
    return false;
  }
  return true;
}

}  // namespace

CDlgAnchors::CDlgAnchors(const AnchorValues& values, QWidget* parent) : QDialog(parent), values_(values) {
  setWindowTitle(QStringLiteral("Anchors"));
  desktop::SetHelpContext(this, 1073);
  auto* grid = new QGridLayout;
  hitLabel_ = new QLabel(values.pair ? QStringLiteral("Hit list spectrum") : QStringLiteral("Selected spectrum"), this);
  // The order must follow AnchorRow, because the row number also indexes the fields, boxes and
  // values.
  QLabel* labels[3] = {new QLabel(QStringLiteral("Search spectrum"), this), hitLabel_,
                       new QLabel(QStringLiteral("Speclist spectrum"), this)};
  for (int row = 0; row < 3; ++row) {
    const auto r = static_cast<size_t>(row);
    edits_[r] = new QLineEdit(QString::number(values.anchor[r]), this);
    boxes_[r] = new QCheckBox(QStringLiteral("MW or m/z max"), this);
    boxes_[r]->setChecked(values.fromSpectrum[r]);
    grid->addWidget(labels[row], row, 0);
    grid->addWidget(edits_[r], row, 1);
    grid->addWidget(boxes_[r], row, 2);
    connect(boxes_[r], &QCheckBox::clicked, this, [this, row] { FollowBox(row); });
  }
  // The third row is hidden, not left out: Store reads all three fields whatever is shown.
  if (!values.pair) {
    for (QWidget* w : {static_cast<QWidget*>(labels[2]), static_cast<QWidget*>(edits_[kAnchorSpecList]),
                       static_cast<QWidget*>(boxes_[kAnchorSpecList])}) {
      w->hide();
    }
  }
  boxes_[kAnchorSearch]->setEnabled(values.search);
  // clicked comes from the user's clicks and not from setChecked(), so the fields are brought in
  // line with their boxes here.
  for (int row = 0; row < 3; ++row) FollowBox(row);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(OkCancelButtons(this));
}

// A ticked box locks its field and writes the reference mass over the number there. With 120 typed
// and a reference of 300, ticking shows 300, and unticking leaves 300 to be edited; the 120 is
// gone.
void CDlgAnchors::FollowBox(int row) {
  const auto r = static_cast<size_t>(row);
  const bool fromSpectrum = boxes_[r]->isChecked();
  edits_[r]->setEnabled(!fromSpectrum);
  if (fromSpectrum) edits_[r]->setText(QString::number(values_.reference[r]));
}

// Starts from values_ so that pair, search and reference pass through unchanged. Reading stops at
// the first bad number, with the hit row tried before the search row, and values is not touched
// then.
bool CDlgAnchors::Store(AnchorValues& values) {
  AnchorValues read = values_;
  for (int row : {kAnchorHit, kAnchorSearch, kAnchorSpecList}) {
    if (!ReadInteger(edits_[static_cast<size_t>(row)], read.anchor[static_cast<size_t>(row)])) return false;
  }
  for (size_t r = 0; r < 3; ++r) read.fromSpectrum[r] = boxes_[r]->isChecked();
  values = read;
  return true;
}

// OK with an unreadable number opens the same dialog again; Cancel leaves values as it was.
bool EditAnchors(QWidget* parent, AnchorValues& values) {
  CDlgAnchors dialog(values, parent);
  AnchorValues read = values;
  while (dialog.exec() == QDialog::Accepted) {
    if (dialog.Store(read)) {
      values = read;
      return true;
    }
  }
  return false;
}

CDlgRangeUU::CDlgRangeUU(const RangeValues& values, QWidget* parent) : QDialog(parent), values_(values) {
  setWindowTitle(QStringLiteral("m/z range"));
  desktop::SetHelpContext(this, 1065);
  auto* displayBox = new QGroupBox(this);
  display_ = RadioButtons(displayBox, {QStringLiteral("Normal display"), QStringLiteral("Neutral Loss display")});
  auto* scaleBox = new QGroupBox(this);
  // The button ids are used as the mode numbers of RangeValues, so the order of these texts
  // carries meaning: EnableRange takes id 3 for "Fixed".
  scale_ = RadioButtons(scaleBox, {QStringLiteral("Scale as search/spec list spectrum"),
                             values.anchors.pair ? QStringLiteral("Scale as hit list spectrum")
                                                 : QStringLiteral("Scale as selected spectrum"),
                             values.anchors.pair ? QStringLiteral("Min/max of both spectra")
                                                 : QStringLiteral("Min/max of all spectra"),
                             QStringLiteral("Fixed")});
  min_ = new QLineEdit(this);
  max_ = new QLineEdit(this);
  minLabel_ = new QLabel(this);
  anchorsButton_ = new QPushButton(QStringLiteral("Anchors"), this);
  // Keeps the Return key for OK; an auto-default button could take it over.
  anchorsButton_->setAutoDefault(false);
  auto* rangeGrid = new QGridLayout;
  rangeGrid->addWidget(minLabel_, 0, 0);
  rangeGrid->addWidget(min_, 0, 1);
  rangeGrid->addWidget(new QLabel(QStringLiteral("Max m/z"), this), 1, 0);
  rangeGrid->addWidget(max_, 1, 1);
  rangeGrid->addWidget(anchorsButton_, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(displayBox);
  layout->addWidget(scaleBox);
  layout->addLayout(rangeGrid);
  layout->addWidget(OkCancelButtons(this));

  // button() gives null for a mode without a button. Then none is checked, checkedId() is -1 and
  // Store turns that into 0.
  if (QAbstractButton* b = display_->button(values.displayMode)) b->setChecked(true);
  if (QAbstractButton* b = scale_->button(values.scaleMode)) b->setChecked(true);
  // These three read the checked buttons, so they must come after the modes are set.
  LoadRange();
  ShowModeTexts();
  EnableRange();
  connect(display_, &QButtonGroup::idClicked, this, [this] {
    ShowModeTexts();
    LoadRange();  // what was typed for the other display is dropped
  });
  connect(scale_, &QButtonGroup::idClicked, this, [this] { EnableRange(); });
  // The result can be ignored: on Cancel the anchors in values_ stay as they were.
  connect(anchorsButton_, &QPushButton::clicked, this, [this] { EditAnchors(this, values_.anchors); });
}

// The same two fields serve both displays. With the defaults of RangeValues they show 0 and 1000
// in the normal display, 70 and 10 in the neutral-loss one. The numbers come from values_, not
// from what was typed.
void CDlgRangeUU::LoadRange() {
  const bool normal = display_->checkedId() != 1;
  min_->setText(QString::number(normal ? values_.normalMin : values_.lossMax));
  max_->setText(QString::number(normal ? values_.normalMax : values_.lossSecond));
}

void CDlgRangeUU::ShowModeTexts() {
  const bool normal = display_->checkedId() != 1;
  anchorsButton_->setEnabled(!normal);
  minLabel_->setText(normal ? QStringLiteral("Min m/z") : QStringLiteral("Max loss"));
}

// The bounds can be typed only for a fixed scale, but a locked field keeps its number and Store
// still reads it.
void CDlgRangeUU::EnableRange() {
  const bool fixed = scale_->checkedId() == 3;
  min_->setEnabled(fixed);
  max_->setEnabled(fixed);
}

bool CDlgRangeUU::Store(RangeValues& values) {
  RangeValues read = values_;
  read.displayMode = std::max(0, display_->checkedId());
  read.scaleMode = std::max(0, scale_->checkedId());
  // The references point into read, so the numbers land in the pair of the display shown, and the
  // other pair keeps its values from values_.
  int32_t& first = read.displayMode == 0 ? read.normalMin : read.lossMax;
  int32_t& second = read.displayMode == 0 ? read.normalMax : read.lossSecond;
  if (!ReadInteger(min_, first) || !ReadInteger(max_, second)) return false;
  values = read;
  return true;
}

// NeutralLossReference is asked only when there are peaks or a structure to take a mass from.
int32_t AnchorReferenceMass(const SpectrumRef& spectrum) {
  return spectrum->Peaks.empty() && !HasStructure(spectrum) ? 0 : NeutralLossReference(spectrum);
}

bool EditPlotRangeSettings(QWidget* parent, PlotRangeSettings& settings, SpecListAnchor& specList, bool anchorsOnly,
                           const std::array<int32_t, 3>& references, bool pair, bool search) {
  RangeValues values;
  values.anchors.pair = pair;
  values.anchors.search = search;
  values.anchors.reference = references;
  // In the order of AnchorRow: search, hit, Spec List. The references passed in must follow it as
  // well.
  values.anchors.anchor = {settings.searchAnchor, settings.hitAnchor, specList.value};
  values.anchors.fromSpectrum = {settings.searchAnchorFromSpectrum, settings.hitAnchorFromSpectrum,
                                 specList.fromSpectrum};
  values.displayMode = settings.neutralLoss ? 1 : 0;
  values.scaleMode = settings.scale;
  // Stored bounds of 500 and 100 are shown as 100 and 500. The same is done on the way back, as
  // the user may type them in either order.
  values.normalMin = std::min(settings.fixedMin, settings.fixedMax);
  values.normalMax = std::max(settings.fixedMin, settings.fixedMax);
  values.lossMax = settings.maxLoss;
  values.lossSecond = settings.aboveAnchor;
  // On this path the display, scale and range settings are not written at all; only the anchors
  // below are.
  if (anchorsOnly) {
    if (!EditAnchors(parent, values.anchors)) return false;
  } else {
    CDlgRangeUU dialog(values, parent);
    RangeValues read = values;
    bool stored = false;
    while (!stored && dialog.exec() == QDialog::Accepted) stored = dialog.Store(read);
    // Cancel leaves before settings or specList is written.
    if (!stored) return false;
    values = read;
    settings.neutralLoss = values.displayMode == 1;
    settings.scale = values.scaleMode;
    settings.fixedMin = std::min(values.normalMin, values.normalMax);
    settings.fixedMax = std::max(values.normalMin, values.normalMax);
    settings.maxLoss = values.lossMax;
    settings.aboveAnchor = values.lossSecond;
  }
  // Taken back on both paths, since the range dialog can change the anchors through its button.
  const AnchorValues& a = values.anchors;
  settings.searchAnchor = a.anchor[kAnchorSearch];
  settings.searchAnchorFromSpectrum = a.fromSpectrum[kAnchorSearch];
  settings.hitAnchor = a.anchor[kAnchorHit];
  settings.hitAnchorFromSpectrum = a.fromSpectrum[kAnchorHit];
  specList.value = a.anchor[kAnchorSpecList];
  specList.fromSpectrum = a.fromSpectrum[kAnchorSpecList];
  return true;
}

}  // namespace tolvan
