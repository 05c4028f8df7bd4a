// Drawing speed of a large structure: 250 atoms (a chain of fused hexagons with side chains,
// labels on every fifth atom, a few double bonds, wedges and hashes), laid out and drawn
// into a 600 x 400 image through the Qt canvas, and on the recording canvas (layout and
// geometry alone). Run from a Release build:
//
//   structure_draw_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "common/canvas/recording_canvas.h"
#include "common/canvas_qt/qt_canvas.h"
#include "tolvan/depiction/structure_drawing.h"

namespace {

using namespace tolvan;

constexpr int kAtoms = 250;

Molecule LargeMolecule() {
  Molecule m;
  std::vector<MoleculePoint> atoms;
  // Atoms on a honeycomb strip: rows of hexagon corners, bond length about 30 units.
  for (int i = 0; i < kAtoms; ++i) {
    const int column = i / 2, row = i % 2;
    const int x = column * 26;
    const int y = row * 30 + ((column % 2 == 0) == (row == 0) ? 0 : 15) + (i / 100) * 120;
    atoms.push_back({x % 1300, y + (x / 1300) * 120});
  }
  auto bond = [&](int a, int b, uint8_t code) {
    m.points.push_back(atoms[static_cast<size_t>(a)]);
    m.points.push_back(atoms[static_cast<size_t>(b)]);
    m.bondCodes.push_back(code);
  };
  for (int i = 0; i + 2 < kAtoms; ++i) {
    const uint8_t code = i % 7 == 0 ? 1 : i % 11 == 0 ? static_cast<uint8_t>(1 << kBondStereoShift)
                                      : i % 13 == 0 ? static_cast<uint8_t>(6 << kBondStereoShift) : 0;
    bond(i, i + 2, code);
    if (i % 4 == 0) bond(i, i + 1, 0);
  }
  const char* const labels[] = {"OH", "CH3", "NH2", "Cl", "N+", "O-", "COOH", "SiH3"};
  for (int i = 0; i < kAtoms; i += 5) {
    const MoleculePoint p = atoms[static_cast<size_t>(i)];
    m.labels.push_back({p.x, p.y, labels[(i / 5) % 8]});
  }
  for (int i = 0; i + 3 < kAtoms; i += 12) m.ringCentres.push_back({atoms[static_cast<size_t>(i)].x + 13, atoms[static_cast<size_t>(i)].y + 15});
  return m;
}

const Molecule& Large() {
  static const Molecule m = LargeMolecule();
  return m;
}

void Draw(canvas::Canvas& c) {
  const std::unique_ptr<StructureLayout> layout = BuildStructureLayout(c, Large(), "C250");
  PaintStructureLayout(canvas::kBlack, *layout, canvas::Rect{0, 0, 600, 400}, canvas::Rgb(128, 0, 0), c);
}

void BM_DrawStructureOnImage(benchmark::State& state) {
  QImage image(600, 400, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas::QtCanvas c(painter);
    canvas::FontSpec font;
    font.pixelHeight = 13;
    c.SetFont(font);
    Draw(c);
  }
  state.counters["atoms"] = kAtoms;
  state.counters["bonds"] = static_cast<double>(Large().bondCodes.size());
  state.counters["labels"] = static_cast<double>(Large().labels.size());
}
BENCHMARK(BM_DrawStructureOnImage)->Unit(benchmark::kMillisecond);

void BM_LayOutOnRecordingCanvas(benchmark::State& state) {
  for (auto _ : state) {
    canvas::RecordingCanvas c;
    canvas::FontSpec font;
    font.pixelHeight = 13;
    c.SetFont(font);
    Draw(c);
    benchmark::DoNotOptimize(c.ops().size());
  }
}
BENCHMARK(BM_LayOutOnRecordingCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
