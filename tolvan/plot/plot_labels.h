#pragma once
// Peak labels: the text above each stick of a spectrum plot (its m/z, its annotation, or
// both), split into a main text, an ion number drawn as a subscript, a charge drawn as a
// superscript and a suffix; which labels are shown when they collide with taller sticks
// and with each other; and the order two-spectrum plots sort their labels in.
//
// Label flags: bit 0 shows the m/z; bits 1 and 2 choose the annotation: both the whole
// annotation, bit 1 alone the part before "=", bit 2 alone the part after it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/canvas/canvas.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

inline constexpr int kLabelShowMz = 1;
inline constexpr int kLabelAnnotationBefore = 2;
inline constexpr int kLabelAnnotationAfter = 4;

// Sources of a stick.
inline constexpr int kSourceFirst = 1;
inline constexpr int kSourceSecond = 2;
inline constexpr int kSourceDifference = 3;
// Colour flags of head-to-tail sticks.
inline constexpr int kColorSplitPart = 4;
inline constexpr int kColorSplitPeak = 8;

// One stick of a plot and its label.
struct PlotLabel {
  int x = 0;  // the stick's free end; the stick runs from there to the axis
  int y = 0;
  std::string mzText;
  std::string annotation;
  int source = kSourceFirst;
  int colorFlags = 0;
  bool visible = false;
  bool clipped = false;  // the stick leaves the plot and gets an arrow head
  canvas::Size textSize;  // of a label left visible by PlacePlotLabels, as it is drawn
  std::string main;
  std::string superscript;
  std::string subscript;
  std::string suffix;

  std::string ComposeText(int labelFlags) const;
  void SplitText(int labelFlags);
};

// The fonts a label is measured and drawn in: main text in the canvas's current font,
// subscript and superscript in `small`, the suffix in `medium`.
struct LabelFonts {
  canvas::FontSpec small;
  canvas::FontSpec medium;
};

// The label text an annotation gives under bits 1 and 2, none when it gives none (no bit
// set, empty, starting with "?" or "*", or without a letter). The part after the first "/"
// is a remark and never shown.
std::optional<std::string> PeakAnnotationLabel(const PeakAnnotation& entry, bool before, bool after);

// The text without its charge part ("^" and the digits after it), and the charge digits.
std::pair<std::string, std::string> SplitChargeSuffix(std::string_view text);

// Whether a word is a chemical formula (the formula normaliser accepts it).
bool IsFormulaWord(std::string_view word);

canvas::Size MeasurePlotLabel(const PlotLabel& label, const LabelFonts& fonts, canvas::Canvas& c);

// Draws the label above its stick (below it when the stick hangs below the axis), nothing
// when its left edge would lie left of `leftLimit`.
void DrawPlotLabel(const PlotLabel& label, const LabelFonts& fonts, canvas::Canvas& c, int axisY, int leftLimit);

// Splits the texts of all visible labels and hides the labels that collide with a taller
// stick or with a label placed before; the labels left visible get their text sizes.
// Labels must be in x order.
void PlacePlotLabels(std::vector<PlotLabel>& labels, int labelFlags, const LabelFonts& fonts, canvas::Canvas& c,
                     int axisY);

// Whether a sorts before b: by x, then source, then the stick end further from the axis,
// then larger colour flags.
bool ComparePlotLabels(int axisY, const PlotLabel& a, const PlotLabel& b);

}  // namespace tolvan
