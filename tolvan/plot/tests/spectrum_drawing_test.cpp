// Drawing spectra into rectangles with captions, the compare displays, and the labels of
// real spectra: the EI spectra of MassBank drawn at 600 x 400 never show two labels that
// overlap.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/canvas/recording_canvas.h"
#include "common/packed_mass.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan/testing/spectrum_test_support.h"
#include "tolvan/plot/tests/canvas16.h"
#include "tolvan/plot/tests/rects_overlap.h"

namespace tolvan {
namespace {

using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

// Small hand-made spectra go through the caption layout, the single plots and the compare
// displays, and the operations left on a recording canvas are checked by colour, text and
// position. Distinct colours in the style tell sticks, bonds and labels apart, since the canvas
// records lines without saying what they stand for. A plot needs its PlotRange computed from a
// spectrum first; the canvas is cleared between drawings so that each check sees one drawing. The
// last test runs the same label check over a sample of real spectra. A precursor of 0 or less is
// stored as 0, which means unset.
SpectrumRef MakeSpectrum(std::vector<SpectrumPeak> peaks, int mw, double precursor = 0) {
  Spectrum s;
  s.Name = "Test";
  s.Peaks = std::move(peaks);
  s.NominalMW = mw;
  s.PrecursorMz = precursor > 0 ? PackMass(precursor) : 0;
  return NewSpectrumCopy(s);
}

TEST(SpectrumDrawing, ParentMassOrMw) {
  EXPECT_EQ(GetParentMassOrMW(MakeSpectrum({}, 92)), 92);
  // A set precursor wins over the nominal mass of 92. It went through the packed form, hence the
  // tolerance.
  EXPECT_NEAR(GetParentMassOrMW(MakeSpectrum({}, 92, 93.0704)), 93.0704, 1e-4);
  EXPECT_EQ(GetPrecursorMzValue(MakeSpectrum({}, 92)), 0);
  Spectrum unset;
  unset.NominalMW = 50;
  unset.PrecursorMz = 90;  // 0.90 in hundredths: counts as unset
  EXPECT_EQ(GetParentMassOrMW(NewSpectrumCopy(unset)), 50);
}

TEST(SpectrumDrawing, CaptionLayout) {
  RecordingCanvas c = Canvas16();
  Rect caption;
  Rect picture;
  // The caption takes one 16-pixel line at the bottom, 400 - 16 = 384, with 4 pixels free on
  // either side. The 100 pixels kept free on the right narrow the picture to 500 but not the
  // caption.
  LayoutCaption(caption, Rect{0, 0, 600, 400}, picture, c, 100, false, "Toluene");
  EXPECT_EQ(caption, (Rect{4, 384, 596, 400}));
  EXPECT_EQ(picture, (Rect{0, 0, 500, 384}));
  // Wrapped into lines of at most 592 pixels (74 characters).
  const std::string longCaption(60, 'a');
  // Two words of 60 characters and a space make 121, more than the 74 that fit, so the text breaks
  // at the space into two lines of 16 pixels.
  LayoutCaption(caption, Rect{0, 0, 600, 400}, picture, c, 0, true, longCaption + " " + longCaption);
  EXPECT_EQ(caption.top, 400 - 32);
  EXPECT_EQ(picture.bottom, 400 - 32);
  // On a printer the picture ends half a line above the caption.
  RecordingCanvas printer = Canvas16(true);
  LayoutCaption(caption, Rect{0, 0, 600, 400}, picture, printer, 0, false, "Toluene");
  EXPECT_EQ(picture.bottom, 384 - 8);
  // No caption: the whole area; a caption taller than the area: nothing.
  LayoutCaption(caption, Rect{0, 0, 600, 400}, picture, c, 0, false, "");
  EXPECT_TRUE(caption.IsEmpty());
  EXPECT_EQ(picture, (Rect{0, 0, 600, 400}));
  // One line needs 16 pixels and the area has 10.
  LayoutCaption(caption, Rect{0, 0, 600, 10}, picture, c, 0, false, "Toluene");
  EXPECT_TRUE(caption.IsEmpty());
  EXPECT_TRUE(picture.IsEmpty());
}

TEST(SpectrumDrawing, SpectrumWithCaption) {
  RecordingCanvas c = Canvas16();
  const SpectrumRef toluene = MakeSpectrum({{39, 150}, {65, 120}, {91, 999}, {92, 700}}, 92);
  PlotRange range;
  ComputePlotRange(toluene, range, -1);
  SpectrumDrawStyle style;
  style.label = canvas::Rgb(0, 0, 200);
  style.stick = canvas::Rgb(200, 0, 0);
  // A colour used nowhere else here, so that finding it again after the drawing proves it was put
  // back.
  c.SetTextColor(canvas::Rgb(1, 1, 1));
  DrawSpectrumWithCaption(range, Rect{0, 0, 600, 400}, c, toluene, style, "Toluene C7H8", false, 0);
  const auto texts = c.OpsOf(RecordedOp::kText);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, "Toluene C7H8");
  EXPECT_EQ(texts[0].color, style.label);
  EXPECT_EQ(c.GetTextColor(), canvas::Rgb(1, 1, 1));  // restored
  const std::vector<std::string> all = c.Texts();
  EXPECT_NE(std::find(all.begin(), all.end(), "91"), all.end());
  bool redStick = false;
  for (const auto& op : c.OpsOf(RecordedOp::kLine)) {
    // 384 is the top of the caption line, so a line starting above it belongs to the plot.
    redStick = redStick || (op.pen.color == style.stick && op.points[0].y < 384);
  }
  EXPECT_TRUE(redStick);
  // A spectrum without peaks, or an empty rectangle, draws no plot.
  c.Clear();
  DrawSpectrumInRect(MakeSpectrum({}, 0), c, range, Rect{0, 0, 600, 400}, style);
  DrawSpectrumInRect(toluene, c, range, Rect{0, 0, 0, 0}, style);
  EXPECT_TRUE(c.ops().empty());
}

// Toluene drawn flat: a hexagon of six ring atoms with a methyl on the right.
Molecule Toluene() {
  Molecule m;
  const MoleculePoint ring[6] = {{0, -40}, {35, -20}, {35, 20}, {0, 40}, {-35, 20}, {-35, -20}};
  // Points come in pairs, one pair and one code per bond, so each ring corner is stored twice.
  // Codes alternate 1, 0 around the ring, giving three double and three single bonds.
  for (int i = 0; i < 6; ++i) {
    m.points.push_back(ring[i]);
    m.points.push_back(ring[(i + 1) % 6]);
    m.bondCodes.push_back(i % 2 == 0 ? 1 : 0);
  }
  m.points.push_back({35, -20});
  m.points.push_back({70, -40});
  m.bondCodes.push_back(0);
  // The label sits on the outer end of the seventh bond, (70, -40).
  m.labels = {{70, -40, "CH3"}};
  return m;
}

// Peaks are the caller's choice: an empty list leaves a spectrum with a structure and nothing to
// plot.
SpectrumRef TolueneWithStructure(std::vector<SpectrumPeak> peaks) {
  Spectrum s;
  s.Name = "Toluene";
  s.Formula = "C7H8";
  s.NominalMW = 92;
  s.Peaks = std::move(peaks);
  s.Structure = MakeTestStructure(Toluene());
  return NewSpectrumCopy(s);
}

struct Box {
  // Starts inside out, so the first point added sets all four sides. A box that got no point keeps
  // left above right.
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  void Add(canvas::Point p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
};

TEST(SpectrumDrawing, StructureInTheFreeSpaceOfThePlot) {
  const SpectrumRef toluene = TolueneWithStructure({{39, 150}, {65, 120}, {91, 999}, {92, 700}});
  PlotRange range;
  ComputePlotRange(toluene, range, -1);
  SpectrumDrawStyle style;
  style.stick = canvas::Rgb(200, 0, 0);
  style.bond = canvas::Rgb(0, 0, 200);
  style.structureLabel = canvas::Rgb(0, 128, 0);
  style.withStructure = true;
  RecordingCanvas c = Canvas16();
  DrawSpectrumInRect(toluene, c, range, Rect{0, 0, 600, 400}, style);
  // The ring drawn in the bond colour, clear of every stick; the methyl label turned to its
  // bond and drawn in the structure label colour.
  Box ring;
  std::vector<RecordedOp> sticks;
  for (const RecordedOp& op : c.OpsOf(RecordedOp::kLine)) {
    if (op.pen.color == style.bond) {
      for (canvas::Point p : op.points) ring.Add(p);
    } else if (op.pen.color == style.stick) {
      sticks.push_back(op);
    }
  }
  // Also fails if no line in the bond colour was drawn, because the box is then still inside out.
  ASSERT_LT(ring.left, ring.right);
  EXPECT_GE(ring.left, 0);
  EXPECT_LE(ring.right, 600);
  ASSERT_EQ(sticks.size(), 4u);
  for (const RecordedOp& stick : sticks) {
    const int x = stick.points[0].x, top = std::min(stick.points[0].y, stick.points[1].y);
    // A stick may stand left or right of the ring, or below it: y grows downward, so a top larger
    // than the ring's bottom means the stick ends under the structure.
    EXPECT_TRUE(x < ring.left || x > ring.right || top > ring.bottom) << x;
  }
  bool methyl = false;  // drawn as "CH" and a lowered "3"
  for (const RecordedOp& op : c.OpsOf(RecordedOp::kText)) methyl = methyl || (op.text == "CH" && op.color == style.structureLabel);
  EXPECT_TRUE(methyl);

  // Without the flag no structure; without peaks the structure takes the whole rectangle.
  c.Clear();
  style.withStructure = false;
  DrawSpectrumInRect(toluene, c, range, Rect{0, 0, 600, 400}, style);
  for (const RecordedOp& op : c.OpsOf(RecordedOp::kLine)) EXPECT_NE(op.pen.color, style.bond);
  c.Clear();
  style.withStructure = true;
  DrawSpectrumInRect(TolueneWithStructure({}), c, range, Rect{0, 0, 600, 400}, style);
  // Two lines for each double bond: 3 x 2 + 3 + 1 = 10. The count takes in every line drawn, so it
  // also shows that no axis or stick was drawn.
  EXPECT_EQ(c.OpsOf(RecordedOp::kLine).size(), 10u);  // three double bonds, three single, the methyl
}

TEST(SpectrumDrawing, GivenStructureWithCaption) {
  const SpectrumRef plain = MakeSpectrum({{39, 150}, {65, 120}, {91, 999}, {92, 700}}, 92);
  PlotRange range;
  ComputePlotRange(plain, range, -1);
  SpectrumDrawStyle style;
  style.bond = canvas::Rgb(0, 0, 200);
  RecordingCanvas c = Canvas16();
  const NamedStructure given{MakeTestStructure(Toluene()), "Best hit"};
  // The spectrum has no structure of its own, so the ten bond lines below can come from the given
  // one alone.
  DrawSpectrumWithCaptionAndStructure(range, given, c, plain, Rect{0, 0, 600, 400}, style, "Query", false, 0);
  const std::vector<std::string> texts = c.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), "Query");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Best hit"), texts.end());
  size_t bonds = 0;
  for (const RecordedOp& op : c.OpsOf(RecordedOp::kLine)) bonds += op.pen.color == style.bond;
  EXPECT_EQ(bonds, 10u);
  // A given structure without points: the spectrum's own, without a caption of its own.
  c.Clear();
  const SpectrumRef toluene = TolueneWithStructure({{39, 150}, {65, 120}, {91, 999}, {92, 700}});
  // The name goes with the given structure: when the spectrum's own is drawn instead, "Unused"
  // must not appear under it.
  DrawSpectrumWithStructure(Rect{0, 0, 600, 400}, toluene, c, range, style, NamedStructure{MoleculeRef(), "Unused"});
  const std::vector<std::string> own = c.Texts();
  EXPECT_EQ(std::find(own.begin(), own.end(), "Unused"), own.end());
  EXPECT_NE(std::find(own.begin(), own.end(), "CH"), own.end());
}

TEST(SpectrumDrawing, CompareDisplaysColourBothSpectra) {
  const SpectrumRef a = MakeSpectrum({{39, 150}, {91, 999}, {92, 700}}, 92);
  // 92 occurs in the first spectrum alone and 65 in the second alone, so even the difference
  // display has a peak to show for either side. The range made from the first also covers the
  // second, whose peaks run from 39 to 91.
  const SpectrumRef b = MakeSpectrum({{39, 100}, {65, 300}, {91, 999}}, 92);
  PlotRange range;
  ComputePlotRange(a, range, -1);
  const CompareStyle style;
  using Draw = void (*)(canvas::Canvas&, const Rect&, const SpectrumRef&, const SpectrumRef&, const PlotRange&,
                        const PlotRange&, const CompareStyle&);
  // Gives the head-to-tail display the same signature as the other two so that one loop can run
  // all three. The lambda must stay without captures, or it would no longer convert to a function
  // pointer.
  const Draw headToTail = [](canvas::Canvas& c, const Rect& r, const SpectrumRef& x, const SpectrumRef& y,
                             const PlotRange& p, const PlotRange& q, const CompareStyle& s) {
    DrawHeadToTailPlot(c, r, x, y, p, q, s);
  };
  for (const Draw draw : {Draw(&DrawSideBySidePlot), headToTail, Draw(&DrawDifferencePlot)}) {
    RecordingCanvas c = Canvas16();
    draw(c, Rect{0, 0, 600, 400}, a, b, range, range, style);
    std::vector<canvas::Color> colours;
    for (const auto& op : c.OpsOf(RecordedOp::kLine)) colours.push_back(op.pen.color);
    EXPECT_NE(std::find(colours.begin(), colours.end(), style.first), colours.end());
    EXPECT_NE(std::find(colours.begin(), colours.end(), style.second), colours.end());
    c.Clear();
    draw(c, Rect{0, 0, 0, 0}, a, b, range, range, style);
    EXPECT_TRUE(c.ops().empty());
  }
}

TEST(SpectrumDrawing, LabelsOfRealSpectraNeverOverlap) {
  REQUIRE_MASSBANK_FILE(ei, "ei.msp");
  const MspTestFile file = ReadMspForTests(ei);
  // Guards against a short read, which would let the loop pass with little or nothing checked.
  // With a step of 7, more than 10000 spectra mean at least 1429 drawings.
  ASSERT_GT(file.spectra.size(), 10000u);
  size_t drawn = 0;
  size_t labels = 0;
  for (size_t i = 0; i < file.spectra.size(); i += 7) {
    const SpectrumRef spectrum = NewSpectrumCopy(file.spectra[i]);
    PlotRange range;
    ComputePlotRange(spectrum, range, -1);
    RecordingCanvas c = Canvas16();
    SpectrumPlot plot;
    BuildSpectrumPlot(plot, "", nullptr, c, Rect{0, 0, 600, 400}, range, GetPeakTexts(spectrum), kLabelShowMz,
                      GetParentMassOrMW(spectrum));
    // Building measures and places the labels on the same canvas; clearing it leaves the texts of
    // Draw alone to be checked.
    c.Clear();
    plot.Draw(PlotColors{});
    const Rect frame = plot.area->frame;
    std::vector<Rect> boxes;
    for (const auto& op : c.OpsOf(RecordedOp::kText)) {
      // Keeps the texts above the frame's bottom and right of its left edge, which leaves out the
      // numbers along both axes. Labels rising above the frame's top are still included.
      if (op.box.bottom <= frame.bottom && op.box.left >= frame.left) boxes.push_back(op.box);
    }
    for (size_t j = 0; j < boxes.size(); ++j) {
      for (size_t k = j + 1; k < boxes.size(); ++k) {
        ASSERT_FALSE(RectsOverlap(boxes[j], boxes[k])) << file.items[i] << ": label " << j << " and " << k;
      }
      // No label lies across the plot's top.
      EXPECT_GE(boxes[j].top, 0) << file.items[i];
    }
    ++drawn;
    labels += boxes.size();
  }
  // Without this, plots that drew no labels at all would pass the overlap check. It is an average:
  // single spectra may show three labels or fewer.
  EXPECT_GT(labels, drawn * 3);  // real spectra show several labels each
}

}  // namespace
}  // namespace tolvan
