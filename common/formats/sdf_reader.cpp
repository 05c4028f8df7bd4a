/*
 * Reads one SD record per ReadItem call: it gathers the molfile lines, turns them into a structure
 * or a note, then applies the data items as header fields or peaks until the "$$$$" line. With
 * status rules a shared SdRecordDetail is made, and its pointer being set switches on the stricter
 * checks. Damage in the middle of a record sets `problem` and skips to the record's end, so the
 * next call starts on a new record. A structure that cannot be read leaves a note, and the items
 * are still taken.
 */
#include "common/formats/sdf_reader.h"

#include <algorithm>

#include "common/formats/header_fields.h"
#include "common/formats/molfile_grammar.h"
#include "common/formats/molfile_structure.h"
#include "common/formats/peak_text.h"

namespace formats {
namespace {

constexpr size_t kMaxSdfMolfileLines = 5000;
constexpr size_t kMaxItemValueBytes = 64 * 1024;
constexpr size_t kRulesMolLineLength = 80;
constexpr size_t kRulesItemLineLength = 200;
constexpr char kSpectrumItem[] = "<MASS SPECTRUM>";

// The marker may stand anywhere after the leading '>', so "> 1 <MASS SPECTRUM>" matches too; case
// matters.
bool IsSpectrumItemHeader(std::string_view t) {
  return !t.empty() && t.front() == '>' && t.find(kSpectrumItem) != std::string_view::npos;
}

// A prefix test: text after the four signs does not keep the line from ending the record.
bool IsSdfRecordEnd(std::string_view t) { return t.rfind("$$$$", 0) == 0; }

// "> <MASS SPECTRAL PEAKS> (1)" -> "MASS SPECTRAL PEAKS"; empty when the line has no label.
std::string DataItemLabel(std::string_view line) {
  const size_t open = line.find('<');
  if (open == std::string_view::npos) return {};
  // Searching from behind '<' keeps the '>' that begins the header line from being taken as the
  // label's end.
  const size_t close = line.find('>', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(Trim(line.substr(open + 1, close - open - 1)));
}

}  // namespace

void SdfReader::ReadMolUnderRules(const std::vector<std::string>& mol, ImportedSpectrum& out,
                                  SdRecordDetail& detail) {
  size_t at = 0;
  // The source moves `at` as lines are asked for, so after ParseMolBlock it stands at the first
  // line the grammar did not request.
  const MolLineSource next = [&]() -> const std::string* { return at < mol.size() ? &mol[at++] : nullptr; };
  MolGrammarOptions options;
  options.maxLineLength = kRulesMolLineLength;
  options.readAliasMarks = true;
  options.isotopesReplaceMassDifferences = true;
  auto parsed = std::make_shared<ParsedMolecule>();
  const MolBlockResult result = ParseMolBlock(next, *parsed, options);
  detail.molStatus = result.status;
  // A refused block leaves detail.molecule null and sets no `problem`, so ReadItem goes on to the
  // data items.
  if (result.status != kMolBlockRead) {
    out.structureNote = "the MOL block cannot be read (status " + std::to_string(result.status) + ")";
    return;
  }
  detail.molecule = std::move(parsed);
  // Lines the grammar did not take (a block that ends before its "M  END") are data lines.
  for (; at < mol.size(); ++at) {
    detail.longestItemLine = std::max(detail.longestItemLine, mol[at].size());
    if (!Trim(mol[at]).empty() && detail.itemStatus == kSdItemsRead) detail.itemStatus = kSdUnexpectedLine;
  }
}

// Recovers after damage by consuming lines through the next "$$$$" or to the end of the file.
// Binary lines are passed over whatever they begin with.
void SdfReader::SkipPastRecordEnd() {
  TextLine line;
  while (TakeLine(line))
    if (!line.binary && IsSdfRecordEnd(line.text)) return;
}

bool SdfReader::ReadItem(ImportedSpectrum& out) {
  // The molfile: header lines up to "M  END".
  std::vector<std::string> mol;
  TextLine line;
  bool anyText = false;
  bool molEnded = false;
  std::shared_ptr<SdRecordDetail> detail;
  if (rules_.statusRules) {
    detail = std::make_shared<SdRecordDetail>();
    out.sdDetail = detail;
    const TextLine* first = Peek();
    // Peek leaves the header line pending, so the data item loop below meets it again and stores
    // the spectrum lines.
    if (first && !first->binary && IsSpectrumItemHeader(first->text)) {
      detail->molStatus = kMolSpectrumItemFirst;  // the record begins with its spectrum item
      out.line = first->number;
      out.offset = first->offset;
    }
  }
  // A record that begins with its spectrum item has no molfile; the null pointer then skips this
  // loop.
  while (const TextLine* l = detail && detail->molStatus == kMolSpectrumItemFirst ? nullptr : Peek()) {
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
    // A '>' line with a label counts as a data item once three lines are held, so a title such as
    // "> <x>" stays in the molfile. The line is left pending for the item loop.
    if (IsSdfRecordEnd(l->text) || (mol.size() >= 3 && t.rfind('>', 0) == 0 && !DataItemLabel(t).empty())) break;
    anyText = anyText || !t.empty();
    TakeLine(line);
    mol.push_back(std::move(line.text));
    // The size is tested after the push, so the fifth line, the first after three header lines and
    // the counts line, is the earliest that can end the block.
    if (mol.size() > 4 && mol.back().rfind("M  END", 0) == 0) {
      molEnded = true;
      break;
    }
    if (mol.size() > kMaxSdfMolfileLines) {
      out.problem = "the molfile is longer than " + std::to_string(kMaxSdfMolfileLines) + " lines";
      SkipPastRecordEnd();
      return true;
    }
  }
  // Blank lines after the last record make no record of their own: the detail made above is
  // dropped and the end is reported.
  if (!Peek() && !anyText) {  // only blank lines were left
    out.sdDetail.reset();
    return false;
  }
  // Under the status rules the end of the file is left to the item part, which records it in
  // itemStatus.
  if (!Peek() && !molEnded && !detail) {
    out.problem = "the file ends inside the structure";
    return true;
  }
  if (!mol.empty()) out.name = std::string(Trim(mol[0]));

  if (detail) {
    if (detail->molStatus != kMolSpectrumItemFirst) ReadMolUnderRules(mol, out, *detail);
  } else if (molEnded) {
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
  bool anyItemLine = false, anyItemText = false;
  while (TakeLine(line)) {
    if (line.binary || line.truncated) {
      out.problem = LineFault(line);
      // When the damaged line is itself the "$$$$" line the record is already over, and skipping
      // on would swallow the next one.
      if (!IsSdfRecordEnd(line.text)) SkipPastRecordEnd();
      return true;
    }
    const auto t = Trim(line.text);
    if (detail) {
      anyItemLine = true;
      anyItemText = anyItemText || !t.empty();
      detail->longestItemLine = std::max(detail->longestItemLine, line.text.size());
      const bool tooLong = line.text.size() > kRulesItemLineLength;
      const bool unexpected = !t.empty() && t.front() != '>' && !IsSdfRecordEnd(t);
      // The untrimmed length counts: 200 characters pass, 201 do not. Too long wins when both
      // faults apply.
      if (tooLong || unexpected) {
        detail->itemStatus = tooLong ? kSdLineTooLong : kSdUnexpectedLine;
        out.problem = "line " + std::to_string(line.number) +
                      (tooLong ? " is longer than 200 characters" : " is outside every data item");
        if (!IsSdfRecordEnd(t)) SkipPastRecordEnd();
        return true;
      }
      if (IsSpectrumItemHeader(t) && detail->spectrumItem.empty()) {
        // A spectrum text inside the record: its lines up to a blank line, the record's
        // end or the next item.
        while (const TextLine* l = Peek()) {
          const auto v = Trim(l->text);
          // The stopping line stays pending, so the outer loop deals with the end mark, the new
          // item or the damaged line.
          if (l->binary || l->truncated || v.empty() || IsSdfRecordEnd(v) || v.front() == '>') break;
          TakeLine(line);
          detail->longestItemLine = std::max(detail->longestItemLine, line.text.size());
          detail->spectrumItem.push_back(line.text);
        }
        continue;
      }
    }
    if (IsSdfRecordEnd(t)) {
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
      // A damaged line ends the value without being taken; the outer loop then takes it and
      // reports the fault.
      if (l->binary || l->truncated) break;
      if (Trim(l->text).empty() || IsSdfRecordEnd(Trim(l->text))) break;
      TakeLine(line);
      if (detail) {
        detail->longestItemLine = std::max(detail->longestItemLine, line.text.size());
        anyItemText = true;
        if (line.text.size() > kRulesItemLineLength) {
          detail->itemStatus = kSdLineTooLong;
          out.problem = "line " + std::to_string(line.number) + " is longer than 200 characters";
          SkipPastRecordEnd();
          return true;
        }
      }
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
        // The joining blank is added before the room is worked out. With 65535 bytes held, the
        // blank makes 65536 and the room is 0, so the subtraction cannot wrap below zero.
        if (!first) value += ' ';
        value.append(v.substr(0, kMaxItemValueBytes - value.size()));
      }
      first = false;
    }
    if (info.key == FieldKey::kPeaks || info.key == FieldKey::kSynonym) continue;
    // A name item replaces the title taken from the molfile's first line; an empty one leaves the
    // title.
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
    // At least one line must have been read for the "only empty lines" status; with none at all
    // the record counts as unterminated.
    if (detail) detail->itemStatus = anyItemLine && !anyItemText ? kSdOnlyEmptyLines : kSdUnterminated;
    return true;
  }
  // With 12 declared and 10 read, the item keeps its peaks and gets the problem "10 peaks where 12
  // are declared".
  if (state.declaredPeaks && *state.declaredPeaks != static_cast<int64_t>(out.peaks.size()))
    out.problem = std::to_string(out.peaks.size()) + " peaks where " + std::to_string(*state.declaredPeaks) +
                  " are declared";
  return true;
}

}  // namespace formats
