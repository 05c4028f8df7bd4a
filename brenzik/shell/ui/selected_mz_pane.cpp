#include "brenzik/shell/ui/selected_mz_pane.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <cmath>

#include "brenzik/spectrum_view/peak_selection.h"

namespace brenzik {
namespace {

constexpr double kSameMz = 0.00005;

// The position of the value within 0.00005 of `mz`, or the nearest position to `fallback`.
int PositionOf(const std::vector<double>& values, double mz, int fallback) {
  for (size_t i = 0; i < values.size(); ++i)
    if (std::abs(values[i] - mz) < kSameMz) return static_cast<int>(i);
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
  // Focus goes to the spectrum pane at start, not to these lists.
  for (QListWidget* list : {parents_, fragments_, loss_}) list->setFocusPolicy(Qt::ClickFocus);
  grid->addWidget(new QLabel("Parent", this), 0, 0);
  grid->addWidget(new QLabel("Fragmt", this), 0, 1);
  grid->addWidget(parents_, 1, 0, 3, 1);
  grid->addWidget(fragments_, 1, 1, 3, 1);
  grid->addWidget(new QLabel("Neutral Loss", this), 0, 2);
  grid->addWidget(loss_, 1, 2);
  grid->setRowStretch(3, 1);
  connect(parents_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0 || row >= static_cast<int>(parentValues_.size())) return;
    parent_ = parentValues_[static_cast<size_t>(row)];
    ShowFragments(fragment_);
  });
  connect(fragments_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (filling_ || row < 0 || row >= static_cast<int>(fragmentValues_.size())) return;
    fragment_ = fragmentValues_[static_cast<size_t>(row)];
    ShowLoss();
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

void SelectedMzPane::ShowParents(double select) {
  const int previous = parents_->currentRow();
  parentValues_ = model_.Parents();
  filling_ = true;
  parents_->clear();
  for (const double mz : parentValues_) parents_->addItem(MzText(mz));
  const int row = PositionOf(parentValues_, select, previous);
  parents_->setCurrentRow(row);
  filling_ = false;
  parent_ = row >= 0 ? parentValues_[static_cast<size_t>(row)] : 0;
  ShowFragments(fragment_);
}

void SelectedMzPane::ShowFragments(double select) {
  const int previous = fragments_->currentRow();
  fragmentValues_ = parent_ > 0 ? model_.FragmentsOf(parent_) : std::vector<double>{};
  filling_ = true;
  fragments_->clear();
  for (const double mz : fragmentValues_) fragments_->addItem(MzText(mz));
  const int row = PositionOf(fragmentValues_, select, previous);
  fragments_->setCurrentRow(row);
  filling_ = false;
  fragment_ = row >= 0 ? fragmentValues_[static_cast<size_t>(row)] : 0;
  ShowLoss();
}

void SelectedMzPane::ShowLoss() {
  loss_->clear();
  if (currentLoss() > 0) loss_->addItem(MzText(currentLoss()));
}

}  // namespace brenzik
