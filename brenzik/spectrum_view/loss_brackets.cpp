/*
 * Turns the model's parent-fragment links into rows of horizontal segments and maps a mouse
 * position back to a link. LayoutBrackets runs ChainSearch once per row on the parents still
 * unplaced; DrawBrackets then hands each gap between neighbouring m/z values to DrawSegment, and
 * BracketAt reverses the same geometry. BracketRowY gives all of them their vertical positions.
 * Drawing and hit testing take the row count from the plot state, not from the layout, so
 * layout.rowCount has to reach the state first.
 */
#include "brenzik/spectrum_view/loss_brackets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_geometry.h"

namespace brenzik {
namespace {

using canvas::Point;
using canvas::Rect;

constexpr canvas::Color kCompanionLineGrey = canvas::Rgb(128, 128, 128);

struct Chain {
  std::vector<size_t> members;
  int weight = 0;
  long extent = 0;
  double start = 0;
};

// The best chain of unplaced parents for one row: parents whose intervals follow each other
// downwards without overlapping, scored by weight, then by a smaller extent, then by a
// higher start.
class ChainSearch {
 public:
  ChainSearch(const std::vector<double>& low, const std::vector<double>& high, const std::vector<int>& weight,
              const std::vector<int>& row)
      : low_(low), high_(high), weight_(weight), row_(row), used_(low.size(), false) {}

  // Tries every unplaced parent (row 0) as the top of a chain and searches all continuations below
  // it. With no unplaced parent the result is an empty chain.
  Chain Best() {
    for (size_t p = 0; p < low_.size(); ++p) {
      if (row_[p] != 0) continue;
      chain_ = {{p}, weight_[p], 0, high_[p]};
      used_[p] = true;
      Extend(low_[p]);
      used_[p] = false;
    }
    return best_;
  }

 private:
  void Extend(double lowEnd) {
    bool extended = false;
    for (size_t q = 0; q < low_.size(); ++q) {
      // The comparison is strict, so a parent equal to the lightest fragment of the one above goes
      // to another row; the two brackets would touch otherwise.
      if (row_[q] != 0 || used_[q] || !(high_[q] < lowEnd)) continue;
      extended = true;
      used_[q] = true;
      chain_.members.push_back(q);
      chain_.weight += weight_[q];
      Extend(low_[q]);
      chain_.weight -= weight_[q];
      chain_.members.pop_back();
      used_[q] = false;
    }
    // Only chains that cannot grow further are scored. Nothing is lost, since LayoutBrackets gives
    // each parent a weight of at least 2.
    if (extended) return;
    // The extent is cut to whole units, so spans of 120.9 and 120.2 tie at 120 and the higher
    // start decides.
    chain_.extent = static_cast<long>(std::trunc(chain_.start - lowEnd));
    const bool better = best_.members.empty() || chain_.weight > best_.weight ||
                        (chain_.weight == best_.weight &&
                         (chain_.extent < best_.extent || (chain_.extent == best_.extent && chain_.start > best_.start)));
    if (better) best_ = chain_;
  }

  const std::vector<double>& low_;
  const std::vector<double>& high_;
  const std::vector<int>& weight_;
  const std::vector<int>& row_;
  std::vector<bool> used_;
  Chain chain_, best_;
};

struct SegmentDraw {
  canvas::Canvas& c;
  const SpectrumPlotState& s;
  int pane;
  const PeakSelectionModel& model;
  const BracketStyle& style;
  std::optional<Rect> frameLabel;  // the current loss's label, framed after all rows
};

void Line(canvas::Canvas& c, canvas::Pen pen, Point a, Point b) {
  c.SetPen(pen);
  c.DrawLine(a, b);
}

void DrawSegment(SegmentDraw& d, int row, double start, double end, double parent, bool first) {
  const PlotPane& p = d.s.panes[static_cast<size_t>(d.pane)];
  const bool printer = d.pane == kPrinterPane;
  const int xs = MzToX(start, d.s, d.pane), xe = MzToX(end, d.s, d.pane);
  const int y = BracketRowY(d.s, d.pane, row);
  // The ticks hang down two thirds of the way to the row below: with rows 16 pixels apart, yt is y
  // + 10.
  const int yt = y + 2 * (BracketRowY(d.s, d.pane, row - 1) - y) / 3;
  if (!(xs > p.sticks.left && xe < p.sticks.right && yt <= p.frameNoBand.bottom)) return;
  const bool black = printer && d.style.blackAndWhite;
  const canvas::Color cp = black ? canvas::kBlack : d.model.SlotColourOfMz(parent, canvas::kBlack);
  const canvas::Color ce = black ? canvas::kBlack : d.model.SlotColourOfMz(end, canvas::kBlack);
  const CurrentLoss& loss = d.style.current;
  // Covers the whole path from the parent down to the current fragment. With fragments 400, 300
  // and 200 under 500 and a current loss to 300, the segments ending at 400 and 300 qualify, the
  // one ending at 200 does not.
  const bool highlighted =
      loss.valid && !printer && SameMz(parent, loss.parent) && end >= loss.fragment - kSameMzTolerance;
  const canvas::Color companion = highlighted ? canvas::kWhite : kCompanionLineGrey;

  const bool startInside = xs < p.sticks.right, endInside = xe >= p.sticks.left;
  const int x1 = std::min(xs, p.sticks.right - 1), x2 = std::max(xe, p.sticks.left);
  if (first && startInside) Line(d.c, {cp}, {xs, yt}, {xs, y});
  if (endInside) Line(d.c, {ce}, {xe, y}, {xe, yt});

  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(d.s.decimals, 0, 8), parent - end);
  const canvas::Size extent = d.c.TextExtent(text);
  std::optional<Rect> label;
  // The label needs 4 pixels to spare. From x1 = 200 to x2 = 100 a text 40 wide sits at 130 to
  // 170, and the line is drawn as 200 to 170 and 130 to 100.
  if (extent.width + 4 <= x1 - x2) {
    const int left = (x1 + x2) / 2 - extent.width / 2;
    label = Rect{left, y - extent.height / 2, left + extent.width, y - extent.height / 2 + extent.height};
  }
  // The row line, split around the label, with a dotted companion above it on the screen.
  const auto half = [&](int from, int to, int companionFrom) {
    Line(d.c, {cp}, {from, y}, {to, y});
    if (!printer) Line(d.c, {companion, 1, false, canvas::LineStyle::kDot}, {companionFrom, y - 1}, {to, y - 1});
  };
  const int shift = highlighted || first ? 0 : 1;
  if (label) {
    half(x1, label->right, x1 - shift);
    half(label->left, x2, label->left);
    if (printer) {
      d.c.SetTextColor(ce);
    } else {
      d.c.FillRect(*label, ce);
      d.c.SetTextColor(ce ^ canvas::kWhite);
    }
    d.c.DrawText(label->left, label->top, text);
    if (highlighted && SameMz(end, loss.fragment)) d.frameLabel = label;
  } else {
    half(x1, x2, x1 - shift);
  }
}

}  // namespace

int BracketRowY(const SpectrumPlotState& s, int pane, int row) {
  const PlotPane& p = s.panes[static_cast<size_t>(pane)];
  // Row rowCount is the top one and each lower row adds height + 2. With descent 3, height 14,
  // frame.top 10 and rowCount 3, row 2 is at 31 and row 1 at 47.
  return p.metrics.descent + (p.metrics.height + 2) * (s.rowCount - row) + p.frame.top + 2;
}

canvas::Rect GetTickBand(const SpectrumPlotState& s, int pane) {
  const PlotPane& p = s.panes[static_cast<size_t>(pane)];
  // rowCount cancels out here, so the band's bottom does not move as rows are added.
  return {p.box.left, p.frame.top, p.box.right, (p.client.top + BracketRowY(s, pane, s.rowCount - 2)) / 2};
}

BracketLayout LayoutBrackets(const PeakSelectionModel& model) {
  BracketLayout layout;
  std::vector<double> low, high;
  std::vector<int> weight, row;
  for (const double parent : model.Parents()) {
    std::vector<double> fragments = model.FragmentsOf(parent);
    if (fragments.empty()) continue;
    low.push_back(fragments.front());
    high.push_back(parent);
    weight.push_back(static_cast<int>(fragments.size()) + 1);
    row.push_back(0);
    std::reverse(fragments.begin(), fragments.end());
    layout.parents.push_back({parent, std::move(fragments), 0});
  }
  int used = 0;
  // Parents left over after kMaxBracketRows keep row 0, which is neither drawn nor hit. Say 500
  // reaches down to 350, 450 to 320 and 300 to 100, with 2, 1 and 2 fragments: 500 and 300 weigh 6
  // together against 5 for 450 and 300, so they share row 1 and 450 gets row 2.
  for (int r = 1; r <= kMaxBracketRows && std::count(row.begin(), row.end(), 0) > 0; ++r) {
    const Chain best = ChainSearch(low, high, weight, row).Best();
    for (const size_t m : best.members) row[m] = r;
    used = r;
  }
  for (size_t i = 0; i < row.size(); ++i) layout.parents[i].row = row[i];
  layout.rowCount = used + 1;
  return layout;
}

std::optional<std::pair<double, double>> BracketAt(const SpectrumPlotState& s, const BracketLayout& layout, int x,
                                                   int y) {
  const int step = BracketRowY(s, kScreenPane, 0) - BracketRowY(s, kScreenPane, 1);
  int row = 0;
  for (int r = 1; r <= s.rowCount && row == 0; ++r) {
    // Each row catches a strip one step high around its line: with a step of 16 and the line at
    // 47, y from 40 to 55.
    const int bottom = BracketRowY(s, kScreenPane, r) + step / 2;
    if (y > bottom - step && y <= bottom) row = r;
  }
  if (row == 0) return std::nullopt;
  const double m = RoundMz(PixelToMz(x, s), s.decimals);
  if (!(m > 0)) return std::nullopt;
  for (const BracketParent& p : layout.parents) {
    // Parents ascend and intervals on one row are disjoint, so the first parent at or above m is
    // the only one that can cover it. Its fragments descend, so for 500 with 400 and 300 an m of
    // 350 gives (500, 300). An m under the lightest fragment lies in a gap and gives nothing.
    if (p.row != row || p.mz < m) continue;
    for (const double f : p.fragments)
      if (f <= m) return std::make_pair(p.mz, f);
    return std::nullopt;
  }
  return std::nullopt;
}

void DrawBrackets(canvas::Canvas& c, const SpectrumPlotState& s, int pane, const BracketLayout& layout,
                  const PeakSelectionModel& model, const BracketStyle& style) {
  canvas::CanvasStateSaver saver(c);
  SegmentDraw d{c, s, pane, model, style, std::nullopt};
  for (int r = 1; r < s.rowCount; ++r)
    for (const BracketParent& p : layout.parents) {
      if (p.row != r) continue;
      double start = p.mz;
      for (size_t k = 0; k < p.fragments.size(); ++k) {
        DrawSegment(d, r, start, p.fragments[k], p.mz, k == 0);
        start = p.fragments[k];
      }
    }
  if (d.frameLabel && pane == kScreenPane) {
    const Rect& r = *d.frameLabel;
    c.SetBrush({canvas::kWhite, true});
    c.SetPen({canvas::kBlack});
    c.DrawRectangle({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
    c.SetPen({canvas::kWhite});
    c.DrawRectangle({r.left - 2, r.top - 2, r.right + 2, r.bottom + 2});
  }
}

}  // namespace brenzik
