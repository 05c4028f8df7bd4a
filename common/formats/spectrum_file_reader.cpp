/*
 * Chooses the reader for a text source and runs it item by item. ForSource lets DetectFormat
 * consume the first lines, rewinds, and hands the source to the JCAMP, SD or MSP reader. Next then
 * resets the spectrum and calls that reader's ReadItem, which draws its lines through Peek, Take
 * and TakeLine. These share one line of lookahead in pending_, so a jump in the source has to
 * discard it.
 */
#include "common/formats/spectrum_file_reader.h"

#include "common/formats/header_fields.h"
#include "common/formats/jcamp_reader.h"
#include "common/formats/msp_reader.h"
#include "common/formats/sdf_reader.h"

namespace formats {
namespace {

// The format from the first lines: "##" starts JCAMP-DX; a molfile counts line or an
// "M  END" / "$$$$" line makes an SD file; anything else is read as MSP.
SpectrumFileFormat DetectFormat(TextSource& source) {
  TextLine line;
  int seen = 0;
  int nonBlank = 0;
  while (seen < 200 && source.Next(line)) {
    ++seen;
    const auto t = Trim(line.text);
    if (t.empty()) continue;
    // The count of non-blank lines lets "##" decide on the first of them alone; later in the text
    // it means nothing here.
    if (++nonBlank == 1 && t.rfind("##", 0) == 0) return SpectrumFileFormat::kJcamp;
    // The counts line is the fourth physical line of a molfile. Its header lines may be blank, so
    // the line number is tested and not the non-blank count.
    if (line.number == 4 && (t.find("V2000") != std::string_view::npos || t.find("V3000") != std::string_view::npos))
      return SpectrumFileFormat::kSdf;
    if (t == "M  END" || t == "$$$$") return SpectrumFileFormat::kSdf;
    if (StartsWithNoCase(t, "Name:")) return SpectrumFileFormat::kMsp;
  }
  return SpectrumFileFormat::kMsp;
}

}  // namespace

std::unique_ptr<SpectrumFileReader> SpectrumFileReader::Open(const std::filesystem::path& file, std::string* error) {
  auto source = TextSource::Open(file, error);
  if (!source) return nullptr;
  return ForSource(std::move(source));
}

std::unique_ptr<SpectrumFileReader> SpectrumFileReader::FromMemory(std::string bytes) {
  return ForSource(TextSource::FromMemory(std::move(bytes)));
}

std::unique_ptr<SpectrumFileReader> SpectrumFileReader::ForSource(std::unique_ptr<TextSource> source) {
  const uint64_t start = source->position();
  const SpectrumFileFormat format = DetectFormat(*source);
  // Detection has consumed lines, so the source goes back to where it stood, with line numbers
  // starting at 1 again.
  source->Seek(start, 1);
  switch (format) {
    case SpectrumFileFormat::kJcamp: return std::make_unique<JcampReader>(std::move(source));
    case SpectrumFileFormat::kSdf: return std::make_unique<SdfReader>(std::move(source));
    case SpectrumFileFormat::kMsp: break;
  }
  return std::make_unique<MspReader>(std::move(source));
}

bool SpectrumFileReader::Next(ImportedSpectrum& out) {
  ImportedSpectrum fresh;  // default-initialised: the room of an absent structure is not cleared
  // The lists keep their room from item to item.
  fresh.peaks.swap(out.peaks);
  fresh.peaks.clear();
  fresh.synonyms.swap(out.synonyms);
  fresh.synonyms.clear();
  fresh.extraFields.swap(out.extraFields);
  fresh.extraFields.clear();
  out = std::move(fresh);
  out.itemNumber = nextItemNumber_;
  // A damaged item also returns true and uses up a number; the counter stays put at the end of the
  // file.
  if (!ReadItem(out)) return false;
  ++nextItemNumber_;
  return true;
}

bool SpectrumFileReader::SeekToItem(uint64_t offset, int64_t line, int64_t itemNumber) {
  // A line still held from the old position would otherwise be returned first after the jump.
  havePending_ = false;
  nextItemNumber_ = itemNumber;
  return source_->Seek(offset, line);
}

bool SpectrumFileReader::NextLinePosition(uint64_t& offset, int64_t& line) {
  const TextLine* next = Peek();
  if (!next) return false;
  // The position comes from the held line, because after Peek the source itself has already moved
  // past it.
  offset = next->offset;
  line = next->number;
  return true;
}

// Repeated calls return the same line until it is taken. The pointer refers to pending_, which the
// next read overwrites.
const TextLine* SpectrumFileReader::Peek() {
  if (!havePending_) {
    if (!source_->Next(pending_)) return nullptr;
    havePending_ = true;
  }
  return &pending_;
}

void SpectrumFileReader::Take() { havePending_ = false; }

bool SpectrumFileReader::TakeLine(TextLine& line) {
  if (!Peek()) return false;
  // Swapping avoids a copy, but leaves the caller's old text in pending_: a pointer from an
  // earlier Peek must not be read for its text after this.
  line.text.swap(pending_.text);
  line.offset = pending_.offset;
  line.number = pending_.number;
  line.truncated = pending_.truncated;
  line.binary = pending_.binary;
  havePending_ = false;
  return true;
}

std::string DescribeItem(const std::filesystem::path& file, const ImportedSpectrum& item) {
  std::string out = file.filename().string() + ", record " + std::to_string(item.itemNumber);
  if (!item.name.empty()) {
    // A name of 81 bytes or more is cut to 80 and closed with "...".
    std::string name = item.name.substr(0, 80);
    out += " \"" + name + (item.name.size() > 80 ? "...\"" : "\"");
  }
  if (item.line > 0) out += " (line " + std::to_string(item.line) + ")";
  return out;
}

}  // namespace formats
