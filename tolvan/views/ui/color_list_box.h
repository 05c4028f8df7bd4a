#pragma once
// A list of named colours (a view's plot, text and background elements): each row shows a
// swatch and its name. A double-click on a row, or the space bar let go over it, opens a
// popup colour well over the row; a colour picked there, or in the full colour dialog its
// "More Colors..." button opens, becomes the row's colour.

#include <QColor>
#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <functional>

namespace tolvan {

class CPopupColor : public QFrame {
 public:
  explicit CPopupColor(QWidget* parent);
  ~CPopupColor() override;
  // Placed over `rect` (global coordinates), the colour shown as chosen; `refocus` gets the
  // focus back when the well goes.
  void Popup(const QRect& rect, const QColor& current, QWidget* refocus);
  QColor Current() const { return current_; }

  // What the owner hears: a colour picked in the well, or "More Colors..." pressed.
  std::function<void(const QColor& color)> onChosen;
  std::function<void()> onMoreColors;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QColor current_;
  QPointer<QWidget> refocus_;
};

class CColorListBoxEx : public QListWidget {
 public:
  explicit CColorListBoxEx(QWidget* parent = nullptr);

  void AddColorItem(const QString& text, const QColor& color);
  void SetItemColor(int row, const QColor& color);
  QColor ItemColor(int row) const;
  CPopupColor* Well() const { return well_; }

  // The full colour dialog, opened on the row's colour; an invalid colour means cancelled.
  // Replaceable so that tests can answer it.
  std::function<QColor(const QColor& initial, QWidget* parent)> chooseMoreColors;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OpenWell();

  CPopupColor* well_;
};

}  // namespace tolvan
