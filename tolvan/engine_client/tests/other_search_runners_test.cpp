// The identifier, formula, MW, mass and peak search runners on a connection to the real
// engine: a main library of public EI spectra (with registry numbers) and a user library,
// opened the way the program opens its library folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/chem/exact_mass.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/mw_search_hits.h"
#include "tolvan/engine_client/other_search_runners.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/testing/search_context_fixture.h"
#include "tolvan32/index/library_writer.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/testing/msp_sample.h"

namespace tolvan {
namespace {

namespace fs = std::filesystem;
using tolvan32::LibraryKind;
using tolvan32::StoredSpectrum;

// Dialogs that answer from a script and record what they were asked.
class ScriptedOtherSearchDialogs : public OtherSearchDialogs {
 public:
  std::deque<bool> sheets;                              // answers of the option sheets
  std::deque<std::optional<IdentifierInput>> answers;  // answers of the identifier dialogs
  std::vector<std::string> presets;                     // texts the identifier dialogs showed
  int running = 0;

  bool EditSearchOptions(SearchContext&, int32_t) override {
    if (sheets.empty()) return false;
    const bool ok = sheets.front();
    sheets.pop_front();
    return ok;
  }
  std::optional<IdentifierInput> AskIdentifier(int32_t, const std::string& preset) override {
    presets.push_back(preset);
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void SearchRunning(bool begin) override { running += begin ? 1 : -1; }
};

class OtherSearchRunners : public ::testing::Test {
 protected:
  OtherSearchRunners() : profile_(work_ / "tolvan.ini") {}

  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    fs::create_directories(work_);
    sample_ = tolvan32::testing::ReadMspSample(*msp, 60);
    ASSERT_EQ(sample_.size(), 60u);
    for (size_t i = 0; i < sample_.size(); ++i) sample_[i].registryNumber = 500 + static_cast<int32_t>(i);
    // These spectra carry no CAS numbers; three get phenol's (two in BASEREF, one in "mine").
    for (size_t i : {7, 20, 55}) sample_[i].casNumber = 108952;
    Build("BASEREF", LibraryKind::kMain, {sample_.begin(), sample_.begin() + 50});
    Build("mine", LibraryKind::kUser, {sample_.begin() + 50, sample_.end()});
    ASSERT_TRUE(OpenTestSearchContext(context_, work_, libs_));
  }
  void TearDown() override { CloseSearchContext(context_); }

  void Build(const std::string& name, LibraryKind kind, std::vector<StoredSpectrum> spectra) {
    ASSERT_TRUE(WriteTestLibrary(libs_ / name, kind, std::move(spectra)));
  }

  // Chooses the libraries of a search type by name.
  void Choose(int type, std::vector<std::string> names) { context_.libraries.SetSelectionFromNames(names, type); }

  // Identifiers (1..50 in BASEREF) of the sample spectra that pass `pred`.
  template <typename Pred>
  std::vector<int32_t> MainIds(Pred pred) const {
    std::vector<int32_t> ids;
    for (size_t i = 0; i < 50; ++i)
      if (pred(sample_[i])) ids.push_back(static_cast<int32_t>(i + 1));
    return ids;
  }
  // Identifiers of the hits in BASEREF.
  std::vector<int32_t> Ids(const SearchResult& r) const {
    std::vector<int32_t> ids;
    const int main = context_.libraries.FindByName("baseref");
    for (const SpectrumLocator& l : r.hits)
      if (l.library == main) ids.push_back(l.id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  bool Said(const std::string& text) const {
    return std::any_of(messages_.messages.begin(), messages_.messages.end(),
                       [&](const MessageBoxRequest& m) { return m.text.find(text) != std::string::npos; });
  }

  testing_support::TempDir dir_;
  fs::path work_ = dir_ / "work";
  fs::path libs_ = dir_ / "libs";
  platform::Profile profile_;
  RecordingMessageSink messages_;
  ScopedMessageSink installed_{messages_};
  std::vector<StoredSpectrum> sample_;
  SearchContext context_;
};

TEST_F(OtherSearchRunners, FormulaSearchTitlesAndConstraints) {
  Choose(kSearchFormula, {"baseref"});
  const std::string formula = sample_[3].formula;
  context_.settings.otherSearch.formulaText = formula;
  auto plain = RunFormulaSearch(context_);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->searchType, kSearchFormula);
  EXPECT_EQ(plain->title, "Formula: " + formula);
  EXPECT_EQ(plain->constraintsUsed, nullptr);
  EXPECT_EQ(Ids(*plain), MainIds([&](const StoredSpectrum& s) { return s.formula == formula; }));

  // Constraints switched on for the type but none active: no block, the plain title.
  context_.settings.constraints.useInFormulaSearch = true;
  auto stillPlain = RunFormulaSearch(context_);
  ASSERT_TRUE(stillPlain);
  EXPECT_EQ(stillPlain->title, "Formula: " + formula);
  // A name fragment that no spectrum of the formula has: nothing.
  context_.settings.constraints.nameActive = true;
  context_.settings.constraints.nameFragment = "NO SUCH NAME";
  EXPECT_FALSE(RunFormulaSearch(context_));
  context_.settings.constraints.nameFragment = sample_[3].name.substr(0, 4);
  auto constrained = RunFormulaSearch(context_);
  ASSERT_TRUE(constrained);
  EXPECT_EQ(constrained->title, "Constrained Formula: " + formula);
  EXPECT_EQ(constrained->constraintsUsed, &context_.settings.constraints);

  // The loop with options: a formula that finds nothing is emptied before "No hits found.".
  ScriptedOtherSearchDialogs dialogs;
  dialogs.sheets = {true, false};
  context_.settings.constraints = SearchConstraints{};
  context_.settings.otherSearch.formulaText = "C99H2";
  EXPECT_FALSE(RunFormulaSearchWithOptions(context_, dialogs));
  EXPECT_TRUE(context_.settings.otherSearch.formulaText.empty());
  EXPECT_TRUE(Said("No hits found."));
  EXPECT_EQ(dialogs.running, 0);
}

TEST_F(OtherSearchRunners, IdSearchNeedsOneLibraryAndTheDialogLoops) {
  Choose(kSearchIdNumber, {"baseref"});
  auto range = RunIdSearch(context_, 3, 5, nullptr);
  ASSERT_TRUE(range);
  EXPECT_EQ(Ids(*range), (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(range->title, "IDs range 3-5 in baseref");
  auto one = RunIdSearch(context_, 7, 0, nullptr);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->title, "ID 7 in baseref");

  Choose(kSearchIdNumber, {"baseref", "mine"});
  EXPECT_FALSE(RunIdSearch(context_, 3, 5, nullptr));
  EXPECT_TRUE(Said("choose exactly one library"));

  // The dialog: an identifier that is not there says "No hits found." and asks again,
  // preset with the text typed; the text is kept in the options.
  Choose(kSearchIdNumber, {"mine"});
  ScriptedOtherSearchDialogs dialogs;
  dialogs.answers = {IdentifierInput{"400", 400, 0}, IdentifierInput{"2-3", 2, 3}};
  auto found = RunIdSearchDialog(context_, dialogs);
  ASSERT_TRUE(found);
  ASSERT_EQ(found->hits.size(), 2u);
  EXPECT_EQ(found->hits[0].id, 2);
  EXPECT_EQ(found->hits[1].library, context_.libraries.FindByName("mine"));
  EXPECT_EQ(dialogs.presets.size(), 2u);
  EXPECT_EQ(dialogs.presets[1], "400");
  EXPECT_EQ(context_.settings.otherSearch.idText, "2-3");
}

TEST_F(OtherSearchRunners, CasAndRegistryLookups) {
  const int32_t cas = 108952;
  Choose(kSearchCas, {"baseref", "mine"});
  auto byCas = RunCasSearch(context_, cas, nullptr);
  ASSERT_TRUE(byCas);
  EXPECT_EQ(byCas->title, "CAS number: 108-95-2");  // written with its hyphens, as the hit list shows it
  EXPECT_EQ(Ids(*byCas), (std::vector<int32_t>{8, 21}));
  EXPECT_EQ(byCas->hits.size(), 3u);
  // A typed "f=" text goes to the engine as typed (upper-cased test); it is no CAS number.
  ScriptedOtherSearchDialogs dialogs;
  dialogs.answers = {IdentifierInput{"f=list.txt", 0, 0}, std::nullopt};
  EXPECT_FALSE(RunCasSearchDialog(context_, dialogs));
  EXPECT_TRUE(Said("search failed with error code: -3"));
  EXPECT_EQ(context_.settings.otherSearch.casText, "f=list.txt");

  SpectrumLocator located;
  ASSERT_TRUE(FindSpectrumByCasNumber(context_, cas, located));
  EXPECT_EQ(located.id, 8);
  ASSERT_TRUE(FindSpectrumByRegistryNumber(context_, 510, located));
  EXPECT_EQ(located.id, 11);
  EXPECT_FALSE(FindSpectrumByRegistryNumber(context_, 9999, located));

  Choose(kSearchRegistryNumber, {"baseref", "mine"});
  auto registry = RunRegistryNumberSearch(context_, 548, 552, nullptr);
  ASSERT_TRUE(registry);
  EXPECT_EQ(registry->title, "Kesp registry numbers range 548-552");
  EXPECT_EQ(registry->hits.size(), 5u);  // two in BASEREF, three in "mine"
  const std::string typed = "548-552";
  auto named = RunRegistryNumberSearch(context_, 0, 0, &typed);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->title, "Kesp registry number 548-552");
  ASSERT_EQ(named->names.size(), 5u);
  EXPECT_EQ(named->names[0], sample_[48].name);
}

TEST_F(OtherSearchRunners, MassSearchesAndTheExactMassConstraint) {
  const StoredSpectrum& target = sample_[5];
  const double mass = chem::FormulaExactMass(target.formula)->mass;
  const auto near = [&](const StoredSpectrum& s) {
    const auto m = chem::FormulaExactMass(s.formula);
    return m && std::abs(m->mass - mass) <= 0.005;
  };
  Choose(kSearchExactMass, {"baseref"});
  ExactMassOptions& options = context_.settings.exactMass;
  options.valueKind = kValueFormula;
  options.value = target.formula;
  options.units = kUnitsMmu;
  options.tolerance = "5";
  auto exact = RunExactMassSearch(context_);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->title, "Exact Mass");
  EXPECT_EQ(exact->exactMassOptions, &options);
  EXPECT_EQ(Ids(*exact), MainIds(near));

  // The same window as a constraint of the sequential listing: the engine turns the options
  // into the window (command 88), and only those spectra are listed.
  Choose(kSearchSequential, {"baseref"});
  SearchConstraints& constraints = context_.settings.constraints;
  constraints.useInSequentialSearch = true;
  constraints.exactMassActive = true;
  constraints.exactMass = options;
  auto listed = RunSequentialSearch(context_);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->title, "Constrained Sequential Search");
  EXPECT_EQ(Ids(*listed), MainIds(near));
  EXPECT_EQ(listed->total, static_cast<int32_t>(MainIds(near).size()));
  constraints = SearchConstraints{};
  auto all = RunSequentialSearch(context_);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->title, "Sequential Search");
  EXPECT_EQ(all->hits.size(), 50u);

  // MW: the runner and the automation's lookup of the main library.
  Choose(kSearchNominalMw, {"baseref", "mine"});
  context_.settings.otherSearch.mw = target.nominalMW;
  auto mw = RunMWSearch(context_);
  ASSERT_TRUE(mw);
  EXPECT_EQ(mw->title, "MW: " + std::to_string(target.nominalMW) + " ");
  std::string lines;
  const int32_t written = WriteMWSearchHits(context_, target.nominalMW, lines);
  EXPECT_EQ(written, static_cast<int32_t>(MainIds([&](const StoredSpectrum& s) { return s.nominalMW == target.nominalMW; }).size()));
  EXPECT_NE(lines.find("\t" + target.formula + "\t" + std::to_string(target.casNumber) + "\t"), std::string::npos);
}

// A spectrum of the replicate library lists, beside its own replicates, the main library's
// spectrum of its registry number; spectra of other libraries do not.
TEST_F(OtherSearchRunners, AReplicateListsTheMainSpectrumOfItsRegistryNumber) {
  // The replicate library: two more spectra of the compounds of main registry numbers 503
  // and 507 (spectra of other compounds, given those numbers), and one of a number the main
  // library does not hold.
  std::vector<StoredSpectrum> replicates = {sample_[51], sample_[52], sample_[53]};
  replicates[0].registryNumber = 503;
  replicates[1].registryNumber = 507;
  replicates[2].registryNumber = 9999;
  Build("twinref", LibraryKind::kReplicate, replicates);
  CloseSearchContext(context_);
  InitSearchContext(context_);
  std::vector<std::string> failed;
  ASSERT_TRUE(OpenSearchContext(context_, work_, LibraryList(), profile_, "", failed, ChooseNoFolder).ok);
  const int twin = context_.libraries.FindByName("twinref");
  const int mainLibrary = context_.libraries.FindByName("baseref");
  ASSERT_GE(twin, 0);
  ASSERT_EQ(context_.libraries.record(twin).kind, kLibraryKindReplicate);
  const auto locatorOf = [this](const std::string& library, int32_t id) {
    SpectrumLocator found;
    EXPECT_TRUE(FindSpectrumById(library, context_, id, found)) << library << " " << id;
    return found;
  };
  const auto lists = [](const std::vector<SpectrumLocator>& related, const SpectrumLocator& l) {
    return std::any_of(related.begin(), related.end(),
                       [&l](const SpectrumLocator& r) { return r.id == l.id && r.library == l.library; });
  };
  const SpectrumLocator main503 = locatorOf("baseref", 4), main507 = locatorOf("baseref", 8);
  ASSERT_EQ(main503.library, mainLibrary);
  EXPECT_TRUE(lists(GetRelatedSpectra(context_, locatorOf("twinref", 1)), main503));
  EXPECT_TRUE(lists(GetRelatedSpectra(context_, locatorOf("twinref", 2)), main507));
  for (const SpectrumLocator& r : GetRelatedSpectra(context_, locatorOf("twinref", 3))) {
    EXPECT_NE(r.library, mainLibrary) << "no main spectrum of an unknown number";
  }
  EXPECT_FALSE(lists(GetRelatedSpectra(context_, main503), main507));
  EXPECT_FALSE(lists(GetRelatedSpectra(context_, locatorOf("mine", 1)), main503));
}

TEST_F(OtherSearchRunners, AnyPeaksRunnerAndCounts) {
  // The base peak of sample 0 at full height, and any peak at its second m/z.
  const auto& peaks = sample_[0].peaks;
  const auto base = *std::max_element(peaks.begin(), peaks.end(), [](auto& a, auto& b) { return a.abundance < b.abundance; });
  Choose(kSearchAnyPeaks, {"baseref"});
  AnyPeaksOptions& options = context_.settings.anyPeaks;
  // Intensities in whole percent of the base peak.
  options.conditions = {PeakCondition{base.mz, 90, 100, kPeakNormal}, PeakCondition{peaks[1].mz, 1, 100, kPeakNormal}};
  options.minMatched = 0;
  options.hitListSize = 100;
  auto result = RunAnyPeaksSearch(context_);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->title, "Any Peaks Search");
  EXPECT_EQ(result->anyPeaksOptions, &options);
  EXPECT_EQ(Ids(*result).front(), 1);

  std::vector<PeakCondition> conditions = options.conditions;
  conditions.push_back(PeakCondition{0, 1, 100, kPeakNormal});  // m/z 0: refused, the list ends there
  std::vector<std::pair<int32_t, int32_t>> counts;
  std::vector<int32_t> meeting;
  EXPECT_FALSE(CountPeakConditionHits(context_, conditions, counts, meeting));
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(conditions.size(), 2u);
  EXPECT_EQ(counts[1].first, static_cast<int32_t>(result->hits.size()));
  EXPECT_GE(counts[0].second, counts[1].first);
  // The spectra meeting at least 1 and 2 of the accepted conditions: the hits of the search
  // that requires as many; one of two is met by at least as many as either alone.
  ASSERT_EQ(meeting.size(), 2u);
  for (int32_t required : {1, 2}) {
    SCOPED_TRACE(required);
    options.minMatched = required;
    const auto hits = RunAnyPeaksSearch(context_);
    ASSERT_TRUE(hits);
    EXPECT_EQ(meeting[static_cast<size_t>(required - 1)], static_cast<int32_t>(hits->hits.size()));
  }
  EXPECT_GE(meeting[0], std::max(counts[0].second, counts[1].second));
}

}  // namespace
}  // namespace tolvan
