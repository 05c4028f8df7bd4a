// The moved peaks of a hybrid comparison turned into head-to-tail split entries: what is
// taken, and every way an entry can fail to fit the second spectrum's peak list.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "common/peak_explanation_block.h"
#include "tolvan/plot/split_peaks.h"

namespace tolvan {
namespace {

// One move takes two entries in a row: Moved gives the peak's index and m/z in its first and last
// fields, and Share puts the percentage where the index was and the target m/z last.
PeakExplanation Moved(int index, const std::string& mz) { return {index, kPeakExplanationMovedPeak, 0, mz}; }
PeakExplanation Share(int percent, const std::string& mz) { return {percent, kPeakExplanationMovedShare, 0, mz}; }

using Split = std::tuple<int, int, std::string>;  // index, percentage, m/z text

// Tuples bring their own == and are printed by gtest on a mismatch.
std::vector<Split> SplitsOf(const std::vector<SplitPeakEntry>& entries) {
  std::vector<Split> out;
  for (const SplitPeakEntry& e : entries) out.emplace_back(e.index, e.percentage, e.mzText);
  return out;
}

TEST(SplitPeaksOfExplanations, TakesWholeMovesThatFitTheList) {
  // The second spectrum as the plot lists it: accurate m/z texts.
  const std::vector<PeakAnnotation> peaks = {{"77.0386", "200", ""}, {"105.0335", "999", ""}, {"122.0600", "300", ""}};
  struct Case {
    const char* name;
    std::vector<PeakExplanation> explanations;
    std::vector<Split> expected;
  };
  // An entry is taken when its index lies in the list and its m/z agrees with that peak as a
  // number: 122.06 matches the text 122.0600, 106.5 does not match 105.0335. Shares of one peak
  // are summed in order: 60 + 30 makes 90, and 20 more would pass 100, so the third move is
  // dropped whole, not cut to 10. A Share without a Moved right before it, or a Moved without a
  // Share right after it, is ignored.
  const Case cases[] = {
      {"one move", {Moved(1, "105.0335"), Share(100, "119.0491")}, {{1, 100, "119.0491"}}},
      {"among entries of other kinds",
       {{105, kPeakExplanationMatched, 0, "in both"}, Moved(0, "77.0386"), Share(40, "91.0542"),
        {122, kPeakExplanationLibraryOnly, 0, "library only"}},
       {{0, 40, "91.0542"}}},
      {"several moves of one peak add up to 100 at most",
       {Moved(1, "105.0335"), Share(60, "119.0491"), Moved(1, "105.0335"), Share(30, "133.06"), Moved(1, "105.0335"),
        Share(20, "147.07")},
       {{1, 60, "119.0491"}, {1, 30, "133.06"}}},
      {"index outside the list", {Moved(3, "150"), Share(100, "164"), Moved(-1, "77"), Share(100, "91")}, {}},
      {"a list other than the engine's", {Moved(1, "106.5"), Share(100, "120.5")}, {}},
      {"an index without its m/z", {Moved(1, ""), Share(100, "119.0491")}, {}},
      {"a share outside 1..100", {Moved(1, "105.0335"), Share(0, "119"), Moved(2, "122.06"), Share(101, "136")}, {}},
      {"a target that is no m/z", {Moved(1, "105.0335"), Share(50, "none"), Moved(2, "122.06"), Share(50, "")}, {}},
      {"entries apart or out of order",
       {Share(100, "119.0491"), Moved(1, "105.0335"), Moved(2, "122.06"), Share(50, "136.07")},
       {{2, 50, "136.07"}}},
      {"a move cut off at the end", {Moved(1, "105.0335")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitsOf(SplitPeaksOfExplanations(c.explanations, peaks)), c.expected);
  }
  // With no peaks to refer to, index 0 is outside the list too.
  EXPECT_TRUE(SplitPeaksOfExplanations({Moved(0, "77"), Share(100, "91")}, {}).empty());
}

}  // namespace
}  // namespace tolvan
