/*
 * Pulls items from a spectrum file and turns each into an engine record, then into a stored
 * spectrum. State keeps the item and the record between calls, so each Next works in the same
 * buffers. ReadMspSample collects what Next yields.
 */
#include "tolvan32/testing/msp_sample.h"

#include <string>

#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"

namespace tolvan32::testing {

struct MspSampleReader::State {
  std::unique_ptr<SpectrumFileReader> reader;
  ImportedSpectrum item;
  OwnedEngineRecord owned;
};

MspSampleReader::MspSampleReader(const std::filesystem::path& file) : state_(std::make_unique<State>()) {
  std::string error;
  // The error text is dropped; a failed open shows as a null reader, for which Next returns false.
  state_->reader = SpectrumFileReader::Open(file, &error);
}

// Defined here because unique_ptr needs the complete State to delete it.
MspSampleReader::~MspSampleReader() = default;

bool MspSampleReader::IsOpen() const { return state_->reader != nullptr; }

bool MspSampleReader::Next(StoredSpectrum& out) {
  if (!state_->reader) return false;
  while (state_->reader->Next(state_->item)) {
    if (!state_->item.problem.empty()) continue;
    state_->owned.Clear();
    ImportedToEngineRecord(state_->item, ImportOptions{}, state_->owned.record);
    out = StoredSpectrum{};
    // An item that does not convert is passed over like one with a problem, so false from Next
    // means that the reader gave no more items.
    if (!SpectrumFromRecord(state_->owned.record, &out, nullptr)) continue;
    // A spectrum from outside any library: no identifier or stamp yet.
    out.id = 0;
    out.stamp = 0;
    return true;
  }
  return false;
}

std::vector<StoredSpectrum> ReadMspSample(const std::filesystem::path& file, size_t limit) {
  std::vector<StoredSpectrum> out;
  MspSampleReader reader(file);
  StoredSpectrum s;
  while ((limit == 0 || out.size() < limit) && reader.Next(s)) out.push_back(std::move(s));
  return out;
}

}  // namespace tolvan32::testing
