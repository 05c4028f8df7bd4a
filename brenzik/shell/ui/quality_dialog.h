#pragma once
// The Spectrum Quality dialog (the seven indexes of the last rating and the peaks the
// formula does not explain; nothing is read back) and the Formula Calculator's options,
// whose ion or loss choice comes back when element sets give way to formulas again.

#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "brenzik/shell/brenzik_doc.h"

namespace brenzik {

class DlgQual : public QDialog {
  Q_OBJECT
 public:
  DlgQual(const QualityDialogTexts& texts, QWidget* parent = nullptr);
  // The value shown beside a label ("Number of peaks" ...), for tests.
  QString ValueOf(const QString& label) const;
  QString PeakText() const { return peaks_->toPlainText(); }
  QString NoticeText() const { return notice_->text(); }

 private:
  std::vector<std::pair<QLabel*, QLabel*>> rows_;
  QPlainTextEdit* peaks_;
  QLabel* notice_;
};

class DlgFormCalcOpt : public QDialog {
  Q_OBJECT
 public:
  struct Values {
    int ionsOrLosses = 0;       // 0 ions, 1 losses
    int formulaOrElements = 0;  // 0 formula, 1 element set
    int resultColumn = 1;       // 0 mass, 1 mass defect, 2 delta in ppm, 3 delta in mmu
    int rememberedChoice = 0;   // the ions-or-losses choice to come back to
  };
  DlgFormCalcOpt(const Values& values, QWidget* parent = nullptr);
  Values values() const;
  QRadioButton* button(int id) const;  // 1023 Ions ... 1033 Delta in mmu

 private:
  void OnIonsOrLosses();
  void OnElements();
  void OnFormula();
  QButtonGroup ions_, input_, column_;
  int remembered_ = 0;
};

}  // namespace brenzik
