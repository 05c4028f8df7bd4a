/*
 * Turns the facts of one fragment into eleven text cells and draws them as a two-row table. Fill
 * writes the cells and decides which optional columns show. Extent and Draw then walk the visible
 * columns, map each to its logical number and measure it with the same ColumnWidth, so the
 * reserved size and the drawn table agree. Column widths depend on the canvas's current font,
 * which should therefore be the same for both calls.
 */
#include "brenzik/fragments/fragment_info_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "brenzik/depiction/formula_text.h"

namespace brenzik {
namespace {

// The order is shared with kLabels and with the numbers tested in LogicalColumn; a column moved
// here must move there too.
enum Column { kMz, kMass, kFormula, kLoss, kType, kH, kDbShift, kRate, kIsotope, kPpm, kAbund };

constexpr std::string_view kLabels[kInfoColumns] = {"m/z",  "mass",     "formula", "loss",    "type", "H",
                                                    "db shift", "rate", "isotope", "ppm", "abund"};

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // Longer results are cut to 95 characters.
  char text[96];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

void FragmInfoBox::Fill(const FragmentFacts& f) {
  // A magnitude of 10000 or more means that there is no ppm value, and the column is hidden.
  showPpm_ = std::fabs(f.ppm) < 10000;
  filled_ = true;
  showRate_ = f.showRate;
  cells_[kPpm].clear();
  if (showPpm_)
    cells_[kPpm] = std::fabs(f.ppm) >= 10 ? Format("%d", static_cast<int>(f.ppm)) : Format("%.*f", 1, f.ppm);
  // A mass shared by several fragments also shows the place among them, as in "105 (2/3)".
  cells_[kMz] = f.count == 1 ? Format("%d", f.ionMass) : Format("%d (%d/%d)", f.ionMass, f.place, f.count);
  cells_[kMass].clear();
  // Codes below 0x40000000 and the all-ones code give no exact mass; the column stays visible with
  // an empty cell.
  if (f.massCode >= 0x40000000u && f.massCode != 0xFFFFFFFFu)
    cells_[kMass] = Format("%.*f", MassCodeDecimals(f.massCode), DecodeMassCode(f.massCode) + f.electronTerm);
  showH_ = f.hShift != 0;
  // The sign is written as its own character, hence the absolute value: -2 gives "-2" and 1 gives
  // "+1".
  cells_[kH] = showH_ ? Format("%c%d", f.hShift > 0 ? '+' : '-', std::abs(f.hShift)) : std::string();
  // The rate is relative to the best fragment, which gets 100: with a maximum of -10, a
  // dissociation of -20 gives 80 + 10 = 90. At -100 or below the cell says N/A.
  const int r = f.dissociation + 100;
  if (r > 0) {
    if (f.mechanism == "parent")
      cells_[kRate].clear();
    else if (f.formationRate >= 0)
      cells_[kRate] = Format("%d (%d%%)", r - f.maxDissociation, f.formationRate);
    else
      cells_[kRate] = Format("%d", r - f.maxDissociation);
    // The mark is appended whichever form was chosen, so a parent's otherwise empty cell shows
    // just the star.
    if (f.neighbourMark != 0) cells_[kRate] += '*';
  } else {
    cells_[kRate] = "N/A";
  }
  cells_[kFormula] = std::string(f.formula);
  cells_[kLoss] = f.loss.empty() ? std::string("-") : std::string(f.loss);
  cells_[kAbund] = Format("%d", f.peakAbundance);
  showDbShift_ = f.rearranged != 0;
  cells_[kDbShift] = showDbShift_ ? "Yes" : "No";
  showIsotope_ = f.isotopeOffset != 0;
  cells_[kIsotope] = showIsotope_ ? Format("%c%d (%d%%)", f.isotopeOffset > 0 ? '+' : '-', std::abs(f.isotopeOffset),
                                           f.isotopePercent)
                                  : std::string();
  cells_[kType] = std::string(f.mechanism);
}

// Draw paints nothing once filled_ is false, until the next Fill.
void FragmInfoBox::Clear() {
  for (int column : {kMz, kMass, kH, kRate, kFormula, kLoss, kType, kDbShift, kIsotope}) cells_[column].clear();
  filled_ = false;
  showPpm_ = false;
}

int FragmInfoBox::VisibleCount() const {
  // Each hidden column counts as 1 when its negated flag is subtracted.
  return kInfoColumns - !showH_ - !showDbShift_ - !showRate_ - !showIsotope_ - !showPpm_;
}

// Each hidden optional column is stepped over in ascending order, as every test relies on the
// shifts before it. With H and db shift hidden, visible column 5 goes to 6, then 7, which is the
// rate.
int FragmInfoBox::LogicalColumn(int visible) const {
  int c = visible;
  if (!showH_ && c > 4) ++c;
  if (!showDbShift_ && c > 5) ++c;
  if (!showRate_ && c > 6) ++c;
  if (!showIsotope_ && c > 7) ++c;
  if (!showPpm_ && c > 8) ++c;
  return c;
}

std::string_view FragmInfoBox::Label(int logical) {
  return logical >= 0 && logical < kInfoColumns ? kLabels[logical] : std::string_view();
}

int FragmInfoBox::ColumnWidth(canvas::Canvas& c, int logical) const {
  const std::string& cell = Cell(logical);
  // Formulas are measured with their lowered counts, as Draw paints them; a plain text width would
  // misplace them.
  const int cellWidth =
      logical == kFormula || logical == kLoss ? MeasureFormulaText(c, cell) : c.TextExtent(cell).width;
  // The wider of label and value sets the column, and the 10 extra units are shared by both sides
  // when the text is centred.
  return std::max(c.TextExtent(Label(logical)).width, cellWidth) + 10;
}

canvas::Size FragmInfoBox::Extent(canvas::Canvas& c) {
  const canvas::FontMetrics m = c.Metrics();
  const int rowHeight = m.height + m.descent;
  int width = 0;
  for (int v = 0; v < VisibleCount(); ++v) width += ColumnWidth(c, LogicalColumn(v));
  return {width, 2 * rowHeight + 10};
}

void FragmInfoBox::Draw(canvas::Canvas& c, int x, int y) {
  if (!filled_) return;
  const canvas::FontMetrics m = c.Metrics();
  const int h = m.height + m.descent;
  c.SetTextColor(canvas::kBlack);
  int left = x;
  // Right edges are collected so that the separators can be drawn after the texts.
  std::vector<int> rights;
  for (int v = 0; v < VisibleCount(); ++v) {
    const int logical = LogicalColumn(v);
    const int w = ColumnWidth(c, logical);
    const std::string_view label = Label(logical);
    c.DrawText(left + (w - c.TextExtent(label).width) / 2, y + (h - m.height) / 2, label);
    const std::string& cell = Cell(logical);
    if (logical == kFormula || logical == kLoss) {
      DrawSubscriptFormula(c, cell, left + (w - MeasureFormulaText(c, cell)) / 2, y + h + m.descent);
    } else {
      c.DrawText(left + (w - c.TextExtent(cell).width) / 2, y + h + (h - m.height) / 2, cell);
    }
    left += w;
    rights.push_back(left);
  }
  // The frame needs the summed width, known only after the loop.
  const int total = left - x;
  c.SetPen(canvas::Pen{canvas::kBlack, 1});
  c.DrawLine({x + 1, y + 1}, {x + total, y + 1});
  c.DrawLine({x + total, y + 1}, {x + total, y + 2 * h});
  c.DrawLine({x + total, y + 2 * h}, {x + 1, y + 2 * h});
  c.DrawLine({x + 1, y + 2 * h}, {x + 1, y + 1});
  c.DrawLine({x + 1, y + h}, {x + total, y + h});
  // The last right edge is left out because the outer frame already draws it.
  for (size_t i = 0; i + 1 < rights.size(); ++i) c.DrawLine({rights[i] + 1, y + 1}, {rights[i] + 1, y + 2 * h});
}

}  // namespace brenzik
