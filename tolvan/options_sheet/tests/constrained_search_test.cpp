// Peak conditions typed into the sheet, end to end on the real engine and a library of
// public EI spectra: the elements and a peak condition of the constraints narrow the
// sequential listing to the spectra of the MSP file that satisfy both, and an Any Peaks
// condition finds the spectra whose peak is as tall as typed, in percent of the base peak.

#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "sheet_test_support.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/options_sheet/constraint_rows.h"
#include "tolvan/options_sheet/ui/edit_search_options.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {

using namespace sheet_testing;

namespace {

namespace fs = std::filesystem;
using tolvan32::StoredSpectrum;

constexpr size_t kSpectra = 300;
constexpr int32_t kPhenylMz = 77;  // C6H5+, tall in the spectra of many benzene compounds
constexpr int32_t kAcetylMz = 43;  // the acetyl ion, tall in many oxygen compounds

// The element symbols of a formula ("C6H12O" gives C, H, O).
std::set<std::string> ElementsOf(const std::string& formula) {
  std::set<std::string> symbols;
  for (size_t i = 0; i < formula.size(); ++i) {
    if (!std::isupper(static_cast<unsigned char>(formula[i]))) continue;
    std::string symbol(1, formula[i]);
    if (i + 1 < formula.size() && std::islower(static_cast<unsigned char>(formula[i + 1]))) symbol += formula[i + 1];
    symbols.insert(symbol);
  }
  return symbols;
}

// The rank of the tallest peak at a nominal m/z among all peaks, 1 for the base peak; 0
// when there is no peak there.
int RankAt(const StoredSpectrum& s, int32_t mz) {
  int32_t at = 0;
  for (const auto& p : s.peaks) {
    if (p.mz == mz) at = std::max(at, p.abundance);
  }
  if (at <= 0) return 0;
  return 1 + static_cast<int>(std::count_if(s.peaks.begin(), s.peaks.end(), [&](const auto& p) { return p.abundance > at; }));
}

// The whole percent of the base peak at a nominal m/z, rounded to the nearest.
int64_t PercentAt(const StoredSpectrum& s, int32_t mz) {
  int64_t at = 0, base = 0;
  for (const auto& p : s.peaks) {
    base = std::max<int64_t>(base, p.abundance);
    if (p.mz == mz) at = std::max<int64_t>(at, p.abundance);
  }
  return base > 0 ? (at * 100 + base / 2) / base : 0;
}

// A peak condition typed into the peaks editor, and what it means for a spectrum of the file.
struct PeakCase {
  const char* what;
  int type;  // index in the editor's type list
  int32_t from, to;
  std::function<bool(const StoredSpectrum&)> keeps;
};

class ConstrainedSearch : public ::testing::TestWithParam<PeakCase> {};

// A main library of the first spectra of ei.msp (identifiers 1, 2, ... in the file's
// order), opened by the engine connection as Tolvan opens it, with the messages recorded.
struct SampleLibrary {
  testing_support::TempDir dir;
  RecordingMessageSink sink;
  ScopedMessageSink scoped{sink};
  std::vector<StoredSpectrum> sample;
  SearchContext context;

  void Open(size_t spectra) {
    const auto msp = testing_support::MassbankFile("ei.msp");
    ASSERT_TRUE(msp);
    const fs::path work = dir / "work", libs = dir / "libs";
    fs::create_directories(work);
    sample = tolvan32::testing::ReadMspSample(*msp, spectra);  // 0: every spectrum of the file
    if (spectra > 0) {
      ASSERT_EQ(sample.size(), spectra);
    }
    ASSERT_TRUE(WriteTestLibrary(libs / "BASEREF", tolvan32::LibraryKind::kMain, sample));
    ASSERT_TRUE(OpenTestSearchContext(context, work, libs));
  }
};

std::vector<int32_t> SortedIds(const SearchResult& result) {
  std::vector<int32_t> ids;
  for (const SpectrumLocator& hit : result.hits) ids.push_back(hit.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST_P(ConstrainedSearch, ElementsAndPeakFromTheEditorsNarrowARealSearch) {
  const PeakCase& peak = GetParam();
  GuiTestApp();
  if (!testing_support::MassbankFile("ei.msp")) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  SampleLibrary library;
  ASSERT_NO_FATAL_FAILURE(library.Open(kSpectra));
  const std::vector<StoredSpectrum>& sample = library.sample;
  SearchContext& context = library.context;
  RecordingMessageSink& sink = library.sink;
  context.libraries.SetSelectionFromNames({"BASEREF"}, kSearchSequential);
  context.settings.otherSearch.sequentialHitListSize = 1000;

  const bool accepted = EditSearchOptions(context, kSearchSequential, nullptr, [&peak](CSpectSrchPropertySheet& sheet) {
    sheet.show();
    sheet.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTabBar* bar = sheet.Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->tabRect(sheet.Tabs()->indexOf(sheet.PageOf(OptionPageId::Constraints))).center());
    QWidget* page = sheet.PageOf(OptionPageId::Constraints);
    auto* rows = Named<QListWidget>(page, "constraintList");
    rows->setCurrentRow(kRowElementsPresent);
    TypeInto(Named(page, "elementsPresent"), "C,H,O");
    Click(Texted(page, "Each hit contains all of these elements and no others"));
    rows->setCurrentRow(kRowPeaks);
    QWidget* peaks = Named(page, "peaksChild");
    Choose(Named<QComboBox>(peaks, "peakType"), peak.type);
    TypeInto(Named(peaks, "peakMz"), QString::number(kAcetylMz));
    TypeInto(Named(peaks, "peakFrom"), QString::number(peak.from));
    TypeInto(Named(peaks, "peakTo"), QString::number(peak.to));
    Click(Texted(peaks, "&Accept"));
    Click(sheet.Buttons()->button(QDialogButtonBox::Ok));
    return sheet.result();
  });
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(sink.messages.empty());
  const SearchConstraints& c = context.settings.constraints;
  EXPECT_TRUE(c.useInSequentialSearch);
  EXPECT_TRUE(c.elementsPresentActive && c.peaksActive);
  ASSERT_EQ(c.peaks.size(), 1u);
  EXPECT_EQ(c.peaks[0].lowIntensity, peak.from) << "stored as typed";
  EXPECT_EQ(c.peaks[0].highIntensity, peak.to);

  std::vector<int32_t> expected;
  size_t chOnly = 0;
  for (size_t i = 0; i < sample.size(); ++i) {
    const bool elements = ElementsOf(sample[i].formula) == std::set<std::string>{"C", "H", "O"};
    chOnly += elements ? 1 : 0;
    if (elements && peak.keeps(sample[i])) expected.push_back(static_cast<int32_t>(i + 1));
  }
  ASSERT_GT(expected.size(), 2u) << "the sample must hold spectra that pass";
  ASSERT_LT(expected.size(), chOnly) << "the peak condition must narrow the elements' hits";

  auto result = RunSequentialSearch(context);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->title, "Constrained Sequential Search");
  EXPECT_EQ(SortedIds(*result), expected);
  CloseSearchContext(context);
}

// "m/z 77 from 50 to 100" on the Any Peaks page: the page's count and the search give the
// spectra whose peak at 77 is at least half the base peak (methyl benzoate among them), not
// those of a tenth of that (the 0..999 scale the engine once read the percent on).
TEST(AnyPeaksSearch, PercentTypedOnThePageFindsTheTallPhenylPeaks) {
  GuiTestApp();
  if (!testing_support::MassbankFile("ei.msp")) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  SampleLibrary library;
  ASSERT_NO_FATAL_FAILURE(library.Open(1000));
  const std::vector<StoredSpectrum>& sample = library.sample;
  SearchContext& context = library.context;
  context.libraries.SetSelectionFromNames({"BASEREF"}, kSearchAnyPeaks);
  context.settings.anyPeaks.hitListSize = 1000;

  std::vector<int32_t> expected, tenth;
  std::set<std::string> names;
  for (size_t i = 0; i < sample.size(); ++i) {
    const int64_t percent = PercentAt(sample[i], kPhenylMz);
    if (percent >= 50) expected.push_back(static_cast<int32_t>(i + 1)), names.insert(sample[i].name);
    if (percent >= 5 && percent <= 10) tenth.push_back(static_cast<int32_t>(i + 1));
  }
  ASSERT_GT(expected.size(), 10u);
  EXPECT_EQ(names.count("METHYL BENZOATE"), 1u);
  EXPECT_EQ(names.count("ETHYL BENZOATE"), 1u);
  ASSERT_NE(expected, tenth);

  QString counted;
  const bool accepted = EditSearchOptions(context, kSearchAnyPeaks, nullptr, [&](CSpectSrchPropertySheet& sheet) {
    sheet.show();
    QWidget* page = sheet.PageOf(OptionPageId::Peak);
    Choose(Named<QComboBox>(page, "peakType"), 0);  // Normal
    TypeInto(Named(page, "mz"), QString::number(kPhenylMz));
    TypeInto(Named(page, "intensityFrom"), "50");
    TypeInto(Named(page, "intensityTo"), "100");
    Click(Texted(page, "&Accept"));
    auto* conditions = Named<QTreeWidget>(page, "conditions");
    if (conditions->topLevelItemCount() == 1) counted = conditions->topLevelItem(0)->text(4);
    Click(sheet.Buttons()->button(QDialogButtonBox::Ok));
    return sheet.result();
  });
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(library.sink.messages.empty());
  const AnyPeaksOptions& options = context.settings.anyPeaks;
  ASSERT_EQ(options.conditions.size(), 1u);
  EXPECT_EQ(options.conditions[0].lowIntensity, 50) << "stored as typed";
  EXPECT_EQ(options.conditions[0].highIntensity, 100);
  EXPECT_EQ(counted, QString::number(expected.size())) << "the page's hit count";

  auto result = RunAnyPeaksSearch(context);
  ASSERT_TRUE(result);
  EXPECT_EQ(SortedIds(*result), expected);
  CloseSearchContext(context);
}

// Three conditions on the Peak page over every public EI spectrum (m/z 43, 41 and 55, each
// from 3 to 100 percent): each condition's row shows the spectra that meet it alone, each
// "Peaks" row the spectra that meet it and the conditions above it together. OK refuses a
// search only when more than 6000 spectra meet the required number of conditions: 1 of 3 is
// refused, 2 of 3 runs, although the combined counts of its rows add up to more than 6000.
TEST(AnyPeaksSearch, EachConditionShowsItsOwnCountAndTwoOfThreeOnTheWholeLibraryRuns) {
  GuiTestApp();
  if (!testing_support::MassbankFile("ei.msp")) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
  SampleLibrary library;
  ASSERT_NO_FATAL_FAILURE(library.Open(0));
  const std::vector<StoredSpectrum>& sample = library.sample;
  SearchContext& context = library.context;
  context.libraries.SetSelectionFromNames({"BASEREF"}, kSearchAnyPeaks);
  context.settings.anyPeaks.hitListSize = 1000;

  const int32_t mzs[] = {43, 41, 55};
  std::vector<size_t> own(3, 0), combined(3, 0), atLeast(3, 0);
  for (const StoredSpectrum& s : sample) {
    int met = 0;
    bool all = true;
    for (size_t k = 0; k < 3; ++k) {
      const bool meets = PercentAt(s, mzs[k]) >= 3;
      own[k] += meets ? 1 : 0;
      all = all && meets;
      combined[k] += all ? 1 : 0;
      met += meets ? 1 : 0;
    }
    for (int k = 0; k < met; ++k) ++atLeast[static_cast<size_t>(k)];
  }
  ASSERT_GT(combined[1] + combined[2], 6000u) << "the rows of 2 and 3 peaks add up to more than a search returns";
  ASSERT_LE(atLeast[1], 6000u);
  ASSERT_GT(atLeast[0], 6000u);

  std::vector<std::string> conditionHits, peakHits;
  std::vector<std::pair<int, size_t>> refusals;  // peaks required, messages shown by then
  const bool accepted = EditSearchOptions(context, kSearchAnyPeaks, nullptr, [&](CSpectSrchPropertySheet& sheet) {
    sheet.show();
    QWidget* page = sheet.PageOf(OptionPageId::Peak);
    for (const int32_t mz : mzs) {
      Choose(Named<QComboBox>(page, "peakType"), 0);  // Normal
      TypeInto(Named(page, "mz"), QString::number(mz));
      TypeInto(Named(page, "intensityFrom"), "3");
      TypeInto(Named(page, "intensityTo"), "100");
      Click(Texted(page, "&Accept"));
    }
    auto* conditions = Named<QTreeWidget>(page, "conditions");
    auto* peaks = Named<QTreeWidget>(page, "hitsByPeaks");
    for (int i = 0; i < conditions->topLevelItemCount(); ++i) {
      conditionHits.push_back(conditions->topLevelItem(i)->text(4).toStdString());
    }
    for (int i = 0; i < peaks->topLevelItemCount(); ++i)
      peakHits.push_back(peaks->topLevelItem(i)->text(1).toStdString());
    for (const int required : {1, 3, 2}) {
      Named<QSpinBox>(page, "peaksRequired")->setValue(required);
      Click(sheet.Buttons()->button(QDialogButtonBox::Ok));
      if (!sheet.isVisible()) break;
      refusals.emplace_back(required, library.sink.messages.size());
    }
    if (sheet.isVisible()) sheet.reject();  // refused: the sheet stays open
    return sheet.result();
  });
  const auto texts = [](const std::vector<size_t>& counts) {
    std::vector<std::string> out;
    for (const size_t n : counts) out.push_back(std::to_string(n));
    return out;
  };
  EXPECT_EQ(conditionHits, texts(own));
  EXPECT_EQ(peakHits, texts(combined));
  // 1 of 3 is refused as too many hits; 3 of 3 is taken at once, and so ends the sheet. Then
  // once more with 2 of 3.
  ASSERT_EQ(refusals, (std::vector<std::pair<int, size_t>>{{1, 1}}));
  ASSERT_EQ(library.sink.messages.size(), 1u);
  EXPECT_EQ(library.sink.messages[0].id, 4016u);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(context.settings.anyPeaks.minMatched, 3);

  library.sink.messages.clear();
  const bool again = EditSearchOptions(context, kSearchAnyPeaks, nullptr, [&](CSpectSrchPropertySheet& sheet) {
    sheet.show();
    Named<QSpinBox>(sheet.PageOf(OptionPageId::Peak), "peaksRequired")->setValue(2);
    Click(sheet.Buttons()->button(QDialogButtonBox::Ok));
    if (sheet.isVisible()) sheet.reject();
    return sheet.result();
  });
  EXPECT_TRUE(again) << (library.sink.messages.empty() ? "" : library.sink.messages.back().text);
  EXPECT_TRUE(library.sink.messages.empty());
  ASSERT_TRUE(again);
  EXPECT_EQ(context.settings.anyPeaks.minMatched, 2);
  auto result = RunAnyPeaksSearch(context);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->hits.size(), atLeast[1]);
  CloseSearchContext(context);
}

INSTANTIATE_TEST_SUITE_P(
    PeakConditions, ConstrainedSearch,
    ::testing::Values(
        PeakCase{"rank 1 to 3", 2, 1, 3,
                 [](const StoredSpectrum& s) {
                   const int rank = RankAt(s, kAcetylMz);
                   return rank >= 1 && rank <= 3;
                 }},
        // From and To are typed in percent of the base peak, and the engine reads them so.
        PeakCase{"30 to 100 percent of the base peak", 0, 30, 100,
                 [](const StoredSpectrum& s) { return PercentAt(s, kAcetylMz) >= 30; }},
        PeakCase{"5 to 40 percent of the base peak", 0, 5, 40,
                 [](const StoredSpectrum& s) {
                   const int64_t percent = PercentAt(s, kAcetylMz);
                   return percent >= 5 && percent <= 40;
                 }}),
    [](const ::testing::TestParamInfo<PeakCase>& param) {
      std::string name;
      for (const char* c = param.param.what; *c != 0; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

}  // namespace

}  // namespace tolvan
