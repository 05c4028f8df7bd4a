// Every record of the public spectra read through Brenzik's dispatch agrees with the
// shared reader's item: the same records, names, numbers and peaks (after Brenzik's
// scaling to 999, sorting and merging).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "brenzik/input/sd_formula.h"
#include "brenzik/input/spectrum_input.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"
#include "brenzik/testing/tandem_file.h"

namespace brenzik {
namespace {

struct Tally {
  int items = 0;
  int read = 0;
  int withStructure = 0;
  int withMoreThan800 = 0;
  int withMoreThan2000 = 0;
  int formulasRefused = 0;
  std::string refusedFormula;
  std::string firstMismatch;
};

void Mismatch(Tally& t, const formats::ImportedSpectrum& item, const std::string& what) {
  if (t.firstMismatch.empty()) t.firstMismatch = "line " + std::to_string(item.line) + ": " + what;
}

Tally Compare(const std::filesystem::path& file, int kind) {
  Tally t;
  std::string error;
  auto items = formats::SpectrumFileReader::Open(file, &error);
  EXPECT_TRUE(items) << error;
  if (!items) return t;
  auto record = std::make_unique<SpectrumReadRecord>();
  auto text = std::make_unique<SpectrumTextRecord>();
  auto structure = std::make_unique<StructureRecord>();
  const int kinds[3] = {kind, kRecordNone, kRecordNone};
  LineSource source;
  source.file = file;
  formats::ImportedSpectrum item;
  while (items->Next(item)) {
    ++t.items;
    // Brenzik's source walks the file itself: each read leaves it at the next record.
    if (source.offset != item.offset) Mismatch(t, item, "the source stands at " + std::to_string(source.offset));
    source.offset = item.offset;
    source.lineNumber = item.line;
    if (ReadRecordSequence(record.get(), structure.get(), kinds, &source) != 0) {
      Mismatch(t, item, "not read: " + source.problem);
      continue;
    }
    ++t.read;
    ToSpectrumTextRecord(text.get(), record.get());
    if (item.name.substr(0, 511) != text->name) Mismatch(t, item, "name " + std::string(text->name));
    std::string formula = item.formula.substr(0, 39);
    if (kind == kRecordSdWithStructure && !formula.empty()) {
      char hill[40] = {};
      formula = NormalizeSdFormula(hill, sizeof hill, item.formula.c_str()) > 0 ? hill : "";
      if (formula.empty()) {
        ++t.formulasRefused;
        t.refusedFormula = item.formula;
      }
    }
    if (formula != record->formula) Mismatch(t, item, "formula " + std::string(record->formula));
    if (item.casNumber != record->casNumber) Mismatch(t, item, "CAS number");
    if (item.registryNumber != record->registryNumber) Mismatch(t, item, "registry number");
    if (item.nominalMW != record->molecularWeight) Mismatch(t, item, "molecular weight");
    if (static_cast<int>(item.synonyms.size()) != record->synonymCount) Mismatch(t, item, "synonyms");
    // The peaks: positive ones, by m/z, equal m/z merged to the larger abundance.
    std::map<double, double> peaks;
    double largest = 0;
    for (const auto& p : item.peaks) {
      if (p.mz <= 0 || p.abundance <= 0) continue;
      peaks[p.mz] = std::max(peaks[p.mz], p.abundance);
      largest = std::max(largest, p.abundance);
    }
    if (peaks.size() > kReadRecordMaxPeaks) {
      // Brenzik keeps the 2000 most abundant (among equal ones the higher m/z).
      std::vector<std::pair<double, double>> byAbundance;
      for (const auto& [mz, abundance] : peaks) byAbundance.emplace_back(abundance, mz);
      std::sort(byAbundance.begin(), byAbundance.end());
      for (size_t k = 0; k + kReadRecordMaxPeaks < byAbundance.size(); ++k) peaks.erase(byAbundance[k].second);
      ++t.withMoreThan2000;
    }
    if (peaks.size() != record->peakCount) {
      Mismatch(t, item, std::to_string(record->peakCount) + " peaks, not " + std::to_string(peaks.size()));
      continue;
    }
    size_t i = 0;
    for (const auto& [mz, abundance] : peaks) {
      if (record->mz[i] != mz || std::fabs(record->abundance[i] - abundance * 999 / largest) > 1e-9) {
        Mismatch(t, item, "peak " + std::to_string(i));
        break;
      }
      ++i;
    }
    if (text->peakCount != static_cast<int>(std::min<size_t>(peaks.size(), 800))) Mismatch(t, item, "text peaks");
    if (peaks.size() > 800) ++t.withMoreThan800;
    if (item.structure) {
      ++t.withStructure;
      // Brenzik draws the record by its own rules (bonds sorted, its labels, its scale): the
      // same bonds and atoms, not the same bytes.
      if (item.structure->bondEndCount != structure->bondEndCount || item.structure->pointCount != structure->pointCount)
        Mismatch(t, item, "structure");
    } else if (structure->pointCount != 0) {
      Mismatch(t, item, "a structure the reader did not give");
    }
  }
  return t;
}

TEST(MassbankCompare, ElectronIonisationMsp) {
  REQUIRE_MASSBANK_FILE(file, "ei.msp");
  const Tally t = Compare(file, kRecordSpectrumText);
  EXPECT_EQ(t.items, 12318);
  EXPECT_EQ(t.read, t.items);
  EXPECT_EQ(t.firstMismatch, "");
}

TEST(MassbankCompare, ElectronIonisationSd) {
  REQUIRE_MASSBANK_FILE(file, "ei.sdf");
  const Tally t = Compare(file, kRecordSdWithStructure);
  std::ifstream in(file);
  int records = 0;
  for (std::string line; std::getline(in, line);) records += line.rfind("$$$$", 0) == 0;
  EXPECT_EQ(t.items, records);
  EXPECT_EQ(t.read, t.items);
  EXPECT_EQ(t.withStructure, t.items);
  // Square brackets are no formula characters: the one ion written with them is refused.
  EXPECT_EQ(t.formulasRefused, 1);
  EXPECT_EQ(t.refusedFormula, "[C29H35N2]+");  // every record of the file has a drawing
  EXPECT_EQ(t.firstMismatch, "");
}

TEST(MassbankCompare, TandemMsp) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  const auto file = UnpackedTandemFile();
  ASSERT_TRUE(file);
  const Tally t = Compare(*file, kRecordSpectrumText);
  EXPECT_EQ(t.items, 98141);
  EXPECT_EQ(t.read, t.items);
  EXPECT_GT(t.withMoreThan2000, 0);  // the cap is exercised
  EXPECT_EQ(t.firstMismatch, "");
}

}  // namespace
}  // namespace brenzik
