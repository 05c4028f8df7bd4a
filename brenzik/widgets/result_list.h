#pragma once
// The Formula Calculator's result list and its one-row heading: rows and heading are drawn by
// the pane's row drawer; the list tells the pane how far it is scrolled sideways (once per
// new origin, when a row is drawn there) so the heading can follow, and the heading hands
// its clicks and mouse moves to the pane, holding the mouse while the button is down.

#include <QListWidget>
#include <QPoint>
#include <QWidget>

namespace brenzik {

class HscrListBox;

// Draws the rows and the heading of a result list (the pane's formula engine).
class ResultRowDrawer {
 public:
  virtual ~ResultRowDrawer() = default;
  virtual void DrawResultRow(class QPainter& painter, const QRect& rect, int row) = 0;
  virtual void DrawResultHeading(QPainter& painter, const QRect& rect, int variant, const HscrListBox& list) = 0;
};

// Mouse codes of the heading's reports.
enum HeadingMouse { kHeadingLeft = 0, kHeadingMove = 512, kHeadingDown = 513, kHeadingUp = 514 };

class HscrLbHeading;

class HscrListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit HscrListBox(QWidget* parent = nullptr);
  void SetHeading(HscrLbHeading* heading) { heading_ = heading; }
  HscrLbHeading* heading() const { return heading_; }
  void SetRowDrawer(ResultRowDrawer* drawer) { drawer_ = drawer; }
  ResultRowDrawer* rowDrawer() const { return drawer_; }
  void SetHeadingText(QString text) { headingText_ = std::move(text); }
  const QString& headingText() const { return headingText_; }
  int horizontalOrigin() const { return origin_; }
  // Empties the list; an origin away from 0 goes back to 0 and is told.
  void ResetContent();
  // A row was drawn at the current scroll position (the list's delegate calls it).
  void RowDrawn();

 signals:
  void horizontalOriginChanged(int origin);
  // The mouse over the list or the heading with no button down, in the heading's coordinates.
  void hover(int flags, QPoint headingPosition);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  HscrLbHeading* heading_ = nullptr;
  ResultRowDrawer* drawer_ = nullptr;
  QString headingText_;
  int origin_ = 0;
};

class HscrLbHeading : public QWidget {
  Q_OBJECT
 public:
  explicit HscrLbHeading(QWidget* parent = nullptr);
  void SetOwnerList(HscrListBox* list) { list_ = list; }
  void SetVariant(int variant) { variant_ = variant; }
  bool captured() const { return captured_; }

 signals:
  // kHeadingDown, kHeadingUp, kHeadingMove (held inside) or kHeadingLeft (held and left).
  void headingMouse(int code, int flags, QPoint position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  HscrListBox* list_ = nullptr;
  int variant_ = 0;
  bool captured_ = false;
};

}  // namespace brenzik
