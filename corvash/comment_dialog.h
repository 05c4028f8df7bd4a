#pragma once
// The comment editor of a library spectrum.

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace corvash {

class DlgComment : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxCommentLength = 128;

  // The edit box starts empty; the current comment is only shown above it.
  DlgComment(int32_t spectrumNumber, const QString& currentComment, QWidget* parent = nullptr);

  QString Comment() const;  // the edited comment
  QLineEdit* Editor() const { return edit_; }
  QString NumberText() const;
  QString CurrentCommentText() const;
  QPushButton* SaveButton() const { return save_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  QLabel* number_ = nullptr;
  QLabel* current_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace corvash
