#pragma once
// Reads the print preview a test opens: how many pages it shows, and what its own print button
// writes, so that a test can hold the preview to the pages Print produces.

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
  int pages = -1;
  std::string text;  // of the PDF the preview's print button wrote
};

// Calls `open`, which must open the print preview; the preview's pages are counted, printed
// from it into `pdf` and the preview is closed.
inline Previewed ReadPreview(const std::function<void()>& open, const std::filesystem::path& pdf) {
  Previewed seen;
  WhenModal([&seen, pdf](QWidget* modal) {
    auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
    ASSERT_NE(dialog, nullptr) << "the print preview opens";
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    preview->updatePreview();
    seen.pages = preview->pageCount();
    std::error_code ignored;
    std::filesystem::remove(pdf, ignored);
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(QString::fromStdString(pdf.string()));
    preview->print();
    seen.text = PdfText(pdf);
    dialog->reject();
  });
  open();
  return seen;
}

}  // namespace tolvan
