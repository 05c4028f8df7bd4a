/*
 * Indexes the records of a text source in one pass and later parses a single record on demand.
 * Open and FromMemory attach a source and run Scan, and hand the object out only when Scan returns
 * kOk. ReadMolecule seeks to a listed record, collects its lines up to the end mark, and passes
 * them to ParseKcf or ParseMolfile. Scanning and reading move the position of the same source, so
 * each read starts with its own seek and two reads of one object must not overlap.
 */
#include "common/formats/structure_file.h"

#include <charconv>
#include <cmath>

#include "common/formats/header_fields.h"

namespace formats {
namespace {

// A molfile of more lines than this is taken for damage (a V3000 table of 100,000 atoms
// and bonds stays below it).
constexpr size_t kMaxStructureFileLines = 250000;

// A prefix test, so text after the mark does not matter. Scan and the molfile branch of
// ReadMolecule share it and so stop at the same line.
bool IsStructureRecordEnd(std::string_view text) { return text.rfind("$$$$", 0) == 0 || text.rfind("///", 0) == 0; }

// A KCF entry: "ENTRY" with the compound's identifier,
// then an "ATOM" block of n lines (number, atom type, element, x, y) and a "BOND" block of
// m lines (number, first atom, second atom, order, optional "#Up"/"#Down"). Coordinates
// grow downwards as in a drawing.
bool ParseKcf(const std::vector<std::string>& lines, ParsedMolecule& mol, std::string& error) {
  mol = ParsedMolecule{};
  enum class Block { kNone, kAtoms, kBonds } block = Block::kNone;
  // Upper limit from the block's header line; lines of the block beyond it are skipped.
  int expected = 0;
  auto words = [](std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      size_t j = i;
      while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
      if (j > i) out.push_back(text.substr(i, j - i));
      i = j;
    }
    return out;
  };
  // The whole word must be a finite number: "1.5" passes, while "1.5x" and "nan" do not.
  auto number = [](std::string_view w, double& v) {
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    return ec == std::errc() && p == w.data() + w.size() && std::isfinite(v);
  };
  bool sawAtoms = false;
  for (const std::string& line : lines) {
    // Indented lines belong to the open block. A line starting in the first column, or an empty
    // one, closes it.
    const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    const auto w = words(line);
    if (!continuation) {
      block = Block::kNone;
      if (w.empty()) continue;
      double count = 0;
      if (w[0] == "ENTRY" && w.size() > 1) mol.name = std::string(w[1]);
      // The range is checked while the count is still a double, because converting an out-of-range
      // double to int is undefined.
      if ((w[0] == "ATOM" || w[0] == "BOND") && (w.size() < 2 || !number(w[1], count) || count < 0 || count > 100000)) {
        error = "the " + std::string(w[0]) + " line cannot be read";
        return false;
      }
      // The commas keep all three assignments under the one if.
      if (w[0] == "ATOM") block = Block::kAtoms, sawAtoms = true, expected = static_cast<int>(count);
      if (w[0] == "BOND") block = Block::kBonds, expected = static_cast<int>(count);
      continue;
    }
    if (block == Block::kAtoms && static_cast<int>(mol.atoms.size()) < expected) {
      MolAtom a;
      double y = 0;
      if (w.size() < 5 || !number(w[3], a.x) || !number(w[4], y)) {
        error = "KCF atom line " + std::to_string(mol.atoms.size() + 1) + " cannot be read";
        return false;
      }
      // The y axis is turned over here, so a KCF y of 20.5 is stored as -20.5.
      a.y = -y;
      a.symbol = std::string(w[2]);
      mol.atoms.push_back(std::move(a));
    } else if (block == Block::kBonds && static_cast<int>(mol.bonds.size()) < expected) {
      double first = 0, second = 0, order = 0;
      // Atom numbers are 1-based and checked against the atoms read so far, so the ATOM block must
      // come before BOND. With 6 atoms, an end of 7 is refused, as is a bond from an atom to
      // itself.
      if (w.size() < 4 || !number(w[1], first) || !number(w[2], second) || !number(w[3], order) || first < 1 ||
          second < 1 || first > static_cast<double>(mol.atoms.size()) ||
          second > static_cast<double>(mol.atoms.size()) || first == second || order < 1 || order > 3) {
        error = "KCF bond line " + std::to_string(mol.bonds.size() + 1) + " cannot be read";
        return false;
      }
      MolBond b;
      b.first = static_cast<int>(first);
      b.second = static_cast<int>(second);
      b.type = static_cast<int>(order);
      // 1 and 6 are the molfile stereo codes for a wedge up and a wedge down; any other word
      // leaves the bond plain.
      if (w.size() > 4) b.stereo = w[4] == "#Up" ? 1 : w[4] == "#Down" ? 6 : 0;
      mol.bonds.push_back(b);
    }
  }
  // Tested by flag and not by atom count, so "ATOM 0" gives an empty molecule instead of this
  // error.
  if (!sawAtoms) {
    error = "the KCF entry has no ATOM block";
    return false;
  }
  return true;
}

}  // namespace

StructureFileStatus StructureFile::Open(const std::filesystem::path& file, std::unique_ptr<StructureFile>* out,
                                        std::string* error) {
  // The constructor is private, so std::make_unique cannot be used here.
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

StructureFileStatus StructureFile::Scan(std::string* error) {
  TextLine line;
  StructureFileItem item;
  int inItem = 0;  // lines of the current record so far
  bool anyText = false;
  bool kcfEntry = false;  // the record is a KCF entry (no comment line)
  // Stores the current record if it has any text and resets the state for the next one. Blank
  // lines after the last end mark therefore add no item.
  auto finish = [&]() {
    if (inItem > 0 && anyText) items_.push_back(std::move(item));
    item = StructureFileItem{};
    inItem = 0;
    anyText = false;
  };
  while (source_->Next(line)) {
    if (!line.binary && IsStructureRecordEnd(line.text)) {
      // The item's offset is that of the end mark itself, so reading it fails alone for want of "M
      // END" while later records keep their positions.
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
    // inItem is raised only at the bottom of the loop: 0 here means the record's first line, and 2
    // below means its third.
    if (inItem == 0 && !line.binary) {
      item.name = std::string(Trim(line.text));
      kcfEntry = item.name.rfind("ENTRY", 0) == 0;
      if (kcfEntry) {  // "ENTRY       C00001    Compound": the identifier
        std::string_view rest = Trim(std::string_view(item.name).substr(5));
        // The copy is complete before the assignment, which matters because rest points into
        // item.name.
        item.name = std::string(rest.substr(0, rest.find_first_of(" \t")));
      }
    }
    if (inItem == 2 && !line.binary && !kcfEntry) item.comment = std::string(Trim(line.text));
    ++inItem;
  }
  // The last record may end with the file instead of a mark, as a plain MOL file does.
  finish();
  // The loop ends alike at the end of the file and on a read error. After an error the partial
  // list is dropped.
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

bool StructureFile::ReadMolecule(size_t index, ParsedMolecule& mol, std::string& error) {
  mol = ParsedMolecule{};
  if (index >= items_.size()) {
    error = "there is no record " + std::to_string(index + 1);
    return false;
  }
  const StructureFileItem& item = items_[index];
  const std::string where = "record " + std::to_string(index + 1) + " (line " + std::to_string(item.line) + "): ";
  // Passing the line number too lets later messages name lines of the file, not of the record.
  if (!source_->Seek(item.offset, item.line)) {
    error = where + "the file cannot be read there";
    return false;
  }
  std::vector<std::string> lines;
  TextLine line;
  bool ended = false;
  bool kcf = false;
  while (source_->Next(line)) {
    // Only the first line decides the format, since lines is empty only then.
    if (lines.empty() && line.text.rfind("ENTRY", 0) == 0) kcf = true;
    if (kcf) {
      if (line.binary || line.truncated) {
        error = where + "line " + std::to_string(line.number) + " cannot be read";
        return false;
      }
      if (line.text.rfind("///", 0) == 0) {
        ended = true;
        break;
      }
      lines.push_back(std::move(line.text));
      if (lines.size() > kMaxStructureFileLines) {
        error = where + "the entry is longer than " + std::to_string(kMaxStructureFileLines) + " lines";
        return false;
      }
      continue;
    }
    if (line.binary || line.truncated) {
      error = where + "line " + std::to_string(line.number) + (line.binary ? " holds binary data" : " is too long");
      return false;
    }
    if (IsStructureRecordEnd(line.text)) break;
    lines.push_back(std::move(line.text));
    // Three header lines and the counts line come first, so a name line reading "M  END" does not
    // end the record. SD data fields after the real one are not read.
    if (lines.size() > 4 && lines.back().rfind("M  END", 0) == 0) {
      ended = true;
      break;
    }
    if (lines.size() > kMaxStructureFileLines) {
      error = where + "the molfile is longer than " + std::to_string(kMaxStructureFileLines) + " lines";
      return false;
    }
  }
  if (kcf) {
    // Without this check, an entry cut off inside its BOND block would parse as a molecule with
    // bonds missing.
    if (!ended) {
      error = where + "the KCF entry has no \"///\" line (the entry is cut short)";
      return false;
    }
    if (!ParseKcf(lines, mol, error)) {
      error = where + error;
      return false;
    }
    return true;
  }
  // Reached without "M  END" when a record mark or the end of the source came first.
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

}  // namespace formats
