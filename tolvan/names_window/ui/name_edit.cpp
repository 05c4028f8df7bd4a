#include "tolvan/names_window/ui/name_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QWheelEvent>

#include "platform/codepage.h"
#include "tolvan/names_window/names_document.h"

namespace tolvan {

namespace {

bool IsListKey(int key) {
  return key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

CIncrEdit::CIncrEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(kNameEditLimit);
  setContextMenuPolicy(Qt::NoContextMenu);
}

bool CIncrEdit::AcceptsCharacter(QChar c) const { return c.isLetter() || (!alpha_ && c.isDigit()); }

void CIncrEdit::PasteFiltered() {
  const QString text = QApplication::clipboard()->text();
  if (text.isEmpty()) return;
  const std::string filtered = FilterPastedName(platform::Utf8ToCp1252Lossy(text.toStdString()), alpha_);
  insert(QString::fromLatin1(filtered.c_str()));
  setModified(true);
}

void CIncrEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (IsListKey(key)) {
    if (listKeyPressed) listKeyPressed(key);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteFiltered();
    return;
  }
  // Control characters but backspace are dropped: Ctrl+C, Ctrl+X and the like do nothing.
  if ((event->modifiers() & Qt::ControlModifier) != 0 && key >= Qt::Key_A && key <= Qt::Key_Z) return;
  const QString text = event->text();
  if (key == Qt::Key_Backspace || key == Qt::Key_Delete || text.isEmpty()) {
    QLineEdit::keyPressEvent(event);  // editing and caret keys
    return;
  }
  // A typed character: only letters (and digits) reach the text; control characters but
  // backspace (so Ctrl+C and Ctrl+X too) are dropped.
  for (const QChar c : text) {
    if (!AcceptsCharacter(c)) return;
  }
  // Typed as capitals: an edit whose validator had to change the text would forget that it
  // was modified, and the timer would not fetch.
  QKeyEvent upper(event->type(), key, event->modifiers(), text.toUpper(), event->isAutoRepeat(),
                  static_cast<quint16>(event->count()));
  QLineEdit::keyPressEvent(&upper);
}

void CIncrEdit::keyReleaseEvent(QKeyEvent* event) {
  if (IsListKey(event->key()) && !event->isAutoRepeat() && listKeyReleased) listKeyReleased(event->key());
  QLineEdit::keyReleaseEvent(event);
}

void CIncrEdit::wheelEvent(QWheelEvent* event) {
  if (!wheelTurned) {
    QLineEdit::wheelEvent(event);
    return;
  }
  if (event->angleDelta().y() != 0) wheelTurned(event->angleDelta().y());
  event->accept();
}

}  // namespace tolvan
