// Yarbel's ring perception and aromatic atoms on every structure of an SD file, for
// bench/yarbel_rings_oracle.py. One line per item:
//   item <TAB> result <TAB> ring count <TAB> ring systems <TAB> smallest ring size per atom
//   (comma-separated, Yarbel's atom order) <TAB> result on the prepared record <TAB>
//   aromatic atoms of the prepared record (C and N with two or more aromatic bonds)
//   <TAB> those on an aromatic six-ring
// The prepared record is the one the interpreter makes (aromatic six-rings as aromatic
// bonds, charge-separated nitro groups converted); the raw record keeps the SD file's
// Kekulé bonds. "item <TAB> none" when the item has no structure.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "brenzik/chem/structure_rings.h"
#include "common/formats/spectrum_file_reader.h"
#include "yarbel/molecule.h"

namespace {

std::string Join(const std::vector<int>& values) {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + std::to_string(values[i]);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: yarbel_rings_dump FILE.sdf\n");
    return 2;
  }
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(argv[1], &error);
  if (!reader) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  formats::ImportedSpectrum s;
  while (reader->Next(s)) {
    if (!s.structure) {
      std::printf("%lld\tnone\n", static_cast<long long>(s.itemNumber));
      continue;
    }
    const int result = yarbel::PerceiveRecord(&*s.structure, yarbel::kWithRings, m.get());
    std::vector<int> sizes;
    if (result == 1) {
      for (int a = 0; a < m->atomCount; ++a) sizes.push_back(m->atoms[a].ringSize);
    }
    std::printf("%lld\t%d\t%d\t%d\t%s\t", static_cast<long long>(s.itemNumber), result, result == 1 ? m->ringCount : 0,
                result == 1 ? m->ringSystemCount : 0, Join(sizes).c_str());
    StructureRecord prepared = *s.structure;
    std::string formula;
    brenzik::PrepareStructureRecord(&prepared, 1, brenzik::kPrepareNormalizeLabels, formula, 64);
    const int typed = yarbel::PerceiveRecord(&prepared, yarbel::kWithRings, m.get());
    std::vector<int> aromatic, six;
    if (typed == 1) {
      bool marks[yarbel::kMaxAtoms] = {};
      yarbel::MarkSixMemberedAromatics(m.get(), marks);
      for (int a = 0; a < m->atomCount; ++a) {
        const yarbel::PerceivedAtom& atom = m->atoms[a];
        int count = 0;
        for (int i = 0; i < atom.neighbourCount; ++i) count += atom.bondTypes[i] == 4;
        if (count >= 2 && (!std::strcmp(atom.symbol, "C") || !std::strcmp(atom.symbol, "N"))) aromatic.push_back(a);
        if (marks[a]) six.push_back(a);
      }
    }
    std::printf("%d\t%s\t%s\n", typed, Join(aromatic).c_str(), Join(six).c_str());
  }
}
