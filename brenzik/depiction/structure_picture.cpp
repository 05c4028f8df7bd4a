/*
 * Draws a structure record into a box on a canvas, or estimates the size it would need. For
 * drawing, RenderStructure prepares a private copy of the record and the canvas, then calls back
 * to have the copy checked, scaled and placed before anything of the structure is drawn. Bonds
 * come first, then rings, then labels, because each label blanks the bond ends beneath it. PenSet
 * remembers the selected pen and text colour across rings and labels, so code that changes the pen
 * in between must restore it. The estimate uses the same bounds but leaves the record unscaled.
 */
#include "brenzik/depiction/structure_picture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "brenzik/chem/structure_atoms.h"
#include "platform/ascii.h"
#include "platform/codepage.h"

namespace brenzik {
namespace picture_detail {
namespace {

// a * b / c rounded half away from zero; -1 when c is 0 or the result leaves int.
int MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  const int64_t p = a * b;
  int64_t q = p / c;
  const int64_t r = p % c;
  // Division truncates towards zero, so half a divisor or more left over moves the quotient one
  // step outwards: -5 / 2 gives -2 with remainder -1, which becomes -3.
  if (2 * std::llabs(r) >= std::llabs(c)) q += ((p < 0) == (c < 0)) ? 1 : -1;
  if (q < INT32_MIN || q > INT32_MAX) return -1;
  return static_cast<int>(q);
}

struct Box {
  int left, top, right, bottom;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The difference between the two boxes is the room for label text. It depends on the font and not
// on the scale, so scaling must treat it apart from the atoms.
struct Bounds {
  Box points;  // the atoms, but never less than the start box
  Box full;    // widened by the label texts
};

Bounds StructureBounds(const StructureRecord& r, const StructureRecordCounts& n, const canvas::FontMetrics& m) {
  // The edges start crossed, left at 310 and right at -310, and the atoms pull them apart. Atoms
  // from x -100 to 40 give exactly that range, while atoms that all lie beyond 310 leave the left
  // edge at 310.
  Bounds b{{310, 175, -310, -175}, {}};
  for (int i = 0; i < n.points; ++i) {
    const int x = r.pointX[i], y = r.pointY[i];  // copies: the record's fields are packed
    b.points.left = std::min(b.points.left, x);
    b.points.right = std::max(b.points.right, x);
    b.points.top = std::min(b.points.top, y);
    b.points.bottom = std::max(b.points.bottom, y);
  }
  b.full = b.points;
  for (int l = 0; l < n.labels; ++l) {
    // This is the estimated width of the whole text, reserved on both sides, because DrawAtomLabel
    // may put either the first or the last character on the atom and let the rest run out to one
    // side.
    const int half = m.averageWidth * static_cast<int>(RecordLabel(r, l).size());
    b.full.left = std::min(b.full.left, r.labelX[l] - half - 2);
    b.full.right = std::max(b.full.right, r.labelX[l] + half + 3);
    b.full.top = std::min(b.full.top, r.labelY[l] - m.height - 2);
    b.full.bottom = std::max(b.full.bottom, r.labelY[l] + m.height);
  }
  return b;
}

// Scales coordinates, label positions, ring centres and the ring radius in place so that
// the atoms and the label margins fill about 96% of the box; `b` becomes the new bounds.
void ScaleStructure(StructureRecord& r, const StructureRecordCounts& n, Bounds& b, const canvas::Rect& box) {
  const int mx = b.full.Width() - b.points.Width();
  const int my = b.full.Height() - b.points.Height();
  // Label margins alone wider than the box leave nothing to scale into; a negative divisor
  // would mirror the drawing.
  if (box.Width() - mx <= 0 || box.Height() - my <= 0) return;
  const int sx = MulDiv(52, b.points.Width(), box.Width() - mx);
  const int sy = MulDiv(52, b.points.Height(), box.Height() - my);
  // One scale serves both axes, so proportions hold and the tighter axis decides. The unsigned
  // comparison turns a -1 from MulDiv into the largest value; it wins, d becomes 0, and the record
  // stays unscaled.
  const int s = static_cast<int>(std::max(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy)));
  // The extra 1 covers a scale that was rounded down. Atoms 1000 wide in a room of 300 give s =
  // 173 and d = 174, so they end up 1000 * 50 / 174 = 287 wide.
  const int d = s + 1;
  if (d <= 0) return;
  const auto scale = [d](int32_t v) { return MulDiv(v, 50, d); };
  for (int i = 0; i < n.points; ++i) {
    r.pointX[i] = scale(r.pointX[i]);
    r.pointY[i] = scale(r.pointY[i]);
  }
  for (int l = 0; l < n.labels; ++l) {
    r.labelX[l] = scale(r.labelX[l]);
    r.labelY[l] = scale(r.labelY[l]);
  }
  for (int j = 0; j < n.rings; ++j) {
    r.ringX[j] = scale(r.ringX[j]);
    r.ringY[j] = scale(r.ringY[j]);
  }
  SetRingRadius(r, MulDiv(RingRadius(r), 50, d));
  // Taken before the atom edges are scaled, since the margins must be added back at their old size
  // around the new edges.
  const Box margin{b.points.left - b.full.left, b.points.top - b.full.top, b.full.right - b.points.right,
                   b.full.bottom - b.points.bottom};
  for (int* v : {&b.points.left, &b.points.top, &b.points.right, &b.points.bottom}) *v = MulDiv(*v, 50, d);
  b.full = {b.points.left - margin.left, b.points.top - margin.top, b.points.right + margin.right,
            b.points.bottom + margin.bottom};
}

constexpr std::array<canvas::Color, 4> kMarkColors = {canvas::kBlack, canvas::Rgb(0, 128, 128),
                                                       canvas::Rgb(255, 0, 0), canvas::Rgb(0, 255, 0)};
constexpr canvas::Color kDashedBondColor = canvas::Rgb(0, 172, 0);

// Adds 2 for highlighted and 1 for the second mark, so 0x42 gives 3 and 0 gives plain black.
int MarkColorIndex(int8_t mark) {
  return ((mark & 0x0F) == kMarkHighlighted ? 2 : 0) + ((mark & kMarkSecond) != 0 ? 1 : 0);
}

// The four pens of one drawing, and which pen and text colour are selected, so that rings
// and labels change them only when they differ.
struct PenSet {
  std::array<canvas::Pen, 4> pens;
  std::array<canvas::Color, 4> textColors;
  // Index 0 is assumed to be selected already: the caller must set pens[0] and black text on the
  // canvas before the first Select call, or a request for index 0 is skipped and the wrong colour
  // stays.
  int currentPen = 0;
  int currentText = 0;
  bool blackAndWhite = false;

  PenSet(const StructureDrawing& drawing, const canvas::FontMetrics& m) {
    const int width = std::max(m.height / 24, 1);
    blackAndWhite = drawing.printBlackAndWhite && drawing.highlight != nullptr &&
                               drawing.highlight->highlightedBondCount != 0 && drawing.mode == DrawingMode::kPrinting;
    for (size_t i = 0; i < pens.size(); ++i) {
      pens[i] = canvas::Pen{blackAndWhite ? canvas::kBlack : kMarkColors[i], width};
      textColors[i] = blackAndWhite ? canvas::kBlack : kMarkColors[i];
    }
    // With every pen black, dots are what still sets highlighted bonds apart on paper. Index 3,
    // highlighted with the second mark, stays solid.
    if (blackAndWhite) pens[2].style = canvas::LineStyle::kDot;
  }
  void SelectPen(canvas::Canvas& c, int index) {
    if (index == currentPen) return;
    currentPen = index;
    c.SetPen(pens[static_cast<size_t>(index)]);
  }
  void SelectText(canvas::Canvas& c, int index) {
    if (index == currentText) return;
    currentText = index;
    c.SetTextColor(textColors[static_cast<size_t>(index)]);
  }
};

void DrawBond(canvas::Canvas& c, canvas::Pen pen, bool dotted, canvas::Point a, canvas::Point b, int type,
              int fontHeight) {
  // Types 0, 1 and 2 become one, two and three lines, and 3 to 5 a single line. If the sum has bit
  // 0x20, 0x24 becomes a double bond and any other value a single one.
  int t = type + 1;
  if ((t & 0x20) != 0) {
    t &= ~0x20;
    t = t == 4 ? 2 : 1;
  }
  const canvas::Pen saved = c.GetPen();
  // Bonds are one unit wide whatever the font size; the pen passed in supplies only colour and
  // style.
  pen.width = 1;
  canvas::Pen dottedPen = pen;
  dottedPen.style = canvas::LineStyle::kDot;
  if (t == 1 || (t >= 3 && t <= 6)) {
    c.SetPen(pen);
    c.DrawLine(a, b);
  }
  const double length = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
  if ((t == 2 || t == 3) && length > 0) {
    const bool straight = a.x == b.x || a.y == b.y;
    // Slanted bonds need the larger minimum because the offsets below are truncated: at 45 degrees
    // a distance of 1 gives 0.7 on each axis, hence 0, and both lines would coincide. A distance
    // of 2 gives 1.
    const int d = t == 2 ? std::max(fontHeight / 12, straight ? 1 : 2) : std::max(fontHeight / 6, straight ? 2 : 4);
    // The offset is the bond's direction turned by a right angle and cut to length d. From (0,0)
    // to (30,40) with d = 2 it is (-1, 1), after truncating -1.6 and 1.2.
    const int ox = static_cast<int>(static_cast<double>(a.y - b.y) * d / length);
    const int oy = static_cast<int>(static_cast<double>(b.x - a.x) * d / length);
    c.SetPen(dotted ? dottedPen : pen);
    c.DrawLine({a.x + ox, a.y + oy}, {b.x + ox, b.y + oy});
    c.SetPen(pen);
    c.DrawLine({a.x - ox, a.y - oy}, {b.x - ox, b.y - oy});
  }
  // DrawStructureRecord relies on this: PenSet does not see the changes made here and would
  // otherwise skip a pen change that is needed.
  c.SetPen(saved);
}

// Groups written from the atom outwards and their form seen from the right.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kMirroredGroups = {{
    {"OH", "HO"}, {"SH", "HS"}, {"NH", "HN"}, {"NH2", "H2N"},
    {"SiH3", "H3Si"}, {"CH3", "H3C"}, {"NO2", "O2N"}, {"CH2", "H2C"},
}};

using platform::IsAsciiDigit;

// A label whose bond leaves to the right, written so that its bonded atom comes last:
// "NH3+" becomes "+H3N".
std::string FacingRight(std::string text) {
  std::string suffix;
  // Charge and radical signs are split off first, so that the group can be matched without them,
  // and are put in front in reverse order. A label that starts with such a sign is not split.
  const size_t mark = text.find_first_of("^.:+-");
  if (mark != std::string::npos && mark > 0) {
    suffix.assign(text.rbegin(), text.rend() - static_cast<std::ptrdiff_t>(mark));
    text.resize(mark);
  }
  const auto* group = std::find_if(kMirroredGroups.begin(), kMirroredGroups.end(),
                                   [&](const auto& g) { return platform::EqualNoCase(text, g.first); });
  if (group != kMirroredGroups.end()) {
    text = group->second;
  } else if (const size_t h = text.find('H'); h != std::string::npos && h > 0) {
    // Moves the part from the first H to the front when a count follows it, so "PH2" becomes
    // "H2P". An H at the very end moves alone, and an H followed by another letter leaves the
    // label as it is.
    if (h + 1 < text.size() && IsAsciiDigit(text[h + 1])) text = text.substr(h) + text.substr(0, h);
    else if (h + 1 == text.size())
      text = "H" + text.substr(0, h);
  }
  return suffix + text;
}

// Undoes the mirrored form for labels whose text runs to the right: "H2N" becomes "NH2". Only the
// listed groups are turned; other text is returned unchanged.
std::string FacingLeft(std::string text) {
  for (const auto& [left, right] : kMirroredGroups)
    if (platform::EqualNoCase(text, right)) return std::string(left);
  return text;
}

// Each character by itself: counts lowered, charges and the counts beside them raised, a
// radical dot at mid height.
void DrawLabelText(canvas::Canvas& c, std::string_view text, int left, int top, const canvas::FontMetrics& m) {
  const int s = m.descent != 0 ? m.descent : m.height / 6;
  const auto isSign = [](char ch) { return ch == '+' || ch == '-'; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    int dy = 0;
    if (IsAsciiDigit(ch)) {
      // A digit is raised only at the start or end of the text with a sign next to it, like the 2
      // of "O-2". The 3 of "+H3N" is a count and goes down.
      const bool raised = (i == 0 && i + 1 < text.size() && isSign(text[i + 1])) ||
                          (i + 1 == text.size() && i > 0 && isSign(text[i - 1]));
      dy = raised ? -s : s;
    } else if (ch == '.') {
      dy = -(m.ascent + s) / 2;
    } else if (isSign(ch)) {
      dy = -s;
    }
    // Measuring the whole prefix each time, instead of adding up single characters, keeps the
    // positions in step with the text width used to place and blank the label.
    c.DrawText(left + c.TextExtent(text.substr(0, i)).width, top + dy, text.substr(i, 1));
  }
}

// `code` tells where the bonds leave the label (1, 5, 7: to the right), `bonds` how many
// bond ends meet at it.
void DrawAtomLabel(canvas::Canvas& c, std::string text, int code, int bonds, canvas::Point at,
                   const canvas::FontMetrics& m) {
  if (text.size() > 7) text.resize(7);
  int left = at.x - c.TextExtent(text).width / 2;
  const int top = at.y - m.ascent / 2;
  bool moved = false;
  // With two or more bonds the label stays centred on the atom, as neither side is free. A single
  // character has nothing to turn round.
  if (bonds <= 1 && text.size() > 1) {
    if (code == 1 || code == 5 || code == 7) {
      text = FacingRight(std::move(text));
      // Two-letter symbols such as "Cl" stay centred, since putting the bond on their second
      // letter would split the symbol.
      const bool elementSymbol = text.size() == 2 && std::islower(static_cast<unsigned char>(text[1]));
      if (!elementSymbol) {
        // Puts the middle of the last character on the atom: a text 24 wide whose last character
        // is 8 wide starts 20 to the left, so that character spans 4 on either side.
        left = at.x - (c.TextExtent(text).width - c.TextExtent(text.substr(text.size() - 1)).width / 2);
        moved = true;
      }
    } else {
      text = FacingLeft(std::move(text));
      left = at.x - c.TextExtent(text.substr(0, 1)).width / 2;
      moved = true;
    }
  }
  // Measured again because the text may have been rewritten since the first measurement.
  const int w = c.TextExtent(text).width;
  const int pad = m.height < 8 && !moved ? 0 : 1;
  // Clears the bond ends under the text, which is why labels must be drawn after bonds. A tiny
  // font with a centred label gets no padding, so that less of the short bonds is lost.
  c.FillRect(canvas::Rect{left - pad, top - pad, left + w + pad - 1, top + m.ascent + pad}, GetStructureBackColor());
  if (text.find_first_of("0123456789.+-") != std::string::npos)
    DrawLabelText(c, text, left, top, m);
  else
    c.DrawText(left, top, text);
}

// Where the bonds leave a label: 1, 5, 7 to the right, 8, 2, 6 to the left, 4, 0, 3 up or
// down; the first of each triple for bonds going up the page.
int LabelDirection(int dxSum, int dySum) {
  // The sums are label minus neighbour and y grows downwards. A neighbour at (20, -10) from the
  // label gives dxSum -20 and dySum 10, so row 0, column 0 and code 7. Opposite bonds cancel out
  // to 0.
  const int column = dySum >= 1 ? 0 : dySum == 0 ? 1 : 2;
  static constexpr int kCodes[3][3] = {{7, 1, 5}, {4, 0, 3}, {8, 2, 6}};
  return kCodes[dxSum < 0 ? 0 : dxSum == 0 ? 1 : 2][column];
}

std::string LabelShown(const StructureRecord& r, const FragmentHighlight* hl, int label) {
  std::string text;
  bool replaced = false;
  if (hl != nullptr) {
    // Clamped because the count indexes fixed arrays. If a label is listed more than once, the
    // first entry wins.
    const int replacements = std::clamp(hl->replacementCount, 0, kHighlightReplacements);
    for (int q = 0; q < replacements && !replaced; ++q) {
      if (hl->replacedLabel[q] != label) continue;
      // The text may fill all its bytes without a closing NUL, so the length is bounded by the
      // array size.
      text.assign(hl->replacementText[q], strnlen(hl->replacementText[q], kHighlightReplacementText));
      replaced = true;
    }
  }
  if (!replaced) text = RecordLabel(r, label);
  if (!text.empty() && text[0] == '^') text.erase(0, 1);
  return text;
}

void DrawStructureRecord(canvas::Canvas& c, const StructureRecord& r, canvas::Point o, const StructureDrawing& drawing,
                         PenSet& pens, const canvas::FontMetrics& m) {
  const StructureRecordCounts n = CheckedStructureCounts(r);
  const FragmentHighlight* hl = drawing.highlight;
  // Governs only the marks. Dashed, dotted and double bonds are applied even when all four counts
  // are zero.
  const bool active = hl != nullptr && hl->Active();
  const auto point = [&](int i) { return canvas::Point{o.x + r.pointX[i], o.y + r.pointY[i]}; };

  for (int i = 0; i < n.bonds; ++i) {
    const int color = active ? MarkColorIndex(hl->bondMark[i]) : 0;
    // Type 1 makes DrawBond draw two lines, whatever the record says.
    const int type = hl != nullptr && i == hl->doubleBond ? 1 : static_cast<int8_t>(r.bondType[i]);
    canvas::Pen pen = pens.pens[static_cast<size_t>(color)];
    if (hl != nullptr && hl->dashed[i] != 0) {
      pen.color = kDashedBondColor;
      pen.style = canvas::LineStyle::kDashDotDot;
    }
    DrawBond(c, pen, hl != nullptr && i == hl->dottedBond, point(2 * i), point(2 * i + 1), type, m.height);
  }

  const int radius = RingRadius(r);
  for (int j = 0; j < n.rings; ++j) {
    // While a highlight is active, unmarked rings use pen 1 and not black.
    pens.SelectPen(c, active ? (hl->ringMark[j] == kMarkHighlighted ? 3 : 1) : 0);
    const int cx = o.x + r.ringX[j], cy = o.y + r.ringY[j];
    c.DrawEllipse(canvas::Rect{cx - radius, cy - radius, cx + radius, cy + radius});
  }

  if (drawing.font == nullptr) return;
  for (int l = 0; l < n.labels; ++l) {
    int bonds = 0, dxSum = 0, dySum = 0;
    for (int e = 0; e < 2 * n.bonds; ++e) {
      // Labels hold no index of their atom; they are matched by position. This still works after
      // fitting, because equal coordinates go through the same rounding and stay equal.
      if (r.pointX[e] != r.labelX[l] || r.pointY[e] != r.labelY[l]) continue;
      // Ends are stored in pairs, so flipping the lowest bit gives the partner: 6 and 7 belong to
      // the same bond.
      const int other = e ^ 1;
      ++bonds;
      dxSum += r.labelX[l] - r.pointX[other];
      dySum += r.labelY[l] - r.pointY[other];
    }
    pens.SelectText(c, active && !pens.blackAndWhite ? MarkColorIndex(hl->labelMark[l]) : 0);
    DrawAtomLabel(c, LabelShown(r, hl, l), LabelDirection(dxSum, dySum), bonds,
                  {o.x + r.labelX[l], o.y + r.labelY[l]}, m);
  }
}

}  // namespace

int RingRadius(const StructureRecord& record) { return record.mode & 0xFFFF; }

void SetRingRadius(StructureRecord& record, int radius) {
  // The upper 16 bits of mode are kept as they are. The clamp stops a negative or large radius
  // from spilling into them.
  record.mode = static_cast<int32_t>((static_cast<uint32_t>(record.mode) & 0xFFFF0000u) |
                                     (static_cast<uint32_t>(std::clamp(radius, 0, 0xFFFF))));
}

int FitStructure(StructureRecord& record, const canvas::FontMetrics& metrics, const canvas::Rect& box,
                 canvas::Point& offset) {
  const StructureRecordCounts n = CheckedStructureCounts(record);
  if (n.damaged) return -2;
  Bounds b = StructureBounds(record, n, metrics);
  // Must precede the scaling, which shrinks or enlarges the radius with the coordinates: with d =
  // 174, 10 becomes 3.
  SetRingRadius(record, 10);
  ScaleStructure(record, n, b, box);
  // Brings the top left corner of the drawing, labels included, to that of the box; unused room
  // stays at the right and bottom.
  offset = {box.left - b.full.left, box.top - b.full.top};
  return 0;
}

int RenderStructure(canvas::Canvas& c, StructureRecord& record, const StructureDrawing& drawing,
                    const std::function<int(const canvas::Rect& box, const canvas::FontMetrics& metrics)>& fitAndDraw) {
  const canvas::CanvasStateSaver saved(c);
  // The record has not been checked at this point, so the raw count is limited here to keep the
  // loop inside the array.
  const int bonds = std::clamp(record.bondEndCount / 2, 0, kStructureMaxBonds);
  for (int i = 0; i < bonds; ++i)
    if (static_cast<int8_t>(record.bondType[i]) > 0)
      record.bondType[i] = static_cast<uint8_t>(record.bondType[i] + drawing.bondTypeOffset);
  // Has to happen before the fit, so that the added labels are counted and get room in the bounds.
  if (drawing.highlight != nullptr) record.labelCount += drawing.highlight->extraLabelCount;

  if (drawing.font != nullptr) c.SetFont(*drawing.font);
  const canvas::FontMetrics m = c.Metrics();
  c.SetPen(canvas::Pen{canvas::kBlack, std::max(m.height / 24, 1)});
  c.SetTextColor(canvas::kBlack);
  const canvas::Rect& box = drawing.box;
  const auto say = [&](int x, int y, std::string_view text) {
    if (drawing.font == nullptr) return;
    // Needed again for the title, as the last label may have left another text colour selected.
    c.SetTextColor(canvas::kBlack);
    c.DrawText(x, y, text);
  };
  // An empty structure counts as drawn and returns 1, without the information box; only a failed
  // fit returns 0.
  if (record.pointCount == 0) {
    say(box.left + 3 * m.averageWidth, box.top + 25, "No Structure");
    return 1;
  }
  int top = box.top;
  if (drawing.infoBox != nullptr) {
    drawing.infoBox->Draw(c, box.left, box.top);
    top += drawing.infoBox->Extent(c).height + (drawing.mode == DrawingMode::kPrinting ? m.ascent : 0);
  }
  // The structure fits the room left below the information box, so that the box never
  // pushes it out of the caller's area.
  if (fitAndDraw(canvas::Rect{box.left, top, box.right, box.bottom}, m) != 0) {
    say(box.left + 3 * m.averageWidth, box.top + 25, "Cannot draw");
    return 0;
  }
  say(box.left + 5, box.bottom, drawing.title);
  return 1;
}

}  // namespace picture_detail

int DrawHighlightedStructure(canvas::Canvas& c, const StructureRecord& original, const StructureDrawing& drawing) {
  using namespace picture_detail;  // here only: files compiled with this one in a batch must not see its helpers
  // Fitting rescales the record, and rounding could merge atoms of the caller's structure.
  StructureRecord record = original;
  // The lambda holds the copy by reference, so it sees the bond types and label count that
  // RenderStructure has changed by then. The pens are built from metrics taken after the font was
  // set.
  return RenderStructure(c, record, drawing, [&](const canvas::Rect& box, const canvas::FontMetrics& m) {
    canvas::Point offset;
    if (const int fit = FitStructure(record, m, box, offset); fit != 0) return fit;
    PenSet pens(drawing, m);
    c.SetPen(pens.pens[0]);
    DrawStructureRecord(c, record, offset, drawing, pens, m);
    return 0;
  });
}

canvas::Size EstimateStructureExtent(const canvas::FontMetrics& metrics, const StructureRecord& record) {
  using namespace picture_detail;
  constexpr canvas::Size kSmall{50, 50};
  const StructureRecordCounts n = CheckedStructureCounts(record);
  if (n.bonds == 0 || n.damaged) return kSmall;
  int64_t lengths = 0;
  for (int i = 0; i < n.bonds; ++i)
    lengths += static_cast<int64_t>(std::floor(std::hypot(static_cast<double>(record.pointX[2 * i] - record.pointX[2 * i + 1]),
                                                          static_cast<double>(record.pointY[2 * i] - record.pointY[2 * i + 1]))));
  const int64_t mean = lengths * 2 / (2 * n.bonds);
  // A mean of 0 would divide by zero below, for example when the ends of each bond coincide.
  if (mean <= 0 || metrics.height <= 0) return kSmall;
  const Bounds b = StructureBounds(record, n, metrics);
  const int mx = b.full.Width() - b.points.Width();
  const int my = b.full.Height() - b.points.Height();
  // Scales the mean bond to one and a half font heights and then adds the unscaled label margins.
  // Atoms 200 wide with mean 40 and font height 16 give 200 * 240 / 400 = 120.
  return {MulDiv(b.points.Width(), 15 * metrics.height, 10 * mean) + mx,
          MulDiv(b.points.Height(), 15 * metrics.height, 10 * mean) + my};
}

// Labels are blanked with this colour, so on a surface of another colour they would show as
// patches.
canvas::Color GetStructureBackColor() { return canvas::kWhite; }

}  // namespace brenzik
