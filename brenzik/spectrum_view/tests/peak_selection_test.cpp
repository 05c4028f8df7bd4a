// The selected peaks: slots and their uses, the parent-fragment links built by clicks, the
// lists the "Selected m/z" pane shows, and the refusal of an eleventh peak.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "brenzik/spectrum_view/peak_selection.h"

namespace brenzik {
namespace {

struct Recorder {
  explicit Recorder(PeakSelectionModel& m) {
    m.notify = [this](ListChange list, int p, int f, bool added) { hints.emplace_back(list, p, f, added); };
    m.warn = [this](const std::string& text) { warnings.push_back(text); };
  }
  std::vector<std::tuple<ListChange, int, int, bool>> hints;
  std::vector<std::string> warnings;
};

TEST(PeakSelection, SlotsCountUsesAndTheEleventhPeakIsRefused) {
  PeakSelectionModel m;
  Recorder r(m);
  for (int i = 1; i <= 11; ++i) m.SelectPeak(100.0 + i, PeakSelectionModel::kAddParent, true);
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"Cannot select more than 10 peaks"}));
  for (int i = 1; i <= 10; ++i) EXPECT_DOUBLE_EQ(m.slot(i).mz, 100.0 + i);
  EXPECT_EQ(m.slot(1).colour, canvas::Rgb(0, 0, 255));
  EXPECT_EQ(m.slot(10).colour, m.slot(8).colour);
  EXPECT_EQ(m.SelectPeak(111, PeakSelectionModel::kSlotOf, false), -1);
  EXPECT_EQ(m.SelectPeak(0, PeakSelectionModel::kFreeSlots, false), 0);

  // Uses count up; the slot is freed when the last is dropped.
  EXPECT_DOUBLE_EQ(m.SelectPeak(101, PeakSelectionModel::kAddParent, false), 101);
  EXPECT_DOUBLE_EQ(m.SelectPeak(101, PeakSelectionModel::kDropParent, false), 101);
  EXPECT_DOUBLE_EQ(m.SelectPeak(101, PeakSelectionModel::kDropParent, false), -101);
  EXPECT_DOUBLE_EQ(m.SelectPeak(101, PeakSelectionModel::kDropParent, false), 0);
  EXPECT_EQ(m.FreeSlots(), 1);
  EXPECT_EQ(m.SlotColourOfMz(102.00001, canvas::kWhite), m.slot(2).colour);
  EXPECT_EQ(m.SlotColourOfMz(101, canvas::kWhite), canvas::kWhite);
}

TEST(PeakSelection, MouseClicksPairAParentWithOneFragmentEach) {
  PeakSelectionModel m;
  Recorder r(m);
  m.ClickPeak(202);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 202);
  m.ClickPeak(174);
  EXPECT_TRUE(m.IsLinked(202, 174));
  EXPECT_DOUBLE_EQ(m.pendingParent(), 0) << "the next click picks a parent again";
  m.ClickPeak(202);
  m.ClickPeak(146);
  EXPECT_EQ(m.Parents(), (std::vector<double>{202}));
  EXPECT_EQ(m.FragmentsOf(202), (std::vector<double>{146, 174}));
  EXPECT_EQ(r.hints.front(), std::make_tuple(ListChange::kParent, 1, 2, true));

  // A click above the pending parent lets it go and picks nothing.
  m.ClickPeak(230);
  m.ClickPeak(250);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 0);
  EXPECT_EQ(m.SlotOf(230), -1);
  EXPECT_EQ(m.SlotOf(250), -1);
  // So does a second click on the pending parent.
  m.ClickPeak(120);
  m.ClickPeak(120);
  EXPECT_EQ(m.SlotOf(120), -1);

  // Clicking a linked pair again unlinks it and frees what takes part in nothing else.
  m.ClickPeak(202);
  m.ClickPeak(174);
  EXPECT_FALSE(m.IsLinked(202, 174));
  EXPECT_EQ(m.SlotOf(174), -1);
  EXPECT_EQ(m.FragmentsOf(202), (std::vector<double>{146}));
  EXPECT_EQ(std::get<3>(r.hints.back()), false);

  // Clear All releases every link but keeps the pending parent.
  m.ClickPeak(202);
  m.ClearAll();
  EXPECT_TRUE(m.Parents().empty());
  EXPECT_EQ(m.SlotOf(146), -1);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 202);
  EXPECT_EQ(m.FreeSlots(), kSelectionSlots - 1);
}

TEST(PeakSelection, AFixedParentMakesEveryClickAFragmentOfIt) {
  PeakSelectionModel m;
  m.SetParentFromPane(100, true);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 100);
  struct Step {
    double click;
    std::vector<double> fragments;  // of 100 after the click
  } steps[] = {
      {58, {58}},
      {43, {43, 58}},
      {120, {43, 58}},  // above the parent: undone
      {100, {43, 58}},  // the parent itself: undone
      {58, {43}},       // a linked pair: unlinked
  };
  for (const Step& step : steps) {
    m.ClickPeak(step.click, 100);
    EXPECT_EQ(m.FragmentsOf(100), step.fragments) << step.click;
    EXPECT_DOUBLE_EQ(m.pendingParent(), 100) << step.click;
  }
  EXPECT_EQ(m.SlotOf(58), -1);
  EXPECT_EQ(m.SlotOf(120), -1);
  EXPECT_EQ(m.slot(m.SlotOf(100)).parentUses, 2) << "one for the link to 43, one as the pending parent";

  // A new parent from the pane releases the old pending one; its link stays.
  m.SetParentFromPane(120, true);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 120);
  EXPECT_EQ(m.slot(m.SlotOf(100)).parentUses, 1);
  m.SetParentFromPane(0, true);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 0);
  EXPECT_EQ(m.SlotOf(120), -1);

  // Outside "Set loss value" mode the parent holds its slot but is not pending; the next
  // parent from the pane releases it.
  PeakSelectionModel formula;
  formula.SetParentFromPane(100, false);
  EXPECT_DOUBLE_EQ(formula.pendingParent(), 0);
  EXPECT_GT(formula.SlotOf(100), 0);
  formula.SetParentFromPane(90, false);
  EXPECT_EQ(formula.SlotOf(100), -1);
  EXPECT_GT(formula.SlotOf(90), 0);
  // Switching to "Set loss value" with a parent from the pane offers it as pending.
  formula.SetClickMode(2);
  EXPECT_DOUBLE_EQ(formula.pendingParent(), 90);
}

std::vector<DocPeak> Spectrum(std::initializer_list<PeakPoint> points) {
  std::vector<DocPeak> out;
  for (const PeakPoint& p : points) out.push_back({"", p.mz, p.abundance, 0});
  return out;
}

TEST(PeakSelection, AutoSelectionLinksTheGreatestPeaksBelowTheParent) {
  const auto peaks = Spectrum({{39, 900}, {51, 200}, {77, 999}, {78, 300}, {91, 300}, {105, 500}, {120, 400}});
  struct Case {
    const char* what;
    double parent;
    int count;
    std::vector<double> fragments;
  } cases[] = {
      {"greatest first, equal ones higher m/z first", 120, 3, {77, 91, 105}},
      {"the spectrum's first peak is never picked", 52, 3, {51}},
      {"fewer candidates than asked", 78, 3, {51, 77}},
      {"no peak below", 39, 3, {}},
      {"a parent above 4000", 4001, 3, {}},
  };
  for (const Case& c : cases) {
    PeakSelectionModel m;
    Recorder r(m);
    m.ClickPeak(c.parent);
    m.AutoSelectGreatestPeaks(peaks, c.count, 1);
    std::vector<double> wanted = c.fragments;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(m.FragmentsOf(c.parent), wanted) << c.what;
    EXPECT_TRUE(r.warnings.empty()) << c.what;
  }
  // A second request goes on with the next greatest peaks.
  PeakSelectionModel m;
  m.ClickPeak(120);
  m.AutoSelectGreatestPeaks(peaks, 1, 1);
  m.AutoSelectGreatestPeaks(peaks, 1, 1);
  EXPECT_EQ(m.FragmentsOf(120), (std::vector<double>{77, 105}));
}

TEST(PeakSelection, AutoSelectionReportsPicksWithoutASlot) {
  std::vector<DocPeak> peaks = Spectrum({{10, 1}});
  for (int i = 1; i <= 12; ++i) peaks.push_back({"", 10.0 + i, 100.0 + i, 0});
  PeakSelectionModel m;
  Recorder r(m);
  m.ClickPeak(40);
  m.AutoSelectGreatestPeaks(peaks, 9, 1);
  EXPECT_EQ(m.FragmentsOf(40).size(), 9u);  // ten slots: the parent and nine fragments
  m.AutoSelectGreatestPeaks(peaks, 2, 1);
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"2 out of requested next 2 greatest peaks cannot be selected"}));
}

TEST(PeakSelection, LinkPeaksReportsFullTables) {
  PeakSelectionModel m;
  Recorder r(m);
  for (int i = 1; i <= 9; ++i) m.SelectPeak(i * 10.0, PeakSelectionModel::kAddParent, false);
  EXPECT_EQ(m.LinkPeaks(300, 200), PeakSelectionModel::kNoFreeSlots);
  EXPECT_TRUE(m.Parents().empty());
  EXPECT_EQ(m.LinkPeaks(90, 200), PeakSelectionModel::kLinked);  // one new slot is enough
  EXPECT_EQ(m.LinkPeaks(90, 200), PeakSelectionModel::kUnlinked);
  EXPECT_TRUE(m.Parents().empty());
  m.Reset();
  EXPECT_EQ(m.FreeSlots(), kSelectionSlots);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 0);
}

}  // namespace
}  // namespace brenzik

namespace brenzik {
namespace {

TEST(PeakSelection, ClearingOneLossOrOneListedPeakReleasesOnlyItsLinks) {
  PeakSelectionModel m;
  for (const double mz : {120, 91, 120, 65, 91, 65, 91}) m.ClickPeak(mz);  // 120-91, 120-65, 91-65; 91 pending
  ASSERT_TRUE(m.IsLinked(91, 65));
  // The pending parent 91 is listed: it is also a linked peak.
  EXPECT_EQ(m.ListedPeaks(), (std::vector<double>{65, 91, 120}));

  // "Clear Selected" on the current loss 120 - 65: that link goes, 65 stays for 91.
  EXPECT_TRUE(m.ClearLoss(120, 65));
  EXPECT_FALSE(m.ClearLoss(120, 65)) << "no longer linked";
  EXPECT_FALSE(m.IsLinked(120, 65));
  EXPECT_TRUE(m.IsLinked(91, 65));
  EXPECT_EQ(m.FragmentsOf(120), (std::vector<double>{91}));

  // Deselecting 91 from the colour menu releases it as fragment of 120 and parent of 65;
  // it stays as the pending parent, so only some of its uses went.
  const std::vector<double> listed = m.ListedPeaks();
  const int row = static_cast<int>(std::find(listed.begin(), listed.end(), 91.0) - listed.begin());
  EXPECT_EQ(m.DeselectListedPeak(row), -1);
  EXPECT_TRUE(m.Parents().empty());
  EXPECT_EQ(m.SlotOf(65), -1);
  EXPECT_EQ(m.SlotOf(120), -1);
  EXPECT_DOUBLE_EQ(m.pendingParent(), 91);
  EXPECT_TRUE(m.ListedPeaks().empty()) << "a pending parent that is nothing else is not listed";
  EXPECT_EQ(m.DeselectListedPeak(0), 0);
  EXPECT_EQ(m.DeselectListedPeak(5), 0);
}

}  // namespace
}  // namespace brenzik
