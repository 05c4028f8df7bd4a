// The standard group table and the u-vectors counted with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "platform/testing/test_support.h"
#include "common/formats/spectrum_file_reader.h"
#include "yarbel/tests/drawings.h"
#include "yarbel/tests/group_checksum.h"
#include "yarbel/uvector.h"

using yarbel_test::Bond;
using yarbel_test::CarbonRing;
using yarbel_test::Draw;

namespace {

// Perceives the record with types, forms the standard u-vector and turns its two parallel lists
// into a map from group to count. It uses EXPECT because the ASSERT macros work only in functions
// that return void.
std::map<int, int> GroupsOf(const StructureRecord& record) {
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  EXPECT_EQ(yarbel::PerceiveRecord(&record, yarbel::kWithTypes, m.get()), 1);
  yarbel::UVectorRecord u;
  EXPECT_EQ(yarbel::FormUVector(*m, 0, u), 1);
  std::map<int, int> groups;
  for (size_t i = 0; i < u.indexes.size(); ++i) groups[u.indexes[i]] = u.counts[i];
  return groups;
}

TEST(GroupTable, RowsAndNamesAreTheExtractedOnes) {
  // Row count and the FNV-1a checksum of the names (each followed by a newline) as
  // scripts/extract_standard_groups.py reports them for the table's description.
  int rows = 0;
  for (const yarbel::StandardGroup& g : yarbel::kStandardGroups) {
    ASSERT_NE(g.name, nullptr);
    // Below 30 leaves room for the closing zero byte within kGroupNameSlot.
    ASSERT_LT(std::string(g.name).size(), 30u) << rows;
    ++rows;
  }
  EXPECT_EQ(rows, 310);
  EXPECT_EQ(yarbel_test::GroupNamesChecksum(yarbel::kStandardGroups, rows), 0xA8B15C40u);
  EXPECT_STREQ(yarbel::kStandardGroups[140].name, "-CH3");
  EXPECT_STREQ(yarbel::kStandardGroups[198].name, "1-OH");
  // Class 1 is what AttachmentClass gives a hydroxyl on a plain carbon with two or three
  // hydrogens.
  EXPECT_EQ(yarbel::kStandardGroups[198].atoms[0].attachment, 1);
  EXPECT_EQ(yarbel::kStandardGroups[32].atoms[1].ring, 7);  // "-CO-N*7<": ring value on the nitrogen only
  EXPECT_EQ(yarbel::kStandardGroups[32].atoms[0].ring, 0);
}

TEST(UVectors, ExamplesOfTheTypicalGroups) {
  // The expected map must be complete: a group that is counted but not listed fails the case as
  // well.
  struct Case {
    const char* what;
    StructureRecord record;
    std::map<int, int> groups;
  };
  // 127 bonds join 128 carbons, so two ends are -CH3 and 126 atoms are >CH2.
  std::vector<Bond> longChain;
  for (int i = 0; i < 127; ++i) longChain.push_back({i, i + 1, 1});
  // Row order explains several results. In acetic acid row 13 is tried before row 198, so the
  // hydroxyl is already used when 1-OH comes up. In cyclooctane the ring size 8 is read as 0, so
  // its carbons fall into row 141 like those of an open chain. In germane no row takes the
  // germanium, and the methyl is counted all the same.
  const Case cases[] = {
      {"methanol", Draw({"", "OH"}, {{0, 1, 1}}), {{140, 1}, {198, 1}}},
      {"acetic acid: -CO-OH takes the hydroxyl", Draw({"", "", "O", "OH"}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}}),
       {{13, 1}, {140, 1}}},
      {"cyclooctane: ring value 8 counts as 0", CarbonRing(8), {{141, 8}}},
      {"cyclohexane", CarbonRing(6), {{145, 6}}},
      {"naphthalene",
       Draw(std::vector<std::string>(10), {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 0, 4}, {4, 6, 4},
                                           {6, 7, 4}, {7, 8, 4}, {8, 9, 4}, {9, 5, 4}}),
       {{173, 8}, {175, 2}}},
      {"azulene: Cb and Cf count nothing",
       Draw(std::vector<std::string>(10), {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 0, 4}, {3, 5, 4}, {5, 6, 4},
                                           {6, 7, 4}, {7, 8, 4}, {8, 9, 4}, {9, 4, 4}}),
       {}},
      {"chlorobenzene: p-Cl", Draw({"Cl", "", "", "", "", "", ""}, {{0, 1, 1}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4},
                                                                    {4, 5, 4}, {5, 6, 4}, {6, 1, 4}}),
       {{192, 1}, {174, 1}, {173, 5}}},
      {"2-chloropropane: secondary", Draw({"Cl", "", "", ""}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}}),
       {{190, 1}, {148, 1}, {140, 2}}},
      {"acetone", Draw({"", "", "O", ""}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}}), {{118, 1}, {140, 2}}},
      {"ethyl acetate", Draw({"", "", "O", "O", "", ""}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 1}, {3, 4, 1}, {4, 5, 1}}),
       {{14, 1}, {140, 2}, {141, 1}}},
      {"germane: a code no row names", Draw({"", "Ge"}, {{0, 1, 1}}), {{140, 1}}},
      {"a chain of 128 carbons, the longest a record holds", Draw(std::vector<std::string>(128), longChain),
       {{140, 2}, {141, 126}}},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupsOf(c.record), c.groups) << c.what;
}

TEST(UVectors, EveryMassBankStructurePerceivedGetsOne) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  ASSERT_TRUE(reader) << error;
  // One molecule object serves the whole file. The perception with types comes second in each
  // round, because FormUVector below reads what that call left in it.
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  formats::ImportedSpectrum s;
  int structures = 0, perceived = 0, typed = 0, nonEmpty = 0, extendedWithRdb = 0;
  std::map<int, int> refusals;
  while (reader->Next(s)) {
    // Spectra without a drawing are passed over and do not enter the count of structures.
    if (!s.structure) continue;
    ++structures;
    if (yarbel::PerceiveRecord(&*s.structure, yarbel::kWithRings, m.get()) == 1) ++perceived;
    const int result = yarbel::PerceiveRecord(&*s.structure, yarbel::kWithTypes, m.get());
    if (result != 1) {
      ++refusals[result];
      continue;
    }
    ++typed;
    yarbel::UVectorRecord u;
    ASSERT_EQ(yarbel::FormUVector(*m, 0, u), 1);
    if (!u.indexes.empty()) ++nonEmpty;
    // Strictly ascending also means that no group is listed twice.
    for (size_t i = 1; i < u.indexes.size(); ++i) ASSERT_LT(u.indexes[i - 1], u.indexes[i]);
    // The extended set over the same molecule: every structure counts "nocycle" at least.
    yarbel::UVectorRecord extended;
    ASSERT_EQ(yarbel::FormUVector(*m, 1, extended), 1);
    ASSERT_FALSE(extended.indexes.empty());
    for (size_t i = 1; i < extended.indexes.size(); ++i) ASSERT_LT(extended.indexes[i - 1], extended.indexes[i]);
    // The extended set has 525 groups, so 524 is the highest index.
    ASSERT_LT(extended.indexes.back(), 525);
    // any_of gives one true or false per molecule, so a molecule adds at most 1 however many of
    // the groups 507 to 517 it has.
    extendedWithRdb += std::any_of(extended.indexes.begin(), extended.indexes.end(),
                                   [](uint16_t g) { return g >= 507 && g <= 517; });
  }
  // Formulas with other elements (or too long for the molecule's formula text) have no
  // ring-plus-double-bond value; most have one.
  EXPECT_GT(extendedWithRdb, typed * 9 / 10);
  EXPECT_EQ(structures, 11710);
  // Typing fails on nothing that perception takes; charged labels (-10), two-part
  // drawings (-11) and methane (no bond) are refused before (bench/history/chemistry-and-structures.md).
  EXPECT_EQ(typed, perceived);
  EXPECT_EQ(typed, 11372);
  // Reading a code that never occurred inserts it with 0, so this holds when -14 was not returned
  // at all.
  EXPECT_EQ(refusals[-14], 0);
  // Allows at most 19 typed structures with an empty vector, such as azulene, whose atoms match no
  // row.
  EXPECT_GT(nonEmpty, typed - 20);
}

}  // namespace
