#pragma once
// Reads the print preview a test opens: how many pages it shows, its picture, and what its
// own Print button writes, so that a test can hold the preview to the pages Print produces.

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "tolvan/testing/modal_answer.h"
#include "tolvan/testing/pdf_text.h"

namespace tolvan {

struct Previewed {
  int pages = -1;    // -1: no preview opened
  std::string text;  // of the PDF the preview's Print button wrote
  QImage shown;      // the preview's picture as it opened, its first page in full
};

// Calls `open`, which must open the print preview; the preview's pages are counted, then its
// Print button prints them into `pdf`, chosen in the print dialog it opens, which closes the
// preview. A modal that is not the one expected is closed, so that `open` returns.
inline Previewed ReadPreview(const std::function<void()>& open, const std::filesystem::path& pdf) {
  Previewed seen;
  WhenModal([&seen, pdf](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
    if (dialog == nullptr) {
      ADD_FAILURE() << "the print preview opens, not " << modal->metaObject()->className();
      modal->close();
      return;
    }
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    QAction* print = nullptr;
    for (QAction* action : dialog->findChildren<QAction*>()) {
      if (action->text() == QStringLiteral("Print")) print = action;
    }
    if (preview == nullptr || print == nullptr) {
      ADD_FAILURE() << "the preview shows its pages and has a Print button";
      dialog->reject();
      return;
    }
    preview->updatePreview();
    seen.pages = preview->pageCount();
    preview->fitInView();
    QCoreApplication::processEvents();
    seen.shown = preview->grab().toImage();
    std::error_code ignored;
    std::filesystem::remove(pdf, ignored);
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(QString::fromStdString(pdf.string()));
    WhenModal([](QWidget* asked) {
      if (qobject_cast<QPrintDialog*>(asked) == nullptr) {
        ADD_FAILURE() << "the preview's Print asks through the print dialog, not " << asked->metaObject()->className();
        asked->close();
        return;
      }
      static_cast<QPrintDialog*>(asked)->accept();
    });
    print->trigger();
    seen.text = PdfText(pdf);
    // A print closes the preview; otherwise it is closed here.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the preview's Print printed and closed the preview";
      dialog->reject();
    }
  });
  open();
  if (seen.pages < 0) ADD_FAILURE() << "no print preview opened";
  return seen;
}

}  // namespace tolvan
