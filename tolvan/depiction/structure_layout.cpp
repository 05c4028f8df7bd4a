/*
 * Turns a molecule's points, bonds and labels into a picture scaled to a rectangle. The
 * constructor measures each non-empty label with the canvas's current font and records how far its
 * box reaches from its point. ComputeFitScale() uses those reaches to find the scale, and
 * DrawInRect() and GetTopEdge() map molecule coordinates through ToScreen(). The font must
 * therefore be the same at drawing as at construction. In symbol mode bonds are plain lines,
 * labels become sugar symbols and linkage texts are added. A molecule that would come out too
 * small gives way to its fallback text or a question mark.
 */
#include "tolvan/depiction/structure_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "tolvan/depiction/structure_drawing.h"

namespace tolvan {

using canvas::Canvas;
using canvas::Point;
using canvas::Rect;

namespace {

// Length in bytes of the UTF-8 code point starting at text[i].
size_t CodePointLength(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // The clamp keeps a sequence cut off at the end of the text from reaching past it.
  return std::min(n, text.size() - i);
}

std::string_view FirstCodePoint(std::string_view text) {
  return text.empty() ? text : text.substr(0, CodePointLength(text, 0));
}

std::string_view LastCodePoint(std::string_view text) {
  if (text.empty()) return text;
  size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return text.substr(i);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasDigit(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

bool HasChargeMark(std::string_view text) { return text.find_first_of(kChargeStopSet) != std::string_view::npos; }

// Labels written from the bond side: as drawn when the bonds come from the left (or from
// both sides), and as drawn when they come from the right.
struct TurnedPair {
  const char* fromLeft;
  const char* fromRight;
};
constexpr TurnedPair kTurnedPairs[] = {{"OH", "HO"},     {"SH", "HS"},   {"NH", "HN"},   {"NH2", "H2N"},
                                       {"SiH3", "H3Si"}, {"CH3", "H3C"}, {"NO2", "O2N"}, {"CH2", "H2C"}};

int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// round() of the pair rounding: half up above 0, half towards zero otherwise.
int RoundForPair(double x) {
  // 2.5 gives 3, while -2.5 gives -2, because floor(0.4999999 + 2.5) is 2.
  return x > 0 ? static_cast<int>(std::floor(x + 0.5)) : -static_cast<int>(std::floor(0.4999999 - x));
}

void DrawLineRounded(Canvas& c, double x1, double y1, double x2, double y2) {
  Point a, b;
  RoundCoordinatePair(x1, x2, a.x, b.x);
  RoundCoordinatePair(y1, y2, a.y, b.y);
  c.DrawLine(a, b);
}

// Each row holds name, shape, fill and variant. Variant 0 fills the whole shape; the others leave
// it white and fill one half, so GlcA (shape 3, variant 3) is a diamond with its upper half
// coloured.
const SugarSymbol kSugarSymbols[] = {
    {"Fuc", 1, canvas::Rgb(250, 0, 0), 0},        {"LFuc", 1, canvas::Rgb(250, 0, 0), 0},
    {"GalA", 3, canvas::Rgb(255, 255, 0), 1},     {"GalNAc", 2, canvas::Rgb(255, 255, 0), 0},
    {"GlcA", 3, canvas::Rgb(0, 0, 250), 3},       {"GlcNAc", 2, canvas::Rgb(0, 0, 250), 0},
    {"Kdn", 3, canvas::Rgb(0, 200, 50), 0},       {"ManA", 3, canvas::Rgb(0, 200, 50), 2},
    {"ManNAc", 2, canvas::Rgb(0, 200, 50), 0},    {"Neu5Gc", 3, canvas::Rgb(233, 255, 255), 0},
    {"NeuGc", 3, canvas::Rgb(233, 255, 255), 0},  {"Gal", 0, canvas::Rgb(255, 255, 0), 0},
    {"GalN", 2, canvas::Rgb(255, 255, 0), 5},     {"Glc", 0, canvas::Rgb(0, 0, 250), 0},
    {"GlcN", 2, canvas::Rgb(0, 0, 250), 5},       {"Ido", 3, canvas::Rgb(150, 100, 50), 4},
    {"Man", 0, canvas::Rgb(0, 200, 50), 0},       {"ManN", 2, canvas::Rgb(0, 200, 50), 5},
    {"Neu5Ac", 3, canvas::Rgb(200, 0, 200), 0},   {"NeuAc", 3, canvas::Rgb(200, 0, 200), 0},
    {"Xyl", 4, canvas::Rgb(250, 234, 213), 0},    {"Mono", 5, canvas::Rgb(255, 255, 255), 0},
    {"Fru", 6, canvas::Rgb(0, 200, 50), 0},
};

// Bond j owns points 2j and 2j+1. The smaller count keeps both arrays in range when they disagree:
// 5 codes with 8 points make 4 bonds. Points after the bond ends stand alone.
size_t BondCount(const Molecule& m) { return std::min(m.bondCodes.size(), m.points.size() / 2); }

}  // namespace

std::string TurnLabel(std::string_view text, int direction) {
  // The charge part is split off before turning and put back last: NH3+ with direction -1 has the
  // base NH3 and becomes H3N+.
  const size_t split = std::min(text.find_first_of(kChargeStopSet), text.size());
  const std::string_view base = text.substr(0, split);
  const std::string_view charge = text.substr(split);
  std::string turned(base);
  bool matched = false;
  for (const TurnedPair& pair : kTurnedPairs) {
    const char* from = direction == -1 ? pair.fromLeft : pair.fromRight;
    const char* to = direction == -1 ? pair.fromRight : pair.fromLeft;
    // A match takes over the table's spelling, so "oh" with direction -1 becomes "HO". For the
    // other directions the table is read in reverse and "HO" becomes "OH".
    if (EqualsIgnoringCase(base, from)) {
      turned = to;
      matched = true;
      break;
    }
  }
  if (!matched && direction == -1) {
    // Outside the table the text is turned at its first H, if something precedes it and a digit or
    // the end follows. PH2 becomes H2P; CHO keeps its order because of the O after the H.
    const size_t h = base.find('H');
    if (h != std::string_view::npos && h > 0 &&
        (h + 1 == base.size() || (base[h + 1] >= '0' && base[h + 1] <= '9'))) {
      turned = std::string(base.substr(h)) + std::string(base.substr(0, h));
    }
  }
  return turned + std::string(charge);
}

StructureLayout::StructureLayout(Canvas& canvas, const Molecule& molecule, std::string fallback)
    : canvas_(canvas), molecule_(molecule), fallback_(std::move(fallback)) {
  metrics_ = canvas_.Metrics();
  boldFont_ = canvas_.GetFont();
  boldFont_.pixelHeight = metrics_.height * 3 / 5 + 1;
  boldFont_.bold = true;

  const size_t bonds = BondCount(molecule_);
  const std::vector<MoleculePoint>& points = molecule_.points;
  // boxes_ runs parallel to the labels, and DrawInRect() relies on the shared index. An empty
  // label therefore keeps an untouched box instead of being left out.
  boxes_.resize(molecule_.labels.size());
  for (size_t l = 0; l < molecule_.labels.size(); ++l) {
    const MoleculeLabel& label = molecule_.labels[l];
    LabelBox& box = boxes_[l];
    if (label.text.empty()) continue;
    std::string_view text = label.text;
    // The mark belongs to the stop set, so left in place it would make the whole label count as
    // charge and be drawn raised.
    if (text.front() == '^') text.remove_prefix(1);

    int fromLeft = 0, fromRight = 0;
    for (size_t j = 0; j < bonds; ++j) {
      const MoleculePoint& a = points[2 * j];
      const MoleculePoint& b = points[2 * j + 1];
      const MoleculePoint* other = nullptr;
      // Exactly equal coordinates tie a label to a bond end. When several bonds meet at the label,
      // the last one sets pointIndex and all of them are considered for the side.
      if (a.x == label.x && a.y == label.y) {
        box.pointIndex = static_cast<int>(2 * j);
        other = &b;
      } else if (b.x == label.x && b.y == label.y) {
        box.pointIndex = static_cast<int>(2 * j + 1);
        other = &a;
      }
      if (!other) continue;
      // A positive dx means the bond arrives from the left. With dx 1 and dy 10 the bond is
      // skipped, as 9 is less than 10; with dx 2 it counts, as 18 is not.
      const int dx = label.x - other->x;
      const int dy = label.y - other->y;
      // A nearly vertical bond says nothing about the side.
      if (dy != 0 && 9.0 * std::abs(static_cast<double>(dx)) < std::abs(static_cast<double>(dy))) continue;
      if (dx > 0) ++fromLeft;
      else ++fromRight;
    }
    // A label without a bond may sit on a lone point. It needs the index too, or ComputeFitScale()
    // would reserve no room for its box.
    if (box.pointIndex < 0) {
      for (size_t p = 2 * bonds; p < points.size(); ++p) {
        if (points[p].x == label.x && points[p].y == label.y) {
          box.pointIndex = static_cast<int>(p);
          break;
        }
      }
    }
    // 1 means bonds from the left alone, -1 from the right alone, and 0 both sides or no telling
    // bond. It must be settled before the text is turned and measured.
    box.direction = fromLeft > 0 && fromRight == 0 ? 1 : fromLeft == 0 && fromRight > 0 ? -1 : 0;
    box.displayText = TurnLabel(text, box.direction);

    const canvas::Size extent = canvas_.TextExtent(box.displayText);
    const int w = extent.width, h = extent.height;
    maxLabelWidth_ = std::max(maxLabelWidth_, w);
    box.up = h / 2;
    box.down = h - h / 2;
    // DrawFormulaText() will shift digits and charges by the descent, so the box grows by the same
    // amount on that side.
    if (HasDigit(box.displayText)) box.down += metrics_.descent;
    if (HasChargeMark(box.displayText)) box.up += metrics_.descent;
    if (box.direction == 1) {
      // The character at the bond is centred on the point, not the whole label. If OH is 20 wide
      // and its O is 12, the box reaches 6 to the left and 14 to the right.
      box.left = canvas_.TextExtent(FirstCodePoint(box.displayText)).width / 2;
      box.right = w - box.left;
    } else if (box.direction == -1) {
      box.right = canvas_.TextExtent(LastCodePoint(box.displayText)).width / 2;
      box.left = w - box.right;
    } else {
      box.left = w / 2;
      box.right = w - w / 2;
    }
  }
}

std::unique_ptr<StructureLayout> BuildStructureLayout(Canvas& canvas, const Molecule& molecule, std::string fallback) {
  return std::make_unique<StructureLayout>(canvas, molecule, std::move(fallback));
}

double StructureLayout::ComputeFitScale(const Rect& rect) const {
  const int W = rect.Width(), H = rect.Height();
  if (W <= 0 || H <= 0) return 0;
  if (molecule_.points.empty()) {
    if (fallback_.empty()) return 1;
    const canvas::Size size = canvas_.TextExtent(fallback_);
    if (size.width == 0) return 1;
    if (size.width > W || size.height > H) return 0;
    return static_cast<double>(W) / size.width;
  }
  const MoleculeRect bounds = GetMoleculeBounds(molecule_);
  const int mx = (bounds.left + bounds.right) / 2;
  const int my = (bounds.top + bounds.bottom) / 2;
  const int hw = W / 2, hh = H / 2;

  // The first label box of each point.
  std::vector<int> boxOfPoint(molecule_.points.size(), -1);
  // Going backwards lets the lowest-numbered label win when several share a point.
  for (size_t b = boxes_.size(); b-- > 0;) {
    const int p = boxes_[b].pointIndex;
    if (p >= 0 && static_cast<size_t>(p) < boxOfPoint.size()) boxOfPoint[static_cast<size_t>(p)] = static_cast<int>(b);
  }

  // A start value too large to be a real scale. It survives when every point lies at the centre,
  // and the drawing code then caps it.
  double scale = 1000000;
  for (size_t i = 0; i < molecule_.points.size() && scale > 0; ++i) {
    const double dx = molecule_.points[i].x - mx;
    const double dy = molecule_.points[i].y - my;
    // Each point limits the scale by the room left on its side of the centre. With half height
    // 100, a label reaching 8 up and dy -4, the limit is 92 / 4 = 23; without a label it would be
    // 25. A label larger than half the rectangle makes the scale negative, which callers treat as
    // not drawable.
    if (boxOfPoint[i] >= 0) {
      const LabelBox& box = boxes_[static_cast<size_t>(boxOfPoint[i])];
      if (dy < 0) scale = std::min(scale, (hh - box.up) / -dy);
      else if (dy > 0) scale = std::min(scale, (hh - box.down) / dy);
      if (dx < 0) scale = std::min(scale, (hw - box.left) / -dx);
      else if (dx > 0) scale = std::min(scale, (hw - box.right) / dx);
    } else {
      if (dy != 0) scale = std::min(scale, hh / std::abs(dy));
      if (dx != 0) scale = std::min(scale, hw / std::abs(dx));
    }
  }
  return scale;
}

int StructureLayout::Margin() const { return std::max(2, metrics_.height / 6); }

Point StructureLayout::ToScreen(const MoleculePoint& p, const Rect& inner, double scale, int mx, int my) const {
  const int cx = (inner.left + inner.right) / 2;
  const int cy = (inner.top + inner.bottom) / 2;
  // The centre of the molecule's bounds lands on the centre of the rectangle. Callers must pass
  // the same mx and my that ComputeFitScale() derives, or the picture may run over the edge.
  return Point{static_cast<int>(cx + scale * (p.x - mx)), static_cast<int>(cy + scale * (p.y - my))};
}

void StructureLayout::DrawInRect(const Rect& rect) {
  const int m = Margin();
  const bool symbols = molecule_.symbolMode();
  canvas::Color savedText = canvas_.GetTextColor();
  if (symbols) canvas_.SetTextColor(canvas::kBlack);

  const Rect inner{rect.left + m, rect.top + m, rect.right - m, rect.bottom - m};
  double s = 0;
  // The scale is computed last, so s stays 0 if there are no points or the widest label does not
  // fit.
  const bool drawable = !molecule_.points.empty() && inner.Width() >= maxLabelWidth_ &&
                        (s = ComputeFitScale(inner)) > 0.2;
  if (!drawable) {
    PaintStructureFallback(canvas_, inner, fallback_);
    canvas_.SetTextColor(savedText);
    return;
  }
  // Keeps small molecules from being blown up: a line height of 16 allows 2 pixels per unit, or 4
  // in symbol mode.
  s = std::min(s, metrics_.height * (symbols ? 0.25 : 0.125));

  const MoleculeRect bounds = GetMoleculeBounds(molecule_);
  const int mx = (bounds.left + bounds.right) / 2;
  const int my = (bounds.top + bounds.bottom) / 2;
  const size_t bonds = BondCount(molecule_);
  std::vector<Point> screen(molecule_.points.size());
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = ToScreen(molecule_.points[i], inner, s, mx, my);

  // Bonds go first, because the label boxes and symbols painted later cover their ends.
  for (size_t j = 0; j < bonds; ++j) {
    const Point a = screen[2 * j], b = screen[2 * j + 1];
    const uint8_t code = molecule_.bondCodes[j];
    if (symbols) {
      PaintBond(canvas_, a, b, m, 0);
    } else if (code < 8) {
      PaintBond(canvas_, a, b, m, code);
    } else {
      const int kind = (code >> kBondStereoShift) & 0x07;
      // The negative flag swaps the ends, putting the narrow end at the bond's second point.
      if (code & kBondStereoNegative) PaintStereoBond(canvas_, b, a, m, kind);
      else PaintStereoBond(canvas_, a, b, m, kind);
    }
  }

  if (!symbols) {
    const int r = static_cast<int>(s * 10);
    const canvas::Brush savedBrush = canvas_.SetBrush(canvas::Brush{background_, true});
    for (const MoleculePoint& centre : molecule_.ringCentres) {
      const Point c = ToScreen(centre, inner, s, mx, my);
      canvas_.DrawEllipse(Rect{c.x - r, c.y - r, c.x + r, c.y + r});
    }
    canvas_.SetBrush(savedBrush);

    for (size_t l = 0; l < boxes_.size(); ++l) {
      const LabelBox& box = boxes_[l];
      if (box.displayText.empty()) continue;
      const MoleculeLabel& label = molecule_.labels[l];
      const Point at = ToScreen(MoleculePoint{label.x, label.y}, inner, s, mx, my);
      // Clears the bond ends under the label with the same reaches the scale was fitted to.
      canvas_.FillRect(Rect{at.x - box.left, at.y - box.up, at.x + box.right, at.y + box.down}, background_);
      const int h = canvas_.TextExtent(box.displayText).height;
      DrawFormulaText(box.displayText, at.y - h / 2, at.x - box.left, canvas_, metrics_.descent, kChargeStopSet);
    }
  } else {
    const int radius = metrics_.height / 2;
    for (const MoleculeLabel& label : molecule_.labels) {
      PaintSugarSymbol(canvas_, label.text, ToScreen(MoleculePoint{label.x, label.y}, inner, s, mx, my), radius);
    }
    // Selected before TextExtent() is called below, so the texts are measured in the font they are
    // drawn in.
    const canvas::FontSpec savedFont = canvas_.SetFont(boldFont_);
    for (size_t j = 0; j < bonds; ++j) {
      const std::string text = GetLinkageText(molecule_, j);
      if (text.empty()) continue;
      const Point at = PlaceLinkageText(canvas_.TextExtent(text), screen[2 * j], screen[2 * j + 1], radius);
      canvas_.DrawText(at.x, at.y, text, canvas::HAlign::kLeft, canvas::VAlign::kTop);
    }
    canvas_.SetFont(savedFont);
  }
  canvas_.SetTextColor(savedText);
}

int StructureLayout::GetTopEdge(const Rect& rect) const {
  const int m = Margin();
  const Rect inner{rect.left + m, rect.top + m, rect.right - m, rect.bottom - m};
  if (molecule_.points.empty()) return rect.top;
  double s = ComputeFitScale(inner);
  // Matches the limit below which DrawInRect() shows the fallback; the rectangle's top then tells
  // the caller there is no free room above.
  if (s <= 0.2) return rect.top;
  s = std::min(s, metrics_.height * 0.125);
  const MoleculeRect bounds = GetMoleculeBounds(molecule_);
  const int mx = (bounds.left + bounds.right) / 2;
  const int my = (bounds.top + bounds.bottom) / 2;
  int top = rect.bottom;
  const size_t ends = 2 * BondCount(molecule_);
  for (size_t i = 0; i < ends; ++i) top = std::min(top, ToScreen(molecule_.points[i], inner, s, mx, my).y);
  if (!molecule_.symbolMode()) {
    for (const MoleculeLabel& label : molecule_.labels) {
      top = std::min(top, ToScreen(MoleculePoint{label.x, label.y}, inner, s, mx, my).y - metrics_.height);
    }
  }
  return top;
}

void RoundCoordinatePair(double a, double b, int& A, int& B) {
  // The difference is rounded first, so the pixel length depends on b - a and not on where the
  // pair lies. For 1.4 and 3.6 it is 2 and the result is 2 and 4; rounding each alone would give 1
  // and 4.
  const int e = RoundForPair(b - a);
  if (a < b) {
    B = RoundForPair(b);
    A = B - e;
  } else {
    A = RoundForPair(a);
    B = A + e;
  }
}

void PaintBond(Canvas& c, Point a, Point b, int gap, int type) {
  if (type == 6 || type == 7) return;  // double or aromatic, any: not drawn
  // Type 1 is two lines without a middle one, type 2 adds two lines around the middle one, and the
  // remaining types stop after a single line.
  if (type != 1) c.DrawLine(a, b);
  if (type != 1 && type != 2) return;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return;
  int offset = type == 1 ? gap : 2 * gap;
  // Makes up for the casts below, which cut towards zero. From (0, 0) to (30, 40) with type 1 and
  // gap 2, the offset 3 gives a shift of (-2, 1).
  if (dx != 0 && dy != 0) ++offset;
  const double f = offset / length;
  const int ox = static_cast<int>(f * (a.y - b.y));
  const int oy = static_cast<int>(f * (b.x - a.x));
  c.DrawLine(Point{a.x + ox, a.y + oy}, Point{b.x + ox, b.y + oy});
  c.DrawLine(Point{a.x - ox, a.y - oy}, Point{b.x - ox, b.y - oy});
}

void PaintStereoBond(Canvas& c, Point narrow, Point wide, int gap, int kind) {
  const double dx = wide.x - narrow.x, dy = wide.y - narrow.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return;
  // Half the width of the wide end, rounded to half pixels and held to an eighth of the length:
  // length 20 and gap 3 give 2.5. Very short bonds can round to 0, hence the test before dividing
  // by it below.
  const double hw = std::floor(2 * std::min(static_cast<double>(std::max(gap, 2)), length / 8) + 0.5) / 2;
  const double px = -hw * dy / length, py = hw * dx / length;
  const double ux = hw > 0 ? px / hw : 0, uy = hw > 0 ? py / hw : 0;
  const double q = std::max(std::min(length / 6, 1.5 * gap), 3.0);
  const double xa = narrow.x, ya = narrow.y;
  // Kind 1 is a filled wedge, 6 a row of widening cross strokes and 4 a widening zigzag; other
  // kinds draw nothing.
  if (kind == 1) {
    Point minus, plus;
    RoundCoordinatePair(wide.x - px, wide.x + px, minus.x, plus.x);
    RoundCoordinatePair(wide.y - py, wide.y + py, minus.y, plus.y);
    c.DrawPolygon({narrow, plus, minus});
  } else if (kind == 6) {
    // The stroke count follows the spacing q but is at least 4. Length 60 with gap 2 gives q = 3
    // and n = 20, so 21 strokes including both ends. The extra unit step (ux, uy) gives the stroke
    // at the narrow end some length.
    const int n = std::max(static_cast<int>(std::floor(length / q)), 4);
    for (int k = 0; k <= n; ++k) {
      const double f = static_cast<double>(k) / n;
      DrawLineRounded(c, xa + f * dx + f * px, ya + f * dy + f * py, xa + f * dx - f * px - ux,
                      ya + f * dy - f * py - uy);
    }
  } else if (kind == 4) {
    const int n = std::max(static_cast<int>(std::floor(length / q)), 4);
    double prevX = xa, prevY = ya;
    for (int k = 1; k <= 3 * n / 2; ++k) {
      const double f = k / (1.5 * n);
      const bool odd = k % 2 == 1;
      const double x = xa + f * dx + (odd ? f * px : -f * px - ux);
      const double y = ya + f * dy + (odd ? f * py : -f * py - uy);
      DrawLineRounded(c, prevX, prevY, x, y);
      prevX = x;
      prevY = y;
    }
  }
}

const SugarSymbol* FindSugarSymbol(std::string_view name) {
  for (const SugarSymbol& row : kSugarSymbols) {
    // Names must match exactly, including case. The result points into the static table, so the
    // caller must not free it.
    if (name == row.name) return &row;
  }
  return nullptr;
}

void PaintSugarSymbol(Canvas& c, std::string_view name, Point centre, int radius) {
  const int a = centre.x, b = centre.y, r = radius;
  const SugarSymbol* row = FindSugarSymbol(name);
  if (!row) {
    const canvas::Size size = c.TextExtent(name);
    // Adding the full width to the left edge keeps odd sizes whole: a width of 15 runs from a - 7
    // to a + 8.
    const Rect box{a - size.width / 2, b - size.height / 2, a - size.width / 2 + size.width,
                   b - size.height / 2 + size.height};
    c.FillRect(box, canvas::kWhite);
    c.DrawText(box.left, box.top, name, canvas::HAlign::kLeft, canvas::VAlign::kTop);
    return;
  }
  canvas::CanvasStateSaver saver(c);
  c.SetPen(canvas::Pen{canvas::kBlack, 1, false});
  c.SetBrush(canvas::Brush{row->variant != 0 ? canvas::kWhite : row->fill, false});
  const Rect square{a - r, b - r, a + r, b + r};
  std::vector<Point> region;
  switch (row->shape) {
    case 0: c.DrawEllipse(square); break;
    case 2: c.DrawRectangle(square); break;
    case 1: region = {{a, b - r}, {a + r, b + r}, {a - r, b + r}}; break;
    case 3: region = {{a - r, b}, {a, b - r}, {a + r, b}, {a, b + r}}; break;
    case 4:
      // Ten corners make one turn clockwise from the top, alternating between the full radius and
      // 0.4 of it; radius 10 gives a star with inner corners at 4.
      for (int k = 0; k < 10; ++k) {
        const double R = k % 2 == 0 ? r : 0.4 * r;
        const double angle = k * 0.6283184;
        region.push_back(Point{static_cast<int>(a + R * std::sin(angle)), static_cast<int>(b - R * std::cos(angle))});
      }
      break;
    case 5: {
      const int dx = RoundHalfUp(r * std::sin(1.0471973333));
      const int dy = RoundHalfUp(r * std::cos(1.0471973333));
      region = {{a, b - r}, {a + dx, b - dy}, {a + dx, b + dy}, {a, b + r}, {a - dx, b + dy}, {a - dx, b - dy}};
      break;
    }
    case 6:
      for (int k = 0; k < 5; ++k) {
        const double angle = k * 1.2566368;
        region.push_back(Point{RoundHalfUp(a + r * std::sin(angle)), RoundHalfUp(b - r * std::cos(angle))});
      }
      break;
    default: break;
  }
  if (!region.empty()) c.DrawPolygon(region);

  std::vector<Point> half;
  if (row->shape == 2 && row->variant != 0) {
    half = {{a - r, b - r}, {a + r, b - r}, {a + r, b + r}};
  } else if (row->shape == 3) {
    switch (row->variant) {
      case 1: half = {{a, b - r}, {a - r, b}, {a, b + r}}; break;
      case 2: half = {{a, b - r}, {a + r, b}, {a, b + r}}; break;
      case 3: half = {{a - r, b}, {a, b - r}, {a + r, b}}; break;
      case 4: half = {{a - r, b}, {a, b + r}, {a + r, b}}; break;
      default: break;
    }
  }
  // The half goes over the white shape with the same pen, so the dividing edge is outlined as
  // well.
  if (!half.empty()) {
    c.SetBrush(canvas::Brush{row->fill, false});
    c.DrawPolygon(half);
  }
}

void PaintStructureFallback(Canvas& c, const Rect& rect, std::string_view fallback) {
  if (fallback.empty()) {
    DrawQuestionMark(rect, c);
    return;
  }
  const canvas::FontMetrics metrics = c.Metrics();
  const canvas::Size size = c.TextExtent(fallback);
  int h = size.height;
  if (HasDigit(fallback)) h += metrics.descent;
  if (HasChargeMark(fallback)) h += metrics.descent;
  // Text that does not fit, with room for shifted digits and charges, is left out rather than
  // clipped.
  if (rect.Width() < size.width || rect.Height() < h) return;
  DrawFormulaText(fallback, (rect.top + rect.bottom - h) / 2, (rect.left + rect.right - size.width) / 2, c,
                  metrics.descent, kChargeStopSet);
}

bool GetLinkageParts(const Molecule& m, size_t bond, std::string& anomer, std::string& position) {
  // Clearing first means a false return leaves both parts empty, whatever the caller passed in.
  anomer.clear();
  position.clear();
  if (!m.symbolMode() || bond >= m.bondCodes.size() || bond >= m.bondExtras.size()) return false;
  const int pos = m.bondExtras[bond] & 0x0F;
  if (pos != 0) position = std::to_string(pos);
  if (m.bondCodes[bond] == 1) anomer = "\xCE\xB1";       // alpha
  else if (m.bondCodes[bond] != 0) anomer = "\xCE\xB2";  // beta
  return true;
}

std::string GetLinkageText(const Molecule& m, size_t bond) {
  std::string anomer, position;
  // A position without an anomer gives no text. Bond code 1 with an extra value of 0x14 gives
  // alpha followed by 4, as the low four bits hold the position.
  if (!GetLinkageParts(m, bond, anomer, position) || anomer.empty()) return {};
  return anomer + position;
}

Point PlaceLinkageText(canvas::Size size, Point a, Point b, int radius) {
  // The result is the text's top left corner. For a line falling to the right, from (0, 0) to (40,
  // 20) with radius 8, the midpoint (20, 10) moves up to (20, -6). For a rising line the midpoint
  // is kept, which puts the text below and right of it.
  Point at{(a.x + b.x) / 2, (a.y + b.y) / 2};
  if (a.y == b.y) {
    at.x -= size.width / 2;
    at.y -= 2 * radius;
  } else if (a.x == b.x) {
    at.x += radius;
  } else if (static_cast<double>(b.y - a.y) / (b.x - a.x) > 0) {
    at.y -= 2 * radius;
  }
  return at;
}

}  // namespace tolvan
