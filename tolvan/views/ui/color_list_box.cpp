/*
 * Shows a list of coloured rows and lets the user change a row's colour through a popup well. The
 * list owns one well and reuses it for all rows: OpenWell places it over the current row, and the
 * well reports back through two callbacks that the list sets in its constructor. Those callbacks
 * look up the current row when they run, so the well itself knows nothing of rows.
 */
#include "tolvan/views/ui/color_list_box.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tolvan {

namespace {

// The well's colours: the usual 40 of a colour picker, eight a row.
constexpr QRgb kWellColors[] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
    0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
    0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x999999,
    0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
    0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
};
constexpr int kWellColumns = 8;

QIcon Swatch(const QColor& color, QSize size) {
  QPixmap pixmap(size);
  pixmap.fill(color);
  return QIcon(pixmap);
}

}  // namespace

CPopupColor::CPopupColor(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  int at = 0;
  // Cells fill row by row: the tenth colour has index 9 and lands in row 1, column 1, counting
  // from 0.
  for (QRgb rgb : kWellColors) {
    const QColor color(rgb);
    auto* cell = new QToolButton;
    cell->setObjectName("wellColor");
    cell->setAutoRaise(true);
    cell->setIcon(Swatch(color, QSize(14, 14)));
    cell->setToolTip(color.name());
    connect(cell, &QToolButton::clicked, this, [this, color] {
      // Closing comes before the callback, so hideEvent has already handed the focus back when the
      // owner hears of the colour.
      current_ = color;
      close();
      if (onChosen) onChosen(color);
    });
    grid->addWidget(cell, at / kWellColumns, at % kWellColumns);
    ++at;
  }
  layout->addLayout(grid);
  auto* more = new QPushButton("More Colors...");
  connect(more, &QPushButton::clicked, this, [this] {
    // The well has to be gone before the callback opens a modal dialog, as an open popup holds on
    // to mouse and keyboard input.
    close();
    if (onMoreColors) onMoreColors();
  });
  layout->addWidget(more);
}

CPopupColor::~CPopupColor() = default;

void CPopupColor::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  // Runs however the well is closed, also by a click outside it. The QPointer turns null if the
  // widget has been deleted meanwhile.
  if (refocus_) refocus_->setFocus(Qt::PopupFocusReason);
}

void CPopupColor::Popup(const QRect& rect, const QColor& current, QWidget* refocus) {
  current_ = current;
  refocus_ = refocus;
  adjustSize();
  move(rect.topLeft());
  show();
  activateWindow();
}

CColorListBoxEx::CColorListBoxEx(QWidget* parent) : QListWidget(parent), well_(new CPopupColor(this)) {
  setObjectName("colorList");
  chooseMoreColors = [](const QColor& initial, QWidget* owner) { return QColorDialog::getColor(initial, owner); };
  connect(this, &QListWidget::itemDoubleClicked, this, &CColorListBoxEx::OpenWell);
  // Without a current row this passes -1, which SetItemColor ignores.
  well_->onChosen = [this](const QColor& color) { SetItemColor(currentRow(), color); };
  well_->onMoreColors = [this] {
    const int row = currentRow();
    if (row < 0) return;
    const QColor chosen = chooseMoreColors(ItemColor(row), this);
    if (chosen.isValid()) SetItemColor(row, chosen);
  };
}

void CColorListBoxEx::AddColorItem(const QString& text, const QColor& color) {
  addItem(text);
  // Relies on the list being unsorted, so that the new item is the last row.
  SetItemColor(count() - 1, color);
}

void CColorListBoxEx::SetItemColor(int row, const QColor& color) {
  QListWidgetItem* row_item = item(row);
  if (row_item == nullptr) return;
  // The colour kept under UserRole is what ItemColor reads back; the icon is only its picture.
  row_item->setData(Qt::UserRole, color);
  row_item->setIcon(Swatch(color, QSize(24, 14)));
}

QColor CColorListBoxEx::ItemColor(int row) const {
  const QListWidgetItem* row_item = item(row);
  return row_item == nullptr ? QColor() : row_item->data(Qt::UserRole).value<QColor>();
}

void CColorListBoxEx::OpenWell() {
  const int row = currentRow();
  if (row < 0 || selectedItems().isEmpty()) return;
  const QRect rect = visualItemRect(item(row));
  // visualItemRect answers in viewport coordinates, so the mapping has to start from the viewport
  // and not from the list with its frame.
  well_->Popup(QRect(viewport()->mapToGlobal(rect.topLeft()), rect.size()), ItemColor(row), this);
}

void CColorListBoxEx::keyReleaseEvent(QKeyEvent* event) {
  // A held key sends repeated releases; only the real one opens the well.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
    OpenWell();
    return;
  }
  QListWidget::keyReleaseEvent(event);
}

// Plain focus handling: the row keeps its look whether or not the list has the focus.
void CColorListBoxEx::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }
void CColorListBoxEx::focusOutEvent(QFocusEvent* event) { QWidget::focusOutEvent(event); }

}  // namespace tolvan
