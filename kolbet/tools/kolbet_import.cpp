// kolbet-import DUMP.sdf FOLDER [--spectra FILE]: builds the retention-index database of a
// library folder from the SD text that the library's dump writes.

#include <cstdio>
#include <cstring>
#include <string>

#include "kolbet/dump_import.h"

int main(int argc, char** argv) {
  std::string dump, folder, spectra;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--spectra") == 0 && i + 1 < argc) spectra = argv[++i];
    else if (dump.empty()) dump = argv[i];
    else if (folder.empty()) folder = argv[i];
    else dump.clear(), i = argc;
  }
  if (dump.empty() || folder.empty()) {
    std::fprintf(stderr, "usage: kolbet-import DUMP.sdf LIBRARY_FOLDER [--spectra FILE]\n");
    return 2;
  }
  const kolbet::ImportResult r = kolbet::ImportDump(dump, folder, spectra);
  if (!r.error.empty()) {
    std::fprintf(stderr, "kolbet-import: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("%d records of %d compounds (%d structures) imported\n", r.records, r.identifiers, r.structures);
  return 0;
}
