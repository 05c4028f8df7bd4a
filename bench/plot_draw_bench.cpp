// Drawing speed of a spectrum plot with labels: the EI spectrum of MassBank's ei.msp with
// the most peaks, cut to its first 800, built and drawn into a 600 x 400 image through the
// Qt canvas (the raster canvas the windows redraw on every mouse move), and on the
// recording canvas (geometry and label placement alone). Run from a Release build:
//
//   plot_draw_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

#include "bench/bench_support.h"
#include "common/canvas/recording_canvas.h"
#include "common/canvas_qt/qt_canvas.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/plot/spectrum_plot.h"

namespace {

using namespace tolvan;

constexpr size_t kPeaks = 800;

std::vector<PeakAnnotation> LargestSpectrumTexts() {
  const auto spectra = bench::ReadMsp(bench::EiMsp());
  const auto largest = std::max_element(spectra.begin(), spectra.end(),
                                        [](const auto& a, const auto& b) { return a.mz.size() < b.mz.size(); });
  Spectrum s;
  for (size_t i = 0; i < std::min(kPeaks, largest->mz.size()); ++i) {
    s.Peaks.push_back(SpectrumPeak{largest->mz[i], largest->abundance[i]});
  }
  return GetPeakTexts(NewSpectrumCopy(s));
}

const std::vector<PeakAnnotation>& Texts() {
  static const std::vector<PeakAnnotation> texts = LargestSpectrumTexts();
  return texts;
}

PlotRange WindowOf(const std::vector<PeakAnnotation>& texts) {
  PlotRange range;
  SetPlotRange(range, -1, static_cast<int32_t>(PeakTextValue(texts.front().mz)) / 10 * 10,
               (static_cast<int32_t>(PeakTextValue(texts.back().mz)) / 10 + 1) * 10, 0);
  return range;
}

void BuildAndDraw(canvas::Canvas& c, const PlotRange& range, benchmark::State& state) {
  SpectrumPlot plot;
  BuildSpectrumPlot(plot, "", nullptr, c, canvas::Rect{0, 0, 600, 400}, range, Texts(), kLabelShowMz, 0);
  plot.Draw(PlotColors{});
  size_t visible = 0;
  for (const auto& l : plot.labels) visible += l.visible ? 1 : 0;
  state.counters["sticks"] = static_cast<double>(plot.labels.size());
  state.counters["labels"] = static_cast<double>(visible);
}

void BM_DrawSpectrumOnImage(benchmark::State& state) {
  const PlotRange range = WindowOf(Texts());
  QImage image(600, 400, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas::QtCanvas c(painter);
    canvas::FontSpec font;
    font.pixelHeight = 12;
    c.SetFont(font);
    BuildAndDraw(c, range, state);
  }
}
BENCHMARK(BM_DrawSpectrumOnImage)->Unit(benchmark::kMillisecond);

void BM_BuildAndPlaceOnRecordingCanvas(benchmark::State& state) {
  const PlotRange range = WindowOf(Texts());
  for (auto _ : state) {
    canvas::RecordingCanvas c;
    canvas::FontSpec font;
    font.pixelHeight = 12;
    c.SetFont(font);
    BuildAndDraw(c, range, state);
  }
}
BENCHMARK(BM_BuildAndPlaceOnRecordingCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
