// The public MassBank spectra read completely: every record, every field.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/testing/test_support.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"

namespace formats {
namespace {

using testing_support::V;

// Reads the MassBank files through SpectrumFileReader and compares what arrives with what the
// files hold. ReadAll tallies the imported fields into this struct, while CountLines counts the
// matching lines in the raw file without using the reader, so a field lost in import shows as a
// difference between the two. The first items are kept as samples for exact checks of single
// values. Further tests convert imported spectra to engine records and check peaks, annotation
// lines and nominal weights.
struct FileTally {
  int64_t items = 0;
  int64_t problems = 0;
  std::string firstProblem;
  int64_t peaks = 0;
  int64_t withStructure = 0;
  int64_t withPrecursor = 0;
  std::map<int, int64_t> fields;  // extra-field number -> items that have it
  // Items whose CAS number was read, or kept in the comment when it is not a valid one.
  int64_t names = 0, formulas = 0, exactMasses = 0, cas = 0, synonyms = 0, comments = 0, mw = 0;
  std::vector<ImportedSpectrum> samples;  // first items, kept for field checks
};

// Returns a value, so it cannot use ASSERT macros; a failed open is reported with EXPECT and
// yields an empty tally.
FileTally ReadAll(const std::filesystem::path& file) {
  FileTally t;
  std::string error;
  auto reader = SpectrumFileReader::Open(file, &error);
  EXPECT_TRUE(reader) << error;
  if (!reader) return t;
  ImportedSpectrum s;
  while (reader->Next(s)) {
    ++t.items;
    if (!s.problem.empty()) {
      // The postfix increment makes the test true for the first problem alone, so later ones are
      // counted without replacing its message.
      if (t.problems++ == 0) t.firstProblem = DescribeItem(file, s) + ": " + s.problem;
      // An item with a problem counts in `items` and `problems` and nowhere else, so the field
      // tallies match the file's lines only when `problems` is 0.
      continue;
    }
    t.peaks += static_cast<int64_t>(s.peaks.size());
    // The bool adds 0 or 1; the same idiom serves most tallies below.
    t.withStructure += s.structure.has_value();
    t.withPrecursor += s.precursorMz > 0;
    for (const auto& [n, v] : s.extraFields) ++t.fields[n];
    t.names += !s.name.empty();
    t.formulas += !s.formula.empty();
    t.exactMasses += s.exactMass > 0;
    t.cas += s.casNumber > 0 || s.comment.find("CAS#=") != std::string::npos;
    t.synonyms += static_cast<int64_t>(s.synonyms.size());
    t.comments += !s.comment.empty();
    t.mw += s.nominalMW > 0;
    // Items with a problem never get here, so samples[0] is the first good item. It has to be a
    // copy, since `s` is filled again by the next read.
    if (t.samples.size() < 3) t.samples.push_back(s);
  }
  // Next also returns false when reading fails, so without this check a file cut short could pass
  // for its end.
  EXPECT_FALSE(reader->readFailed());
  return t;
}

// Counts lines of a text file, plain or gzip-compressed, that start with a prefix (the
// file's own tally of a field).
int64_t CountLines(const std::filesystem::path& file, const std::string& prefix) {
  // zlib reads a file without a gzip header as it is, so one path serves both ei.msp and
  // msms.msp.gz.
  gzFile f = gzopen(file.c_str(), "rb");
  // No tally can be -1, so a file that does not open fails the comparison instead of matching a
  // count of 0.
  if (!f) return -1;
  int64_t n = 0;
  // A line longer than the buffer comes back in parts, each of which is compared with the prefix;
  // the count is exact for lines that fit.
  char buf[65536];
  while (gzgets(f, buf, sizeof buf))
    if (std::strncmp(buf, prefix.c_str(), prefix.size()) == 0) ++n;
  gzclose(f);
  return n;
}

TEST(MassbankImport, EiMspKeepsEveryRecordAndField) {
  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  const FileTally t = ReadAll(file);
  EXPECT_EQ(t.items, 12318);
  EXPECT_EQ(t.problems, 0) << t.firstProblem;
  EXPECT_EQ(t.names, CountLines(file, "Name: "));
  EXPECT_EQ(t.formulas, CountLines(file, "Formula: "));
  EXPECT_EQ(t.exactMasses, CountLines(file, "ExactMass: "));
  EXPECT_EQ(t.cas, CountLines(file, "CAS#: "));
  EXPECT_EQ(t.mw, CountLines(file, "MW: "));
  EXPECT_EQ(t.synonyms, CountLines(file, "Synon: "));
  // at() throws when no item had the field; operator[] is not available on a const map.
  EXPECT_EQ(t.fields.at(kFieldInchiKey), CountLines(file, "InChIKey: "));
  EXPECT_EQ(t.fields.at(6), CountLines(file, "Instrument_type: "));
  EXPECT_EQ(t.comments, 12318);
  // Peak lines: every line that starts with a digit is one pair in this file.
  int64_t peakLines = 0;
  // Ten passes over the file, one for each leading digit.
  for (char d = '0'; d <= '9'; ++d) peakLines += CountLines(file, std::string(1, d));
  EXPECT_EQ(t.peaks, peakLines);

  const ImportedSpectrum& first = t.samples.at(0);
  EXPECT_EQ(first.name, "1-NITROPYRENE");
  EXPECT_EQ(first.formula, "C16H9NO2");
  EXPECT_EQ(first.nominalMW, 247);
  EXPECT_DOUBLE_EQ(first.exactMass, 247.06333);
  ASSERT_EQ(first.peaks.size(), 75u);
  EXPECT_EQ(first.peaks[0].mz, 51);
  EXPECT_DOUBLE_EQ(first.peaks[0].abundance, 2.66);
  // The accession number and the licence stay in the comment.
  EXPECT_NE(first.comment.find("DB#=MSBNK-Fac_Eng_Univ_Tokyo-JP000001"), std::string::npos) << first.comment;
  EXPECT_NE(first.comment.find("License=\"CC BY-NC-SA\""), std::string::npos) << first.comment;
}

// Read as it ships, gzip-compressed.
TEST(MassbankImport, TandemMspKeepsEveryRecordAndField) {
  REQUIRE_MASSBANK_FILE(file, "msms.msp.gz");
  const FileTally t = ReadAll(file);
  EXPECT_EQ(t.items, 98141);
  EXPECT_EQ(t.problems, 0) << t.firstProblem;
  // Lines with "NA" carry the same key but no number, so they are taken off the count of
  // precursors to expect.
  EXPECT_EQ(t.withPrecursor, CountLines(file, "PrecursorMZ: ") - CountLines(file, "PrecursorMZ: NA"));
  EXPECT_EQ(t.fields.at(kFieldPrecursorType), CountLines(file, "Precursor_type: "));
  EXPECT_EQ(t.fields.at(kFieldIonMode), CountLines(file, "Ion_mode: "));
  EXPECT_EQ(t.fields.at(5), CountLines(file, "Collision_energy: "));
  EXPECT_EQ(t.fields.at(kFieldSpectrumType), CountLines(file, "Spectrum_type: "));
  EXPECT_EQ(t.synonyms, CountLines(file, "Synon: "));
  EXPECT_EQ(t.cas, CountLines(file, "CAS#: "));
  int64_t peakLines = 0;
  for (char d = '0'; d <= '9'; ++d) peakLines += CountLines(file, std::string(1, d));
  EXPECT_EQ(t.peaks, peakLines);

  const ImportedSpectrum& mellein = t.samples.at(0);
  EXPECT_EQ(mellein.name, "Mellein");
  ASSERT_EQ(mellein.synonyms.size(), 2u);
  EXPECT_DOUBLE_EQ(mellein.precursorMz, 179.0697);
  EXPECT_EQ(mellein.ionMode, 'P');
  EXPECT_EQ(mellein.charge, 1);
  EXPECT_EQ(mellein.casNumber, 17397852);
  ASSERT_EQ(mellein.peaks.size(), 5u);
  EXPECT_EQ(mellein.peaks[0].mzText, "133.0648");

  // Into the engine record: integer peaks, accurate m/z as annotation lines.
  OwnedEngineRecord owned;
  ImportedToEngineRecord(mellein, ImportOptions{}, owned.record);
  const auto& r = owned.record;
  EXPECT_EQ(V(r.peakCount), 5);
  // The engine record holds whole m/z values: 133.0648 becomes 133. The digits lost here survive
  // in the annotation lines.
  EXPECT_EQ(V(r.peakMz[0]), 133);
  EXPECT_EQ(V(r.peakAbundance[3]), 999);  // 161.0597 is the base peak
  const auto lines = RecordAnnotationLines(r);
  ASSERT_EQ(lines.size(), 5u);
  // An annotation line is the m/z text of the file, a tab and the abundance.
  EXPECT_EQ(lines[0], "133.0648\t227");
  EXPECT_NE(r.precursorMz, 0u);
}

// A record without a weight takes the nominal weight of its formula, so searches by weight
// find it; a weight the file gives is kept.
TEST(MassbankImport, WeightFromTheFormulaWhenTheFileGivesNone) {
  // `storedMw` is the sum of mass numbers when no weight is given: C2H5Br is 2*12 + 5 + 79 = 108,
  // and C6H5D is 72 + 5 + 2 = 79. For C11H14O2 the sum would be 178, but the given 181 stays. A
  // formula that cannot be read leaves 0.
  struct Case {
    const char* formula;
    int32_t givenMw;
    int32_t storedMw;
  } cases[] = {
      {"C11H16O2", 0, 180}, {"C6H6", 0, 78},         {"C2H5Br", 0, 108},   {"C3H9ClSi", 0, 108},
      {"CH4", 0, 16},       {"C11H14O2", 181, 181},  {"C6H5D", 0, 79},     {"CuSO4.5H2O", 0, 0},
      {"C6H6+", 0, 0},      {"C2Xx", 0, 0},           {"", 0, 0},           {"c6h6", 0, 0},
  };
  for (const Case& c : cases) {
    ImportedSpectrum s;
    s.name = "x";
    s.formula = c.formula;
    s.nominalMW = c.givenMw;
    // A new record for each case, so no weight can remain from the one before.
    OwnedEngineRecord owned;
    ImportedToEngineRecord(s, ImportOptions{}, owned.record);
    EXPECT_EQ(V(owned.record.nominalMW), c.storedMw) << c.formula;
  }

  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  std::string error;
  auto reader = SpectrumFileReader::Open(file, &error);
  ASSERT_TRUE(reader) << error;
  ImportedSpectrum s;
  int64_t withoutMw = 0, unknownWeight = 0, c11h16o2 = 0;
  while (reader->Next(s)) {
    if (!s.problem.empty()) continue;
    OwnedEngineRecord owned;
    ImportedToEngineRecord(s, ImportOptions{}, owned.record);
    if (s.nominalMW > 0) {
      EXPECT_EQ(V(owned.record.nominalMW), s.nominalMW) << s.name;
      continue;
    }
    ++withoutMw;
    // Counts records whose formula gave no weight; the total is checked after the loop.
    unknownWeight += V(owned.record.nominalMW) == 0;
    if (s.formula == "C11H16O2") {
      ++c11h16o2;
      EXPECT_EQ(V(owned.record.nominalMW), 180) << s.name;
    }
  }
  // Guards against an empty pass: if no record lacked a weight, the checks in the loop would have
  // tested nothing.
  EXPECT_GT(withoutMw, 500) << "ei.msp has records without an MW line";
  EXPECT_GT(c11h16o2, 0);
  EXPECT_EQ(unknownWeight, 0) << "every formula of ei.msp gives a weight";
}

TEST(MassbankImport, EiSdfImportsStructuresAndPeaks) {
  REQUIRE_MASSBANK_FILE(file, "ei.sdf");
  const FileTally t = ReadAll(file);
  // Each SD record ends with a "$$$$" line, so their count is the number of records.
  EXPECT_EQ(t.items, CountLines(file, "$$$$"));
  EXPECT_EQ(t.problems, 0) << t.firstProblem;
  EXPECT_EQ(t.withStructure, t.items);
  EXPECT_EQ(t.fields.at(kFieldInchiKey), CountLines(file, ">  <INCHIKEY>"));
  EXPECT_EQ(t.cas, CountLines(file, ">  <CAS>"));
  EXPECT_EQ(t.formulas, CountLines(file, ">  <FORMULA>"));

  const ImportedSpectrum& first = t.samples.at(0);
  EXPECT_EQ(first.name, "1-NITROPYRENE");
  EXPECT_EQ(first.peaks.size(), 75u);
  ASSERT_TRUE(first.structure);
  const StructureRecord& s = *first.structure;
  EXPECT_EQ(V(s.bondEndCount), 44);  // 22 bonds
  // As many points as bond ends: two for each of the 22 bonds.
  EXPECT_EQ(V(s.pointCount), 44);
  // Labels: O-, N+ and O; the carbons have none.
  ASSERT_EQ(V(s.labelCount), 3);
  // Labels sit in slots of six bytes, label i at offset 6 * i. Copying six bytes first bounds the
  // read even if a label fills its slot, and c_str() then ends the text at the first zero byte.
  EXPECT_STREQ(std::string(s.labelText, 6).c_str(), "O-");
  EXPECT_STREQ(std::string(s.labelText + 6, 6).c_str(), "N+");
  EXPECT_STREQ(std::string(s.labelText + 12, 6).c_str(), "O");
}

}  // namespace
}  // namespace formats
