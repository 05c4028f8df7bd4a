// The extended structural groups: the extracted name table, the rule base on drawn
// molecules and on MassBank structures whose groups are stated by hand, and the exports
// with a set flag other than 0.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brenzik/chem/structure_rings.h"
#include "common/formats/spectrum_file_reader.h"
#include "platform/testing/test_support.h"
#include "yarbel/extended_groups.h"
#include "yarbel/tests/drawings.h"
#include "yarbel/tests/group_checksum.h"
#include "yarbel/tests/library.h"
#include "yarbel/uvector.h"

using yarbel_test::Draw;
using yarbel_test::Lib;

namespace {

using Groups = std::map<std::string, int>;

// The extended groups of a typed molecule by name, and the ring-plus-double-bond value.
Groups Count(const yarbel::PerceivedMolecule& m, int* rdb = nullptr) {
  int32_t counters[yarbel::kExtendedGroupCount];
  const int value = yarbel::MatchExtendedGroups(m, counters);
  if (rdb) *rdb = value;
  Groups g;
  for (int code = 0; code < yarbel::kExtendedGroupCount; ++code)
    if (counters[code] != 0) g[yarbel::kExtendedGroupNames[code]] = counters[code];
  return g;
}

std::unique_ptr<yarbel::PerceivedMolecule> Typed(const StructureRecord& record) {
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  EXPECT_EQ(yarbel::PerceiveRecord(&record, yarbel::kWithTypes, m.get()), 1);
  return m;
}

Groups Count(const StructureRecord& record, int* rdb = nullptr) { return Count(*Typed(record), rdb); }

// Only the named groups of `all`, so that a case states what it is about.
Groups Only(const Groups& all, const std::vector<std::string>& names) {
  Groups g;
  for (const std::string& n : names)
    if (auto it = all.find(n); it != all.end()) g[n] = it->second;
  return g;
}

std::vector<yarbel_test::Bond> ChainBonds(int atoms) {
  std::vector<yarbel_test::Bond> bonds;
  for (int i = 0; i + 1 < atoms; ++i) bonds.push_back({i, i + 1, 1});
  return bonds;
}

TEST(ExtendedGroupTable, NamesAreTheExtractedOnes) {
  // Count and FNV-1a checksum of the names as scripts/extract_extended_groups.py reports them.
  EXPECT_EQ(yarbel_test::NamesChecksum(yarbel::kExtendedGroupNames, yarbel::kExtendedGroupCount), 0x7F85BAEAu);
  EXPECT_STREQ(yarbel::kExtendedGroupNames[0], "OH");
  EXPECT_STREQ(yarbel::kExtendedGroupNames[524], "C6H4(N)OCH3");
  static_assert(yarbel::ExtendedGroup("RDB0") == 507 && yarbel::ExtendedGroup("ONS-self") == 272);
  for (const char* name : yarbel::kExtendedGroupNames) EXPECT_LE(std::string(name).size(), 13u) << name;
}

TEST(ExtendedGroups, EthanolBenzeneAndChains) {
  int rdb = 0;
  const Groups ethanol = Count(Draw({"", "", "OH"}, ChainBonds(3)), &rdb);
  EXPECT_EQ(ethanol, (Groups{{"OH", 1},     {"ROH", 1},  {"CH3", 1},        {"pOH", 1},   {"CH2", 1},
                             {"CCH3", 1},   {"C2H5/CH2CH2", 1}, {"nobr", 1}, {"nocycle", 1}, {"C-O", 1},
                             {"NoAr", 1},   {"sat", 1},  {"O1", 1},         {"OCH2CH3", 1}, {"C2alk", 1},
                             {"BNO+", 1},   {"AsSeBNO+", 1}, {"RDB0", 1},    {"CH2/CH3", 2}, {"O", 1}}));
  EXPECT_EQ(rdb, 0);

  const Groups benzene = Count(Draw(std::vector<std::string>(6), {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 4, 4},
                                                                   {4, 5, 4}, {5, 0, 4}}),
                               &rdb);
  EXPECT_EQ(benzene, (Groups{{"AR", 6}, {"nobr", 1}, {"nocycle", 1}, {"HC", 1}, {"HCUNS", 1}, {"Ph-all", 1},
                             {"RDB4", 1}}));
  EXPECT_EQ(rdb, 4);

  // The walk from each methyl end counts the four carbons of degree 2.
  const Groups hexane = Count(Draw(std::vector<std::string>(6), ChainBonds(6)));
  EXPECT_EQ(Only(hexane, {"C5alk", "C5+-alkyl", "C11+alk", "HC", "HCSAT", "sat", "nobr", "RDB0"}),
            (Groups{{"C5alk", 2}, {"C5+-alkyl", 2}, {"HC", 1}, {"HCSAT", 1}, {"sat", 1}, {"nobr", 1}, {"RDB0", 1}}));
  const Groups dodecane = Count(Draw(std::vector<std::string>(12), ChainBonds(12)));
  EXPECT_EQ(Only(dodecane, {"C5+-alkyl", "C11+alk", "C10alk"}), (Groups{{"C5+-alkyl", 2}, {"C11+alk", 2}}));

  // 2-butene: the double bond is counted from both of its carbons; k = 2 / 2.
  const Groups butene = Count(Draw(std::vector<std::string>(4), {{0, 1, 1}, {1, 2, 2}, {2, 3, 1}}));
  EXPECT_EQ(Only(butene, {"-C=C-", "C=C_any", "C=C", "1C=#C", "2C=#C", "sat", "C=C<_nr", "HCUNS"}),
            (Groups{{"-C=C-", 2}, {"C=C_any", 2}, {"C=C", 2}, {"1C=#C", 1}, {"HCUNS", 1}}));
}

TEST(ExtendedGroups, FormulaValueAndWholeMoleculeRules) {
  // A formula with an odd value (a radical such as CH3) counts no RDB group and gives -1;
  // so does an element outside those the value is defined for.
  auto m = Typed(Draw({"", "OH"}, ChainBonds(2)));
  for (const char* formula : {"H3C", "H3CNa"}) {
    std::snprintf(m->formula, sizeof m->formula, "%s", formula);
    int rdb = 0;
    const Groups g = Count(*m, &rdb);
    EXPECT_EQ(rdb, -1) << formula;
    for (const auto& [name, count] : g) EXPECT_NE(name.rfind("RDB", 0), 0u) << formula << " " << name;
  }
  // Element counts are set from the formula, and their ranges follow.
  const Groups triol = Count(Draw({"OH", "", "", "", "OH", "OH"}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {3, 5, 1}}));
  EXPECT_EQ(Only(triol, {"O", "O2", "O3", "pOH", "sOH", "ROH", "OH"}),
            (Groups{{"O", 3}, {"O3", 1}, {"pOH", 2}, {"sOH", 1}, {"ROH", 3}, {"OH", 3}}));
  // Nitromethane: the nitro code makes the molecule unsaturated.
  const Groups nitro = Count(Draw({"", "N", "O", "O"}, {{0, 1, 1}, {1, 2, 2}, {1, 3, 2}}));
  EXPECT_EQ(Only(nitro, {"NO2", "RNO2", "sat", "N", "N1"}), (Groups{{"NO2", 1}, {"RNO2", 1}, {"N", 1}, {"N1", 1}}));
  // Chloroform's carbon, and a halogen count over the whole molecule.
  const Groups chloroform = Count(Draw({"", "Cl", "Cl", "Cl"}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}}));
  EXPECT_EQ(Only(chloroform, {"Cl", "RCl", "halogen", "F-or-I", "Ctert"}),
            (Groups{{"Cl", 3}, {"RCl", 3}, {"halogen", 1}, {"Ctert", 1}}));
}

// The first structure of each name in MassBank's ei.sdf, with its aromatic rings perceived
// and charge-separated nitro groups drawn with double bonds, as the callers hand records on.
std::map<std::string, StructureRecord> MassBankStructures(const std::vector<std::string>& names) {
  std::map<std::string, StructureRecord> found;
  const auto sdf = testing_support::MassbankFile("ei.sdf");
  if (!sdf) return found;
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(*sdf, &error);
  formats::ImportedSpectrum s;
  while (reader && reader->Next(s) && found.size() < names.size()) {
    if (!s.structure || found.count(s.name)) continue;
    for (const std::string& n : names) {
      if (s.name != n) continue;
      StructureRecord r = *s.structure;
      std::string formula;
      brenzik::PrepareStructureRecord(&r, 1, brenzik::kPrepareNormalizeLabels, formula, 64);
      found[n] = r;
    }
  }
  return found;
}

TEST(ExtendedGroups, MassBankStructuresStatedByHand) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  struct Case {
    std::string name;
    Groups groups;  // each with its count; the other groups of the molecule are not looked at
  };
  const std::vector<Case> cases = {
      {"TOLUENE",
       {{"Ph-all", 1}, {"ph", 1}, {"Ph-Csat", 1}, {"PhCH3", 1}, {"PhCsat", 1}, {"AR", 6}, {"ArC", 1}, {"Ar-C", 1},
        {"Ar-CHx", 1}, {"Ar-CH2,3", 1}, {"ArCH3", 1}, {"CH3", 1}, {"HC", 1}, {"HCUNS", 1}, {"RDB4", 1}}},
      {"DIETHYL ETHER",
       {{"ether", 1}, {"-O-", 1}, {"CH2-O-CH2", 1}, {"O-CH2", 1}, {"ROR", 1}, {"R-O-R", 1}, {"C-O", 1},
        {"CH2", 2}, {"CH2/CH3", 4}, {"C2H5O/CH2CH2O", 2}, {"OCH2CH3", 2}, {"C2H5/CH2CH2", 2}, {"CH3", 2},
        {"CCH3", 2}, {"C2alk", 2}, {"O", 1}, {"O1", 1}, {"sat", 1}, {"nobr", 1}, {"RDB0", 1}}},
      {"BUTANOIC ACID",
       {{"C=O", 1}, {"-C=O", 1}, {"CO-CH2", 1}, {"CO-O/OH", 1}, {"RCO2H", 1}, {"CH2-COOH", 1}, {"OH", 1},
        {"CO2H", 1}, {"CH2C=O", 1}, {"CH2-C=O", 1}, {"CO-CH2-CH2", 1}, {"C3H7/(CH2)3", 1}, {"C3alk", 1},
        {"O2", 1}, {"RDB1", 1}}},
      {"CYCLOHEXANOL",
       {{"C6-ring", 1}, {"cy-hex", 1}, {"cC6H11", 1}, {"carbcy", 1}, {"cyhex-1", 1}, {"3456-ring", 1},
        {"OH", 1}, {"ROH", 1}, {"sOH", 1}, {"Ctert", 1}, {"CH2", 5}, {"RDB1", 1}}},
      {"ACETOPHENONE",
       {{"Ph-all", 1}, {"ph", 1}, {"PhCO", 1}, {"ArCO", 1}, {"Ar-CO", 1}, {"Ar-COCH3", 1}, {"ArCOR", 1},
        {"CO-CH3", 1}, {"C=O", 1}, {"RDB5", 1}}},
      {"NITROBENZENE", {{"NO2", 1}, {"ArNO2", 1}, {"Ph-all", 1}, {"ph", 1}, {"N", 1}, {"O", 2}, {"RDB5", 1}}},
      {"CHLOROBENZENE",
       {{"Cl", 1}, {"ArCl", 1}, {"PhCl", 1}, {"Ph-all", 1}, {"ph", 1}, {"halogen", 1}, {"RDB4", 1}}},
  };
  std::vector<std::string> names;
  for (const Case& c : cases) names.push_back(c.name);
  const auto structures = MassBankStructures(names);
  for (const Case& c : cases) {
    auto it = structures.find(c.name);
    ASSERT_NE(it, structures.end()) << c.name;
    std::vector<std::string> stated;
    for (const auto& [n, count] : c.groups) stated.push_back(n);
    EXPECT_EQ(Only(Count(it->second), stated), c.groups) << c.name;
  }
}

TEST(ExtendedGroups, TheExportsAnswerTheExtendedSet) {
  ASSERT_NE(Lib().handle, nullptr);
  constexpr int kGroups = yarbel::kExtendedGroupCount;
  std::vector<uint16_t> indexes(kGroups);
  std::vector<uint8_t> counts(kGroups);
  UVector v{0, indexes.data(), counts.data()};
  std::vector<char> names(kGroups * 30, 'x');
  const StructureRecord ethanol = Draw({"", "", "OH"}, ChainBonds(3));
  const StructureRecord propanol = Draw({"", "", "", "OH"}, ChainBonds(4));
  ASSERT_EQ(Lib().calculate(7, &ethanol, &v, names.data()), 1);
  EXPECT_EQ(v.count, 20);
  EXPECT_STREQ(names.data() + 0 * 30, "OH");
  EXPECT_STREQ(names.data() + 524 * 30, "C6H4(N)OCH3");
  std::map<int, int> calculated;
  for (int i = 0; i < v.count; ++i) calculated[indexes[i]] = counts[i];
  EXPECT_EQ(calculated[yarbel::ExtendedGroup("CH2/CH3")], 2);
  EXPECT_EQ(Lib().numGroups(), 310);  // whichever set a caller uses

  // A database of the extended set: its header names 525 groups, lookups and the search
  // take the extended flag, and the standard flag is refused on it.
  testing_support::TempDir dir;
  const std::string base = (dir / "b").string(), index = (dir / "i").string(), weights = (dir / "w").string();
  UVectorDbHandle* h = Lib().create(1, weights.c_str(), base.c_str(), index.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Lib().add(h, 1, &ethanol), 1);
  EXPECT_EQ(Lib().add(h, 2, &propanol), 1);
  EXPECT_EQ(Lib().close(h), 2);
  UVector stored{0, indexes.data(), counts.data()};
  ASSERT_EQ(Lib().byId(1, base.c_str(), index.c_str(), 1, &stored), 1);
  std::map<int, int> read;
  for (int i = 0; i < stored.count; ++i) read[indexes[i]] = counts[i];
  EXPECT_EQ(read, calculated);
  EXPECT_EQ(Lib().byId(0, base.c_str(), index.c_str(), 1, &stored), -69);
  std::vector<float> w(310);
  EXPECT_EQ(Lib().weights(weights.c_str(), w.data()), 0);  // a weights file of 525 groups
  std::vector<float> ones(kGroups, 1.0f);
  std::vector<StructureHit> hits(4);
  SimilarityQuery block{0, 0, 4, 0, 0, hits.data()};
  ASSERT_EQ(Lib().search(1, kGroups, ones.data(), base.c_str(), index.c_str(), &propanol, nullptr, 0, 0, 100, &block),
            2);
  EXPECT_EQ(hits[0].identifier, 2);
  EXPECT_FLOAT_EQ(hits[0].similarity, 1.0f);
  EXPECT_EQ(Lib().search(1, 310, ones.data(), base.c_str(), index.c_str(), &propanol, nullptr, 0, 0, 100, &block), 0);
  EXPECT_EQ(Lib().search(0, 310, ones.data(), base.c_str(), index.c_str(), &propanol, nullptr, 0, 0, 100, &block), 0);
}

}  // namespace
