// Structure layout and painting on the recording canvas. Its 16-pixel font has ascent 13,
// descent 3 and 8-pixel characters, so every extent below can be worked out by hand.

#include "tolvan/depiction/structure_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/canvas/recording_canvas.h"
#include "tolvan/depiction/structure_drawing.h"

namespace tolvan {
namespace {

using canvas::Point;
using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

RecordingCanvas MakeCanvas() {
  RecordingCanvas c;
  canvas::FontSpec font;
  font.pixelHeight = 16;
  c.SetFont(font);
  return c;
}

// One bond from (x1, y1) to (x2, y2) with a label on the first end.
Molecule OneBond(int x1, int y1, int x2, int y2, const std::string& label, uint8_t code = 0) {
  Molecule m;
  m.points = {{x1, y1}, {x2, y2}};
  m.bondCodes = {code};
  if (!label.empty()) m.labels = {{x1, y1, label}};
  return m;
}

TEST(StructureLabels, TurnToFaceTheirBonds) {
  struct Case {
    const char* text;
    int direction;
    const char* drawn;
  } const cases[] = {
      {"CH3", -1, "H3C"},  {"CH3", 1, "CH3"},   {"H3C", 0, "CH3"},    {"ho", 1, "OH"},       {"OH", 0, "OH"},
      {"NO2", -1, "O2N"},  {"O2N", 1, "NO2"},   {"NH3+", -1, "H3N+"}, {"PH2", -1, "H2P"},    {"PH2", 1, "PH2"},
      {"NH", -1, "HN"},    {"SiH3", -1, "H3Si"}, {"H", -1, "H"},      {"Cl", -1, "Cl"},      {"OH-", -1, "HO-"},
      {"NHCl", -1, "NHCl"}, {"CH3^2+", -1, "H3C^2+"},
  };
  for (const Case& c : cases) EXPECT_EQ(TurnLabel(c.text, c.direction), c.drawn) << c.text << " " << c.direction;
}

TEST(StructureLabels, DirectionAndExtentsFollowTheBonds) {
  RecordingCanvas c = MakeCanvas();
  {  // The only bond comes from the right: "H3C" with the C centred on the atom.
    const Molecule m = OneBond(0, 0, 100, 0, "CH3");
    const StructureLayout layout(c, m, "");
    const LabelBox& box = layout.labelBoxes()[0];
    EXPECT_EQ(box.direction, -1);
    EXPECT_EQ(box.displayText, "H3C");
    EXPECT_EQ(box.pointIndex, 0);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.up, 8);
    EXPECT_EQ(box.down, 8 + 3);  // a digit is lowered by the descent
    EXPECT_EQ(layout.maxLabelWidth(), 24);
  }
  {  // From the left: first character centred; a charge raises the top.
    const Molecule m = OneBond(100, 0, 0, 0, "^N+");
    const StructureLayout layout(c, m, "");
    const LabelBox& box = layout.labelBoxes()[0];
    EXPECT_EQ(box.direction, 1);
    EXPECT_EQ(box.displayText, "N+");
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.right, 12);
    EXPECT_EQ(box.up, 8 + 3);
    EXPECT_EQ(box.down, 8);
  }
  {  // Bonds from both sides keep "OH" centred.
    Molecule m;
    m.points = {{0, 0}, {-50, 0}, {0, 0}, {50, 0}};
    m.bondCodes = {0, 0};
    m.labels = {{0, 0, "OH"}};
    const StructureLayout layout(c, m, "");
    const LabelBox& box = layout.labelBoxes()[0];
    EXPECT_EQ(box.direction, 0);
    EXPECT_EQ(box.displayText, "OH");
    EXPECT_EQ(box.left, 8);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.pointIndex, 2);  // the later bond end wins
  }
  {  // Steeper than 9 to 1 does not count; 5 to 1 does.
    const StructureLayout steep(c, OneBond(0, 0, 1, 10, "CH3"), "");
    EXPECT_EQ(steep.labelBoxes()[0].direction, 0);
    EXPECT_EQ(steep.labelBoxes()[0].displayText, "CH3");
    const Molecule m = OneBond(0, 0, 2, 10, "CH3");
    const StructureLayout slanted(c, m, "");
    EXPECT_EQ(slanted.labelBoxes()[0].direction, -1);
  }
  {  // A lone atom sits on its unbonded point; an empty label stays an empty box.
    Molecule m = OneBond(0, 0, 100, 0, "");
    m.points.push_back({300, 300});
    m.labels = {{300, 300, "Na+"}, {0, 0, ""}};
    const StructureLayout layout(c, m, "");
    EXPECT_EQ(layout.labelBoxes()[0].pointIndex, 2);
    EXPECT_EQ(layout.labelBoxes()[0].direction, 0);
    EXPECT_EQ(layout.labelBoxes()[1].pointIndex, -1);
    EXPECT_TRUE(layout.labelBoxes()[1].displayText.empty());
  }
}

TEST(StructureLayout, FitScaleKeepsLabelsInside) {
  RecordingCanvas c = MakeCanvas();
  // Points from -100 to 100: centre 0; a 200 by 100 rectangle has half sizes 100 and 50.
  Molecule m;
  m.points = {{-100, 0}, {100, 0}, {0, -20}, {0, 20}};
  m.bondCodes = {0, 0};
  {
    const StructureLayout layout(c, m, "");
    EXPECT_DOUBLE_EQ(layout.ComputeFitScale(Rect{0, 0, 200, 100}), 1.0);   // 100 / 100, 50 / 20 = 2.5
    EXPECT_DOUBLE_EQ(layout.ComputeFitScale(Rect{0, 0, 200, 20}), 0.5);    // 10 / 20
    EXPECT_EQ(layout.ComputeFitScale(Rect{0, 0, 0, 100}), 0);
  }
  // "Cl" on the right end (bond from the left, direction 1): right extent 16 - 4 = 12.
  m.labels = {{100, 0, "Cl"}};
  const StructureLayout layout(c, m, "");
  EXPECT_DOUBLE_EQ(layout.ComputeFitScale(Rect{0, 0, 200, 100}), (100.0 - 12) / 100);
  // Without points: the fallback text's width decides.
  const Molecule empty;
  EXPECT_DOUBLE_EQ(StructureLayout(c, empty, "").ComputeFitScale(Rect{0, 0, 10, 10}), 1.0);
  EXPECT_DOUBLE_EQ(StructureLayout(c, empty, "C6H6").ComputeFitScale(Rect{0, 0, 64, 20}), 2.0);
  EXPECT_EQ(StructureLayout(c, empty, "C6H6").ComputeFitScale(Rect{0, 0, 31, 20}), 0);
}

TEST(StructureLayout, FallbackWhenThePictureCannotBeRead) {
  RecordingCanvas c = MakeCanvas();
  const Molecule empty;
  {  // No points: the text centred, digits lowered.
    StructureLayout layout(c, empty, "C6H6");
    layout.DrawInRect(Rect{0, 0, 100, 100});
    EXPECT_TRUE(c.OpsOf(RecordedOp::kLine).empty());
    std::string drawn;
    for (const std::string& t : c.Texts()) drawn += t;
    EXPECT_EQ(drawn, "C6H6");
    const std::vector<RecordedOp> texts = c.OpsOf(RecordedOp::kText);
    // Inner rectangle 2..98; text 32 wide, 16 + 3 high: left 34, top (100 - 19) / 2 = 40.
    EXPECT_EQ(texts.front().box.left, 34);
    EXPECT_EQ(texts.front().box.top, 40);
    EXPECT_EQ(texts[1].box.top, 43);  // "6" lowered
  }
  c.Clear();
  {  // No text: the question mark, when there is room for it.
    StructureLayout layout(c, empty, "");
    layout.DrawInRect(Rect{0, 0, 24, 24});
    EXPECT_EQ(c.Texts(), std::vector<std::string>{"?"});
    c.Clear();
    layout.DrawInRect(Rect{0, 0, 23, 23});
    EXPECT_TRUE(c.ops().empty());
  }
  c.Clear();
  {  // Narrower than the widest label after the margin: the fallback.
    const Molecule m = OneBond(0, 0, 100, 0, "Si(CH3)3");
    StructureLayout layout(c, m, "X");
    layout.DrawInRect(Rect{0, 0, 67, 200});  // 63 wide inside, the label 64
    EXPECT_TRUE(c.OpsOf(RecordedOp::kLine).empty());
    EXPECT_EQ(c.Texts(), std::vector<std::string>{"X"});
  }
  c.Clear();
  {  // A scale of 0.2 or less: the fallback.
    const Molecule m = OneBond(0, 0, 1000, 0, "");
    StructureLayout layout(c, m, "Y");
    layout.DrawInRect(Rect{0, 0, 204, 100});  // 200 / 1000
    EXPECT_EQ(c.Texts(), std::vector<std::string>{"Y"});
  }
}

TEST(StructureLayout, DrawsScaledBondsAndLabels) {
  RecordingCanvas c = MakeCanvas();
  Molecule m;
  m.points = {{0, 0}, {100, 0}, {100, 0}, {200, 0}};
  m.bondCodes = {0, 1};  // single, double
  m.ringCentres = {{100, 50}};
  m.labels = {{200, 0, "OH"}};
  StructureLayout layout(c, m, "");
  layout.DrawInRect(Rect{0, 0, 1000, 400});
  // Scale capped at 16 x 0.125 = 2; inner centre (500, 200), structure centre (100, 0).
  const std::vector<RecordedOp> lines = c.OpsOf(RecordedOp::kLine);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].points, (std::vector<Point>{{300, 200}, {500, 200}}));
  // The double bond: two lines offset by the gap (margin 2), none in the centre.
  EXPECT_EQ(lines[1].points, (std::vector<Point>{{500, 202}, {700, 202}}));
  EXPECT_EQ(lines[2].points, (std::vector<Point>{{500, 198}, {700, 198}}));
  const std::vector<RecordedOp> rings = c.OpsOf(RecordedOp::kEllipse);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].box, (Rect{480, 280, 520, 320}));
  EXPECT_TRUE(rings[0].brush.none);
  // The label box cleared, then "OH" from the left edge: direction 1, O centred on the atom.
  const std::vector<RecordedOp> fills = c.OpsOf(RecordedOp::kFill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].box, (Rect{696, 192, 712, 208}));
  const std::vector<RecordedOp> texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "OH");
  EXPECT_EQ(texts[0].box.left, 696);
  EXPECT_EQ(texts[0].box.top, 192);
  EXPECT_EQ(layout.GetTopEdge(Rect{0, 0, 1000, 400}), 200 - 16);
}

TEST(StructureBonds, TypesAndStereoMarks) {
  RecordingCanvas c = MakeCanvas();
  // Triple bond on a diagonal: centre line plus two at 2g + 1.
  PaintBond(c, Point{0, 0}, Point{30, 40}, 2, 2);
  std::vector<RecordedOp> lines = c.OpsOf(RecordedOp::kLine);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].points, (std::vector<Point>{{0, 0}, {30, 40}}));
  EXPECT_EQ(lines[1].points, (std::vector<Point>{{-4, 3}, {26, 43}}));  // 5/50 x (-40, 30)
  EXPECT_EQ(lines[2].points, (std::vector<Point>{{4, -3}, {34, 37}}));
  c.Clear();
  for (int type : {6, 7}) PaintBond(c, Point{0, 0}, Point{10, 0}, 2, type);
  PaintBond(c, Point{5, 5}, Point{5, 5}, 2, 1);  // length 0: no offset lines
  EXPECT_TRUE(c.ops().empty());
  for (int type : {0, 3, 4, 5}) PaintBond(c, Point{0, 0}, Point{10, 0}, 2, type);
  EXPECT_EQ(c.OpsOf(RecordedOp::kLine).size(), 4u);
  c.Clear();

  // Wedge from (0, 0) to (40, 0), gap 2: half width min(2, 5) = 2.
  PaintStereoBond(c, Point{0, 0}, Point{40, 0}, 2, 1);
  ASSERT_EQ(c.OpsOf(RecordedOp::kPolygon).size(), 1u);
  EXPECT_EQ(c.OpsOf(RecordedOp::kPolygon)[0].points, (std::vector<Point>{{0, 0}, {40, 2}, {40, -2}}));
  c.Clear();
  // Hash: step max(min(40/6, 3), 3) = 3, n = 13 lines plus the first.
  PaintStereoBond(c, Point{0, 0}, Point{40, 0}, 2, 6);
  lines = c.OpsOf(RecordedOp::kLine);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines.back().points, (std::vector<Point>{{40, 2}, {40, -3}}));  // widest, minus the unit step
  c.Clear();
  PaintStereoBond(c, Point{0, 0}, Point{40, 0}, 2, 4);  // wavy: 3n/2 = 19 segments from the narrow end
  lines = c.OpsOf(RecordedOp::kLine);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines.front().points.front(), (Point{0, 0}));
  c.Clear();
  // A stereo code with magnitude 2 draws nothing; the negative bit turns a wedge round.
  Molecule m = OneBond(0, 0, 100, 0, "", static_cast<uint8_t>(2 << kBondStereoShift));
  StructureLayout(c, m, "").DrawInRect(Rect{0, 0, 400, 100});
  EXPECT_TRUE(c.ops().empty());
  m.bondCodes = {static_cast<uint8_t>((1 << kBondStereoShift) | kBondStereoNegative)};
  StructureLayout(c, m, "").DrawInRect(Rect{0, 0, 400, 100});
  ASSERT_EQ(c.OpsOf(RecordedOp::kPolygon).size(), 1u);
  EXPECT_EQ(c.OpsOf(RecordedOp::kPolygon)[0].points.front(), (Point{300, 50}));  // narrow at the second end
}

TEST(StructureBonds, RoundCoordinatePairKeepsTheLength) {
  struct Case {
    double a, b;
    int A, B;
  } const cases[] = {{1.4, 3.6, 2, 4}, {3.6, 1.4, 4, 2}, {-1.5, 0.5, -1, 1}, {-2.5, -0.5, -2, 0}, {0.5, -1.5, 1, -1}};
  for (const Case& c : cases) {
    int A = 0, B = 0;
    RoundCoordinatePair(c.a, c.b, A, B);
    EXPECT_EQ(A, c.A) << c.a << " " << c.b;
    EXPECT_EQ(B, c.B) << c.a << " " << c.b;
  }
}

TEST(FormulaText, DigitsLoweredUntilACharge) {
  RecordingCanvas c = MakeCanvas();
  const int end = DrawFormulaText("C2H6", 10, 0, c, 3, kChargeStopSet);
  EXPECT_EQ(end, 32);
  std::vector<RecordedOp> texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1].text, "2");
  EXPECT_EQ(texts[1].box.top, 13);
  EXPECT_EQ(texts[3].text, "6");
  EXPECT_EQ(texts[3].box.top, 13);
  EXPECT_EQ(texts[2].box.left, 16);
  c.Clear();
  DrawFormulaText("NH4+2", 10, 0, c, 3, kChargeStopSet);
  texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "NH");
  EXPECT_EQ(texts[1].text, "4");
  EXPECT_EQ(texts[1].box.top, 13);
  EXPECT_EQ(texts[2].text, "+2");  // raised, and the digit after it no longer lowered
  EXPECT_EQ(texts[2].box.top, 7);
}

Molecule SugarPair(uint8_t anomer, uint8_t position) {
  Molecule m;
  m.mode = -1;
  m.points = {{0, 0}, {100, 0}};
  m.bondCodes = {anomer};
  m.bondExtras = {position};
  m.labels = {{0, 0, "Glc"}, {100, 0, "glc"}};
  return m;
}

TEST(SugarSymbols, ShapesColoursAndLinkages) {
  ASSERT_NE(FindSugarSymbol("Glc"), nullptr);
  EXPECT_EQ(FindSugarSymbol("Glc")->shape, 0);
  EXPECT_EQ(FindSugarSymbol("Glc")->fill, canvas::Rgb(0, 0, 250));
  EXPECT_EQ(FindSugarSymbol("glc"), nullptr);
  EXPECT_EQ(FindSugarSymbol("Neu5Ac")->fill, canvas::Rgb(200, 0, 200));

  RecordingCanvas c = MakeCanvas();
  c.SetTextColor(canvas::Rgb(128, 0, 0));
  Molecule m = SugarPair(1, 0xF4);
  EXPECT_EQ(GetLinkageText(m, 0), "\xCE\xB1" "4");
  StructureLayout layout(c, m, "");
  layout.DrawInRect(Rect{0, 0, 400, 200});
  // Symbol size: radius = font height / 2.
  const std::vector<RecordedOp> circles = c.OpsOf(RecordedOp::kEllipse);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].brush.color, canvas::Rgb(0, 0, 250));
  EXPECT_EQ(circles[0].box.Width(), 16);
  const std::vector<std::string> texts = c.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "glc");  // not in the table: its name
  EXPECT_EQ(texts[1], "\xCE\xB1" "4");
  for (const RecordedOp& op : c.OpsOf(RecordedOp::kText)) EXPECT_EQ(op.color, canvas::kBlack);
  EXPECT_EQ(c.GetTextColor(), canvas::Rgb(128, 0, 0));  // restored
  // Linkage in the bold font, 16 x 3 / 5 + 1 high, above the horizontal bond's middle.
  const RecordedOp linkage = c.OpsOf(RecordedOp::kText)[1];
  EXPECT_EQ(linkage.font.pixelHeight, 10);
  EXPECT_TRUE(linkage.font.bold);

  // Anomer 0: no text even with a position; beta for any other anomer code.
  EXPECT_EQ(GetLinkageText(SugarPair(0, 3), 0), "");
  EXPECT_EQ(GetLinkageText(SugarPair(2, 3), 0), "\xCE\xB2" "3");
  Molecule normal = SugarPair(1, 3);
  normal.mode = 0;
  EXPECT_EQ(GetLinkageText(normal, 0), "");

  // The top edge uses the 0.125 cap in symbol mode too: scale 2 from the centre line.
  Molecule tall = SugarPair(0, 0);
  tall.points = {{0, -50}, {0, 50}};
  const StructureLayout tallLayout(c, tall, "");
  EXPECT_EQ(tallLayout.GetTopEdge(Rect{0, 0, 1000, 1000}), 500 - 100);
}

TEST(SugarSymbols, HalfFilledVariants) {
  RecordingCanvas c = MakeCanvas();
  PaintSugarSymbol(c, "GlcA", Point{50, 50}, 10);  // diamond, upper half blue
  std::vector<RecordedOp> polys = c.OpsOf(RecordedOp::kPolygon);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].brush.color, canvas::kWhite);
  EXPECT_EQ(polys[1].points, (std::vector<Point>{{40, 50}, {50, 40}, {60, 50}}));
  EXPECT_EQ(polys[1].brush.color, canvas::Rgb(0, 0, 250));
  c.Clear();
  PaintSugarSymbol(c, "GalN", Point{50, 50}, 10);  // square, upper-right half yellow
  ASSERT_EQ(c.OpsOf(RecordedOp::kRectangle).size(), 1u);
  polys = c.OpsOf(RecordedOp::kPolygon);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].points, (std::vector<Point>{{40, 40}, {60, 40}, {60, 60}}));
  c.Clear();
  PaintSugarSymbol(c, "Xyl", Point{50, 50}, 10);
  polys = c.OpsOf(RecordedOp::kPolygon);
  ASSERT_EQ(polys.size(), 1u);
  ASSERT_EQ(polys[0].points.size(), 10u);
  EXPECT_EQ(polys[0].points[0], (Point{50, 40}));
  // The inner point straight down, 0.4 x 10 below: the angle step is a little short of pi / 5,
  // so the truncated y is 53.
  EXPECT_EQ(polys[0].points[5], (Point{50, 53}));
}

TEST(StructureDrawing, CaptionAboveThePicture) {
  RecordingCanvas c = MakeCanvas();
  Molecule m = OneBond(0, 0, 100, 0, "");
  StructureRecord record{};
  ASSERT_TRUE(MoleculeToStructureRecord(m, record));
  NamedStructure s{MoleculeRef::MakeStructure(record), "Ethane"};
  // Scale 2 in a 400 by 200 box: the picture's top is the bond at y 100; the caption ends there.
  DrawNamedStructure(s, c, Rect{0, 0, 400, 200}, canvas::kBlack, canvas::Rgb(128, 0, 0), "");
  const std::vector<RecordedOp> texts = c.OpsOf(RecordedOp::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Ethane");
  EXPECT_EQ(texts[0].box.bottom, 100);
  EXPECT_EQ(texts[0].color, canvas::Rgb(128, 0, 0));
  ASSERT_EQ(c.OpsOf(RecordedOp::kLine).size(), 1u);
  c.Clear();
  // A caption taller than half the rectangle is left out.
  DrawNamedStructure(s, c, Rect{0, 0, 400, 30}, canvas::kBlack, canvas::kBlack, "");
  EXPECT_TRUE(c.Texts().empty());
  c.Clear();
  // Printer pens are two pixels wide; an empty rectangle draws nothing.
  RecordingCanvas printer(true);
  DrawStructure(Rect{0, 0, 400, 200}, s.molecule, printer, canvas::Rgb(0, 0, 200), canvas::kBlack, "");
  ASSERT_EQ(printer.OpsOf(RecordedOp::kLine).size(), 1u);
  EXPECT_EQ(printer.OpsOf(RecordedOp::kLine)[0].pen.width, 2);
  EXPECT_EQ(printer.GetPen().width, 1);  // restored
  DrawStructure(Rect{0, 0, 0, 200}, s.molecule, c, canvas::kBlack, canvas::kBlack, "");
  EXPECT_TRUE(c.ops().empty());
}

TEST(StructureDrawing, TriangleDirections) {
  RecordingCanvas c = MakeCanvas();
  for (int d = 0; d < 5; ++d) DrawTriangle(10, 10, d, c, 4);
  const std::vector<RecordedOp> polys = c.OpsOf(RecordedOp::kPolygon);
  ASSERT_EQ(polys.size(), 4u);
  EXPECT_EQ(polys[0].points, (std::vector<Point>{{10, 10}, {14, 14}, {14, 6}}));
  EXPECT_EQ(polys[3].points, (std::vector<Point>{{10, 10}, {14, 6}, {6, 6}}));
}

}  // namespace
}  // namespace tolvan
