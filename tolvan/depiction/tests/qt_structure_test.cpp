// Every structure of the public EI spectra (../shared/data/massbank/ei.sdf) drawn on the
// raster canvas (QImage through the Qt canvas, installed fonts). A structure fails when the
// import cannot make a record of it, when the picture gives way to the fallback at view size,
// when something is drawn outside the rectangle, or when nothing dark lands in the image.
// The failures are counted by reason and the first of each are named.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>

#include "common/canvas_qt/qt_canvas.h"
#include "platform/testing/test_support.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/testing/sd_test_structures.h"

namespace tolvan {
namespace {

using canvas::Point;
using canvas::Rect;

constexpr char kFallback[] = "#fallback#";

// Passes every call on to the Qt canvas and notes what lands outside `bounds` and whether the
// fallback text was drawn.
class CheckingCanvas : public canvas::Canvas {
 public:
  CheckingCanvas(canvas::Canvas& target, Rect bounds) : target_(target), bounds_(bounds) { OnStateChanged(); }
  bool IsPrinter() const override { return target_.IsPrinter(); }
  canvas::FontMetrics Metrics() const override { return target_.Metrics(); }
  canvas::Size TextExtent(std::string_view text) const override { return target_.TextExtent(text); }
  void DrawLine(Point a, Point b) override {
    Check(a);
    Check(b);
    target_.DrawLine(a, b);
  }
  void DrawPolygon(const std::vector<Point>& points) override {
    for (Point p : points) Check(p);
    target_.DrawPolygon(points);
  }
  void DrawEllipse(const Rect& box) override {
    Check({box.left, box.top});
    Check({box.right, box.bottom});
    target_.DrawEllipse(box);
  }
  void DrawRectangle(const Rect& box) override { target_.DrawRectangle(box); }
  void FillRect(const Rect& box, canvas::Color color) override {
    Check({box.left, box.top});
    Check({box.right, box.bottom});
    target_.FillRect(box, color);
  }
  void DrawText(int x, int y, std::string_view text, canvas::HAlign h, canvas::VAlign v) override {
    if (text == kFallback) fellBack = true;
    Check({x, y});
    Check({x + TextExtent(text).width, y + Metrics().height});
    target_.DrawText(x, y, text, h, v);
  }
  bool outside = false;
  bool fellBack = false;

 protected:
  void OnStateChanged() override {
    target_.SetPen(GetPen());
    target_.SetBrush(GetBrush());
    target_.SetTextColor(GetTextColor());
    target_.SetFont(GetFont());
  }

 private:
  void Check(Point p) {
    if (p.x < bounds_.left || p.x > bounds_.right || p.y < bounds_.top || p.y > bounds_.bottom) outside = true;
  }
  canvas::Canvas& target_;
  Rect bounds_;
};

bool HasDarkPixel(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(row[x]) < 128) return true;
    }
  }
  return false;
}

TEST(RasterStructures, EveryEiStructureDraws) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);

  int unparsed = 0;
  const std::vector<SdTestStructure> structures = ReadSdTestStructures(sdf, &unparsed);
  std::map<std::string, int> failures;
  std::map<std::string, std::vector<std::string>> examples;
  auto fail = [&](const std::string& why, const std::string& name) {
    if (++failures[why] <= 5) examples[why].push_back(name);
  };
  for (int i = 0; i < unparsed; ++i) fail("molfile does not parse", "");

  const Rect rect{0, 0, 400, 300};
  QImage image(rect.right, rect.bottom, QImage::Format_RGB32);
  int drawn = 0;
  for (const SdTestStructure& s : structures) {
    if (!s.record) {
      fail("does not fit a structure record", s.molecule.name);
      continue;
    }
    bool damaged = false;
    const MoleculeRef ref = MoleculeRef::MakeStructure(*s.record, &damaged);
    if (damaged) fail("record damaged", s.molecule.name);
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas::QtCanvas qt(painter);
    CheckingCanvas c(qt, rect);
    canvas::FontSpec font;
    font.pixelHeight = 13;
    c.SetFont(font);
    DrawStructure(rect, ref, c, canvas::kBlack, canvas::Rgb(128, 0, 0), kFallback);
    painter.end();
    if (ref.empty()) fail("no points", s.molecule.name);
    else if (c.fellBack) fail("fallback instead of the picture", s.molecule.name);
    else if (c.outside) fail("drawn outside the rectangle", s.molecule.name);
    else if (!HasDarkPixel(image)) fail("nothing visible", s.molecule.name);
    else ++drawn;
  }

  int failed = 0;
  for (const auto& [why, count] : failures) {
    failed += count;
    std::string names;
    for (const std::string& n : examples[why]) names += " [" + n + "]";
    std::printf("%d structures: %s, e.g.%s\n", count, why.c_str(), names.c_str());
  }
  std::printf("%d of %zu structures drawn\n", drawn, structures.size() + static_cast<size_t>(unparsed));
  EXPECT_EQ(structures.size() + static_cast<size_t>(unparsed), 11710u);
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace tolvan
