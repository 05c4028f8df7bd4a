#pragma once
// MassBank spectra in the program's Spectrum form for tests. The file is read by the engine's
// own reader (common/formats); this only gives each item the shape the client tests use:
// the item's fields as they stand (names in UTF-8, every peak, so more than 800 can occur),
// extra fields as "$:NN" strings, abundances scaled to a base peak of 999 and m/z rounded.
// IdNumber is the record's position (1-based); `items` names each record for messages.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_ref.h"

namespace tolvan {

struct MspTestFile {
  std::vector<Spectrum> spectra;
  std::vector<std::string> items;  // "ei.msp, record 17 "Benzene" (line 523)"
  size_t nameLines = 0;            // "Name:" lines in the file, to check that no record was missed
};

MspTestFile ReadMspForTests(const std::filesystem::path& path);

// The first `limit` sound items of a spectrum file as the program holds them after an
// import: each through the engine's record and the client's reading of a record (accurate
// annotation lines, precursor and every field kept). `each` gets the item's line and the
// spectrum. Returns how many were given.
size_t ForEachImportedSpectrum(const std::filesystem::path& path, size_t limit,
                               const std::function<void(int64_t line, const SpectrumRef& spectrum)>& each);

}  // namespace tolvan
