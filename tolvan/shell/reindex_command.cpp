/*
 * Asks which libraries to index and passes the answer to the engine's builder. RunReindexCommand
 * gives BuildLibraryIndexes a dialog object, and the builder calls back into it for the choice.
 * Both choices use the same check list, to which the RI variant adds a combo box before running
 * it. The dialogs are modal and live on the stack, so their answers are copied out before the
 * method returns.
 */
#include "tolvan/shell/reindex_command.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "tolvan/engine_client/search_context.h"

namespace tolvan {

namespace {

// The offered names, unchecked, under the note on upper case; OK hands back the checked
// ones in list order.
class CheckListDialog : public QDialog {
 public:
  CheckListDialog(const QString& caption, const std::vector<std::string>& names, QWidget* parent)
      : QDialog(parent), list_(new QListWidget(this)) {
    setWindowTitle(caption);
    list_->setObjectName(QStringLiteral("IndexLibraries"));
    for (const std::string& name : names) {
      auto* item = new QListWidgetItem(QString::fromStdString(name), list_);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      // Setting a state is what makes the box appear; the checkable flag alone only lets the user
      // change it.
      item->setCheckState(Qt::Unchecked);
    }
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(list_);
    layout_->addWidget(new QLabel(QStringLiteral("Libraries in upper case are probably up to date"), this));
  }

  // Adds the OK and Cancel buttons below what the dialog holds; true on OK.
  bool Run() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout_->addWidget(buttons);
    return exec() == QDialog::Accepted;
  }

  // Reads the list widget itself, so it also works after the dialog has closed, as long as the
  // object exists.
  std::vector<std::string> Checked() const {
    std::vector<std::string> checked;
    for (int row = 0; row < list_->count(); ++row) {
      if (list_->item(row)->checkState() == Qt::Checked) checked.push_back(list_->item(row)->text().toStdString());
    }
    return checked;
  }

  QVBoxLayout* Layout() const { return layout_; }

 private:
  QListWidget* list_;
  QVBoxLayout* layout_;
};

}  // namespace

const char* ReindexCaption(LibraryIndexKind kind) {
  switch (kind) {
    case LibraryIndexKind::kExactMass: return "(Re)Index Exact Mass";
    case LibraryIndexKind::kAccurateMz: return "(Re)Index Accurate m/z";
    case LibraryIndexKind::kHybrid: return "(Re)Index EI Hybrid Search";
    case LibraryIndexKind::kInChIKey: return "(Re)Index InChIKey";
    // RI shares the return after the switch, which gives every path a caption. Without a default
    // label the compiler can warn when a new kind is not handled.
    case LibraryIndexKind::kRi: break;
  }
  return "(Re)Index RI";
}

bool QtIndexBuildDialogs::ChooseLibraries(LibraryIndexKind kind, const std::vector<std::string>& candidates,
                                          std::vector<std::string>& chosen) {
  CheckListDialog dialog(QString::fromLatin1(ReindexCaption(kind)), candidates, parent_);
  // Cancel leaves `chosen` as the caller passed it. OK with nothing checked is still true, with an
  // empty list.
  if (!dialog.Run()) return false;
  chosen = dialog.Checked();
  return true;
}

bool QtIndexBuildDialogs::ChooseRiLibraries(const std::vector<std::string>& candidates, int32_t& unspecifiedRiType,
                                            std::vector<std::string>& chosen) {
  CheckListDialog dialog(QString::fromLatin1(ReindexCaption(LibraryIndexKind::kRi)), candidates, parent_);
  auto* riType = new QComboBox(&dialog);
  riType->setObjectName(QStringLiteral("RiTypeIfUnspecified"));
  riType->addItems({QStringLiteral("Standard non-polar"), QStringLiteral("Semi-standard non-polar"),
                    QStringLiteral("Polar"), QStringLiteral("Unspecified")});
  // The combo position is itself the RI type, in and out: 0 is standard non-polar, 1 semi-standard
  // non-polar, 2 polar and 3 unspecified. Reordering the texts would change the meaning of the
  // number returned.
  riType->setCurrentIndex(unspecifiedRiType);
  dialog.Layout()->addWidget(new QLabel(QStringLiteral("RI type if unspecified"), &dialog));
  dialog.Layout()->addWidget(riType);
  if (!dialog.Run()) return false;
  chosen = dialog.Checked();
  // Written only after OK, so a cancelled dialog keeps the caller's type.
  unspecifiedRiType = riType->currentIndex();
  return true;
}

std::vector<std::string> RunReindexCommand(SearchContext& context, LibraryIndexKind kind, QWidget* parent) {
  QtIndexBuildDialogs dialogs(parent);
  return BuildLibraryIndexes(context, kind, dialogs);
}

}  // namespace tolvan
