// The compound array Corvash hands Brenzik, built from an engine spectrum record.

#include <gtest/gtest.h>

#include <cstring>

#include "common/automation/automation_ids.h"
#include "common/packed_mass.h"
#include "corvash/compound_transfer.h"

namespace {

using automation::Value;

// A position past the end makes at() throw, so an array that came out too short fails the test
// instead of being read beyond its end.
const Value& At(const Value& array, int position) { return array.array->variants.at(static_cast<size_t>(position)); }

TEST(CompoundTransferArray, EveryPositionFromTheRecord) {
  EngineSpectrumRecord r{};
  r.idLow = 0x12345;  // only the low 16 bits count
  r.casNumber = 64175;
  r.registryNumber = 77;
  r.nominalMW = 70046;  // beyond 16 bits: sent whole
  std::strcpy(r.formula, "C2H6O");
  std::strcpy(r.text, "MassBank \xE9");
  r.peakCount = 2;
  r.peakMz[0] = 31;
  r.peakAbundance[0] = 999;
  r.peakMz[1] = 70000;
  r.peakAbundance[1] = 5;
  StructureRecord& s = r.structure;
  s.pointCount = 3;
  s.bondEndCount = 2;
  s.pointX[1] = 10;
  s.pointY[2] = -40000;  // does not fit 16 bits: the whole array goes as 32-bit integers
  s.bondType[0] = 0xFF;
  s.labelCount = 1;
  s.labelPoint[0] = 2;
  s.mode = 20;
  std::strcpy(s.labelText, "OH");
  std::vector<char> list(64, '\0');
  // The list is three strings, each ended by its own zero byte. It is copied by size because a
  // string copy would stop after "ethyl alcohol".
  const char entries[] = "ethyl alcohol\0$:03[M+H]+\0$:04 47.0491\tx\0";
  std::memcpy(list.data(), entries, sizeof entries);
  r.stringList = list.data();
  r.stringListSize = static_cast<int32_t>(list.size());
  r.stringListCount = 3;
  char line0[] = "46.0419\t100\tM+";
  char line1[] = "31.0178\t999";
  char* lines[] = {line0, line1};
  r.annotationLines = lines;
  r.annotationLineCount = 2;
  r.annotationLineCapacity = 2;
  r.charge = 1;
  r.exactMass = PackMass(46.0419);

  const Value v = corvash::BuildCompoundTransferArray(r, "Ethanol");
  ASSERT_EQ(v.type, automation::kVtArray | automation::kVtVariant);
  ASSERT_EQ(v.array->variants.size(), 7u);
  // The id's low half, 0x2345, fills both halves of the third number, giving 0x23452345; the
  // leading 1 of 0x12345 is dropped.
  EXPECT_EQ(At(v, 0).array->numbers, (std::vector<double>{64175, 77, static_cast<double>(static_cast<int32_t>(0x23452345u)), 70046, 0}));
  EXPECT_EQ(At(v, 1).array->texts, (std::vector<std::optional<std::string>>{"Ethanol", "C2H6O", "MassBank \xC3\xA9"}));
  EXPECT_EQ(At(v, 2).array->numbers, (std::vector<double>{31, 999, 70000, 5}));
  EXPECT_EQ(At(v, 3).array->elementType, automation::kVtI4);
  // The first five values include 3 points, 2 bond ends, 1 label and mode 20. The points follow as
  // x, y pairs: (0, 0), (10, 0), (0, -40000). Bond type 0xFF then arrives as the signed value -1,
  // and the final 2 is the point that carries the label.
  EXPECT_EQ(At(v, 3).array->numbers,
            (std::vector<double>{3, 2, 0, 1, 20, 0, 0, 10, 0, 0, -40000, -1, 0, 0, 2}));
  EXPECT_EQ(At(v, 4).text, "OH\r");
  // Each annotation line gives two texts, its first two tab-separated columns, so the "M+" of the
  // first line is not sent.
  EXPECT_EQ(At(v, 5).array->texts, (std::vector<std::optional<std::string>>{"46.0419", "100", "31.0178", "999"}));
  // The first two texts come from the list entries marked $:03 and $:04, without their marks. The
  // next two are the exact mass, unpacked to four decimals, and the charge.
  const auto& precursor = At(v, 6).array->texts;
  ASSERT_EQ(precursor.size(), 5u);
  EXPECT_EQ(precursor[0], "[M+H]+");
  EXPECT_EQ(precursor[1], " 47.0491") << "up to the tab";
  EXPECT_EQ(precursor[2], "46.0419");
  EXPECT_EQ(precursor[3], "1");
  EXPECT_EQ(precursor[4], std::nullopt) << "no precursor m/z packed";
}

TEST(CompoundTransferArray, ARecordWithoutPeaksOrStructureLeavesThosePositionsEmpty) {
  EngineSpectrumRecord r{};
  r.peakCount = -5;  // damaged counts are bounded
  r.structure.pointCount = 0;
  // Labels are counted here although there are no points; position 4 must still come out empty.
  r.structure.labelCount = 3;
  const Value v = corvash::BuildCompoundTransferArray(r, "");
  EXPECT_EQ(At(v, 1).array->texts, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, ""}))
      << "an empty name and formula go as null texts, the comment always";
  for (int p : {2, 3, 4}) EXPECT_EQ(At(v, p).type, automation::kVtEmpty) << p;
  for (int p : {5, 6}) EXPECT_EQ(At(v, p).type, automation::kVtNull) << p;

  r.structure.pointCount = 2;
  r.structure.labelCount = 0;
  const Value s = corvash::BuildCompoundTransferArray(r, "x");
  EXPECT_EQ(At(s, 3).array->elementType, automation::kVtI2) << "16 bits when every value fits";
  EXPECT_EQ(At(s, 4).type, automation::kVtEmpty);
}

}  // namespace
