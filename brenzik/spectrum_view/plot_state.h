#pragma once
// The state every part of the spectrum pane shares: the visible m/z and abundance windows,
// the display flags, and the layout of the two outputs (screen and printed page) in pixels.
// Drawing fills the pane rectangles; hit tests, zooming and selection only read them.

#include <array>

#include "common/canvas/canvas.h"

namespace brenzik {

enum PaneIndex : int { kScreenPane = 0, kPrinterPane = 1 };

struct PlotPane {
  canvas::Rect client;       // the pane's client area, or the page less its margins
  canvas::Rect frame;        // the plot box grown by the bracket band above it
  canvas::Rect frameNoBand;  // the same without the bracket band
  canvas::Rect box;          // the axes box: m/z and abundance map onto it
  canvas::Rect sticks;       // where the sticks were last drawn
  canvas::Rect xLabelBand;   // below the box, where the m/z labels and slot marks go
  int bandHeight = 0;
  int xLabelOffset = 0;
  double yScale = 0;
  double yOffset = 0;
  canvas::FontMetrics metrics;
  canvas::Color marginColor = canvas::Rgb(192, 192, 192);
  canvas::Color plotColor = canvas::Rgb(128, 128, 128);
};

struct SpectrumPlotState {
  bool logScale = false;
  bool showMousePosition = true;
  bool positionOnTop = true;
  std::array<PlotPane, 2> panes;
  double abundanceRange = 0;  // largest abundance the sticks are scaled to
  int rowCount = 1;           // bracket rows above the spectrum plus one
  int clickMode = 1;          // 1: the next click picks a parent; 2: it picks a fragment
  double mzLow = 0;
  double mzHigh = 0;
  int decimals = 0;           // display decimals of m/z
  double logBase = 0;         // smallest abundance of the spectrum, for the log scale
  double abundanceScale = 1000;
  double abundanceLow = 0;
  double abundanceHigh = 0;

  const PlotPane& screen() const { return panes[kScreenPane]; }
};

}  // namespace brenzik
