/*
 * Compares two records one field after another and returns at the first difference, so later
 * fields go unreported. The order matters for the peaks and retention values: their counts are
 * compared first, and the loops then rely on a's count for both records.
 */
#pragma once
// Field-by-field comparison of two engine records, for the round-trip tests.

#include <cstring>
#include <string>

#include "common/formats/record_conversion.h"

namespace tolvan32 {

// Empty when the records carry the same spectrum; otherwise the first field that differs.
inline std::string RecordDifference(const EngineSpectrumRecord& a, const EngineSpectrumRecord& b) {
  // strnlen stops at the field's size, so a text that fills its field without a closing zero is
  // not read past its end.
  auto text = [](const char* f, size_t n) { return std::string(f, strnlen(f, n)); };
  if (text(a.name, sizeof a.name) != text(b.name, sizeof b.name))
    return "name: " + text(a.name, sizeof a.name) + " / " + text(b.name, sizeof b.name);
  if (text(a.formula, sizeof a.formula) != text(b.formula, sizeof b.formula)) return "formula";
  if (text(a.text, sizeof a.text) != text(b.text, sizeof b.text))
    return "text: " + text(a.text, sizeof a.text) + " / " + text(b.text, sizeof b.text);
  if (a.textIsContributor != b.textIsContributor) return "text kind";
  if (a.casNumber != b.casNumber) return "CAS";
  if (a.registryNumber != b.registryNumber) return "registry number";
  if (a.nominalMW != b.nominalMW) return "MW";
  if (a.peakCount != b.peakCount) return "peak count " + std::to_string(a.peakCount) + " / " + std::to_string(b.peakCount);
  // The second limit keeps the index within the arrays even when both records carry the same too
  // large count.
  for (int i = 0; i < a.peakCount && i < kEngineMaxPeaks; ++i)
    if (a.peakMz[i] != b.peakMz[i] || a.peakAbundance[i] != b.peakAbundance[i])
      return "peak " + std::to_string(i) + ": " + std::to_string(a.peakMz[i]) + " " + std::to_string(a.peakAbundance[i]) +
             " / " + std::to_string(b.peakMz[i]) + " " + std::to_string(b.peakAbundance[i]);
  const auto sa = formats::RecordStrings(a), sb = formats::RecordStrings(b);
  if (sa != sb) {
    std::string d = "strings:";
    for (const auto& s : sa) d += " [" + s + "]";
    d += " /";
    for (const auto& s : sb) d += " [" + s + "]";
    return d;
  }
  const auto la = formats::RecordAnnotationLines(a), lb = formats::RecordAnnotationLines(b);
  // Only the numbers of lines are shown, so lines that differ in text alone can read "(3 / 3)".
  if (la != lb) return "annotation lines (" + std::to_string(la.size()) + " / " + std::to_string(lb.size()) + ")";
  if (a.precursorMz != b.precursorMz) return "precursor";
  if (a.exactMass != b.exactMass) return "exact mass";
  // The count sits in the upper four bits and the lower four are not compared: 0x21 and 0x2F both
  // mean 2.
  if ((a.riCountByte >> 4) != (b.riCountByte >> 4)) return "RI count";
  for (int i = 0; i < (a.riCountByte >> 4) && i < kEngineMaxRiValues; ++i)
    if (a.riColumns[i] != b.riColumns[i] || a.riValues[i] != b.riValues[i]) return "RI value";
  if (a.ionMode != b.ionMode) return "ion mode";
  if (a.charge != b.charge) return "charge";
  // A comparison of raw bytes: structures that differ only in unused bytes count as different too.
  if (std::memcmp(&a.structure, &b.structure, sizeof a.structure) != 0) return "structure";
  return {};
}

}  // namespace tolvan32
