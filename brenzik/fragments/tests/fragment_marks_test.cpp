// The fragment's marks in the drawn structure: bonds and labels from the library's segment
// points, the hydrogen counts a rearrangement moves, and the copy without the drawing's marks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "brenzik/chem/structure_atoms.h"
#include "brenzik/fragments/fragment_marks.h"
#include "dormik/dormik.h"

namespace brenzik {
namespace {

TEST(AdjustLabelHydrogens, Table) {
  struct Case {
    const char* label;
    int delta;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"NH", 1, "NH2"},   {"NH2", -1, "NH"}, {"OH", -1, "O"},     {"CH3", 1, "CH4"}, {"O", -1, std::nullopt},
      {"O", 1, "OH"},     {"NH+", 1, "NH2+"}, {"Hg", 1, "HgH"},   {"SH2", -1, "SH"}, {"+", 1, std::nullopt},
      {"NH3+", -1, "NH2+"},
  };
  for (const Case& c : cases) EXPECT_EQ(AdjustLabelHydrogens(c.label, c.delta), c.expected) << c.label << c.delta;
}

// Propanol drawn as C1-C2-C3-O: three bonds, an "OH" label on the oxygen.
std::unique_ptr<StructureRecord> Propanol() {
  auto s = std::make_unique<StructureRecord>();
  std::memset(s.get(), 0, sizeof *s);
  const int xy[][2] = {{0, 0}, {20, 10}, {20, 10}, {40, 0}, {40, 0}, {60, 10}};
  for (int i = 0; i < 6; ++i) s->pointX[i] = xy[i][0], s->pointY[i] = xy[i][1];
  s->pointCount = 6;
  s->bondEndCount = 6;
  s->labelCount = 2;
  s->labelX[0] = 60, s->labelY[0] = 10;
  s->labelX[1] = 0, s->labelY[1] = 0;
  SetRecordLabel(*s, 0, "OH");
  SetRecordLabel(*s, 1, "^N+");
  return s;
}

// A point buffer of segments {x1, y1, x2, y2, flag1, flag2}.
std::vector<int32_t> Points(const std::vector<std::array<int, 6>>& segments) {
  std::vector<int32_t> b(DORMIK_HIGHLIGHT_BYTES / 4, 0);
  int n = 0;
  for (const auto& s : segments) {
    b[1 + 2 * n] = s[0], b[2 + 2 * n] = s[1], b[1 + 2 * DORMIK_HIGHLIGHT_POINTS + n] = s[4];
    ++n;
    b[1 + 2 * n] = s[2], b[2 + 2 * n] = s[3], b[1 + 2 * DORMIK_HIGHLIGHT_POINTS + n] = s[5];
    ++n;
  }
  b[0] = n;
  return b;
}

TEST(HighlightFragmentBonds, MarksBondsLabelsAndCutEnds) {
  const auto s = Propanol();
  FragmentHighlight h;
  // C2-C3 whole (drawn the other way round, off by 2 units) and C3-O; C1-C2 cut at C1.
  const auto points = Points({{41, 2, 18, 9, 1, 1}, {40, 0, 60, 10, 1, 1}, {0, 0, 20, 10, 0, 1}});
  EXPECT_EQ(HighlightFragmentBonds(h, *s, points.data(), nullptr), 3);
  EXPECT_EQ(h.bondMark[0] & 0x0F, kMarkHighlighted);
  EXPECT_EQ(h.bondMark[1] & 0x0F, kMarkHighlighted);
  EXPECT_EQ(h.bondMark[2] & 0x0F, kMarkHighlighted);
  EXPECT_EQ(std::vector<int>(h.dashed, h.dashed + 3), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(h.labelMark[0], kMarkHighlighted);  // the OH end's flag is set
  EXPECT_EQ(h.labelMark[1], 0);                 // the cut end is not the fragment's
  EXPECT_EQ(h.highlightedLabelCount, 1);
  EXPECT_EQ(h.dottedBond, -1);

  // A hydrogen moved onto the oxygen along segment A (bond C3-O), away along segment B.
  const int32_t shifted[8] = {40, 0, 60, 10, 20, 10, 40, 0};
  const auto oxygen = Points({{40, 0, 60, 10, 1, 1}});
  EXPECT_EQ(HighlightFragmentBonds(h, *s, oxygen.data(), shifted), 1);
  EXPECT_EQ(h.dottedBond, 2);
  EXPECT_EQ(h.doubleBond, 1);
  ASSERT_EQ(h.replacementCount, 1);
  EXPECT_STREQ(h.replacementText[0], "OH2");
  EXPECT_EQ(h.replacedLabel[0], 0);

  EXPECT_EQ(HighlightFragmentBonds(h, *s, Points({{100, 100, 120, 110, 1, 1}}).data(), nullptr), 0);
  EXPECT_FALSE(h.Active());
}

TEST(CopyStructureStrippingMarks, DropsTheMarkAndWhatFollows) {
  const auto s = Propanol();
  auto copy = std::make_unique<StructureRecord>();
  CopyStructureStrippingMarks(*copy, *s);
  EXPECT_EQ(RecordLabel(*copy, 1), "N");
  EXPECT_EQ(RecordLabel(*copy, 0), "OH");
  EXPECT_EQ(copy->bondEndCount, s->bondEndCount);
}

}  // namespace
}  // namespace brenzik
