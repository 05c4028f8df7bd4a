/*
 * Shows a list of importable spectra or structures and leaves the indexes to import in result_.
 * Each constructor makes its own preview widget, then calls Build for the layout and the buttons,
 * makes the model from the count Build stored, and calls AttachModel, which connects the selection
 * signal. From then on SelectionChanged keeps previewed_ at the topmost selected row and renews
 * the preview. The item tables are held by pointer, not copied, so the caller must keep them alive
 * and unchanged while the dialog exists.
 */
#include "tolvan/librarian/ui/import_select_dialog.h"

#include <algorithm>
#include <functional>

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/string_table.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/options_sheet/ui/edit_search_options.h"
#include "tolvan/spectrum_dialogs/ui/import_options_dialog.h"
#include "tolvan/spectrum_dialogs/ui/picture_frame.h"

namespace tolvan {

namespace {

constexpr int kPreviewLabelThreshold = 20;  // per cent of the base peak
constexpr canvas::Color kPreviewBondColor = canvas::Rgb(128, 0, 0);
constexpr unsigned kSpectraFoundTitle = 510;     // "Number of Spectra found: %d"
constexpr unsigned kStructuresFoundTitle = 512;  // "Number of structures found: %d"
constexpr unsigned kNumberHeader = 532;
constexpr unsigned kSpectrumNamesHeader = 533;
constexpr unsigned kStructureNamesHeader = 644;

}  // namespace

// Row number and name of each item, made when a row is drawn.
class ImportItemsModel : public QAbstractTableModel {
 public:
  // The name function is called whenever the view asks for a name, so whatever it reads must live
  // as long as the model; the count is fixed here, as the model never adds or removes rows.
  ImportItemsModel(int count, unsigned namesHeader, std::function<std::string(int row)> name, QObject* parent)
      : QAbstractTableModel(parent), count_(count), namesHeader_(namesHeader), name_(std::move(name)) {}
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // Rows count from 0, the shown numbers from 1: row 0 shows 1.
    if (index.column() == 0) return QString::number(index.row() + 1);
    return QString::fromStdString(name_(index.row()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return QString::fromStdString(std::string(AppString(section == 0 ? kNumberHeader : namesHeader_)));
  }

 private:
  int count_;
  unsigned namesHeader_;
  std::function<std::string(int row)> name_;
};

CDlgImportSelectItems::CDlgImportSelectItems(SearchContext& context, const std::string& path,
                                             const std::vector<ImportFileItem>& items, CImpExpSpect& options,
                                             QWidget* parent)
    : QDialog(parent), context_(context), path_(path), items_(&items), options_(&options) {
  preview_ = new CSpectPlotView;
  // A spectrum not yet imported goes nowhere: its menu only zooms, copies the picture, prints
  // and estimates.
  static const ShownSpectrumServices nowhere;
  // services takes a pointer, so the object is static and stays valid after the constructor
  // returns.
  preview_->services = &nowhere;
  CSpectPlotViewProp prop = preview_->Prop();
  prop.limitsOn = true;
  prop.threshold = kPreviewLabelThreshold;
  preview_->ApplyViewProp(prop);
  Build(static_cast<int>(items.size()), kSpectraFoundTitle, preview_,
        QString::fromStdString(options.FormatThresholdNote()));
  // Build has set count_ by now; made earlier, the model would have 0 rows.
  model_ = new ImportItemsModel(
      count_, kSpectrumNamesHeader, [this](int row) { return (*items_)[static_cast<size_t>(row)].name; }, this);
  AttachModel();
}

CDlgImportSelectItems::CDlgImportSelectItems(SearchContext& context, EngineFileHandle* file,
                                             const std::vector<StructureListEntry>& structures, QWidget* parent)
    : QDialog(parent), context_(context), structures_(&structures), file_(file) {
  structurePreview_ = new PictureFrame;
  // The painter reads previewed_ and previewStructure_ when it runs, so SelectionChanged only has
  // to change them and ask for an update.
  structurePreview_->SetPainter([this](canvas::Canvas& c, const canvas::Rect& rect) {
    if (previewed_ < 0) return;
    const canvas::Rect inset{rect.left + 10, rect.top + 10, rect.right - 10, rect.bottom - 10};
    // With the margin of 10 on each side a 320 by 220 area leaves 300 by 200, while one 20 or less
    // wide or high leaves nothing to draw in.
    if (inset.right <= inset.left || inset.bottom <= inset.top) return;
    DrawStructure(inset, previewStructure_, c, kPreviewBondColor, canvas::kBlack, {});
  });
  Build(static_cast<int>(structures.size()), kStructuresFoundTitle, structurePreview_, {});
  model_ = new ImportItemsModel(count_, kStructureNamesHeader,
                                [this](int row) { return (*structures_)[static_cast<size_t>(row)].name; }, this);
  AttachModel();
}

// Needs items_ set beforehand, since that decides whether Import Options is enabled, and leaves
// the table without a model until AttachModel.
void CDlgImportSelectItems::Build(int count, unsigned titleString, QWidget* preview, const QString& note) {
  count_ = count;
  setWindowTitle(QString::fromStdString(FormatPrintfArgs(AppString(titleString), count).text));
  desktop::SetHelpContext(this, 1079);
  list_ = new QTableView;
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->setWordWrap(false);
  preview->setMinimumSize(320, 220);
  note_ = new QLabel(note);
  note_->setWordWrap(true);

  importAll_ = new QPushButton(QStringLiteral("Import &All"));
  importSelected_ = new QPushButton(QStringLiteral("&Import Selected"));
  // Nothing is selected yet; SelectionChanged enables the button later.
  importSelected_->setEnabled(false);
  importOptions_ = new QPushButton(QStringLiteral("Import &Options"));
  importOptions_->setEnabled(items_ != nullptr);  // a structure is read without import options
  auto* searchOptions = new QPushButton(QStringLiteral("&Search Options"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {importAll_, importSelected_, importOptions_, searchOptions, cancel}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(note_);

  auto* right = new QVBoxLayout;
  right->addLayout(buttons);
  right->addWidget(preview, 1);
  auto* box = new QHBoxLayout(this);
  box->addWidget(list_, 1);
  box->addLayout(right, 1);
  resize(900, 560);

  importAll_->setDefault(true);
  connect(importAll_, &QPushButton::clicked, this, [this] { ImportAll(); });
  connect(importSelected_, &QPushButton::clicked, this, [this] { ImportSelected(); });
  connect(importOptions_, &QPushButton::clicked, this, [this] { EditImportOptions(); });
  connect(searchOptions, &QPushButton::clicked, this, [this] { EditSearchOptions(context_, 8, this); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_, &QTableView::doubleClicked, this, [this] { ImportSelected(); });
}

// The selection model comes with setModel, so the signal can be connected only after it; a later
// setModel would bring a new selection model without this connection.
void CDlgImportSelectItems::AttachModel() {
  list_->setModel(model_);
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
}

CDlgImportSelectItems::~CDlgImportSelectItems() = default;

std::vector<int32_t> CDlgImportSelectItems::SelectedRows() const {
  std::vector<int32_t> rows;
  for (const QModelIndex& index : list_->selectionModel()->selectedRows()) rows.push_back(index.row());
  // selectedRows promises no order; once sorted, the front is the topmost row, which
  // SelectionChanged previews, and the result follows the list.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CDlgImportSelectItems::SelectionChanged() {
  const std::vector<int32_t> rows = SelectedRows();
  // Importing "the selected ones" with none selected would import nothing after an OK.
  importSelected_->setEnabled(!rows.empty());
  const int first = rows.empty() ? -1 : rows.front();
  // With rows 4 and 7 selected the preview is row 4; adding row 9 changes nothing here, adding row
  // 2 reads row 2. The button is set above, before this return can skip it.
  if (first == previewed_) return;
  previewed_ = first;
  if (structures_ != nullptr) {
    // An item that cannot be read previews as nothing.
    previewStructure_.ClearStructure();
    if (first >= 0) ReadStructureFromMolFile((*structures_)[static_cast<size_t>(first)].locator.id, previewStructure_, file_);
    structurePreview_->update();
    return;
  }
  ReadPreviewSpectrum();
}

// Reads the previewed item afresh with the current options; EditImportOptions calls it directly
// because SelectionChanged would return early on an unchanged row.
void CDlgImportSelectItems::ReadPreviewSpectrum() {
  // With no row selected nothing is read, and this empty spectrum clears the plot.
  previewSpectrum_ = GetEmptySpectrum();
  if (previewed_ >= 0) {
    ReadImportedSpectrum(context_, path_, (*items_)[static_cast<size_t>(previewed_)], *options_, false,
                         previewSpectrum_);
  }
  preview_->SetSpectrum(previewSpectrum_);
  preview_->update();
}

void CDlgImportSelectItems::EditImportOptions() {
  // The structure form has no options.
  if (options_ == nullptr) return;
  CDlgSpecImportOptions dialog(*options_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The previewed item is read again as the import will now read it.
  note_->setText(QString::fromStdString(options_->FormatThresholdNote()));
  ReadPreviewSpectrum();
}

void CDlgImportSelectItems::ImportAll() {
  // The result is each index from 0 to count_ - 1, whatever is selected: 3 items give 0, 1, 2.
  result_.resize(static_cast<size_t>(count_));
  for (int i = 0; i < count_; ++i) result_[static_cast<size_t>(i)] = i;
  accept();
}

void CDlgImportSelectItems::ImportSelected() {
  result_ = SelectedRows();
  // A double click gets here without the button, so the button's disabled state does not cover
  // this case; the dialog then stays open.
  if (result_.empty()) return;
  accept();
}

}  // namespace tolvan
