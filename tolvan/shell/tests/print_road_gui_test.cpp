// Printing from the real program (offscreen, real engine on a main library the library
// builder made from public SD records, with their structures), through the print dialog the
// user meets at print time, into a PDF file as on a machine without a printer: the hit report
// prints the hit's structure in its own band, a plot's "Print..." goes through the same
// dialog, Cancel prints nothing, every print says where it went, and the print preview draws
// a plot's lines as the printed page does.

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/shell/tests/road_fixture.h"
#include "tolvan/spectrum_dialogs/ui/print_report_dialog.h"
#include "tolvan/testing/first_records.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/print_preview_reader.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

// The top of the first word `word` on page `page` of a PDF, in inches from the paper's top;
// -1 when pdftotext does not find it.
double WordTopInches(const fs::path& pdf, int page, const QString& word) {
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                           QStringLiteral("-l"), QString::number(page),
                                           QString::fromStdString(pdf.string()), QStringLiteral("-")});
  if (!tool.waitForFinished(30000)) return -1;
  const QString html = QString::fromUtf8(tool.readAllStandardOutput());
  const QRegularExpression item(QStringLiteral("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>") +
                                QRegularExpression::escape(word) + QStringLiteral("</word>"));
  const QRegularExpressionMatch m = item.match(html);
  return m.hasMatch() ? m.captured(1).toDouble() / 72.0 : -1;
}

// The share of dark pixels of page `page` between `top` and `bottom` inches from the top.
double InkBetween(const fs::path& pdf, int page, double top, double bottom) {
  const fs::path png = pdf.parent_path() / "page";
  QProcess tool;
  tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                                          QString::number(page), QStringLiteral("-l"), QString::number(page),
                                          QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                          QString::fromStdString(pdf.string()), QString::fromStdString(png.string())});
  if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return -1;
  const QImage image(QString::fromStdString(png.string() + ".png"));
  if (image.isNull()) return -1;
  int dark = 0, all = 0;
  for (int y = static_cast<int>(top * 50); y < static_cast<int>(bottom * 50) && y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x, ++all) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return all == 0 ? -1 : static_cast<double>(dark) / all;
}

// The words of page `page` of a PDF as pdftotext -bbox finds them.
std::vector<QString> PageWords(const fs::path& pdf, int page) {
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"),
             {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
              QString::number(page), QString::fromStdString(pdf.string()), QStringLiteral("-")});
  if (!tool.waitForFinished(30000)) return {};
  const QString html = QString::fromUtf8(tool.readAllStandardOutput());
  static const QRegularExpression item(QStringLiteral("<word [^>]*>([^<]*)</word>"));
  std::vector<QString> words;
  for (auto it = item.globalMatch(html); it.hasNext();) words.push_back(it.next().captured(1));
  return words;
}

// The pages of a PDF, each as pdftotext lays it out.
std::vector<std::string> PdfPages(const fs::path& pdf) {
  std::vector<std::string> pages;
  const std::string text = PdfText(pdf);
  size_t at = 0;
  while (at < text.size()) {
    const size_t feed = text.find('\f', at);
    pages.push_back(text.substr(at, feed == std::string::npos ? std::string::npos : feed - at));
    if (feed == std::string::npos) break;
    at = feed + 1;
  }
  // pdftotext ends the last page with a form feed too.
  if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
  return pages;
}

// What a picture of a page holds of lines: its dark pixels, and the longest run of them down
// one column (a spectrum's tallest stick).
struct PageInk {
  int dark = 0;
  int longestColumn = 0;
};

PageInk InkOf(const QImage& page) {
  PageInk ink;
  for (int x = 0; x < page.width(); ++x) {
    int run = 0;
    for (int y = 0; y < page.height(); ++y) {
      const bool dark = qGray(page.pixel(x, y)) < 128;
      ink.dark += dark ? 1 : 0;
      run = dark ? run + 1 : 0;
      ink.longestColumn = std::max(ink.longestColumn, run);
    }
  }
  return ink;
}

// The white sheet of a print preview's picture, less a pixel all round (the gray around it
// and the sheet's shadow left out); empty when there is none.
QRect SheetOf(const QImage& preview) {
  QRect sheet;
  for (int y = 0; y < preview.height(); ++y) {
    for (int x = 0; x < preview.width(); ++x) {
      if (preview.pixel(x, y) == qRgb(255, 255, 255)) sheet |= QRect(x, y, 1, 1);
    }
  }
  return sheet.adjusted(1, 1, -1, -1);
}

// Page 1 of a PDF as poppler renders it, `size` pixels large; null when pdftoppm fails.
QImage RenderedPage(const fs::path& pdf, QSize size) {
  const fs::path png = pdf.parent_path() / "rendered";
  QProcess tool;
  tool.start(QStringLiteral("pdftoppm"),
             {QStringLiteral("-scale-to-x"), QString::number(size.width()), QStringLiteral("-scale-to-y"),
              QString::number(size.height()), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
              QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
              QString::fromStdString(pdf.string()), QString::fromStdString(png.string())});
  if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {};
  return QImage(QString::fromStdString(png.string() + ".png"));
}

class PrintRoad : public StructureLibraryRoad {
 protected:
  void SetUp() override {
    StructureLibraryRoad::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    PrintIntoPdf(pdf_);
  }

  // The next print dialog: what it offers is noted, and it is accepted or cancelled.
  void AnswerPrintDialog(bool accept) {
    WhenModal([this, accept](QWidget* modal) {
      auto* dialog = qobject_cast<QPrintDialog*>(modal);
      ASSERT_NE(dialog, nullptr) << "the print dialog comes at print time";
      ++printDialogs_;
      offeredFile_ = dialog->printer()->outputFormat() == QPrinter::PdfFormat
                         ? dialog->printer()->outputFileName().toStdString()
                         : std::string();
      accept ? dialog->accept() : dialog->reject();
    });
  }

  fs::path pdf_ = dir_ / "report.pdf";
  int printDialogs_ = 0;
  std::string offeredFile_;
};

TEST_F(PrintRoad, TheHitReportPrintsTheStructureThePaneShowsThroughThePrintDialog) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
  LibrarySearchFrame* frame = tolvan.Search();
  ASSERT_GT(frame->Document().hitList.rows, 0);
  ASSERT_EQ(frame->Document().hitSpectrum->Name, firstName_) << "the library spectrum finds itself first";
  ASSERT_FALSE(frame->Document().hitSpectrum->Structure.empty()) << "the hit pane shows a structure";

  WhenModal([this](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPrintReport*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (dialog->FirstBox()->isChecked()) dialog->FirstBox()->click();
    dialog->HitList()->clearSelection();
    dialog->HitList()->item(0)->setSelected(true);
    dialog->UnknownBox()->setChecked(false);
    dialog->PlotBox()->setChecked(true);
    dialog->StructureBox()->setChecked(true);
    AnswerPrintDialog(true);
    dialog->accept();
  });
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kPrintReport));
  EXPECT_EQ(printDialogs_, 1);
  EXPECT_EQ(offeredFile_, pdf_.string()) << "no printer here: the dialog offers the PDF file";
  ASSERT_TRUE(fs::exists(pdf_));
  EXPECT_EQ(tolvan.Main()->StatusText().toStdString(), "Printed to the file " + pdf_.string() + ".");
  EXPECT_TRUE(messages_.messages.empty());

  // Page 1: the caption, the plot's band, the structure's band, then the text. The text
  // starts below both bands (a page of 9 inches inside its margins: bands of 3 inches).
  const double nameTop = WordTopInches(pdf_, 1, QStringLiteral("Name:"));
  ASSERT_GT(nameTop, 0) << "pdftotext -bbox reads the report";
  EXPECT_GT(nameTop, 7.0) << "the text makes room for the structure";
  const double structureInk = InkBetween(pdf_, 1, 4.3, 6.9);
  EXPECT_GT(structureInk, 0.0008) << "the structure is drawn in its band (an empty band has none)";
  tolvan.Close();
}

// The report of the search spectrum and the first three hits with their peak lists: every
// page carries more than its footer, the search spectrum's page is headed with its name, a
// hit's caption is printed whole on its two lines, and each structure is drawn once.
TEST_F(PrintRoad, TheHitReportPagesHoldWhatTheyPromise) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
  const CHitsCB& hits = tolvan.Search()->Document().hitList;
  ASSERT_GE(hits.rows, 3);

  WhenModal([this](QWidget* modal) {
    auto* dialog = dynamic_cast<CDlgPrintReport*>(modal);
    ASSERT_NE(dialog, nullptr);
    // "First 3": the number typed is taken when the box becomes checked.
    if (!dialog->FirstBox()->isChecked()) dialog->FirstBox()->click();
    dialog->FirstNumberEdit()->setText(QStringLiteral("3"));
    dialog->FirstBox()->click();
    dialog->FirstBox()->click();
    for (QCheckBox* on :
         {dialog->UnknownBox(), dialog->CompoundInfoBox(), dialog->TenLargestBox(), dialog->MassIntensityBox(),
          dialog->SynonymsBox(), dialog->PlotBox(), dialog->StructureBox()}) {
      on->setChecked(true);
    }
    AnswerPrintDialog(true);
    dialog->accept();
  });
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kPrintReport));
  const std::vector<std::string> pages = PdfPages(pdf_);
  ASSERT_GE(pages.size(), 4u) << "pdftotext reads the report";
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string footer = "Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size());
    EXPECT_NE(pages[p].find(footer), std::string::npos) << footer;
    // "Page n of m" is four words.
    EXPECT_GT(PageWords(pdf_, static_cast<int>(p) + 1).size(), 4u) << "page " << p + 1 << " holds only its footer";
  }
  // The search spectrum's page: headed with its name and the in-library factor.
  const std::string head = "Unknown: Unknown 1; InLib=" + std::to_string(hits.inLibraryFactor);
  EXPECT_EQ(pages[0].find(head), pages[0].find_first_not_of(" \n")) << pages[0];
  // Each hit's caption whole: its name line, then its scores up to its library and ID.
  for (int n = 0; n < 3; ++n) {
    const std::string summary = hits.FormatHitSummary(n, tolvan.Search()->Document().services);
    const size_t feed = summary.find('\n');
    ASSERT_NE(feed, std::string::npos);
    const std::string nameLine = summary.substr(0, feed);
    const std::string scoreLine = summary.substr(feed + 1);
    const auto page = std::find_if(pages.begin(), pages.end(),
                                   [&](const std::string& text) { return text.find(nameLine) != std::string::npos; });
    ASSERT_NE(page, pages.end()) << nameLine;
    EXPECT_NE(page->find(scoreLine), std::string::npos) << scoreLine << "\n" << *page;
  }
  // Hit 1 is the unknown's own compound: its structure's oxygen atoms drawn once, in the
  // structure's band, not a second time inside the plot.
  ASSERT_EQ(hits.FormatHitSummary(0, tolvan.Search()->Document().services).find("Hit 1 : " + firstName_), 0u);
  size_t hitPage = 0;
  while (hitPage < pages.size() && pages[hitPage].find("Hit 1 : ") == std::string::npos) ++hitPage;
  ASSERT_LT(hitPage, pages.size());
  const std::vector<QString> words = PageWords(pdf_, static_cast<int>(hitPage) + 1);
  const auto atoms = std::count_if(words.begin(), words.end(), [](const QString& word) {
    return word.startsWith(QLatin1Char('O')) && word.size() <= 2;
  });
  EXPECT_EQ(atoms, 2) << "1-nitropyrene's two oxygens, once";
  tolvan.Close();
}

TEST_F(PrintRoad, APlotPrintsThroughThePrintDialogAndCancelPrintsNothing) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
  CSpectPlotView* plot = tolvan.Search()->UnknownSplitter()->Plot();
  AnswerPrintDialog(false);
  EXPECT_EQ(plot->Print(), PrintResult::kCancelled);
  EXPECT_FALSE(fs::exists(pdf_));
  EXPECT_TRUE(messages_.messages.empty()) << "a cancel is the user's own choice";
  AnswerPrintDialog(true);
  EXPECT_EQ(plot->Print(), PrintResult::kPrinted);
  EXPECT_EQ(printDialogs_, 2);
  ASSERT_TRUE(fs::exists(pdf_));
  EXPECT_NE(PdfText(pdf_).find("Unknown 1"), std::string::npos) << "the plot's caption";
  EXPECT_EQ(tolvan.Main()->StatusText().toStdString(), "Printed to the file " + pdf_.string() + ".");
  tolvan.Close();
}

// Print Preview shows a plot's page as it prints: the hit's sticks and its structure's bonds
// black and whole, as the printed page renders them, not as faint gray traces.
TEST_F(PrintRoad, ThePreviewShowsAPlotsLinesAsThePrintedPageDoes) {
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  ASSERT_NO_FATAL_FAILURE(OpenAndSearchFromMenu(tolvan, unknown_, 1));
  CSpectPlotView* plot = tolvan.Search()->HitSplitter()->Plot();
  ASSERT_FALSE(plot->Spectrum()->Structure.empty()) << "the hit's plot shows its structure";
  const fs::path printed = dir_ / "previewed.pdf";
  const Previewed seen = ReadPreview([plot] { plot->PrintPreview(); }, printed);
  ASSERT_EQ(seen.pages, 1);
  ASSERT_EQ(PdfPageCount(seen.text), 1);
  const QRect sheet = SheetOf(seen.shown);
  ASSERT_GT(sheet.height(), 200) << "the preview shows the page";
  const QImage page = RenderedPage(printed, sheet.size());
  ASSERT_FALSE(page.isNull()) << "pdftoppm renders the printed page";
  const PageInk previewInk = InkOf(seen.shown.copy(sheet));
  const PageInk printedInk = InkOf(page);
  ASSERT_GT(printedInk.longestColumn, sheet.height() / 5) << "the tallest stick of the printed page";
  EXPECT_GE(previewInk.longestColumn, printedInk.longestColumn * 9 / 10) << "the tallest stick, whole";
  EXPECT_GE(previewInk.dark, printedInk.dark * 8 / 10) << "every line drawn";
  EXPECT_LE(previewInk.dark, printedInk.dark * 3) << "no line thicker than a few pixels";
  tolvan.Close();
}

// Searches that print their report without a dialog (the "Printing" option of automatic
// searches, and Print Auto Report) never write into the file the user printed to: each
// report takes a numbered file of its own beside it.
TEST_F(PrintRoad, AutomaticReportsLeaveTheUsersFileAndEachOtherIntact) {
  const fs::path more = dir_ / "more.msp";
  const RecordsHead five = FirstMspRecords(*testing_support::MassbankFile("ei.msp"), 5);
  testing_support::WriteTextFile(more, five.text);
  platform::Profile(Ini()).WriteString("Search Options", "Automatic", "1");
  platform::Profile(Ini()).WriteString("Search Options", "Printing", "1");
  RunningTolvan tolvan(program_, instances_, messages_);
  ASSERT_TRUE(tolvan.app.InitInstance(std::vector<std::string>{}));
  const auto numbered = [this](int n) { return dir_ / ("report-" + std::to_string(n) + ".pdf"); };

  // The import searches its spectrum at once and prints the report, before the user prints.
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(unknown_.string()), 1);
  ASSERT_TRUE(fs::exists(numbered(1)));
  EXPECT_FALSE(fs::exists(pdf_)) << "the report went to a file of its own";

  // The user prints the plot into the file the dialog offers.
  AnswerPrintDialog(true);
  ASSERT_EQ(tolvan.Search()->UnknownSplitter()->Plot()->Print(), PrintResult::kPrinted);
  const std::optional<std::string> printed = platform::ReadWholeFile(pdf_);
  ASSERT_TRUE(printed.has_value());

  // Five more searched and reported, and one report asked for from the menu.
  ImportAllWhenAsked();
  ASSERT_EQ(tolvan.automation.ImportSpectrumFile(more.string()), 5);
  ASSERT_TRUE(tolvan.Main()->RunCommand(libsearch::kPrintAutoReport));
  EXPECT_EQ(tolvan.Main()->StatusText().toStdString(), "Printed to the file " + numbered(7).string() + ".");

  EXPECT_EQ(platform::ReadWholeFile(pdf_), printed) << "the user's print is untouched";
  EXPECT_NE(PdfText(pdf_).find("Unknown 1"), std::string::npos);
  std::vector<std::string> unknowns{"Unknown 1"};
  unknowns.insert(unknowns.end(), five.names.begin(), five.names.end());
  unknowns.push_back(five.names.back());  // the menu's report: the last search's
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(numbered(n).string());
    const std::string text = PdfText(numbered(n));
    EXPECT_NE(text.find("** Search Report Page 1 of"), std::string::npos) << text;
    EXPECT_NE(text.find("Unknown: " + unknowns[static_cast<size_t>(n - 1)]), std::string::npos) << text;
  }
  EXPECT_FALSE(fs::exists(numbered(8)));
  EXPECT_TRUE(messages_.messages.empty());
  tolvan.Close();
}

}  // namespace

}  // namespace tolvan
