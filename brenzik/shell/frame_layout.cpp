/*
 * Pure integer arithmetic for window layout: each function works only from its arguments, and
 * GetPaneState takes its thresholds from MulDiv, so they round instead of truncating.
 */
#include "brenzik/shell/frame_layout.h"

#include <algorithm>
#include <cstdlib>

namespace brenzik {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 1 / 2 gives 3 and
  // -5 * 1 / 2 gives -3.
  const long long rounded = (product >= 0) == (c > 0) ? (std::llabs(product) + half) / std::llabs(static_cast<long long>(c))
                                                      : -((std::llabs(product) + half) / std::llabs(static_cast<long long>(c)));
  return static_cast<int>(rounded);
}

PaneState GetPaneState(const PaneGeometry& g, int hiddenNum, int hiddenDen, int cutNum, int cutDen) {
  const int rowForm = g.formHeight + 15;  // the form under its caption strip
  if (g.ownWidth <= MulDiv(g.formWidth, hiddenNum, hiddenDen) || g.rowHeight <= MulDiv(rowForm, hiddenNum, hiddenDen))
    return PaneState::kHidden;
  if (g.ownWidth < MulDiv(g.formWidth, cutNum, cutDen) && (g.otherWidthA >= 2 || g.otherWidthB >= 2))
    return PaneState::kCut;
  if (g.rowHeight < MulDiv(rowForm, cutNum, cutDen) && g.spectrumHeight >= 2) return PaneState::kCut;
  return PaneState::kShown;
}

FrameRect InitialFrameRect(Extent workArea) {
  // The work area is applied after the clamp, so it wins over the least size: 600 gives 600, not
  // 640, while 1920 gives 1400.
  const auto side = [](int work, int least, int most) { return std::min(work, std::clamp(work * 7 / 8, least, most)); };
  FrameRect r;
  r.width = side(workArea.width, 640, 1400);
  r.height = side(workArea.height, 480, 1000);
  r.left = (workArea.width - r.width) / 2;
  r.top = (workArea.height - r.height) / 2;
  return r;
}

Extent SplashTopLeft(Extent splash, Extent window) {
  return {(window.width - splash.width) / 2, (window.height - splash.height) / 2};
}

PaneId NextPane(PaneId pane, bool forward) {
  const int index = static_cast<int>(pane);
  // Adding 3 modulo 4 is one step back without a negative index: 0 goes to 3.
  return static_cast<PaneId>((index + (forward ? 1 : 3)) % 4);
}

}  // namespace brenzik
