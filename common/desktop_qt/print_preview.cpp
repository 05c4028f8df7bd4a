#include "common/desktop_qt/print_preview.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

namespace desktop {

namespace {

QPointer<QPrintPreviewDialog>& OpenPreview() {
  static QPointer<QPrintPreviewDialog> open;
  return open;
}

}  // namespace

bool ShowPrintPreview(QWidget* parent, QPrinter& printer, const PagePainter& paintPages) {
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Print Preview"));
  // Most of the screen, so a page is legible at the start.
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QSize room = screen->availableSize();
    dialog.resize(room.width() * 3 / 4, room.height() * 7 / 8);
  }
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [&paintPages](QPrinter* pages) { paintPages(*pages); });
  OpenPreview() = &dialog;
  // The dialog accepts only after its print button printed; closing it rejects.
  const bool printed = dialog.exec() == QDialog::Accepted;
  OpenPreview() = nullptr;
  return printed;
}

bool PrintPreviewShown() { return !OpenPreview().isNull(); }

void ClosePrintPreview() {
  if (QPrintPreviewDialog* open = OpenPreview()) open->reject();
}

}  // namespace desktop
