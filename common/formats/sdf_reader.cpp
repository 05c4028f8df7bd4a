#include "common/formats/sdf_reader.h"

#include "common/formats/header_fields.h"
#include "common/formats/molfile_structure.h"
#include "common/formats/peak_text.h"

namespace tolvan32 {
namespace {

constexpr size_t kMaxMolfileLines = 5000;
constexpr size_t kMaxItemValueBytes = 64 * 1024;

bool IsRecordEnd(std::string_view t) { return t.rfind("$$$$", 0) == 0; }

// "> <MASS SPECTRAL PEAKS> (1)" -> "MASS SPECTRAL PEAKS"; empty when the line has no label.
std::string DataItemLabel(std::string_view line) {
  const size_t open = line.find('<');
  if (open == std::string_view::npos) return {};
  const size_t close = line.find('>', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(Trim(line.substr(open + 1, close - open - 1)));
}

std::string LineFault(const TextLine& l) {
  return "line " + std::to_string(l.number) + (l.truncated ? " is longer than 256 KiB" : " holds binary data");
}

}  // namespace

void SdfReader::SkipPastRecordEnd() {
  TextLine line;
  while (TakeLine(line))
    if (!line.binary && IsRecordEnd(line.text)) return;
}

bool SdfReader::ReadItem(ImportedSpectrum& out) {
  // The molfile: header lines up to "M  END".
  std::vector<std::string> mol;
  TextLine line;
  bool anyText = false;
  bool molEnded = false;
  while (const TextLine* l = Peek()) {
    if (mol.empty()) {
      out.line = l->number;
      out.offset = l->offset;
    }
    if (l->binary || l->truncated) {
      out.problem = LineFault(*l);
      Take();
      SkipPastRecordEnd();
      return true;
    }
    const auto t = Trim(l->text);
    if (IsRecordEnd(l->text) || (mol.size() >= 3 && t.rfind('>', 0) == 0 && !DataItemLabel(t).empty())) break;
    anyText = anyText || !t.empty();
    TakeLine(line);
    mol.push_back(std::move(line.text));
    if (mol.size() > 4 && mol.back().rfind("M  END", 0) == 0) {
      molEnded = true;
      break;
    }
    if (mol.size() > kMaxMolfileLines) {
      out.problem = "the molfile is longer than " + std::to_string(kMaxMolfileLines) + " lines";
      SkipPastRecordEnd();
      return true;
    }
  }
  if (!Peek() && !anyText) return false;  // only blank lines were left
  if (!Peek() && !molEnded) {
    out.problem = "the file ends inside the structure";
    return true;
  }
  if (!mol.empty()) out.name = std::string(Trim(mol[0]));

  if (molEnded) {
    ParsedMolecule parsed;
    std::string why;
    StructureRecord record;
    if (ParseMolfile(mol, parsed, why) && MoleculeToStructure(parsed, record, why)) out.structure = record;
    else out.structureNote = why;
  } else if (!mol.empty()) {
    out.structureNote = "no \"M  END\" line";
  }

  // Data items up to "$$$$".
  HeaderState state;
  std::string itemName;
  bool sawEnd = false;
  while (TakeLine(line)) {
    if (line.binary || line.truncated) {
      out.problem = LineFault(line);
      if (!IsRecordEnd(line.text)) SkipPastRecordEnd();
      return true;
    }
    const auto t = Trim(line.text);
    if (IsRecordEnd(t)) {
      sawEnd = true;
      break;
    }
    if (t.empty() || t.front() != '>') continue;
    const std::string label = DataItemLabel(t);
    const FieldKeyInfo info = LookUpFieldKey(label);
    // The value: lines up to a blank line (or the record's end).
    std::string value;
    bool first = true;
    while (const TextLine* l = Peek()) {
      if (l->binary || l->truncated) break;
      if (Trim(l->text).empty() || IsRecordEnd(Trim(l->text))) break;
      TakeLine(line);
      const auto v = Trim(line.text);
      if (info.key == FieldKey::kPeaks) {
        std::string error;
        if (!ParsePeakLine(v, out.peaks, error)) {
          out.problem = "line " + std::to_string(line.number) + ": " + error;
          SkipPastRecordEnd();
          return true;
        }
        if (out.peaks.size() > kMaxPeaksPerItem) {
          out.problem = "more than " + std::to_string(kMaxPeaksPerItem) + " peaks";
          out.peaks.clear();
          SkipPastRecordEnd();
          return true;
        }
      } else if (info.key == FieldKey::kSynonym) {
        ApplyField(out, state, label, v);
      } else if (value.size() < kMaxItemValueBytes) {
        if (!first) value += ' ';
        value.append(v.substr(0, kMaxItemValueBytes - value.size()));
      }
      first = false;
    }
    if (info.key == FieldKey::kPeaks || info.key == FieldKey::kSynonym) continue;
    if (info.key == FieldKey::kName && !value.empty()) {
      out.name = value;
      continue;
    }
    ApplyField(out, state, label, value);
  }
  FinishFields(out, state);
  if (!sawEnd && out.problem.empty()) {
    out.problem = "the file ends before the record's \"$$$$\" line";
    out.unterminated = true;
    return true;
  }
  if (state.declaredPeaks && *state.declaredPeaks != static_cast<int64_t>(out.peaks.size()))
    out.problem = std::to_string(out.peaks.size()) + " peaks where " + std::to_string(*state.declaredPeaks) +
                  " are declared";
  return true;
}

}  // namespace tolvan32
