#pragma once
// A pane of the main window under its own title strip, drawn in the active or inactive
// title colours so the user sees which pane has the focus. A click on the strip activates
// the pane like a click in it. A strip height of 0 leaves the pane without a strip.

#include <QFrame>
#include <QString>

namespace brenzik {

class ZCaptionView : public QFrame {
  Q_OBJECT
 public:
  ZCaptionView(QWidget* content, int stripHeight, QWidget* parent = nullptr);
  void SetCaptionText(const QString& text);
  const QString& captionText() const { return caption_; }
  void SetActive(bool active);
  bool active() const { return active_; }
  QWidget* content() const { return content_; }
  int stripHeight() const { return stripHeight_; }
  // The size of the pane's form, which the main window sizes its rows and columns by.
  QSize preferredSize() const { return preferred_; }
  void SetPreferredSize(QSize size) { preferred_ = size; }

 signals:
  void activated(ZCaptionView* pane);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  virtual void DrawCaption(class QPainter& painter, const QRect& rect);

 private:
  QWidget* content_;
  int stripHeight_;
  QString caption_;
  bool active_ = false;
  QSize preferred_;
};

// Which of the Edit commands act on the focused widget: undo, cut, copy, paste.
struct EditCommandState {
  bool undo = false, cut = false, copy = false, paste = false;
};
EditCommandState EditCommandsFor(const QWidget* focused);
// Carries out the command (0 undo, 1 cut, 2 copy, 3 paste) on the focused entry field.
void RunEditCommand(QWidget* focused, int command);

}  // namespace brenzik
