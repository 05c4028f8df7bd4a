#pragma once
// Spectra of a few peaks, and a spectrum drawn on the recording canvas with its bracket rows
// laid out, for the tests of what is drawn over it: loss brackets, fragment ticks and hover
// lines.

#include <algorithm>
#include <initializer_list>

#include "brenzik/spectrum_view/loss_brackets.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "brenzik/spectrum_view/spectrum_drawing.h"
#include "common/canvas/recording_canvas.h"

namespace brenzik::overlay_test {

inline DocSpectrum Peaks(std::initializer_list<PeakPoint> points) {
  DocSpectrum s;
  for (const PeakPoint& p : points) {
    s.secondPeaks.peaks.push_back({"", p.mz, p.abundance, 0});
    s.secondPoints.push_back(p);
    s.maxAbundance = std::max(s.maxAbundance, p.abundance);
  }
  if (!s.secondPeaks.peaks.empty()) s.lowMz = s.secondPeaks.peaks.front().mz;
  return s;
}

struct Plot {
  canvas::RecordingCanvas canvas;
  SpectrumPlotState state;
  DrawnWindow drawn;
  BracketLayout brackets;

  explicit Plot(bool printer = false) : canvas(printer) { canvas.SetFont({"Liberation Sans", 16}); }

  // Lays out the brackets of `selection`, draws the spectrum on pane `pane` and forgets
  // what that drawing recorded, so that the ops left are those of the overlay drawn next.
  void Draw(const DocSpectrum& spectrum, const PeakSelectionModel* selection, canvas::Rect client,
            int pane = kScreenPane, double mzLow = 0, double mzHigh = 0) {
    UnzoomSpectrum(state, {&spectrum, &spectrum, 0, 0});
    if (mzHigh > mzLow) {
      state.mzLow = mzLow;
      state.mzHigh = mzHigh;
    }
    state.panes[static_cast<size_t>(pane)].client = client;
    if (pane == kPrinterPane) state.panes[kScreenPane] = state.panes[kPrinterPane];
    if (selection) brackets = LayoutBrackets(*selection);
    state.rowCount = brackets.rowCount;
    SpectrumScene scene;
    scene.peaks = &spectrum.secondPeaks.peaks;
    scene.maxAbundance = spectrum.maxAbundance;
    scene.selection = selection;
    DrawSpectrumPane(canvas, state, pane, scene, &drawn);
    if (pane == kPrinterPane) {
      // The m/z mapping reads the screen box; give it the page's.
      state.panes[kScreenPane] = state.panes[kPrinterPane];
    }
    canvas.Clear();
  }
};

}  // namespace brenzik::overlay_test
