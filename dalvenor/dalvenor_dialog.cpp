/*
 * Runs the window in which a user picks a library folder, checks libraries and builds their
 * databases. A change of the folder text leads to RefreshList, which refills offer_ and gives each
 * row an index into it; ShowMarks then labels the rows, and Build follows the indexes of the
 * checked rows back to their libraries. building_ spans a build, because the progress calls run
 * events and the dialog's slots can be entered meanwhile. An automatic run takes the same path
 * through RunAutomatically, started from the event loop, and then ends the dialog.
 */
#include "dalvenor/dalvenor_dialog.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "corvash/corvash_ui.h"
#include "corvash/library_discovery.h"

namespace dalvenor {
namespace {

// Corvash's progress window; its calls run the pending events, so Cancel can be pressed.
class ProgressWindow final : public BuildProgress {
 public:
  ProgressWindow() : window_(Progress_Create(0, 0, u"Building database...", 0, 100, 1)) {}
  ~ProgressWindow() override {
    if (window_ != nullptr) Progress_Close(window_);
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void SetLine(const std::string& text) override {
    Progress_SetString(window_, 1, QString::fromStdString(text).toStdU16String().c_str());
  }
  void SetPosition(int position) override { Progress_SetPos(window_, position); }
  // Without a window there is nothing to cancel, so the build runs to its end.
  bool Cancelled() override { return window_ != nullptr && Progress_IsCanceled(window_) != 0; }

 private:
  CorvashWindow window_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

DalvenorDialog::DalvenorDialog(EngineFunction engine, CommandLine commandLine, QWidget* parent)
    : QDialog(parent), engine_(std::move(engine)), commandLine_(std::move(commandLine)) {
  setWindowTitle(QStringLiteral("Structure search database builder"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Tolvan Database Directory"), this));
  auto* folderRow = new QHBoxLayout;
  folderEdit_ = new QLineEdit(this);
  folderEdit_->setReadOnly(true);
  browseButton_ = new QToolButton(this);
  browseButton_->setText(QStringLiteral("..."));
  browseButton_->setToolTip(QStringLiteral("Select Tolvan Database Directory"));
  folderRow->addWidget(folderEdit_, 1);
  folderRow->addWidget(browseButton_);
  layout->addLayout(folderRow);
  list_ = new QListWidget(this);
  layout->addWidget(list_, 1);
  layout->addWidget(new QLabel(QStringLiteral("Libraries in upper case are probably up to date"), this));
  auto* buttons = new QHBoxLayout;
  auto* about = new QPushButton(QStringLiteral("&About Dalvenor..."), this);
  buildButton_ = new QPushButton(QStringLiteral("Build"), this);
  buildButton_->setDefault(true);
  exitButton_ = new QPushButton(QStringLiteral("Exit"), this);
  buttons->addWidget(about);
  buttons->addStretch(1);
  buttons->addWidget(buildButton_);
  buttons->addWidget(exitButton_);
  layout->addLayout(buttons);
  resize(450, 380);

  connect(folderEdit_, &QLineEdit::textChanged, this, [this] { RefreshList(); });
  connect(browseButton_, &QToolButton::clicked, this, [this] { BrowseFolder(); });
  connect(buildButton_, &QPushButton::clicked, this, [this] { Build(); });
  connect(exitButton_, &QPushButton::clicked, this, [this] { close(); });
  connect(about, &QPushButton::clicked, this, [this] { ShowAbout(); });

  // Comes after the connections, so that a non-empty folder reaches RefreshList through
  // textChanged.
  SetFolder(QString::fromStdString(commandLine_.libraryFolder));
  // Waits for the event loop, so the constructor has finished before the build starts.
  if (commandLine_.autoRun) QTimer::singleShot(0, this, [this] { RunAutomatically(); });
}

void DalvenorDialog::SetFolder(const QString& folder) {
  // setText emits textChanged only when the text differs, so an equal folder needs the explicit
  // refresh; an empty folder at start-up takes this way too.
  if (folderEdit_->text() == folder) {
    RefreshList();  // the same folder read again
    return;
  }
  folderEdit_->setText(folder);
}

QString DalvenorDialog::folder() const { return folderEdit_->text(); }

void DalvenorDialog::RefreshList() {
  // The rows go before offer_ is replaced, so no row keeps an index into the older list.
  list_->clear();
  std::vector<DiscoveredEntry> entries;
  const std::string folder = folderEdit_->text().toStdString();
  if (!folder.empty()) {
    for (const corvash::DiscoveredLibrary& d : corvash::DiscoverLibraries(folder, nullptr))
      entries.push_back({d.name, d.path, d.status, static_cast<int>(d.kind)});
  }
  // Everything, the reference library included, comes from this folder alone.
  offer_ = OfferLibraries(engine_, entries);
  for (size_t i = 0; i < offer_.libraries.size(); ++i) {
    auto* item = new QListWidgetItem(list_);
    item->setData(Qt::UserRole, static_cast<int>(i));
  }
  ShowMarks();
}

void DalvenorDialog::ShowMarks() {
  // Comes before the labels, since DisplayName picks the case by upToDate: "Abc" is shown as "ABC"
  // when it is true and as "abc" when it is false.
  MarkUpToDate(offer_.libraries);
  list_->setUpdatesEnabled(false);
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    const LibraryToBuild& library = offer_.libraries[static_cast<size_t>(item->data(Qt::UserRole).toInt())].library;
    item->setText(QString::fromStdString(DisplayName(library.name, library.upToDate)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  list_->setUpdatesEnabled(true);
}

void DalvenorDialog::Build() {
  if (building_ || list_->count() == 0) return;
  std::vector<LibraryToBuild> chosen;
  for (int row = 0; row < list_->count(); ++row) {
    const QListWidgetItem* item = list_->item(row);
    if (item->checkState() != Qt::Checked) continue;
    LibraryToBuild library = offer_.libraries[static_cast<size_t>(item->data(Qt::UserRole).toInt())].library;
    library.upToDate = item->text().at(0).isUpper();
    if (library.mainLibrary) library.weightsFile = WeightsFileOf(folderEdit_->text().toStdString());
    chosen.push_back(std::move(library));
  }
  building_ = true;
  // Qt keeps a child that was disabled by itself disabled when its parent is enabled, so these
  // controls stay off after the setEnabled(true) below.
  SetControlsEnabled(false);
  {
    ProgressWindow progress;
    setEnabled(true);  // the progress window disables the program's main window, this dialog
    std::unique_ptr<std::FILE, FileCloser> log;
    if (commandLine_.autoRun && !commandLine_.logFileName.empty()) {
      // If the file cannot be opened, the pointer stays null and the build goes on without a log.
      log.reset(std::fopen(commandLine_.logFileName.c_str(), "wte"));
      if (log) std::fprintf(log.get(), "Building databases for %s\n", folderEdit_->text().toStdString().c_str());
    }
    // Returns at once when nothing is checked. Libraries get equal whole-number shares of the bar:
    // with three, 100 / 3 is 33, so they cover 0 to 33, 33 to 66 and 66 to 99.
    BuildSelectedLibraries(engine_, offer_.referencePath, chosen, &progress, log.get());
  }
  setEnabled(true);
  SetControlsEnabled(true);
  building_ = false;
  ShowMarks();
}

void DalvenorDialog::RunAutomatically() {
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    bool named = commandLine_.buildAll;
    // The case of a label carries its mark, so names are compared without regard to case: "Mylib"
    // checks a row shown as "MYLIB" or "mylib".
    for (const std::string& name : commandLine_.libraryNames)
      named = named || item->text().compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0;
    item->setCheckState(named ? Qt::Checked : Qt::Unchecked);
  }
  Build();
  // Build returns no outcome, so the dialog ends as Accepted also after a cancel or with nothing
  // checked.
  done(QDialog::Accepted);
}

void DalvenorDialog::SetControlsEnabled(bool enabled) {
  list_->setEnabled(enabled);
  folderEdit_->setEnabled(enabled);
  browseButton_->setEnabled(enabled);
  buildButton_->setEnabled(enabled);
  exitButton_->setEnabled(enabled);
}

void DalvenorDialog::BrowseFolder() {
  const QString chosen =
      QFileDialog::getExistingDirectory(this, QStringLiteral("Select Tolvan Database Directory"), folder());
  // A cancelled picker gives an empty string, and the folder then stays as it was.
  if (!chosen.isEmpty()) SetFolder(chosen);
}

void DalvenorDialog::ShowAbout() {
  QMessageBox::about(this, QStringLiteral("About Dalvenor"), QStringLiteral("Dalvenor Version 1.0"));
}

// The window stays while a build runs: the build must finish or be cancelled first.
void DalvenorDialog::closeEvent(QCloseEvent* event) {
  if (building_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void DalvenorDialog::reject() {
  // Escape leads here as well, so the guard of closeEvent is repeated.
  if (!building_) QDialog::reject();
}

}  // namespace dalvenor
