// The isotope table import: a table written from the built-in tables imports and changes
// nothing; refused tables leave the tables alone; the grammar's telling lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "brenzik/chem/isotope_table_import.h"
#include "brenzik/chem/tests/isotope_table_text.h"
#include "common/chem/isotope_pattern.h"
#include "platform/testing/test_support.h"

namespace {

using brenzik_test::TableText;

// Writes isotope tables as text into a temporary directory, imports them into a copy of the
// built-in tables and checks what comes back. An import is judged by its return value, by the
// ElementTables it was handed, by the engine's tableName and by the log beside the table, named
// after it with ".log" added. ReadAll fetches that log and Count or a plain search looks for its
// messages. TableText supplies the good text, which the later tests damage or edit in single
// places.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The search resumes one character after the last hit, so overlapping matches count too: "aa"
// occurs twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// TableText writes abundances as percentages of the element's sum, so equal coefficients show that
// the import scales them back. Whole numbers and names must match exactly; masses and coefficients
// only to 1e-9, because the text carries ten decimals.
TEST(IsotopeTableImport, BuiltInTablesRoundTrip) {
  testing_support::TempDir dir;
  const auto table = dir / "iso.itbl";
  testing_support::WriteTextFile(table, TableText(chem::BuiltInElementTables()));
  chem::ElementTables tables = chem::BuiltInElementTables();
  brenzik::FormulaEngine engine;
  ASSERT_EQ(brenzik::ImportIsotopeTableFile(engine, table, tables), 1);
  EXPECT_EQ(engine.tableName, table.string());
  const auto& b = chem::BuiltInElementTables();
  for (int e = 0; e < chem::kElementTableSize; ++e) {
    SCOPED_TRACE(e);
    EXPECT_STREQ(tables.at[e].elname, b.at[e].elname);
    EXPECT_EQ(tables.at[e].wt, b.at[e].wt);
    EXPECT_NEAR(tables.at[e].exact_wt, b.at[e].exact_wt, 1e-9);
    EXPECT_EQ(tables.isotope[e].off, b.isotope[e].off);
    EXPECT_NEAR(tables.isotope[e].variance, b.isotope[e].variance, 1e-9);
    for (int k = 0; k < chem::kIsotopeCoefficients; ++k) {
      EXPECT_NEAR(tables.isotope[e].coef[k], b.isotope[e].coef[k], 1e-9);
      EXPECT_NEAR(tables.isotope[e].mass_defect[k], b.isotope[e].mass_defect[k], 1e-9);
    }
  }
  for (int s = 0; s < chem::kFormulaSymbolCount; ++s) EXPECT_NEAR(tables.massList[s], b.massList[s], 1e-9);
  // A second, identical import: no differences, and two blocks in the log.
  ASSERT_EQ(brenzik::ImportIsotopeTableFile(engine, table, tables), 1);
  // Counts of 2 hold only if the second import appends to the log of the first.
  const std::string log = ReadAll(dir / "iso.itbl.log");
  EXPECT_EQ(Count(log, "**** Import \"" + table.string() + "\" started "), 2);
  EXPECT_EQ(Count(log, "<<<< reading new isotope table\n"), 2);
  EXPECT_EQ(Count(log, "<<<< comparing isotopic tables before replacement\n"), 2);
  // Covers both imports, so the rounding to ten decimals must not be reported as a difference
  // either.
  EXPECT_EQ(Count(log, "Different"), 0) << log;
}

// Each message of the log, and whether the table is taken: an error refuses it (the
// tables stay as they were), a note does not.
TEST(IsotopeTableImport, EveryLogMessageAndWhetherTheTableIsTaken) {
  testing_support::TempDir dir;
  const std::string good = TableText(chem::BuiltInElementTables());
  // Twelve more lines on top of chlorine's own 35 and 37 make fourteen isotopes. They repeat the
  // number and symbol of an element already read, which is allowed as long as the symbol agrees.
  std::string manyChlorines;
  for (int i = 0; i < 12; ++i) manyChlorines += "17\tCl\t37\t36.96590259\t0.001\n";
  // Changes the first occurrence only. The searched text must be in the table, since replace
  // throws on the npos of a failed find.
  const auto replaced = [&](const std::string& what, const std::string& with) {
    std::string t = good;
    t.replace(t.find(what), what.size(), with);
    return t;
  };
  // A case that leaves out the last field expects 0, a refused table; the notes at the end of the
  // list set it to 1.
  const struct {
    const char* name;
    std::string text;
    const char* logged;
    int accepted = 0;
  } cases[] = {
      {"105 elements", TableText(chem::BuiltInElementTables(), "Rf"), "<<<< reading new isotope table\n"},
      {"wrong mass number", [&] {
         // Four characters are replaced, both tabs included. The mass stays 34.96885268, whose
         // nearest whole number is 35, so 36 contradicts it.
         std::string t = good;
         t.replace(t.find("\t35\t34.9"), 4, "\t36\t");
         return t;
       }(), "Mass number for Cl must be replaced with 35: "},
      {"17 decimals", [&] {
         // The last two digits of the ten-decimal field stay behind the inserted text, so the
         // number in the file ends up with 19 decimals.
         std::string t = good;
         t.replace(t.find("34.96885268"), 11, "34.96885268000000001");
         return t;
       }(), "Unexpected exact isotope mass for Cl: "},
      {"wrong symbol", [&] {
         // Hits the first line of element 17, while "a second symbol" below adds a differing line
         // after Cl has been read; the two have separate messages.
         std::string t = good;
         t.replace(t.find("\tCl\t"), 4, "\tCx\t");
         return t;
       }(), "Duplicated or different or wrong element name for the same periodic number (Cx): "},
      {"blank line", good + "\n", "Wrong or missing Periodic number: \n"},
      {"missing mass", good + "17\tCl\t35\n", "Missing exact isotope mass for Cl: "},
      {"no symbol", good + "5\t\t11\t11.0093054\t80\n", "Unexpected or missing element name: 5\t"},
      {"bad mass number", replaced("\t35\t34.9", "\t35x\t34.9"), "Unexpected mass number for Cl: "},
      {"no mass number", good + "17\tCl\n", "Missing mass number for Cl: 17\tCl"},
      {"bad abundance", replaced("75.7600000000", "75.76000000x"), "Unexpected isotope abundance for Cl: "},
      {"a second symbol", good + "17\tCx\t37\t36.96590259\t24\n",
       "Duplicated or wrong element name for the same periodic number (Cx): "},
      {"too large", good + "200\tXx\t300\t300.0\t100\n", "Ignored too large Periodic number: 200\tXx", 1},
      {"fourteen isotopes", good + manyChlorines, "Too many isotopes for Cl. Ignored: ", 1},
      {"no current element", good + "_\n\t\t12\t12.0\t1\n", "Ignored: \t\t12", 1},
      {"zero abundance", good + "\t\t267\t267.12\t0\n", "Isotopic Abundance=0.00000 for Rf isotope. Ignored: ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file name and with it its own log, so a message cannot come from an
    // earlier case.
    const auto table = dir / (std::string(c.name) + ".itbl");
    testing_support::WriteTextFile(table, c.text);
    chem::ElementTables tables = chem::BuiltInElementTables();
    brenzik::FormulaEngine engine;
    EXPECT_EQ(brenzik::ImportIsotopeTableFile(engine, table, tables), c.accepted);
    if (c.accepted == 0) {
      // Stricter than the 1e-9 of the round trip: a refused import must not alter a single byte.
      EXPECT_EQ(std::memcmp(&tables, &chem::BuiltInElementTables(), sizeof tables), 0);
      EXPECT_EQ(engine.tableName, "Default Isotope Table");
    }
    const std::string log = ReadAll(dir / (std::string(c.name) + ".itbl.log"));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log.substr(0, 2000);
  }
  // A table with CR LF line ends reads as the same table.
  std::string crlf;
  // Every line now ends in CR LF. Were the CR taken as part of the last field, the import would
  // fail or log differences.
  for (char ch : good) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  testing_support::WriteTextFile(dir / "crlf.itbl", crlf);
  {
    chem::ElementTables tables = chem::BuiltInElementTables();
    brenzik::FormulaEngine engine;
    ASSERT_EQ(brenzik::ImportIsotopeTableFile(engine, dir / "crlf.itbl", tables), 1);
    EXPECT_EQ(Count(ReadAll(dir / "crlf.itbl.log"), "Different"), 0);
  }
  brenzik::FormulaEngine engine;
  chem::ElementTables tables = chem::BuiltInElementTables();
  EXPECT_EQ(brenzik::ImportIsotopeTableFile(engine, dir / "missing.itbl", tables), 0);
  // A chooser that yields no path gives -1, which callers can tell from the 0 of a failed import.
  EXPECT_EQ(engine.RunIsotopeTableImport([] { return std::optional<std::filesystem::path>(); }), -1);
}

// One edited table holds several unusual but accepted entries; the tables it yields are then used
// to compute a pattern.
TEST(IsotopeTableImport, GrammarCasesAndNewPatterns) {
  testing_support::TempDir dir;
  std::string text = TableText(chem::BuiltInElementTables());
  // Chlorine 50:50, a far isotope of carbon left out of the coefficients, and tin given
  // only by its standard mass number.
  text.replace(text.find("75.7"), std::string("75.7600000000").size(), "50.0000000000");
  text.replace(text.find("24.2400000000"), std::string("24.2400000000").size(), "50.0000000000");
  // The match begins at the newline before the carbon-13 line, so searching from carbon + 1 finds
  // that line's own end and the new isotope lands among carbon's continuation lines.
  const size_t carbon = text.find("\n\t\t13\t13.0033548378");
  text.insert(text.find('\n', carbon + 1) + 1, "\t\t25\t25.0000000000\t0.0001\n");
  // Tin's block runs from the start of its element line through the continuation lines, which are
  // known by their two leading tabs.
  const size_t tin = text.find("\tSn\t");
  const size_t tinStart = text.rfind('\n', tin) + 1;
  size_t tinEnd = text.find('\n', tin) + 1;
  while (text.compare(tinEnd, 2, "\t\t") == 0) tinEnd = text.find('\n', tinEnd) + 1;
  // The first line has an empty abundance and the mass number in brackets; the second gives an
  // ordinary abundance, which must not take over the element.
  text.replace(tinStart, tinEnd - tinStart, "50\tSn\t120\t119.9021947\t\t[120]\n\t\t118\t117.901603\t24.22\n");
  const auto table = dir / "custom.itbl";
  testing_support::WriteTextFile(table, text);
  chem::ElementTables tables = chem::BuiltInElementTables();
  brenzik::FormulaEngine engine;
  ASSERT_EQ(brenzik::ImportIsotopeTableFile(engine, table, tables), 1) << ReadAll(dir / "custom.itbl.log");
  const std::string log = ReadAll(dir / "custom.itbl.log");
  EXPECT_NE(log.find("isotope_new[7] Element C, isotope mass=25.0000 ignored: mass-min.mass=13 > 12\n"), std::string::npos);
  // Index 18 is periodic number 17 plus one, because 1, 1a and 1b fill the first three entries.
  // coef[2] is mass 37, two above 35: 24.24 / 75.76 = 0.31995776 before, 50 / 50 = 1 now.
  EXPECT_NE(log.find("Different Cl isotope[18].coef[2]: old=  0.31995776, new=  1.00000000 *\n"), std::string::npos) << log;
  const int cl = chem::FindElement("Cl"), sn = chem::FindElement("Sn");
  EXPECT_DOUBLE_EQ(tables.isotope[cl].coef[2], 1.0);
  // Half at 35 and half at 37 gives a mean of 36 and a variance of 1. Whole mass numbers are
  // meant; the exact masses would give about 0.997.
  EXPECT_NEAR(tables.isotope[cl].variance, 1.0, 1e-12);
  // A coefficient k stands for mass wt + off + k, so these values put all checked intensity on the
  // element's own mass number.
  EXPECT_EQ(tables.isotope[sn].off, 0);
  EXPECT_DOUBLE_EQ(tables.isotope[sn].coef[0], 1.0);
  EXPECT_EQ(tables.isotope[sn].coef[1], 0.0);
  // The new tables drive the patterns: Cl2 at 1 : 2 : 1.
  std::vector<double> a(500), m(500);
  std::vector<int32_t> peaks(500);
  chem::IsotopePatternResult r;
  // Three peaks are returned although they lie at entries 0, 2 and 4. The 1 : 2 : 1 is scaled to a
  // maximum of 1, hence 0.5, 1 and 0.5.
  ASSERT_EQ(chem::ComputeIsotopePattern(tables, "Cl2", a, m, {}, peaks, 100, 1e-8, r), 3);
  EXPECT_NEAR(a[0], 0.5, 1e-9);
  EXPECT_NEAR(a[2], 1.0, 1e-9);
  EXPECT_NEAR(a[4], 0.5, 1e-9);
}

}  // namespace
