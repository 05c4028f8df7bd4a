// Redrawing Brenzik's spectrum pane as it does on every mouse move: the whole pane (axes,
// sticks, labels placed without overlap, close-peak marks, three selected peaks, their two
// loss brackets, a tick for each of 300 fragments, and the loss measured from the pending
// parent to the moving mouse) into a 1200 x 400 image through the Qt canvas. Two spectra: the EI spectrum of MassBank's ei.msp
// with the most peaks, and a spectrum of 2,000 peaks made from it by repeating its pattern
// at accurate m/z offsets across 40..1040 (the density of a long accurate-mass scan). Run
// from a Release build:
//
//   brenzik_spectrum_redraw_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "bench/bench_support.h"
#include "brenzik/spectrum_view/fragment_ticks.h"
#include "brenzik/spectrum_view/hover_feedback.h"
#include "brenzik/spectrum_view/loss_brackets.h"
#include "brenzik/spectrum_view/peak_selection.h"
#include "brenzik/spectrum_view/plot_geometry.h"
#include "brenzik/spectrum_view/spectrum_drawing.h"
#include "common/canvas_qt/qt_canvas.h"

namespace {

using namespace brenzik;

constexpr size_t kDensePeaks = 2000;
constexpr size_t kFragments = 300;

DocSpectrum FromPeaks(std::vector<DocPeak> peaks) {
  std::sort(peaks.begin(), peaks.end(), DocPeakLess);
  DocSpectrum s;
  for (const DocPeak& p : peaks) s.maxAbundance = std::max(s.maxAbundance, p.abundance);
  s.lowMz = peaks.empty() ? 0 : peaks.front().mz;
  for (const DocPeak& p : peaks) s.secondPoints.push_back({p.mz, p.abundance});
  s.secondPeaks.peaks = std::move(peaks);
  return s;
}

const bench::MspSpectrum& Largest() {
  static const std::vector<bench::MspSpectrum> spectra = bench::ReadMsp(bench::EiMsp());
  static const auto largest = std::max_element(spectra.begin(), spectra.end(),
                                               [](const auto& a, const auto& b) { return a.mz.size() < b.mz.size(); });
  return *largest;
}

const DocSpectrum& RealSpectrum() {
  static const DocSpectrum s = [] {
    std::vector<DocPeak> peaks;
    for (size_t i = 0; i < Largest().mz.size(); ++i) peaks.push_back({"", static_cast<double>(Largest().mz[i]), static_cast<double>(Largest().abundance[i]), 0});
    return FromPeaks(std::move(peaks));
  }();
  return s;
}

const DocSpectrum& DenseSpectrum() {
  static const DocSpectrum s = [] {
    const auto& src = Largest();
    std::vector<DocPeak> peaks;
    for (size_t i = 0; peaks.size() < kDensePeaks; ++i) {
      const size_t k = i % src.mz.size();
      const double mz = 40 + (static_cast<double>(i) * 1000.0 / kDensePeaks) + 0.0137 * static_cast<double>(k % 7);
      peaks.push_back({"", mz, static_cast<double>(src.abundance[k]), 0});
    }
    return FromPeaks(std::move(peaks));
  }();
  return s;
}

void Redraw(benchmark::State& state, const DocSpectrum& spectrum) {
  QImage image(1200, 400, QImage::Format_RGB32);
  PeakSelectionModel selection;
  const auto& peaks = spectrum.secondPeaks.peaks;
  selection.ClickPeak(peaks[peaks.size() * 9 / 10].mz);
  selection.ClickPeak(peaks[peaks.size() / 2].mz);
  selection.ClickPeak(peaks[peaks.size() / 4].mz);
  SpectrumPlotState plot;
  UnzoomSpectrum(plot, {&spectrum, &spectrum, 0, 0});
  plot.mzHigh = std::max(plot.mzHigh, peaks.back().mz + 5);
  plot.panes[kScreenPane].client = {0, 0, image.width(), image.height()};
  SpectrumScene scene;
  scene.peaks = &peaks;
  scene.maxAbundance = spectrum.maxAbundance;
  scene.title = "redraw";
  scene.selection = &selection;
  DrawnWindow drawn;
  // Fragments at every few peaks, one in three explaining it, the middle one current.
  FragmentTickSet ticks;
  for (size_t i = 0; i < kFragments; ++i) {
    const double mz = peaks[i * peaks.size() / kFragments].mz;
    ticks.ticks.push_back({mz, canvas::Rgb(0, 255, 0), i % 5 == 0, i % 3 == 0});
  }
  ticks.current = static_cast<int>(kFragments / 2);
  HoverInput hover{&peaks, &drawn, &ticks, &selection, selection.pendingParent(), false};
  int step = 0;
  for (auto _ : state) {
    QPainter painter(&image);
    canvas::QtCanvas c(painter);
    c.SetFont({"Liberation Sans", 12});
    const BracketLayout brackets = LayoutBrackets(selection);
    plot.rowCount = brackets.rowCount;
    DrawSpectrumPane(c, plot, kScreenPane, scene, &drawn);
    DrawFragmentTicks(c, plot, kScreenPane, ticks);
    DrawBrackets(c, plot, kScreenPane, brackets, selection, {0, false, {}});
    const canvas::Rect& box = plot.screen().box;
    const canvas::Point mouse{box.left + (step++ * 7) % std::max(box.Width(), 1), (box.top + box.bottom) / 2};
    DrawHover(c, plot, ComputeHover(plot, mouse, hover), hover);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["peaks"] = static_cast<double>(peaks.size());
  state.counters["close"] = static_cast<double>(std::count(drawn.closePeaks.begin(), drawn.closePeaks.end(), true));
}

void BM_RedrawLargestEiSpectrum(benchmark::State& state) { Redraw(state, RealSpectrum()); }
void BM_Redraw2000Peaks(benchmark::State& state) { Redraw(state, DenseSpectrum()); }

BENCHMARK(BM_RedrawLargestEiSpectrum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw2000Peaks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
