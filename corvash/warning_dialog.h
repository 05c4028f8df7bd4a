#pragma once
// The warning after the library test of start-up, which offers to show the test log.

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;

namespace corvash {

class CDlgWarning : public QDialog {
  Q_OBJECT

 public:
  // The check box "Do not repeat this warning" starts checked when `showAgain` is false.
  explicit CDlgWarning(bool showAgain, QWidget* parent = nullptr);

  // What the check box says once the dialog is over, whichever button ended it.
  bool ShowAgain() const { return showAgain_; }

  QCheckBox* DoNotRepeat() const { return check_; }
  QPushButton* YesButton() const { return yes_; }
  QPushButton* NoButton() const { return no_; }
  QString Message() const;

  void accept() override;
  void reject() override;

 private:
  QCheckBox* check_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* no_ = nullptr;
  QString message_;
  bool showAgain_;
};

// Shows a test log in the user's text viewer. Tests put a recorder in place of the
// viewer; SetLogViewer returns the one it replaced.
using LogViewer = std::function<void(const QString& logFile)>;
LogViewer SetLogViewer(LogViewer viewer);
void ShowLogInViewer(const QString& logFile);

}  // namespace corvash
