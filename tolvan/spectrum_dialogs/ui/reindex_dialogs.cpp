/*
 * Asks which libraries to index, and for RI also which column type to assume, then lets the index
 * builders do the work. RunReindexDialog hands BuildLibraryIndexes a QtIndexBuildDialogs, whose
 * two Choose methods each run one modal dialog and copy its answer out after OK. The dialogs read
 * their controls in accept(), so the answers are taken before the window closes and Cancel leaves
 * the caller's variables untouched.
 */
#include "tolvan/spectrum_dialogs/ui/reindex_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"

namespace tolvan {

namespace {

// Exact mass leaves the switch and takes the last return, so a value outside the enumeration gets
// that caption too instead of running off the end.
QString IndexCaption(LibraryIndexKind kind) {
  switch (kind) {
    case LibraryIndexKind::kAccurateMz: return QStringLiteral("(Re)Index Accurate m/z");
    case LibraryIndexKind::kHybrid: return QStringLiteral("(Re)Index EI Hybrid Search");
    case LibraryIndexKind::kInChIKey: return QStringLiteral("(Re)Index InChIKey");
    case LibraryIndexKind::kRi: return QStringLiteral("(Re)Index RI");
    case LibraryIndexKind::kExactMass: break;
  }
  return QStringLiteral("(Re)Index Exact Mass");
}

// The offered names as unchecked boxes, under the note both dialogs show.
QListWidget* AddLibraryList(QDialog* dialog, QVBoxLayout* box, const std::vector<std::string>& names) {
  auto* list = new QListWidget(dialog);
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(Utf8Text(name), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // An item draws a check box once it has a check state; the flag above lets the user toggle it.
    item->setCheckState(Qt::Unchecked);
  }
  box->addWidget(list);
  box->addWidget(new QLabel(QStringLiteral("Libraries in upper case are probably up to date"), dialog));
  return list;
}

// Walks the rows from the top, so the result keeps the order in which the names were offered.
// Empty when nothing is checked.
std::vector<std::string> CheckedNames(const QListWidget& list) {
  std::vector<std::string> names;
  for (int row = 0; row < list.count(); ++row) {
    const QListWidgetItem* item = list.item(row);
    if (item->checkState() == Qt::Checked) names.push_back(item->text().toStdString());
  }
  return names;
}

}  // namespace

DlgIndexMWExact::DlgIndexMWExact(LibraryIndexKind kind, const std::vector<std::string>& names, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(IndexCaption(kind));
  auto* box = new QVBoxLayout(this);
  list_ = AddLibraryList(this, box, names);
  box->addWidget(OkCancelButtons(this));
}

void DlgIndexMWExact::accept() {
  checked_ = CheckedNames(*list_);
  QDialog::accept();
}

DlgIndexRI::DlgIndexRI(const std::vector<std::string>& names, int32_t riType, QWidget* parent)
    : QDialog(parent), riType_(riType) {
  setWindowTitle(IndexCaption(LibraryIndexKind::kRi));
  auto* box = new QVBoxLayout(this);
  list_ = AddLibraryList(this, box, names);
  box->addWidget(new QLabel(QStringLiteral("RI type if unspecified"), this));
  riTypeBox_ = new QComboBox(this);
  riTypeBox_->addItems({QStringLiteral("Standard non-polar"), QStringLiteral("Semi-standard non-polar"),
                        QStringLiteral("Polar"), QStringLiteral("Unspecified")});
  // A type outside 0..3 selects nothing: 7 gives index -1, and OK then stores -1 unless the user
  // picks an entry.
  riTypeBox_->setCurrentIndex(riType >= 0 && riType < riTypeBox_->count() ? riType : -1);
  box->addWidget(riTypeBox_);
  box->addWidget(OkCancelButtons(this));
}

void DlgIndexRI::accept() {
  checked_ = CheckedNames(*list_);
  riType_ = riTypeBox_->currentIndex();
  QDialog::accept();
}

// True means OK, even with no box checked; `chosen` is then replaced by an empty list.
bool QtIndexBuildDialogs::ChooseLibraries(LibraryIndexKind kind, const std::vector<std::string>& candidates,
                                          std::vector<std::string>& chosen) {
  DlgIndexMWExact dialog(kind, candidates, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen = dialog.Checked();
  return true;
}

// `unspecifiedRiType` goes in as the combo box's first choice and comes back as the user's; both
// outputs are written after OK alone.
bool QtIndexBuildDialogs::ChooseRiLibraries(const std::vector<std::string>& candidates, int32_t& unspecifiedRiType,
                                            std::vector<std::string>& chosen) {
  DlgIndexRI dialog(candidates, unspecifiedRiType, parent_);
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen = dialog.Checked();
  unspecifiedRiType = dialog.RiType();
  return true;
}

std::vector<std::string> RunReindexDialog(SearchContext& context, LibraryIndexKind kind, QWidget* parent) {
  QtIndexBuildDialogs dialogs(parent);
  return BuildLibraryIndexes(context, kind, dialogs);
}

}  // namespace tolvan
