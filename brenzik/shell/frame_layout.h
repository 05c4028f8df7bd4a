#pragma once
// The arithmetic of the main window's panes: how much of the Formula Calculator or the
// Selected m/z pane shows, the window's first size, where the splash stands, and the order
// in which Ctrl+Tab walks the panes.

namespace brenzik {

enum class PaneState { kHidden = 0, kShown = 1, kCut = 2 };

// A side pane in the inner row: its form size (W x H), the widths of its own column and of
// the two others, the height of the inner row and of the spectrum row below.
struct PaneGeometry {
  int formWidth = 0, formHeight = 0;
  int ownWidth = 0, otherWidthA = 0, otherWidthB = 0;
  int rowHeight = 0, spectrumHeight = 0;
};

// Hidden when the column or the row is at most hidden-num/den of the form; cut when it is
// below cut-num/den while something else has room; else shown. The frame uses 1/10, 98/100.
PaneState GetPaneState(const PaneGeometry& g, int hiddenNum = 1, int hiddenDen = 10, int cutNum = 98,
                       int cutDen = 100);

// Rounded a * b / c as the Windows MulDiv does it; -1 for c = 0.
int MulDiv(int a, int b, int c);

struct Extent {
  int width = 0, height = 0;
};
struct FrameRect {
  int left = 0, top = 0, width = 0, height = 0;
};
// The main window's first place in the work area: seven eighths of it, at least 640 x 480
// and at most 1400 x 1000 (so that the fragment table and the structure are readable), never
// beyond it, and centred, so that it leaves the top of the screen, where the program that
// started it has its menus, in sight.
FrameRect InitialFrameRect(Extent workArea);
// The splash's top-left corner in its window: centred on it.
Extent SplashTopLeft(Extent splash, Extent window);

// The panes in Ctrl+Tab order.
enum class PaneId { kMassSpectrum = 0, kSelectedMz = 1, kFormulaCalculator = 2, kStructure = 3 };
PaneId NextPane(PaneId pane, bool forward);

}  // namespace brenzik
