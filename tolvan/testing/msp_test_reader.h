#pragma once
// MassBank spectra in the program's Spectrum form for tests. The file is read by the engine's
// own reader (common/formats); this only gives each item the shape the client tests use:
// the item's fields as they stand (names in UTF-8, every peak, so more than 800 can occur),
// extra fields as "$:NN" strings, abundances scaled to a base peak of 999 and m/z rounded.
// IdNumber is the record's position (1-based); `items` names each record for messages.

#include <filesystem>
#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum.h"

namespace tolvan {

struct MspTestFile {
  std::vector<Spectrum> spectra;
  std::vector<std::string> items;  // "ei.msp, record 17 "Benzene" (line 523)"
  size_t nameLines = 0;            // "Name:" lines in the file, to check that no record was missed
};

MspTestFile ReadMspForTests(const std::filesystem::path& path);

}  // namespace tolvan
