// Structures of the public EI spectra (../shared/data/massbank/ei.sdf), made into records by
// the import's structure builder, laid out and painted on the recording canvas and checked
// against the drawing rules: inside the rectangle, every label drawn once and turned to its
// bonds, bonds drawn by type, stereo marks, charges raised, lone ions centred.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "common/canvas/recording_canvas.h"
#include "platform/testing/test_support.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/depiction/structure_layout.h"
#include "tolvan/testing/sd_test_structures.h"

namespace tolvan {
namespace {

using canvas::Point;
using canvas::RecordedOp;
using canvas::RecordingCanvas;
using canvas::Rect;

const char* const kChosen[] = {
    "BENZENE",                      // plain ring
    "D-(+)-Glucose",                // a sugar, with wedges and hashes
    "A-D-GLUCOSE PENTAACETATE",     // a sugar with many labels
    "NITROBENZENE",                 // a charged nitro group
    "1-NITROPYRENE",                // fused rings with a nitro group
    "L-Phenylalanine",              // a stereo centre
    "CYCLODODECANE",                // a macrocycle
    "CYCLODODECANONE",              // a macrocycle with a label
    "TETRAMETHYLAMMONIUM CHLORIDE", // a salt: a lone anion
    "TETRABUTYLAMMONIUM BROMIDE",   // a salt with long chains
    "HEXADECYLPYRIDINIUM BROMIDE",  // a charged aromatic ring and a long chain
    "2,5-DICHLOROPHENOL",           // halogens and OH on a ring
};

const std::map<std::string, Molecule>& ChosenMolecules() {
  static const std::map<std::string, Molecule> molecules = [] {
    std::map<std::string, Molecule> found;
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    if (!sdf) return found;
    const std::set<std::string> wanted(std::begin(kChosen), std::end(kChosen));
    for (const SdTestStructure& s : ReadSdTestStructures(*sdf)) {
      if (wanted.count(s.molecule.name) && !found.count(s.molecule.name) && s.record) {
        found[s.molecule.name] = MoleculeFromStructureRecord(*s.record);
      }
    }
    return found;
  }();
  return molecules;
}

bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// The labels drawn: each clears its box first, then draws its text in runs.
std::vector<std::string> DrawnLabels(const RecordingCanvas& c) {
  std::vector<std::string> labels;
  for (const RecordedOp& op : c.ops()) {
    if (op.kind == RecordedOp::kFill) labels.emplace_back();
    else if (op.kind == RecordedOp::kText) (labels.empty() ? labels.emplace_back() : labels.back()) += op.text;
  }
  return labels;
}

TEST(RealStructures, ChosenStructuresFollowTheDrawingRules) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const auto& molecules = ChosenMolecules();
  ASSERT_EQ(molecules.size(), std::size(kChosen));
  const Rect rect{0, 0, 400, 300};
  for (const auto& [name, m] : molecules) {
    SCOPED_TRACE(name);
    RecordingCanvas c;
    canvas::FontSpec font;
    font.pixelHeight = 16;
    c.SetFont(font);
    StructureLayout layout(c, m, "fallback");
    layout.DrawInRect(rect);

    // Drawn, not the fallback, and the picture inside the rectangle.
    const std::vector<std::string> labels = DrawnLabels(c);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "fallback"), 0);
    for (const RecordedOp& op : c.ops()) {
      for (Point p : op.points) EXPECT_TRUE(Inside(rect, p)) << p.x << "," << p.y;
      if (op.kind == RecordedOp::kFill || op.kind == RecordedOp::kText) {
        EXPECT_TRUE(Inside(rect, {op.box.left, op.box.top}) && Inside(rect, {op.box.right, op.box.bottom}));
      }
    }

    // Every label drawn once, as laid out, turned to its bonds.
    std::vector<std::string> expected;
    for (const LabelBox& box : layout.labelBoxes()) {
      if (box.displayText.empty()) continue;
      expected.push_back(box.displayText);
      const std::string base = box.displayText.substr(0, box.displayText.find_first_of(kChargeStopSet));
      if (box.direction == -1) {
        for (const char* s : {"OH", "CH3", "NH2", "NO2", "CH2"}) EXPECT_NE(base, s);
      } else {
        for (const char* s : {"HO", "H3C", "H2N", "O2N", "H2C"}) EXPECT_NE(base, s);
      }
      if (box.pointIndex < 0) {
        EXPECT_EQ(box.direction, 0);
      }
    }
    EXPECT_EQ(labels, expected);

    // Bonds by type: a line each, two for a double bond, three for a triple bond, a filled
    // triangle for a wedge, at least five strokes for a hash.
    size_t lines = 0, wedges = 0, hashes = 0;
    for (uint8_t code : m.bondCodes) {
      if (code < 8) lines += code == 1 ? 2 : code == 2 ? 3 : code >= 6 ? 0 : 1;
      else if (((code >> kBondStereoShift) & 7) == 1) ++wedges;
      else if (((code >> kBondStereoShift) & 7) == 6) ++hashes;
    }
    EXPECT_GE(c.OpsOf(RecordedOp::kLine).size(), lines + 5 * hashes);
    EXPECT_EQ(c.OpsOf(RecordedOp::kPolygon).size(), wedges);
    EXPECT_EQ(c.OpsOf(RecordedOp::kEllipse).size(), m.ringCentres.size());

    if (name == "BENZENE") {
      EXPECT_TRUE(labels.empty());
      EXPECT_EQ(c.OpsOf(RecordedOp::kLine).size(), 9u);  // three single bonds, three double
    }
    if (name == "NITROBENZENE" || name == "1-NITROPYRENE") {
      EXPECT_NE(std::find(labels.begin(), labels.end(), "N+"), labels.end());
      EXPECT_NE(std::find(labels.begin(), labels.end(), "O-"), labels.end());
      // The charge raised by the descent against the element.
      const std::vector<RecordedOp> texts = c.OpsOf(RecordedOp::kText);
      for (size_t i = 0; i + 1 < texts.size(); ++i) {
        if (texts[i].text == "N" && texts[i + 1].text == "+") {
          EXPECT_EQ(texts[i + 1].box.top, texts[i].box.top - 3);
        }
      }
    }
    if (name == "D-(+)-Glucose" || name == "L-Phenylalanine") {
      EXPECT_GT(wedges + hashes, 0u);
    }
    if (name == "TETRAMETHYLAMMONIUM CHLORIDE") {
      EXPECT_NE(std::find(labels.begin(), labels.end(), "Cl-"), labels.end());
      EXPECT_NE(std::find(labels.begin(), labels.end(), "N+"), labels.end());
    }
    if (name == "CYCLODODECANE") {
      // No labels: the ring is centred, at the largest scale a 16-pixel font allows (2).
      int left = rect.right, right = rect.left, top = rect.bottom, bottom = rect.top;
      for (const RecordedOp& op : c.OpsOf(RecordedOp::kLine)) {
        for (Point p : op.points) {
          left = std::min(left, p.x);
          right = std::max(right, p.x);
          top = std::min(top, p.y);
          bottom = std::max(bottom, p.y);
        }
      }
      EXPECT_LE(std::abs((left + right) / 2 - 200), 1);
      EXPECT_LE(std::abs((top + bottom) / 2 - 150), 1);
      const MoleculeRect bounds = GetMoleculeBounds(m);
      EXPECT_NEAR(right - left, 2 * (bounds.right - bounds.left), 1);
      EXPECT_NEAR(bottom - top, 2 * (bounds.bottom - bounds.top), 1);
    }
  }
}

}  // namespace
}  // namespace tolvan
