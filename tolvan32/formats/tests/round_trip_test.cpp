// Export then import: what WRITE_MSP and WRITE_JCAMP append reads back to the same record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tolvan32/formats/tests/engine_calls.h"
#include "tolvan32/testing/gunzip.h"
#include "common/formats/tests/read_helpers.h"
#include "tolvan32/testing/record_compare.h"

namespace tolvan32 {
namespace {

using testing_support::V;

// Options that keep everything the file says: synonyms, accurate m/z as written.
void KeepEverything(EngineRequest& r) { r.option = (1 << 24) | (1 << 26); }

// An imported record kept for the comparison after the export: the record (17 kB) with its
// string list and annotation lines as RecordDifference reads them, the record's pointers
// aimed at them. Its owned buffers would take a quarter of a megabyte, mostly empty room for
// annotations, and thousands are kept at once.
class KeptRecord {
 public:
  explicit KeptRecord(const EngineSpectrumRecord& from) : record(from) {
    const std::vector<std::string> strings = formats::RecordStrings(from);
    for (const std::string& s : strings) stringList_.insert(stringList_.end(), s.c_str(), s.c_str() + s.size() + 1);
    const std::vector<std::string> lines = formats::RecordAnnotationLines(from);
    std::vector<size_t> starts;
    for (const std::string& line : lines) {
      starts.push_back(annotationText_.size());
      annotationText_.insert(annotationText_.end(), line.c_str(), line.c_str() + line.size() + 1);
    }
    for (const size_t start : starts) annotationLines_.push_back(annotationText_.data() + start);
    record.stringList = stringList_.data();
    record.stringListSize = static_cast<int32_t>(stringList_.size());
    record.stringListCount = static_cast<int32_t>(strings.size());
    record.annotationBuffer = annotationText_.data();
    record.annotationBufferSize = static_cast<int32_t>(annotationText_.size());
    record.annotationLines = annotationLines_.data();
    record.annotationLineCapacity = record.annotationLineCount = static_cast<int32_t>(lines.size());
  }
  KeptRecord(const KeptRecord&) = delete;
  KeptRecord& operator=(const KeptRecord&) = delete;

  EngineSpectrumRecord record;

 private:
  std::vector<char> stringList_, annotationText_;
  std::vector<char*> annotationLines_;
};

// Imports up to `limit` items of `source` through the engine, writes each to an MSP and a
// JCAMP-DX file one call at a time, imports both files and compares every record.
// Returns the MSP text written.
std::string RoundTrip(const std::filesystem::path& source, int limit, bool withStructures) {
  testing_support::TempDir dir;
  EngineSession engine;
  std::string listing;
  EXPECT_EQ(engine.Scan(source, dir / "scan.tmp", &listing), 0) << (engine.messages.empty() ? "" : engine.messages[0]);
  const int count = std::min<int32_t>(V(engine.request.itemCount), limit);
  std::deque<KeptRecord> originals;
  formats::OwnedEngineRecord rec;
  for (int i = 1; i <= count; ++i) {
    engine.Reset();
    KeepEverything(engine.request);
    if (engine.Read(source, i, rec) != 0) return ADD_FAILURE() << "item " << i, std::string();
    EXPECT_EQ(engine.Write(dir / "out.msp", rec.record, true), 0);
    EXPECT_EQ(engine.Write(dir / "out.jdx", rec.record, false), 0);
    originals.emplace_back(rec.record);
  }
  for (const char* name : {"out.msp", "out.jdx"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine.Scan(dir / name, dir / "scan.tmp", nullptr), 0) << (engine.messages.empty() ? "" : engine.messages[0]);
    EXPECT_EQ(V(engine.request.itemCount), count);
    formats::OwnedEngineRecord back;
    int differing = 0;
    for (int i = 1; i <= count; ++i) {
      engine.Reset();
      KeepEverything(engine.request);
      if (engine.Read(dir / name, i, back) != 0) {
        ADD_FAILURE() << "item " << i << " does not read back";
        break;
      }
      auto& original = originals[static_cast<size_t>(i - 1)].record;
      if (!withStructures) std::memset(&original.structure, 0, sizeof original.structure);
      // Neither format carries a structure.
      std::memset(&back.record.structure, 0, sizeof back.record.structure);
      StructureRecord kept = original.structure;
      std::memset(&original.structure, 0, sizeof original.structure);
      const std::string diff = RecordDifference(original, back.record);
      original.structure = kept;
      if (!diff.empty() && differing++ < 5) ADD_FAILURE() << "item " << i << ": " << diff;
    }
    EXPECT_EQ(differing, 0);
  }
  std::string written;
  std::FILE* f = std::fopen((dir / "out.msp").c_str(), "rb");
  char buf[4096];
  for (size_t n; f && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) written.append(buf, n);
  if (f) std::fclose(f);
  return written;
}

TEST(RoundTrip, EveryFieldOfTheDialectsSurvivesBothFormats) {
  testing_support::TempDir dir;
  testing_support::WriteTextFile(
      dir / "all.msp",
      "Name: Methane\nSynon: Marsh gas\nSynon: $:00in-source\nSynon: $:18odd field\nFormula: CH4\nMW: 16\n"
      "ExactMass: 16.0313\nCAS#: 74-82-8; KESP#: 61313\nRetention_index: SemiStdNP=1056/7/23 StdNP=1044/11/8\n"
      "Comments: \"SMILES=C\" lab=\"Main Street\"\nNum Peaks: 3\n12 37 \"C+\"; 13 107; 16 999 \"M+\"\n\n"
      "Name: Mellein\nPrecursorMZ: 179.0697\nPrecursor_type: [M+2H]2+\nIon_mode: P\nCollision_energy: 20 eV\n"
      "Contributor: Somebody, Somewhere\nNum Peaks: 4\n133.0648 21905.3\n133.1012 400\n161.0597 96508.4 \"loss of water\"\n"
      "179.0703 72563.9\n\n"
      "Name: Negative\nIon_mode: N\nRI: 1500\nNum Peaks: 2\n45.5 10\n89.02 999\n\n");
  const std::string msp = RoundTrip(dir / "all.msp", 1000, false);
  // The text itself: MSP keys, accurate m/z as written, abundances on the 999 scale, CR LF.
  for (const char* line : {"Name: Methane\r\n", "Synon: Marsh gas\r\n", "Spectrum_type: in-source\r\n",
                           "Synon: $:18odd field\r\n", "CAS#: 74-82-8\r\n", "KESP#: 61313\r\n", "ExactMass: 16.0313\r\n",
                           "12 37 \"C+\"\r\n", "PrecursorMZ: 179.0697\r\n", "Contributor: Somebody, Somewhere\r\n",
                           "133.0648 227\r\n133.1012 4\r\n161.0597 999 \"loss of water\"\r\n", "Ion_mode: N\r\n"})
    EXPECT_NE(msp.find(line), std::string::npos) << line << "\n" << msp;
}

TEST(RoundTrip, RecordsMadeByTheClientExportAsReadableFiles) {
  // A record as the client fills it: texts with line breaks, a trace abundance "Tr", an
  // annotation line whose m/z is not a number, a record with neither string list nor lines.
  formats::OwnedEngineRecord rec;
  std::strcpy(rec.record.name, "Two\nlines");
  rec.record.peakCount = 2;
  rec.record.peakMz[0] = 57;
  rec.record.peakAbundance[0] = 999;
  rec.record.peakMz[1] = 58;
  rec.record.peakAbundance[1] = 0;
  const char lines[] = "57\t999\tC4H9+\0" "58\tTr\0" "n/a\t5\0";
  std::memcpy(rec.record.annotationBuffer, lines, sizeof lines);
  rec.record.annotationLines[0] = rec.record.annotationBuffer;
  rec.record.annotationLines[1] = rec.record.annotationBuffer + 13;
  rec.record.annotationLines[2] = rec.record.annotationBuffer + 19;
  rec.record.annotationLineCount = 3;
  EngineSpectrumRecord bare;
  std::memset(&bare, 0, sizeof bare);
  std::strcpy(bare.name, "Bare");
  bare.peakCount = 1;
  bare.peakMz[0] = 18;
  bare.peakAbundance[0] = 999;

  testing_support::TempDir dir;
  EngineSession engine;
  for (const char* name : {"c.msp", "c.jdx"}) {
    SCOPED_TRACE(name);
    const bool msp = name[2] == 'm';
    ASSERT_EQ(engine.Write(dir / name, rec.record, msp), 0);
    ASSERT_EQ(engine.Write(dir / name, bare, msp), 0);
    const auto items = formats::ReadFile(dir / name);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].problem, "");
    EXPECT_EQ(items[0].name, "Two lines");
    ASSERT_EQ(items[0].peaks.size(), 2u);
    EXPECT_EQ(items[0].peaks[0].annotation, "C4H9+");
    EXPECT_EQ(items[0].peaks[1].abundance, 0);
    EXPECT_EQ(items[1].problem, "");
    EXPECT_EQ(items[1].peaks.size(), 1u);
  }
}

TEST(RoundTrip, ElectronIonisationSpectraFromMassbank) {
  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  RoundTrip(file, 3000, false);
}

TEST(RoundTrip, TandemSpectraFromMassbank) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  testing_support::TempDir dir;
  ASSERT_TRUE(testing_support::GunzipFile(gz, dir / "msms.msp"));
  RoundTrip(dir / "msms.msp", 3000, false);
}

}  // namespace
}  // namespace tolvan32
