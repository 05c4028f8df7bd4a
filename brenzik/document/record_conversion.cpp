/*
 * Moves a spectrum between the fixed-size text record and the document's spectrum and header, and
 * builds a default save path. Reading resets the spectrum, passes each accepted peak through
 * Append into both peak sets, fills the header and finalises last. Writing chooses one of the two
 * sets, rescales its abundances and copies the header back. Texts leave the record's char fields
 * through TextOf and enter them through PutText.
 */
#include "brenzik/document/record_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "brenzik/document/ionisation.h"
#include "platform/codepage.h"

namespace brenzik {
namespace {

// strnlen stops at the field's end, so a field filled to its last byte without a terminator is
// read whole and no further.
std::string TextOf(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Clearing the field first and keeping at most size - 1 bytes leaves a terminating zero. The size
// must be at least 1, or the subtraction wraps around.
void PutText(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  const std::string_view kept = platform::CutUtf8Field(text, size - 1);
  std::memcpy(field, kept.data(), kept.size());
}

// Keeps the total equal to the sum of the peaks kept: abundance 10 at 77.00001 followed by 30 at
// 77.00003 leaves one peak and a total of 30. Only the last peak is compared, so near duplicates
// merge only when they are neighbours in the input.
void Append(DocPeakSet& set, const DocPeak& peak, double& total) {
  if (!set.peaks.empty() && std::fabs(set.peaks.back().mz - peak.mz) < 0.00005) {
    total -= set.peaks.back().abundance;
    set.peaks.back() = peak;
  } else {
    set.peaks.push_back(peak);
  }
  total += peak.abundance;
}

}  // namespace

double ConvertTextRecordToDocSpectrum(const SpectrumTextRecord& record, int displayDecimals, DocSpectrum& s,
                                      CompoundHeader& header) {
  s.mzSpan = 0;
  s.totalAbundance = 0;
  s.precursorMz = record.precursorMz > 0 ? record.precursorMz : 0;
  s.parentMass = 0;
  s.precursorTypeText = TextOf(record.precursorType, sizeof record.precursorType);
  const double unit = std::pow(0.1, displayDecimals);
  s.mzStep = unit;
  s.firstPeaks = {{}, displayDecimals != 0 ? displayDecimals : 4};
  s.secondPeaks = {{}, 0};
  s.firstPoints.clear();
  s.secondPoints.clear();
  // The total counts each set's kept peaks once; both sets keep the same peaks.
  double firstTotal = 0, secondTotal = 0;
  // The count comes from the record, so it is clamped before it bounds the loop over the record's
  // arrays.
  const int count = std::clamp(record.peakCount, 0, kTextRecordMaxPeaks);
  for (int i = 0; i < count; ++i) {
    const double mz = record.mz[i];
    // The negated form also drops a NaN m/z.
    if (!(mz >= 0 && mz < 4000)) continue;
    // Below 4000 the text needs at most 15 characters and its terminator, so it is not cut.
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", mz);
    const DocPeak peak{text, mz, record.abundance[i], 4};
    Append(s.firstPeaks, peak, firstTotal);
    Append(s.secondPeaks, peak, secondTotal);
    s.mzSpan = std::max(s.mzSpan, mz);
  }
  s.totalAbundance = secondTotal;

  header = CompoundHeader{};
  header.dbNumber = record.databaseId;
  header.casNumber = record.casNumber;
  header.epaNumber = record.registryNumber;
  // The range is checked before the cast because converting a double that does not fit uint32_t is
  // undefined. The fraction is cut off: 180.9 becomes 180.
  header.molecularWeight =
      record.molecularWeight > 0 && record.molecularWeight < 4294967296.0 ? static_cast<uint32_t>(record.molecularWeight) : 0;
  header.name = CompoundHeader::Fit(TextOf(record.name, sizeof record.name), CompoundHeader::kNameSize);
  header.formula = CompoundHeader::Fit(TextOf(record.formula, sizeof record.formula), CompoundHeader::kFormulaSize);
  header.comment = CompoundHeader::Fit(TextOf(record.comment, sizeof record.comment), CompoundHeader::kCommentSize);
  header.contributor =
      CompoundHeader::Fit(TextOf(record.contributor, sizeof record.contributor), CompoundHeader::kContributorSize);
  header.precursorMz = s.precursorMz;
  header.precursorType = CompoundHeader::Fit(s.precursorTypeText, CompoundHeader::kPrecursorTypeSize);
  header.ionMode = record.ionMode == 'P' || record.ionMode == 'N' ? record.ionMode : 0;
  // Comes after the peaks and the header, since it works on the filled sets and takes the header's
  // molecular weight.
  FinalizeDocSpectrum(s, 0, header.molecularWeight);
  return unit;
}

int ConvertDocSpectrumToTextRecord(const DocSpectrum& s, const CompoundHeader& header, SpectrumTextRecord& record) {
  std::memset(&record, 0, sizeof record);
  // A spectrum of accurate m/z is written with them (to the decimals its set carries):
  // rounding them to whole numbers would lose what the file was opened with.
  const DocPeakSet& set = s.secondPeaks.decimals != 0 || s.firstPeaks.decimals == 0 || s.firstPeaks.peaks.empty()
                              ? s.secondPeaks
                              : s.firstPeaks;
  // Four decimals give a scale of 10000, so 77.03914 is written as 77.0391.
  const double scale = std::pow(10.0, std::clamp(set.decimals, 0, 8));
  double largest = 0;
  // If no peak rounds to at least 1, largest stays 0; the loop below then skips every peak before
  // it would divide by it.
  for (const DocPeak& p : set.peaks) largest = std::max(largest, std::floor(p.abundance + 0.5));
  int copied = 0;
  for (const DocPeak& p : set.peaks) {
    const double b = std::floor(p.abundance + 0.5);
    // When the record is full the remaining peaks are skipped in set order, whatever their
    // abundance.
    if (b <= 0 || copied == kTextRecordMaxPeaks) continue;
    record.mz[copied] = std::floor(p.mz * scale + 0.5) / scale;
    // A peak beside a much larger one keeps the least whole abundance rather than none.
    record.abundance[copied] = std::max(1.0, std::floor(b * 999 / largest + 0.4999));
    ++copied;
  }
  record.peakCount = copied;
  record.databaseId = header.dbNumber;
  record.casNumber = header.casNumber;
  record.registryNumber = header.epaNumber;
  record.molecularWeight = header.molecularWeight;
  PutText(record.name, sizeof record.name, header.name);
  PutText(record.formula, sizeof record.formula, header.formula);
  PutText(record.comment, sizeof record.comment, header.comment);
  PutText(record.contributor, sizeof record.contributor, header.contributor);
  record.precursorMz = header.precursorMz > 0 ? header.precursorMz : 0;
  PutText(record.precursorType, sizeof record.precursorType, header.precursorType);
  record.ionMode = PrecursorPolarity(header.precursorType, header.ionMode);
  return copied;
}

std::filesystem::path DefaultDocumentPath(const std::filesystem::path& currentPath, std::string_view name) {
  const std::filesystem::path folder = currentPath.parent_path();
  if (folder.empty()) return {};
  // Whatever the folder and its separator leave of 260 characters, at most 96. The inner min keeps
  // the unsigned subtraction from wrapping for a long folder. A folder of 200 characters leaves
  // 59, hence a base of at most 51.
  const size_t room = std::min<size_t>(260 - std::min<size_t>(folder.string().size() + 1, 260), 96);
  const size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && name.size() - dot - 1 <= 3;
  std::string base;
  size_t i = 0;
  for (; i < name.size() && base.size() + 8 < room; ++i) {
    if (hasExtension && i == dot) break;
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Bytes above 126 are skipped, so every byte of a non-ASCII UTF-8 character drops out and none
    // is left cut in half.
    if (c < 32 || c > 126 || std::strchr(" \"+=[]:;,./\\*<>?|", c) != nullptr) continue;
    base += static_cast<char>(c);
  }
  if (base.empty()) base = "MassSpec";
  // i equals dot only when the loop got as far as the extension; a name cut short before it gets
  // .MSP.
  const std::string extension = hasExtension && i == dot ? std::string(name.substr(dot)) : ".MSP";
  return folder / (base + extension);
}

}  // namespace brenzik
