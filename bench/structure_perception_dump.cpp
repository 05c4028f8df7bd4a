// Runs the record preparation on every structure of an SD file, for
// bench/structure_perception_oracle.py. One line per item:
//   item number <TAB> result <TAB> formula <TAB> ring centres <TAB> bond types after, in
//   bond-block order (3 = aromatic), comma-separated
// or "item <TAB> none" when the item has no structure record.

#include <cstdio>
#include <string>

#include "brenzik/chem/structure_rings.h"
#include "common/formats/spectrum_file_reader.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: structure_perception_dump FILE.sdf\n");
    return 2;
  }
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(argv[1], &error);
  if (!reader) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  formats::ImportedSpectrum s;
  while (reader->Next(s)) {
    if (!s.structure) {
      std::printf("%lld\tnone\n", static_cast<long long>(s.itemNumber));
      continue;
    }
    StructureRecord record = *s.structure;
    std::string formula;
    const int result = brenzik::PrepareStructureRecord(&record, 1, brenzik::kPrepareNormalizeLabels, formula, 64);
    std::printf("%lld\t%d\t%s\t%d\t", static_cast<long long>(s.itemNumber), result, formula.c_str(), record.ringCount);
    for (int b = 0; b < record.bondEndCount / 2; ++b) std::printf(b ? ",%d" : "%d", record.bondType[b]);
    std::printf("\n");
  }
}
