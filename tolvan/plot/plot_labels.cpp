/*
 * Turns the annotation and m/z of sticks into label parts, decides which labels stay visible and
 * draws them. PlacePlotLabels splits the texts first, measures the parts and then settles
 * collisions; DrawPlotLabel later measures again and lays out the same parts, so measuring and
 * drawing must agree on fonts and gaps. Main text is measured in the canvas's current font, which
 * is why helpers that switch fonts put the old one back. Placement needs labels in x order, which
 * ComparePlotLabels provides.
 */
#include "tolvan/plot/plot_labels.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "common/chem/formula_normaliser.h"

namespace tolvan {

using canvas::Size;
using canvas::VAlign;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Empty text returns a zero size rather than a line height, so a missing part adds nothing to a
// label.
Size ExtentIn(canvas::Canvas& c, const canvas::FontSpec& font, std::string_view text) {
  if (text.empty()) return Size{};
  const canvas::FontSpec old = c.SetFont(font);
  const Size size = c.TextExtent(text);
  c.SetFont(old);
  return size;
}

// Which of two colliding labels gives way: above the axis the one whose stick end lies
// lower, on or below it the one whose end lies higher; the later one on equal height.
void HideOne(PlotLabel& p, PlotLabel& q, int axisY) {
  if (p.y == q.y) {
    q.visible = false;
  } else if (p.y < axisY) {
    (p.y > q.y ? p : q).visible = false;
  } else {
    (p.y < q.y ? p : q).visible = false;
  }
}

// Both comparisons are strict: a stick end exactly on the axis is on neither side, so its label is
// checked against labels above and below.
bool OppositeSides(const PlotLabel& p, const PlotLabel& q, int axisY) {
  return (p.y < axisY && q.y > axisY) || (p.y > axisY && q.y < axisY);
}

}  // namespace

// For "y5=C3H7/0.02" the part before gives "y5", the part after "C3H7" and both "y5=C3H7". The
// remark is cut before "=" is searched, so an equals sign inside a remark is ignored.
std::optional<std::string> PeakAnnotationLabel(const PeakAnnotation& entry, bool before, bool after) {
  const std::string& a = entry.text;
  if (!before && !after) return std::nullopt;
  if (a.empty() || a[0] == '?' || a[0] == '*') return std::nullopt;
  if (std::none_of(a.begin(), a.end(), IsAsciiLetter)) return std::nullopt;
  std::string text = a.substr(0, a.find('/'));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  const size_t eq = text.find('=');
  if (after && !before) {
    if (eq == std::string::npos) return std::nullopt;
    return text.substr(eq + 1);
  }
  // Without "=" the search gives npos and substr returns the whole text, so a plain annotation
  // counts as the part before.
  if (before && !after) return text.substr(0, eq);
  return text;
}

// Only the first "^" is handled, and text behind its digits is kept: "y5^2-H2O" gives "y5-H2O" and
// "2".
std::pair<std::string, std::string> SplitChargeSuffix(std::string_view text) {
  const size_t caret = text.find('^');
  if (caret == std::string_view::npos) return {std::string(text), std::string()};
  size_t end = caret + 1;
  while (end < text.size() && IsDigit(text[end])) ++end;
  std::string rest(text.substr(0, caret));
  rest += text.substr(end);
  return {rest, std::string(text.substr(caret + 1, end - caret - 1))};
}

bool IsFormulaWord(std::string_view word) {
  char buffer[64] = {};
  // The length must stay below the buffer size so that at least one zero from the initialisation
  // remains as the terminator.
  if (word.empty() || word.size() >= sizeof buffer) return false;
  std::memcpy(buffer, word.data(), word.size());
  // A formula whose canonical form is longer than the word is a formula all the same.
  const double result = chem::StandardHill(buffer, 0);
  return result > 0 || result == chem::kHillNoRoom;
}

std::string PlotLabel::ComposeText(int labelFlags) const {
  int flags = labelFlags;
  // A stick without annotation shows its m/z even when the flags do not ask for it; otherwise its
  // label would be blank.
  if (annotation.empty()) flags |= kLabelShowMz;
  std::string t;
  if (flags & (kLabelAnnotationBefore | kLabelAnnotationAfter)) t = annotation;
  if (flags & kLabelShowMz) {
    if (!t.empty()) t += ' ';
    t += mzText;
  }
  return t;
}

// The parts are cleared first, so a label can be split again under other flags without keeping old
// pieces.
void PlotLabel::SplitText(int labelFlags) {
  main.clear();
  superscript.clear();
  subscript.clear();
  suffix.clear();
  const std::string t = ComposeText(labelFlags);
  if (t.empty()) return;
  if (annotation.empty() || !(labelFlags & kLabelShowMz)) {
    main = t;
    return;
  }
  if (IsDigit(t[0])) {
    main = t;
  } else if (t[0] >= 'A' && t[0] <= 'Z') {
    const size_t blank = t.find(' ');
    // The blank separates the annotation from the m/z. If "C3H7" is accepted as a formula, "C3H7
    // 43.1" becomes main "C3H7" and suffix " 43.1", the blank staying with the suffix as spacing.
    if (blank != std::string::npos && IsFormulaWord(std::string_view(t).substr(0, blank))) {
      main = t.substr(0, blank);
      suffix = t.substr(blank);
    } else {
      main = t;
    }
  } else {
    // The charge is taken out first so that the ion number and what follows can be read in one
    // pass: "y5^2 643.3" gives superscript "2", main "y", subscript "5" and suffix " 643.3".
    auto [rest, charge] = SplitChargeSuffix(t);
    superscript = charge;
    size_t i = 0;
    while (i < rest.size() && IsAsciiLetter(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && IsDigit(rest[j])) ++j;
    main = rest.substr(0, i);
    subscript = rest.substr(i, j - i);
    suffix = rest.substr(j);
  }
}

Size MeasurePlotLabel(const PlotLabel& label, const LabelFonts& fonts, canvas::Canvas& c) {
  Size size = c.TextExtent(label.main);
  // The main text is empty when the label starts with, say, a bracket and everything went into the
  // suffix; the font's line height then stands in.
  if (label.main.empty()) size.height = c.Metrics().height;
  if (!label.suffix.empty()) {
    const Size s = ExtentIn(c, fonts.medium, label.suffix);
    size.width += s.width;
    size.height = std::max(size.height, s.height);
  }
  const Size sup = ExtentIn(c, fonts.small, label.superscript);
  const Size sub = ExtentIn(c, fonts.small, label.subscript);
  // Superscript and subscript stand in the same column, so only the wider one adds to the width.
  size.width += 1 + std::max(sup.width, sub.width);
  // Small text may overlap the main text by d; only the excess adds height. With height 14, d is
  // 6, so a superscript and a subscript of height 9 add 3 each and give 20.
  const int d = size.height / 2 - 1;
  if (!label.superscript.empty() && sup.height - d > 0) size.height += sup.height - d;
  if (!label.subscript.empty() && sub.height - d >= 0) size.height += sub.height - d;
  return size;
}

void DrawPlotLabel(const PlotLabel& label, const LabelFonts& fonts, canvas::Canvas& c, int axisY, int leftLimit) {
  const Size size = MeasurePlotLabel(label, fonts, c);
  const int left = label.x - size.width / 2;
  if (left < leftLimit) return;
  // Text is anchored at its bottom, so a label under a hanging stick needs its anchor a full label
  // height below the stick's end.
  const int baseY = label.y > axisY ? label.y + size.height : label.y;
  if (label.subscript.empty() && label.superscript.empty() && label.suffix.empty()) {
    c.DrawText(left, baseY, label.main, canvas::HAlign::kLeft, VAlign::kBottom);
    return;
  }
  const Size mainSize = c.TextExtent(label.main);
  const int mh = c.Metrics().height;
  const Size sub = ExtentIn(c, fonts.small, label.subscript);
  const Size sup = ExtentIn(c, fonts.small, label.superscript);
  // Raises the main text and suffix so that the subscript can reach down to baseY: line height 14
  // and subscript height 9 give a lift of 3.
  const int lift = sub.height < 1 ? 0 : std::max(0, sub.height - mh / 2 + 1);
  c.DrawText(left, baseY - lift, label.main, canvas::HAlign::kLeft, VAlign::kBottom);
  const int mainEnd = left + mainSize.width;
  const canvas::FontSpec old = c.SetFont(fonts.small);
  if (!label.subscript.empty()) c.DrawText(mainEnd + 1, baseY, label.subscript, canvas::HAlign::kLeft, VAlign::kBottom);
  if (!label.superscript.empty()) {
    c.DrawText(mainEnd + 1, baseY - (mh / 2 + lift + 1), label.superscript, canvas::HAlign::kLeft, VAlign::kBottom);
  }
  if (!label.suffix.empty()) {
    c.SetFont(fonts.medium);
    const int end = mainEnd + 1 + std::max(sub.width, sup.width);
    c.DrawText(end + 1, baseY - lift, label.suffix, canvas::HAlign::kLeft, VAlign::kBottom);
  }
  // The main font must be back before the next label, whose main text is measured in the current
  // font.
  c.SetFont(old);
}

void PlacePlotLabels(std::vector<PlotLabel>& labels, int labelFlags, const LabelFonts& fonts, canvas::Canvas& c,
                     int axisY) {
  // Splitting comes before any measuring, because MeasurePlotLabel reads only the split parts.
  for (auto& label : labels) {
    if (label.visible) label.SplitText(labelFlags);
  }
  // Sizes are measured once each, when first needed.
  std::vector<Size> sizes(labels.size());
  std::vector<bool> measured(labels.size(), false);
  auto sizeOf = [&](size_t i) {
    if (!measured[i]) {
      sizes[i] = MeasurePlotLabel(labels[i], fonts, c);
      measured[i] = true;
    }
    return sizes[i];
  };

  const size_t n = labels.size();
  for (size_t i = 0; i < n; ++i) {
    PlotLabel& p = labels[i];
    if (!p.visible) continue;
    const Size size = sizeOf(i);
    const int right = p.x + size.width / 2 + 1;
    const int left = p.x - size.width / 2 - 1;
    for (size_t j = i + 1; j < n && p.visible; ++j) {
      PlotLabel& q = labels[j];
      if (OppositeSides(p, q, axisY)) continue;
      // Here the stick of q itself runs under p's text, so it counts even when q's own label is
      // hidden. With the axis at 200, p ending at 120 and q at 60, p gives way to the taller
      // stick.
      if (q.x < right) {
        HideOne(p, q, axisY);
        continue;
      }
      if (!q.visible) continue;
      const Size sq = sizeOf(j);
      if (right < q.x - sq.width / 2 - 1) break;
      // Texts that overlap sideways may both stay if their ends are far enough apart: two labels
      // of height 14 collide up to a distance of 14.
      if (std::abs(p.y - q.y) <= (size.height + sq.height) / 2) HideOne(p, q, axisY);
    }
    // Repeats the check towards smaller x. The decrement inside the condition lets the unsigned
    // index stop at 0 without wrapping.
    for (size_t j = i; j-- > 0 && p.visible;) {
      PlotLabel& q = labels[j];
      if (OppositeSides(p, q, axisY)) continue;
      if (q.x > left) {
        HideOne(p, q, axisY);
        continue;
      }
      if (!q.visible) continue;
      const Size sq = sizeOf(j);
      if (left > q.x + sq.width / 2 + 1) break;
      if (std::abs(p.y - q.y) <= (size.height + sq.height) / 2) HideOne(p, q, axisY);
    }
  }
  for (size_t i = 0; i < n; ++i) labels[i].textSize = labels[i].visible ? sizeOf(i) : Size{};
}

bool ComparePlotLabels(int axisY, const PlotLabel& a, const PlotLabel& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.source != b.source) return a.source < b.source;
  const int da = std::abs(a.y - axisY);
  const int db = std::abs(b.y - axisY);
  // At the same x and source the longer stick comes first, so a shorter one painted later in list
  // order stays visible on top of it.
  if (da != db) return da > db;
  return a.colorFlags > b.colorFlags;
}

}  // namespace tolvan
