// The homolog search: each edit against the structure it should make, the site lists, the
// options file, the time bound (with a clock the test drives), cancel and the cap on
// variants; then the searches of MassBank's structures through the library's export.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "platform/testing/test_support.h"
#include "yarbel/homolog.h"
#include "yarbel/structure_hash.h"
#include "yarbel/tests/drawings.h"
#include "yarbel/tests/library.h"
#include "yarbel/tests/massbank_hashes.h"

using yarbel_test::Bond;
using yarbel_test::Draw;
using yarbel_test::Lib;

namespace {

// Checks the search for near relatives of a structure, from single edits up to the library's
// export. Sites are found on a molecule perceived with its rings, edits at those sites make
// variants, and each variant is reduced to a key with eigenvalues. A stored structure is a hit
// when its key matches and its stored eigenvalues agree as well. The option flags are shared by
// the whole process and outlast a search, so tests that read or rely on them restore the built-in
// ones through OptionsReset. The recording status callback likewise works through globals, which a
// test has to set before each search.
std::unique_ptr<yarbel::PerceivedMolecule> PerceivedWithRings(const StructureRecord& record) {
  auto m = std::make_unique<yarbel::PerceivedMolecule>();
  EXPECT_EQ(yarbel::PerceiveRecord(&record, yarbel::kWithRings, m.get()), 1);
  return m;
}

// Bonds run from each label to the next, so a branch or ring needs Draw itself. Starting at 1
// means that an empty or single-label list gets no bonds.
StructureRecord Chain(const std::vector<std::string>& labels) {
  std::vector<Bond> bonds;
  for (size_t i = 1; i < labels.size(); ++i) bonds.push_back({static_cast<int>(i - 1), static_cast<int>(i), 1});
  return Draw(labels, bonds);
}

// The ring is atoms 0 to 5, so extra labels start at atom 6, and the bonds in more attach them.
StructureRecord Benzene(std::vector<std::string> labels = std::vector<std::string>(6), std::vector<Bond> more = {}) {
  std::vector<Bond> bonds;
  for (int i = 0; i < 6; ++i) bonds.push_back({i, (i + 1) % 6, 4});
  bonds.insert(bonds.end(), more.begin(), more.end());
  // A list shorter than the ring is filled up with plain carbons; a longer one is kept whole.
  labels.resize(std::max<size_t>(labels.size(), 6));
  return Draw(labels, bonds);
}

// Takes a copy, because computing the hash writes the key into the molecule and the caller's one
// should stay as it was.
std::pair<uint32_t, std::vector<double>> KeyOf(yarbel::PerceivedMolecule m) {
  std::vector<double> values;
  yarbel::HashRecord r;
  EXPECT_EQ(yarbel::ComputeStructureHash(m, values, r), 1);
  return {r.key, values};
}

TEST(HomologEdits, EachEditMakesItsStructure) {
  const auto carbons = [](int n) { return Chain(std::vector<std::string>(static_cast<size_t>(n))); };
  const StructureRecord isobutane = Draw({"", "", "", ""}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}});
  const StructureRecord toluene = Benzene({"", "", "", "", "", "", ""}, {{0, 6, 1}});
  const StructureRecord ether = Chain({"", "", "O", "", ""});
  struct Case {
    const char* name;
    StructureRecord from;
    // An edit returns true when it took an atom out. False covers both an insertion or exchange
    // that was made and an edit that was refused, so the result alone does not tell whether the
    // molecule changed.
    bool (*edit)(yarbel::PerceivedMolecule&, int);
    int site;
    StructureRecord expected;
    bool removes;
  } cases[] = {
      {"hexane less a CH2", carbons(6), yarbel::RemoveMethylene, 2, carbons(5), true},
      {"cyclohexane keeps its ring CH2", yarbel_test::CarbonRing(6), yarbel::RemoveMethylene, 0,
       yarbel_test::CarbonRing(6), false},
      {"ethyl-ethyl ether less the CH2 next to O", ether, yarbel::RemoveMethylene, 1, Chain({"", "O", "", ""}), true},
      {"pentane with a CH2 after a methyl", carbons(5), yarbel::InsertMethylene, 0, carbons(6), false},
      {"pentane with a CH2 in the chain", carbons(5), yarbel::InsertMethylene, 2, carbons(6), false},
      {"isobutane less a methyl", isobutane, yarbel::RemoveMethyl, 1, carbons(3), true},
      {"benzene with a methyl", Benzene(), yarbel::AddMethyl, 3, toluene, false},
      {"toluene's ring carbon takes no methyl", toluene, yarbel::AddMethyl, 0, toluene, false},
      {"diethyl ether to pentane", ether, yarbel::OxygenToMethylene, 2, carbons(5), false},
      {"ethanol to ethylamine", Chain({"", "", "OH"}), yarbel::HydroxylToAmino, 2, Chain({"", "", "NH2"}), false},
      {"ethylamine to ethanol", Chain({"", "", "NH2"}), yarbel::AminoToHydroxyl, 2, Chain({"", "", "OH"}), false},
      {"chloroethane to bromoethane", Chain({"", "", "Cl"}), yarbel::HalogenToBromine, 2, Chain({"", "", "Br"}), false},
      {"bromoethane to chloroethane", Chain({"", "", "Br"}), yarbel::BromineToChlorine, 2, Chain({"", "", "Cl"}), false},
      {"bromoethane to iodoethane", Chain({"", "", "Br"}), yarbel::BromineToIodine, 2, Chain({"", "", "I"}), false},
      {"iodoethane to bromoethane", Chain({"", "", "I"}), yarbel::HalogenToBromine, 2, Chain({"", "", "Br"}), false},
  };
  for (const Case& c : cases) {
    auto m = PerceivedWithRings(c.from);
    // The edit works in place, so the molecule drawn from c.from is the edited one from here on.
    EXPECT_EQ(c.edit(*m, c.site), c.removes) << c.name;
    const auto expected = PerceivedWithRings(c.expected);
    EXPECT_EQ(m->atomCount, expected->atomCount) << c.name;
    // Neighbour lists stay mutual after the renumbering.
    for (int a = 0; a < m->atomCount; ++a) {
      for (int i = 0; i < m->atoms[a].neighbourCount; ++i) {
        const yarbel::PerceivedAtom& n = m->atoms[m->atoms[a].neighbours[i]];
        // Removing an atom shifts the numbers of others. A neighbour list that was not updated
        // would name the wrong atom, and that atom would not name this one back.
        EXPECT_NE(std::find(n.neighbours, n.neighbours + n.neighbourCount, a), n.neighbours + n.neighbourCount)
            << c.name << " atom " << a;
      }
    }
    // The edited molecule and the drawn one may number their atoms differently, so they are
    // compared through key and eigenvalues, which do not depend on the numbering.
    const auto got = KeyOf(*m), want = KeyOf(*expected);
    EXPECT_EQ(got.first, want.first) << c.name;
    ASSERT_EQ(got.second.size(), want.second.size()) << c.name;
    // Two different structures could share a key by chance; agreeing eigenvalues make that far
    // less likely.
    EXPECT_TRUE(yarbel::EigenvaluesAgree(got.second, want.second)) << c.name;
  }
}

TEST(HomologSites, ListsOfTypicalStructures) {
  // Decane drawn as a chain 0..9; dipentyl ether C5-O-C5 (oxygen atom 5); toluene with its
  // methyl as atom 6; cyclohexanol; ethylamine; 1-bromo-3-chloropropane.
  const StructureRecord decane = Chain(std::vector<std::string>(10));
  const StructureRecord ether = Chain({"", "", "", "", "", "O", "", "", "", "", ""});
  const StructureRecord toluene = Benzene({"", "", "", "", "", "", ""}, {{0, 6, 1}});
  const StructureRecord furanLike = Draw({"O", "", "", "", ""}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 0, 1}});
  const StructureRecord halides = Chain({"Br", "", "", "", "Cl"});
  // One object serves all five searches, so the checks for empty lists also show that results of
  // an earlier molecule are not carried over.
  yarbel::HomologSites s;
  yarbel::FindHomologSites(*PerceivedWithRings(decane), s);
  // Decane has eight CH2 groups, atoms 1 to 8, but only the first three are listed. The ether
  // below shows that this limit holds for each unbroken run: 1, 2, 3 on one side of the oxygen and
  // 6, 7, 8 on the other.
  EXPECT_EQ(s.chainMethylenes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.methyls, (std::vector<int>{0, 9}));
  EXPECT_TRUE(s.lonelyMethyls.empty());
  yarbel::FindHomologSites(*PerceivedWithRings(ether), s);
  EXPECT_EQ(s.chainMethylenes, (std::vector<int>{1, 2, 3, 6, 7, 8}));
  EXPECT_EQ(s.chainEthers, std::vector<int>{5});
  EXPECT_EQ(s.ethers, std::vector<int>{5});
  yarbel::FindHomologSites(*PerceivedWithRings(toluene), s);
  // A methyl on the ring is listed here, while the two chain ends of decane were not.
  EXPECT_EQ(s.lonelyMethyls, std::vector<int>{6});
  // Atom 0 is missing because it carries the methyl and has no hydrogen left to replace.
  EXPECT_EQ(s.ringMethines, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(s.chainMethylenes.empty());
  yarbel::FindHomologSites(*PerceivedWithRings(furanLike), s);  // tetrahydrofuran: a ring ether only
  EXPECT_EQ(s.ethers, std::vector<int>{0});
  EXPECT_TRUE(s.chainEthers.empty());
  EXPECT_TRUE(s.chainMethylenes.empty());
  yarbel::FindHomologSites(*PerceivedWithRings(halides), s);
  EXPECT_EQ(s.bromines, std::vector<int>{0});
  EXPECT_EQ(s.chlorines, std::vector<int>{4});
  EXPECT_EQ(s.chainMethylenes, (std::vector<int>{1, 2, 3}));
}

TEST(HomologSites, EigenvalueAgreement) {
  struct Case {
    // Values are compared place by place. Against the sum of both sizes, 0.2 / (543 + 543.2) is
    // about 0.00018 and still agrees, while 0.5 / (543 + 543.5) is about 0.00046 and does not. The
    // last case holds the same two numbers in another order and must fail.
    std::vector<double> candidate, stored;
    bool agree;
  } cases[] = {
      {{-181, 543}, {-181, 543}, true},
      {{-181, 543}, {-181, 543.2}, true},    // 0.0002 relative
      {{-181, 543}, {-181, 543.5}, false},   // 0.0005 relative
      {{-181, 543}, {-181, 543, 1}, false},  // another atom count
      {{0.003, 10}, {-0.002, 10}, true},     // both near zero
      {{-3, 10}, {0.001, 10}, false},        // only the stored one is near zero
      {{2, -2}, {-2, 2}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(yarbel::EigenvaluesAgree(c.candidate, c.stored), c.agree)
        << c.candidate[0] << " / " << c.stored[0];
  }
}

std::string WriteOptions(const testing_support::TempDir& dir, const std::vector<std::string>& lines) {
  const std::string path = (dir / "HomologOpts.txt").string();
  std::ofstream out(path);
  for (const std::string& line : lines) out << line << "\n";
  // The stream closes as the function returns, so the text is on disk before the caller reads the
  // path.
  return path;
}

std::vector<std::string> OptionLines(const std::string& flag) {
  std::vector<std::string> lines = {"homolog options"};
  for (int line = 2; line <= 17; ++line) lines.push_back("line " + std::to_string(line) + ";" + flag + " " + flag + "\t" + flag);
  lines.push_back("a;5");
  lines.push_back("b;6");
  lines.push_back("c;" + flag);
  return lines;
}

// The destructor also runs when an ASSERT leaves the test early, so flags changed by one test
// cannot reach the next.
struct OptionsReset {
  ~OptionsReset() { yarbel::ResetHomologOptions(); }
};

TEST(HomologOptionsFile, FlagsAreReadAndKeptWhenTheFileIsMissing) {
  OptionsReset reset;
  testing_support::TempDir dir;
  const yarbel::HomologOptions builtIn;
  EXPECT_TRUE(builtIn.flags[2][2]);
  EXPECT_FALSE(builtIn.flags[17][2]);
  ASSERT_EQ(yarbel::ReadHomologOptions(WriteOptions(dir, OptionLines("F"))), 1);
  for (int line = 2; line <= 17; ++line)
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(yarbel::CurrentHomologOptions().flags[line][i]) << line;
  // A missing file is reported as a failure, yet the flags read before stay in force.
  EXPECT_EQ(yarbel::ReadHomologOptions((dir / "none.txt").string()), -69);
  EXPECT_FALSE(yarbel::CurrentHomologOptions().flags[2][0]);  // the last read stays
  // "T" anywhere in a value sets it; lower case does not; single-flag lines read one.
  ASSERT_EQ(yarbel::ReadHomologOptions(WriteOptions(
                dir, {"h", "a;TRUE true xT", "b;F", "c", "d;T T T", "e;T", "f;T", "g;T", "h;T T", "i; T"})),
            1);
  const auto& o = yarbel::CurrentHomologOptions();
  EXPECT_TRUE(o.flags[2][0]);
  EXPECT_FALSE(o.flags[2][1]);
  EXPECT_TRUE(o.flags[2][2]);
  EXPECT_FALSE(o.flags[4][0]);  // no semicolon: nothing set
  EXPECT_TRUE(o.flags[9][0]);
  EXPECT_FALSE(o.flags[9][1]);
  // The blank after the semicolon is skipped and does not count as an empty first value.
  EXPECT_TRUE(o.flags[10][0]);
  EXPECT_FALSE(o.flags[11][0]);  // lines not in the file are not set
}

// Reports are collected in globals because the status callback is a plain function and cannot
// capture a test's variables.
std::vector<EngineStatus> gHomologReports;
// The number of reports to let pass before a query is answered with cancel; -1 switches cancelling
// off.
int gHomologCancelAt = -1;

void RecordHomologStatus(EngineStatus* s) {
  // The report is stored before the reply is set, and so it is already counted in the test below:
  // with gHomologCancelAt at 0 the first report makes the size 1, and 1 > 0 cancels at once.
  gHomologReports.push_back(*s);
  if (s->kind == kEngineStatusCancelQuery && static_cast<int>(gHomologReports.size()) > gHomologCancelAt &&
      gHomologCancelAt >= 0)
    s->reply = 1;
}

TEST(HomologCandidates, OptionsClockCancelAndCap) {
  OptionsReset reset;
  testing_support::TempDir dir;
  const auto toluene = PerceivedWithRings(Benzene({"", "", "", "", "", "", ""}, {{0, 6, 1}}));
  yarbel::HomologSearch search;
  // A file that cannot be read leaves the current flags alone, so this means the built-in options
  // only while no earlier test has left others behind.
  search.optionsPath = (dir / "missing.txt").string();  // the built-in options
  int64_t now = 0;
  // A clock that stands still keeps the time bound from ever being reached, so this run makes the
  // full list to compare with.
  search.milliseconds = [&] { return now; };
  std::vector<yarbel::HomologCandidate> all, bounded, none;
  ASSERT_EQ(yarbel::GenerateHomologCandidates(*toluene, search, all), 1);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].key, all[i].key);  // sorted, collapsed
  const uint32_t tolueneKey = KeyOf(*toluene).first;
  // The query itself is among the candidates, and a variant that leads back to it is merged with
  // it.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& c) { return c.key == tolueneKey; }), 1);

  // A clock 6 s further on at every look: the second pass ends after its second variant.
  search.milliseconds = [&] { return now += 6000; };
  search.progress.status = RecordHomologStatus;
  search.progress.userValue = 42;
  search.progress.percentStart = 10;
  search.progress.percentEnd = 90;
  gHomologReports.clear();
  gHomologCancelAt = -1;
  ASSERT_EQ(yarbel::GenerateHomologCandidates(*toluene, search, bounded), 1);
  // Running out of time is no failure: the result is still 1, with the variants made so far.
  EXPECT_LT(bounded.size(), all.size());
  ASSERT_EQ(gHomologReports.size(), 5u);  // query, percent, text; query, percent
  EXPECT_EQ(gHomologReports[0].kind, kEngineStatusCancelQuery);
  // The percentages are scaled into the caller's range, so the first report stands at
  // percentStart, 10, and not at 0.
  EXPECT_EQ(gHomologReports[0].percent, 10);
  EXPECT_EQ(gHomologReports[1].kind, kEngineStatusPercent);
  EXPECT_EQ(gHomologReports[2].kind, kEngineStatusText);
  EXPECT_STREQ(gHomologReports[2].text, "homolog search");
  EXPECT_GT(gHomologReports[3].percent, 10);
  EXPECT_EQ(gHomologReports[4].kind, kEngineStatusPercent);
  for (const EngineStatus& r : gHomologReports) EXPECT_EQ(static_cast<intptr_t>(r.userValue), 42);

  // Cancel at the first query: no candidates.
  gHomologReports.clear();
  gHomologCancelAt = 0;
  // Cancelling returns 0, apart from both success (1) and failure (-69).
  EXPECT_EQ(yarbel::GenerateHomologCandidates(*toluene, search, none), 0);
  EXPECT_TRUE(none.empty());
  gHomologCancelAt = -1;

  // More variants than the cap: the search fails as it would without memory.
  search.progress.status = nullptr;
  search.candidateCap = 10;
  // Going over the cap fails the whole search; it does not return a shortened list as the time
  // bound does.
  EXPECT_EQ(yarbel::GenerateHomologCandidates(*toluene, search, none), -69);

  // Every flag off: the query is the only candidate.
  search.candidateCap = 20000;
  search.optionsPath = WriteOptions(dir, OptionLines("F"));
  ASSERT_EQ(yarbel::GenerateHomologCandidates(*toluene, search, none), 1);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].key, tolueneKey);
}

TEST(HomologSearch, StoredEigenvaluesConfirmEachKey) {
  OptionsReset reset;
  testing_support::TempDir dir;
  const std::string hash = (dir / "h").string(), values = (dir / "e").string();
  const StructureRecord propane = Chain({"", "", ""});
  const StructureRecord chloropropane = Chain({"", "", "", "Cl"});
  const StructureRecord bromopropane = Chain({"", "", "", "Br"});
  const StructureRecord iodopropane = Chain({"", "", "", "I"});
  HashDbHandle* h = Lib().createHash(hash.c_str(), values.c_str());
  ASSERT_NE(h, nullptr);
  Lib().addHash(h, 1, &propane);
  Lib().addHash(h, 2, &chloropropane);
  Lib().addHash(h, 3, &bromopropane);
  Lib().addHash(h, 4, &iodopropane);
  // The counts returned on closing stand in for checks on the four adds. The search below needs
  // the closed, sorted file.
  ASSERT_EQ(Lib().closeHash(h), 4);
  yarbel::HomologSearch search;
  search.optionsPath = (dir / "missing.txt").string();
  // Collects identifiers in a set, so the comparisons do not depend on the order of the hits.
  const auto ids = [&](const StructureRecord& query) {
    std::vector<yarbel::HomologHit> hits;
    EXPECT_EQ(yarbel::SearchHomologs(hash.c_str(), values.c_str(), &query, search, 100, hits), 1);
    std::set<int> out;
    for (const auto& hit : hits) out.insert(hit.identifier);
    return out;
  };
  // Halogen exchange; propane itself is no variant of a halopropane (no edit removes Cl).
  EXPECT_EQ(ids(chloropropane), (std::set<int>{2, 3}));
  EXPECT_EQ(ids(bromopropane), (std::set<int>{2, 3, 4}));
  EXPECT_EQ(ids(iodopropane), (std::set<int>{3, 4}));
  // The same key with eigenvalues that differ beyond the tolerance: no hit.
  std::FILE* f = std::fopen(values.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  yarbel::HashRecord record;
  std::FILE* hf = std::fopen(hash.c_str(), "rb");
  int64_t first = 0, last = -1;
  const uint32_t key = KeyOf(*PerceivedWithRings(chloropropane)).first;
  // Looks up the stored record by key, since sorting has moved the records away from adding order
  // and only the record knows the offset of its eigenvalues.
  ASSERT_EQ(yarbel::FindKeyRun(hf, 4, key, first, last), 1);
  ASSERT_EQ(yarbel::ReadHashRecord(hf, first, record), 1);
  std::fclose(hf);
  std::vector<double> stored;
  ASSERT_EQ(yarbel::ReadEigenvalueRecord(f, 1 << 20, record.offset, stored), 1);
  // The last value is the largest. A factor of 1.001 is about 0.0005 when measured against the sum
  // of old and new, the size of difference that EigenvalueAgreement expects to fail.
  stored.back() *= 1.001;
  // Skips the four-byte count so that only the values are overwritten. The seek is also required
  // by C when a stream turns from reading to writing.
  std::fseek(f, record.offset + 4, SEEK_SET);
  std::fwrite(stored.data(), 8, stored.size(), f);
  std::fclose(f);
  // The hash file is unchanged, so the key of structure 2 still matches; only its altered
  // eigenvalues keep it out.
  EXPECT_EQ(ids(chloropropane), std::set<int>{3});
  // Files that cannot be opened fail the search.
  std::vector<yarbel::HomologHit> hits;
  EXPECT_EQ(yarbel::SearchHomologs((dir / "none").string().c_str(), values.c_str(), &propane, search, 10, hits), -69);
}

struct Found {
  int count = 0;
  // The whole array as the library left it, including the entries after the last hit.
  std::vector<StructureHit> hits;
  std::set<std::string> names;
};

// Runs the exported search for the first database entry of that name and translates the
// identifiers of the hits back into names.
Found SearchByName(const yarbel_test::MassBankHashes& db, const std::string& name, int capacity,
                   StructureStatusProc status = nullptr) {
  Found f;
  const auto query = std::find_if(db.names.begin(), db.names.end(), [&](const auto& n) { return n.second == name; });
  EXPECT_NE(query, db.names.end()) << name;
  // The EXPECT above only records a missing name; without this return the end iterator would be
  // read below.
  if (query == db.names.end()) return f;
  // Every entry starts as 7, so one that the library neither fills nor clears can be recognised.
  f.hits.assign(static_cast<size_t>(capacity), StructureHit{7, 7, 7, 7});
  HomologQuery block{capacity, f.hits.data()};
  f.count = Lib().homologs(db.hash.c_str(), db.values.c_str(), &db.structures.at(query->first), status, 9, 0, 100,
                           &block);
  for (int i = 0; i < f.count; ++i) f.names.insert(db.names.at(f.hits[static_cast<size_t>(i)].identifier));
  return f;
}

TEST(HomologSearch, MassBankHomologsOfTheTypicalQueries) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const yarbel_test::MassBankHashes* db = yarbel_test::Hashes();
  ASSERT_NE(db, nullptr);
  struct Case {
    const char* query;
    std::set<std::string> expected;
    // Names that must not turn up, because they lie one step beyond what the edits reach: decane
    // goes down three carbons to heptane, but not four to hexane.
    std::set<std::string> absent;
  } cases[] = {
      {"DECANE", {"DECANE", "NONANE", "OCTANE", "HEPTANE", "UNDECANE", "DODECANE", "TRIDECANE"}, {"HEXANE", "PENTANE"}},
      // Ethylbenzene (line 4), benzene (5), the xylenes and trimethylbenzenes (6), the
      // ethyl-methylbenzenes of the second pass.
      {"TOLUENE",
       {"TOLUENE", "ETHYLBENZENE", "BENZENE", "META-XYLENE", "ORTHO XYLENE", "PARA XYLENE", "1,3,5-TRIMETHYLBENZENE", "1,2,3-TRIMETHYLBENZENE",
        "PARA-ETHYLTOLUENE"},
       {"PROPYLBENZENE", "ISOPROPYLBENZENE"}},
      {"DIETHYL ETHER", {"DIETHYL ETHER", "PENTANE"}, {"HEXANE"}},
      {"1,2-DICHLOROPROPANE", {"1,2-DICHLOROPROPANE", "1,2-DIBROMOPROPANE"}, {"1,2-DIIODOPROPANE"}},
      {"1,2-DIBROMOPROPANE", {"1,2-DIBROMOPROPANE", "1,2-DICHLOROPROPANE", "1,2-DIIODOPROPANE"}, {}},
  };
  for (const Case& c : cases) {
    const Found f = SearchByName(*db, c.query, 500);
    std::string list;
    for (const std::string& name : f.names) list += " | " + name;
    std::printf("%s: %d hits%s\n", c.query, f.count, list.c_str());
    ASSERT_GT(f.count, 0) << c.query;
    // A full array could have cut off hits, and the check after the loop reads the entry behind
    // the last one, which exists only when count is below 500.
    ASSERT_LT(f.count, 500) << c.query;
    for (const std::string& name : c.expected) EXPECT_TRUE(f.names.count(name)) << c.query << " misses " << name;
    for (const std::string& name : c.absent) EXPECT_FALSE(f.names.count(name)) << c.query << " finds " << name;
    for (int i = 0; i < f.count; ++i) {
      EXPECT_EQ(f.hits[static_cast<size_t>(i)].libraryIndex, 0);
      // Homolog hits are not ranked by likeness: each one carries the same distance, 0, and the
      // same similarity, 2.
      EXPECT_EQ(f.hits[static_cast<size_t>(i)].distance, 0.0f);
      EXPECT_EQ(f.hits[static_cast<size_t>(i)].similarity, 2.0f);
    }
    EXPECT_EQ(f.hits[static_cast<size_t>(f.count)].identifier, 0) << "the rest of the array is cleared";
  }
}

// Answers every cancel query with yes, so the search stops at the first one it makes.
void CancelAll(EngineStatus* s) {
  if (s->kind == kEngineStatusCancelQuery) s->reply = 1;
}

TEST(HomologSearch, CapacityCancelAndArguments) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  const yarbel_test::MassBankHashes* db = yarbel_test::Hashes();
  ASSERT_NE(db, nullptr);
  const Found all = SearchByName(*db, "TOLUENE", 500);
  // With five hits or fewer the capacity of 5 below would cut nothing off.
  ASSERT_GT(all.count, 5);
  const Found five = SearchByName(*db, "TOLUENE", 5);
  ASSERT_EQ(five.count, 5);
  // A smaller capacity keeps the head of the same list in the same order.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(five.hits[i].identifier, all.hits[i].identifier);
  // A cancel reply in the second pass: nothing found, the array cleared.
  const Found cancelled = SearchByName(*db, "TOLUENE", 20, CancelAll);
  EXPECT_EQ(cancelled.count, 0);
  // The entries held 7 before the call, so zeros show that the library cleared them after the
  // cancel.
  for (const StructureHit& hit : cancelled.hits) EXPECT_EQ(hit.identifier, 0);
  // Missing arguments: the array is still cleared.
  std::vector<StructureHit> hits(3, StructureHit{7, 7, 7, 7});
  HomologQuery block{3, hits.data()};
  EXPECT_EQ(Lib().homologs(nullptr, db->values.c_str(), &db->structures.begin()->second, nullptr, 0, 0, 100, &block), 0);
  // The last of the three entries is checked, since clearing only the first would not be enough.
  EXPECT_EQ(hits[2].identifier, 0);
  EXPECT_EQ(Lib().homologs(db->hash.c_str(), db->values.c_str(), nullptr, nullptr, 0, 0, 100, &block), 0);
  // Without a query block there is nowhere to put hits, and the call must return 0 without
  // touching one.
  EXPECT_EQ(Lib().homologs(db->hash.c_str(), db->values.c_str(), &db->structures.begin()->second, nullptr, 0, 0, 100,
                           nullptr),
            0);
}

}  // namespace
