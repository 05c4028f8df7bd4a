#pragma once
// Pasted text, one string per line: a whole record in one of the file formats, or a bare
// list of numbers copied from a table.
#include <string>
#include <vector>

#include "brenzik/input/spectrum_input.h"

namespace brenzik {

// The record kinds `kinds` (the document passes spectrum text, SD record, MOL block) over
// the lines. 0 when peaks or structure points were read; outputs that received nothing are
// left as the caller gave them.
int ReadClipboardMolecule(SpectrumTextRecord* text, StructureRecord* structure, const int kinds[3],
                          const std::vector<std::string>& lines);

// The lines of a molfile, from the first one on, as a structure: 0 when a structure with
// points was read (into `structure`), else non-zero with `structure` untouched.
int ReadMolFromLines(StructureRecord* structure, const std::vector<std::string>& lines);

// What ReadClipboardPeakList tells the user, when anything.
enum class PeakListNotice { kNone, kNotSorted, kOddEntries };
inline constexpr char kPeaksNotSortedText[] = "Peaks in clipboard are not sorted by m/z. Spectrum ignored.";
inline constexpr char kOddEntriesText[] =
    "Odd number of entries in a line found. Only first two entries have been read from each clipboard line.";

// Columns of numbers: m/z and abundance pairs, at most 800, scaled to 999, named
// "Clipboard Spectrum". 0 when a spectrum was read, 1 otherwise (the record then zeroed).
// `notice` says which message the caller shows: a warning for peaks in no order (the paste
// fails), information when lines held an odd number of values (the paste succeeds).
int ReadClipboardPeakList(const std::vector<std::string>& lines, SpectrumTextRecord* out, PeakListNotice* notice);

}  // namespace brenzik
