// The tandem peaks read from a spectrum's annotation lines ("m/z<TAB>abundance[<TAB>text]"),
// which the tandem index of a library and a query from a spectrum's lines are made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvan32/index/search_index_files.h"

namespace tolvan32 {
namespace {

struct AnnotationLinesCase {
  const char* name;
  std::string joined;                        // lines separated by '\n'
  std::vector<search::TandemPeak> peaks;     // what they give, in order
  std::vector<int32_t> lineOf;               // the line of each peak
  bool decimals;                             // some m/z has a decimal point
};

TEST(AnnotationLines, GivePeaksOnlyFromLinesWithAReadableMzAndAbundance) {
  const std::vector<AnnotationLinesCase> cases = {
      {"accurate line with a text", "133.0648\t999\tC8H9O+", {{133.0648, 999}}, {0}, true},
      {"whole m/z only", "57\t120\n91\t45", {{57, 120}, {91, 45}}, {0, 1}, false},
      {"whole and accurate", "57\t120\n91.0542\t45", {{57, 120}, {91.0542, 45}}, {0, 1}, true},
      // A point in the abundance or in the text says nothing about the m/z.
      {"point after the m/z", "60\t7.5\n61\t3\tloss of 18.0106", {{60, 7.5}, {61, 3}}, {0, 1}, false},
      {"abundance with an exponent", "100.5\t2.5e3", {{100.5, 2500}}, {0}, true},
      {"a tab in the text", "80.25\t5\tfragment\t1.5", {{80.25, 5}}, {0}, true},
      // Lines that give no peak still count as lines.
      {"lines without a peak",
       "no tab here\nabc\t12\n12.5\t0\n-3.5\t10\n12.5\txyz\n\n\t5\n44.9977\t\n150.5\t8",
       {{150.5, 8}},
       {8},
       true},
      {"a point only in lines without a peak", "12.5\t0\n70\t9", {{70, 9}}, {1}, false},
      {"nothing", "", {}, {}, false},
  };
  for (const auto& c : cases) {
    std::vector<search::TandemPeak> peaks = {{1, 1}};  // left from an earlier call
    std::vector<int32_t> lineOf = {7};
    const bool decimals = PeaksOfLines(c.joined, '\n', peaks, &lineOf);
    EXPECT_EQ(decimals, c.decimals) << c.name;
    ASSERT_EQ(peaks.size(), c.peaks.size()) << c.name;
    for (size_t i = 0; i < peaks.size(); ++i) {
      EXPECT_EQ(peaks[i].mz, c.peaks[i].mz) << c.name << ", peak " << i;
      EXPECT_EQ(peaks[i].intensity, c.peaks[i].intensity) << c.name << ", peak " << i;
    }
    EXPECT_EQ(lineOf, c.lineOf) << c.name;
  }
}

}  // namespace
}  // namespace tolvan32
