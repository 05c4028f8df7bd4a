// Printing a hit list: a real library search on the engine (a user library of public EI
// spectra), its "Print Report" and its automatic search report printed to PDF files and read
// back with pdftotext; the automatic report's page arithmetic on a recording page; no printer.

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdio>

#include "common/canvas/recording_canvas.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/engine_client/engine_record_holder.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/engine_client/engine_file_commands.h"
#include "tolvan/engine_client/search_result.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/testing/pdf_text.h"
#include "tolvan/search_windows/engine_hit_list_services.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/search_windows/tests/fake_hit_services.h"
#include "tolvan/testing/engine_test_library.h"

namespace tolvan {
namespace {

constexpr size_t kPrintedLibrarySize = 60;
constexpr size_t kQueryRecord = 17;

class NoPrinter : public PrinterProvider {
 public:
  std::unique_ptr<PrintDevice> DefaultPrinter() override { return nullptr; }
  std::unique_ptr<PrintDevice> ChoosePrinter(bool* cancelled) override {
    *cancelled = false;
    return nullptr;
  }
};

// A letter page at 100 pixels per inch on the recording canvas: 13-pixel font, lines of 15,
// a drawing rectangle 900 high (60 lines).
class RecordingPage : public PrintDevice {
 public:
  int PixelsPerInch() const override { return 100; }
  canvas::Size PaperSize() const override { return size; }
  bool StartDoc(const std::string&) override { return true; }
  canvas::Canvas& Canvas() override { return canvas; }
  bool StartPage() override {
    ++pages;
    return true;
  }
  bool EndPage() override { return true; }
  bool EndDoc() override { return true; }
  void AbortDoc() override {}
  canvas::Size size{850, 1100};
  canvas::RecordingCanvas canvas{true};
  int pages = 0;
};

class HitListPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_MASSBANK_SPECTRA();
    request = MakeEngineRequest();
    SetRequestText(*request, "8192");
    ASSERT_EQ(CallEngine(*request, ENGINE_OPEN), 0);
    opened = true;
    const std::filesystem::path folder = dir / "userlib";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(CreateAndRegisterUserLibrary(*request, folder, dir.path()));
    for (size_t i = 0; i < kPrintedLibrarySize; ++i) {
      EngineRecordHolder record(kStringListBufferSize);
      ASSERT_EQ(SpectrumToEngineRecord(Ei(i), record.record()), kSpectrumRecordOk);
      ClearEngineRequest(*request);
      ASSERT_TRUE(EngineAddSpectrum(*request, 0, kSelectionKindUser, record.record(), 3)) << i;
    }
    ClearEngineRequest(*request);
    libraries.AddLibrary(folder.string(), "userlib", kLibraryKindUser);
    libraries.record(0).SetPosition(kSearchLibrarySpectrum, 1);

    // The search itself, on the engine.
    query = NewSpectrumCopy(Ei(kQueryRecord));
    LibrarySearchSetup setup;
    setup.libraries = {{0, kSelectionKindUser}};
    setup.options = &options;
    setup.ri = &ri;
    setup.constraints = &constraints;
    result = RunSpectrumSearch(setup, &query, 0, 0, 0);
    ASSERT_NE(result, nullptr);
    ASSERT_GE(result->hits.size(), 5u);
    services = std::make_unique<EngineHitListServices>(libraries, ri, dir.path());
    list.SetFromSearchResult(*result, *services);
    ASSERT_GE(list.visibleHits, 5);
  }
  void TearDown() override {
    if (result) DestroySearchResult(*result);
    if (!opened) return;
    ClearEngineRequest(*request);
    CallEngine(*request, ENGINE_CLOSE);
  }

  testing_support::TempDir dir;
  EngineRequestPtr request;
  bool opened = false;
  LibraryList libraries;
  SearchOptions options;
  RiSearchOptions ri;
  SearchConstraints constraints;
  SpectrumRef query;
  std::unique_ptr<SearchResult> result;
  std::unique_ptr<EngineHitListServices> services;
  CHitsCB list{kSearchLibrarySpectrum};
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
};

TEST_F(HitListPrinting, ReportAndAutomaticReportPrintToPdf) {
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);
  const std::string name = Ei(kQueryRecord).Name;

  // "Print Report" of the first two hits and the unknown.
  std::vector<std::string> offered;
  const ReportHitChooser choose = [&](const std::vector<std::string>& names, std::vector<int>& chosen,
                                      bool& includeUnknown) {
    offered = names;
    chosen = {0, 1};
    includeUnknown = true;
    return true;
  };
  PdfPrinterProvider reportPdf(dir / "report.pdf");
  PrintResult printed = PrintResult::kFailed;
  ASSERT_TRUE(list.PrintReport(HitReportSettings{}, choose, *services, reportPdf, &printed));
  EXPECT_EQ(printed, PrintResult::kPrinted);
  EXPECT_EQ(offered.size(), static_cast<size_t>(list.visibleHits));
  const std::string report = PdfText(dir / "report.pdf");
  ASSERT_FALSE(report.empty()) << "pdftotext failed or is not installed (scripts/install-deps.sh installs it)";
  for (const std::string& expected :
       {"Unknown: " + name + "; InLib=" + std::to_string(list.inLibraryFactor), std::string("Hit 1 : "),
        std::string("Hit 2 : "), "Name: " + name, std::string("Page 1 of "), std::string("DB: userlib")}) {
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  }

  // The automatic report: the unknown and four hits, three entries a page with plots.
  list.libraryOptions.hitsToPrint = 4;
  list.libraryOptions.printSpectra = true;
  PdfPrinterProvider autoPdf(dir / "auto.pdf");
  ASSERT_EQ(list.PrintAutoReport(*services, autoPdf), PrintResult::kPrinted);
  const std::string autoReport = PdfText(dir / "auto.pdf");
  for (const std::string& expected :
       {std::string("** Search Report Page 1 of 2 **"), std::string("** Search Report Page 2 of 2 **"),
        "Unknown: " + name, std::string("Compound in Library Factor = "), std::string("Hit 1 : "),
        std::string("Hit 4 : ")}) {
    EXPECT_NE(autoReport.find(expected), std::string::npos) << expected << "\n" << autoReport;
  }
  EXPECT_EQ(autoReport.find("Hit 5 : "), std::string::npos);

  // A list whose search covered a library deleted since prints no in-library factor.
  list.librariesGone = {"zlib"};
  PdfPrinterProvider staleReportPdf(dir / "stale-report.pdf");
  ASSERT_TRUE(list.PrintReport(HitReportSettings{}, choose, *services, staleReportPdf, &printed));
  const std::string staleReport = PdfText(dir / "stale-report.pdf");
  EXPECT_NE(staleReport.find("Unknown: " + name), std::string::npos) << staleReport;
  EXPECT_EQ(staleReport.find("InLib"), std::string::npos) << staleReport;
  PdfPrinterProvider staleAutoPdf(dir / "stale-auto.pdf");
  ASSERT_EQ(list.PrintAutoReport(*services, staleAutoPdf), PrintResult::kPrinted);
  const std::string staleAuto = PdfText(dir / "stale-auto.pdf");
  EXPECT_NE(staleAuto.find("Unknown: " + name), std::string::npos) << staleAuto;
  EXPECT_EQ(staleAuto.find("Compound in Library Factor"), std::string::npos) << staleAuto;
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(HitListPrinting, AutomaticReportPages) {
  // Without plots a page of 60 lines holds 19 entries of three lines.
  list.libraryOptions.printSpectra = false;
  list.libraryOptions.hitsToPrint = 1000;  // all visible hits
  CPrintAutoReport job(list, list.libraryOptions, *services);
  RecordingPage page;
  ASSERT_EQ(RunPrintLoop(job, page), PrintResult::kPrinted);
  EXPECT_EQ(job.entriesPerPage(), 19);
  EXPECT_EQ(page.pages, (list.visibleHits + 1 + 18) / 19);
  const std::vector<std::string> texts = page.canvas.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "** Search Report Page 1 of " + std::to_string(page.pages) + " **"),
            texts.end());

  // Hits to print 0: the unknown alone on one page.
  list.libraryOptions.hitsToPrint = 0;
  CPrintAutoReport unknownOnly(list, list.libraryOptions, *services);
  RecordingPage one;
  RunPrintLoop(unknownOnly, one);
  EXPECT_EQ(one.pages, 1);

  // On a page two inches wide every entry's lines stay inside the margins, cut with "...".
  list.libraryOptions.hitsToPrint = 3;
  CPrintAutoReport narrow(list, list.libraryOptions, *services);
  RecordingPage strip;
  strip.size = {400, 1100};
  ASSERT_EQ(RunPrintLoop(narrow, strip), PrintResult::kPrinted);
  int cut = 0;
  for (const canvas::RecordedOp& op : strip.canvas.OpsOf(canvas::RecordedOp::kText)) {
    EXPECT_LE(op.box.right, 300) << op.text;
    cut += op.text.size() > 3 && op.text.compare(op.text.size() - 3, 3, "...") == 0 ? 1 : 0;
  }
  EXPECT_GT(cut, 0) << "the hits' score lines are longer than two inches";

  // A page too small for one entry of three lines still prints, one entry a page.
  CPrintAutoReport tiny(list, list.libraryOptions, *services);
  RecordingPage small;
  small.size = {850, 260};  // 60 pixels: four lines
  ASSERT_EQ(RunPrintLoop(tiny, small), PrintResult::kPrinted);
  EXPECT_EQ(tiny.entriesPerPage(), 1);
}

TEST_F(HitListPrinting, WithoutPrinterTheUserIsTold) {
  NoPrinter none;
  const ReportHitChooser choose = [](const std::vector<std::string>&, std::vector<int>& chosen, bool&) {
    chosen = {0};
    return true;
  };
  PrintResult printed = PrintResult::kPrinted;
  EXPECT_TRUE(list.PrintReport(HitReportSettings{}, choose, *services, none, &printed));
  EXPECT_EQ(printed, PrintResult::kNoPrinter);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_NE(sink.messages[0].text.find("No printer is installed"), std::string::npos);

  // The automatic report after a search stays silent.
  sink.messages.clear();
  EXPECT_EQ(list.PrintAutoReport(*services, none), PrintResult::kNoPrinter);
  EXPECT_TRUE(sink.messages.empty());

  // A cancelled dialog prints nothing and says nothing.
  const ReportHitChooser cancel = [](const std::vector<std::string>&, std::vector<int>&, bool&) { return false; };
  EXPECT_FALSE(list.PrintReport(HitReportSettings{}, cancel, *services, none, &printed));
  EXPECT_EQ(printed, PrintResult::kCancelled);
  EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace tolvan
