#pragma once
// A framed area of a dialog that draws a picture through the canvas: a spectrum plot or a
// structure, whatever the dialog hands it as its painter. The picture stands on white, as
// in the windows' panes and on paper, so that the white boxes behind atom labels and ring
// circles are part of the picture, not patches on the dialog's grey.

#include <QFrame>
#include <functional>

#include "common/canvas/canvas.h"

namespace tolvan {

class PictureFrame : public QFrame {
 public:
  using Painter = std::function<void(canvas::Canvas& c, const canvas::Rect& rect)>;
  explicit PictureFrame(QWidget* parent = nullptr);
  void SetPainter(Painter painter) { painter_ = std::move(painter); update(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Painter painter_;
};

}  // namespace tolvan
