// GetQualInd on made-up and real spectra, and CRC-32 against zlib.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/formats/spectrum_file_reader.h"
#include "corvash/corvash.h"
#include "platform/testing/test_support.h"

namespace {

struct Spectrum {
  std::vector<int32_t> mz, abundance;
};

int32_t Quality(const char16_t* formula, int32_t mw, const Spectrum& s, int32_t (&q)[kQualityRecordSize]) {
  return GetQualInd(formula, mw, static_cast<int32_t>(s.mz.size()), s.mz.data(), s.abundance.data(), q);
}

TEST(QualityIndex, TheHighestIndexIs777) {
  // N2 at 28 without a molecular-ion peak: every variable score is 100.
  const Spectrum s{{26, 27}, {9999, 500}};
  int32_t q[kQualityRecordSize] = {};
  EXPECT_EQ(Quality(u"N2", 28, s, q), 777);
  for (int field : {kQualityPeakCount, kQualityLowMass, kQualityIsotopeFit, kQualityLosses, kQualityAboveMolecularIon,
                    kQualityIntensePeaks})
    EXPECT_EQ(q[field], 100) << field;
  EXPECT_EQ(q[kQualityConstant1], 90);
  EXPECT_EQ(q[kQualityConstant2], 90);
  EXPECT_EQ(q[kQualityIndex], 777);
}

TEST(QualityIndex, ScoresThatDoNotApply) {
  int32_t q[kQualityRecordSize] = {};
  // Phosphorus has no isotope row: the cluster scores are not computed.
  const Spectrum phosphate{{47, 63, 79, 99}, {800, 2000, 9999, 3000}};
  EXPECT_GT(Quality(u"H3PO4", 98, phosphate, q), 0);
  for (int field : {kQualityIsotopeFit, kQualityLosses, kQualityAboveMolecularIon, kQualityIntensePeaks})
    EXPECT_EQ(q[field], 100) << field;
  // No peak at the molecular weight: nothing to fit.
  const Spectrum noIon{{39, 51, 77}, {3000, 2500, 9999}};
  Quality(u"C6H6", 78, noIon, q);
  EXPECT_EQ(q[kQualityIsotopeFit], 100);
  // A peak two units above the cluster of benzene is penalised.
  const Spectrum above{{51, 77, 78, 79, 80}, {2500, 3000, 9999, 660, 5000}};
  Quality(u"C6H6", 78, above, q);
  EXPECT_LT(q[kQualityAboveMolecularIon], 60);
}

TEST(QualityIndex, BadInputAnswersZero) {
  const Spectrum s{{50, 78}, {2000, 9999}};
  int32_t q[kQualityRecordSize] = {};
  const int32_t n = 2;
  EXPECT_EQ(GetQualInd(nullptr, 78, n, s.mz.data(), s.abundance.data(), q), 0);
  EXPECT_EQ(GetQualInd(u"C6H6", 0, n, s.mz.data(), s.abundance.data(), q), 0);
  EXPECT_EQ(GetQualInd(u"C6H6", 78, 0, s.mz.data(), s.abundance.data(), q), 0);
  EXPECT_EQ(GetQualInd(u"C6H6", 78, n, nullptr, s.abundance.data(), q), 0);
  EXPECT_EQ(GetQualInd(u"C6H6", 78, n, s.mz.data(), nullptr, q), 0);
  EXPECT_EQ(GetQualInd(u"C6H6", 78, n, s.mz.data(), s.abundance.data(), nullptr), 0);
  EXPECT_EQ(GetQualInd(u"123", 78, n, s.mz.data(), s.abundance.data(), q), 0);
  EXPECT_EQ(GetQualInd(u"HHeLiBeBCNOFNeNaMgAlSiPSClArKCa", 78, n, s.mz.data(), s.abundance.data(), q), 0);
  const Spectrum zeroMz{{0, 78}, {2000, 9999}}, tooHigh{{50, 78}, {2000, 10000}}, negative{{50, 78}, {-1, 9999}};
  for (const Spectrum* bad : {&zeroMz, &tooHigh, &negative})
    EXPECT_EQ(GetQualInd(u"C6H6", 78, n, bad->mz.data(), bad->abundance.data(), q), 0);
}

// Chlorobenzene's recorded spectrum against its own formula and against C7H12O, a formula of
// the same nominal mass without chlorine: the M+2 peak (a third of M) lies above C7H12O's
// cluster, and the loss of 35 to m/z 77 is a chlorine atom only for the right formula.
TEST(QualityIndex, RealSpectrumPrefersItsOwnFormula) {
  REQUIRE_MASSBANK_FILE(msp, "ei.msp");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(msp, &error);
  ASSERT_TRUE(reader) << error;
  formats::ImportedSpectrum s;
  Spectrum spectrum;
  while (reader->Next(s)) {
    if (s.name != "CHLOROBENZENE") continue;
    double top = 0;
    for (const auto& p : s.peaks) top = std::max(top, p.abundance);
    for (const auto& p : s.peaks) {
      const auto mz = static_cast<int32_t>(p.mz + 0.5);
      if (!spectrum.mz.empty() && spectrum.mz.back() == mz) continue;
      spectrum.mz.push_back(mz);
      spectrum.abundance.push_back(static_cast<int32_t>(p.abundance / top * 9999 + 0.5));
    }
    break;
  }
  ASSERT_FALSE(spectrum.mz.empty()) << "chlorobenzene is not in ei.msp";
  int32_t own[kQualityRecordSize] = {}, other[kQualityRecordSize] = {};
  const int32_t ownIndex = Quality(u"C6H5Cl", 112, spectrum, own);
  const int32_t otherIndex = Quality(u"C7H12O", 112, spectrum, other);
  EXPECT_GT(own[kQualityIsotopeFit], 80);
  EXPECT_EQ(own[kQualityAboveMolecularIon], 100);
  EXPECT_LT(other[kQualityAboveMolecularIon], 60);
  EXPECT_EQ(own[kQualityLosses], 100);
  EXPECT_LT(other[kQualityLosses], 70);
  EXPECT_GT(ownIndex, 2 * otherIndex);
}

TEST(Crc32, StandardCheckValueChainingAndZlib) {
  const unsigned char digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc32(0, digits, 9), 0xCBF43926ul);
  EXPECT_EQ(crc32(crc32(0, digits, 4), digits + 4, 5), 0xCBF43926ul);
  EXPECT_EQ(crc32(0, nullptr, 5), 0ul);
  EXPECT_EQ(crc32(0, digits, 0), 0ul);

  // zlib loaded by itself, so that its crc32 is not this library's.
  void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(zlib, nullptr) << dlerror();
  using ZlibCrc = unsigned long (*)(unsigned long, const unsigned char*, size_t);
  const auto zlibCrc = reinterpret_cast<ZlibCrc>(dlsym(zlib, "crc32_z"));
  ASSERT_NE(zlibCrc, nullptr);
  std::mt19937 random(7);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<unsigned char> data(1 + random() % 65535);
    for (unsigned char& b : data) b = static_cast<unsigned char>(random());
    const unsigned long start = random();
    EXPECT_EQ(crc32(start, data.data(), static_cast<unsigned int>(data.size())), zlibCrc(start, data.data(), data.size()))
        << data.size();
  }
  // Longer than the interface's calls, as zlib and PNG call it in a program that loads both.
  std::vector<unsigned char> large(1 << 20, 0xA5);
  EXPECT_EQ(crc32(0, large.data(), static_cast<unsigned int>(large.size())), zlibCrc(0, large.data(), large.size()));
  dlclose(zlib);
}

}  // namespace
