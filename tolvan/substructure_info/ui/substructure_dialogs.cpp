/*
 * Shows which substructures a hit list suggests are present or absent in an unknown, and lets the
 * user choose which substructures count. CDlgSubStructsIdent computes its estimates once on
 * construction and then only filters them by the shared substructure list. Its Customize step
 * opens CDlgSubStructsCustomize, which edits a private copy of the use flags and writes them to
 * the shared list on OK. After that the first dialog refills its lists. Rows carry their index in
 * the shared list as item data, which ties a selection back to its entry.
 */
#include "tolvan/substructure_info/ui/substructure_dialogs.h"
#include "common/desktop_qt/help_requests.h"
#include "tolvan/engine_client/spectrum_name.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "tolvan/base/message_ids.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/engine_client/spectrum_estimates.h"
#include "tolvan/options_sheet/ui/list_controls.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/printing/substructure_report.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"
#include "tolvan/substructure_info/substructure_set_file.h"
#include "tolvan/views/ui/qt_file_choices.h"

namespace tolvan {

namespace {

constexpr unsigned kStrSetFilters = 241;
constexpr unsigned kStrSaveSetTitle = 511;
constexpr unsigned kStrOpenSetTitle = 718;
constexpr unsigned kStrProbability = 534;
constexpr unsigned kStrPresent = 535;
constexpr unsigned kStrAbsent = 536;
constexpr unsigned kStrStructure = 562;
constexpr unsigned kStrMw = 716;
// The item data role under which each row of the substructure lists keeps its index in the full
// list.
constexpr int kIndexRole = Qt::UserRole;


// Shows the wait cursor for the lifetime of the object. Qt stacks override cursors, so these may
// nest, as when a constructor holding one calls RebuildCustomList. Copying is ruled out because
// each object must restore exactly once.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QTreeWidget* TwoColumnList(unsigned first, unsigned second, QWidget* parent, bool multiple) {
  auto* list = new QTreeWidget(parent);
  SetupListControl(list, {AppText(first), AppText(second)}, false, true);
  list->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  return list;
}

// Refills a list with rows, the substructure index kept with each; drawing waits till the end.
void FillRows(QTreeWidget* list, const std::vector<SubstructureRow>& rows) {
  list->setUpdatesEnabled(false);
  list->clear();
  for (const SubstructureRow& row : rows) {
    auto* item = new QTreeWidgetItem({Utf8Text(row.number), Utf8Text(row.name)});
    // The index is stored because the visible number does not identify the entry: it is a running
    // number in one list and a probability in others.
    item->setData(0, kIndexRole, row.index);
    list->addTopLevelItem(item);
  }
  list->setUpdatesEnabled(true);
}

// Puts a widget into a titled frame; the layout makes the box the parent of the content.
QGroupBox* Boxed(const QString& title, QWidget* content, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  (new QVBoxLayout(box))->addWidget(content);
  return box;
}

QPushButton* Button(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // Push buttons in a QDialog are auto-default unless told otherwise; turning this off keeps Enter
  // from setting off an action such as Omit or Print.
  button->setAutoDefault(false);
  return button;
}

// Gives one flag for each entry in list order, the form that the set file uses too.
std::vector<uint8_t> FlagsOf(const std::vector<SubstructureEntry>& list) {
  std::vector<uint8_t> flags;
  for (const SubstructureEntry& entry : list) flags.push_back(entry.selected ? 1 : 0);
  return flags;
}

}  // namespace

// Picks title and chooser mode by direction; only saving passes the SST extension. Callers hand in
// the export settings for saving and the import settings for opening.
SetFileChooser QtSetFileChooser() {
  return [](bool save, CImpExp& record, QWidget* parent) {
    return save ? ChooseRecordFile(record, parent, kStrSaveSetTitle, kStrSetFilters, true, QStringLiteral("SST"))
                : ChooseRecordFile(record, parent, kStrOpenSetTitle, kStrSetFilters, false);
  };
}

// ---- Customized set of Structures

CDlgSubStructsCustomize::CDlgSubStructsCustomize(CImpExp& exportSettings, CImpExp& importSettings,
                                                 std::vector<SubstructureEntry>& list, QWidget* parent)
    : QDialog(parent), export_(exportSettings), import_(importSettings), list_(list), flags_(FlagsOf(list)) {
  setWindowTitle(QStringLiteral("Customized set of Structures"));
  desktop::SetHelpContext(this, 1127);
  // Stays until the end of the constructor, covering the filling of both lists.
  WaitCursor wait;
  full_ = TwoColumnList(kMsgNumberCaption, kStrStructure, this, true);
  custom_ = TwoColumnList(kMsgNumberCaption, kStrStructure, this, true);
  // The full list is filled here once and not changed afterwards; only the custom list is rebuilt.
  for (size_t i = 0; i < list_.size(); ++i) {
    auto* item = new QTreeWidgetItem({QString::number(i + 1), Utf8Text(list_[i].code)});
    // The number shown starts at 1, the stored index at 0.
    item->setData(0, kIndexRole, static_cast<int>(i));
    full_->addTopLevelItem(item);
  }
  add_ = Button(QStringLiteral(">--Add->"), this);
  auto* addAll = Button(QStringLiteral(">-Add All->"), this);
  omit_ = Button(QStringLiteral("<-Omit-<"), this);
  auto* omitAll = Button(QStringLiteral("<-Omit All-<"), this);
  auto* open = Button(QStringLiteral("O&pen"), this);
  auto* save = Button(QStringLiteral("&Save"), this);
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  for (QPushButton* b : {add_, addAll, omit_, omitAll}) middle->addWidget(b);
  middle->addStretch();
  auto* lists = new QHBoxLayout;
  lists->addWidget(Boxed(QStringLiteral("All Structures"), full_, this), 1);
  lists->addLayout(middle);
  lists->addWidget(Boxed(QStringLiteral("Customized Set"), custom_, this), 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->addButton(open, QDialogButtonBox::ActionRole);
  buttons->addButton(save, QDialogButtonBox::ActionRole);
  auto* top = new QVBoxLayout(this);
  top->addLayout(lists);
  top->addWidget(buttons);
  resize(560, 420);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(addAll, &QPushButton::clicked, this, [this] { AddAll(); });
  connect(omit_, &QPushButton::clicked, this, [this] { Omit(); });
  connect(omitAll, &QPushButton::clicked, this, [this] { OmitAll(); });
  connect(open, &QPushButton::clicked, this, [this] { Open(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  // Add and Omit follow the selection in their lists, so neither can be pressed with nothing
  // chosen.
  for (QTreeWidget* l : {full_, custom_}) connect(l, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // Comes last because it uses both the custom list and the Add and Omit buttons made above.
  RebuildCustomList();
}

// Derives the custom list from flags_ alone, so every change sets flags first and then calls this.
// Flags 1, 0, 1 give rows numbered 1 and 2 with the indexes 0 and 2.
void CDlgSubStructsCustomize::RebuildCustomList() {
  WaitCursor wait;
  std::vector<SubstructureRow> rows;
  for (size_t i = 0; i < flags_.size() && i < list_.size(); ++i) {
    if (flags_[i] != 0) rows.push_back({std::to_string(rows.size() + 1), list_[i].code, static_cast<int32_t>(i)});
  }
  FillRows(custom_, rows);
  // Refilling drops the selection in the custom list, so the Omit button has to be brought up to
  // date.
  UpdateButtons();
}

void CDlgSubStructsCustomize::UpdateButtons() {
  add_->setEnabled(!full_->selectedItems().isEmpty());
  omit_->setEnabled(!custom_->selectedItems().isEmpty());
}

// Adding an entry that is already in the set merely sets its flag again, so no duplicates arise,
// and the custom list keeps the order of the full list.
void CDlgSubStructsCustomize::Add() {
  for (QTreeWidgetItem* item : full_->selectedItems()) flags_[static_cast<size_t>(item->data(0, kIndexRole).toInt())] = 1;
  RebuildCustomList();
}

void CDlgSubStructsCustomize::AddAll() {
  std::fill(flags_.begin(), flags_.end(), 1);
  RebuildCustomList();
}

void CDlgSubStructsCustomize::Omit() {
  // All selected items are read before the rebuild, which deletes them.
  for (QTreeWidgetItem* item : custom_->selectedItems()) flags_[static_cast<size_t>(item->data(0, kIndexRole).toInt())] = 0;
  RebuildCustomList();
}

void CDlgSubStructsCustomize::OmitAll() {
  std::fill(flags_.begin(), flags_.end(), 0);
  RebuildCustomList();
}

// Saves the set as it stands in the dialog, whether or not it is later accepted. An empty path
// counts as no choice and gives false without writing.
bool CDlgSubStructsCustomize::Save() {
  const std::string path = chooseFile(true, export_, this);
  return !path.empty() && WriteSubstructureSet(path, flags_);
}

bool CDlgSubStructsCustomize::Open() {
  const std::string path = chooseFile(false, import_, this);
  // Read into a local vector, so a cancelled choice or a refused file leaves the set being edited
  // as it was.
  std::vector<uint8_t> read;
  if (path.empty() || !ReadSubstructureSet(path, read)) return false;
  // A set saved for a longer list gives its first flags; substructures the file does not
  // reach are not in the set.
  read.resize(list_.size(), 0);
  flags_ = std::move(read);
  RebuildCustomList();
  return true;
}

// The only place where the shared list is changed; Cancel therefore discards all edits, including
// an opened set.
void CDlgSubStructsCustomize::accept() {
  for (size_t i = 0; i < std::min(flags_.size(), list_.size()); ++i) list_[i].selected = flags_[i] != 0;
  QDialog::accept();
}

// ---- Substructure Information

CDlgSubStructsIdent::CDlgSubStructsIdent(const CHitsCB& hits, HitListServices& services, CImpExp& exportSettings,
                                         CImpExp& importSettings, std::vector<SubstructureEntry>& list, QWidget* parent)
    : QDialog(parent), export_(exportSettings), import_(importSettings), list_(list) {
  // The hits and services are used only while the dialog is being built. The list and both
  // settings are kept by reference and must outlive it.
  setWindowTitle(QStringLiteral("Substructure Information"));
  desktop::SetHelpContext(this, 1074);
  WaitCursor wait;
  mw_ = TwoColumnList(kStrMw, kStrProbability, this, false);
  inUse_ = TwoColumnList(kMsgNumberCaption, kMsgSubstructureCaption, this, false);
  absent_ = TwoColumnList(kStrProbability, kStrAbsent, this, false);
  present_ = TwoColumnList(kStrProbability, kStrPresent, this, false);
  name_ = new QLabel(this);
  clBr_ = new QLabel(this);
  description_ = new QLabel(this);
  for (QLabel* text : {name_, clBr_, description_}) {
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  auto* customize = Button(QStringLiteral("&Customize"), this);
  auto* print = Button(QStringLiteral("&Print"), this);
  // Made directly, not through Button, so it stays auto-default and can answer Enter.
  auto* close = new QPushButton(QStringLiteral("OK"), this);

  auto* grid = new QGridLayout;
  grid->addWidget(Boxed(QStringLiteral("Name of Unknown"), name_, this), 0, 0, 1, 3);
  grid->addWidget(Boxed(QStringLiteral("Substructures present"), present_, this), 1, 0);
  grid->addWidget(Boxed(QStringLiteral("Substructures absent"), absent_, this), 1, 1);
  grid->addWidget(Boxed(QStringLiteral("Set in use"), inUse_, this), 1, 2);
  grid->addWidget(Boxed(QStringLiteral("Description"), description_, this), 2, 0, 1, 3);
  grid->addWidget(Boxed(QStringLiteral("Molecular weight"), mw_, this), 3, 0);
  grid->addWidget(Boxed(QStringLiteral("Chlorine/Bromine information"), clBr_, this), 3, 1, 1, 2);
  grid->setRowStretch(1, 3);
  grid->setRowStretch(3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(customize);
  buttons->addWidget(print);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(buttons);
  resize(760, 560);

  // The default runs the dialog modally and reports whether it was accepted. Being a replaceable
  // function, it can be exchanged for one that does not wait for a user.
  runCustomize = [](CDlgSubStructsCustomize& dialog) { return dialog.exec() == QDialog::Accepted; };
  connect(customize, &QPushButton::clicked, this, [this] { Customize(); });
  connect(print, &QPushButton::clicked, this, [this] { Print(); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  for (QTreeWidget* l : SubstructureLists()) {
    // Both objects are watched because Qt sends mouse presses to the viewport of an item view but
    // focus changes to the view itself.
    l->viewport()->installEventFilter(this);
    l->installEventFilter(this);
    connect(l, &QTreeWidget::itemSelectionChanged, this, [this, l] {
      // The order covers both directions of a change: a new selection sets its description, while
      // a lost one passes through the first call untouched and is cleared by the second if no list
      // has a selection left.
      ShowDescriptionOf(l);
      ClearEmptyDescription();
    });
  }

  // The query is dereferenced here, so the hit list must have one.
  patternName_ = DisplayName(*hits.query);
  name_->setText(Utf8Text(patternName_));
  clBr_->setText(Utf8Text(EstimateClBr(hits.query)));
  std::vector<int32_t> mws, scores;
  hits.AnalyzeHitList(&mws, &scores, services);
  // Molecular weight rows do not depend on the substructure list, so customizing leaves them
  // alone.
  mwRows_ = MwCandidateRows(mws, scores);
  for (const MwRow& row : mwRows_) mw_->addTopLevelItem(new QTreeWidgetItem({Utf8Text(row.mass), Utf8Text(row.score)}));
  std::vector<SubstructureValue> pairs;
  hits.GetSubstructureProbabilities(pairs, services);
  // Kept for the life of the dialog with the values of all substructures, including those not in
  // use, so that a changed set needs filtering only and no new analysis.
  percentages_ = ToPercentages(std::move(pairs));
  FillSubstructureLists();
}

std::vector<QTreeWidget*> CDlgSubStructsIdent::SubstructureLists() const { return {present_, absent_, inUse_}; }

// Rebuilds the three lists from list_ and percentages_. The old selections go with the old items,
// so the description is cleared as well.
void CDlgSubStructsIdent::FillSubstructureLists() {
  FillRows(inUse_, InUseRows(list_));
  FillRows(present_, PresentRows(percentages_, list_));
  FillRows(absent_, AbsentRows(percentages_, list_));
  ClearEmptyDescription();
}

// Shows the text for the first selected row, found through the index stored with it. An empty
// selection changes nothing here, because another list may have just set the description.
void CDlgSubStructsIdent::ShowDescriptionOf(QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return;
  const int index = selected.front()->data(0, kIndexRole).toInt();
  if (index >= 0 && static_cast<size_t>(index) < list_.size())
    description_->setText(Utf8Text(list_[static_cast<size_t>(index)].description));
}

// Blanks the description only when none of the three lists has a selection, so clearing one list
// does not wipe the text that belongs to another.
void CDlgSubStructsIdent::ClearEmptyDescription() {
  const std::vector<QTreeWidget*> lists = SubstructureLists();
  if (std::none_of(lists.begin(), lists.end(), [](QTreeWidget* l) { return !l->selectedItems().isEmpty(); }))
    description_->clear();
}

// Keeps the three lists acting as one selection. Events are only observed and then passed on, so
// the list still handles the click or focus change itself.
bool CDlgSubStructsIdent::eventFilter(QObject* watched, QEvent* event) {
  for (QTreeWidget* list : SubstructureLists()) {
    if (event->type() == QEvent::MouseButtonPress && watched == list->viewport()) {
      // A click in one list takes the selection from the other two.
      for (QTreeWidget* other : SubstructureLists())
        if (other != list) other->clearSelection();
    } else if (watched == list && event->type() == QEvent::FocusOut) {
      // A list that loses the focus gives up its selection but keeps its current item, which is
      // what the focus-in branch later selects again.
      list->clearSelection();
      ClearEmptyDescription();
    } else if (watched == list && event->type() == QEvent::FocusIn && list->currentItem() != nullptr) {
      // Coming back by keyboard selects the current row again, and the selection signal then
      // restores its description. A list without a current item is left alone.
      list->currentItem()->setSelected(true);
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Hands its own file chooser to the dialog before running it, so Open and Save there use the same
// one. If the dialog is not accepted, the shared list is unchanged and the lists need no refill.
void CDlgSubStructsIdent::Customize() {
  CDlgSubStructsCustomize dialog(export_, import_, list_, this);
  dialog.chooseFile = chooseFile;
  if (!runCustomize(dialog)) return;
  WaitCursor wait;
  // Only the filter has changed: an entry newly taken into use appears with the percentage
  // computed at the start.
  FillSubstructureLists();
}

// Builds the rows anew from the stored percentages and the current set, so the report follows the
// latest customizing and not the selection on screen. The chlorine and bromine text is taken from
// its label, where the constructor put it.
SubstructureReportLines CDlgSubStructsIdent::ReportLines() const {
  return MakeSubstructureReportLines(PresentRows(percentages_, list_), AbsentRows(percentages_, list_), mwRows_,
                                     list_, clBr_->text().toStdString());
}

void CDlgSubStructsIdent::Print() {
  // Held in a local variable so that the lines exist throughout the print job built from them.
  const SubstructureReportLines lines = ReportLines();
  CPrintSubstructureIdent job(patternName_, lines.present, lines.absent, lines.mw, lines.chlorineBromine);
  PrintAskedFrom(job, this, printers);
}

}  // namespace tolvan
