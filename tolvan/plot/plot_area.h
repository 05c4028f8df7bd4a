#pragma once
// The frame of one plot on one canvas: the room kept for the intensity numbers on the left
// and the m/z numbers below, every margin and tick length derived from the canvas's
// current font, the two smaller fonts peak labels use, and the axes: the m/z axis with a
// rounded step, the intensity axis as one scale or as two halves around a midline, the
// arrows at the ends of the m/z axis and the precursor marks. Spectrum plots, the zooms
// and the score histogram build one per paint.
//
// All lengths are device pixels. The frame's left and bottom edges carry the axis lines;
// the inner rectangle (GetInnerRect) is where data are drawn.

#include "common/canvas/canvas.h"

namespace tolvan {

class PlotArea {
 public:
  // `labelRoom`: room above the data for peak labels, m/z numbers with one decimal.
  // `twoHalves`: the intensity axis is split at a midline (head-to-tail, difference).
  PlotArea(bool labelRoom, canvas::Canvas& canvas, const canvas::Rect& rect, bool twoHalves);

  canvas::Rect GetInnerRect() const;
  // The inner rectangle is taller than one line and wider than ten average characters;
  // plots draw nothing otherwise.
  bool IsLargeEnough() const;
  // The midline of the inner rectangle (the axis of two-halves plots).
  int Midline() const;

  // The two axis lines: down the frame's left edge and along its bottom.
  void DrawFrame() const;
  // The m/z numbers and ticks below the frame for the window low..high (in m/z); `divisor`
  // scaled units per m/z (a divisor below 1 counts as 1).
  void DrawMzAxis(int divisor, double low, double high) const;
  // Values in tenths of the intensity scale (0 to 100).
  void DrawIntensityAxis(int upperLow, int upperHigh, int lowerLow, int lowerHigh) const;
  void DrawIntensityHalf(int high, int top, int bottom, int low, bool upwards) const;
  // Filled triangles; with a pen and brush given (both or neither) they are used and the
  // canvas's own restored afterwards.
  void DrawRightArrow(const canvas::Pen* pen = nullptr, const canvas::Brush* brush = nullptr) const;
  void DrawLeftArrow(const canvas::Pen* pen = nullptr, const canvas::Brush* brush = nullptr) const;
  void DrawPrecursorMark(int x, const canvas::Pen* pen = nullptr, const canvas::Brush* brush = nullptr) const;

  canvas::Canvas& canvas;
  canvas::Rect frame;
  int lineHeight = 0;
  int charWidth = 1;
  int border = 2;
  int descent = 0;
  int minorTick = 0;
  int majorTick = 0;
  int horizontalInset = 0;
  int numberWidth = 0;
  int smallAscent = 0;
  bool twoHalves = false;
  bool labelRoom = false;
  canvas::FontSpec smallFont;
  canvas::FontSpec mediumFont;

 private:
  void DrawTriangle(const canvas::Point (&corners)[3], const canvas::Pen* pen, const canvas::Brush* brush) const;
};

}  // namespace tolvan
