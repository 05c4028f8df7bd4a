// Splitting a structure along a drawn region: biphenyl cut between its rings, a region
// around nothing, a ring the region cuts, and the carbon labels the split adds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brenzik/chem/structure_rings.h"
#include "brenzik/testing/drawn_structure.h"
#include "brenzik/depiction/structure_split.h"
#include "common/canvas/recording_canvas.h"

namespace brenzik {
namespace {

using brenzik_test::Atom;
using brenzik_test::Bond;
using canvas::Point;

// Biphenyl with flat hexagons: ring A around (0, 0) (atom 0 at (20, 0)), ring B around
// (60, 0) (atom 9 at (40, 0)), bonds of ring A, the bond between the rings, bonds of ring B.
StructureRecord Biphenyl() {
  std::vector<Atom> atoms;
  for (int cx : {0, 60})
    for (Atom a : std::vector<Atom>{{20, 0}, {10, 17}, {-10, 17}, {-20, 0}, {-10, -17}, {10, -17}})
      atoms.push_back({a.x + cx, a.y});
  std::vector<Bond> bonds;
  for (int i = 0; i < 6; ++i) bonds.push_back({i, (i + 1) % 6, 4});
  bonds.push_back({0, 9, 1});
  for (int i = 0; i < 6; ++i) bonds.push_back({6 + i, 6 + (i + 1) % 6, 4});
  StructureRecord r = brenzik_test::Draw(atoms, bonds);
  std::string formula;
  EXPECT_EQ(PrepareStructureRecord(&r, 0, 0, formula, 40), 0);
  EXPECT_EQ(int{r.ringCount}, 2);
  return r;
}

struct Split {
  const StructureRecord record;
  StructureRecord fitted;  // as the split fits it, to draw regions around atoms
  FragmentHighlight highlight;
  StructureRecord inside, outside, labelled;
  canvas::RecordingCanvas canvas;
  canvas::FontSpec font;
  StructureDrawing drawing;
  canvas::Point offset;  // where record coordinates are drawn, once fitted
  int result = -9;

  explicit Split(const StructureRecord& r) : record(r), fitted(r) {
    std::memset(&highlight, 0, sizeof highlight);
    std::memset(&inside, 0x5A, sizeof inside);
    std::memset(&outside, 0x5A, sizeof outside);
    std::memset(&labelled, 0x5A, sizeof labelled);
    drawing.font = &font;
    drawing.box = {0, 0, 400, 300};
    picture_detail::FitStructure(fitted, canvas::RecordingCanvas::MetricsOf(font), drawing.box, offset);
    for (int q = 1; q < r.pointCount && scale == 0; ++q)
      if (r.pointX[q] != r.pointX[0])
        scale = static_cast<double>(fitted.pointX[q] - fitted.pointX[0]) / (r.pointX[q] - r.pointX[0]);
  }
  // A record x coordinate as drawn.
  int DrawnX(int x) const { return offset.x + static_cast<int>(x * scale); }
  void Run(const SelectionRegion& region) {
    result = DrawStructureWithRegions(canvas, record, highlight, drawing, region, inside, outside, labelled);
    EXPECT_EQ(std::memcmp(&record, &original, sizeof record), 0) << "the caller's record changed";
  }
  double scale = 0;  // drawn pixels per record unit
  const StructureRecord original = record;
};

SelectionRegion LeftOf(int x) { return SelectionRegion({{-10000, -10000}, {x, -10000}, {x, 10000}, {-10000, 10000}}); }

int Marked(const int8_t* marks, int n) {
  int marked = 0;
  for (int i = 0; i < n; ++i) marked += marks[i] == kMarkHighlighted ? 1 : 0;
  return marked;
}

TEST(StructureSplit, RegionAroundOneRingOfBiphenyl) {
  Split s(Biphenyl());
  s.Run(LeftOf(s.DrawnX(30)));  // between the rings
  ASSERT_EQ(s.result, 1);

  EXPECT_EQ(int{s.inside.bondEndCount}, 12);
  EXPECT_EQ(int{s.inside.pointCount}, 12);  // the bond's inner end is a ring atom already
  EXPECT_EQ(int{s.inside.ringCount}, 1);
  EXPECT_EQ(int{s.inside.ringX[0]}, int{s.fitted.ringX[0]});
  EXPECT_EQ(int{s.outside.bondEndCount}, 12);
  EXPECT_EQ(int{s.outside.ringCount}, 1);
  EXPECT_EQ(int{s.outside.ringX[0]}, int{s.fitted.ringX[1]});
  bool outerEnd = false;  // the cut bond's outer end belongs to the outside part
  for (int p = 0; p < s.outside.pointCount; ++p)
    outerEnd = outerEnd || (s.outside.pointX[p] == s.fitted.pointX[13] && s.outside.pointY[p] == s.fitted.pointY[13]);
  EXPECT_TRUE(outerEnd);

  // The highlight shows the inside part and dashes the bond the region cuts.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s.highlight.bondMark[i], kMarkHighlighted);
    EXPECT_EQ(s.highlight.dashed[i], 0);
  }
  EXPECT_EQ(s.highlight.bondMark[6], kMarkHighlighted);
  EXPECT_EQ(s.highlight.dashed[6], 1);
  for (int i = 7; i < 13; ++i) EXPECT_EQ(s.highlight.bondMark[i], 0);
  EXPECT_EQ(s.highlight.highlightedBondCount, 7);

  // Every carbon got its label in the record handed back; each part holds its six.
  ASSERT_EQ(int{s.labelled.labelCount}, 12);
  EXPECT_EQ(int{s.labelled.pointX[13]}, int{s.record.pointX[13]});  // in the caller's coordinates
  std::vector<std::string> labels;
  for (int l = 0; l < 12; ++l) labels.push_back(RecordLabel(s.labelled, l));
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "C"), 2);
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "CH"), 10);
  EXPECT_EQ(int{s.inside.labelCount}, 6);
  EXPECT_EQ(int{s.outside.labelCount}, 6);
  EXPECT_EQ(Marked(s.highlight.labelMark, 12), 6);
  for (int l = 0; l < s.inside.labelCount; ++l) {
    const int p = s.inside.labelPoint[l];
    EXPECT_EQ(int{s.inside.pointX[p]}, int{s.inside.labelX[l]});
    EXPECT_EQ(int{s.inside.pointY[p]}, int{s.inside.labelY[l]});
  }

  // The split draws no structure, only the title; the next paint shows the labels.
  EXPECT_TRUE(s.canvas.OpsOf(canvas::RecordedOp::kLine).empty());
  canvas::RecordingCanvas next;
  StructureDrawing paint = s.drawing;
  paint.highlight = &s.highlight;
  EXPECT_EQ(DrawHighlightedStructure(next, s.labelled, paint), 1);
  EXPECT_EQ(next.OpsOf(canvas::RecordedOp::kFill).size(), 12u);
}

TEST(StructureSplit, RegionAroundNothing) {
  Split s(Biphenyl());
  s.Run(SelectionRegion({{-5000, -5000}, {-4000, -5000}, {-4000, -4000}}));
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(int{s.inside.pointCount}, 0);
  EXPECT_EQ(int{s.inside.bondEndCount}, 0);
  EXPECT_EQ(int{s.inside.ringCount}, 0);
  EXPECT_EQ(int{s.inside.labelCount}, 0);
  EXPECT_EQ(int{s.outside.bondEndCount}, 26);
  EXPECT_EQ(int{s.outside.ringCount}, 2);
  EXPECT_EQ(int{s.outside.labelCount}, 12);
  EXPECT_EQ(Marked(s.highlight.bondMark, 13), 0);
  EXPECT_EQ(s.highlight.highlightedBondCount, 0);
}

TEST(StructureSplit, ARingTheRegionCutsBelongsToNeitherPart) {
  Split s(Biphenyl());
  s.Run(LeftOf(s.DrawnX(0)));  // through the middle of ring A
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(int{s.inside.ringCount}, 0);
  EXPECT_EQ(int{s.outside.ringCount}, 1);
  EXPECT_EQ(int{s.outside.ringX[0]}, int{s.fitted.ringX[1]});
  EXPECT_GT(int{s.inside.bondEndCount}, 0);
}

TEST(StructureSplit, AtomsWithoutBondsGoToTheirSide) {
  // Sodium benzoate drawn as two pieces: the sodium ion lies apart from the anion.
  StructureRecord r = brenzik_test::Draw({{0, 0}, {20, 0, "O-"}, {80, 0, "Na+"}}, {{0, 1, 1}});
  Split s(r);
  s.Run(LeftOf(s.DrawnX(50)));
  ASSERT_EQ(s.result, 1);
  EXPECT_EQ(int{s.inside.bondEndCount}, 2);
  EXPECT_EQ(int{s.outside.bondEndCount}, 0);
  ASSERT_EQ(int{s.outside.pointCount}, 1);
  ASSERT_EQ(int{s.outside.labelCount}, 1);
  EXPECT_EQ(RecordLabel(s.outside, 0), "Na+");
}

TEST(StructureSplit, RecordBeyondItsLimitsIsLeftAlone) {
  StructureRecord r = Biphenyl();
  r.labelCount = kStructureMaxLabels + 1;
  Split s(r);
  StructureRecord untouched;
  std::memset(&untouched, 0x5A, sizeof untouched);
  s.Run(LeftOf(100));
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.canvas.Texts(), std::vector<std::string>{"Cannot draw"});
  EXPECT_EQ(std::memcmp(&s.inside, &untouched, sizeof untouched), 0);
  EXPECT_EQ(std::memcmp(&s.outside, &untouched, sizeof untouched), 0);
  EXPECT_EQ(std::memcmp(&s.labelled, &untouched, sizeof untouched), 0);
}

TEST(StructureSplit, RegionIsInsideByTheEvenOddRule) {
  // An L-shaped region and a ring-shaped one (outer square, inner square drawn back).
  const SelectionRegion l({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
  const SelectionRegion frame({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}});
  const struct {
    const SelectionRegion& region;
    Point p;
    bool inside;
  } cases[] = {
      {l, {2, 2}, true}, {l, {8, 2}, true}, {l, {2, 8}, true}, {l, {8, 8}, false}, {l, {-1, 5}, false},
      {frame, {1, 5}, true}, {frame, {5, 5}, false}, {frame, {8, 8}, true}, {frame, {12, 5}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.region.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
  EXPECT_FALSE(SelectionRegion({}).Contains({0, 0}));
}

}  // namespace
}  // namespace brenzik
