// The texts of a hit list's settings, as the read-only sheet shows them.

#include <gtest/gtest.h>

#include "tolvan/base/search_type.h"
#include "tolvan/options_sheet/search_summary.h"

namespace tolvan {

namespace {

// Checks the exact wording and page lists that plain functions make from a hit list's settings,
// without building a widget. A SearchSummaryInput goes through SummarySearchTypeText,
// SummaryOptionsText, SummaryPagesOf and SummaryOptionsPageText, and a SearchConstraints goes
// through SummarizeConstraints. The longer tests change one input step by step, so an expectation
// also rests on fields set earlier in the same test. Moving or removing a step can therefore
// change the texts expected after it.
TEST(SearchSummary, SearchTypeTextOfEverySubtype) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Identity : Quick"},
      {1, "Identity : Normal"},
      {2, "Similarity : Simple.  Precursor m/z = 120"},
      {3, "Similarity : Hybrid.  Precursor m/z = 120"},
      {4, "Similarity : Neutral Loss.  Precursor m/z = 120"},
      {5, "Similarity : MS/MS in EI.  Precursor Ion = 120"},
      {6, "Identity : MS/MS"},
      {7, "Identity : In-source HiRes"},
      {8, "Similarity : MS/MS Hybrid."},
  };
  for (const auto& [subType, text] : cases) EXPECT_EQ(SummarySearchTypeText(kSearchLibrarySpectrum, subType, 120), text);
  // The subtype 3 that reads as Hybrid for a library spectrum search has no effect on a structure
  // search, and neither the subtype nor the 120 shows up.
  EXPECT_EQ(SummarySearchTypeText(kSearchStructureSimilarity, 3, 120), "Structure.");
}

TEST(SearchSummary, OptionsTextInItsOrder) {
  SearchSummaryInput in;
  in.searchType = kSearchLibrarySpectrum;
  // With nothing set, the presearch and constraint lines still appear; reverse search, penalty and
  // limits add text only once they are turned on.
  EXPECT_EQ(SummaryOptionsText(in), "Presearch default\nNo constraints");
  in.options.reverse = true;
  in.options.presearch = kPresearchByMw;
  in.options.presearchMw = 78;
  in.options.searchType = kAlgorithmQuick;
  in.options.penalize = true;
  in.options.applyLimits = true;
  // The mode chooses the words for the minimum: 2 reads "never greater than", 1 reads "equals to",
  // and 0 leaves the minimum out although minMz still holds 40.
  in.options.minMzMode = 2;
  in.options.minMz = 40;
  in.options.maxMzOn = 1;
  in.options.maxMz = 300;
  in.options.minAbundanceOn = 1;
  in.options.minAbundance = 5;
  in.constraintsUsed = true;
  EXPECT_EQ(SummaryOptionsText(in),
            "Reverse Search\nPresearch search only MW = 78\nPenalize rare compounds\n"
            "Limits : Minimum m/z never greater than 40. Maximum m/z 300. Minimum abundance 5.\n"
            "Constraints have been used");
  in.options.searchType = kAlgorithmSimple;  // no penalty outside Quick and Normal
  in.options.presearch = kPresearchByInchiKey;
  // The flags decide, not the values: maxMz stays 300 and minAbundance stays 5, yet both sentences
  // vanish from the next text.
  in.options.maxMzOn = 0;
  in.options.minAbundanceOn = 0;
  in.options.minMzMode = 1;
  EXPECT_EQ(SummaryOptionsText(in), "Reverse Search\nPresearch Limits : Minimum m/z equals to 40. \nConstraints have been used");
  in.options.minMzMode = 0;  // limits on, but none set
  EXPECT_EQ(SummaryOptionsText(in), "Reverse Search\nPresearch Constraints have been used");

  in.searchType = kSearchStructureSimilarity;
  in.options.matchRings = true;
  in.options.matchClusters = true;
  // Rings come before clusters when both are set. The reverse, limits and constraint settings left
  // from the steps above add nothing for this type, so with both matches off the text is empty.
  EXPECT_EQ(SummaryOptionsText(in), "Match number of rings. \n");
  in.options.matchRings = false;
  EXPECT_EQ(SummaryOptionsText(in), "Match number of clusters. \n");
  in.options.matchClusters = false;
  EXPECT_EQ(SummaryOptionsText(in), "");
}

TEST(SearchSummary, PagesByTypeAndConstraints) {
  SearchSummaryInput in;
  in.searchType = kSearchAnyPeaks;
  EXPECT_EQ(SummaryPagesOf(in), std::vector<SummaryPage>{SummaryPage::Options});
  in.constraintsUsed = true;
  EXPECT_EQ(SummaryPagesOf(in), (std::vector<SummaryPage>{SummaryPage::Options, SummaryPage::Constraints}));
  in.searchType = kSearchStructureSimilarity;
  // The first page depends on the type: Options for any peaks, Search for structure similarity,
  // and none for a precursor search, which keeps only its Constraints page.
  EXPECT_EQ(SummaryPagesOf(in), (std::vector<SummaryPage>{SummaryPage::Search, SummaryPage::Constraints}));
  in.searchType = kSearchPrecursorMz;
  EXPECT_EQ(SummaryPagesOf(in), std::vector<SummaryPage>{SummaryPage::Constraints});
  in.searchType = kSearchExactMass;
  in.constraintsUsed = false;
  in.exactMass.valueKind = kValueMass;
  in.exactMass.value = "180.0634";
  // The middle part comes from DescribeExactMassOptions itself, so only the heading, the "\r"
  // break and the constraint line are fixed here.
  EXPECT_EQ(SummaryOptionsPageText(in), "Exact Mass: " + DescribeExactMassOptions(in.exactMass) + "\rNo constraints");
}

TEST(SearchSummary, ConstraintsPageTexts) {
  SearchConstraints c;
  const ExactMassRangeFn noWindow = [](const ExactMassOptions&, uint32_t&, uint32_t&) { return false; };
  // An unused constraint still gets a text: the name reads "None" and the mass range falls back to
  // 0 to 2000.
  ConstraintsSummary s = SummarizeConstraints(c, kSearchLibrarySpectrum, noWindow, "");
  EXPECT_EQ(s.nameFragment, "None");
  EXPECT_EQ(s.massText, "Precursor m/z from 0 to 2000");
  EXPECT_TRUE(s.otherConstraints.empty());

  c.nameActive = true;
  c.nameFragment = "METHYL";
  c.mwActive = true;
  c.mwMin = 70;
  c.mwMax = 90;
  c.otherDbActive = true;
  c.peaksActive = true;
  c.peaks = {{77, 10, 100, u'N'}, {15, 1, 50, u'L'}};
  c.peaksMode = 0;
  c.elementCountsActive = true;
  c.elementCounts = {{"CL", u'>', 2}};
  c.elementsPresentActive = true;
  c.elementsMode = 1;
  c.elements = {"C", "H", "Cl"};
  c.tagsActive = true;
  c.tags = "SOLVENT=water";
  c.charge.active = true;
  c.instrumentActive = true;  // no type bit: not listed
  s = SummarizeConstraints(c, kSearchLibrarySpectrum, noWindow, "Drug, Food, Pesticide");
  EXPECT_EQ(s.nameFragment, "METHYL");
  EXPECT_EQ(s.massText, "Precursor m/z from 70 to 90");
  EXPECT_EQ(s.otherDatabases, (std::vector<std::string>{"Drug", "Food", "Pesticide"}));
  ASSERT_EQ(s.peaks.size(), 2u);
  // The row puts the kind first, then m/z, low and high, so {15, 1, 50, L} becomes "L", "15", "1",
  // "50".
  EXPECT_EQ(s.peaks[1], (std::array<std::string, 4>{"L", "15", "1", "50"}));
  EXPECT_EQ(s.peakMode, "Absolute");
  EXPECT_EQ(s.elementsMode, "Some of \rthese");
  ASSERT_EQ(s.elementCounts.size(), 1u);
  // The stored "CL" is shown in the usual spelling of the element, "Cl".
  EXPECT_EQ(s.elementCounts[0], (std::array<std::string, 3>{"Cl", ">", "2"}));
  EXPECT_EQ(s.elementsPresent.size(), 3u);
  // Name, weight, peaks and elements are active too, but they have fields of their own and are not
  // repeated in this list.
  EXPECT_EQ(s.otherConstraints, "Tags in Comment\r\nMS/MS Charge\r\n");

  // An exact-mass window the engine accepts replaces the MW range and is listed.
  c.exactMassActive = true;
  c.exactMass.value = "180.0634";
  // The answer true is what switches the mass text; the window's two numbers do not appear in it.
  const ExactMassRangeFn window = [](const ExactMassOptions&, uint32_t& low, uint32_t& high) {
    low = 1800;
    high = 1801;
    return true;
  };
  s = SummarizeConstraints(c, kSearchLibrarySpectrum, window, "");
  EXPECT_EQ(s.massText, "Exact Mass: " + DescribeExactMassOptions(c.exactMass));
  // rfind from position 0 that returns 0 is a starts-with test, which leaves room for the tag and
  // charge lines that are still active.
  EXPECT_EQ(s.otherConstraints.rfind("Exact Mass\r\n", 0), 0u);
  s = SummarizeConstraints(c, kSearchFormula, window, "");
  // The same constraints stay set, so it is the formula search type alone that hides the mass text
  // and the elements.
  EXPECT_FALSE(s.showMassText);
  EXPECT_FALSE(s.showElements);
}

}  // namespace

}  // namespace tolvan
