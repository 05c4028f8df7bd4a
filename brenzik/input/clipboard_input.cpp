/*
 * Turns pasted lines into a spectrum or structure record in one of two ways. Whole records go
 * through the shared record reader into private buffers, and are copied out only once reading has
 * succeeded. Bare number lists are collected as m/z and abundance pairs, checked for order, then
 * filtered, scaled and merged into an ascending peak list.
 */
#include "brenzik/input/clipboard_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace brenzik {
namespace {

// strchr also finds the terminating NUL, so without the test for 0 the skipping loop in
// LineNumbers would run past the end of the line.
bool IsPeakSeparator(char c) { return c != 0 && std::strchr(" ,;:()[]}\t|", c) != nullptr; }

// The numbers at the start of a line, up to the first text that is none.
std::vector<double> LineNumbers(const std::string& line) {
  std::vector<double> numbers;
  const char* p = line.c_str();
  for (;;) {
    while (IsPeakSeparator(*p)) ++p;
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    // strtod leaves `end` at `p` when no number starts there, at other text as well as at the end
    // of the line. "43, 100 base" gives 43 and 100.
    if (end == p) break;
    numbers.push_back(value);
    p = end;
  }
  return numbers;
}

}  // namespace

int ReadClipboardMolecule(SpectrumTextRecord* text, StructureRecord* structure, const int kinds[3],
                          const std::vector<std::string>& lines) {
  auto record = std::make_unique<SpectrumReadRecord>();
  auto buffer = std::make_unique<StructureRecord>();
  ResetReadRecord(record.get());
  std::memset(buffer.get(), 0, sizeof *buffer);
  LineSource source;
  source.lines = &lines;
  const int status = ReadRecordSequence(record.get(), buffer.get(), kinds, &source);
  // Returning before the copies keeps both outputs as the caller gave them when reading fails.
  if (status != 0) return status;
  if (text && record->peakCount > 0) ToSpectrumTextRecord(text, record.get());
  if (structure && buffer->pointCount > 0) CopyStructureRecord(structure, buffer.get());
  return record->peakCount == 0 && buffer->pointCount == 0 ? 1 : 0;
}

int ReadMolFromLines(StructureRecord* structure, const std::vector<std::string>& lines) {
  static constexpr int kMolOnly[3] = {kRecordMolOnly, kRecordNone, kRecordNone};
  return ReadClipboardMolecule(nullptr, structure, kMolOnly, lines);
}

int ReadClipboardPeakList(const std::vector<std::string>& lines, SpectrumTextRecord* out, PeakListNotice* notice) {
  std::memset(out, 0, sizeof *out);
  *notice = PeakListNotice::kNone;
  std::vector<std::vector<double>> peakLines;
  bool odd = false;
  size_t widest = 0;
  for (const std::string& line : lines) {
    std::vector<double> numbers = LineNumbers(line);
    if (numbers.empty()) continue;
    if (numbers.size() == 1) break;  // a lone number ends the list
    odd = odd || numbers.size() % 2 == 1;
    widest = std::max(widest, numbers.size());
    peakLines.push_back(std::move(numbers));
  }
  // One odd line cuts every line to its first pair. "43 100 57 300" alone gives two pairs, but
  // together with "71 50 9" the paste gives only (43, 100) and (71, 50).
  const size_t used = odd ? 2 : widest;
  std::vector<std::pair<double, double>> pairs;
  for (const auto& numbers : peakLines) {
    const size_t take = std::min(used, numbers.size());
    for (size_t i = 0; i + 1 < take; i += 2) pairs.emplace_back(numbers[i], numbers[i + 1]);
  }
  int up = 0, down = 0;
  // Pairs are compared in reading order, along each line and then down. Equal neighbours count as
  // neither direction, so repeated m/z values do not make a list unsorted.
  for (size_t i = 1; i < pairs.size(); ++i) {
    if (pairs[i].first < pairs[i - 1].first) ++down;
    if (pairs[i].first > pairs[i - 1].first) ++up;
  }
  if (up > 0 && down > 0) {
    *notice = PeakListNotice::kNotSorted;
    return 1;
  }
  if (pairs.empty()) return 1;
  const auto usable = [](const std::pair<double, double>& p) { return p.first >= 1 && p.first <= 4000 && p.second > 0; };
  double largest = 0;
  // Only usable pairs set the scale, so an abundance at an m/z outside 1 to 4000 cannot shrink the
  // others.
  for (const auto& p : pairs)
    if (usable(p)) largest = std::max(largest, p.second);
  if (!(largest > 0)) return 1;
  int n = 0;
  for (const auto& p : pairs) {
    if (!usable(p)) continue;
    const double scaled = ScaleAbundanceTo999(p.second, largest);
    if (!(scaled > 0)) continue;
    // The list runs in one direction, so equal m/z values are adjacent and comparing with the last
    // stored peak finds them. The larger abundance wins, even when the record is already full.
    if (n > 0 && out->mz[n - 1] == p.first) {
      out->abundance[n - 1] = std::max(out->abundance[n - 1], scaled);
    } else if (n < kTextRecordMaxPeaks) {
      out->mz[n] = p.first;
      out->abundance[n] = scaled;
      ++n;
    }
  }
  if (n == 0) return 1;
  out->peakCount = n;
  // A descending paste is turned round, both arrays alike so that each abundance stays with its
  // m/z.
  if (down > 0) {
    std::reverse(out->mz, out->mz + n);
    std::reverse(out->abundance, out->abundance + n);
  }
  std::strcpy(out->name, "Clipboard Spectrum");
  if (odd) *notice = PeakListNotice::kOddEntries;
  return 0;
}

}  // namespace brenzik
