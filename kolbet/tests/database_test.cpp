// The retention-index database: a database imported from a dump made of MassBank's ei.sdf
// answers every look-up and dumps back to the same bytes; a small database written row by row
// shows the look-up rules (limits, identifiers too long, references missing, the Lee scale,
// column polarity), the dump's items, and what a file cut short, a read-only folder and a
// second program do.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kolbet/database.h"
#include "kolbet/dump_import.h"
#include "kolbet/retention_database.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Closes the database whatever a test leaves open.
struct DatabaseGuard {
  ~DatabaseGuard() { kolbet::CloseDatabase(); }
};

// ---- The fixture made from public data -------------------------------------------------

struct FixtureEntry {
  std::string fields[20];  // identifier, then the items in record order
  std::string authors, title, reference;
  int referenceParts = 0;  // 0 none, 1 authors, 2 with title, 3 with reference
  std::string molBlock;
};

const char* const kTags[20] = {nullptr,          "NAME",         "FORMULA",      "KOVATS INDEX", "COLUMN TYPE",
                               "COLUMN CLASS",   "ACTIVE PHASE", "COLUMN LENGTH", "CARRIER GAS", "SUBSTRATE",
                               "COLUMN DIAMETER", "PHASE THICKNESS", "DATA TYPE", "PROGRAM TYPE", "START T",
                               "END T",          "HEAT RATE",    "START TIME",   "END TIME",     "DESCRIPTION"};

// Entries of every record of ei.sdf, grouped by identifier in byte order: CAS numbers where
// the record has one, else alternately library numbers of both kinds. Column data and
// references vary from record to record so that every optional item appears and is absent.
std::map<std::string, std::vector<FixtureEntry>> FixtureFromSdf(const fs::path& sdf) {
  std::map<std::string, std::vector<FixtureEntry>> byId;
  std::ifstream in(sdf);
  std::string line, molBlock, pendingTag;
  std::map<std::string, std::string> items;
  bool inMol = true;
  int n = 0;
  while (std::getline(in, line)) {
    if (line == "$$$$") {
      FixtureEntry e;
      const std::string cas = items["CAS"];
      std::string digits;
      for (char c : cas)
        if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
      e.fields[0] = !digits.empty() && digits.size() < 12 ? "C" + digits : (n % 2 ? "U" : "R") + std::to_string(100000 + n);
      e.fields[1] = molBlock.substr(0, molBlock.find('\n'));
      e.fields[2] = items["FORMULA"];
      e.fields[3] = std::to_string(800 + (n * 37) % 2400) + (n % 4 ? "" : ".5");
      e.fields[4] = n % 6 ? "Capillary" : "";
      e.fields[5] = n % 3 == 0 ? "Semi-standard non-polar" : n % 3 == 1 ? "Standard polar" : "";
      e.fields[6] = n % 2 ? "DB-5" : "";
      e.fields[7] = n % 5 ? "30. m" : "";
      e.fields[8] = n % 7 ? "He" : "";
      e.fields[9] = n % 11 ? "" : "Chromosorb";
      e.fields[10] = n % 5 ? "0.25 mm" : "";
      e.fields[11] = n % 5 ? "0.25 um" : "";
      e.fields[12] = n % 9 == 0 ? "Lee RI" : "Kovats RI";
      e.fields[13] = n % 2 ? "ramp" : "isothermal";
      e.fields[14] = n % 2 ? "60. C" : "";
      e.fields[15] = n % 2 ? "300. C" : "";
      e.fields[16] = n % 2 ? "5. K/min" : "";
      e.fields[17] = n % 13 ? "" : "2. min";
      e.fields[18] = n % 13 ? "" : "10. min";
      e.fields[19] = n % 17 ? "" : "from " + items["ACC"];
      e.referenceParts = n % 4;
      e.authors = "Author " + std::to_string(n % 50) + ", A.B.";
      e.title = n % 8 == 2 ? "" : "Retention of compound class " + std::to_string(n % 20);
      e.reference = "J. Chromatogr. " + std::to_string(n % 30);
      auto& list = byId[e.fields[0]];
      // One structure per identifier, from its first record; library numbers of the "U" kind
      // have none.
      e.molBlock = e.fields[0][0] == 'U' ? "" : list.empty() ? molBlock : list.front().molBlock;
      list.push_back(std::move(e));
      molBlock.clear();
      items.clear();
      inMol = true;
      ++n;
      continue;
    }
    if (inMol) {
      molBlock += line + "\n";
      if (line.rfind("M  END", 0) == 0) inMol = false;
      continue;
    }
    if (line.rfind(">", 0) == 0 && line.find('<') != std::string::npos) {
      const size_t open = line.find('<'), close = line.find('>', open);
      pendingTag = line.substr(open + 1, close - open - 1);
    } else if (!pendingTag.empty() && !line.empty()) {
      items[pendingTag] = line;
      pendingTag.clear();
    }
  }
  return byId;
}

std::string FixtureDump(const std::map<std::string, std::vector<FixtureEntry>>& byId) {
  std::string out;
  const auto item = [&out](const char* tag, const std::string& value) { out += std::string(">  <") + tag + ">\n" + value + "\n\n"; };
  for (const auto& [id, entries] : byId)
    for (const FixtureEntry& e : entries) {
      out += e.molBlock;
      item("NAME", e.fields[1]);
      item("FORMULA", e.fields[2]);
      if (id[0] == 'C') item("CASNO", id.substr(1));
      else if (id[0] == 'R') item("KESPNO", std::to_string(std::stoi(id.substr(1)) + 2000000));
      else item("KESPNO", id.substr(1));
      item("KOVATS INDEX", e.fields[3]);
      for (int f = 4; f < 20; ++f)
        if (!e.fields[f].empty()) item(kTags[f], e.fields[f]);
      if (e.referenceParts >= 1) item("AUTHORS", e.authors);
      if (e.referenceParts >= 2) item("TITLE", e.title);
      if (e.referenceParts >= 3) item("REFERENCE", e.reference);
      out += "$$$$\n";
    }
  return out;
}

std::string ReferenceAsDelivered(const FixtureEntry& e) {
  std::string r = e.referenceParts >= 1 ? e.authors : "";
  if (e.referenceParts >= 2) r += " " + e.title;
  if (e.referenceParts >= 3) r += " " + e.reference;
  return r;
}

TEST(ImportedDatabase, AnswersEveryLookUpAndDumpsToTheSameBytes) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  DatabaseGuard guard;
  const auto byId = FixtureFromSdf(sdf);
  testing_support::TempDir dir;
  const std::string dump = FixtureDump(byId);
  testing_support::WriteTextFile(dir / "fixture.sdf", dump);
  const kolbet::ImportResult imported = kolbet::ImportDump((dir / "fixture.sdf").string(), dir.path().string());
  ASSERT_EQ(imported.error, "");
  EXPECT_EQ(imported.identifiers, static_cast<int>(byId.size()));
  EXPECT_GT(imported.records, 11000);

  ASSERT_EQ(kolbet::OpenDatabase(dir.path().c_str(), true), 0);
  std::map<std::string, std::vector<std::string>> idsByFormula;
  int withStructure = 0;
  for (const auto& [id, entries] : byId) {
    RIRecordSet set{};
    ASSERT_EQ(kolbet::RecordsOfIdentifier(id.c_str(), &set, 1000), static_cast<int32_t>(entries.size())) << id;
    ASSERT_EQ(set.count, static_cast<int32_t>(entries.size())) << id;
    for (size_t r = 0; r < entries.size(); ++r) {
      for (int f = 0; f < 20; ++f) ASSERT_EQ(set.records[r].field[f], entries[r].fields[f]) << id << " field " << f;
      ASSERT_EQ(set.records[r].field[20], ReferenceAsDelivered(entries[r])) << id;
      idsByFormula[entries[r].fields[2]].push_back(id);
    }
    kolbet::FreeRecords(&set);
    if (!entries.front().molBlock.empty()) {
      // Every stored block is checked through the dump below; files are written for a
      // sample, since each is flushed to disk.
      if (withStructure++ % 50 != 0) continue;
      const fs::path mol = dir / "out.mol";
      ASSERT_EQ(kolbet::WriteStructure(id.c_str(), mol.c_str()), 0) << id;
      ASSERT_EQ(ReadFile(mol), entries.front().molBlock) << id;
    } else {
      EXPECT_EQ(kolbet::WriteStructure(id.c_str(), (dir / "none.mol").c_str()), 1) << id;
    }
  }
  EXPECT_EQ(imported.structures, withStructure);
  for (const auto& [formula, ids] : idsByFormula) {
    RIRecordSet set{};
    ASSERT_EQ(kolbet::FindRecords(formula.c_str(), 1, &set), 0) << formula;
    std::vector<std::string> found;
    for (int32_t i = 0; i < set.count; ++i) found.push_back(set.records[i].field[0]);
    kolbet::FreeRecords(&set);
    ASSERT_EQ(found, ids) << formula;  // ids were collected in identifier order
  }
  const fs::path again = dir / "again.sdf";
  EXPECT_EQ(kolbet::DumpDatabase(again.c_str()), imported.records);
  EXPECT_TRUE(ReadFile(again) == dump) << "the dump of the imported database differs from the imported dump";
}

// ---- A small database written row by row -----------------------------------------------

struct Row {
  std::string id;
  std::string text;  // 21 tab-separated fields
};

std::string RecordText(const std::string& id, const std::string& name, const std::string& formula, const std::string& ri,
                       const std::string& columnClass, const std::string& dataType, const std::string& referenceKey) {
  std::string fields[21] = {id, name, formula, ri, "", columnClass, "", "", "", "", "", "", dataType};
  fields[20] = referenceKey;
  std::string t = fields[0];
  for (int f = 1; f < 21; ++f) t += "\t" + fields[f];
  return t;
}

void WriteDatabase(const fs::path& folder, const std::vector<Row>& rows, const std::map<std::string, std::string>& references,
                   const std::map<std::string, std::string>& structures, const std::map<std::string, int>* spectra) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(kolbet::DatabasePath(folder.string()).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, kolbet::kDatabaseSchema, nullptr, nullptr, nullptr), SQLITE_OK);
  if (spectra == nullptr) sqlite3_exec(db, "DROP TABLE spectrum", nullptr, nullptr, nullptr);
  const auto run = [db](const char* sql, std::initializer_list<std::string> values) {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), SQLITE_OK);
    int i = 0;
    for (const std::string& v : values) sqlite3_bind_text(s, ++i, v.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  };
  std::map<std::string, int> seq;
  for (const Row& r : rows) {
    std::string formula = r.text;
    for (int skip = 0; skip < 2 && formula.find('\t') != std::string::npos; ++skip) formula.erase(0, formula.find('\t') + 1);
    formula = formula.substr(0, formula.find('\t'));
    run("INSERT INTO record VALUES(?, ?, ?, ?)", {r.id, std::to_string(seq[r.id]++), formula, r.text});
  }
  for (const auto& [key, text] : references) run("INSERT INTO reference VALUES(?, ?)", {key, text});
  for (const auto& [id, block] : structures) run("INSERT INTO structure VALUES(?, ?)", {id, block});
  if (spectra != nullptr)
    for (const auto& [id, value] : *spectra) run("INSERT INTO spectrum VALUES(?, ?)", {id, std::to_string(value)});
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

const char* const kMolBlock = "ethanol\n  test\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                              "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                              "    1.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                              "    2.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                              "  1  2  1  0\n  2  3  1  0\nM  END\n";

class SmallDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<Row> rows = {
        {"C64175", RecordText("C64175", "Ethanol", "C2H6O", "462", "Standard non-polar", "Kovats RI", "r1")},
        {"C64175", RecordText("C64175", "Ethanol", "C2H6O", "500", "Standard polar", "Kovats RI", "r2")},
        {"C64175", RecordText("C64175", "Ethyl alcohol", "C2H6O", "455", "Semi-standard non-polar", "Lee RI", "r3")},
        {"C67561", RecordText("C67561", "Methanol", "CH4O", "381", "Standard non-polar", "", "missing")},
        {"C67561", "C67561\ttoo few fields"},
        {"C67561", RecordText("C67561", "Methanol", "CH4O", "384", "Standard non-polar", "", "r1")},
        {"R123", RecordText("R123", "Dimethyl ether", "C2H6O", "300", "", "", "r1")},
        {"U123", RecordText("U123", "Acetaldehyde", "C2H4O", "400", "", "", "r2")},
    };
    const std::map<std::string, std::string> references = {
        {"r1", "<b>Smith</b>, J."},
        {"r2", "Doe, A.\tRetention <i>indices</i> of alcohols"},
        {"r3", "Roe, B.\t\tJ. Sep. Sci. <sup>12</sup>"},
    };
    WriteDatabase(dir_.path(), rows, references, {{"C64175", kMolBlock}, {"U123", "broken\nno end line\n"}},
                  &spectra_);
  }
  void TearDown() override { kolbet::CloseDatabase(); }

  testing_support::TempDir dir_;
  std::map<std::string, int> spectra_ = {{"C64175", 7}};
};

TEST_F(SmallDatabase, RecordsByIdentifierCountEntriesAndDeliverWhatTheyCan) {
  ASSERT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), false), 0);
  RIRecordSet set{};
  EXPECT_EQ(kolbet::RecordsOfIdentifier("C64175", &set, 2), 3);
  ASSERT_EQ(set.count, 2);
  EXPECT_STREQ(set.records[0].field[3], "462");
  EXPECT_STREQ(set.records[1].field[3], "500");
  EXPECT_STREQ(set.records[1].field[20], "Doe, A. Retention <i>indices</i> of alcohols");  // tabs become spaces
  kolbet::FreeRecords(&set);
  EXPECT_EQ(kolbet::RecordsOfIdentifier("C64175", &set, 0), 3);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.records, nullptr);
  // A record with an unknown reference and one with too few fields are passed over but counted.
  EXPECT_EQ(kolbet::RecordsOfIdentifier("C67561", &set, 100), 3);
  ASSERT_EQ(set.count, 1);
  EXPECT_STREQ(set.records[0].field[3], "384");
  kolbet::FreeRecords(&set);
  EXPECT_EQ(kolbet::FindRecords("C67561", 0, &set), 0);
  kolbet::FreeRecords(&set);
  EXPECT_EQ(kolbet::FindRecords("C99999", 0, &set), 1);
  EXPECT_EQ(set.count, 0);
  // Without the full opening there are no look-ups by formula and no structures.
  EXPECT_EQ(kolbet::FindRecords("C2H6O", 1, &set), 1);
  EXPECT_EQ(kolbet::WriteStructure("C64175", (dir_ / "x.mol").c_str()), 1);

  const char* tooLong = "C123456789012";  // 13 characters
  EXPECT_EQ(kolbet::RecordsOfIdentifier(tooLong, &set, 10), 0);
  EXPECT_EQ(kolbet::FindRecords(tooLong, 0, &set), 1);
  EXPECT_EQ(kolbet::WriteStructure(tooLong, (dir_ / "x.mol").c_str()), 1);
  EXPECT_EQ(kolbet::TestRange(tooLong, 1, 0, 1e9), 0);
}

TEST_F(SmallDatabase, RecordsByFormulaAreExactMatchesSortedByIdentifier) {
  ASSERT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), true), 0);
  RIRecordSet set{};
  ASSERT_EQ(kolbet::FindRecords("C2H6O", 1, &set), 0);
  std::vector<std::string> ids;
  for (int32_t i = 0; i < set.count; ++i) ids.push_back(set.records[i].field[0]);
  kolbet::FreeRecords(&set);
  EXPECT_EQ(ids, (std::vector<std::string>{"C64175", "C64175", "C64175", "R123"}));
  EXPECT_EQ(kolbet::FindRecords("C2H6", 1, &set), 1);
  EXPECT_EQ(kolbet::FindRecords("c2h6o", 1, &set), 1);
}

TEST_F(SmallDatabase, RangeTestSkipsLeeValuesAndTheOtherPolarity) {
  ASSERT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), false), 0);
  struct Case {
    bool nonPolar;
    double lower, upper;
    int expected;
  } cases[] = {
      {true, 462, 462, 1},   // bounds are inclusive
      {true, 450, 461.9, 0}, // 455 is on the Lee scale
      {false, 499, 501, 1},  // the polar record
      {false, 460, 465, 0},  // 462 is on a non-polar column
      {true, 499, 501, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kolbet::TestRange("C64175", c.nonPolar, c.lower, c.upper), c.expected) << c.lower << " " << c.upper;
}

TEST_F(SmallDatabase, StructuresAndSpectrumList) {
  ASSERT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), true), 0);
  EXPECT_EQ(kolbet::WriteStructure("C64175", (dir_ / "e.mol").c_str()), 0);
  EXPECT_EQ(ReadFile(dir_ / "e.mol"), kMolBlock);
  // A block without its end line fails and leaves no file behind.
  EXPECT_EQ(kolbet::WriteStructure("U123", (dir_ / "u.mol").c_str()), 1);
  EXPECT_FALSE(fs::exists(dir_ / "u.mol"));
  EXPECT_EQ(kolbet::WriteStructure("C67561", (dir_ / "m.mol").c_str()), 1);
  EXPECT_EQ(kolbet::SpectrumPresent("C64175"), 7);
  EXPECT_EQ(kolbet::SpectrumPresent("C67561"), 0);
  kolbet::CloseDatabase();
  EXPECT_EQ(kolbet::SpectrumPresent("C64175"), -1) << "closed";
}

TEST_F(SmallDatabase, DumpItemsIdentifiersAndReferenceParts) {
  ASSERT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), false), 0);
  const fs::path out = dir_ / "dump.sdf";
  EXPECT_EQ(kolbet::DumpDatabase(out.c_str()), 6);
  const std::string expected =
      ">  <NAME>\nEthanol\n\n>  <FORMULA>\nC2H6O\n\n>  <CASNO>\n64175\n\n>  <KOVATS INDEX>\n462\n\n"
      ">  <COLUMN CLASS>\nStandard non-polar\n\n>  <DATA TYPE>\nKovats RI\n\n>  <AUTHORS>\nSmith, J.\n\n$$$$\n"
      ">  <NAME>\nEthanol\n\n>  <FORMULA>\nC2H6O\n\n>  <CASNO>\n64175\n\n>  <KOVATS INDEX>\n500\n\n"
      ">  <COLUMN CLASS>\nStandard polar\n\n>  <DATA TYPE>\nKovats RI\n\n>  <AUTHORS>\nDoe, A.\n\n"
      ">  <TITLE>\nRetention indices of alcohols\n\n$$$$\n"
      ">  <NAME>\nEthyl alcohol\n\n>  <FORMULA>\nC2H6O\n\n>  <CASNO>\n64175\n\n>  <KOVATS INDEX>\n455\n\n"
      ">  <COLUMN CLASS>\nSemi-standard non-polar\n\n>  <DATA TYPE>\nLee RI\n\n>  <AUTHORS>\nRoe, B.\n\n>  <TITLE>\n\n\n"
      ">  <REFERENCE>\nJ. Sep. Sci. 12\n\n$$$$\n"
      ">  <NAME>\nMethanol\n\n>  <FORMULA>\nCH4O\n\n>  <CASNO>\n67561\n\n>  <KOVATS INDEX>\n384\n\n"
      ">  <COLUMN CLASS>\nStandard non-polar\n\n>  <AUTHORS>\nSmith, J.\n\n$$$$\n"
      ">  <NAME>\nDimethyl ether\n\n>  <FORMULA>\nC2H6O\n\n>  <KESPNO>\n2000123\n\n>  <KOVATS INDEX>\n300\n\n"
      ">  <AUTHORS>\nSmith, J.\n\n$$$$\n"
      ">  <NAME>\nAcetaldehyde\n\n>  <FORMULA>\nC2H4O\n\n>  <KESPNO>\n123\n\n>  <KOVATS INDEX>\n400\n\n"
      ">  <AUTHORS>\nDoe, A.\n\n>  <TITLE>\nRetention indices of alcohols\n\n$$$$\n";
  EXPECT_EQ(ReadFile(out), expected);
  // With the full opening each entry of a compound with a structure starts with its MOL block.
  kolbet::CloseDatabase();
  ASSERT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), true), 0);
  EXPECT_EQ(kolbet::DumpDatabase(out.c_str()), 6);
  const std::string full = ReadFile(out);
  EXPECT_EQ(full.rfind(kMolBlock, 0), 0u);
  EXPECT_NE(full.find(std::string("$$$$\n") + kMolBlock + ">  <NAME>\nEthanol\n\n>  <FORMULA>\nC2H6O\n\n>  <CASNO>\n64175\n\n>  <KOVATS INDEX>\n500"),
            std::string::npos);
  EXPECT_NE(full.find("$$$$\nbroken\nno end line\n>  <NAME>\nAcetaldehyde"), std::string::npos);
}

TEST_F(SmallDatabase, OpeningRules) {
  EXPECT_EQ(kolbet::RecordsOfIdentifier("C64175", nullptr, 1), 0);
  RIRecordSet set{};
  EXPECT_EQ(kolbet::RecordsOfIdentifier("C64175", &set, 5), 0) << "closed";
  EXPECT_EQ(kolbet::DumpDatabase((dir_ / "closed.sdf").c_str()), 0);
  ASSERT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), false), 0);
  EXPECT_EQ(kolbet::OpenDatabase(dir_.path().c_str(), true), 1) << "already open";
  EXPECT_EQ(kolbet::RecordsOfIdentifier("C64175", &set, 5), 3) << "the first opening stays";
  kolbet::FreeRecords(&set);
  kolbet::CloseDatabase();
  testing_support::TempDir empty;
  EXPECT_EQ(kolbet::OpenDatabase(empty.path().c_str(), false), 1) << "no database";
  EXPECT_FALSE(fs::exists(kolbet::DatabasePath(empty.path().string()))) << "a failed open creates nothing";
  // A database without the spectrum list answers -1 for presence.
  testing_support::TempDir bare;
  WriteDatabase(bare.path(), {{"C1", RecordText("C1", "x", "C", "1", "", "", "r")}}, {{"r", ""}}, {}, nullptr);
  ASSERT_EQ(kolbet::OpenDatabase(bare.path().c_str(), false), 0);
  EXPECT_EQ(kolbet::SpectrumPresent("C1"), -1);
  EXPECT_EQ(kolbet::RecordsOfIdentifier("C1", &set, 5), 1);
  EXPECT_EQ(set.count, 1) << "an empty reference text is a reference";
  kolbet::FreeRecords(&set);
}

TEST_F(SmallDatabase, FileCutShortIsRefused) {
  const std::string whole = ReadFile(kolbet::DatabasePath(dir_.path().string()));
  for (size_t length : {whole.size() / 2, whole.size() - 1, size_t{100}, size_t{0}}) {
    testing_support::TempDir cut;
    testing_support::WriteTextFile(kolbet::DatabasePath(cut.path().string()), whole.substr(0, length));
    EXPECT_EQ(kolbet::OpenDatabase(cut.path().c_str(), false), 1) << length << " of " << whole.size() << " bytes";
    kolbet::CloseDatabase();
  }
}

TEST(DumpImport, BadDumpsGiveAClearErrorAndKeepTheDatabase) {
  using namespace std::string_literals;
  testing_support::TempDir dir;
  testing_support::WriteTextFile(dir / "good.sdf", ">  <NAME>\nA\n\n>  <FORMULA>\nC2\n\n>  <CASNO>\n1\n\n>  <KOVATS INDEX>\n5\n\n$$$$\n");
  ASSERT_EQ(kolbet::ImportDump((dir / "good.sdf").string(), dir.path().string()).error, "");
  const std::string before = ReadFile(kolbet::DatabasePath(dir.path().string()));
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  } cases[] = {
      {"no end of entry", ">  <NAME>\nA\n\n", "no \"$$$$\""},
      {"an item the records do not have", ">  <NAME>\nA\n\n>  <COLOUR>\nred\n\n$$$$\n", "<COLOUR>"},
      {"a library number that is none", ">  <NAME>\nA\n\n>  <KESPNO>\n12x\n\n$$$$\n", "KESPNO"},
      {"records of one compound apart",
       ">  <NAME>\nA\n\n>  <CASNO>\n1\n\n$$$$\n>  <NAME>\nB\n\n>  <CASNO>\n2\n\n$$$$\n>  <NAME>\nC\n\n>  <CASNO>\n1\n\n$$$$\n",
       "bad.sdf line 15: the records of C1 are not together"},
      // The database keeps one structure per compound.
      {"two structures for one compound",
       std::string(kMolBlock) + ">  <NAME>\nA\n\n>  <CASNO>\n1\n\n$$$$\n" +
           std::string(kMolBlock).replace(0, 7, "methanol") + ">  <NAME>\nB\n\n>  <CASNO>\n1\n\n$$$$\n",
       "bad.sdf line 18: the structure differs from the one an earlier record of C1 gives"},
      {"a tab inside a value", ">  <NAME>\nA\tB\n\n$$$$\n", "tab"},
      // Stored cut at the NUL, the entry's own dump would no longer import.
      {"a NUL byte inside a value", ">  <NAME>\nA\0B\n\n>  <CASNO>\n1\n\n$$$$\n"s, "NUL byte"},
      {"a name that is a NUL byte alone", ">  <NAME>\n\0\n\n$$$$\n"s, "NUL byte"},
      {"a NUL byte in the structure", "x\0\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n>  <NAME>\nA\n\n$$$$\n"s,
       "NUL byte"},
      // A damaged item line is no part of the structure before it: its item would be lost.
      {"a damaged item line after the structure",
       std::string(kMolBlock) + ">  \xCF\xCF<CASNO>\n64175\n\n>  <NAME>\nA\n\n$$$$\n",
       "bad.sdf line 11: \">  \\xCF\\xCF<CASNO>\" is no item line \">  <TAG>\" and no line of a structure"},
      {"a damaged item line opening an entry without a structure",
       ">  <NAME>\nA\n\n$$$$\n>  \xCF\xCF<CASNO>\r\n64175\r\n\r\n>  <NAME>\r\nB\r\n\r\n$$$$\r\n",
       "bad.sdf line 5: \">  \\xCF\\xCF<CASNO>\" is no item line"},
      {"a damaged item line in an entry that ends there", "x\n>  <CASNO\n64175\n\n$$$$\n",
       "bad.sdf line 2: \">  <CASNO\" is no item line"},
      {"text after the structure's end", std::string(kMolBlock) + "junk\n>  <NAME>\nA\n\n$$$$\n",
       "bad.sdf line 11: text between the structure's \"M  END\" and its items"},
      // The dump writes references without their markup: what it would write must read back.
      {"a reference line that is markup alone", ">  <NAME>\nA\n\n>  <AUTHORS>\nSmith, J.\n<b></b>\nRoe, B.\n\n$$$$\n",
       "bad.sdf line 4: the item <AUTHORS> would not read back from the dump, which writes it without its markup: a "
       "line of it is markup alone"},
      {"markup before a CR at a line's end", ">  <NAME>\nA\n\n>  <TITLE>\nRetention\r<i>\n\n$$$$\n",
       "bad.sdf line 4: the item <TITLE> would not read back from the dump, which writes it without its markup: a "
       "line of it would end in CR"},
      {"markup that leaves markup", ">  <NAME>\nA\n\n>  <REFERENCE>\nJ. <<b>b>Sep.</b> Sci.\n\n$$$$\n",
       "bad.sdf line 4: the item <REFERENCE> would not read back from the dump, which writes it without its markup: "
       "without it, markup is left"},
      {"a damaged item line after an item", ">  <NAME>\nA\n\n>  \xCF\xCF<CASNO>\n1\n\n$$$$\n",
       "bad.sdf line 4: text outside an item"},
      // Taken, this structure line would come back as the entry's end: its dump was refused.
      {"a structure line \"$$$$\" ending in CR", "x\n$$$$\r\r\n>  <NAME>\nA\n\n$$$$\n",
       "bad.sdf line 2: an entry without items"},
      {"a library number the dump cannot write", ">  <NAME>\nA\n\n>  <KESPNO>\n2147483648\n\n$$$$\n",
       "the KESPNO item \"2147483648\" is no library number"},
  };
  for (const Case& c : cases) {
    testing_support::WriteTextFile(dir / "bad.sdf", c.text);
    const kolbet::ImportResult r = kolbet::ImportDump((dir / "bad.sdf").string(), dir.path().string());
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.error;
    EXPECT_EQ(ReadFile(kolbet::DatabasePath(dir.path().string())), before) << c.what;
  }
  EXPECT_NE(kolbet::ImportDump((dir / "missing.sdf").string(), dir.path().string()).error.find("cannot open"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bad.sdf", "good.sdf", "ri.sqlite"})) << "no temporary file is left";
}

// Imports `dump` into `folder` and dumps the database with its structures into `out`; the
// import's error, else empty.
std::string ImportAndDump(const fs::path& dump, const fs::path& folder, const fs::path& out) {
  const kolbet::ImportResult r = kolbet::ImportDump(dump.string(), folder.string());
  if (!r.error.empty()) return r.error;
  if (kolbet::OpenDatabase(folder.c_str(), true) != 0) return "not opened";
  const int32_t written = kolbet::DumpDatabase(out.c_str());
  kolbet::CloseDatabase();
  return written == r.records ? "" : "dumped " + std::to_string(written) + " of " + std::to_string(r.records);
}

// A dump with CRs before its line ends imports as the same dump without them, and dump,
// import and dump again writes the same text; a CR inside a line is kept.
TEST(DumpImport, DumpImportAndDumpAgainWriteTheSameText) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const std::string real = ReadFile(sdf);
  const std::string molBlock = real.substr(0, real.find("M  END\n") + 7);  // ei.sdf's first structure
  const auto doubleCrLf = [](std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 3))
      text.replace(at, 1, "\r\r\n");
    return text;
  };
  const std::string entries = molBlock +
                              ">  <NAME>\n1-NITROPYRENE\n\n>  <FORMULA>\nC16H9NO2\n\n>  <CASNO>\n5522430\n\n"
                              ">  <KOVATS INDEX>\n2580\n\n>  <AUTHORS>\nA. Author\n\n$$$$\n" +
                              ">  <NAME>\nEthanol\n\n>  <KESPNO>\n2147483647\n\n>  <KOVATS INDEX>\n462\n\n$$$$\n";
  const std::string ethanol = ">  <NAME>\nEthanol\n\n>  <CASNO>\n64175\n\n$$$$\n";
  // Entries without CASNO or KESPNO get identifiers of their own, listed by the dump in
  // their order.
  std::string unnamed = ">  <NAME>\nfirst\n\n>  <CASNO>\n1\n\n$$$$\n";
  for (int i = 1; i <= 11; ++i) unnamed += ">  <NAME>\nunnamed " + std::to_string(i) + "\n\n$$$$\n";
  std::string mEndWithCr = kMolBlock;
  mEndWithCr.replace(mEndWithCr.find("M  END\n"), 7, "M  END\r\r\n");
  const struct {
    const char* what;
    std::string dump;
    std::string asRead;  // the dump the import reads it as
  } cases[] = {
      {"a name ending in CR", ">  <NAME>\r\nmeth\r\r\n\r\n>  <CASNO>\r\n1\r\n\r\n$$$$\r\n",
       ">  <NAME>\nmeth\n\n>  <CASNO>\n1\n\n$$$$\n"},
      {"a MOL line ending in CR", mEndWithCr + ethanol, kMolBlock + ethanol},
      {"every line ending in CR CR LF", doubleCrLf(entries), entries},
      {"a blank line ending in CR", ">  <NAME>\nmeth\n\r\r\n>  <CASNO>\n1\n\n$$$$\n",
       ">  <NAME>\nmeth\n\n>  <CASNO>\n1\n\n$$$$\n"},
      {"eleven entries without an identifier", unnamed, unnamed},
      {"a structure given by a compound's second record", ethanol + kMolBlock + ethanol,
       kMolBlock + ethanol + kMolBlock + ethanol},
      {"blank lines after a structure", kMolBlock + std::string("\n\n") + ethanol, kMolBlock + ethanol},
      {"a reference with markup",
       ">  <NAME>\nA\n\n>  <AUTHORS>\n<b>Smith</b>, J.\n\n>  <TITLE>\nC<sub>2</sub>\n\n$$$$\n",
       ">  <NAME>\nA\n\n>  <AUTHORS>\nSmith, J.\n\n>  <TITLE>\nC2\n\n$$$$\n"},
      {"a CR inside a value and a structure line", "x\r1\n>  <NAME>\nme\rth\n\n>  <CASNO>\n1\n\n$$$$\n",
       "x\r1\n>  <NAME>\nme\rth\n\n>  <CASNO>\n1\n\n$$$$\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "c");
    testing_support::WriteTextFile(dir / "in.sdf", c.dump);
    testing_support::WriteTextFile(dir / "read.sdf", c.asRead);
    ASSERT_EQ(ImportAndDump(dir / "in.sdf", dir / "a", dir / "first.sdf"), "");
    ASSERT_EQ(ImportAndDump(dir / "first.sdf", dir / "b", dir / "second.sdf"), "");
    ASSERT_EQ(ImportAndDump(dir / "read.sdf", dir / "c", dir / "clean.sdf"), "");
    EXPECT_EQ(ReadFile(dir / "second.sdf"), ReadFile(dir / "first.sdf"));
    EXPECT_EQ(ReadFile(dir / "first.sdf"), ReadFile(dir / "clean.sdf"));
  }
}

TEST(DumpImport, ReadOnlyFolderAndASecondProgram) {
  testing_support::TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  if (const auto why = testing_support::WhyAnotherUserCannotReach(dir.path())) GTEST_SKIP() << *why;
  const fs::path dumpA = dir / "a.sdf", dumpB = dir / "b.sdf";
  testing_support::WriteTextFile(dumpA, ">  <NAME>\nOld\n\n>  <FORMULA>\nC2\n\n>  <CASNO>\n1\n\n>  <KOVATS INDEX>\n5\n\n$$$$\n");
  testing_support::WriteTextFile(dumpB, ">  <NAME>\nNew\n\n>  <FORMULA>\nC2\n\n>  <CASNO>\n1\n\n>  <KOVATS INDEX>\n6\n\n$$$$\n");
  ASSERT_EQ(kolbet::ImportDump(dumpA.string(), dir.path().string()).error, "");
  fs::permissions(kolbet::DatabasePath(dir.path().string()), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  // Another user in a folder it may not write: the database opens and answers; an import or a
  // structure written there fails with a reason and changes nothing.
  const int child = testing_support::RunInChildProcess(
      [&] {
        if (kolbet::OpenDatabase(dir.path().c_str(), true) != 0) return 1;
        RIRecordSet set{};
        if (kolbet::RecordsOfIdentifier("C1", &set, 5) != 1 || std::string(set.records[0].field[1]) != "Old") return 2;
        kolbet::FreeRecords(&set);
        if (kolbet::DumpDatabase((dir / "dump.sdf").c_str()) != 0) return 3;
        if (fs::exists(dir / "dump.sdf")) return 4;
        const kolbet::ImportResult r = kolbet::ImportDump(dumpB.string(), dir.path().string());
        if (r.error.find("cannot") == std::string::npos) return 5;
        kolbet::CloseDatabase();
        return 0;
      },
      true);
  EXPECT_EQ(child, 0);

  // One program reads while another replaces the database: the reader keeps the database it
  // opened, and sees the new one once it opens again.
  DatabaseGuard guard;
  ASSERT_EQ(kolbet::OpenDatabase(dir.path().c_str(), false), 0);
  EXPECT_EQ(testing_support::RunInChildProcess([&] { return kolbet::ImportDump(dumpB.string(), dir.path().string()).error.empty() ? 0 : 1; }), 0);
  RIRecordSet set{};
  ASSERT_EQ(kolbet::RecordsOfIdentifier("C1", &set, 5), 1);
  EXPECT_STREQ(set.records[0].field[1], "Old");
  kolbet::FreeRecords(&set);
  kolbet::CloseDatabase();
  ASSERT_EQ(kolbet::OpenDatabase(dir.path().c_str(), false), 0);
  ASSERT_EQ(kolbet::RecordsOfIdentifier("C1", &set, 5), 1);
  EXPECT_STREQ(set.records[0].field[1], "New");
  kolbet::FreeRecords(&set);
  // Two programs reading one database at once.
  EXPECT_EQ(testing_support::RunInChildProcess([&] {
              kolbet::CloseDatabase();
              if (kolbet::OpenDatabase(dir.path().c_str(), false) != 0) return 1;
              return kolbet::TestRange("C1", 0, 6, 6) == 1 ? 0 : 2;
            }),
            0);
  EXPECT_EQ(kolbet::TestRange("C1", 0, 6, 6), 1);
}

}  // namespace
