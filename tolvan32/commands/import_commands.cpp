// The engine's file commands: listing and reading the items of an import file, and
// appending spectra to MSP and JCAMP-DX files.

#include "tolvan32/commands/engine_commands.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan32/store/engine_errors.h"
#include "tolvan32/store/engine_status.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "common/formats/spectrum_writers.h"

namespace tolvan32 {
namespace {

constexpr size_t kMaxListedNameBytes = 4000;  // the caller reads lines of up to 4095 characters
constexpr int kCancelCheckInterval = 500;

// Status texts go out in Windows-1252, like every engine text.
void ReportText(StatusReporter& status, std::string_view utf8) { status.Text(platform::Utf8ToCp1252Lossy(utf8)); }

// --- Item index of the file scanned last --------------------------------------------

struct ItemPosition {
  uint64_t offset;
  int64_t line;
  int64_t number;
};

struct ItemIndex {
  std::filesystem::path file;
  std::filesystem::file_time_type modified;
  uintmax_t size = 0;
  std::vector<ItemPosition> items;  // every item of the file, good or not, by number
  // The file kept open for the reads of its items: a caller reading many items in file
  // order then finds each next one in the buffer instead of opening the file again.
  std::unique_ptr<formats::SpectrumFileReader> reader;
};

std::mutex gIndexMutex;
std::optional<ItemIndex> gIndex;

bool SameFile(const ItemIndex& index, const std::filesystem::path& file) {
  std::error_code ec;
  return index.file == file && std::filesystem::last_write_time(file, ec) == index.modified && !ec &&
         std::filesystem::file_size(file, ec) == index.size && !ec;
}

ItemIndex NewIndex(const std::filesystem::path& file) {
  ItemIndex index;
  index.file = file;
  std::error_code ec;
  index.modified = std::filesystem::last_write_time(file, ec);
  index.size = std::filesystem::file_size(file, ec);
  return index;
}

std::optional<std::filesystem::path> RequestPath(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::filesystem::path(platform::Cp1252ToUtf8(std::string_view(text, strnlen(text, 4096))));
}

// --- Record helpers -----------------------------------------------------------------

// Zero-fills a caller's record but keeps the buffers it attached.
void ClearRecordKeepingBuffers(EngineSpectrumRecord& r) {
  char* stringList = r.stringList;
  const int32_t stringListSize = r.stringListSize;
  char* annotationBuffer = r.annotationBuffer;
  const int32_t annotationBufferSize = r.annotationBufferSize;
  char** annotationLines = r.annotationLines;
  const int32_t annotationLineCapacity = r.annotationLineCapacity;
  std::memset(&r, 0, sizeof r);
  r.stringList = stringList;
  r.stringListSize = stringList ? stringListSize : 0;
  r.annotationBuffer = annotationBuffer;
  r.annotationBufferSize = annotationBuffer ? annotationBufferSize : 0;
  r.annotationLines = annotationLines;
  r.annotationLineCapacity = annotationLines ? annotationLineCapacity : 0;
}

int32_t WriteRecord(EngineRequest& request, bool msp) {
  const auto target = RequestPath(request.targetPath);
  if (!target || request.record == nullptr) return kEngineBadArgument;
  const std::string text = msp ? formats::RecordToMsp(*request.record) : formats::RecordToJcamp(*request.record);
  std::string error;
  if (!formats::AppendToFile(*target, text, &error)) {
    StatusReporter status(request);
    ReportText(status, "cannot write " + target->string() + ": " + error);
    return kEngineIoError;
  }
  return kEngineOk;
}

}  // namespace

int32_t CmdScanImportFile(EngineRequest& request) {
  request.itemCount = 0;
  const auto source = RequestPath(request.sourcePath);
  const auto target = RequestPath(request.targetPath);
  if (!source || !target) return kEngineBadArgument;
  StatusReporter status(request);
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(*source, &error);
  if (!reader) {
    ReportText(status, "cannot open " + source->string() + ": " + error);
    return kEngineIoError;
  }
  // The list is written whole under a new name when the scan ends: it often lies in a
  // folder others may write, where a link in its place must be replaced, not followed.
  std::string listing;
  ItemIndex index = NewIndex(*source);
  formats::ImportedSpectrum item;
  int32_t listed = 0, refused = 0;
  while (reader->Next(item)) {
    index.items.push_back({item.offset, item.line, item.itemNumber});
    if (!item.problem.empty()) {
      ++refused;
      ReportText(status, formats::DescribeItem(*source, item) + ": " + item.problem);
    }
    // A damaged record is listed too, so that the one who imports it sees it among the
    // items and learns that its read failed; only text outside any record (no name, a
    // problem) is not an item to offer.
    const bool isRecord = item.problem.empty() || !item.name.empty();
    if (isRecord && listed < INT32_MAX) {
      // Listed as written, in UTF-8: the name is the user's own, not a library's, and may
      // hold characters no code page of the record does.
      std::string name(platform::CutUtf8(item.name, kMaxListedNameBytes));
      for (char& c : name)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
      listing += name + " " + std::to_string(item.itemNumber) + "\r\n";
      ++listed;
    }
    if (index.items.size() % kCancelCheckInterval == 0) {
      status.Fraction(reader->filePosition(), reader->size());
      if (status.Cancelled()) break;
    }
  }
  if (std::string why; !platform::WriteFileAtomically(*target, listing, &why)) {
    ReportText(status, why);
    return kEngineIoError;
  }
  if (reader->readFailed()) {
    ReportText(status, source->string() + ": " + reader->readError());
    return kEngineIoError;
  }
  {
    std::lock_guard lock(gIndexMutex);
    gIndex = std::move(index);
  }
  request.itemCount = listed;
  if (listed == 0) {
    ReportText(status, refused ? source->filename().string() + ": no item could be read"
                                : source->filename().string() + ": no spectra found");
    return kEngineBadFormat;
  }
  return kEngineOk;
}

int32_t CmdReadImportItem(EngineRequest& request) {
  const auto source = RequestPath(request.sourcePath);
  if (!source || request.record == nullptr) return kEngineBadArgument;
  int64_t number = 0;
  const char* text = request.text;
  const size_t len = strnlen(text, sizeof request.text);
  auto [p, ec] = std::from_chars(text, text + len, number);
  if (ec != std::errc() || number < 1) return kEngineBadArgument;
  formats::ImportOptions options;
  if (!formats::ImportOptions::FromRequest(request, options)) return kEngineBadArgument;
  // The item goes into the client's memory, where its synonyms keep the letters of the file.
  options.synonymsAsWritten = true;

  StatusReporter status(request);
  std::string error;
  formats::ImportedSpectrum item;
  // Go straight to the item when the file is the one scanned last; otherwise read up to it.
  std::unique_lock lock(gIndexMutex);
  if (gIndex && SameFile(*gIndex, *source)) {
    if (number > static_cast<int64_t>(gIndex->items.size())) return kEngineNotFound;
    const ItemPosition at = gIndex->items[static_cast<size_t>(number - 1)];
    if (!gIndex->reader) gIndex->reader = formats::SpectrumFileReader::Open(*source, &error);
    if (!gIndex->reader) {
      ReportText(status, "cannot open " + source->string() + ": " + error);
      return kEngineIoError;
    }
    gIndex->reader->SeekToItem(at.offset, at.line, at.number);
    if (!gIndex->reader->Next(item)) return kEngineNotFound;
  } else {
    lock.unlock();
    auto reader = formats::SpectrumFileReader::Open(*source, &error);
    if (!reader) {
      ReportText(status, "cannot open " + source->string() + ": " + error);
      return kEngineIoError;
    }
    do {
      if (!reader->Next(item)) return kEngineNotFound;
    } while (item.itemNumber < number);
  }
  if (lock.owns_lock()) lock.unlock();
  if (!item.problem.empty()) {
    ReportText(status, formats::DescribeItem(*source, item) + ": " + item.problem);
    return kEngineBadFormat;
  }
  ClearRecordKeepingBuffers(*request.record);
  formats::ImportedToEngineRecord(item, options, *request.record);
  return kEngineOk;
}

int32_t CmdWriteMsp(EngineRequest& request) { return WriteRecord(request, true); }
int32_t CmdWriteJcamp(EngineRequest& request) { return WriteRecord(request, false); }

}  // namespace tolvan32
