#pragma once
// The small looping animation of a progress window, drawn rather than played from a clip
// file. Clips 176, 178, 161 and 164 each have their own picture.

#include <QTimer>
#include <QWidget>

namespace corvash {

// The clip of animation kind 1..4 of a progress window; 0 (none) for any other kind.
int ProgressClipOfKind(int kind);

class ProgressAnimation : public QWidget {
  Q_OBJECT

 public:
  ProgressAnimation(int clip, QWidget* parent);
  int clip() const { return clip_; }
  int frame() const { return frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int clip_;
  int frame_ = 0;
  QTimer timer_;
};

}  // namespace corvash
