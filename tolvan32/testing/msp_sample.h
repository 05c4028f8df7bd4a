#pragma once
// Spectra from a MassBank MSP file for tests and benchmarks: a small reader of the fields
// those files have, turned into the engine's stored form. (The engine's own import of MSP
// files is a separate module; this only feeds tests with real data.)

#include <cstddef>
#include <filesystem>
#include <vector>

#include "tolvan32/stored_spectrum.h"

namespace tolvan32::testing {

// Up to `limit` spectra (0: all): name, synonyms, formula, MW, exact mass, CAS number,
// InChIKey ("$:28"), the comment as text, peaks with abundances scaled to 999.
std::vector<StoredSpectrum> ReadMspSample(const std::filesystem::path& file, size_t limit);

}  // namespace tolvan32::testing
