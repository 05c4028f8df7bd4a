/*
 * Wraps the engine commands that move spectra, names and query texts between the program and its
 * files and libraries. The functions share one pattern: fill the fields of the caller's request,
 * send the command, read the answer from the request or record, then detach pointers to records
 * and paths. The request is reused between commands, so a field a command depends on has to be set
 * before the call. Splitting a text takes two commands on the same record, the first for the size
 * and the second for the strings.
 */
#include "tolvan/engine_client/engine_file_commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/codepage.h"
#include "tolvan/engine_client/engine_request.h"
#include "tolvan/engine_client/engine_request_fields.h"
#include "tolvan/base/binary_stream.h"

namespace tolvan {

namespace {

// A split text larger than this is not believed.
constexpr int32_t kMaxSplitTextSize = 1 << 20;
// Leaves the last byte of the record's text zero, as the memset in EngineSplitText set it, so a
// cut text still ends.
constexpr size_t kRecordTextMax = kEngineTextSize - 1;

int32_t MassRange(EngineRequest& request, int32_t code, std::string_view text, int32_t& low, int32_t& high) {
  SetRequestText(request, text);
  const int32_t result = CallEngine(request, code);
  if (result == 0) {
    low = request.rangeLow;
    high = request.rangeHigh;
  }
  return result;
}

}  // namespace

uint8_t RiTypeColumnBits(int32_t riType) {
  switch (riType) {
    case 0: return 0x02;
    case 1: return 0x01;
    case 2: return 0x04;
    default: return 0;
  }
}

bool EngineAddSpectrum(EngineRequest& request, int32_t position, uint8_t kind, EngineSpectrumRecord& record,
                       int32_t unspecifiedRiType) {
  SelectOneLibrary(request, position, kind);
  request.record = &record;
  request.riFlags = RiTypeColumnBits(unspecifiedRiType);
  const int32_t result = CallEngine(request, ENGINE_ADD_SPECTRUM);
  request.record = nullptr;
  return result == 0;
}

int32_t EngineBuildRiIndex(EngineRequest& request, intptr_t userValue, int32_t unspecifiedRiType) {
  request.userValue.handle = userValue;
  // Clears any progress range that an earlier command left in the same request.
  request.progressFrom = 0;
  request.progressTo = 0;
  request.riFlags = RiTypeColumnBits(unspecifiedRiType);
  return CallEngine(request, ENGINE_BUILD_RI_INDEX) != 0 ? 1 : 0;
}

bool EngineExportRecord(EngineRequest& request, bool msp, EngineSpectrumRecord& record, std::string_view path) {
  if (path.empty()) return false;
  const std::optional<std::string> target = EnginePath(path, kEnginePathMax);
  if (!target) return false;
  // The request borrows the characters of `target`, which has to outlive the call; the pointer is
  // cleared afterwards.
  request.targetPath = target->c_str();
  request.record = &record;
  CallEngine(request, msp ? ENGINE_WRITE_MSP : ENGINE_WRITE_JCAMP);
  request.targetPath = nullptr;
  request.record = nullptr;
  return true;
}

// Packs three accuracies into the low three bytes, each raised by one so that -1 is stored as 0.
// Accuracies of 2, 3 and 1 give 3 + 4 * 256 + 2 * 65536 = 132099. Each must lie within -1 to 254,
// or it spills into the next byte and, for the last one, into the flag bits from 24 up.
int32_t ImportItemOptionWord(const CImpExpSpect& options) {
  int32_t word = (options.peakAccuracy + 1) + (options.precursorAccuracy + 1) * 256 +
                 (options.insourcePeakAccuracy + 1) * 65536;
  if (options.synonyms) word |= 1 << 24;
  // The value 1 sets bit 25, any other nonzero value sets bit 26, and 0 sets neither.
  if (options.ms1AccurateMass == 1) {
    word |= 1 << 25;
  } else if (options.ms1AccurateMass != 0) {
    word |= 1 << 26;
  }
  return word;
}

bool EngineReadImportItem(EngineRequest& request, EngineSpectrumRecord& record, std::string_view sourcePath,
                          int32_t itemNumber, const CImpExpSpect& options) {
  const std::optional<std::string> source = EnginePath(sourcePath, kEnginePathMax);
  if (!source) return false;
  request.sourcePath = source->c_str();
  SetRequestText(request, std::to_string(itemNumber));
  request.record = &record;
  request.option = ImportItemOptionWord(options);
  // The first coefficient is sent as its distance from 1, so 1.0 goes out as 0.0. The userValue
  // field carries a real number here but a handle in EngineBuildRiIndex.
  request.position.realValue = options.coeff.first - 1.0;
  request.userValue.realValue = options.coeff.second;
  // The percentage becomes a fraction, 5 being sent as 0.05. A threshold that is off is sent as
  // 0.0, which also replaces a value left from an earlier command.
  request.relThreshold = options.thresholdPercentActive ? options.thresholdPercent / 100.0 : 0.0;
  request.absThreshold = options.thresholdAbsoluteActive ? options.thresholdAbsolute : 0.0;
  request.riFlags = RiTypeColumnBits(options.riType);
  const int32_t result = CallEngine(request, ENGINE_READ_IMPORT_ITEM);
  request.sourcePath = nullptr;
  request.record = nullptr;
  return result == 0;
}

bool EngineSplitText(EngineRequest& request, int8_t libraryIndex, std::string_view text,
                     std::vector<std::string>& strings) {
  auto record = std::make_unique<EngineSpectrumRecord>();
  std::memset(record.get(), 0, sizeof *record);
  std::string bytes = platform::Utf8ToCp1252Lossy(text);
  if (bytes.size() > kRecordTextMax) bytes.resize(kRecordTextMax);
  std::memcpy(record->text, bytes.data(), bytes.size());
  record->locatorLibrary = libraryIndex;
  request.record2 = record.get();
  // Takes the record out of the request on every return path. Being declared after `record`, it is
  // destroyed before the record is freed.
  struct Detach {
    EngineRequest& r;
    ~Detach() { r.record2 = nullptr; }
  } detach{request};
  if (CallEngine(request, ENGINE_SPLIT_TEXT_SIZE) != 0) return false;
  const int32_t count = record->splitTextCount;
  const int32_t size = record->splitTextSize;
  // The size comes from the engine and decides the allocation, so zero, negative or oversized
  // values end the split before the buffer is made.
  if (count <= 0 || size <= 0 || size > kMaxSplitTextSize) return false;
  std::vector<char> buffer(static_cast<size_t>(size), '\0');
  // The second command writes into this buffer, so its size has to be the one the first command
  // reported for the same text and library.
  record->splitText = buffer.data();
  const int32_t result = CallEngine(request, ENGINE_SPLIT_TEXT_FILL);
  record->splitText = nullptr;
  if (result != 0) return false;
  // The engine may have changed the count; no more strings than the size given can hold.
  const int32_t filled = std::min(int32_t{record->splitTextCount}, size);
  SplitNulSeparatedStrings(buffer.data(), buffer.size(), strings, filled);
  // The count was positive after the first command but may have dropped to zero in the second.
  return filled > 0;
}

void EngineConvertName(EngineRequest& request, std::string& text) {
  SetRequestText(request, text);
  CallEngine(request, ENGINE_CONVERT_NAME);
  text = RequestText(request);
}

std::string ConvertNameWithEngine(std::string name) {
  const EngineRequestPtr request = MakeEngineRequest();
  EngineConvertName(*request, name);
  return name;
}

int32_t EngineMassRangeOfText(EngineRequest& request, std::string_view text, int32_t& low, int32_t& high) {
  return MassRange(request, ENGINE_MASS_RANGE_OF_TEXT, text, low, high);
}
int32_t EngineMassRangeOfLossText(EngineRequest& request, std::string_view text, int32_t& low, int32_t& high) {
  return MassRange(request, ENGINE_MASS_RANGE_OF_LOSS_TEXT, text, low, high);
}

}  // namespace tolvan
