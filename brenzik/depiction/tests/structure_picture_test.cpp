// Brenzik's structure picture on the recording canvas (16-pixel font: ascent 13, descent 3,
// every character 8 wide): bonds, ring circles, labels turned towards their bond, the
// highlight's colours and styles, refusals, the size estimate, and every structure of the
// public EI collection fitted into its box.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brenzik/chem/structure_rings.h"
#include "brenzik/testing/drawn_structure.h"
#include "brenzik/depiction/structure_picture.h"
#include "common/canvas/recording_canvas.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"

namespace brenzik {
namespace {

using brenzik_test::Atom;
using brenzik_test::Bond;
using brenzik_test::Draw;
using canvas::RecordedOp;
using canvas::RecordingCanvas;

FragmentHighlight NoHighlight() {
  FragmentHighlight h;
  std::memset(&h, 0, sizeof h);
  h.dottedBond = -1;
  h.doubleBond = -1;
  return h;
}

struct Picture {
  RecordingCanvas canvas;
  canvas::FontSpec font;
  StructureDrawing drawing;
  int result = -9;

  explicit Picture(int fontHeight = 16) {
    font.pixelHeight = fontHeight;
    drawing.font = &font;
    drawing.box = {0, 0, 400, 300};
  }
  void Draw(const StructureRecord& record) { result = DrawHighlightedStructure(canvas, record, drawing); }
  std::vector<RecordedOp> Lines() const { return canvas.OpsOf(RecordedOp::kLine); }
  std::vector<RecordedOp> TextOps() const { return canvas.OpsOf(RecordedOp::kText); }
};

// A hexagon with two atoms on the horizontal axis, bond length 20.
std::vector<Atom> FlatHexagon(int cx, int cy) {
  return {{cx + 20, cy}, {cx + 10, cy + 17}, {cx - 10, cy + 17}, {cx - 20, cy}, {cx - 10, cy - 17}, {cx + 10, cy - 17}};
}

std::vector<Bond> RingBonds(int first, int type) {
  std::vector<Bond> bonds;
  for (int i = 0; i < 6; ++i) bonds.push_back({first + i, first + (i + 1) % 6, type});
  return bonds;
}

TEST(StructurePicture, BenzeneIsSixLinesAndOneCircleAtItsCentre) {
  StructureRecord r = Draw(FlatHexagon(100, -50), RingBonds(0, 4));
  std::string formula;
  ASSERT_EQ(PrepareStructureRecord(&r, 0, 0, formula, 40), 0);
  ASSERT_EQ(int{r.ringCount}, 1);
  Picture p;
  p.drawing.title = "Benzene";
  const StructureRecord before = r;
  p.result = DrawHighlightedStructure(p.canvas, r, p.drawing);
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "the caller's record changed";
  const auto lines = p.Lines();
  ASSERT_EQ(lines.size(), 6u);
  const auto circles = p.canvas.OpsOf(RecordedOp::kEllipse);
  ASSERT_EQ(circles.size(), 1u);
  double cx = 0, cy = 0, bond = 0;
  for (const RecordedOp& line : lines) {
    cx += line.points[0].x / 6.0;
    cy += line.points[0].y / 6.0;
    bond += std::hypot(line.points[1].x - line.points[0].x, line.points[1].y - line.points[0].y) / 6.0;
  }
  const canvas::Rect box = circles[0].box;
  EXPECT_NEAR((box.left + box.right) / 2.0, cx, 1.0);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, cy, 1.0);
  // The radius is 10 drawing units scaled as the bonds of 20 units were.
  EXPECT_NEAR(box.Width() / 2.0, bond / 2.0, 1.0);
  const std::vector<std::string> texts = p.canvas.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Benzene"), texts.end());
}

TEST(StructurePicture, MultipleBondsAreOffsetLines) {
  struct Case {
    const char* name;
    Atom to;
    int type;
    int fontHeight;
    size_t lines;
    canvas::Point offset;  // of the first offset line from the bond axis
  } cases[] = {
      // A font of 8 gives no offset of its own: one unit on each side.
      {"double, horizontal", {20, 0}, 2, 8, 2, {0, 1}},
      {"double, diagonal", {20, 20}, 2, 8, 2, {-1, 1}},
      {"double, larger font", {20, 0}, 2, 36, 2, {0, 3}},
      {"triple, horizontal", {20, 0}, 3, 16, 3, {0, 2}},
      {"triple, diagonal", {20, 20}, 3, 16, 3, {-2, 2}},
      {"aromatic", {20, 0}, 4, 16, 1, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p(c.fontHeight);
    p.Draw(Draw({{0, 0}, c.to}, {{0, 1, c.type}}));
    const auto lines = p.Lines();
    ASSERT_EQ(lines.size(), c.lines);
    if (c.lines == 2) {
      EXPECT_EQ(lines[0].points[0].x - lines[1].points[0].x, 2 * c.offset.x);
      EXPECT_EQ(lines[0].points[0].y - lines[1].points[0].y, 2 * c.offset.y);
    } else if (c.lines == 3) {
      EXPECT_EQ(lines[1].points[0].x - lines[0].points[0].x, c.offset.x);
      EXPECT_EQ(lines[1].points[0].y - lines[0].points[0].y, c.offset.y);
      EXPECT_EQ(lines[2].points[0].x - lines[0].points[0].x, -c.offset.x);
      EXPECT_EQ(lines[2].points[0].y - lines[0].points[0].y, -c.offset.y);
    }
  }
}

// The characters drawn, in order, with the horizontal centre of each.
struct DrawnLabel {
  std::string text;
  std::vector<int> centres;
  std::vector<int> tops;
};

DrawnLabel LabelOf(const Picture& p) {
  DrawnLabel d;
  for (const RecordedOp& op : p.TextOps()) {
    for (size_t i = 0; i < op.text.size(); ++i) {
      d.text += op.text[i];
      d.centres.push_back(op.box.left + 8 * static_cast<int>(i) + 4);
      d.tops.push_back(op.box.top);
    }
  }
  return d;
}

TEST(StructurePicture, LabelsTurnTowardsTheirBond) {
  struct Case {
    const char* name;
    std::vector<Atom> atoms;  // the label's atom first
    std::vector<Bond> bonds;
    const char* drawn;
    int onPoint;  // the character centred on the atom; -1: the whole text centred
  } cases[] = {
      {"OH, bond to the right", {{0, 0, "OH"}, {20, 0}}, {{0, 1, 1}}, "HO", 1},
      {"NH3+, bond to the right", {{0, 0, "NH3+"}, {20, 0}}, {{0, 1, 1}}, "+H3N", 3},
      {"PH, bond to the right", {{0, 0, "PH"}, {20, 0}}, {{0, 1, 1}}, "HP", 1},
      {"OH, bond to the left", {{0, 0, "OH"}, {-20, 0}}, {{0, 1, 1}}, "OH", 0},
      {"HO, bond to the left", {{0, 0, "HO"}, {-20, 0}}, {{0, 1, 1}}, "OH", 0},
      {"H3C, bond downwards", {{0, 0, "H3C"}, {0, 20}}, {{0, 1, 1}}, "CH3", 0},
      {"Cl, bond to the right", {{0, 0, "Cl"}, {20, 0}}, {{0, 1, 1}}, "Cl", -1},
      {"OH between two bonds", {{0, 0, "OH"}, {20, 0}, {-20, 10}}, {{0, 1, 1}, {0, 2, 1}}, "OH", -1},
      {"^O- with its mark cut", {{0, 0, "^O-"}, {-20, 0}}, {{0, 1, 1}}, "O-", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p;
    p.Draw(Draw(c.atoms, c.bonds));
    const DrawnLabel label = LabelOf(p);
    EXPECT_EQ(label.text, c.drawn);
    const int x = p.Lines()[0].points[0].x;  // the label's atom as drawn
    if (c.onPoint >= 0) {
      ASSERT_LT(static_cast<size_t>(c.onPoint), label.centres.size());
      EXPECT_EQ(label.centres[static_cast<size_t>(c.onPoint)], x);
    } else {
      EXPECT_EQ((label.centres.front() + label.centres.back()) / 2, x);
    }
  }
}

TEST(StructurePicture, ChargesRaisedCountsLoweredOnABackgroundBox) {
  Picture p;
  p.Draw(Draw({{0, 0, "NH3+"}, {20, 0}}, {{0, 1, 1}}));
  const DrawnLabel label = LabelOf(p);
  ASSERT_EQ(label.text, "+H3N");
  const int baseTop = label.tops[3];
  EXPECT_EQ(label.tops[0], baseTop - 3);  // "+" raised by the descent
  EXPECT_EQ(label.tops[1], baseTop);
  EXPECT_EQ(label.tops[2], baseTop + 3);  // the count lowered
  const auto fills = p.canvas.OpsOf(RecordedOp::kFill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].color, GetStructureBackColor());
  EXPECT_EQ(fills[0].box.left, label.centres[0] - 4 - 1);
  EXPECT_EQ(fills[0].box.right, label.centres[3] + 4);
}

TEST(StructurePicture, AtomsWithoutBondsAreScaledAndLabelled) {
  Picture p;
  p.Draw(Draw({{0, 0, "Na+"}, {60, 0, "Cl-"}}, {}));
  EXPECT_EQ(p.result, 1);
  EXPECT_TRUE(p.Lines().empty());
  const DrawnLabel label = LabelOf(p);
  EXPECT_EQ(label.text, "Na+Cl-");
  for (int x : label.centres) {
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 400);
  }
  EXPECT_GT(label.centres[3] - label.centres[0], 60);  // spread over the box, not left at 60 units
}

TEST(StructurePicture, HighlightColoursAndStyles) {
  // A chain of three bonds with a labelled end.
  const StructureRecord chain = Draw({{0, 0}, {20, 0}, {40, 10}, {60, 0, "OH"}}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
  FragmentHighlight h = NoHighlight();
  h.bondMark[0] = kMarkHighlighted;
  h.bondMark[1] = kMarkHighlighted | kMarkSecond;
  h.labelMark[0] = kMarkHighlighted;
  h.dashed[2] = 1;
  h.highlightedBondCount = 2;

  Picture p;
  p.drawing.highlight = &h;
  p.Draw(chain);
  auto lines = p.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].pen.color, canvas::Rgb(255, 0, 0));
  EXPECT_EQ(lines[1].pen.color, canvas::Rgb(0, 255, 0));
  EXPECT_EQ(lines[2].pen.color, canvas::Rgb(0, 172, 0));
  EXPECT_EQ(lines[2].pen.style, canvas::LineStyle::kDashDotDot);
  EXPECT_EQ(lines[0].pen.style, canvas::LineStyle::kSolid);
  EXPECT_EQ(p.TextOps()[0].color, canvas::Rgb(255, 0, 0));

  // The same marks with all counts zero draw plainly, apart from the dashed bond.
  FragmentHighlight idle = h;
  idle.highlightedBondCount = 0;
  Picture plain;
  plain.drawing.highlight = &idle;
  plain.Draw(chain);
  lines = plain.Lines();
  EXPECT_EQ(lines[0].pen.color, canvas::kBlack);
  EXPECT_EQ(lines[1].pen.color, canvas::kBlack);
  EXPECT_EQ(lines[2].pen.style, canvas::LineStyle::kDashDotDot);
  EXPECT_EQ(plain.TextOps()[0].color, canvas::kBlack);

  // Printed in black and white: highlighted bonds dotted black, label texts black.
  Picture printed;
  printed.drawing.highlight = &h;
  printed.drawing.mode = DrawingMode::kPrinting;
  printed.drawing.printBlackAndWhite = true;
  printed.Draw(chain);
  lines = printed.Lines();
  EXPECT_EQ(lines[0].pen.color, canvas::kBlack);
  EXPECT_EQ(lines[0].pen.style, canvas::LineStyle::kDot);
  EXPECT_EQ(lines[1].pen.color, canvas::kBlack);
  EXPECT_EQ(printed.TextOps()[0].color, canvas::kBlack);
}

TEST(StructurePicture, HighlightReplacesLabelsAndRedrawsBonds) {
  const StructureRecord chain = Draw({{0, 0, "CH3"}, {20, 0}, {40, 10, "NH2"}}, {{0, 1, 1}, {1, 2, 1}});
  FragmentHighlight h = NoHighlight();
  std::strcpy(h.replacementText[0], "^CH2");
  h.replacedLabel[0] = 1;
  h.replacementCount = 1;
  h.doubleBond = 0;
  h.dottedBond = 0;
  Picture p;
  p.drawing.highlight = &h;
  p.Draw(chain);
  const auto lines = p.Lines();
  ASSERT_EQ(lines.size(), 3u);  // the first bond as a double bond, its first line dotted
  EXPECT_EQ(lines[0].pen.style, canvas::LineStyle::kDot);
  EXPECT_EQ(lines[1].pen.style, canvas::LineStyle::kSolid);
  const DrawnLabel label = LabelOf(p);
  EXPECT_EQ(label.text, "H3CCH2");  // the amine label shows the replacement, its caret cut
}

TEST(StructurePicture, RefusalsAndTheEmptyRecord) {
  Picture empty;
  empty.Draw(Draw({}, {}));
  EXPECT_EQ(empty.result, 1);
  EXPECT_EQ(empty.canvas.Texts(), std::vector<std::string>{"No Structure"});

  StructureRecord r = Draw({{0, 0, "C"}, {20, 0, "O"}}, {{0, 1, 1}});
  FragmentHighlight tooMany = NoHighlight();
  tooMany.extraLabelCount = kStructureMaxLabels;  // more labels than a record holds
  Picture refused;
  refused.drawing.highlight = &tooMany;
  refused.Draw(r);
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(refused.canvas.Texts(), std::vector<std::string>{"Cannot draw"});
  EXPECT_TRUE(refused.Lines().empty());

  StructureRecord damaged = r;
  damaged.pointCount = -3;
  Picture broken;
  broken.Draw(damaged);
  EXPECT_EQ(broken.result, 0);

  Picture noFont;
  noFont.drawing.font = nullptr;
  noFont.drawing.title = "title";
  noFont.Draw(r);
  EXPECT_EQ(noFont.result, 1);
  EXPECT_EQ(noFont.Lines().size(), 1u);
  EXPECT_TRUE(noFont.TextOps().empty());
}

TEST(StructurePicture, BondTypeOffsetAppliesToPositiveTypes) {
  // Offset 1 turns the double bond (type byte 1) into a triple one; the single bond (0) stays.
  Picture p;
  p.drawing.bondTypeOffset = 1;
  p.Draw(Draw({{0, 0}, {20, 0}, {40, 0}}, {{0, 1, 1}, {1, 2, 2}}));
  EXPECT_EQ(p.Lines().size(), 4u);
}

TEST(StructurePicture, EstimatedExtentMakesABondOneAndAHalfFontHeights) {
  const canvas::FontMetrics m = RecordingCanvas::MetricsOf(canvas::FontSpec{.pixelHeight = 16});
  const canvas::Size chain = EstimateStructureExtent(m, Draw({{0, 0}, {20, 0}, {40, 0}, {60, 0}}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}));
  EXPECT_EQ(chain.width, 3 * 24);
  const canvas::Size labelled = EstimateStructureExtent(m, Draw({{0, 0, "OH"}, {20, 0}}, {{0, 1, 1}}));
  // One bond of 24 and the room of a two-character label on its left.
  EXPECT_EQ(labelled.width, 24 + 2 * 8 + 2);
  EXPECT_EQ(EstimateStructureExtent(m, Draw({{0, 0, "Na"}}, {})), (canvas::Size{50, 50}));
}

// Every structure of the public EI collection, perceived as Brenzik perceives it, draws inside
// its box: atoms, bond lines, ring circles and labels.
TEST(StructurePicture, EveryRecordedStructureFitsItsBox) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  ASSERT_TRUE(reader) << error;
  const canvas::Rect box{10, 20, 410, 320};
  int structures = 0, refused = 0, outside = 0;
  std::string firstOutside;
  formats::ImportedSpectrum s;
  while (reader->Next(s)) {
    if (!s.structure) continue;
    ++structures;
    StructureRecord r = *s.structure;
    std::string formula;
    PrepareStructureRecord(&r, 0, 0, formula, 80);
    Picture p;
    p.drawing.box = box;
    p.Draw(r);
    if (p.result != 1) ++refused;
    bool inside = true;
    // Offset lines of multiple bonds and the background boxes of labels may reach a few
    // pixels past the atoms.
    const auto within = [&](canvas::Point q) {
      return q.x >= box.left - 3 && q.x <= box.right + 3 && q.y >= box.top - 3 && q.y <= box.bottom + 3;
    };
    for (const RecordedOp& op : p.canvas.ops()) {
      if (op.kind == RecordedOp::kLine) inside = inside && within(op.points[0]) && within(op.points[1]);
      if (op.kind == RecordedOp::kEllipse || (op.kind == RecordedOp::kText && op.box.top < box.bottom))
        inside = inside && within({op.box.left, op.box.top}) && within({op.box.right, op.box.bottom});
    }
    if (!inside && outside++ == 0) firstOutside = s.name;
  }
  EXPECT_GT(structures, 11000);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(outside, 0) << "first: " << firstOutside;
}

}  // namespace
}  // namespace brenzik
