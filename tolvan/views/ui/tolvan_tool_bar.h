#pragma once
// The toolbar of the search windows and the Librarian: buttons with the suite's pictures
// (their captions as tooltips), and real controls (a drop-down list, the Names window's name
// edit and its "Clear Text" button), all in the toolbar's own small bold font.

#include <string_view>

#include <QFont>
#include <QString>
#include <QToolBar>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tolvan {

inline constexpr int kNameEditCommand = 32839;
inline constexpr int kClearTextCommand = 32955;

class CTolvanToolBar : public QToolBar {
 public:
  explicit CTolvanToolBar(QWidget* parent = nullptr);

  // A button showing the suite's drawing `drawing` (the desktop theme's `themeIcon` for a
  // standard action), its caption as tooltip; a button without a picture shows its caption.
  QAction* AddButton(const QString& caption, std::string_view drawing, std::string_view themeIcon = {});

  // Places `combo` at item `index` in a gap of `width` pixels; its list opens `width` + 50 wide.
  bool AddComboBox(int id, QComboBox* combo, int index, int width);
  // The upper-casing name edit of the incremental name search, 200 pixels wide, first item.
  bool AddNameEdit(QLineEdit* edit);
  // A push button as wide as its caption plus 16 pixels, third item.
  bool AddTextButton(QPushButton* button, const QString& caption);

  const QFont& ControlFont() const { return font_; }

 private:
  QAction* ReplaceItem(int index, QWidget* control, int id);

  QFont font_;
};

}  // namespace tolvan
