#include "brenzik/shell/ui/selected_mz_pane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "brenzik/spectrum_view/peak_selection.h"

namespace brenzik {
namespace {

// The position of the value within 0.00005 of `mz`, or the nearest position to `fallback`.
int PositionOf(const std::vector<double>& values, double mz, int fallback) {
  for (size_t i = 0; i < values.size(); ++i)
    if (std::abs(values[i] - mz) < kSameMzTolerance) return static_cast<int>(i);
  if (values.empty()) return -1;
  return std::clamp(fallback, 0, static_cast<int>(values.size()) - 1);
}

}  // namespace

SelectedMzPane::SelectedMzPane(const PeakSelectionModel& model, std::function<int()> decimals, QWidget* parent)
    : QWidget(parent), model_(model), decimals_(std::move(decimals)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  parents_ = new QListWidget(this);
  parents_->setObjectName("parentList");
  parents_->setStatusTip("User-selected parent ions' m/z");
  fragments_ = new QListWidget(this);
  fragments_->setObjectName("fragmentList");
  fragments_->setStatusTip("User-selected fragments' m/z  for the parent m/z");
  loss_ = new QListWidget(this);
  loss_->setObjectName("lossList");
  loss_->setStatusTip("Neutral loss = (parent's m/z) - (fragment's m/z)");
  loss_->setMaximumHeight(loss_->fontMetrics().height() + 8);
  grid->addWidget(new QLabel("Parent", this), 0, 0);
  grid->addWidget(new QLabel("Fragmt", this), 0, 1);
  grid->addWidget(parents_, 1, 0, 3, 1);
  grid->addWidget(fragments_, 1, 1, 3, 1);
  grid->addWidget(new QLabel("Neutral Loss", this), 0, 2);
  grid->addWidget(loss_, 1, 2);
  count_ = new QSpinBox(this);
  count_->setObjectName("fragmentCount");
  count_->setRange(0, 9);
  count_->setValue(3);
  count_->setStatusTip("User-defined number of differences to select");
  auto* label = new QLabel("Fragments", this);
  connect(count_, &QSpinBox::valueChanged, label, [label](int n) { label->setText(n == 1 ? "Fragment" : "Fragments"); });
  auto* select = new QPushButton("Select", this);
  select->setObjectName("selectButton");
  select->setStatusTip("Click to select differences to the greatest fragment peak(s)");
  connect(select, &QPushButton::clicked, this, [this] { emit selectGreatestRequested(count_->value()); });
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(count_);
  countRow->addWidget(label);
  grid->addLayout(countRow, 2, 2);
  grid->addWidget(select, 3, 2, Qt::AlignTop);
  grid->setRowStretch(3, 1);
  // Focus goes to the spectrum pane at start, not to these controls.
  for (QWidget* w : std::initializer_list<QWidget*>{parents_, fragments_, loss_, count_, select})
    w->setFocusPolicy(Qt::ClickFocus);
  connect(parents_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0 || row >= static_cast<int>(parentValues_.size())) return;
    parent_ = parentValues_[static_cast<size_t>(row)];
    ShowFragments(fragment_);
    emit lossSelected(parent_, fragment_);
  });
  connect(fragments_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0 || row >= static_cast<int>(fragmentValues_.size())) return;
    fragment_ = fragmentValues_[static_cast<size_t>(row)];
    ShowLoss();
    emit lossSelected(parent_, fragment_);
  });
}

QString SelectedMzPane::MzText(double mz) const { return QString::number(mz, 'f', std::clamp(decimals_(), 0, 8)); }

void SelectedMzPane::OnSelectionChanged(double parentMz, double fragmentMz, bool added) {
  if (added) {
    parent_ = parentMz;
    fragment_ = fragmentMz;
  }
  ShowParents(parent_);
}

double SelectedMzPane::Fill(QListWidget* list, const std::vector<double>& values, double select) {
  const int previous = list->currentRow();
  filling_ = true;
  list->clear();
  for (const double mz : values) list->addItem(MzText(mz));
  const int row = PositionOf(values, select, previous);
  list->setCurrentRow(row);
  filling_ = false;
  return row >= 0 ? values[static_cast<size_t>(row)] : 0;
}

void SelectedMzPane::ShowParents(double select) {
  parentValues_ = model_.Parents();
  parent_ = Fill(parents_, parentValues_, select);
  ShowFragments(fragment_);
}

void SelectedMzPane::ShowFragments(double select) {
  fragmentValues_ = parent_ > 0 ? model_.FragmentsOf(parent_) : std::vector<double>{};
  fragment_ = Fill(fragments_, fragmentValues_, select);
  ShowLoss();
}

void SelectedMzPane::ShowLoss() {
  loss_->clear();
  if (currentLoss() > 0) loss_->addItem(MzText(currentLoss()));
}

}  // namespace brenzik
