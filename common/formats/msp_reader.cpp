/*
 * Turns MSP text into one ImportedSpectrum per record. ReadItem skips to a Name line, gathers
 * header fields into a HeaderState until the peaks begin, lets FinishFields complete them, and
 * hands over to ReadPeaks. A bad record is still returned as an item, with the reason in
 * `problem`, so a reader can go on after it. Peek is what keeps records apart: the Name line that
 * ends one record is looked at but not taken, and so starts the next.
 */
#include "common/formats/msp_reader.h"

#include "common/formats/header_fields.h"
#include "common/formats/peak_text.h"

namespace tolvan32 {
namespace {

// "CAS#: 74-82-8; KESP#: 61313": a value that continues with "; Key:" of a known key holds
// two fields.
size_t FindSecondField(std::string_view value) {
  // Stays valid while it lies beyond the current ';', so a long run of semicolons does not search
  // the rest of the value again for each one.
  size_t colon = 0;  // the first ':' after the current ';', found once for a run of them
  for (size_t i = value.find(';'); i != std::string_view::npos; i = value.find(';', i + 1)) {
    if (colon <= i && (colon = value.find(':', i + 1)) == std::string_view::npos) return std::string_view::npos;
    const auto key = value.substr(i + 1, colon - i - 1);
    if (key.size() <= 24 && LookUpFieldKey(key).key != FieldKey::kUnknown) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool IsMspNameLine(std::string_view line) {
  line = Trim(line);
  // Most lines are peaks: only a line that starts with the key's first letter can be one.
  if (line.empty() || (line.front() != 'n' && line.front() != 'N')) return false;
  const size_t colon = line.find(':');
  // With the colon at index 8 at the latest, "Name" can be followed by at most four blanks.
  if (colon == std::string_view::npos || colon > 8) return false;
  return NormaliseKey(line.substr(0, colon)) == "NAME" && StartsWithNoCase(line, "name");
}

void MspReader::SkipToNextRecord() {
  while (const TextLine* l = Peek()) {
    // A binary or truncated line does not count as a record start, even if it begins like one.
    if (!l->binary && !l->truncated && IsMspNameLine(l->text)) return;
    Take();
  }
}

bool MspReader::ReadItem(ImportedSpectrum& out) {
  // Find the record's Name line. Text between records is skipped; binary data there is
  // reported as an item of its own so that it is not lost silently.
  int64_t garbageLine = 0;
  uint64_t garbageOffset = 0;
  std::string garbage;
  for (;;) {
    const TextLine* l = Peek();
    if (!l) break;
    if (!l->binary && !l->truncated && IsMspNameLine(l->text)) break;
    // Only the first fault is kept; further lines up to the next Name line are dropped under that
    // one report.
    if ((l->binary || l->truncated) && garbageLine == 0) {
      garbageLine = l->number;
      garbageOffset = l->offset;
      garbage = LineFault(*l);
    }
    Take();
  }
  // The Name line found above is still unread here, so the next call returns its record.
  if (garbageLine != 0) {
    out.line = garbageLine;
    out.offset = garbageOffset;
    out.problem = garbage + " outside any record";
    return true;
  }
  TextLine line;
  if (!TakeLine(line)) return false;
  out.line = line.number;
  out.offset = line.offset;
  {
    const auto t = Trim(line.text);
    out.name = std::string(Trim(t.substr(t.find(':') + 1)));
  }

  HeaderState state;
  for (;;) {
    const TextLine* next = Peek();
    if (!next) break;
    if (next->binary || next->truncated) {
      out.problem = LineFault(*next);
      Take();
      SkipToNextRecord();
      return true;
    }
    if (IsMspNameLine(next->text)) break;
    // Peaks may start without a Num Peaks line; the line is left for ReadPeaks, which then has no
    // declared count to check.
    if (LooksLikePeakLine(next->text)) break;
    TakeLine(line);
    std::string_view t = Trim(line.text);
    if (t.empty()) continue;
    const size_t colon = t.find(':');
    if (colon == std::string_view::npos) {
      state.unknownItems.push_back("\"" + std::string(t) + "\"");
      continue;
    }
    std::string_view key = t.substr(0, colon);
    std::string_view value = t.substr(colon + 1);
    FieldKeyInfo info = LookUpFieldKey(key);
    // In these four fields a "; Key:" stays part of the value and is not split off.
    if (info.key != FieldKey::kName && info.key != FieldKey::kSynonym && info.key != FieldKey::kComment &&
        info.key != FieldKey::kContributor) {
      // Two fields on one line: apply the first and go on with the rest.
      for (size_t split = FindSecondField(value); split != std::string_view::npos; split = FindSecondField(value)) {
        ApplyField(out, state, info, key, value.substr(0, split));
        const auto rest = value.substr(split + 1);
        // There is a colon to find: FindSecondField returns a ';' only when a known key and its
        // colon follow. For " 74-82-8; KESP#: 61313" the key becomes " KESP#" and the value "
        // 61313".
        const size_t c2 = rest.find(':');
        key = rest.substr(0, c2);
        value = rest.substr(c2 + 1);
        info = LookUpFieldKey(key);
      }
    }
    ApplyField(out, state, info, key, value);
    if (info.key == FieldKey::kNumPeaks) break;
  }
  FinishFields(out, state);
  // False means that reading stopped inside the record, so what is left of it must be passed over.
  if (!ReadPeaks(out, state)) SkipToNextRecord();
  return true;
}

bool MspReader::ReadPeaks(ImportedSpectrum& out, const HeaderState& state) {
  // A negative count marks a declaration that could not be read, as opposed to none at all.
  if (state.declaredPeaks && *state.declaredPeaks < 0) {
    out.problem = "the declared number of peaks cannot be read";
    return false;
  }
  const bool declared = state.declaredPeaks.has_value();
  const int64_t want = declared ? *state.declaredPeaks : 0;
  // The count comes from the file, so it may reserve room for no more than 4096 peaks up front.
  out.peaks.reserve(static_cast<size_t>(std::min<int64_t>(want, 4096)));
  TextLine line;
  bool atEnd = false;
  for (;;) {
    const TextLine* next = Peek();
    if (!next) {
      atEnd = true;
      break;
    }
    if (!next->binary && !next->truncated && IsMspNameLine(next->text)) break;
    TakeLine(line);
    if (line.binary || line.truncated) {
      out.problem = LineFault(line);
      return false;
    }
    const auto t = Trim(line.text);
    if (t.empty()) {
      // Without a declared count the first blank line ends the list; with one, only a blank line
      // after enough peaks does.
      if (!declared || static_cast<int64_t>(out.peaks.size()) >= want) break;
      continue;  // a blank line inside the peaks; a shortfall is reported below
    }
    // Checked before a line is parsed, so a line with several pairs can still overshoot: 3
    // declared and two lines of two pairs give 4 peaks, which the check after the loop reports.
    if (declared && static_cast<int64_t>(out.peaks.size()) >= want) {
      out.problem = "line " + std::to_string(line.number) + ": more peak data than the " + std::to_string(want) +
                    " peaks declared";
      return false;
    }
    std::string error;
    if (!ParsePeakLine(t, out.peaks, error)) {
      out.problem = "line " + std::to_string(line.number) + ": " + error;
      return false;
    }
    if (out.peaks.size() > kMaxPeaksPerItem) {
      out.problem = "more than " + std::to_string(kMaxPeaksPerItem) + " peaks";
      out.peaks.clear();
      out.peaks.shrink_to_fit();
      return false;
    }
  }
  // A wrong count is reported but returns true, since reading stopped at a blank line, a Name line
  // or the end of the file and nothing needs skipping.
  if (declared && static_cast<int64_t>(out.peaks.size()) != want) {
    out.problem = (atEnd ? "the file ends after " : "the record ends after ") + std::to_string(out.peaks.size()) +
                  " of " + std::to_string(want) + " declared peaks";
    if (static_cast<int64_t>(out.peaks.size()) > want)
      out.problem = std::to_string(out.peaks.size()) + " peaks where " + std::to_string(want) + " are declared";
  }
  return true;
}

}  // namespace tolvan32
