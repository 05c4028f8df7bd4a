// The print loop on a recording device (pages, open page counts, failures), the page layout
// of the spectrum report, the report of real spectra (ei.msp, with their structures from
// ei.sdf) printed to a PDF file and read back with pdftotext, and the PDF file "Print Setup"
// chooses in place of a printer.

#include "tolvan/printing/print_job.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "common/canvas/recording_canvas.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/printing/report_print_job.h"
#include "tolvan/printing/substructure_report.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/testing/sd_test_structures.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

// A letter page at 100 pixels per inch on the recording canvas, with the calls counted.
class RecordingDevice : public PrintDevice {
 public:
  int PixelsPerInch() const override { return 100; }
  canvas::Size PaperSize() const override { return size; }
  std::string Destination() const override { return "the printer Recording"; }
  bool StartDoc(const std::string&) override {
    ++docsStarted;
    return startOk;
  }
  canvas::Canvas& Canvas() override { return canvas; }
  bool StartPage() override {
    ++pages;
    pageStarts.push_back(canvas.ops().size());
    return true;
  }
  bool EndPage() override { return pages < failAtPage || failAtPage == 0; }
  bool EndDoc() override {
    ++docsEnded;
    return true;
  }
  void AbortDoc() override { ++aborted; }

  canvas::Size size{850, 1100};
  RecordingCanvas canvas{true};
  bool startOk = true;
  int failAtPage = 0;
  int docsStarted = 0, docsEnded = 0, aborted = 0, pages = 0;
  std::vector<size_t> pageStarts;  // the index of each page's first drawing

  // The texts drawn on page `page` (from 1).
  std::vector<std::string> TextsOfPage(int page) const {
    const size_t end =
        static_cast<size_t>(page) < pageStarts.size() ? pageStarts[static_cast<size_t>(page)] : canvas.ops().size();
    std::vector<std::string> texts;
    for (size_t i = pageStarts[static_cast<size_t>(page - 1)]; i < end; ++i) {
      if (canvas.ops()[i].kind == RecordedOp::kText) texts.push_back(canvas.ops()[i].text);
    }
    return texts;
  }
};

class CountingJob : public PrintJob {
 public:
  void Begin(canvas::Canvas& c, PrintInfo& info) override {
    font = c.GetFont();
    rect = info.drawRect;
    if (lastPage >= 0) info.maxPage = lastPage;
  }
  void End(canvas::Canvas&, PrintInfo&) override { ++ended; }
  void PrintPage(canvas::Canvas&, PrintInfo& info) override {
    printed.push_back(info.currentPage);
    if (stopAfter > 0 && info.currentPage >= stopAfter) info.continuePrinting = false;
  }
  int lastPage = -1;  // -1: left open
  int stopAfter = 0;
  int ended = 0;
  std::vector<int> printed;
  canvas::FontSpec font;
  Rect rect;
};

class OneDevice : public PrinterProvider {
 public:
  explicit OneDevice(std::unique_ptr<RecordingDevice> device, bool cancel = false)
      : device_(std::move(device)), cancel_(cancel) {}
  std::unique_ptr<PrintDevice> DefaultPrinter() override { return std::move(device_); }
  std::unique_ptr<PrintDevice> ChoosePrinter(bool* cancelled) override {
    *cancelled = cancel_;
    if (cancel_) return nullptr;
    return std::move(device_);
  }

 private:
  std::unique_ptr<RecordingDevice> device_;
  bool cancel_;
};

// The program's status line, as the print loop tells it.
class StatusLine : public EngineUiHooks {
 public:
  StatusLine() { SetEngineUiHooks(this); }
  ~StatusLine() override { SetEngineUiHooks(nullptr); }
  void PumpPaintEvents() override {}
  void ShowStatusText(const std::string& utf8) override { texts.push_back(utf8); }
  intptr_t CreateProgressWindow(const std::string&, int, int, bool) override { return 0; }
  bool IsProgressCancelled(intptr_t) override { return false; }
  void SetProgressPosition(intptr_t, int) override {}
  void SetProgressLine3(intptr_t, const std::string&) override {}
  void PumpEditKeyEvents(intptr_t) override {}
  bool IsEditModified(intptr_t) override { return false; }
  std::string TakeEditText(intptr_t) override { return {}; }
  std::vector<std::string> texts;
};

// No default printer; the print dialog offers one (a PDF file where none is installed).
class DialogOnly : public PrinterProvider {
 public:
  std::unique_ptr<PrintDevice> DefaultPrinter() override { return nullptr; }
  std::unique_ptr<PrintDevice> ChoosePrinter(bool* cancelled) override {
    *cancelled = false;
    ++asked;
    return std::make_unique<RecordingDevice>();
  }
  int asked = 0;
};

TEST(PrintLoop, PagesFontAndMargins) {
  RecordingDevice device;
  CountingJob job;
  job.lastPage = 3;
  EXPECT_EQ(RunPrintLoop(job, device), PrintResult::kPrinted);
  EXPECT_EQ(job.printed, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(job.font.family, "Arial");
  EXPECT_EQ(job.font.pixelHeight, 13);                 // 9 points at 100 pixels per inch
  EXPECT_EQ(ArialPixelHeight(10, 600), 83);
  EXPECT_EQ(job.rect, (Rect{100, 100, 750, 1000}));  // one inch off every side
  EXPECT_EQ(job.ended, 1);
  EXPECT_EQ(device.docsEnded, 1);

  // Last page 0: no page, but the document is started and ended.
  RecordingDevice empty;
  CountingJob none;
  none.lastPage = 0;
  EXPECT_EQ(RunPrintLoop(none, empty), PrintResult::kPrinted);
  EXPECT_TRUE(none.printed.empty());
  EXPECT_EQ(empty.docsStarted, 1);
  EXPECT_EQ(empty.docsEnded, 1);

  // An open page count: the job stops the loop itself.
  RecordingDevice open;
  CountingJob stopping;
  stopping.stopAfter = 4;
  EXPECT_EQ(RunPrintLoop(stopping, open), PrintResult::kPrinted);
  EXPECT_EQ(stopping.printed.size(), 4u);
}

TEST(PrintLoop, FailuresAreReportedNotHidden) {
  {  // A page that cannot be ended: no further page, End still runs, the document aborted.
    RecordingDevice device;
    device.failAtPage = 2;
    CountingJob job;
    job.lastPage = 5;
    EXPECT_EQ(RunPrintLoop(job, device), PrintResult::kFailed);
    EXPECT_EQ(job.printed, (std::vector<int>{1, 2}));
    EXPECT_EQ(job.ended, 1);
    EXPECT_EQ(device.aborted, 1);
    EXPECT_EQ(device.docsEnded, 0);
  }
  {  // The document cannot be started.
    RecordingDevice device;
    device.startOk = false;
    CountingJob job;
    EXPECT_EQ(RunPrintLoop(job, device), PrintResult::kFailed);
    EXPECT_TRUE(job.printed.empty());
  }
  // No printer, a cancelled dialog.
  CountingJob job;
  job.lastPage = 1;
  OneDevice noPrinter(nullptr);
  EXPECT_EQ(RunPrintJob(job, true, noPrinter), PrintResult::kNoPrinter);
  EXPECT_EQ(RunPrintJob(job, false, noPrinter), PrintResult::kNoPrinter);
  OneDevice cancelling(std::make_unique<RecordingDevice>(), true);
  EXPECT_EQ(RunPrintJob(job, false, cancelling), PrintResult::kCancelled);
  EXPECT_TRUE(job.printed.empty());
  OneDevice printer(std::make_unique<RecordingDevice>());
  EXPECT_EQ(RunPrintJob(job, false, printer), PrintResult::kPrinted);
  EXPECT_EQ(job.printed, std::vector<int>{1});
}

TEST(PrintLoop, APrintTheUserAskedForIsToldNeverLeftSilent) {
  struct Case {
    const char* what;
    std::function<PrintResult(PrintJob&)> print;
    PrintResult result;
    std::vector<std::string> status;
    std::vector<unsigned> messages;
  };
  const Case cases[] = {
      {"printed", [](PrintJob& job) { OneDevice p(std::make_unique<RecordingDevice>()); return PrintAsked(job, p); },
       PrintResult::kPrinted, {"Printed to the printer Recording."}, {}},
      {"cancelled in the dialog",
       [](PrintJob& job) { OneDevice p(std::make_unique<RecordingDevice>(), true); return PrintAsked(job, p); },
       PrintResult::kCancelled, {}, {}},
      {"no printer at all", [](PrintJob& job) { OneDevice p(nullptr); return PrintAsked(job, p); },
       PrintResult::kNoPrinter, {}, {4420}},
      {"a page that cannot be ended",
       [](PrintJob& job) {
         auto device = std::make_unique<RecordingDevice>();
         device->failAtPage = 1;
         OneDevice p(std::move(device));
         return PrintAsked(job, p);
       },
       PrintResult::kFailed, {}, {4421}},
      {"the default printer asked for, none there: the dialog",
       [](PrintJob& job) {
         DialogOnly p;
         const PrintResult r = PrintOnDefaultAsked(job, p);
         EXPECT_EQ(p.asked, 1);
         return r;
       },
       PrintResult::kPrinted, {"Printed to the printer Recording."}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingMessageSink messages;
    ScopedMessageSink installed(messages);
    StatusLine status;
    CountingJob job;
    job.lastPage = 1;
    EXPECT_EQ(c.print(job), c.result);
    EXPECT_EQ(status.texts, c.status);
    std::vector<unsigned> ids;
    for (const MessageBoxRequest& m : messages.messages) ids.push_back(m.id);
    EXPECT_EQ(ids, c.messages);
  }
}

TEST(ReportLayout, PagesOfASpectrum) {
  // 900 pixels high, lines of 15: the text area loses two caption lines and the footer
  // (855 high, 57 lines); a plot takes a third (285) and a line more.
  const Rect D{0, 0, 600, 900};
  Rect area;
  EXPECT_EQ(ReportPageLayout(area, D, 15, 57, false, false), 1);
  EXPECT_EQ(area, (Rect{0, 30, 600, 885}));
  EXPECT_EQ(ReportPageLayout(area, D, 15, 58, false, false), 2);
  EXPECT_EQ(ReportPageLayout(area, D, 15, 40, true, false), 2);  // 855 - 285 - 15 = 555: 37 lines
  EXPECT_EQ(area.top, 30 + 285 + 15);
  EXPECT_EQ(ReportPageLayout(area, D, 15, 37, true, false), 1);
  EXPECT_EQ(ReportPageLayout(area, D, 15, 0, true, true), 1);
  // Following pages hold 59 lines (the footer keeps the bottom one).
  EXPECT_EQ(ReportPageLayout(area, D, 15, 57 + 59, false, false), 2);
  EXPECT_EQ(ReportPageLayout(area, D, 15, 57 + 60, false, false), 3);
  // A page too small for any line still counts one page.
  EXPECT_EQ(ReportPageLayout(area, Rect{0, 0, 600, 20}, 15, 10, false, false), 1);
}

ReportSpectrum Spectrum3(int mw, std::vector<SpectrumPeak> peaks) {
  Spectrum s;
  s.Name = "Compound " + std::to_string(mw);
  s.NominalMW = mw;
  s.Peaks = std::move(peaks);
  return ReportSpectrum{NewSpectrumCopy(s), "lib"};
}

TEST(SpectrumReport, ThreeShortSpectraThreePagesWithFooters) {
  std::vector<ReportSpectrum> spectra = {Spectrum3(78, {{51, 200}, {78, 999}}), Spectrum3(92, {{91, 999}}),
                                         Spectrum3(106, {{106, 999}})};
  ReportContent content;
  content.plot = false;
  // A hit's caption is its two-line summary, printed on the caption's two lines.
  CPrintReport job(content, ReportPlotProperties{}, ReportTextProperties{}, spectra,
                   {"first", "Hit 2 : Compound 92\nC7H8; MF: 912; RMF: 934; Lib: mainref; ID: 2."});
  RecordingDevice device;
  ASSERT_EQ(RunPrintLoop(job, device), PrintResult::kPrinted);
  EXPECT_EQ(device.pages, 3);
  const std::vector<std::string> texts = device.canvas.Texts();
  for (const char* footer : {"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), footer), texts.end()) << footer;
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "first"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Hit 2 : Compound 92"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "C7H8; MF: 912; RMF: 934; Lib: mainref; ID: 2."), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Name: Compound 106"), texts.end());
  EXPECT_EQ(job.peaksPerLine(), 5);  // nine pairs of 66 pixels fit across 650: five are used

  // Nothing to print: no page.
  CPrintReport nothing(content, ReportPlotProperties{}, ReportTextProperties{}, {}, {});
  RecordingDevice idle;
  EXPECT_EQ(RunPrintLoop(nothing, idle), PrintResult::kPrinted);
  EXPECT_EQ(idle.pages, 0);
}

TEST(SpectrumReport, EveryPageCarriesTextBesidesItsFooter) {
  // Below a plot, peak lists of every length from 1 to 400 peaks: the last page of each
  // spectrum holds some of its lines, never its footer alone.
  ReportContent content;
  content.structure = false;
  for (int count = 1; count <= 400; ++count) {
    std::vector<SpectrumPeak> peaks;
    for (int mz = 40; mz < 40 + count; ++mz) peaks.push_back({mz, 999 - (mz % 7) * 100});
    CPrintReport job(content, ReportPlotProperties{}, ReportTextProperties{}, {Spectrum3(300, peaks)}, {});
    RecordingDevice device;
    ASSERT_EQ(RunPrintLoop(job, device), PrintResult::kPrinted);
    for (int p = 1; p <= device.pages; ++p) {
      const std::vector<std::string> texts = device.TextsOfPage(p);
      const std::string footer = "Page " + std::to_string(p) + " of " + std::to_string(device.pages);
      ASSERT_NE(std::find(texts.begin(), texts.end(), footer), texts.end()) << footer;
      ASSERT_TRUE(
          std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t != footer && !t.empty(); }))
          << count << " peaks: page " << p << " holds only its footer";
    }
  }
}

TEST(SpectrumReport, ACaptionKeepsItsTwoLines) {
  // A name too long for the page is cut on its own line; the scores, library and ID below
  // it are printed whole.
  ReportContent content;
  content.plot = false;
  const std::string name(300, 'X');
  CPrintReport job(content, ReportPlotProperties{}, ReportTextProperties{}, {Spectrum3(92, {{91, 999}})},
                   {"Hit 3 : " + name + "\nC7H8; MF: 912; RMF: 934; Prob 41.5%; CAS: 108-88-3; Lib: mainref; ID: 3."});
  RecordingDevice device;
  ASSERT_EQ(RunPrintLoop(job, device), PrintResult::kPrinted);
  const std::vector<std::string> texts = device.TextsOfPage(1);
  EXPECT_NE(
      std::find(texts.begin(), texts.end(), "C7H8; MF: 912; RMF: 934; Prob 41.5%; CAS: 108-88-3; Lib: mainref; ID: 3."),
      texts.end());
  const auto cut =
      std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Hit 3 : XX", 0) == 0; });
  ASSERT_NE(cut, texts.end());
  EXPECT_EQ(cut->substr(cut->size() - 3), "...");
  EXPECT_LE(device.canvas.TextExtent(*cut).width, 650);
}

TEST(SpectrumReport, RetentionIndicesWhenAsked) {
  // The spectrum's own retention indices under their heading with "RI" on; nothing with it off.
  Spectrum s;
  s.Name = "Compound 128";
  s.NominalMW = 128;
  s.Peaks = {{128, 999}};
  s.RiValues = {SpectrumRiValue{1, 1180, 4, 12}, SpectrumRiValue{2, 1763, 0, 1}};
  const SpectrumRef spectrum = NewSpectrumCopy(s);
  std::vector<std::string> expected;
  GetRiTextLines(spectrum, expected);
  ASSERT_EQ(expected.size(), 2u);
  for (const bool ri : {true, false}) {
    ReportContent content;
    content.plot = false;
    content.retentionIndex = ri;
    CPrintReport job(content, ReportPlotProperties{}, ReportTextProperties{}, {ReportSpectrum{spectrum, "lib"}}, {});
    RecordingDevice device;
    ASSERT_EQ(RunPrintLoop(job, device), PrintResult::kPrinted);
    const std::vector<std::string> texts = device.canvas.Texts();
    for (const std::string& line : expected) {
      EXPECT_EQ(std::find(texts.begin(), texts.end(), line) != texts.end(), ri) << line;
    }
    EXPECT_EQ(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.rfind("Experimental RI", 0) == 0; }),
              ri);
  }
}

TEST(SpectrumReport, PeakPairsNeverRunOffThePage) {
  // A page two inches wide fits three pairs of 66 pixels: the peak table uses three, not five.
  std::vector<SpectrumPeak> peaks;
  for (int mz = 40; mz < 80; ++mz) peaks.push_back({mz, mz * 10});
  ReportContent content;
  content.plot = false;
  content.tenLargestPeaks = false;
  CPrintReport job(content, ReportPlotProperties{}, ReportTextProperties{}, {Spectrum3(80, peaks)}, {});
  RecordingDevice device;
  device.size = {400, 1100};
  ASSERT_EQ(RunPrintLoop(job, device), PrintResult::kPrinted);
  EXPECT_EQ(job.peaksPerLine(), 3);
  for (const RecordedOp& op : device.canvas.OpsOf(RecordedOp::kText)) EXPECT_LE(op.box.right, 300) << op.text;
}

TEST(SubstructureReport, SectionsAcrossPages) {
  const std::vector<std::string> present = {"1\t95\tPhenyl ring", "2\t80\tCarbonyl"};
  const std::vector<std::string> absent = {"3\t10\tNitro"};
  const std::vector<std::string> mw = {"1\t78\t90"};
  const std::vector<std::string> halogen = {"Cl=0, Br=0 Probability=99%"};
  {  // 60 lines: one page. Fields at the tab stops: "Number " and "Number Probability ".
    CPrintSubstructureIdent job("benzene", present, absent, mw, halogen);
    RecordingDevice page;
    ASSERT_EQ(RunPrintLoop(job, page), PrintResult::kPrinted);
    EXPECT_EQ(page.pages, 1);
    const std::vector<std::string> texts = page.canvas.Texts();
    for (const char* expected : {"** Substructure Report Page 1 **", "Search Pattern: benzene", "Structures present:",
                                 "Number Probability Short Name And Description", "Structures absent:", "Nitro",
                                 "MW(Nominal Mass)Information:", "Number MW    Probability",
                                 "Clorine and/or Bromine Information:", "Cl=0, Br=0 Probability=99%"}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
    for (const RecordedOp& op : page.canvas.OpsOf(RecordedOp::kText)) {
      if (op.text == "95") {
        EXPECT_EQ(op.box.left, 100 + 7 * 6);
      }
      if (op.text == "Phenyl ring") {
        EXPECT_EQ(op.box.left, 100 + 19 * 6);
      }
      if (op.text == "78") {
        EXPECT_EQ(op.box.left, 100 + 7 * 6);
      }
      if (op.text == "90") {
        EXPECT_EQ(op.box.left, 100 + 13 * 6);
      }
    }
    EXPECT_EQ(texts.back(), "Cl=0, Br=0 Probability=99%");
  }
  {  // Ten lines a page: the lists continue on further pages, every line printed once.
    CPrintSubstructureIdent job("benzene", present, absent, mw, halogen);
    RecordingDevice page;
    page.size = {850, 350};
    ASSERT_EQ(RunPrintLoop(job, page), PrintResult::kPrinted);
    EXPECT_GT(page.pages, 2);
    const std::vector<std::string> texts = page.canvas.Texts();
    for (const char* once : {"Phenyl ring", "Carbonyl", "Nitro", "Structures absent:", "Cl=0, Br=0 Probability=99%"}) {
      EXPECT_EQ(std::count(texts.begin(), texts.end(), once), 1) << once;
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "** Substructure Report Page " + std::to_string(page.pages) + " **"),
              texts.end());
  }
  {  // No chlorine/bromine lines: the report ends after their heading.
    const std::vector<std::string> none;
    CPrintSubstructureIdent job("benzene", none, none, none, none);
    RecordingDevice page;
    ASSERT_EQ(RunPrintLoop(job, page), PrintResult::kPrinted);
    EXPECT_EQ(page.pages, 1);
    EXPECT_EQ(page.canvas.Texts().back(), "Clorine and/or Bromine Information:");
  }
  {  // A page less than three lines high prints nothing and ends the print.
    CPrintSubstructureIdent job("benzene", present, absent, mw, halogen);
    RecordingDevice page;
    page.size = {850, 240};
    ASSERT_EQ(RunPrintLoop(job, page), PrintResult::kPrinted);
    EXPECT_EQ(page.pages, 1);
    EXPECT_TRUE(page.canvas.Texts().empty());
  }
}

TEST(SpectrumReport, RealSpectraPrintToPdf) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);

  const std::set<std::string> names = {"Sinapic acid", "NITROBENZENE", "BENZENE"};
  std::map<std::string, StructureRecord> structures;
  for (const SdTestStructure& s : ReadSdTestStructures(sdf)) {
    if (names.count(s.molecule.name) && s.record && !structures.count(s.molecule.name)) structures[s.molecule.name] = *s.record;
  }
  std::vector<ReportSpectrum> spectra;
  std::vector<std::string> captions;
  std::set<std::string> taken;
  for (Spectrum& s : ReadMspForTests(msp).spectra) {
    if (!names.count(s.Name) || taken.count(s.Name) || !structures.count(s.Name)) continue;
    taken.insert(s.Name);
    s.Structure = MoleculeRef::MakeStructure(structures[s.Name]);
    captions.push_back("Report of " + s.Name);
    spectra.push_back(ReportSpectrum{NewSpectrumCopy(s), "massbank-ei"});
  }
  ASSERT_EQ(spectra.size(), 3u);

  testing_support::TempDir dir;
  PdfPrinterProvider pdf(dir / "report.pdf");
  CPrintReport job(ReportContent{}, ReportPlotProperties{}, ReportTextProperties{}, spectra, captions,
                   {"SMILES License", "DB#"});
  ASSERT_EQ(RunPrintJob(job, false, pdf), PrintResult::kPrinted);
  const std::string text = PdfText(dir / "report.pdf");
  ASSERT_FALSE(text.empty()) << "pdftotext failed or is not installed (scripts/install-deps.sh installs it)";
  // Every page has its footer; plot, structure and text leave room for about fifteen lines on
  // a spectrum's first page, so the peak lists run onto further pages.
  const size_t first = text.find("Page 1 of ");
  ASSERT_NE(first, std::string::npos) << text;
  const int pages = std::atoi(text.c_str() + first + 10);
  EXPECT_GT(pages, 3);
  for (int p = 1; p <= pages; ++p) {
    const std::string footer = "Page " + std::to_string(p) + " of " + std::to_string(pages);
    EXPECT_NE(text.find(footer), std::string::npos) << footer;
  }
  for (const char* expected : {"Report of Sinapic acid",
                               "Report of NITROBENZENE", "Name: Sinapic acid", "CAS#: 530-59-6", "Synonyms:",
                               "10 largest peaks:", "m/z Values and Intensities"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

// One line of text on one page.
class OneLineJob : public PrintJob {
 public:
  explicit OneLineJob(std::string line) : line_(std::move(line)) {}
  void Begin(canvas::Canvas&, PrintInfo& info) override { info.maxPage = 1; }
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override { c.DrawText(info.drawRect.left, info.drawRect.top, line_); }

 private:
  std::string line_;
};

// The machine has no printer installed: reports printed without a dialog go beside the PDF
// file chosen in "Print Setup", each into a numbered file of its own, on the paper and in
// the orientation chosen there; the chosen file keeps what the user printed into it.
TEST(PrinterSetup, PdfFileTakesTheReportsWithoutAPrinter) {
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);
  testing_support::TempDir dir;
  PrinterSetup& setup = ProgramPrinterSetup();
  const PrinterSetup saved = setup;
  setup.pdfFile = (dir / "chosen.pdf").string();
  testing_support::WriteTextFile(dir / "chosen.pdf", "the user's own print");
  setup.paperName = "A4";
  setup.landscape = true;

  SystemPrinterProvider printers;
  {
    const std::unique_ptr<PrintDevice> device = printers.DefaultPrinter();
    ASSERT_NE(device, nullptr);
    const canvas::Size paper = device->PaperSize();
    const double ppi = device->PixelsPerInch();
    EXPECT_NEAR(paper.width / ppi, 11.69, 0.02);  // A4 across
    EXPECT_NEAR(paper.height / ppi, 8.27, 0.02);
  }
  for (const char* line : {"HENEICOSANOIC ACID TRIMETHYLSILYL ESTER", "SINAPIC ACID"}) {
    OneLineJob job(line);
    std::string destination;
    EXPECT_EQ(RunPrintJob(job, true, printers, &destination), PrintResult::kPrinted);
    EXPECT_NE(destination.find("chosen-"), std::string::npos) << destination;
  }
  EXPECT_EQ(platform::ReadWholeFile(dir / "chosen.pdf"), "the user's own print");
  EXPECT_NE(PdfText(dir / "chosen-1.pdf").find("HENEICOSANOIC ACID TRIMETHYLSILYL ESTER"), std::string::npos);
  EXPECT_NE(PdfText(dir / "chosen-2.pdf").find("SINAPIC ACID"), std::string::npos);
  setup = saved;
}

TEST(PrinterSetup, NumberedReportFileTakesTheFirstFreeNumberBesideTheChosenFile) {
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "taken-1.pdf", "x");
  testing_support::WriteTextFile(dir / "taken-2.pdf", "x");
  testing_support::WriteTextFile(dir / "gap-2.pdf", "x");
  std::filesystem::create_directory(dir / "folder-1.pdf");
  struct Case {
    const char* chosen;
    const char* expected;
  } const cases[] = {
      {"report.pdf", "report-1.pdf"},   {"taken.pdf", "taken-3.pdf"},   {"gap.pdf", "gap-1.pdf"},
      {"folder.pdf", "folder-2.pdf"},   {"no extension", "no extension-1"}, {"a.b.pdf", "a.b-1.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(NumberedReportFile(dir / c.chosen), dir / c.expected);
  }
}

}  // namespace
}  // namespace tolvan
