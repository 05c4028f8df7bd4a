#pragma once
// The loss brackets above the spectrum: every listed parent joined to its linked fragments
// by a chain of segments on one bracket row, each segment labelled with the loss from the
// parent. Rows are filled from the spectrum upwards with the heaviest chain of parents
// whose intervals do not overlap. Also the rows' and the fragment tick band's geometry.

#include <optional>
#include <utility>
#include <vector>

#include "brenzik/spectrum_view/plot_state.h"
#include "common/canvas/canvas.h"

namespace brenzik {

class PeakSelectionModel;

inline constexpr int kMaxBracketRows = 11;

// y of bracket row `row` (0 lies on the plot box, higher rows above it).
int BracketRowY(const SpectrumPlotState& s, int pane, int row);
// Where the fragment ticks stand: above the bracket rows, across the axes box.
canvas::Rect GetTickBand(const SpectrumPlotState& s, int pane);

struct BracketParent {
  double mz = 0;
  std::vector<double> fragments;  // descending m/z
  int row = 0;                    // 1.. from the spectrum upwards
};

struct BracketLayout {
  std::vector<BracketParent> parents;  // ascending m/z
  int rowCount = 1;                    // rows used plus one, as SpectrumPlotState::rowCount
};

// Places every listed parent of `model` on a row.
BracketLayout LayoutBrackets(const PeakSelectionModel& model);

// The pair whose segment lies under (x, y), as (parent, fragment).
std::optional<std::pair<double, double>> BracketAt(const SpectrumPlotState& s, const BracketLayout& layout, int x,
                                                   int y);

struct CurrentLoss {
  double parent = 0, fragment = 0;
  bool valid = false;
};

struct BracketStyle {
  int decimals = 0;
  bool blackAndWhite = false;  // printing in black only
  CurrentLoss current;
};

void DrawBrackets(canvas::Canvas& c, const SpectrumPlotState& s, int pane, const BracketLayout& layout,
                  const PeakSelectionModel& model, const BracketStyle& style);

}  // namespace brenzik
