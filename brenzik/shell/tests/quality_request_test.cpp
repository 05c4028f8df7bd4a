// The quality request the document builds from slot 0, what it keeps of the answer, the
// dialog's texts, and the real library: the same answer every time, and a clear notice for
// a formula it cannot judge.
#include <gtest/gtest.h>

#include "brenzik/testing/doc_test_support.h"

namespace brenzik {
namespace {

using brenzik_test::DocFixture;

// Most tests hand the document a lambda as its quality function, so they can look at the request
// it receives and choose the answer. Peaks, formula and weight are set on the document,
// ComputeSpectrumQuality builds the request and makes the call, and the outcome is read back from
// the results, the unexplained peaks and the dialog texts. Further tests cover a document with no
// quality function, a library that fails to load and the real one.
struct Seen {
  std::vector<double> mz, abundance;
  std::string formula;
  double weight = 0;
  int unexplainedRoom = 0;
};

DocPeakSet Peaks(std::initializer_list<std::pair<double, double>> peaks) {
  DocPeakSet set;
  for (auto [mz, abundance] : peaks) set.peaks.push_back({"", mz, abundance, 0});
  return set;
}

TEST(QualityRequest, PassesPeaksAbove50AndMergesRunsFromTheirFirstPeak) {
  struct Case {
    DocPeakSet peaks;
    std::vector<double> mz, abundance;
  } cases[] = {
      {Peaks({{100.00001, 60}, {100.00004, 80}}), {100.00001}, {800}},
      {Peaks({{100.0, 60}, {100.00004, 70}, {100.00008, 90}}), {100.0, 100.00008}, {700, 900}},
      {Peaks({{41, 50}, {43, 999}, {44, 50.5}}), {43, 44}, {9990, 505}},
      {Peaks({{41, 50}, {43, 10}}), {}, {}},
  };
  for (const Case& c : cases) {
    Seen seen;
    DocFixture f([&seen](QualityRequest* r, QualityResult* out) {
      // The arrays are copied during the call, so the test does not depend on how long the request
      // lives.
      seen.mz.assign(r->mzValues, r->mzValues + r->peakCount);
      seen.abundance.assign(r->abundances, r->abundances + r->peakCount);
      seen.formula = r->formula;
      seen.weight = r->molecularWeight;
      EXPECT_EQ(r->unexplainedCount, 0);
      out->values[1] = 42;
    });
    f.doc->compound.formula = "C6H6";
    f.doc->compound.molecularWeight = 78;
    f.doc->Slot(0).secondPeaks = c.peaks;
    // The call succeeds even for the last row, where no peak is left to pass on.
    EXPECT_EQ(f.doc->ComputeSpectrumQuality(), 1);
    EXPECT_EQ(seen.mz, c.mz);
    EXPECT_EQ(seen.abundance, c.abundance);
    EXPECT_EQ(seen.formula, "C6H6");
    EXPECT_EQ(seen.weight, 78);
    EXPECT_EQ(f.doc->qualityResults()[1], 42);
  }
}

TEST(QualityRequest, KeepsNoMoreUnexplainedPeaksThanItGaveRoomFor) {
  DocFixture f([](QualityRequest* r, QualityResult*) {
    // Just peakCount entries are written, the room the request offers; only the count is then set
    // too high.
    for (int i = 0; i < r->peakCount; ++i) r->unexplainedMz[i] = r->mzValues[i];
    r->unexplainedCount = r->peakCount + 1000;  // a library that claims more than it wrote
  });
  f.doc->compound.formula = "C6H6";
  f.doc->compound.molecularWeight = 78;
  f.doc->Slot(0).secondPeaks = Peaks({{51.1234, 100}, {78.5, 999}});
  f.doc->ComputeSpectrumQuality();
  EXPECT_EQ(f.doc->unexplainedPeaks(), (std::vector<double>{51.1234, 78.5}));
  // Matching allows a small difference: 0.00003 is close enough, 0.0006 is not.
  EXPECT_TRUE(f.doc->IsUnexplainedPeak(51.12343));
  EXPECT_FALSE(f.doc->IsUnexplainedPeak(51.124));
  // The argument sets the number of decimals, so 78.5 appears as 78.50.
  const QualityDialogTexts t = f.doc->QualityTexts(2);
  EXPECT_EQ(t.unexplainedPeaks, "mz = 51.12\r\nmz = 78.50\r\n");
}

TEST(QualityRequest, WithoutTheLibraryEverythingIsZero) {
  DocFixture f;
  f.doc->Slot(0).secondPeaks = Peaks({{78, 999}});
  EXPECT_FALSE(f.doc->QualityAvailable());
  EXPECT_EQ(f.doc->ComputeSpectrumQuality(), 0);
  EXPECT_EQ(f.doc->qualityResults(), (std::array<int32_t, 10>{}));
  EXPECT_FALSE(f.doc->IsUnexplainedPeak(78));
  EXPECT_EQ(f.doc->QualityTexts(0).unexplainedPeaks, "");
}

TEST(QualityLibrary, MissingLibraryIsReportedByItsPath) {
  QualityLibrary library;
  std::string message;
  EXPECT_FALSE(library.Load("/nonexistent/libquorvel.so", &message));
  EXPECT_EQ(message, "Cannot load /nonexistent/libquorvel.so");
  EXPECT_FALSE(library.Entry());
  // The library is looked for beside the program; a program path without a folder gives the bare
  // file name.
  EXPECT_EQ(QualityLibraryPath("/opt/brenzik/brenzik"), "/opt/brenzik/libquorvel.so");
  EXPECT_EQ(QualityLibraryPath("brenzik"), "libquorvel.so");
}

TEST(QualityLibrary, RealLibraryRatesAMassbankSpectrumTheSameEveryTime) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  QualityLibrary library;
  std::string message;
  ASSERT_TRUE(library.Load(QUORVEL_LIBRARY_PATH, &message)) << message;
  // The library is declared before the fixture and so destroyed after it, which keeps the entry
  // valid for as long as the document may call it.
  DocFixture f(library.Entry());
  ASSERT_TRUE(f.doc->OnOpenDocument(msp));
  // No pane is attached here, so the test itself takes the spectrum, as the spectrum pane would.
  f.doc->TakeIncomingSpectrum();
  ASSERT_EQ(f.doc->ComputeSpectrumQuality(), 1);
  // These are copies, so the later runs are compared with the first answer and not with
  // themselves.
  const auto first = f.doc->qualityResults();
  const auto firstPeaks = f.doc->unexplainedPeaks();
  EXPECT_GT(first[1], 0);  // "Number of peaks" rates a real spectrum
  EXPECT_EQ(f.doc->QualityTexts(0).notice, "");
  for (int run = 0; run < 3; ++run) {
    f.doc->ComputeSpectrumQuality();
    EXPECT_EQ(f.doc->qualityResults(), first);
    EXPECT_EQ(f.doc->unexplainedPeaks(), firstPeaks);
  }

  // Each row spoils one input; 247 is the nominal mass of C16H9NO2 (192 + 9 + 14 + 32).
  struct Case {
    const char* formula;
    uint32_t weight;
    const char* notice;
  } cases[] = {
      {"", 247, "The compound has no formula: the spectrum quality cannot be judged."},
      {"C16H9Xq2", 247, "The formula \"C16H9Xq2\" cannot be judged: "},
      {"C16H9NO2", 0, "The compound has no molecular weight: the spectrum quality cannot be judged."},
  };
  for (const Case& c : cases) {
    f.doc->compound.formula = c.formula;
    f.doc->compound.molecularWeight = c.weight;
    f.doc->ComputeSpectrumQuality();
    const QualityDialogTexts t = f.doc->QualityTexts(0);
    // Only the start of the notice is compared, because the text after the colon in the second row
    // is left open.
    EXPECT_EQ(t.notice.rfind(c.notice, 0), 0u) << t.notice;
  }
}

}  // namespace
}  // namespace brenzik
