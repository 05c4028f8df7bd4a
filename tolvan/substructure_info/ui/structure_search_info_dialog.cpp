/*
 * Lists the structural groups of a query structure beside those of a chosen hit and draws both
 * structures. Start fills the hits list, counts the query's groups and selects the first hit. Each
 * change of the current hit leads to ShowHit, which fetches the hit through the reader given to
 * the constructor and rebuilds the group rows. The reader hides where hits come from;
 * EngineHitGroupReader supplies one that works on the engine and its libraries.
 */
#include "tolvan/substructure_info/ui/structure_search_info_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/string_table.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/options_sheet/ui/list_controls.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"
#include "tolvan/spectrum_dialogs/ui/picture_frame.h"
#include "tolvan/substructure_info/group_comparison.h"

namespace tolvan {

namespace {

constexpr unsigned kStrHits = 530;
constexpr unsigned kStrSampleFrequencies = 963;
constexpr unsigned kStrHitFrequencies = 964;

// Replaces the contents of the group list; clear deletes the old items and the list takes
// ownership of the new ones. The three number columns are centred, the name is not.
void ShowRows(QTreeWidget* list, const std::vector<GroupComparisonRow>& rows) {
  list->clear();
  for (const GroupComparisonRow& r : rows) {
    auto* item = new QTreeWidgetItem({Utf8Text(r.number), Utf8Text(r.sample), Utf8Text(r.hit), Utf8Text(r.name)});
    for (int c = 0; c < 3; ++c) item->setTextAlignment(c, Qt::AlignCenter);
    list->addTopLevelItem(item);
  }
}

}  // namespace

// The returned reader keeps a reference to the context, so the context must outlive every dialog
// that uses the reader.
HitGroupReader EngineHitGroupReader(SearchContext& context) {
  return [&context](const SpectrumLocator& hit, MoleculeRef& structure, std::vector<GroupCount>& groups,
                    bool& groupsRead) {
    // Outputs are reset first, so an early return leaves no groups of an earlier hit.
    groups.clear();
    groupsRead = false;
    SpectrumRef spectrum;
    if (!ReadSpectrum(context, hit, spectrum, {.structure = true})) return false;
    structure = spectrum->Structure;
    // A library index out of range is no failure: the structure is still returned, only groupsRead
    // stays false.
    if (hit.library >= 0 && hit.library < context.libraries.size())
      groupsRead = GetStructureUVector(context.libraries.record(hit.library).path, spectrum->IdNumber, groups);
    return true;
  };
}

CDlgGroupNames::CDlgGroupNames(HitGroupReader readHit, QWidget* parent)
    : QDialog(parent), readHit_(std::move(readHit)) {
  setWindowTitle(QStringLiteral("Structure Search Info"));
  desktop::SetHelpContext(this, 1129);
  groups_ = new QTreeWidget(this);
  SetupListControl(groups_,
                   {AppText(kMsgNumberCaption), AppText(kStrSampleFrequencies), AppText(kStrHitFrequencies),
                    AppText(kMsgSubstructureCaption)},
                   false, true);
  hits_ = new QTreeWidget(this);
  SetupListControl(hits_, {AppText(kMsgNumberCaption), AppText(kStrHits)}, false, true);
  for (QTreeWidget* list : {groups_, hits_}) list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
  queryPicture_ = new PictureFrame(this);
  hitPicture_ = new PictureFrame(this);
  for (PictureFrame* frame : {queryPicture_, hitPicture_}) frame->setMinimumSize(240, 180);
  // The painters look up the structures at each painting, so queryStructure may be set after
  // construction and a new hit needs only a repaint.
  queryPicture_->SetPainter([this](canvas::Canvas& c, const canvas::Rect& rect) {
    DrawStructure(rect, queryStructure, c, canvas::kBlack, canvas::kBlack, {});
  });
  hitPicture_->SetPainter([this](canvas::Canvas& c, const canvas::Rect& rect) {
    DrawStructure(rect, hitStructure_, c, canvas::kBlack, canvas::kBlack, {});
  });
  auto* grid = new QGridLayout;
  grid->addWidget(queryPicture_, 0, 0);
  grid->addWidget(hitPicture_, 0, 1);
  grid->addWidget(groups_, 1, 0);
  grid->addWidget(hits_, 1, 1);
  grid->setRowStretch(1, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addWidget(buttons);
  resize(760, 560);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // With no current item the row becomes -1, which ShowHit ignores.
  connect(hits_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { ShowHit(item != nullptr ? hits_->indexOfTopLevelItem(item) : -1); });
}

void CDlgGroupNames::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Start();
}

// Runs once: a second show or a direct call would otherwise append the hits again.
void CDlgGroupNames::Start() {
  if (started_) return;
  started_ = true;
  lastRow_ = -1;
  // Blocked so that no change of the current item reaches ShowHit before the query's groups are
  // counted.
  hits_->blockSignals(true);
  for (size_t i = 0; i < hitTexts.size(); ++i)
    hits_->addTopLevelItem(new QTreeWidgetItem({QString::number(i + 1), Utf8Text(hitTexts[i])}));
  hits_->blockSignals(false);
  // The result is judged by names_: if it stays empty, the group list remains blank and ShowHit
  // returns at once.
  CalculateStructureUVector(queryStructure, queryGroups_, names_);
  if (!names_.empty()) ShowRows(groups_, QueryGroupRows(queryGroups_, names_));
  // Making the first row current triggers ShowHit(0) through the connection made in the
  // constructor.
  if (hits_->topLevelItemCount() > 0) hits_->setCurrentItem(hits_->topLevelItem(0));
}

void CDlgGroupNames::ShowHit(int row) {
  if (row < 0 || row == lastRow_ || names_.empty() || static_cast<size_t>(row) >= hitLocators.size()) return;
  // Noted before reading, so a hit that cannot be read is not tried again until another row has
  // been shown.
  lastRow_ = row;
  ++hitsRead_;
  groups_->setUpdatesEnabled(false);
  std::vector<GroupCount> hitGroups;
  bool groupsRead = false;
  MoleculeRef structure;
  const bool read = readHit_(hitLocators[static_cast<size_t>(row)], structure, hitGroups, groupsRead);
  // An unreadable hit and one without stored groups both leave the query's counts alone in the
  // list.
  ShowRows(groups_, read && groupsRead ? CompareGroups(queryGroups_, hitGroups, names_)
                                       : QueryGroupRows(queryGroups_, names_));
  // A failed read empties the picture, so the previous hit's structure does not stay beside the
  // new row.
  hitStructure_ = read ? structure : MoleculeRef();
  groups_->setUpdatesEnabled(true);
  hitPicture_->repaint();
}

}  // namespace tolvan
