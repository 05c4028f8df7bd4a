/*
 * Draws one spectrum, optionally with a structure in the plot's free space and a caption below,
 * and draws two spectra in three kinds of comparison. The captioned functions first split the
 * rectangle with LayoutCaption, then draw the text, then hand the remaining picture rectangle to
 * the plain drawing functions. For a single spectrum the plot is built and drawn before a
 * structure is placed, because the free space is searched in the finished plot. The comparisons
 * share PairInput for their values and CompareColors for their common colours, and differ in the
 * plot builder they call and the extra colours they set.
 */
#include "tolvan/plot/spectrum_drawing.h"

#include <algorithm>
#include <memory>

#include "common/packed_mass.h"
#include "tolvan/engine_client/spectrum_name.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"

namespace tolvan {

using canvas::Rect;

double GetPrecursorMzValue(const SpectrumRef& spectrum) {
  const uint32_t packed = spectrum->PrecursorMz;
  // The packed value is tested before unpacking, so an unset precursor comes back as a plain 0
  // that GetParentMassOrMW can test for.
  if (!IsPrecursorMzSet(packed)) return 0;
  return UnpackMass(packed);
}

double GetParentMassOrMW(const SpectrumRef& spectrum) {
  const double precursor = GetPrecursorMzValue(spectrum);
  return precursor != 0 ? precursor : static_cast<double>(spectrum->NominalMW);
}

// Fills each line with as many words as fit. Runs of blanks count as a single break, and only the
// blank character separates words. LayoutCaption counts these lines and DrawCaptionLines draws
// them, so both must call this with the same width and font or the text will not match its
// rectangle.
std::vector<std::string> WrapText(canvas::Canvas& c, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const std::string joined = line.empty() ? word : line + " " + word;
    // The width is checked only when the line already holds a word. A first word is accepted
    // unmeasured, which is how an overlong word gets a line to itself without an empty line before
    // it.
    if (!line.empty() && c.TextExtent(joined).width > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    at = end;
  }
  // Empty or all-blank text still gives one empty line, so the result always has at least one
  // entry.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

void LayoutCaption(Rect& captionRect, const Rect& area, Rect& pictureRect, canvas::Canvas& c, int rightReserve,
                   bool wrap, const std::string& caption) {
  if (!caption.empty()) {
    // The narrowed rectangle must be set before the lines are counted, because its width is what
    // the text is wrapped to.
    captionRect = Rect{area.left + 4, area.top, area.right - 4, area.bottom};
    const int lineHeight = c.Metrics().height;
    const int lines = wrap ? static_cast<int>(WrapText(c, caption, captionRect.Width()).size()) : 1;
    // The caption is pushed against the bottom: an area from 0 to 200 with 3 lines of 15 pixels
    // starts the caption at 155, and the picture gets the rows above.
    captionRect.top = area.bottom - lines * lineHeight;
    if (captionRect.top < area.top) {
      // Both rectangles collapse to a point at the bottom left, and the callers, which test for
      // empty rectangles, then draw neither text nor picture.
      captionRect = Rect{area.left, area.bottom, area.left, area.bottom};
      pictureRect = captionRect;
      return;
    }
  } else {
    // Without a caption the rectangle is empty but its top still equals the area's bottom, so the
    // picture below gets the full height.
    captionRect = Rect{area.left, area.bottom, area.left, area.bottom};
  }
  pictureRect = area;
  // A reserve wider than the area leaves a picture of zero width, not one with its right side left
  // of its left side.
  pictureRect.right = std::max(area.right - rightReserve, area.left);
  pictureRect.bottom = captionRect.top;
  // The printer gap is taken off even when there is no caption; the limit keeps the bottom from
  // rising above the top.
  if (c.IsPrinter()) pictureRect.bottom = std::max(pictureRect.bottom - c.Metrics().height / 2, pictureRect.top);
}

namespace {

// The caller owns the plot and gets it back built, because InsetFor needs it afterwards to look
// for free space.
void BuildAndDrawPlot(SpectrumPlot& plot, const SpectrumRef& spectrum, canvas::Canvas& c, const PlotRange& range,
                      const Rect& rect, const SpectrumDrawStyle& style, PlotTooltipTarget* tooltips) {
  BuildSpectrumPlot(plot, DisplayName(*spectrum), tooltips, c, rect, range, GetPeakTexts(spectrum), style.labelFlags,
                    GetParentMassOrMW(spectrum));
  // Only the colours for a single spectrum are set; those for a second spectrum, splits and
  // differences keep their defaults.
  PlotColors colors;
  colors.firstStick = style.stick;
  colors.axis = style.axis;
  colors.firstLabel = style.label;
  colors.penWidth = style.penWidth;
  plot.Draw(colors);
}

// The free rectangle of the plot for one structure.
Rect InsetFor(const SpectrumPlot& plot, const StructureLayout& layout, const canvas::Canvas& c) {
  // The fit keeps a reference to the layout, so the layout must outlive it. It reads the font
  // height from the canvas here, so the font should already be the one used for drawing.
  const LayoutInsetFit fit(layout, c);
  Rect first, second;
  // The search yields two rectangles, but only the first is used for a single structure. It can be
  // empty, so callers check its size before painting.
  FindStructureInsetRects(nullptr, plot, first, fit, second);
  return first;
}

// The caption in the label colour: word-wrapped when asked, else on one line.
void DrawCaptionLines(const Rect& captionRect, canvas::Canvas& c, const SpectrumDrawStyle& style,
                      const std::string& caption, bool wordWrap) {
  // The previous text colour is put back at the end, so drawing a caption does not change the
  // colour for what is drawn next.
  const canvas::Color old = c.SetTextColor(style.label);
  const std::vector<std::string> lines =
      wordWrap ? WrapText(c, caption, captionRect.Width()) : std::vector<std::string>{caption};
  const int lineHeight = c.Metrics().height;
  int y = captionRect.top;
  for (const auto& line : lines) {
    c.DrawText(captionRect.left, y, line, canvas::HAlign::kLeft, canvas::VAlign::kTop);
    y += lineHeight;
  }
  c.SetTextColor(old);
}

}  // namespace

void DrawSpectrumInRect(const SpectrumRef& spectrum, canvas::Canvas& c, const PlotRange& range, const Rect& rect,
                        const SpectrumDrawStyle& style, PlotTooltipTarget* tooltips) {
  if (rect.IsEmpty()) return;
  std::unique_ptr<StructureLayout> layout;
  // Built only on request; a null layout makes both branches below skip the structure.
  if (style.withStructure) layout = BuildStructureLayout(c, spectrum->Structure.molecule(), spectrum->Formula);
  if (!spectrum->Peaks.empty()) {
    SpectrumPlot plot;
    BuildAndDrawPlot(plot, spectrum, c, range, rect, style, tooltips);
    if (layout) {
      // The inset depends on this plot's peaks and labels, so it can be found only after the plot
      // has been built.
      const Rect inset = InsetFor(plot, *layout, c);
      if (inset.Width() > 0 && inset.Height() > 0) {
        PaintStructureLayout(style.bond, *layout, inset, style.structureLabel, c);
      }
    }
  } else if (layout && !spectrum->Structure.empty()) {
    // With no peaks there is nothing to avoid, so the structure gets the whole rectangle. A
    // spectrum with neither peaks nor a structure leaves it blank.
    PaintStructureLayout(style.bond, *layout, rect, style.structureLabel, c);
  }
}

void DrawSpectrumWithStructure(const Rect& rect, const SpectrumRef& spectrum, canvas::Canvas& c,
                               const PlotRange& range, const SpectrumDrawStyle& style, const NamedStructure& structure,
                               PlotTooltipTarget* tooltips) {
  if (structure.molecule.empty()) {
    // The style is copied to switch the structure on, since the caller's style is constant and may
    // have it off. When a structure is given, withStructure is not consulted at all.
    SpectrumDrawStyle own = style;
    own.withStructure = true;
    DrawSpectrumInRect(spectrum, c, range, rect, own, tooltips);
    return;
  }
  if (rect.IsEmpty()) return;
  const std::unique_ptr<StructureLayout> layout =
      BuildStructureLayout(c, structure.molecule.molecule(), spectrum->Formula);
  if (!spectrum->Peaks.empty()) {
    SpectrumPlot plot;
    BuildAndDrawPlot(plot, spectrum, c, range, rect, style, tooltips);
    // The layout serves here to measure how well the structure fits; the drawing itself goes
    // through DrawNamedStructure, which also receives the structure's own data.
    const Rect inset = InsetFor(plot, *layout, c);
    if (inset.Width() > 0 && inset.Height() > 0) {
      DrawNamedStructure(structure, c, inset, style.bond, style.structureLabel, spectrum->Formula);
    }
  } else if (!spectrum->Structure.empty()) {
    // A spectrum without peaks: the given structure over the whole rectangle, as for the
    // spectrum's own structure.
    PaintStructureLayout(style.bond, *layout, rect, style.structureLabel, c);
  }
}

void DrawSpectrumWithCaption(const PlotRange& range, const Rect& rect, canvas::Canvas& c, const SpectrumRef& spectrum,
                             const SpectrumDrawStyle& style, const std::string& caption, bool wordWrap,
                             int rightReserve, PlotTooltipTarget* tooltips) {
  Rect captionRect;
  Rect pictureRect;
  // The caption is placed first because its height decides how much is left for the picture. The
  // right reserve narrows only the picture; the caption keeps the full width.
  LayoutCaption(captionRect, rect, pictureRect, c, rightReserve, wordWrap, caption);
  if (!captionRect.IsEmpty()) DrawCaptionLines(captionRect, c, style, caption, wordWrap);
  if (!pictureRect.IsEmpty()) DrawSpectrumInRect(spectrum, c, range, pictureRect, style, tooltips);
}

void DrawSpectrumWithCaptionAndStructure(const PlotRange& range, const NamedStructure& structure, canvas::Canvas& c,
                                         const SpectrumRef& spectrum, const Rect& rect, const SpectrumDrawStyle& style,
                                         const std::string& caption, bool wordWrap, int rightReserve,
                                         PlotTooltipTarget* tooltips) {
  Rect captionRect;
  Rect pictureRect;
  // The same split as in DrawSpectrumWithCaption; only the picture differs, as it takes the
  // separately given structure.
  LayoutCaption(captionRect, rect, pictureRect, c, rightReserve, wordWrap, caption);
  if (!captionRect.IsEmpty()) DrawCaptionLines(captionRect, c, style, caption, wordWrap);
  if (!pictureRect.IsEmpty()) DrawSpectrumWithStructure(pictureRect, spectrum, c, range, style, structure, tooltips);
}

namespace {

PairPlotInput PairInput(const PlotRange& firstRange, const PlotRange& secondRange, const SpectrumRef& first,
                        const SpectrumRef& second, int labelFlags) {
  PairPlotInput in;
  // A divisor of zero or less is treated as 1, which avoids a division by zero in the window
  // bounds.
  const int divisor = std::max(firstRange.divisor, 1);
  // The range stores whole numbers and the window takes real m/z: a minimum of 12345 with divisor
  // 100 becomes 123.45. The m/z bounds and divisor of the second range are not read, so callers
  // must put the common window in the first.
  in.window = PlotWindow{static_cast<double>(firstRange.mzMin) / divisor,
                         static_cast<double>(firstRange.mzMax) / divisor, divisor};
  in.firstIntensityLow = firstRange.intensityMin;
  in.firstIntensityHigh = firstRange.intensityMax;
  in.secondIntensityLow = secondRange.intensityMin;
  in.secondIntensityHigh = secondRange.intensityMax;
  // In neutral-loss display each spectrum is shifted by its own reference mass; in normal display
  // both are 0.
  in.firstShift = firstRange.referenceMass;
  in.secondShift = secondRange.referenceMass;
  in.labelThreshold = firstRange.labelThreshold;
  in.labelFlags = labelFlags;
  in.firstPrecursor = GetParentMassOrMW(first);
  in.secondPrecursor = GetParentMassOrMW(second);
  return in;
}

// Sticks and labels of a spectrum share one colour. Split and difference colours are left at their
// defaults for the callers that need them.
PlotColors CompareColors(const CompareStyle& style) {
  PlotColors colors;
  colors.firstStick = style.first;
  colors.axis = style.axis;
  colors.firstLabel = style.first;
  colors.secondStick = style.second;
  colors.secondLabel = style.second;
  colors.penWidth = style.penWidth;
  return colors;
}

}  // namespace

void DrawSideBySidePlot(canvas::Canvas& c, const Rect& rect, const SpectrumRef& first, const SpectrumRef& second,
                        const PlotRange& firstRange, const PlotRange& secondRange, const CompareStyle& style) {
  if (rect.IsEmpty()) return;
  SpectrumPlot plot;
  BuildSideBySidePlot(plot, c, rect, PairInput(firstRange, secondRange, first, second, style.labelFlags),
                      GetPeakTexts(first), GetPeakTexts(second));
  plot.Draw(CompareColors(style));
}

void DrawHeadToTailPlot(canvas::Canvas& c, const Rect& rect, const SpectrumRef& first, const SpectrumRef& second,
                        const PlotRange& firstRange, const PlotRange& secondRange, const CompareStyle& style,
                        const std::vector<SplitPeakEntry>& splits) {
  if (rect.IsEmpty()) return;
  SpectrumPlot plot;
  BuildHeadToTailPlot(plot, c, rect, PairInput(firstRange, secondRange, first, second, style.labelFlags),
                      GetPeakTexts(first), GetPeakTexts(second), splits);
  PlotColors colors = CompareColors(style);
  // Split colours are added only here, the one comparison that receives split peaks.
  colors.splitPartStick = colors.splitPartLabel = style.splitPart;
  colors.splitPeakStick = colors.splitPeakLabel = style.splitPeak;
  plot.Draw(colors);
}

void DrawDifferencePlot(canvas::Canvas& c, const Rect& rect, const SpectrumRef& first, const SpectrumRef& second,
                        const PlotRange& firstRange, const PlotRange& secondRange, const CompareStyle& style) {
  if (rect.IsEmpty()) return;
  SpectrumPlot plot;
  // Unlike the other two comparisons, this one passes the peaks themselves instead of peak texts,
  // and labels by m/z whatever label flags the style holds.
  BuildDifferencePlot(plot, c, rect, PairInput(firstRange, secondRange, first, second, kLabelShowMz), first->Peaks,
                      second->Peaks);
  PlotColors colors = CompareColors(style);
  colors.differenceStick = colors.differenceLabel = style.difference;
  plot.Draw(colors);
}

}  // namespace tolvan
