/*
 * Lays the content widget out below a top margin as high as the strip, so that the frame paints
 * the margin itself. Changes of text or activity store the value and ask for a repaint of the
 * strip; paintEvent then passes the strip's rectangle to the virtual DrawCaption. The Edit command
 * functions at the end work on a focused line edit, which IsEditControl must confirm before the
 * static_cast.
 */
#include "brenzik/shell/ui/caption_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "brenzik/widgets/lockable_splitter.h"

namespace brenzik {

ZCaptionView::ZCaptionView(QWidget* content, int stripHeight, QWidget* parent)
    : QFrame(parent), content_(content), stripHeight_(stripHeight) {
  auto* layout = new QVBoxLayout(this);
  // A negative height counts as no strip: the content then starts at the top edge.
  layout->setContentsMargins(0, std::max(stripHeight_, 0), 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content_);
  setMinimumSize(0, 0);
}

void ZCaptionView::SetCaptionText(const QString& text) {
  caption_ = text;
  if (isVisible()) update(0, 0, width(), stripHeight_ + 1);
}

void ZCaptionView::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (stripHeight_ > 0) update(0, 0, width(), stripHeight_ + 1);
}

void ZCaptionView::paintEvent(QPaintEvent*) {
  if (stripHeight_ < 1) return;
  QPainter painter(this);
  DrawCaption(painter, QRect(0, 0, width(), stripHeight_ + 1));
}

void ZCaptionView::DrawCaption(QPainter& painter, const QRect& rect) {
  if (rect.isEmpty()) return;
  const QPalette::ColorGroup group = active_ ? QPalette::Active : QPalette::Inactive;
  const QColor fill = active_ ? palette().color(group, QPalette::Highlight) : palette().color(QPalette::Mid);
  const QColor text = active_ ? palette().color(group, QPalette::HighlightedText) : palette().color(QPalette::Light);
  painter.setPen(Qt::black);
  painter.setBrush(fill);
  // A one-pixel pen draws the outline one pixel beyond the rectangle's size, so the size is cut by
  // one: a 100 by 21 strip is outlined at 0 to 99 and 0 to 20.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  QFont font;
  font.setBold(true);
  // QFont rejects pixel sizes below 1, which strips of one or two pixels would otherwise give.
  font.setPixelSize(std::max(stripHeight_ - 2, 1));
  font.setStyleHint(QFont::SansSerif);
  painter.setFont(font);
  painter.setPen(text);
  painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

void ZCaptionView::mousePressEvent(QMouseEvent* event) {
  emit activated(this);
  QFrame::mousePressEvent(event);
}

EditCommandState EditCommandsFor(const QWidget* focused) {
  EditCommandState state;
  if (!IsEditControl(focused)) return state;
  const auto* edit = static_cast<const QLineEdit*>(focused);
  state.undo = edit->isUndoAvailable();
  state.cut = edit->hasSelectedText();
  state.copy = edit->hasSelectedText();
  state.paste = !edit->isReadOnly() && !QApplication::clipboard()->text().isEmpty();
  return state;
}

void RunEditCommand(QWidget* focused, int command) {
  if (!IsEditControl(focused)) return;
  auto* edit = static_cast<QLineEdit*>(focused);
  switch (command) {
    case 0: edit->undo(); break;
    case 1: edit->cut(); break;
    case 2: edit->copy(); break;
    case 3: edit->paste(); break;
    default: break;
  }
}

}  // namespace brenzik
