/*
 * Return and Enter are accepted before onEnter runs, other keys and focus changes go through
 * QLineEdit, and unset callbacks are skipped.
 */
#include "tolvan/options_sheet/ui/edit_cr.h"

#include <QKeyEvent>

namespace tolvan {

void CEditCR::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();
  if (onEnter) onEnter();
}

void CEditCR::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (onFocus) onFocus();
}

}  // namespace tolvan
