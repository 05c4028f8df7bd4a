// The retention indices of a compound in the spectrum texts: database identifiers of compound
// keys, the numbered record entries, records read from a database that Kolbet's import built
// (also as the text pane shows them), and estimates from structure drawings with and without
// marked aromatic rings.

#include "tolvan/engine_client/retention_index_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/formats/molfile_structure.h"
#include "common/structure_record.h"
#include "kolbet/dump_import.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/companion_databases.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/testing/gui_test_app.h"

namespace tolvan {
namespace {

TEST(RetentionIndexTexts, CompoundKeysNameCasRegistryAndUserIdentifiers) {
  const std::pair<int32_t, const char*> cases[] = {
      {64175, "C64175"}, {-2000005, "R5"}, {-2000000, "R0"}, {-1999999, "U1999999"}, {-7, "U7"}, {0, "U0"}};
  for (const auto& [key, identifier] : cases) EXPECT_EQ(RiRecordIdentifier(key), identifier) << key;
}

std::array<std::string, 21> Record(const std::string& index, const std::string& type, const std::string& klass,
                                   const std::string& dataType = "", const std::string& program = "") {
  std::array<std::string, 21> r;
  r[0] = "C64175";
  r[1] = "Ethanol";
  r[2] = "C2H6O";
  r[3] = index;
  r[4] = type;
  r[5] = klass;
  r[12] = dataType;
  r[13] = program;
  r[20] = "Smith A. Retention of alcohols. J. Chrom. 1 (1990)";
  return r;
}

TEST(RetentionIndexTexts, RecordEntriesCarryTheirLabelledFieldsFlagsAndAMarkForMore) {
  RiDisplayList list;
  BuildRiRecordList(list, 5,
                    {Record("462", "Capillary", "Standard non-polar", "Lee RI", "Isothermal"),
                     Record("500", "", "Standard polar"), Record("455.5", "Packed", "Semi-standard non-polar")});
  EXPECT_EQ(list.total, 5);
  EXPECT_EQ(list.second, -1);
  ASSERT_EQ(list.entries.size(), 3u);
  const RiDisplayEntry& a = list.entries[0];
  EXPECT_EQ(a.text,
            "Value: 462 iu\nColumn Type: Capillary\nColumn Class: Standard non-polar\nData Type: Lee RI\n"
            "Program Type: Isothermal\nSource: Smith A. Retention of alcohols. J. Chrom. 1 (1990)\n\n");
  EXPECT_TRUE(a.nonPolar && a.lee && a.isothermal && !a.packed);
  EXPECT_DOUBLE_EQ(a.index, 462);
  // An empty column type leaves its line out; a polar column is not non-polar.
  EXPECT_EQ(list.entries[1].text.find("Column Type"), std::string::npos);
  EXPECT_FALSE(list.entries[1].nonPolar || list.entries[1].packed);
  // Three of the five listed: the last says there are more.
  EXPECT_TRUE(list.entries[2].packed && list.entries[2].nonPolar);
  EXPECT_DOUBLE_EQ(list.entries[2].index, 455.5);
  EXPECT_EQ(list.entries[2].text.substr(list.entries[2].text.size() - 7), "\n<...>\n");
  EXPECT_EQ(list.entries[1].text.find("<...>"), std::string::npos);

  // Only entries marked shown are numbered and written.
  EXPECT_EQ(FormatRiRecordList(list), "");
  list.entries[0].shown = list.entries[2].shown = true;
  const std::string text = FormatRiRecordList(list);
  EXPECT_EQ(text.rfind("1. Value: 462 iu\n", 0), 0u);
  EXPECT_NE(text.find("2. Value: 455.5 iu\n"), std::string::npos);
  EXPECT_EQ(text.find("500"), std::string::npos);
}

// A database built by Kolbet's import from a dump: ethanol by CAS number with three records,
// dimethyl ether by registry number.
class RiDatabaseTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string ethanol = ">  <NAME>\nEthanol\n\n>  <FORMULA>\nC2H6O\n\n>  <CASNO>\n64175\n\n";
    ::testing_support::WriteTextFile(
        dir_ / "dump.sdf",
        ethanol + ">  <KOVATS INDEX>\n462\n\n>  <COLUMN CLASS>\nStandard non-polar\n\n$$$$\n" + ethanol +
            ">  <KOVATS INDEX>\n500\n\n>  <COLUMN CLASS>\nStandard polar\n\n$$$$\n" + ethanol +
            ">  <KOVATS INDEX>\n455\n\n$$$$\n"
            ">  <NAME>\nDimethyl ether\n\n>  <FORMULA>\nC2H6O\n\n>  <KESPNO>\n2000123\n\n"
            ">  <KOVATS INDEX>\n300\n\n$$$$\n");
    const kolbet::ImportResult r = kolbet::ImportDump((dir_ / "dump.sdf").string(), dir_.path().string());
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_TRUE(DefaultCompanionDatabases().OpenRiDatabase(dir_.path().string()));
  }
  void TearDown() override { DefaultCompanionDatabases().CloseRiDatabase(); }

  ::testing_support::TempDir dir_;
};

TEST_F(RiDatabaseTexts, RecordsOfACompoundByCasOrRegistryNumberWithALimit) {
  RiDisplayList list;
  ASSERT_TRUE(GetRiRecords(true, 64175, -1, list));
  EXPECT_EQ(list.total, 3);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].text, "Value: 462 iu\nColumn Class: Standard non-polar\n\n");
  EXPECT_TRUE(list.entries[0].nonPolar);
  EXPECT_FALSE(list.entries[1].nonPolar);

  ASSERT_TRUE(GetRiRecords(true, 64175, 2, list));
  EXPECT_EQ(list.total, 3);
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_NE(list.entries[1].text.find("<...>"), std::string::npos);

  ASSERT_TRUE(GetRiRecords(true, -2000123, -1, list));
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_DOUBLE_EQ(list.entries[0].index, 300);

  // A compound the database does not hold, and a database the connection did not open.
  EXPECT_FALSE(GetRiRecords(true, 71432, -1, list));
  EXPECT_TRUE(list.entries.empty());
  EXPECT_FALSE(GetRiRecords(false, 64175, -1, list));
  EXPECT_TRUE(list.entries.empty());
}

// The text pane's retention-index parts, through the connection's database.
TEST_F(RiDatabaseTexts, TheSpectrumTextShowsOwnIndicesAndRecordsByCasThenRegistryNumber) {
  GuiTestApp();  // the pane's text measures with the application's fonts
  SearchContext context;
  context.riDatabaseOpen = true;
  SpectrumRef spectrum;
  Spectrum& s = spectrum.Mutable();
  s.CasNumber = 64175;
  s.Peaks = {{31, 999}, {45, 500}, {46, 200}};
  s.RiValues = {{'N', 1500, 7, 4}};
  CSpectTextViewProp prop;
  prop.retentionIndices = true;
  prop.retentionIndexChoice = 1;
  prop.retentionIndexCount = 2;
  const auto html = [&] {
    CompoundTextSources sources;
    AddRetentionIndexTexts(context, spectrum, prop, sources);
    return CompoundHtml(spectrum, prop, sources);
  };
  std::string text = html();
  EXPECT_NE(text.find("Experimental RI"), std::string::npos);
  EXPECT_NE(text.find("1500±7 (4)"), std::string::npos);
  EXPECT_NE(text.find("Retention index."), std::string::npos);
  EXPECT_NE(text.find("1. Value: 462 iu"), std::string::npos);
  EXPECT_NE(text.find("2. Value: 500 iu"), std::string::npos);
  EXPECT_NE(text.find("&lt;...&gt;"), std::string::npos);
  EXPECT_EQ(text.find("455"), std::string::npos);

  prop.retentionIndexChoice = 0;  // all of them
  text = html();
  EXPECT_NE(text.find("3. Value: 455 iu"), std::string::npos);
  EXPECT_EQ(text.find("&lt;...&gt;"), std::string::npos);

  // A CAS number the database does not hold: the registry number is asked next.
  s.CasNumber = 71432;
  s.RegistryNumber = 2000123;
  text = html();
  EXPECT_NE(text.find("1. Value: 300 iu"), std::string::npos);

  // Retention indices off: none of them.
  prop.retentionIndices = false;
  text = html();
  EXPECT_EQ(text.find("Experimental RI"), std::string::npos);
  EXPECT_EQ(text.find("Value:"), std::string::npos);

  // A database that did not open shows the spectrum's own indices only.
  prop.retentionIndices = true;
  context.riDatabaseOpen = false;
  text = html();
  EXPECT_NE(text.find("1500±7 (4)"), std::string::npos);
  EXPECT_EQ(text.find("Retention index."), std::string::npos);
}

// Toluene as a V2000 molfile: the ring of alternating bonds, or of aromatic bonds (type 4).
std::string TolueneMolfile(bool aromatic) {
  std::string text = "toluene\n\n\n  7  7  0  0  0  0  0  0  0  0999 V2000\n";
  const double xy[7][2] = {{0, 1.4}, {1.2, 0.7}, {1.2, -0.7}, {0, -1.4}, {-1.2, -0.7}, {-1.2, 0.7}, {0, 2.9}};
  char line[80];
  for (const auto& p : xy) {
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f C   0  0  0  0  0  0  0  0  0  0  0  0\n", p[0], p[1], 0.0);
    text += line;
  }
  for (int b = 0; b < 6; ++b) {
    std::snprintf(line, sizeof line, "%3d%3d%3d  0\n", b + 1, (b + 1) % 6 + 1, aromatic ? 4 : b % 2 == 0 ? 2 : 1);
    text += line;
  }
  text += "  1  7  1  0\nM  END\n";
  return text;
}

SpectrumRef SpectrumWithStructure(const std::string& molfile) {
  formats::ParsedMolecule mol;
  std::string error;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = molfile.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(molfile.substr(start, end - start));
  }
  EXPECT_TRUE(formats::ParseMolfile(lines, mol, error)) << error;
  const auto record = std::make_unique<StructureRecord>();
  EXPECT_TRUE(formats::MoleculeToStructure(mol, *record, error)) << error;
  SpectrumRef spectrum;
  SetSpectrumStructure(spectrum, StructureLocator{}, MoleculeRef::MakeStructure(*record));
  return spectrum;
}

TEST(RetentionIndexEstimate, AromaticRingsCountWhetherTheDrawingMarksThemOrNot) {
  for (bool aromatic : {false, true}) {
    const SpectrumRef spectrum = SpectrumWithStructure(TolueneMolfile(aromatic));
    double value = 0, interval = 0;
    std::string text;
    int prepared = 0;
    ASSERT_TRUE(EstimateRi(spectrum, [&prepared](StructureRecord&) { return ++prepared > 0; }, value, interval, text))
        << aromatic;
    EXPECT_EQ(prepared, 1);
    EXPECT_NEAR(value, 793.6, 0.05) << aromatic;
    EXPECT_NEAR(interval, 55.0, 0.05);
    EXPECT_EQ(text, "Value: 794 iu\nConfidence interval (Aromatic Hydrocarbons):  55(50%) 160(95%) iu\n");
  }
}

TEST(RetentionIndexEstimate, NoStructureOrAFailedPreparationGivesNoText) {
  double value = -1, interval = -1;
  std::string text = "old";
  EXPECT_FALSE(EstimateRi(SpectrumRef{}, {}, value, interval, text));
  EXPECT_EQ(text, "");
  const SpectrumRef toluene = SpectrumWithStructure(TolueneMolfile(false));
  EXPECT_FALSE(EstimateRi(toluene, [](StructureRecord&) { return false; }, value, interval, text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(value, -1);
}

}  // namespace
}  // namespace tolvan
