// Draws real spectra into PNG files, to look at: an EI spectrum, a tandem spectrum with
// accurate m/z, a query against its best library hit side by side, head to tail and as a
// difference, and the score histogram of that search (linear and logarithmic), and the EI
// spectrum zoomed into a narrow window with clipped sticks. Every
// picture is drawn at screen size (600 x 400, 12-pixel font) and at print resolution
// (300 dpi, a 9-point font, printer pens).
//
//   plot_gallery OUTPUT_FOLDER

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/canvas_qt/qt_canvas.h"
#include "common/packed_mass.h"
#include "tolvan/plot/score_histogram.h"
#include "tolvan/plot/spectrum_drawing.h"
#include "tolvan32/search/library_search.h"
#include "tolvan32/testing/gunzip.h"
#include "platform/testing/test_support.h"

namespace {

using namespace tolvan;
using tolvan32::search::SearchIndex;

struct Size {
  const char* suffix;
  int width, height, fontPixels;
  bool printer;
};
// 9 points at 300 dpi are 37 pixels.
const Size kSizes[] = {{"600x400", 600, 400, 12, false}, {"print", 2400, 1600, 37, true}};

void Render(const std::string& folder, const std::string& name, const std::function<void(canvas::Canvas&, canvas::Rect)>& draw) {
  for (const Size& size : kSizes) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      canvas::QtCanvas c(painter, size.printer);
      canvas::FontSpec font;
      font.pixelHeight = size.fontPixels;
      c.SetFont(font);
      draw(c, canvas::Rect{0, 0, size.width, size.height});
    }
    const std::string file = folder + "/" + name + "_" + size.suffix + ".png";
    if (!image.save(QString::fromStdString(file))) std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::printf("%s\n", file.c_str());
  }
}

SpectrumRef FromMsp(const bench::MspSpectrum& m) {
  Spectrum s;
  s.Name = m.name;
  s.NominalMW = m.nominalMw;
  for (size_t i = 0; i < m.mz.size(); ++i) s.Peaks.push_back(SpectrumPeak{m.mz[i], m.abundance[i]});
  return NewSpectrumCopy(s);
}

// The first tandem record of the file with 20 to 80 peaks and a precursor, its m/z texts
// as written (accurate), abundances scaled to a base peak of 999.
SpectrumRef FirstTandemSpectrum(const std::filesystem::path& msp) {
  std::ifstream in(msp);
  std::string line;
  Spectrum s;
  double precursor = 0;
  std::vector<std::pair<std::string, double>> peaks;
  int remaining = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Name: ", 0) == 0) {
      s = Spectrum{};
      s.Name = line.substr(6);
      precursor = 0;
      peaks.clear();
    } else if (line.rfind("PrecursorMZ: ", 0) == 0) {
      precursor = std::atof(line.c_str() + 13);
    } else if (line.rfind("MW: ", 0) == 0) {
      s.NominalMW = std::atoi(line.c_str() + 4);
    } else if (line.rfind("Num Peaks: ", 0) == 0) {
      remaining = std::atoi(line.c_str() + 11);
      if (remaining < 20 || remaining > 80 || precursor <= 0) remaining = -remaining;
    } else if (remaining > 0 || remaining < 0) {
      const bool take = remaining > 0;
      remaining += remaining > 0 ? -1 : 1;
      if (!take) continue;
      const size_t blank = line.find_first_of(" \t");
      peaks.emplace_back(line.substr(0, blank), std::atof(line.c_str() + blank + 1));
      if (remaining == 0) {
        double base = 0;
        for (const auto& p : peaks) base = std::max(base, p.second);
        for (const auto& [mz, abundance] : peaks) {
          const int scaled = static_cast<int>(abundance * 999 / base + 0.5);
          s.Peaks.push_back(SpectrumPeak{static_cast<int32_t>(std::lround(std::atof(mz.c_str()))), scaled});
          s.Annotations.push_back(PeakAnnotation{mz, std::to_string(scaled), ""});
        }
        s.PrecursorMz = PackMass(precursor);
        return NewSpectrumCopy(s);
      }
    }
  }
  return SpectrumRef();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plot_gallery OUTPUT_FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);

  const auto real = bench::ReadMsp(bench::EiMsp());
  bench::FlatLibrary flat;
  for (const auto& s : real) bench::Append(flat, s);
  const auto index = SearchIndex::Build(flat.arrays());

  // A query whose compound has other spectra in the library, and its best hit other than
  // itself.
  size_t query = 0;
  for (size_t q : bench::ReplicateQueries(real)) {
    if (real[q].mz.size() >= 25 && real[q].mz.size() <= 120) {
      query = q;
      break;
    }
  }
  tolvan32::search::SearchRequest request;
  request.presearch = tolvan32::search::PresearchKind::kOff;
  request.maxHits = 1000;
  const auto outcome = tolvan32::search::SearchLibrary(*index, bench::QueryOf(real[query]), request);
  size_t best = query;
  std::vector<int32_t> scores;
  for (const auto& hit : outcome.hits) {
    if (hit.spectrum == query) continue;
    if (best == query) best = hit.spectrum;
    scores.push_back(hit.match);
  }
  std::printf("query %s (%s), best hit %s (%s), %zu hits\n", real[query].name.c_str(), real[query].accession.c_str(),
              real[best].name.c_str(), real[best].accession.c_str(), scores.size());

  const SpectrumRef ei = FromMsp(real[query]);
  const SpectrumRef hit = FromMsp(real[best]);
  SpectrumDrawStyle style;
  style.stick = canvas::Rgb(0, 0, 160);
  PlotRange range;
  ComputePlotRange(ei, range, -1);
  Render(folder, "ei_single", [&](canvas::Canvas& c, canvas::Rect r) {
    DrawSpectrumWithCaption(range, r, c, ei, style, real[query].name + "  " + real[query].accession, true, 0);
  });

  // Zoomed in: m/z 62.0 to 66.0 in tenths, intensity 0 to 300, so that the tall sticks are
  // clipped and carry arrow heads, and the window shows the right arrow.
  PlotRange zoomed = range;
  zoomed.divisor = 10;
  zoomed.mzMin = 620;
  zoomed.mzMax = 660;
  zoomed.intensityMax = 300;
  zoomed.zoomed = true;
  Render(folder, "ei_zoomed", [&](canvas::Canvas& c, canvas::Rect r) {
    DrawSpectrumWithCaption(zoomed, r, c, ei, style, real[query].name + " (zoomed)", true, 0);
  });

  testing_support::TempDir temp;
  const auto gz = testing_support::MassbankFile("msms.msp.gz");
  if (gz && testing_support::GunzipFile(*gz, temp / "msms.msp")) {
    const SpectrumRef tandem = FirstTandemSpectrum(temp / "msms.msp");
    PlotRange tandemRange;
    ComputePlotRange(tandem, tandemRange, -1);
    std::printf("tandem %s, %zu peaks, precursor %.4f\n", tandem->Name.c_str(), tandem->Peaks.size(),
                GetPrecursorMzValue(tandem));
    Render(folder, "tandem_single", [&](canvas::Canvas& c, canvas::Rect r) {
      DrawSpectrumWithCaption(tandemRange, r, c, tandem, style, tandem->Name, true, 0);
    });
  }

  PlotRange searchRange;
  PlotRange hitRange;
  PlotRangeSettings settings;
  ComputePairPlotRanges(hitRange, searchRange, settings, ei, hit, -1, -1);
  const CompareStyle compare;
  Render(folder, "side_by_side", [&](canvas::Canvas& c, canvas::Rect r) {
    DrawSideBySidePlot(c, r, ei, hit, searchRange, hitRange, compare);
  });
  Render(folder, "head_to_tail", [&](canvas::Canvas& c, canvas::Rect r) {
    DrawHeadToTailPlot(c, r, ei, hit, searchRange, hitRange, compare);
  });
  Render(folder, "difference", [&](canvas::Canvas& c, canvas::Rect r) {
    DrawDifferencePlot(c, r, ei, hit, searchRange, hitRange, compare);
  });

  HistogramData histogram;
  if (BuildScoreHistogram(true, 0, 8, scores, histogram, 25, 1000)) {
    const int selected = scores.empty() ? -1 : scores.front();
    for (const bool log : {false, true}) {
      Render(folder, log ? "histogram_log" : "histogram_linear", [&](canvas::Canvas& c, canvas::Rect r) {
        DrawScoreHistogram(r, histogram, c, selected, canvas::kBlack, canvas::Rgb(80, 120, 200),
                           canvas::Rgb(220, 40, 40), log);
      });
    }
  }
  return 0;
}
