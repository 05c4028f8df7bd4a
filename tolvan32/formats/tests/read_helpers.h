/*
 * Collects the items of a spectrum file into a vector, in file order; text is first written to a
 * temporary file, so both helpers read through the same SpectrumFileReader loop.
 */
#pragma once
// Reading a small text through the spectrum file readers, for the tests.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"

namespace tolvan32 {

inline std::vector<ImportedSpectrum> ReadFile(const std::filesystem::path& file) {
  std::vector<ImportedSpectrum> items;
  std::string error;
  auto reader = SpectrumFileReader::Open(file, &error);
  // A file that cannot be opened gives an empty list, just as one without items does, so check the
  // count before indexing.
  if (!reader) return items;
  ImportedSpectrum s;
  while (reader->Next(s)) items.push_back(s);
  return items;
}

inline std::vector<ImportedSpectrum> ReadText(const std::string& text, const std::string& fileName = "items.msp") {
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / fileName, text);
  return ReadFile(dir / fileName);
}

}  // namespace tolvan32
