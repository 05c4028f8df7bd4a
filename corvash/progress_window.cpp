#include "corvash/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <limits>

#include "corvash/dialog_units.h"
#include "corvash/library_strings.h"
#include "corvash/progress_animation.h"
#include "corvash/progress_percentage.h"
#include "corvash/window_handles.h"

namespace corvash {

CDlgProgress::CDlgProgress(bool extended, int animationKind, const QString* title, int32_t minimum,
                           int32_t maximum, int32_t step)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      caption_(title != nullptr ? *title : QString::fromStdU16String(std::u16string(LibraryString(kIdsProgressCaption)))),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      clip_(ProgressClipOfKind(animationKind)),
      extended_(extended),
      barPosition_(minimum) {
  setModal(false);
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(255, extended_ ? 159 : 103));
  setWindowTitle(caption_);

  // The items below the text lines move down by 48 units in the extended layout.
  const int shift = extended_ ? 48 : 0;
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setGeometry(du.Rect(212, 7, 36, 14));
  cancel_->setDefault(true);
  connect(cancel_, &QPushButton::clicked, this, &CDlgProgress::reject);

  const QRect lineRects[3] = {du.Rect(8, 8, 201, 8), du.Rect(8, 19, 200, 8), du.Rect(8, 32, 223, 8)};
  for (int i = 0; i < 3; ++i) {
    lines_[i] = new QLabel(this);
    lines_[i]->setGeometry(lineRects[i]);
  }
  if (extended_) {
    block4_ = new QLabel(this);
    block4_->setGeometry(du.Rect(7, 49, 223, 37));
    block4_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    block4_->setWordWrap(true);
    boldFont_ = font();
    boldFont_.setWeight(QFont::Bold);
    block4_->setFont(boldFont_);
  }
  percentage_ = new QLabel(QStringLiteral(" 0 %"), this);
  percentage_->setGeometry(du.Rect(111, 42 + shift, 18, 8));
  percentage_->setAlignment(Qt::AlignCenter);

  bar_ = new QProgressBar(this);
  bar_->setGeometry(du.Rect(7, 53 + shift, 226, 13));
  bar_->setTextVisible(false);
  ApplyRangeToBar();

  animation_ = new ProgressAnimation(clip_, this);
  animation_->setGeometry(du.Rect(7, 69 + shift, 226, 27));

  // The owner stays disabled while the window is open, unless it already was (by an
  // earlier progress window, say): then it is left for that one to enable again.
  owner_ = SafeOwnerWindow();
  if (owner_ != nullptr) {
    owner_->installEventFilter(this);
    if (owner_->isEnabled()) {
      owner_->setEnabled(false);
      ownerDisabled_ = true;
    }
  }
  if (owner_ != nullptr && owner_->isMinimized()) {
    hiddenWithOwner_ = true;  // appears when the owner is restored
  } else {
    show();
  }
  if (owner_ != nullptr && owner_->windowHandle() != nullptr) {
    winId();
    if (windowHandle() != nullptr) windowHandle()->setTransientParent(owner_->windowHandle());
  }
}

CDlgProgress::~CDlgProgress() {
  if (ownerDisabled_ && owner_ != nullptr) owner_->setEnabled(true);
}

void CDlgProgress::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool CDlgProgress::SetString(int line, const QString& text) {
  if (line >= 1 && line <= 3) {
    lines_[line - 1]->setText(text);
    return true;
  }
  if (line == 4) {
    if (block4_ != nullptr) block4_->setText(text);
    return true;
  }
  return false;
}

QString CDlgProgress::LineText(int line) const {
  if (line >= 1 && line <= 3) return lines_[line - 1]->text();
  if (line == 4 && block4_ != nullptr) return block4_->text();
  return {};
}

QString CDlgProgress::PercentageText() const { return percentage_->text(); }

void CDlgProgress::ApplyRangeToBar() {
  // The bar takes the whole 32-bit range. An empty range would turn it into a busy
  // indicator, so it gets one unit of room instead.
  if (minimum_ != maximum_) {
    bar_->setRange(minimum_, maximum_);
  } else if (maximum_ < std::numeric_limits<int32_t>::max()) {
    bar_->setRange(minimum_, maximum_ + 1);
  } else {
    bar_->setRange(minimum_ - 1, maximum_);
  }
  MoveBarTo(barPosition_);
}

void CDlgProgress::SetRange(int32_t minimum, int32_t maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  ApplyRangeToBar();
}

void CDlgProgress::SetStep(int32_t step) { step_ = step; }

void CDlgProgress::MoveBarTo(int64_t position) {
  const int64_t low = std::min(minimum_, maximum_);
  const int64_t high = std::max(minimum_, maximum_);
  barPosition_ = static_cast<int32_t>(std::clamp(position, low, high));
  bar_->setValue(barPosition_);
}

void CDlgProgress::ShowPercentageFor(int64_t position) {
  // Positions outside 32 bits (an offset or step past the end) are clamped for the text.
  const auto clamped = static_cast<int32_t>(std::clamp<int64_t>(position, std::numeric_limits<int32_t>::min(),
                                                                std::numeric_limits<int32_t>::max()));
  const QString text = QString::fromStdString(ProgressPercentageText(clamped, minimum_, maximum_));
  if (percentage_->text() != text) percentage_->setText(text);
}

void CDlgProgress::SetPos(int32_t position) {
  MoveBarTo(position);
  ShowPercentageFor(position);
}

void CDlgProgress::OffsetPos(int32_t delta) {
  const int64_t target = int64_t{barPosition_} + delta;
  MoveBarTo(target);
  ShowPercentageFor(target);
}

void CDlgProgress::StepIt() {
  const int64_t target = int64_t{barPosition_} + step_;
  // Past the end the bar starts again from the beginning.
  MoveBarTo(target > std::max(minimum_, maximum_) ? int64_t{minimum_} : target);
  ShowPercentageFor(target);
}

void CDlgProgress::reject() { canceled_ = 1; }

void CDlgProgress::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

bool CDlgProgress::eventFilter(QObject* watched, QEvent* event) {
  // Like an owned window, the progress window is hidden while its owner is minimised.
  if (watched == owner_ && event->type() == QEvent::WindowStateChange) {
    if (owner_->isMinimized() && isVisible()) {
      hiddenWithOwner_ = true;
      hide();
    } else if (!owner_->isMinimized() && hiddenWithOwner_) {
      hiddenWithOwner_ = false;
      show();
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace corvash
