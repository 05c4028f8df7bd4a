/*
 * Lets the user pick a structure from a library or from a structure file and hands it back in
 * structure and structureLocator. The caller fills the sources before the dialog starts; the last
 * one stands for the file. Opening a source, searching and Next all go through ListCurrentSource,
 * which fills entries_ with one block from position_, and then RefillFound, which shows it.
 * Selecting a row reads that structure for the picture, and accept settles the locator. An open
 * file lives in file_ and is closed when the source changes or the dialog ends.
 */
#include "tolvan/spectrum_dialogs/ui/attach_structure_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/desktop_qt/help_requests.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/spectrum_dialogs/ui/dialog_parts.h"
#include "tolvan/spectrum_dialogs/ui/picture_frame.h"
#include "tolvan/views/ui/qt_file_choices.h"

namespace tolvan {

namespace {

constexpr unsigned kStrStructureFileFilters = 563;
constexpr unsigned kStrBlockText = 564;
// The source value that makes LocateCurrentStructure search the temporary store instead of a user
// library.
constexpr int32_t kTemporaryStore = -101;

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
// of these; this turns that off.
QPushButton* Button(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Only a reference to structureFiles is kept, so it must outlive the dialog.
CDlgUsrStructure::CDlgUsrStructure(CImpExp& structureFiles, QWidget* parent)
    : QDialog(parent), structureFiles_(structureFiles) {
  setWindowTitle(QStringLiteral("Attach Structure to User Spectrum"));
  desktop::SetHelpContext(this, 1118);
  // A public hook with the usual file choice as its default; a caller may replace it before Start.
  // An empty path means that no file was chosen.
  chooseFile = [](CImpExp& record, QWidget* owner) {
    return ChooseRecordFile(record, owner, 0, kStrStructureFileFilters, false);
  };
  sources_ = new QListWidget(this);
  found_ = new QListWidget(this);
  blockText_ = new QLabel(this);
  searchText_ = new QLineEdit(this);
  picture_ = new PictureFrame(this);
  picture_->setMinimumSize(260, 200);
  auto* openLibrary = Button(QStringLiteral("Open Library"), this);
  auto* search = Button(QStringLiteral("&Substring Search"), this);
  next_ = Button(QStringLiteral("&Next"), this);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Accept"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Source"), this));
  left->addWidget(sources_, 1);
  left->addWidget(openLibrary);
  left->addWidget(new QLabel(QStringLiteral("Name contains"), this));
  left->addWidget(searchText_);
  auto* searchButtons = new QHBoxLayout;
  searchButtons->addWidget(search);
  searchButtons->addWidget(next_);
  left->addLayout(searchButtons);
  auto* middle = new QVBoxLayout;
  middle->addWidget(found_, 1);
  middle->addWidget(blockText_);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(middle, 2);
  columns->addWidget(picture_, 2);
  auto* top = new QVBoxLayout(this);
  top->addLayout(columns);
  top->addWidget(buttons);
  resize(820, 420);

  // The painter reads structure when it paints, so changing the structure and calling update on
  // the picture is enough to redraw it.
  picture_->SetPainter([this](canvas::Canvas& c, const canvas::Rect& rect) {
    DrawStructure(rect, structure, c, canvas::kBlack, canvas::kBlack, {});
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(openLibrary, &QPushButton::clicked, this, [this] { OpenSource(); });
  connect(sources_, &QListWidget::itemDoubleClicked, this, [this] { OpenSource(); });
  connect(search, &QPushButton::clicked, this, [this] { SubstringSearch(); });
  connect(next_, &QPushButton::clicked, this, [this] { Next(); });
  connect(found_, &QListWidget::currentRowChanged, this, [this] { ShowSelection(); });
}

// Covers a dialog destroyed without accept or reject, when a file may still be open.
CDlgUsrStructure::~CDlgUsrStructure() { CloseFile(); }

// Start runs from the event loop once the show is done. It checks started_ again itself, so two
// shows before the timer fires still start only once; with this as context, the timer does nothing
// after the dialog is gone.
void CDlgUsrStructure::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window is on the screen before a structure file is asked for.
  if (!started_) QTimer::singleShot(0, this, [this] { Start(); });
}

// Fills the source list and opens the first source at once, so sourceNames, sourceValues and
// firstSource must be set before. A name without a value of its own gets 0.
void CDlgUsrStructure::Start() {
  if (started_) return;
  started_ = true;
  for (size_t i = 0; i < sourceNames.size(); ++i) {
    auto* item = new QListWidgetItem(Utf8Text(sourceNames[i]), sources_);
    item->setData(Qt::UserRole, i < sourceValues.size() ? sourceValues[i] : 0);
  }
  sources_->setCurrentRow(firstSource);
  OpenSource();
}

// The file is recognised by its place as the last row and not by its value, so the caller has to
// put it last. In a list of one row, that row is the file.
bool CDlgUsrStructure::FileSelected() const {
  return sources_->count() > 0 && sources_->currentRow() == sources_->count() - 1;
}

void CDlgUsrStructure::CloseFile() {
  if (file_) CloseMolFile(std::move(file_));
}

// Looks up the structure the caller passed in, by name and content, so that the first listing can
// open on it. It returns -1, with position_ unchanged, when there is no structure, no name, no
// usable record or no match.
int CDlgUsrStructure::LocateCurrentStructure(int32_t sourceValue) {
  if (structure.empty()) return -1;
  const std::string name = GetStructureName(structureLocator);
  StructureRecord record{};
  if (name.empty() || !MoleculeToStructureRecord(structure.molecule(), record)) return -1;
  EngineRequestPtr request = MakeEngineRequest();
  StructureLocator found{};
  int32_t number = 0;
  int32_t answer = 0;
  const bool located = sourceValue == kTemporaryStore
                           ? EngineLocateTempStructure(*request, name, record, found, number, answer)
                           : EngineLocateUserLibStructure(*request, name, sourceValue, record, found, number, answer);
  if (!located || number < 1) return -1;
  // The block that holds it, and its row in that block.
  position_ = number / kAttachBlockSize * kAttachBlockSize + 1;
  return number - position_;
}

// The old file is closed before anything else, since ListCurrentSource prefers an open file over
// the selected row. A cancelled or failed file choice leaves the list empty.
void CDlgUsrStructure::OpenSource() {
  CloseFile();
  position_ = 1;
  int row = 0;
  if (FileSelected()) {
    const std::string path = chooseFile ? chooseFile(structureFiles_, this) : std::string();
    if (!path.empty()) {
      file_ = OpenMolFile(path);
      if (!file_) ShowMessage(kMsgCannotFindStructures);
    }
    // Drops the previous source's entries even when no file was opened; otherwise they would be
    // shown under the new source.
    entries_.clear();
    if (file_) ListCurrentSource();
  } else if (sources_->currentItem() != nullptr) {
    const int32_t value = sources_->currentItem()->data(Qt::UserRole).toInt();
    // Has to run before the listing, because it may move position_ to another block. Not found
    // gives -1, which becomes the first row.
    if (first_) row = std::max(LocateCurrentStructure(value), 0);
    ListCurrentSource();
  }
  RefillFound(row);
  // Only the first opening looks for the structure passed in; later ones start at the top.
  first_ = false;
}

// Lists one block of names that contain the search text and returns their number. position_ goes
// in as the start, and Next relies on the listing having moved it on. With the file row selected
// but no file open, the result is empty.
int32_t CDlgUsrStructure::ListCurrentSource() {
  const std::string text = searchText_->text().toStdString();
  if (file_) return ListMolFileItems(file_.get(), kAttachBlockSize, &text, position_, entries_);
  if (sources_->currentItem() == nullptr || FileSelected()) {
    entries_.clear();
    return 0;
  }
  return ListLibraryStructures(sources_->currentItem()->data(Qt::UserRole).toInt(), text, position_, entries_);
}

// Starts over at 1, because a position reached under the old search text means nothing for the new
// one.
void CDlgUsrStructure::SubstringSearch() {
  position_ = 1;
  ListCurrentSource();
  RefillFound(0);
}

// With 150 structures, the call after #101 - #150 lists nothing and the first block comes back. If
// the empty listing already began at 1, there is nothing to return to and it is not repeated.
void CDlgUsrStructure::Next() {
  const int32_t from = position_;
  if (ListCurrentSource() == 0 && from != 1) {
    // Past the last block: start again at the first.
    position_ = 1;
    ListCurrentSource();
  }
  RefillFound(0);
}

void CDlgUsrStructure::RefillFound(int row) {
  // Without this, clearing and filling would call ShowSelection while the rows and entries_ do not
  // match yet.
  found_->blockSignals(true);
  found_->clear();
  for (const StructureListEntry& entry : entries_) found_->addItem(Utf8Text(entry.name));
  found_->blockSignals(false);
  if (row >= 0 && row < found_->count()) found_->setCurrentRow(row);
  blockText_->setText(entries_.empty() ? QString()
                                       : Utf8Text(FormatPrintfArgs(AppString(kStrBlockText),
                                                                   static_cast<int>(entries_.size()),
                                                                   entries_.front().value, entries_.back().value)
                                                      .text));
  // A full block is the only sign that more may follow. With exactly 100 structures the button
  // stays on, and Next then comes back to the first block.
  next_->setEnabled(entries_.size() == static_cast<size_t>(kAttachBlockSize));
  // Needed for an empty list, where no row change is signalled: it clears the old structure and
  // its picture.
  ShowSelection();
}

// Keeps structure in step with the selected row. Entries from a file are read by their id in that
// open file, those from a library by their locator; without a valid row the structure is emptied.
void CDlgUsrStructure::ShowSelection() {
  const int row = found_->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= entries_.size()) {
    structure = MoleculeRef();
  } else {
    MoleculeRef read;
    const StructureListEntry& entry = entries_[static_cast<size_t>(row)];
    const bool ok = file_ ? ReadStructureFromMolFile(entry.locator.id, read, file_.get())
                          : ReadStructureByLocator(entry.locator, read);
    if (!ok) ShowMessage(kMsgReadingStructure);
    structure = read;
  }
  picture_->update();
}

// Both refusals return before QDialog::accept, so the dialog stays open for another choice.
void CDlgUsrStructure::accept() {
  const int row = found_->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= entries_.size() || structure.empty()) {
    ShowMessage(kMsgNoStructureSelected);
    return;
  }
  const StructureListEntry& entry = entries_[static_cast<size_t>(row)];
  if (file_) {
    StructureLocator stored{};
    // A file entry needs a locator that holds after the file is closed, so it is fetched here
    // while file_ is still open. 0 means failure, and structureLocator then keeps its old value.
    if (FindStructureInMolFile(stored, entry.name, entry.locator.id, file_.get()) == 0) {
      ShowMessage(kMsgCannotSaveStructure);
      return;
    }
    structureLocator = stored;
    CloseFile();
  } else {
    structureLocator = entry.locator;
  }
  QDialog::accept();
}

// structure still holds the last one shown, so a caller must look at the dialog's result before
// using it.
void CDlgUsrStructure::reject() {
  CloseFile();
  QDialog::reject();
}

}  // namespace tolvan
