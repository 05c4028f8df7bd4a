#pragma once
// The About box: the program's version and build date above its disclaimer and notices,
// and OK directly below them.

#include <QDialog>

class QLabel;

namespace tolvan {

// The build date as the compiler writes it ("Dec 14 2026", two blanks before a day below 10).
QString ProgramBuildDate();

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  QLabel* VersionText() const { return version_; }
  QLabel* DisclaimerText() const { return disclaimer_; }

 private:
  QLabel* version_;
  QLabel* disclaimer_;
};

}  // namespace tolvan
