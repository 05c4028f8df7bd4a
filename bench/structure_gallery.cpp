// Draws structures of the public EI spectra into PNG files, to look at: a ring, sugars with
// wedges and hashes, charged nitro groups, a stereo centre, macrocycles, salts, halogens, and
// a glycan in symbol mode (a made-up chain of the common monosaccharides with linkages). Each
// at view size (400 x 300, 13-pixel font) and at print resolution (1600 x 1200, a 9-point
// font at 300 dpi, printer pens), with the spectrum's name as caption.
//
//   structure_gallery OUTPUT_FOLDER

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "common/canvas_qt/qt_canvas.h"
#include "platform/testing/test_support.h"
#include "tolvan/depiction/structure_drawing.h"
#include "tolvan/testing/sd_test_structures.h"

namespace {

using namespace tolvan;

const char* const kChosen[] = {
    "BENZENE",          "D-(+)-Glucose",  "A-D-GLUCOSE PENTAACETATE",     "NITROBENZENE",
    "1-NITROPYRENE",    "L-Phenylalanine", "CYCLODODECANE",               "CYCLODODECANONE",
    "TETRAMETHYLAMMONIUM CHLORIDE",        "TETRABUTYLAMMONIUM BROMIDE",  "HEXADECYLPYRIDINIUM BROMIDE",
    "2,5-DICHLOROPHENOL",
};

// Glc -b4- GlcNAc -a3- Man, a Fuc on the GlcNAc, a Gal and an unknown sugar on the Man.
Molecule Glycan() {
  Molecule m;
  // Negative: symbol mode; bits 16-23: label slots of two units (12 bytes) for "GlcNAc".
  m.mode = static_cast<int32_t>(0x80020000u);
  auto bond = [&](MoleculePoint a, MoleculePoint b, uint8_t anomer, uint8_t position) {
    m.points.push_back(a);
    m.points.push_back(b);
    m.bondCodes.push_back(anomer);
    m.bondExtras.push_back(position);
  };
  bond({0, 0}, {100, 0}, 2, 4);
  bond({100, 0}, {200, 0}, 1, 3);
  bond({100, 0}, {100, 100}, 1, 6);
  bond({200, 0}, {300, -60}, 2, 2);
  bond({200, 0}, {300, 60}, 1, 6);
  m.labels = {{0, 0, "Glc"}, {100, 0, "GlcNAc"}, {200, 0, "Man"}, {100, 100, "Fuc"}, {300, -60, "Gal"}, {300, 60, "Hex"}};
  return m;
}

struct Size {
  const char* suffix;
  int width, height, fontPixels;
  bool printer;
};
const Size kSizes[] = {{"400x300", 400, 300, 13, false}, {"print", 1600, 1200, 37, true}};

void Render(const std::string& file, const Size& size, const MoleculeRef& ref, const std::string& caption) {
  QImage image(size.width, size.height, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    canvas::QtCanvas c(painter, size.printer);
    canvas::FontSpec font;
    font.pixelHeight = size.fontPixels;
    c.SetFont(font);
    DrawNamedStructure(NamedStructure{ref, caption}, c, canvas::Rect{0, 0, size.width, size.height}, canvas::kBlack,
                       canvas::Rgb(128, 0, 0), "formula");
  }
  if (!image.save(QString::fromStdString(file))) std::fprintf(stderr, "cannot write %s\n", file.c_str());
  std::printf("%s\n", file.c_str());
}

std::string FileName(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: structure_gallery OUTPUT_FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string folder = argv[1];
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) {
    std::fprintf(stderr, "ei.sdf not found (../shared/data/massbank)\n");
    return 1;
  }
  const std::set<std::string> wanted(std::begin(kChosen), std::end(kChosen));
  std::map<std::string, MoleculeRef> found;
  for (const SdTestStructure& s : ReadSdTestStructures(*sdf)) {
    if (wanted.count(s.molecule.name) && !found.count(s.molecule.name) && s.record) {
      found.emplace(s.molecule.name, MoleculeRef::MakeStructure(*s.record));
    }
  }
  StructureRecord glycan{};
  MoleculeToStructureRecord(Glycan(), glycan);
  found.emplace("Glycan in symbol mode", MoleculeRef::MakeStructure(glycan));
  for (const auto& [name, ref] : found) {
    for (const Size& size : kSizes) Render(folder + "/" + FileName(name) + "_" + size.suffix + ".png", size, ref, name);
  }
  return found.size() == std::size(kChosen) + 1 ? 0 : 1;
}
