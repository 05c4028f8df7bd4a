#pragma once
// Structure pictures: a Molecule painted into a rectangle of a canvas, scaled to fit, with
// bonds by type and stereo mark, ring circles and atom labels turned to face their bonds
// (digits lowered, charges raised), or, for glycans in symbol mode, coloured monosaccharide
// symbols with linkage texts. A picture that cannot be drawn legibly gives way to a
// fallback text or a question-mark picture.
//
// Drawing takes two steps: BuildStructureLayout measures the labels for one canvas, and
// StructureLayout::DrawInRect paints. The layout does not own the Molecule or the canvas.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/canvas/canvas.h"
#include "tolvan/engine_client/molecule.h"

namespace tolvan {

struct LabelBox {
  int direction = 0;  // 1: every counted bond comes from the left, -1: from the right
  int left = 0, right = 0, up = 0, down = 0;  // extents of the display text around the atom
  int pointIndex = -1;                        // the atom point the label sits on
  std::string displayText;
};

class StructureLayout {
 public:
  StructureLayout(canvas::Canvas& canvas, const Molecule& molecule, std::string fallback);

  // Paints the picture, or the fallback when it cannot be drawn legibly.
  void DrawInRect(const canvas::Rect& rect);
  // The topmost y the picture reaches when drawn into `rect`.
  int GetTopEdge(const canvas::Rect& rect) const;
  // Pixels per structure unit for `rect`; 0 or less when nothing fits.
  double ComputeFitScale(const canvas::Rect& rect) const;

  const std::vector<LabelBox>& labelBoxes() const { return boxes_; }
  int maxLabelWidth() const { return maxLabelWidth_; }
  const canvas::FontSpec& boldFont() const { return boldFont_; }
  // Label boxes are cleared to this colour before their text is drawn.
  void SetBackground(canvas::Color color) { background_ = color; }

 private:
  int Margin() const;
  canvas::Point ToScreen(const MoleculePoint& p, const canvas::Rect& inner, double scale, int mx, int my) const;

  canvas::Canvas& canvas_;
  const Molecule& molecule_;
  std::string fallback_;
  std::vector<LabelBox> boxes_;
  int maxLabelWidth_ = 0;
  canvas::FontMetrics metrics_;
  canvas::FontSpec boldFont_;
  canvas::Color background_ = canvas::kWhite;
};

std::unique_ptr<StructureLayout> BuildStructureLayout(canvas::Canvas& canvas, const Molecule& molecule,
                                                      std::string fallback);

// A label's base turned to face its bonds (direction as in LabelBox); the charge part, from
// the first of "^.:+-" on, stays at the end.
std::string TurnLabel(std::string_view text, int direction);

// Bond painters. Points are device pixels; `type` is the stored bond type (type + 1 is the
// connection-table bond type); `kind` the stereo magnitude (1 wedge, 4 wavy, 6 hash).
void PaintBond(canvas::Canvas& c, canvas::Point a, canvas::Point b, int gap, int type);
void PaintStereoBond(canvas::Canvas& c, canvas::Point narrow, canvas::Point wide, int gap, int kind);
// Rounds the two ends of a span so that its rounded length is kept.
void RoundCoordinatePair(double a, double b, int& A, int& B);

struct SugarSymbol {
  const char* name;
  int shape;  // 0 circle, 1 triangle, 2 square, 3 diamond, 4 star, 5 hexagon, 6 pentagon
  canvas::Color fill;
  int variant;  // 0 solid; square: upper-right half; diamond 1..4: left, right, upper, lower half
};
// The row for a monosaccharide name (exact, case-sensitive), or null.
const SugarSymbol* FindSugarSymbol(std::string_view name);
void PaintSugarSymbol(canvas::Canvas& c, std::string_view name, canvas::Point centre, int radius);

// The fallback text centred in `rect`, or the question-mark picture when the text is empty.
void PaintStructureFallback(canvas::Canvas& c, const canvas::Rect& rect, std::string_view fallback);

// Symbol mode: the anomer (alpha, beta) and position texts of bond `bond`; false when the
// molecule is not in symbol mode or has no such bond.
bool GetLinkageParts(const Molecule& m, size_t bond, std::string& anomer, std::string& position);
std::string GetLinkageText(const Molecule& m, size_t bond);
// The top-left corner of a linkage text of `size` for the bond between a and b.
canvas::Point PlaceLinkageText(canvas::Size size, canvas::Point a, canvas::Point b, int radius);

}  // namespace tolvan
