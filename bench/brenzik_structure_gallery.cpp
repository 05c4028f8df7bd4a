// Draws structures of the public EI spectra as Brenzik's structure pane shows them, into PNG
// files to look at: plain, with a fragment highlighted (the first half of the bonds, the
// bond that cuts it off dashed), and after a split by a region around the left half.
// 400 x 300, 13-pixel font.
//
//   brenzik_structure_gallery OUTPUT_FOLDER [NAME...]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "brenzik/chem/structure_rings.h"
#include "brenzik/depiction/structure_split.h"
#include "common/canvas_qt/qt_canvas.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"

namespace {

using namespace brenzik;

// Reads the SD file record by record and draws a compound the first time a wanted name turns up
// with a structure. The record is copied and prepared, then handed on to be painted three times,
// each time on a fresh white canvas that is saved under the output folder. The painting code comes
// in as a callable, so image set-up and saving stay in one place. The exit status is 0 only when
// each wanted name was drawn.
constexpr int kWidth = 400, kHeight = 300;

template <typename Paint>
void Render(const std::string& file, Paint&& paint) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so it is filled before painting.
  image.fill(Qt::white);
  {
    // The inner block destroys the painter, and so finishes the drawing, before the image is
    // saved.
    QPainter painter(&image);
    canvas::QtCanvas c(painter);
    c.SetBrush(canvas::Brush{canvas::kWhite, true});
    paint(c);
  }
  if (!image.save(QString::fromStdString(file))) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  std::printf("%s\n", file.c_str());
}

std::string FileName(std::string name) {
  // "2,5-DICHLOROPHENOL" becomes "2_5_DICHLOROPHENOL". The cast is needed because isalnum is
  // undefined for negative char values.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

void Gallery(const std::string& stem, const std::string& name, const StructureRecord& prepared) {
  canvas::FontSpec font;
  font.pixelHeight = 13;
  StructureDrawing drawing;
  drawing.font = &font;
  drawing.title = name;
  drawing.box = {0, 0, kWidth, kHeight - 20};

  Render(stem + "_plain.png", [&](canvas::Canvas& c) { DrawHighlightedStructure(c, prepared, drawing); });

  FragmentHighlight h;
  std::memset(&h, 0, sizeof h);
  // Bond indices start at 0, so the zeroes left by memset would name a bond; -1 names none.
  h.dottedBond = h.doubleBond = -1;
  const int bonds = prepared.bondEndCount / 2;
  // With 7 bonds, 7 / 2 = 3: bonds 0 to 2 are highlighted and bond 3 is dashed. A single bond gets
  // neither mark.
  for (int i = 0; i < bonds / 2; ++i) h.bondMark[i] = kMarkHighlighted;
  if (bonds > 1) h.dashed[bonds / 2] = 1;
  h.highlightedBondCount = bonds / 2;
  Render(stem + "_fragment.png", [&](canvas::Canvas& c) {
    StructureDrawing marked = drawing;
    marked.highlight = &h;
    DrawHighlightedStructure(c, prepared, marked);
  });

  Render(stem + "_split.png", [&](canvas::Canvas& c) {
    StructureRecord inside, outside, labelled;
    FragmentHighlight split;
    std::memset(&split, 0, sizeof split);
    split.dottedBond = split.doubleBond = -1;
    const SelectionRegion left({{0, 0}, {kWidth / 2, 0}, {kWidth / 2, kHeight}, {0, kHeight}});
    // Has to come before the second drawing, which uses the labelled record and the highlight
    // handed over here.
    DrawStructureWithRegions(c, prepared, split, drawing, left, inside, outside, labelled);
    // The next paint: the record with its carbons labelled, and the split's highlight.
    StructureDrawing marked = drawing;
    marked.highlight = &split;
    // Both drawings go onto the same canvas, so the title is given only to the first.
    marked.title = {};
    DrawHighlightedStructure(c, labelled, marked);
    // The dotted line at x = 200 shows the region's right edge and is drawn last, on top of the
    // structure.
    c.SetPen(canvas::Pen{canvas::Rgb(0, 0, 255), 1, false, canvas::LineStyle::kDot});
    c.DrawLine({kWidth / 2, 0}, {kWidth / 2, kHeight});
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: brenzik_structure_gallery OUTPUT_FOLDER [NAME...]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  std::set<std::string> wanted = {"BENZENE", "NITROBENZENE", "L-Phenylalanine", "2,5-DICHLOROPHENOL",
                                  "TETRAMETHYLAMMONIUM CHLORIDE", "1-NITROPYRENE"};
  // Names on the command line replace the default set and must match the record's name exactly,
  // case included.
  if (argc > 2) wanted = std::set<std::string>(argv + 2, argv + argc);
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) {
    std::fprintf(stderr, "ei.sdf not found (../shared/data/massbank)\n");
    return 1;
  }
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(*sdf, &error);
  if (!reader) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  formats::ImportedSpectrum s;
  std::set<std::string> drawn;
  while (reader->Next(s)) {
    // Checking the drawn names keeps a later record of the same compound from overwriting its
    // images.
    if (!s.structure || !wanted.count(s.name) || drawn.count(s.name)) continue;
    drawn.insert(s.name);
    StructureRecord r = *s.structure;
    std::string formula;
    PrepareStructureRecord(&r, 0, 0, formula, 80);
    Gallery(std::string(argv[1]) + "/" + FileName(s.name), s.name, r);
  }
  return drawn.size() == wanted.size() ? 0 : 1;
}
