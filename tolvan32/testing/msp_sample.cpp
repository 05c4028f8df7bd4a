#include "tolvan32/testing/msp_sample.h"

#include <memory>
#include <string>

#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"

namespace tolvan32::testing {

std::vector<StoredSpectrum> ReadMspSample(const std::filesystem::path& file, size_t limit) {
  std::vector<StoredSpectrum> out;
  std::string error;
  const std::unique_ptr<formats::SpectrumFileReader> reader = formats::SpectrumFileReader::Open(file, &error);
  if (!reader) return out;
  formats::ImportedSpectrum item;
  formats::OwnedEngineRecord owned;
  while ((limit == 0 || out.size() < limit) && reader->Next(item)) {
    if (!item.problem.empty()) continue;
    owned.Clear();
    formats::ImportedToEngineRecord(item, formats::ImportOptions{}, owned.record);
    StoredSpectrum s;
    if (!SpectrumFromRecord(owned.record, &s, nullptr)) continue;
    // A spectrum from outside any library: no identifier or stamp yet.
    s.id = 0;
    s.stamp = 0;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace tolvan32::testing
