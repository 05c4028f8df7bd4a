/*
 * Draws a looping 16-frame picture in a widget, the clip number choosing which. A timer advances
 * the frame counter and requests a repaint; paintEvent then hands the current frame to one of the
 * Paint functions, which work out everything from that number and the rectangle they get. The
 * timer runs only between show and hide, and not at all for clip 0, which also paints nothing.
 */
#include "corvash/progress_animation.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvash {
namespace {

constexpr int kFrames = 16;
constexpr int kFrameMilliseconds = 100;

// A sheet travelling from one folder to the other.
void PaintTransfer(QPainter& p, const QRectF& r, int frame) {
  const qreal h = r.height() * 0.6;
  const QRectF from(r.left() + 4, r.center().y() - h / 2, h * 1.2, h);
  const QRectF to(r.right() - 4 - h * 1.2, from.top(), h * 1.2, h);
  p.setBrush(QColor(230, 190, 80));
  p.drawRect(from);
  p.drawRect(to);
  const qreal t = static_cast<qreal>(frame) / (kFrames - 1);
  // The sheet's left edge starts at the first folder and stops one sheet width, h * 0.5, short of
  // the second, so it ends touching it.
  const qreal x = from.right() + t * (to.left() - from.right() - h * 0.5);
  // Half a sine wave: y grows downwards, so subtracting it lifts the sheet most in mid-journey and
  // not at all at either end.
  const qreal y = r.center().y() - std::sin(t * M_PI) * r.height() * 0.35;
  p.setBrush(Qt::white);
  p.drawRect(QRectF(x, y - h * 0.35, h * 0.5, h * 0.7));
}

// A magnifier sweeping over the peaks of a spectrum.
void PaintSearch(QPainter& p, const QRectF& r, int frame) {
  static constexpr double kPeaks[] = {0.3, 0.8, 0.2, 0.5, 1.0, 0.4, 0.15, 0.6, 0.35, 0.7, 0.25, 0.45};
  const qreal step = r.width() / std::size(kPeaks);
  p.setPen(QPen(QColor(40, 80, 160), 2));
  for (size_t i = 0; i < std::size(kPeaks); ++i) {
    const qreal x = r.left() + step * (i + 0.5);
    p.drawLine(QPointF(x, r.bottom() - 1), QPointF(x, r.bottom() - 1 - kPeaks[i] * (r.height() - 2)));
  }
  const qreal t = static_cast<qreal>(frame) / (kFrames - 1);
  const qreal radius = r.height() * 0.3;
  const QPointF c(r.left() + radius + t * (r.width() - 2 * radius), r.center().y());
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, radius, radius);
  p.drawLine(c + QPointF(radius * 0.7, radius * 0.7), c + QPointF(radius * 1.3, radius * 1.3));
}

// A ring of dots, one of them lit in turn.
void PaintSpinner(QPainter& p, const QRectF& r, int frame) {
  const QPointF c = r.center();
  const qreal radius = r.height() * 0.38;
  for (int i = 0; i < kFrames; ++i) {
    // There is one dot per frame, so the lit dot is back at the first when the counter wraps.
    const qreal angle = 2 * M_PI * i / kFrames;
    const QPointF dot = c + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    p.setBrush(i == frame ? QColor(40, 80, 160) : QColor(190, 200, 220));
    p.drawEllipse(dot, 2.5, 2.5);
  }
}

// Bars of a histogram growing one after the other.
void PaintBars(QPainter& p, const QRectF& r, int frame) {
  const int bars = kFrames / 2;
  const qreal width = r.width() / bars;
  for (int i = 0; i < bars; ++i) {
    const int age = frame - i;
    // Bar i starts at frame i and needs eight more frames to fill, so the last, i = 7, is full at
    // frame 15, just before the loop restarts.
    const qreal fill = age < 0 ? 0.1 : std::min(1.0, 0.2 + 0.1 * age);
    const QRectF bar(r.left() + i * width + 2, r.bottom() - fill * r.height(), width - 4, fill * r.height());
    p.setBrush(QColor(60, 140, 90));
    p.drawRect(bar);
  }
}

}  // namespace

int ProgressClipOfKind(int kind) {
  switch (kind) {
    case 1: return 176;
    case 2: return 178;
    case 3: return 161;
    case 4: return 164;
    default: return 0;
  }
}

ProgressAnimation::ProgressAnimation(int clip, QWidget* parent) : QWidget(parent), clip_(clip) {
  setAttribute(Qt::WA_TranslucentBackground);
  timer_.setInterval(kFrameMilliseconds);
  connect(&timer_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kFrames;
    update();
  });
}

void ProgressAnimation::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (clip_ != 0) timer_.start();
}

void ProgressAnimation::hideEvent(QHideEvent* event) {
  // frame_ is kept, so the animation goes on from the same frame when shown again.
  timer_.stop();
  QWidget::hideEvent(event);
}

void ProgressAnimation::paintEvent(QPaintEvent*) {
  if (clip_ == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::darkGray, 1));
  const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
  // The picture keeps the height of the control and sits in its middle.
  const qreal width = std::min(area.width(), area.height() * 4);
  // A 400 by 50 area gives a picture 200 wide that starts 100 from the left edge of the area.
  const QRectF r(area.center().x() - width / 2, area.top(), width, area.height());
  switch (clip_) {
    case 176: PaintTransfer(p, r, frame_); break;
    case 178: PaintSearch(p, r, frame_); break;
    case 161: PaintSpinner(p, r, frame_); break;
    // Takes clip 164 and also any other nonzero number.
    default: PaintBars(p, r, frame_); break;
  }
}

}  // namespace corvash
