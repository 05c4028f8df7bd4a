#pragma once
// Spectra from a MassBank file for tests and benchmarks, read by the engine's own importer
// (common/formats) with the default import options and turned into the stored form.

#include <cstddef>
#include <filesystem>
#include <vector>

#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32::testing {

// Up to `limit` spectra (0: all) as the import stores them: abundances scaled to a base peak
// of 999, nominal m/z, the InChIKey and other fields as "$:" strings. Items the reader
// rejects are skipped.
std::vector<StoredSpectrum> ReadMspSample(const std::filesystem::path& file, size_t limit);

}  // namespace tolvan32::testing
