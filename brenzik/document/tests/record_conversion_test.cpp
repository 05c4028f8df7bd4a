// The document's records to and from the readers' text record, and default file names.

#include <gtest/gtest.h>

#include <cstring>

#include "brenzik/document/record_conversion.h"

namespace brenzik {
namespace {

// The record is zeroed first, so its texts read as empty strings and peakCount starts at 0 and can
// serve as the write index.
SpectrumTextRecord Record(std::initializer_list<PeakPoint> peaks) {
  SpectrumTextRecord r;
  std::memset(&r, 0, sizeof r);
  for (const PeakPoint& p : peaks) {
    r.mz[r.peakCount] = p.mz;
    r.abundance[r.peakCount] = p.abundance;
    ++r.peakCount;
  }
  return r;
}

TEST(RecordConversion, TextRecordToDocument) {
  // Of the five peaks, -1 and 4000 lie outside the accepted m/z range and the two near 41 fall
  // together, which leaves 41.00003 and 77.0391.
  SpectrumTextRecord r = Record({{-1, 5}, {41.00001, 30}, {41.00003, 40}, {77.0391, 999}, {4000, 7}});
  std::strcpy(r.name, "BENZENE");
  std::strcpy(r.formula, "C6H6");
  std::strcpy(r.comment, "reference");
  r.molecularWeight = 78.9;
  r.casNumber = 71432;
  r.registryNumber = 12;
  r.databaseId = 345;
  DocSpectrum s;
  s.firstPoints = {{1, 1}};
  CompoundHeader h;
  h.handoverId = 9;
  // The result is the mass step of the requested decimals: 2 gives 0.01, and 0 gives 1 further
  // down.
  EXPECT_DOUBLE_EQ(ConvertTextRecordToDocSpectrum(r, 2, s, h), 0.01);
  ASSERT_EQ(s.firstPeaks.peaks.size(), 2u);  // out of range dropped, the near pair merged
  ASSERT_EQ(s.secondPeaks.peaks.size(), 2u);
  EXPECT_EQ(s.firstPeaks.decimals, 2);
  EXPECT_EQ(s.secondPeaks.decimals, 0);
  EXPECT_EQ(s.firstPeaks.peaks[0].abundance, 40);  // the later of the pair
  EXPECT_EQ(s.firstPeaks.peaks[0].mzText, "41.0000300000");
  EXPECT_EQ(s.firstPeaks.peaks[0].kind, 4);
  // 40 + 999: the abundance of the merged pair is replaced, not summed, or the total would be
  // 1069.
  EXPECT_DOUBLE_EQ(s.totalAbundance, 1039);
  // The point set beforehand is gone; two remain, one for each kept peak.
  EXPECT_EQ(s.firstPoints.size(), 2u);
  EXPECT_EQ(s.maxAbundance, 999);
  EXPECT_EQ(s.lowMz, 41);
  // The limits widen to whole masses: 41.00003 goes down to 41 and 77.0391 up to 78.
  EXPECT_EQ(s.highMz, 78);
  EXPECT_EQ(h.name, "BENZENE");
  EXPECT_EQ(h.formula, "C6H6");
  EXPECT_EQ(h.comment, "reference");
  EXPECT_EQ(h.molecularWeight, 78u);  // truncated
  EXPECT_EQ(h.casNumber, 71432);
  EXPECT_EQ(h.epaNumber, 12);
  EXPECT_EQ(h.dbNumber, 345);
  EXPECT_EQ(h.handoverId, 0);  // the header is replaced whole
  // Asking for 0 decimals returns a step of 1, yet the first set is then kept at 4 decimals.
  EXPECT_DOUBLE_EQ(ConvertTextRecordToDocSpectrum(r, 0, s, h), 1);
  EXPECT_EQ(s.firstPeaks.decimals, 4);
}

TEST(RecordConversion, DocumentToTextRecordRescalesUnitPeaks) {
  DocSpectrum s;
  for (const PeakPoint& p : {PeakPoint{41.2, 50.4}, PeakPoint{43, 0.4}, PeakPoint{77.6, 1000.2}})
    s.secondPeaks.peaks.push_back({"", p.mz, p.abundance, 0});
  CompoundHeader h;
  // Longer than the record's name field, to show that the text is cut at 511 characters and still
  // terminated.
  h.name = std::string(600, 'n');
  h.formula = "C6H6";
  h.molecularWeight = 78;
  h.casNumber = 71432;
  SpectrumTextRecord r;
  EXPECT_EQ(ConvertDocSpectrumToTextRecord(s, h, r), 2);  // 43 rounds to nothing
  EXPECT_EQ(r.mz[0], 41);
  EXPECT_EQ(r.abundance[0], 50);  // 50 x 999 / 1000, rounded
  EXPECT_EQ(r.mz[1], 78);
  EXPECT_EQ(r.abundance[1], 999);
  EXPECT_EQ(std::strlen(r.name), 511u);
  EXPECT_STREQ(r.formula, "C6H6");
  EXPECT_EQ(r.molecularWeight, 78);
  EXPECT_EQ(r.casNumber, 71432);

  // A peak beside one over two thousand times larger keeps the least whole abundance.
  DocSpectrum small;
  // 1 x 999 / 3000 is 0.33 and would round to 0. The peak is kept at 1 because its own abundance
  // is a whole unit, unlike the 0.4 at m/z 43 above.
  small.secondPeaks.peaks = {{"", 50, 1, 0}, {"", 51, 3000, 0}};
  ASSERT_EQ(ConvertDocSpectrumToTextRecord(small, h, r), 2);
  EXPECT_EQ(r.abundance[0], 1);

  DocSpectrum many;
  // 900 distinct unit masses from 10 to 909 overfill the record, so the count must stop at its
  // capacity.
  for (int i = 0; i < 900; ++i) many.secondPeaks.peaks.push_back({"", 10.0 + i, 5.0 + i, 0});
  EXPECT_EQ(ConvertDocSpectrumToTextRecord(many, h, r), kTextRecordMaxPeaks);
  EXPECT_EQ(r.peakCount, kTextRecordMaxPeaks);

  // Back and forth keeps what the archive holds.
  CompoundHeader back;
  DocSpectrum again;
  ConvertTextRecordToDocSpectrum(r, 0, again, back);
  // None of the 800 written peaks is merged or dropped on the way back.
  EXPECT_EQ(again.secondPeaks.peaks.size(), 800u);
  EXPECT_EQ(back.formula, "C6H6");

  // An accurate set is written at its decimals, whichever of the two it is.
  DocSpectrum accurate;
  // The set with 4 decimals wins over the unit-mass one, and 105.06993 is written as 105.0699.
  accurate.firstPeaks = {{{"", 105.06993, 10, 0}, {"", 133.06481, 40, 0}}, 4};
  accurate.secondPeaks = {{{"", 105, 10, 0}, {"", 133, 40, 0}}, 0};
  ASSERT_EQ(ConvertDocSpectrumToTextRecord(accurate, h, r), 2);
  EXPECT_DOUBLE_EQ(r.mz[0], 105.0699);
  EXPECT_DOUBLE_EQ(r.mz[1], 133.0648);
  // With the sets exchanged the result must be the same: the choice goes by decimals, not by
  // position.
  std::swap(accurate.firstPeaks, accurate.secondPeaks);
  ASSERT_EQ(ConvertDocSpectrumToTextRecord(accurate, h, r), 2);
  EXPECT_DOUBLE_EQ(r.mz[0], 105.0699);
}

TEST(RecordConversion, DefaultDocumentPaths) {
  const std::filesystem::path current = "/home/chemist/spectra/old.msp";
  // The folder comes from the current document; the comma, blank and brackets are dropped while
  // the hyphen stays.
  EXPECT_EQ(DefaultDocumentPath(current, "2,4-D [acid]"), "/home/chemist/spectra/24-Dacid.MSP");
  // A known extension is kept as typed, whereas the point in "dichloro.benzene" below is dropped
  // like other punctuation.
  EXPECT_EQ(DefaultDocumentPath(current, "benzene.spc"), "/home/chemist/spectra/benzene.spc");
  EXPECT_EQ(DefaultDocumentPath(current, ""), "/home/chemist/spectra/MassSpec.MSP");
  EXPECT_EQ(DefaultDocumentPath(current, "***"), "/home/chemist/spectra/MassSpec.MSP");
  EXPECT_EQ(DefaultDocumentPath(current, "1,2-dichloro.benzene"), "/home/chemist/spectra/12-dichlorobenzene.MSP");
  // Separators and points go, so a compound name cannot lead out of the current folder.
  EXPECT_EQ(DefaultDocumentPath(current, "../../etc/passwd"), "/home/chemist/spectra/etcpasswd.MSP");
  const std::string longName(200, 'a');
  // The stem is cut to 88 characters before the extension is added.
  EXPECT_EQ(DefaultDocumentPath(current, longName).filename().string(), std::string(88, 'a') + ".MSP");
  // A current path without a folder gives no default at all.
  EXPECT_EQ(DefaultDocumentPath("old.msp", "benzene"), "");
}

}  // namespace
}  // namespace brenzik
