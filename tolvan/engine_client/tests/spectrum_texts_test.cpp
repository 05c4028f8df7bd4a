// The texts of one spectrum (tandem summary, InChIKey, precursor and exact mass, peak pairs,
// RI lines, comment fields) and the subtraction spectrum: the cases that pin each rule, then
// the public EI and tandem records as the engine hands them to the client, checked against
// the lines of the MSP files read here on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/packed_mass.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum_extra_fields.h"
#include "tolvan/engine_client/spectrum_info_texts.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_subtraction.h"
#include "tolvan/testing/msp_test_reader.h"
#include "tolvan32/testing/gunzip.h"

namespace tolvan {
namespace {

SpectrumRef WithFields(std::vector<std::string> extraFields) {
  Spectrum s;
  s.ExtraFields = std::move(extraFields);
  return NewSpectrumCopy(s);
}

TEST(SpectrumTexts, TandemSummaryFromTheExtraFields) {
  const struct {
    std::vector<std::string> fields;
    const char* summary;
  } cases[] = {
      {{"$:00MS2", "$:04445.12", "$:05NCE=35"}, "MS2; P 445.12; CE 35"},
      // A first-stage spectrum shows its in-source voltage, never a collision energy.
      {{"$:00ms1", "$:05NCE=35", "$:16in-source 20V"}, "ms1; CV 20V"},
      {{"$:00MS2", "$:16in-source 20V"}, "MS2"},
      // A later field of the same number wins; an energy without digits stays as it is.
      {{"$:00MS2", "$:04100", "$:04200.5", "$:05high"}, "MS2; P 200.5; CE high"},
      {{"$:28RYYVLZVUVIJVGH-UHFFFAOYSA-N", "$:00"}, ""},  // "$:00" alone is no field
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetMsmsSummary(WithFields(c.fields)), c.summary) << c.summary;
  EXPECT_EQ(GetInChIKey(WithFields({"$:00MS2", "$:28RYYVLZVUVIJVGH-UHFFFAOYSA-N"})), "RYYVLZVUVIJVGH-UHFFFAOYSA-N");
  EXPECT_EQ(GetInChIKey(WithFields({"$:00MS2"})), "");
}

TEST(SpectrumTexts, PrecursorExactMassAndPeakPairs) {
  const struct {
    uint32_t packed;
    const char* text;
  } precursors[] = {
      {44512, "445.12"},            // the hundredths form
      {PackMass(179.0697), "179.0697"},
      {0, ""},
      {80, ""},                     // 0.80 in hundredths: unset
      {0x3C000001, ""},             // below 1 in the packed form: unset
  };
  for (const auto& c : precursors) {
    Spectrum s;
    s.PrecursorMz = c.packed;
    EXPECT_EQ(FormatPrecursorMz(NewSpectrumCopy(s)), c.text) << c.packed;
  }
  Spectrum s;
  s.Peaks = {{50, 0}, {51, 999}};
  s.ExactMass = PackMass(194.080376);
  const SpectrumRef ref = NewSpectrumCopy(s);
  EXPECT_EQ(FormatPeakPairs(ref), "50:0,51:999");
  EXPECT_EQ(FormatExactMass(ref), "194.080376");
  s.ExactMass = 0xFFFFFFFF;
  EXPECT_EQ(FormatExactMass(NewSpectrumCopy(s)), "");
}

TEST(SpectrumTexts, RetentionIndexLines) {
  const struct {
    SpectrumRiValue value;
    const char* text;
  } cases[] = {
      {{'N', 1500, 7, 4}, "Standard non-polar:     \t1500\u00b17 (4)"},
      {{'N', 1500, 7, 1}, "Standard non-polar:     \t1500\u00b1N/A (1)"},
      {{'S', 1500, 7, 4}, "Definition:        \t1500"},
      {{'X', 900, 0, 0}, "900\u00b1N/A (0)"},
  };
  Spectrum s;
  std::vector<std::string> expected = {"kept"};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatRiValueText(c.value), c.text);
    s.RiValues.push_back(c.value);
    expected.push_back(c.text);
  }
  std::vector<std::string> lines = {"kept"};  // lines are appended
  GetRiTextLines(NewSpectrumCopy(s), lines);
  EXPECT_EQ(lines, expected);
}

TEST(SpectrumTexts, CommentFields) {
  Spectrum s;
  s.Comment = "SCAN=12 FOO=\"a b\" rest";
  const SpectrumRef ref = NewSpectrumCopy(s);
  std::vector<std::string> names, values;
  std::string rest;
  ASSERT_TRUE(ExtractCommentFields(ref, {"FOO SCAN"}, names, values, rest));
  EXPECT_EQ(names, (std::vector<std::string>{"FOO", "SCAN", ""}));
  EXPECT_EQ(values, (std::vector<std::string>{"a b", "12", ""}));
  EXPECT_EQ(rest, "rest");
  EXPECT_EQ(CommentFieldsText(ref, {"FOO", "MISSING SCAN"}), "FOO:a b SCAN:12 ");
  s.Comment = "XSCAN=12 OPEN=\"no end";
  EXPECT_EQ(CommentFieldsText(NewSpectrumCopy(s), {"SCAN OPEN"}), "");
}

using Peaks = std::vector<SpectrumPeak>;
using Pairs = std::vector<std::pair<int32_t, int32_t>>;
Pairs PairsOf(const Peaks& peaks) {
  Pairs out;
  for (const SpectrumPeak& p : peaks) out.emplace_back(p.mz, p.abundance);
  return out;
}

TEST(SpectrumSubtraction, ScaledDifferenceOfTwoPeakLists) {
  const struct {
    Peaks a, b;
    Peaks out;
    double scale;
  } cases[] = {
      {{{41, 500}, {43, 999}, {57, 100}}, {{43, 999}, {57, 50}}, {{41, 998}, {57, 99}}, 1.996},
      // B's base peak is not in A: A unchanged.
      {{{41, 500}, {43, 999}}, {{44, 999}, {43, 10}}, {{41, 500}, {43, 999}}, 1.0},
      {{{41, 500}}, {}, {{41, 500}}, 1.0},
      // Equal largest abundances in B: the last is the base peak (57, where A has 200: r = 200/999),
      // so 200 goes from 43; then 799 becomes 998.
      {{{43, 999}, {57, 200}, {60, 50}}, {{43, 999}, {57, 999}}, {{43, 998}, {60, 62}}, 998.0 / 799},
      // Everything taken away.
      {{{43, 999}, {57, 500}}, {{43, 999}, {57, 500}}, {}, 1.0},
      // A zero peak at B's base peak: r = 0, A unchanged.
      {{{43, 0}, {57, 500}}, {{43, 999}}, {{43, 0}, {57, 500}}, 1.0},
  };
  for (const auto& c : cases) {
    Peaks out;
    EXPECT_DOUBLE_EQ(SubtractPeaks(out, c.a, c.b), c.scale);
    EXPECT_EQ(PairsOf(out), PairsOf(c.out));
  }

  Spectrum a, b;
  a.Name = "toluene";
  a.Peaks = {{91, 999}, {92, 600}};
  b.Name = "benzene";
  b.Peaks = {{90, 999}, {91, 300}};  // moved by +1 it takes all of A's 91 and 300 of its 92
  double scale = 0;
  const SpectrumRef d = MakeSubtractionSpectrum(scale, NewSpectrumCopy(a), NewSpectrumCopy(b), 1);
  EXPECT_EQ(d->Name, "Subtraction: [toluene] - [benzene]");
  EXPECT_EQ(PairsOf(d->Peaks), (Pairs{{92, 998}}));
  EXPECT_DOUBLE_EQ(scale, 998.0 / 300);
  EXPECT_EQ(d.UseCount(), 1);
}

// The header lines of each record of an MSP file by the line its "Name:" stands on.
std::map<int64_t, std::map<std::string, std::string>> MspHeaders(const std::filesystem::path& file, size_t limit) {
  std::map<int64_t, std::map<std::string, std::string>> records;
  std::ifstream in(file, std::ios::binary);
  int64_t lineNumber = 0, current = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    if (key == "Name") {
      if (records.size() == limit) break;
      current = lineNumber;
    }
    records[current].emplace(key, line.substr(colon + 2));
  }
  return records;
}

// The energy as the summary shows it: from its first digit or point on.
std::string Energy(const std::string& v) {
  const size_t at = v.find_first_of(".0123456789");
  return at == std::string::npos ? v : v.substr(at);
}

TEST(SpectrumTextsOnMassbank, TandemRecords) {
  REQUIRE_MASSBANK_FILE(gz, "msms.msp.gz");
  testing_support::TempDir dir;
  const auto msp = dir / "msms.msp";
  ASSERT_TRUE(testing_support::GunzipFile(gz, msp));
  constexpr size_t kRecords = 4000;
  const auto headers = MspHeaders(msp, kRecords);
  size_t withEnergy = 0, withPrecursor = 0;
  const size_t n = ForEachImportedSpectrum(msp, kRecords, [&](int64_t line, const SpectrumRef& s) {
    SCOPED_TRACE("msms.msp line " + std::to_string(line));
    const auto& h = headers.at(line);
    auto field = [&](const char* key) { return h.count(key) ? h.at(key) : std::string(); };
    std::string summary = field("Spectrum_type");
    if (!field("PrecursorMZ").empty()) summary += "; P " + field("PrecursorMZ");
    if (!field("Collision_energy").empty()) {
      summary += "; CE " + Energy(field("Collision_energy"));
      ++withEnergy;
    }
    EXPECT_EQ(GetMsmsSummary(s), summary);
    EXPECT_EQ(GetInChIKey(s), field("InChIKey"));
    // A precursor the file gives as a number ("NA" is none).
    const std::string precursor = FormatPrecursorMz(s), given = field("PrecursorMZ");
    char* end = nullptr;
    const double value = std::strtod(given.c_str(), &end);
    if (!given.empty() && *end == '\0' && value > 1) {
      ++withPrecursor;
      ASSERT_FALSE(precursor.empty());
      EXPECT_NEAR(std::stod(precursor), value, 5e-5);
    } else {
      EXPECT_EQ(precursor, "");
    }
    // One pair per peak text.
    const std::string pairs = FormatPeakPairs(s);
    EXPECT_EQ(static_cast<size_t>(std::count(pairs.begin(), pairs.end(), ',')) + 1, GetPeakTexts(s).size());
  });
  EXPECT_EQ(n, kRecords);
  EXPECT_GT(withEnergy, kRecords / 2);
  EXPECT_GT(withPrecursor, kRecords / 2);
}

TEST(SpectrumTextsOnMassbank, EiRecords) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  const auto headers = MspHeaders(msp, SIZE_MAX);
  std::vector<SpectrumRef> spectra;
  size_t withSmiles = 0;
  ForEachImportedSpectrum(msp, SIZE_MAX, [&](int64_t line, const SpectrumRef& s) {
    SCOPED_TRACE("ei.msp line " + std::to_string(line));
    const auto& h = headers.at(line);
    EXPECT_EQ(GetInChIKey(s), h.count("InChIKey") ? h.at("InChIKey") : "");
    EXPECT_EQ(FormatPrecursorMz(s), "");
    EXPECT_EQ(GetMsmsSummary(s), "");
    // The SMILES and licence of the comment, as the Comments line writes them.
    const std::string comments = h.count("Comments") ? h.at("Comments") : "";
    const size_t smilesAt = comments.find("SMILES="), licenseAt = comments.find("License=\"");
    if (smilesAt == 0 && licenseAt != std::string::npos) {
      ++withSmiles;
      const std::string smiles = comments.substr(7, comments.find(' ', 7) - 7);
      const std::string license = comments.substr(licenseAt + 9, comments.find('"', licenseAt + 9) - licenseAt - 9);
      EXPECT_EQ(CommentFieldsText(s, {"SMILES License"}), "SMILES:" + smiles + " License:" + license + " ");
    }
    spectra.push_back(s);
  });
  ASSERT_GT(spectra.size(), 10000u);
  EXPECT_GT(withSmiles, spectra.size() / 2);

  // Each spectrum less its neighbour: only A's m/z stay, the largest at 998; less itself, nothing.
  for (size_t i = 0; i + 1 < spectra.size(); ++i) {
    const SpectrumRef& a = spectra[i];
    double scale = 0;
    const SpectrumRef self = MakeSubtractionSpectrum(scale, a, a, 0);
    EXPECT_TRUE(self->Peaks.empty());
    const SpectrumRef d = MakeSubtractionSpectrum(scale, a, spectra[i + 1], 0);
    if (d->Peaks.empty()) continue;
    int32_t top = 0;
    for (const SpectrumPeak& p : d->Peaks) {
      top = std::max(top, p.abundance);
      ASSERT_TRUE(std::any_of(a->Peaks.begin(), a->Peaks.end(), [&](const SpectrumPeak& q) { return q.mz == p.mz; }));
    }
    if (top > 0 && scale != 1.0) {
      EXPECT_EQ(top, 998) << i;
    }
  }
}

}  // namespace
}  // namespace tolvan
