#pragma once
// A question with three buttons whose texts the caller chooses.

#include <QDialog>

class QLabel;
class QPushButton;

namespace corvash {

class CDlgAsk3 : public QDialog {
  Q_OBJECT

 public:
  // Dialog results of the three buttons; any other way out gives QDialog::Rejected (0).
  static constexpr int kButton1 = 1208;
  static constexpr int kButton2 = 1209;
  static constexpr int kButton3 = 1210;

  CDlgAsk3(const QString& caption, const QString& question, const QString& button1, const QString& button2,
           const QString& button3, QWidget* parent = nullptr);

  QPushButton* Button(int index) const;  // 1..3
  QString Question() const;
  QLabel* Icon() const { return icon_; }

  // 1, 2 or 3 for the button that ended `dialogResult`, else 0.
  static int AnswerOf(int dialogResult);

 private:
  QPushButton* buttons_[3] = {};
  QLabel* question_ = nullptr;
  QLabel* icon_ = nullptr;
};

}  // namespace corvash
