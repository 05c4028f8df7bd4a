/*
 * Indexes the records of a structure file in one pass and later parses single records on request.
 * Scan notes where each record starts, with its name and comment, and keeps no other text;
 * ReadMolecule seeks back to that place and hands the lines to ParseMolfile. Both read through the
 * same source and move its position, so calls on one object must not overlap.
 */
#include "tolvan32/formats/structure_file.h"

#include "tolvan32/formats/header_fields.h"

namespace tolvan32 {
namespace {

// A molfile of more lines than this is taken for damage (a V3000 table of 100,000 atoms
// and bonds stays below it).
constexpr size_t kMaxMolfileLines = 250000;

// Only the start of the line is compared, so text after the four signs does not matter.
bool IsRecordEnd(std::string_view text) { return text.rfind("$$$$", 0) == 0; }

}  // namespace

// The caller's pointer is set only on success; error may be null.
StructureFileStatus StructureFile::Open(const std::filesystem::path& file, std::unique_ptr<StructureFile>* out,
                                        std::string* error) {
  std::unique_ptr<StructureFile> f(new StructureFile);
  f->path_ = file;
  std::string why;
  f->source_ = TextSource::Open(file, &why);
  if (!f->source_) {
    if (error) *error = why;
    return StructureFileStatus::kCannotOpen;
  }
  const StructureFileStatus e = f->Scan(error);
  if (e == StructureFileStatus::kOk) *out = std::move(f);
  return e;
}

StructureFileStatus StructureFile::FromMemory(std::string bytes, std::unique_ptr<StructureFile>* out,
                                              std::string* error) {
  std::unique_ptr<StructureFile> f(new StructureFile);
  f->source_ = TextSource::FromMemory(std::move(bytes));
  const StructureFileStatus e = f->Scan(error);
  if (e == StructureFileStatus::kOk) *out = std::move(f);
  return e;
}

// Next returns false both at the end and on a read error, so failed() is asked after the loop, and
// a partial index is thrown away.
StructureFileStatus StructureFile::Scan(std::string* error) {
  TextLine line;
  StructureFileItem item;
  int inItem = 0;  // lines of the current record so far
  bool anyText = false;
  auto finish = [&]() {
    // A record of blank lines alone is dropped, so empty lines after the last "$$$$" do not add an
    // item.
    if (inItem > 0 && anyText) items_.push_back(std::move(item));
    item = StructureFileItem{};
    inItem = 0;
    anyText = false;
  };
  while (source_->Next(line)) {
    if (!line.binary && IsRecordEnd(line.text)) {
      if (inItem == 0) {  // "$$$$" right after another: an empty record still counts as an item
        item.offset = line.offset;
        item.line = line.number;
        inItem = 1;
        anyText = true;
      }
      finish();
      continue;
    }
    if (inItem == 0) {
      item.offset = line.offset;
      item.line = line.number;
    }
    if (!line.binary && !Trim(line.text).empty()) anyText = true;
    // inItem still holds the number of lines before this one, so 0 is the record's first line, the
    // name, and 2 its third, the comment. Binary lines are counted but give no text.
    if (inItem == 0 && !line.binary) item.name = std::string(Trim(line.text));
    if (inItem == 2 && !line.binary) item.comment = std::string(Trim(line.text));
    ++inItem;
  }
  // The last record may lack its "$$$$" line, so it is closed here.
  finish();
  if (source_->failed()) {
    if (error) *error = "the file could not be read to its end";
    items_.clear();
    return StructureFileStatus::kReadError;
  }
  if (items_.empty()) {
    if (error) *error = "the file holds no structure";
    return StructureFileStatus::kNoStructure;
  }
  return StructureFileStatus::kOk;
}

// The index starts at 0, while messages count records from 1. An indexed record can still fail
// here, because Scan does not look at its structure.
bool StructureFile::ReadMolecule(size_t index, ParsedMolecule& mol, std::string& error) {
  mol = ParsedMolecule{};
  if (index >= items_.size()) {
    error = "there is no record " + std::to_string(index + 1);
    return false;
  }
  const StructureFileItem& item = items_[index];
  const std::string where = "record " + std::to_string(index + 1) + " (line " + std::to_string(item.line) + "): ";
  if (!source_->Seek(item.offset, item.line)) {
    error = where + "the file cannot be read there";
    return false;
  }
  std::vector<std::string> lines;
  TextLine line;
  bool ended = false;
  while (source_->Next(line)) {
    // Scan lets such lines pass; here they end the read, since fixed columns cannot be taken from
    // them.
    if (line.binary || line.truncated) {
      error = where + "line " + std::to_string(line.number) + (line.binary ? " holds binary data" : " is too long");
      return false;
    }
    if (IsRecordEnd(line.text)) break;
    lines.push_back(std::move(line.text));
    // The first four lines are the header and the counts line, so "M  END" counts from the fifth
    // line on. Data after it in the record is not read.
    if (lines.size() > 4 && lines.back().rfind("M  END", 0) == 0) {
      ended = true;
      break;
    }
    // Bounds the memory used when a damaged record has no end in sight.
    if (lines.size() > kMaxMolfileLines) {
      error = where + "the molfile is longer than " + std::to_string(kMaxMolfileLines) + " lines";
      return false;
    }
  }
  if (!ended) {
    error = where + "the molfile has no \"M  END\" line (the record is cut short)";
    return false;
  }
  if (!ParseMolfile(lines, mol, error)) {
    error = where + error;
    return false;
  }
  return true;
}

}  // namespace tolvan32
