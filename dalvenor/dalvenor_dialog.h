#pragma once
// Dalvenor's dialog: the library folder, the check list of the libraries it offers (upper
// case when their databases are up to date), Build and Exit. In an automatic run it checks
// the libraries of the command line, builds them with a log file and closes.

#include <QDialog>
#include <QString>

#include "dalvenor/command_line.h"
#include "dalvenor/library_list.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace dalvenor {

class DalvenorDialog : public QDialog {
  Q_OBJECT

 public:
  DalvenorDialog(EngineFunction engine, CommandLine commandLine, QWidget* parent = nullptr);

  // The folder shown; setting it lists that folder's libraries.
  void SetFolder(const QString& folder);
  QString folder() const;
  const LibraryOffer& offer() const { return offer_; }
  QListWidget* libraryList() const { return list_; }

  // Builds the checked libraries (the Build button).
  void Build();
  // Checks the libraries the command line names (or all with /A), builds them and closes.
  void RunAutomatically();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void RefreshList();
  void ShowMarks();
  void BrowseFolder();
  void ShowAbout();
  void SetControlsEnabled(bool enabled);

  EngineFunction engine_;
  CommandLine commandLine_;
  LibraryOffer offer_;
  bool building_ = false;
  QLineEdit* folderEdit_ = nullptr;
  QToolButton* browseButton_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* buildButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
};

}  // namespace dalvenor
