/*
 * Shows linked parents, their fragments and the neutral loss as a chain: filling the parents
 * refills the fragments, which in turn refreshes the loss. The model supplies the m/z values, and
 * the members hold the selected pair, which may change by a click or by a report of changed links.
 * The lower controls keep a parent source and a typed m/z; changes to them are announced to the
 * document's views through a queued call. While a list is being filled, a flag keeps its row
 * signals from being taken for user picks.
 */
#include "brenzik/shell/ui/selected_mz_pane.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/widgets/number_entry.h"

namespace brenzik {
namespace {

// The position of the value within 0.00005 of `mz`, or the nearest position to `fallback`.
int PositionOf(const std::vector<double>& values, double mz, int fallback) {
  // The first match wins, and a difference equal to the tolerance no longer matches.
  for (size_t i = 0; i < values.size(); ++i)
    if (std::abs(values[i] - mz) < kSameMzTolerance) return static_cast<int>(i);
  if (values.empty()) return -1;
  // If the last of three rows goes, the old row 2 becomes row 1; a list that had no row selected
  // gives -1, which becomes 0.
  return std::clamp(fallback, 0, static_cast<int>(values.size()) - 1);
}

}  // namespace

SelectedMzPane::SelectedMzPane(BrenzikDoc& doc, const PeakSelectionModel& model, QWidget* parent)
    : QWidget(parent), doc_(doc), model_(model) {
  // The destructor takes the view out again, so the document does not keep a pointer to a deleted
  // pane.
  doc_.AddView(this);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  parents_ = new QListWidget(this);
  parents_->setObjectName("parentList");
  parents_->setStatusTip("User-selected parent ions' m/z; DblClk sends to m/z=");
  fragments_ = new QListWidget(this);
  fragments_->setObjectName("fragmentList");
  fragments_->setStatusTip("User-selected fragments' m/z  for the parent m/z; DblClk sends to m/z=");
  loss_ = new QListWidget(this);
  loss_->setObjectName("lossList");
  loss_->setStatusTip("Neutral loss = (parent's m/z) - (fragment's m/z); DblClk sends to m/z=");
  loss_->setMaximumHeight(loss_->fontMetrics().height() + 8);
  grid->addWidget(new QLabel("Parent", this), 0, 0);
  grid->addWidget(new QLabel("Fragmt", this), 0, 1);
  grid->addWidget(parents_, 1, 0, 2, 1);
  grid->addWidget(fragments_, 1, 1, 2, 1);

  auto* side = new QVBoxLayout;
  side->setSpacing(2);
  side->addWidget(new QLabel("Neutral Loss", this));
  side->addWidget(loss_);
  side->addWidget(new QLabel("------ Set Parent Ion ------", this));
  sources_ = new QButtonGroup(this);
  auto* typedRadio = new QRadioButton("m/z=", this);
  typedRadio->setObjectName("typedRadio");
  typedRadio->setStatusTip("Select user-defined m/z as a parent mass");
  typedEdit_ = new NumEdit(false, false, this);
  typedEdit_->setObjectName("typedMz");
  typedEdit_->setStatusTip("User-entered parent mass");
  auto* typedRow = new QHBoxLayout;
  typedRow->addWidget(typedRadio);
  typedRow->addWidget(typedEdit_, 1);
  side->addLayout(typedRow);
  molecularRadio_ = new QRadioButton("mw=9999", this);
  molecularRadio_->setObjectName("molecularRadio");
  molecularRadio_->setStatusTip("Select molecular weight or max. m/z value as parent mass");
  side->addWidget(molecularRadio_);
  auto* mouseRadio = new QRadioButton("by mouse click", this);
  mouseRadio->setObjectName("mouseRadio");
  mouseRadio->setStatusTip("Select to use mouse for the parent mass selection");
  side->addWidget(mouseRadio);
  // The button ids are the source constants themselves, so a clicked id can be stored as the
  // source directly.
  sources_->addButton(typedRadio, kParentTypedMz);
  sources_->addButton(molecularRadio_, kParentMolecularWeight);
  sources_->addButton(mouseRadio, kParentMouseClick);
  count_ = new QSpinBox(this);
  count_->setObjectName("fragmentCount");
  count_->setRange(0, 9);
  count_->setValue(3);
  count_->setStatusTip("User-defined number of differences to select");
  auto* label = new QLabel("Fragments", this);
  select_ = new QPushButton("Select", this);
  select_->setObjectName("selectButton");
  select_->setStatusTip("Click to select differences to the greatest fragment peak(s)");
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(count_);
  countRow->addWidget(label);
  countRow->addWidget(select_);
  side->addLayout(countRow);
  side->addStretch(1);
  grid->addLayout(side, 0, 2, 3, 1);
  grid->setRowStretch(2, 1);
  // Focus goes to the spectrum pane at start, not to these controls.
  for (QWidget* w : std::initializer_list<QWidget*>{parents_, fragments_, loss_, count_, select_, typedEdit_,
                                                    typedRadio, molecularRadio_, mouseRadio})
    w->setFocusPolicy(Qt::ClickFocus);

  connect(count_, &QSpinBox::valueChanged, this, [this, label](int n) {
    label->setText(n == 1 ? "Fragment" : "Fragments");
    RefreshSelectButton();
  });
  connect(select_, &QPushButton::clicked, this, [this] { emit selectGreatestRequested(count_->value()); });
  connect(sources_, &QButtonGroup::idClicked, this, [this](int id) {
    // The field is read before the announcement, so that the typed m/z sent is the one the user
    // sees. Checking a radio by code does not raise this signal, so ShowSource announces nothing.
    if (id == kParentTypedMz) TakeTypedMz(typedEdit_->text().toDouble());
    source_ = id;
    AnnounceSource(0);
  });
  // While typing, whole numbers up to 998 take effect; the field's whole range when it is left.
  connect(typedEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Text that is no whole number, such as "12.5" or an empty field, converts to 0 and is passed
    // over until the field is left. The field is not rewritten here, which would disturb the
    // typing.
    const long value = text.toLong();
    if (value < 1 || value > 998) return;
    typed_ = static_cast<double>(value);
    if (source_ == kParentTypedMz) AnnounceSource(0);
  });
  connect(typedEdit_, &QLineEdit::editingFinished, this, [this] {
    const double before = typed_;
    TakeTypedMz(typedEdit_->text().toDouble());
    // A value already taken while typing is not announced twice: after typing 500, leaving the
    // field finds 500 unchanged.
    if (typed_ != before && source_ == kParentTypedMz) AnnounceSource(0);
  });
  connect(parents_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row changes caused by Fill are ignored; the row would otherwise be looked up while the list
    // is half built.
    if (filling_ || row < 0 || row >= static_cast<int>(parentValues_.size())) return;
    parent_ = parentValues_[static_cast<size_t>(row)];
    // The current fragment is asked for again, so it stays selected if the new parent has it too.
    // Otherwise the row at the old position is taken. The signal comes after this, as the fragment
    // may have changed.
    ShowFragments(fragment_);
    emit lossSelected(parent_, fragment_);
  });
  connect(fragments_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0 || row >= static_cast<int>(fragmentValues_.size())) return;
    fragment_ = fragmentValues_[static_cast<size_t>(row)];
    ShowLoss();
    emit lossSelected(parent_, fragment_);
  });
  connect(parents_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { TakeDoubleClicked(parent_); });
  connect(fragments_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { TakeDoubleClicked(fragment_); });
  connect(loss_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { TakeDoubleClicked(currentLoss()); });
  ShowSource();
}

SelectedMzPane::~SelectedMzPane() { doc_.RemoveView(this); }

void SelectedMzPane::OnUpdate(DocView*, int hint, const HintPayload& payload) {
  if (hint == kHintNewData) {
    RefreshParentMass();
  } else if (hint == kHintNominalMass && payload.values) {
    // The pair carries the m/z first and the flags second, stored as a double.
    OfferParent(payload.values->first, static_cast<int>(payload.values->second));
  }
}

void SelectedMzPane::RefreshParentMass() {
  // The qualified name is needed because the member function of the same name hides the free one.
  const ParentMassChoice c =
      brenzik::RefreshParentMass(doc_.HasParentIon(), doc_.ParentIonMass(), doc_.Slot(3).highMz, doc_.GetNumOfDec());
  molecular_ = c.molecularParent;
  typed_ = c.typedMz;
  source_ = c.source;
  molecularRadio_->setText(QString::fromStdString(c.radioText));
  molecularRadio_->setEnabled(c.radioEnabled);
  ShowSource();
  // The spectrum pane released its selections for the new spectrum: the parent is set again.
  AnnounceSource(kParentForceBit);
}

void SelectedMzPane::OfferParent(double mz, int flags) {
  if (flags & 1) return;  // a mass for the Formula Calculator
  // The button is refreshed before the range check, so this happens for a rejected m/z too.
  RefreshSelectButton();
  // Written as a negated condition so that a NaN is rejected as well.
  if (!(mz > 0 && mz < kHighestParentMz)) return;
  // A pane too small to show the field takes the m/z only when told to.
  const QRect shown = typedEdit_->visibleRegion().boundingRect();
  // At least a third of the field must show in each direction: a field 60 pixels wide needs 20 of
  // them visible.
  const bool visible = shown.width() * 3 >= typedEdit_->width() && shown.height() * 3 >= typedEdit_->height() &&
                       typedEdit_->isVisible();
  // Bit 8 takes the m/z however little of the field shows.
  if ((flags & 8) || visible) {
    typed_ = mz;
    source_ = kParentTypedMz;
    ShowSource();
  }
  // The announcement goes out even when the m/z was not taken, and then repeats the source in
  // force.
  AnnounceSource(kParentForceBit);
}

void SelectedMzPane::ShowSource() {
  typedEdit_->SetDisplayDecimals(doc_.GetNumOfDec());
  typedEdit_->SetValue(typed_);
  if (QAbstractButton* b = sources_->button(source_)) b->setChecked(true);
  RefreshSelectButton();
}

void SelectedMzPane::TakeTypedMz(double mz) {
  // Outside 1..9999 the field goes back to the value in force.
  if (mz >= 1 && mz <= 9999) typed_ = mz;
  // The field is rewritten in either case, which also brings an accepted value into the display
  // format.
  typedEdit_->SetValue(typed_);
}

void SelectedMzPane::TakeDoubleClicked(double mz) {
  // A list without a selection has the value 0, which must not reach the typed field.
  if (!(mz > 0)) return;
  TakeTypedMz(mz);
  // Under another source the m/z is only stored, ready for when the typed source is chosen.
  if (source_ == kParentTypedMz) AnnounceSource(0);
}

void SelectedMzPane::RefreshSelectButton() {
  // The state depends on the count, the source, both masses and the model's pending parent, so a
  // change to any of them has to be followed by this call.
  select_->setEnabled(SelectEnabled(count_->value(), source_, typed_, molecular_, model_.pendingParent()));
}

void SelectedMzPane::AnnounceSource(int flags) {
  // The document learns the source at once, while the views hear of it later.
  doc_.parentMassChoice = source_;
  // Posted, as the spectrum pane may still be taking the update that led here.
  QMetaObject::invokeMethod(this, [this, flags] { SendSource(flags); }, Qt::QueuedConnection);
}

void SelectedMzPane::SendSource(int flags) {
  HintPayload payload;
  // A parent picked by mouse has no mass yet, so 0 is sent.
  const double mz = source_ == kParentTypedMz ? typed_ : source_ == kParentMolecularWeight ? molecular_ : 0;
  // Source and flags share one number, combined bit by bit; a double holds such small integers
  // exactly.
  payload.values = std::make_pair(static_cast<double>(source_ | flags), mz);
  doc_.UpdateAllViews(this, kHintParentSource, payload);
  RefreshSelectButton();
}

QString SelectedMzPane::MzText(double mz) const { return QString::number(mz, 'f', std::clamp(doc_.GetNumOfDec(), 0, 8)); }

void SelectedMzPane::OnSelectionChanged(double parentMz, double fragmentMz, bool added) {
  // For a released link the reported pair is ignored and the current selection is looked up again;
  // if it was the one released, Fill moves to the row at its old position.
  if (added) {
    parent_ = parentMz;
    fragment_ = fragmentMz;
  }
  ShowParents(parent_);
}

double SelectedMzPane::Fill(QListWidget* list, const std::vector<double>& values, double select) {
  // The row is read before clearing, which resets it. Clearing and selecting both emit row
  // changes, hence the flag around them.
  const int previous = list->currentRow();
  filling_ = true;
  list->clear();
  for (const double mz : values) list->addItem(MzText(mz));
  const int row = PositionOf(values, select, previous);
  list->setCurrentRow(row);
  filling_ = false;
  // The value returned can differ from the one asked for, so callers store it as the new
  // selection; an empty list gives 0.
  return row >= 0 ? values[static_cast<size_t>(row)] : 0;
}

void SelectedMzPane::ShowParents(double select) {
  // The values are kept in the same order as the rows, because the row handlers use the row number
  // as an index into them.
  parentValues_ = model_.Parents();
  parent_ = Fill(parents_, parentValues_, select);
  ShowFragments(fragment_);
}

void SelectedMzPane::ShowFragments(double select) {
  // No parent means an empty fragment list, which makes the fragment 0 and leaves the loss empty.
  fragmentValues_ = parent_ > 0 ? model_.FragmentsOf(parent_) : std::vector<double>{};
  fragment_ = Fill(fragments_, fragmentValues_, select);
  ShowLoss();
}

void SelectedMzPane::ShowLoss() {
  loss_->clear();
  // The loss is positive only when both masses are set and the parent is the heavier: 200 and 150
  // show 50, while 150 and 200 show nothing.
  if (currentLoss() > 0) loss_->addItem(MzText(currentLoss()));
}

}  // namespace brenzik
