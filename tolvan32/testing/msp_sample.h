#pragma once
// Spectra from a MassBank file for tests and benchmarks, read by the engine's own importer
// (common/formats) with the default import options and turned into the stored form.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include "tolvan32/store/stored_spectrum.h"

namespace tolvan32::testing {

// The spectra of a file one at a time, for sets too big to hold at once: a stored spectrum
// carries room for a structure, so a hundred thousand of them take about a gigabyte.
class MspSampleReader {
 public:
  explicit MspSampleReader(const std::filesystem::path& file);
  ~MspSampleReader();
  MspSampleReader(const MspSampleReader&) = delete;
  MspSampleReader& operator=(const MspSampleReader&) = delete;

  // False when the file could not be opened.
  bool IsOpen() const;
  // The next spectrum the reader accepts, in the form ReadMspSample gives; false at the end.
  bool Next(StoredSpectrum& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Up to `limit` spectra (0: all) as the import stores them: abundances scaled to a base peak
// of 999, nominal m/z, the InChIKey and other fields as "$:" strings. Items the reader
// rejects are skipped.
std::vector<StoredSpectrum> ReadMspSample(const std::filesystem::path& file, size_t limit);

}  // namespace tolvan32::testing
