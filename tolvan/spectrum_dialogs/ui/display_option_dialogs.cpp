/*
 * Lets the user edit comment tags and structural group weights on copies held by the dialogs, and
 * hands the result back after OK. EditCommentFields and EditStructureWeights each fill a dialog,
 * run it and write to the caller's object. The weights dialog works in whole numbers from 0 to
 * 10000 while the search context holds floats, so values are scaled on the way in and out. Its
 * rows are not in group order: order_ turns a row into the group index used for current_.
 */
#include "tolvan/spectrum_dialogs/ui/display_option_dialogs.h"

#include <algorithm>
#include <optional>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/structure_similarity_search.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

CDlgCommentFields::CDlgCommentFields(const PeptideSearchOptions& options, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Display comment field options"));
  desktop::SetHelpContext(this, 1146);
  auto* label = new QLabel(QStringLiteral("To show tag=value from Comments as separate line in spectrum text, enter "
                                          "tag as a separate line."),
                           this);
  label->setWordWrap(true);
  tags_ = new QPlainTextEdit(this);
  // Stored tags are separated by "\r\n"; the edit gets plain "\n", which is also what Store splits
  // on.
  QString text = Utf8Text(options.commentFields);
  tags_->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  onPlot_ = new QCheckBox(QStringLiteral("Show tag=value on plot"), this);
  onPlot_->setChecked(options.showFieldsOnPlot);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(tags_);
  layout->addWidget(onPlot_);
  layout->addWidget(OkCancelButtons(this));
}

void CDlgCommentFields::Store(PeptideSearchOptions& options) const {
  std::string tags;
  // Rebuilds the list from the lines that still hold text after trimming: "A", an empty line and
  // "B" become "A\r\nB", with no separator at the end.
  for (const QString& line : tags_->toPlainText().split(QLatin1Char('\n'))) {
    const std::string tag = Trimmed(line.toStdString());
    if (tag.empty()) continue;
    tags += (tags.empty() ? "" : "\r\n") + tag;
  }
  options.commentFields = tags;
  options.showFieldsOnPlot = onPlot_->isChecked();
}

bool EditCommentFields(QWidget* parent, PeptideSearchOptions& options) {
  CDlgCommentFields dialog(options, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The copy is taken after OK and before Store. Store also tidies the list, so a stored "A\r\n"
  // comes back as "A" and counts as a change even if the user typed nothing.
  const PeptideSearchOptions before = options;
  dialog.Store(options);
  return !(options == before);
}

// With present groups 5 and 1 and a groupCount of 7 the order is 5, 1, 0, 2, 3, 4, 6. Groups out
// of range are skipped and a repeated one keeps its first place, so the result holds each index
// below groupCount exactly once.
std::vector<int32_t> WeightRowOrder(const std::vector<std::pair<int32_t, int32_t>>& present, int32_t groupCount) {
  std::vector<int32_t> order;
  // A negative groupCount would become a huge size_t here. Clamped to 0, it leads to an empty
  // order, as neither loop then adds a group.
  std::vector<bool> listed(static_cast<size_t>(std::max(groupCount, 0)), false);
  for (const auto& [group, count] : present) {
    if (group < 0 || group >= groupCount || listed[static_cast<size_t>(group)]) continue;
    listed[static_cast<size_t>(group)] = true;
    order.push_back(group);
  }
  for (int32_t group = 0; group < groupCount; ++group) {
    if (!listed[static_cast<size_t>(group)]) order.push_back(group);
  }
  return order;
}

CDlgWeights::CDlgWeights(const std::vector<std::string>& names, const std::vector<std::pair<int32_t, int32_t>>& present,
                         const std::vector<int32_t>& defaults, const std::vector<int32_t>& current, QWidget* parent)
    : QDialog(parent), defaults_(defaults), current_(current) {
  setWindowTitle(QStringLiteral("Customize weights"));
  desktop::SetHelpContext(this, 1132);
  // The shortest of the three vectors sets the number of rows, so that a group index from order_
  // fits names, defaults_ and current_ alike.
  const auto groups = static_cast<int32_t>(std::min({names.size(), defaults.size(), current.size()}));
  order_ = WeightRowOrder(present, groups);
  weight_ = new QLineEdit(this);
  groupName_ = new QLabel(this);
  list_ = new QTreeWidget(this);
  list_->setHeaderLabels({QStringLiteral("  #  "), QStringLiteral("Weight"), QStringLiteral("Substructure")});
  list_->setRootIsDecorated(false);
  list_->header()->setStretchLastSection(true);
  for (int32_t group : order_) {
    int32_t count = 0;
    // A group missing from `present` shows 0; if one is listed twice, its last count is shown.
    for (const auto& [g, n] : present) count = g == group ? n : count;
    list_->addTopLevelItem(new QTreeWidgetItem(
        {QString::number(count), QString::number(current_[static_cast<size_t>(group)]), Utf8Text(names[static_cast<size_t>(group)])}));
  }
  auto* defaultsButton = new QPushButton(QStringLiteral("Set default weights"), this);
  defaultsButton->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("New weight"), this));
  row->addWidget(weight_);
  row->addWidget(groupName_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(list_, 1);
  layout->addWidget(defaultsButton);
  auto* buttons = OkCancelButtons(this);
  // Auto-default buttons compete for the Enter key, which in this dialog is meant for entering a
  // weight.
  for (QAbstractButton* b : buttons->buttons()) {
    if (auto* push = qobject_cast<QPushButton*>(b)) push->setAutoDefault(false);
  }
  layout->addWidget(buttons);
  weight_->installEventFilter(this);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
  connect(defaultsButton, &QPushButton::clicked, this, [this] { SetDefaultWeights(); });
  // The selection signal is already connected, so choosing the first row fills the edit. The
  // direct call below also covers an empty list, where no signal comes.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  ShowSelected();
}

bool CDlgWeights::eventFilter(QObject* watched, QEvent* event) {
  if (watched == weight_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      EnterWeight();
      return true;  // Enter sets the weight; it does not close the dialog
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Reads the weight back from the row's text, not from current_, so code that changes a weight must
// update both. Text typed without Enter is replaced when the selection changes.
void CDlgWeights::ShowSelected() {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  weight_->setText(selected.isEmpty() ? QString() : selected.front()->text(1));
  groupName_->setText(selected.isEmpty() ? QString() : selected.front()->text(2));
}

bool CDlgWeights::EnterWeight() {
  QTreeWidgetItem* item = list_->currentItem();
  if (item == nullptr || !item->isSelected()) return false;
  // Text that is no integer and a value outside 0 to 10000 get the same message; the row and
  // current_ keep the old weight.
  const std::optional<int32_t> value = ParseIntegerText(weight_->text().toStdString());
  if (!value || *value < 0 || *value > kMaxGroupWeight) {
    ShowMessage(kMsgWeightRange);
    return false;
  }
  // The row number has to go through order_: if order_ starts 5, 1, the second row changes
  // current_[1] and the first current_[5].
  const int row = list_->indexOfTopLevelItem(item);
  current_[static_cast<size_t>(order_[static_cast<size_t>(row)])] = *value;
  item->setText(1, QString::number(*value));
  list_->setFocus();
  return true;
}

// Resets the dialog's own copy and the row texts; the search context is not touched until OK.
// Changing item text does not change the selection, so the edit has to be refreshed by hand at the
// end.
void CDlgWeights::SetDefaultWeights() {
  list_->setUpdatesEnabled(false);
  for (int row = 0; row < list_->topLevelItemCount(); ++row) {
    const auto group = static_cast<size_t>(order_[static_cast<size_t>(row)]);
    current_[group] = defaults_[group];
    list_->topLevelItem(row)->setText(1, QString::number(current_[group]));
  }
  list_->setUpdatesEnabled(true);
  ShowSelected();
}

namespace {

// The cast cuts off decimals, so 0.1 is added to lift a product that float rounding left just
// under a whole number: 6999.9995 becomes 7000.0995 and then 7000. It does not round to nearest:
// 0.12345 gives 1234.6 and then 1234.
int32_t ScaledWeight(float weight) { return static_cast<int32_t>(weight * 10000.0f + 0.1f); }

}  // namespace

bool EditStructureWeights(QWidget* parent, SearchContext& context, const Molecule& structure,
                          const WeightsDialogRunner& run) {
  const size_t count = context.weights.size();
  // Both weight vectors are indexed by the same group number below, so their sizes must agree
  // before anything is shown.
  if (context.weightCount <= 0 || count == 0 || context.loadedWeights.size() != count) return false;
  const std::optional<StructureGroups> groups = ListStructureGroups(structure);
  // More names than weights is accepted and the extra ones get no row; fewer would leave a weight
  // without a name.
  if (!groups || groups->names.size() < count) {
    ShowMessage(kMsgNoGroups);
    return false;
  }
  std::vector<int32_t> defaults(count);
  std::vector<int32_t> current(count);
  for (size_t g = 0; g < count; ++g) {
    defaults[g] = ScaledWeight(context.loadedWeights[g]);
    current[g] = ScaledWeight(context.weights[g]);
  }
  CDlgWeights dialog(groups->names, groups->present, defaults, current, parent);
  // An empty `run` means the dialog is shown modally; a given one decides the outcome itself and
  // can drive the dialog without exec().
  if (!(run ? run(dialog) : dialog.exec() == QDialog::Accepted)) return false;
  // Undoes the scaling, so 7000 becomes about 0.7. Weights the user left alone are written too,
  // cut to four decimals; loadedWeights stays as it was and still supplies the defaults next time.
  for (size_t g = 0; g < count; ++g) context.weights[g] = static_cast<float>(dialog.Weights()[g]) * 0.0001f;
  return true;
}

}  // namespace tolvan
