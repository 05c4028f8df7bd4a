/*
 * Lets the user choose which spectra of an import file to take, with a plot of the first selected
 * one beside the list. A row of the table is also an index into items_, and that index is what
 * result_ carries to the caller. A change of selection enables the import button and reads the
 * preview spectrum from the file. Both import buttons fill result_ before they accept the dialog,
 * while Cancel rejects it and leaves result_ alone.
 */
#include "tolvan/librarian/import_select_dialog.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/name_codec.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/spect_plot_view.h"
#include "tolvan/options_sheet/edit_search_options.h"

namespace tolvan {

namespace {

constexpr int kPreviewLabelThreshold = 20;  // per cent of the base peak

}  // namespace

// Row number and decoded name of each item, made when a row is drawn.
class ImportItemsModel : public QAbstractTableModel {
 public:
  // Keeps only a reference to the items, so the vector must outlive the model. No change signals
  // are sent either, so its size must stay fixed while the view is attached.
  explicit ImportItemsModel(const std::vector<ImportFileItem>& items, QObject* parent)
      : QAbstractTableModel(parent), items_(items) {}
  int rowCount(const QModelIndex& parent) const override {
    // A valid parent is a cell, and cells of a table have no children, so only the root reports
    // rows.
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // Rows count from 0 but are shown from 1: row 0 reads "1".
    if (index.column() == 0) return QString::number(index.row() + 1);
    return QString::fromStdString(DecodeNameCodes(items_[static_cast<size_t>(index.row())].name));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return QString::fromStdString(std::string(AppString(section == 0 ? 532 : 533)));
  }

 private:
  const std::vector<ImportFileItem>& items_;
};

CDlgImportSelectItems::CDlgImportSelectItems(SearchContext& context, const std::string& path,
                                             const std::vector<ImportFileItem>& items, const CImpExpSpect& options,
                                             QWidget* parent)
    : QDialog(parent), context_(context), path_(path), items_(items), options_(options) {
  setWindowTitle(QString::fromStdString(FormatPrintfArgs(AppString(510), static_cast<int>(items.size())).text));
  // The member items_ is passed rather than the constructor's parameter, because the model goes on
  // reading it for as long as the dialog is open.
  model_ = new ImportItemsModel(items_, this);
  // Created without a parent; the layouts installed on the dialog below take this and the other
  // widgets over.
  list_ = new QTableView;
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  list_->setWordWrap(false);

  preview_ = new CSpectPlotView;
  CSpectPlotViewProp prop = preview_->Prop();
  prop.limitsOn = true;
  prop.threshold = kPreviewLabelThreshold;
  preview_->ApplyViewProp(prop);
  preview_->setMinimumSize(320, 220);
  auto* note = new QLabel(QString::fromStdString(options_.FormatThresholdNote()));
  note->setWordWrap(true);

  importAll_ = new QPushButton(QStringLiteral("Import &All"));
  importSelected_ = new QPushButton(QStringLiteral("&Import Selected"));
  importSelected_->setEnabled(false);
  auto* importOptions = new QPushButton(QStringLiteral("Import &Options"));
  importOptions->setEnabled(false);  // the import options have their own dialog in the Options menu
  auto* searchOptions = new QPushButton(QStringLiteral("&Search Options"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {importAll_, importSelected_, importOptions, searchOptions, cancel}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(note);

  auto* right = new QVBoxLayout;
  right->addLayout(buttons);
  right->addWidget(preview_, 1);
  auto* box = new QHBoxLayout(this);
  box->addWidget(list_, 1);
  box->addLayout(right, 1);
  resize(900, 560);

  importAll_->setDefault(true);
  connect(importAll_, &QPushButton::clicked, this, [this] { ImportAll(); });
  connect(importSelected_, &QPushButton::clicked, this, [this] { ImportSelected(); });
  connect(searchOptions, &QPushButton::clicked, this, [this] { EditSearchOptions(context_, 8, this); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // setModel gives the view a new selection model, so this connection has to come after it; made
  // earlier, it would listen to the wrong object or to none.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
  // Imports the whole selection, not only the row that was double-clicked.
  connect(list_, &QTableView::doubleClicked, this, [this] { ImportSelected(); });
}

CDlgImportSelectItems::~CDlgImportSelectItems() = default;

// selectedRows gives rows in no promised order, so they are sorted: clicks on 7, 2 and 5 return 2,
// 5, 7. SelectionChanged relies on this when it takes the front as the topmost row.
std::vector<int32_t> CDlgImportSelectItems::SelectedRows() const {
  std::vector<int32_t> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CDlgImportSelectItems::SelectionChanged() {
  const std::vector<int32_t> rows = SelectedRows();
  // Importing "the selected ones" with none selected would import nothing after an OK.
  importSelected_->setEnabled(!rows.empty());
  const int first = rows.empty() ? -1 : rows.front();
  // Only the topmost selected row is previewed. Extending a selection from row 3 down to row 9
  // keeps 3 as the first, so the file is not read again.
  if (first == previewed_) return;
  previewed_ = first;
  // Starting from an empty spectrum clears the plot when the selection becomes empty, and keeps
  // the previous item's data out of the next read.
  previewSpectrum_ = GetEmptySpectrum();
  if (first >= 0) {
    // The reader is given the item's own number, not its row in the list.
    ReadImportedSpectrum(context_, path_, items_[static_cast<size_t>(first)].number, options_, false, previewSpectrum_);
  }
  preview_->SetSpectrum(previewSpectrum_);
  preview_->update();
}

void CDlgImportSelectItems::ImportAll() {
  // Takes every index in file list order, whatever is selected: three items give 0, 1, 2.
  result_.resize(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) result_[i] = static_cast<int32_t>(i);
  accept();
}

void CDlgImportSelectItems::ImportSelected() {
  result_ = SelectedRows();
  // The dialog stays open when nothing is selected; a double-click can get here without the button
  // being enabled.
  if (result_.empty()) return;
  accept();
}

}  // namespace tolvan
