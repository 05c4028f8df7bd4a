#pragma once
// The progress window of long operations: a modeless dialog that disables its owner while
// it is open, shows three lines of text (a fourth bold block in the extended layout), a
// percentage, a bar and an animation, and raises a flag when the user cancels.

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvash {

class ProgressAnimation;

class CDlgProgress : public QDialog {
  Q_OBJECT

 public:
  // `title` null gives the caption "Progress...". Shown at once, unless the owner is
  // minimised (the window then appears when the owner is restored).
  CDlgProgress(bool extended, int animationKind, const QString* title, int32_t minimum, int32_t maximum,
               int32_t step);
  ~CDlgProgress() override;

  // Handles every pending event of the application: the program stays painted and the
  // Cancel button works while the caller keeps the thread busy.
  static void PumpMessages();

  // Lines 1..3 and block 4 (extended layout only; ignored in the normal one). False for
  // any other line.
  bool SetString(int line, const QString& text);
  void SetRange(int32_t minimum, int32_t maximum);
  void SetStep(int32_t step);
  void SetPos(int32_t position);
  void OffsetPos(int32_t delta);
  void StepIt();
  bool IsCanceled() const { return canceled_ != 0; }

  QString LineText(int line) const;
  QString PercentageText() const;
  int32_t BarPosition() const { return barPosition_; }
  int32_t Minimum() const { return minimum_; }
  int32_t Maximum() const { return maximum_; }
  int32_t Step() const { return step_; }
  int Clip() const { return clip_; }
  bool IsExtended() const { return extended_; }
  bool DisabledOwner() const { return ownerDisabled_; }
  QWidget* Owner() const { return owner_.data(); }

 public slots:
  // Cancel, Escape and the close box end here: the flag goes up, the window stays.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MoveBarTo(int64_t position);
  void ShowPercentageFor(int64_t position);
  void ApplyRangeToBar();

  ProgressAnimation* animation_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QString caption_;
  int32_t minimum_;
  int32_t maximum_;
  int32_t step_;
  int32_t canceled_ = 0;
  bool ownerDisabled_ = false;
  int clip_;
  bool extended_;
  QPointer<QWidget> owner_;
  QFont boldFont_;

  QLabel* lines_[3] = {};
  QLabel* block4_ = nullptr;
  QLabel* percentage_ = nullptr;
  QPushButton* cancel_ = nullptr;
  int32_t barPosition_;  // where the bar stands, always inside the range
  bool hiddenWithOwner_ = false;
};

}  // namespace corvash
