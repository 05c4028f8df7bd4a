/*
 * Feeds test text through the real file reader and compares what comes out. ReadText puts the text
 * in a temporary file and hands it to ReadFile, which gathers items until the reader has no more.
 * ItemDifference then names the first field in which two such items part, so a test can expect an
 * empty string and still show a useful failure.
 */
#pragma once
// Reading a small text through the spectrum file readers, for the tests.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"

namespace formats {

// A file that cannot be opened gives an empty list, the same as a file without items; the reason
// in `error` is not passed on.
inline std::vector<ImportedSpectrum> ReadFile(const std::filesystem::path& file) {
  std::vector<ImportedSpectrum> items;
  std::string error;
  auto reader = SpectrumFileReader::Open(file, &error);
  if (!reader) return items;
  ImportedSpectrum s;
  while (reader->Next(s)) items.push_back(s);
  return items;
}

// Empty when both items carry the same spectrum and position; else the first difference.
inline std::string ItemDifference(const ImportedSpectrum& a, const ImportedSpectrum& b) {
  if (a.name != b.name) return "name";
  if (a.synonyms != b.synonyms) return "synonyms";
  if (a.formula != b.formula || a.nominalMW != b.nominalMW || a.exactMass != b.exactMass) return "formula or mass";
  if (a.casNumber != b.casNumber || a.registryNumber != b.registryNumber) return "numbers";
  if (a.comment != b.comment || a.contributor != b.contributor) return "comment or contributor";
  if (a.extraFields != b.extraFields) return "extra fields";
  if (a.precursorMz != b.precursorMz || a.ionMode != b.ionMode || a.charge != b.charge) return "precursor";
  // The sizes must match before the loop, which indexes both peak lists with one counter.
  if (a.peaks.size() != b.peaks.size()) return "peak count";
  for (size_t i = 0; i < a.peaks.size(); ++i) {
    if (a.peaks[i].mz != b.peaks[i].mz || a.peaks[i].abundance != b.peaks[i].abundance ||
        a.peaks[i].mzText != b.peaks[i].mzText || a.peaks[i].annotation != b.peaks[i].annotation)
      return "peak " + std::to_string(i);
  }
  // Only the presence of a structure is compared, not its contents.
  if (a.structure.has_value() != b.structure.has_value()) return "structure";
  if (a.itemNumber != b.itemNumber || a.line != b.line || a.offset != b.offset) return "position";
  if (a.problem != b.problem) return "problem";
  return {};
}

// The directory object stays in scope until ReadFile has returned its items.
inline std::vector<ImportedSpectrum> ReadText(const std::string& text, const std::string& fileName = "items.msp") {
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / fileName, text);
  return ReadFile(dir / fileName);
}

}  // namespace formats
