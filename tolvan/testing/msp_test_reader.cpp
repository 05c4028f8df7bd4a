/*
 * Turns spectrum files into the client's Spectrum form by two routes. ReadMspForTests copies an
 * item's fields directly and collects the whole file, while ForEachImportedSpectrum passes items
 * through an engine record and hands them on one at a time. Both skip items with a problem text. A
 * file that does not open gives an empty result in the first and a test failure in the second.
 */
#include "tolvan/testing/msp_test_reader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "common/packed_mass.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "common/formats/msp_reader.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "tolvan/engine_client/spectrum_record_conversion.h"
#include <gtest/gtest.h>

namespace tolvan {

namespace {

Spectrum ToSpectrum(const formats::ImportedSpectrum& item) {
  Spectrum s;
  s.Name = item.name;
  s.Synonyms = item.synonyms;
  s.Formula = item.formula;
  s.NominalMW = item.nominalMW;
  s.ExactMass = PackMass(item.exactMass);
  s.CasNumber = item.casNumber;
  s.Comment = item.comment;
  s.Contributor = item.contributor;
  for (const auto& [number, value] : item.extraFields) s.ExtraFields.push_back(MakeExtraField(number, value));
  // Abundances 50 and 200 become 250 (249.75 rounded) and 999. With no abundance above zero, `top`
  // stays 0 and the peaks get 0 instead of a division by zero.
  double top = 0;
  for (const auto& p : item.peaks) top = std::max(top, p.abundance);
  for (const auto& p : item.peaks) {
    const int scaled = top > 0 ? static_cast<int>(std::lround(p.abundance * 999.0 / top)) : 0;
    s.Peaks.push_back({static_cast<int32_t>(std::lround(p.mz)), scaled});
  }
  return s;
}

// Counted apart from the reader, so that a record the reader ran together with another shows.
size_t CountNameLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  size_t count = 0;
  for (std::string line; std::getline(in, line);) count += formats::IsMspNameLine(line) ? 1 : 0;
  return count;
}

}  // namespace

MspTestFile ReadMspForTests(const std::filesystem::path& path) {
  MspTestFile file;
  std::string error;
  const std::unique_ptr<formats::SpectrumFileReader> reader = formats::SpectrumFileReader::Open(path, &error);
  if (!reader) return file;
  formats::ImportedSpectrum item;
  while (reader->Next(item)) {
    if (!item.problem.empty()) continue;
    Spectrum s = ToSpectrum(item);
    // Taken before the push, so the first is 1; skipped items leave no gap in the numbers.
    s.IdNumber = static_cast<int32_t>(file.spectra.size() + 1);
    file.spectra.push_back(std::move(s));
    file.items.push_back(formats::DescribeItem(path, item));
  }
  // For other formats `nameLines` stays 0, so it can be compared with the record count only for
  // MSP.
  if (reader->format() == formats::SpectrumFileFormat::kMsp) file.nameLines = CountNameLines(path);
  return file;
}

size_t ForEachImportedSpectrum(const std::filesystem::path& path, size_t limit,
                               const std::function<void(int64_t line, const SpectrumRef& spectrum)>& each) {
  std::string error;
  const auto reader = formats::SpectrumFileReader::Open(path, &error);
  if (!reader) {
    ADD_FAILURE() << error;
    return 0;
  }
  formats::OwnedEngineRecord record;
  formats::ImportedSpectrum item;
  size_t n = 0;
  // The limit is tested first, so nothing is read once it is reached; skipped items do not count
  // towards it.
  while (n < limit && reader->Next(item)) {
    if (!item.problem.empty()) continue;
    record.Clear();
    formats::ImportedToEngineRecord(item, {}, record.record);
    Spectrum s;
    SpectrumFromEngineRecord(s, record.record);
    each(item.line, NewSpectrumCopy(s));
    ++n;
  }
  return n;
}

}  // namespace tolvan
