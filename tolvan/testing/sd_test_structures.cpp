/*
 * Cuts the file at its $$$$ lines, parses the lines of each record up to M  END as a molfile and
 * then tries to build a structure record from the molecule. A record without M  END, or one that
 * does not parse, only raises the failure count and does not use up the limit.
 */
#include "tolvan/testing/sd_test_structures.h"

#include <fstream>
#include <string>

namespace tolvan {

std::vector<SdTestStructure> ReadSdTestStructures(const std::filesystem::path& file, int* bad, size_t limit) {
  std::vector<SdTestStructure> result;
  int failed = 0;
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;  // the current record's molfile, up to "M  END"
  bool molEnded = false;
  for (std::string line; std::getline(in, line) && (limit == 0 || result.size() < limit);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("$$$$", 0) == 0) {
      SdTestStructure s;
      std::string why;
      if (molEnded && formats::ParseMolfile(lines, s.molecule, why)) {
        StructureRecord record;
        if (formats::MoleculeToStructure(s.molecule, record, why)) s.record = record;
        result.push_back(std::move(s));
      } else {
        ++failed;
      }
      lines.clear();
      molEnded = false;
      continue;
    }
    if (molEnded) continue;  // the data items after the molfile
    lines.push_back(line);
    // M  END counts from the fifth line on, so the same text in the three header lines or the
    // counts line does not end the molfile.
    molEnded = lines.size() > 4 && line.rfind("M  END", 0) == 0;
  }
  if (bad) *bad = failed;
  return result;
}

}  // namespace tolvan
