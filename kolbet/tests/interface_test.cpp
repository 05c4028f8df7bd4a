// The library as its callers use it: loaded with dlopen, every C function bound by name,
// the database and the estimates reached through them, and nothing else exported.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "kolbet/dump_import.h"
#include "kolbet/kolbet.h"
#include "platform/testing/test_support.h"
#include "test_molecules.h"

namespace {

// Loads the shared library once, binds its C functions into a table of pointers and drives them as
// an outside program would, while the import tool runs as a separate process. The tests share the
// one instance behind Lib(), and with it whichever database is open, so a test that opens a folder
// closes it before it ends. Records go from dump text through an import into a temporary folder,
// which is then opened and queried by keys such as C64175; filled record sets go back through
// freeRecords. Estimates take a drawing or a structure file and run here with no database open.
struct Library {
  void* handle = nullptr;
  // decltype takes the signature from the header without evaluating the name, so the table refers
  // to no symbol of the library at link time.
  decltype(&RI_OpenDB) open = nullptr;
  decltype(&RI_CloseDB) close = nullptr;
  decltype(&RI_GetRIRecords) getRIRecords = nullptr;
  decltype(&RI_GetRecords) getRecords = nullptr;
  decltype(&RI_FreeRecords) freeRecords = nullptr;
  decltype(&RI_GetStructure) getStructure = nullptr;
  decltype(&RI_DumpDB) dump = nullptr;
  decltype(&RI_BaserefSpecPresent) specPresent = nullptr;
  decltype(&RI_TestRange) testRange = nullptr;
  decltype(&RI_Estm) estimate = nullptr;
  decltype(&RI_EstmMol) estimateMol = nullptr;

  template <typename F>
  void Bind(F& f, const char* name) {
    // dlsym gives null for a name the library does not export, so a missing function shows up as a
    // null pointer in the export test.
    f = reinterpret_cast<F>(dlsym(handle, name));
  }
  Library() {
    // RTLD_NOW resolves the library's undefined functions at load, so a missing dependency fails
    // here and not at some later call. RTLD_LOCAL keeps its symbols out of the lookup of libraries
    // loaded afterwards.
    handle = dlopen(KOLBET_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return;
    Bind(open, "RI_OpenDB");
    Bind(close, "RI_CloseDB");
    Bind(getRIRecords, "RI_GetRIRecords");
    Bind(getRecords, "RI_GetRecords");
    Bind(freeRecords, "RI_FreeRecords");
    Bind(getStructure, "RI_GetStructure");
    Bind(dump, "RI_DumpDB");
    Bind(specPresent, "RI_BaserefSpecPresent");
    Bind(testRange, "RI_TestRange");
    Bind(estimate, "RI_Estm");
    Bind(estimateMol, "RI_EstmMol");
  }
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
};

Library& Lib() {
  // Built on the first call and closed at program exit. A failed load is not retried: the handle
  // stays null, so each test asserts it before calling through the table.
  static Library lib;
  return lib;
}

TEST(KolbetLibrary, EveryFunctionIsExportedAndNothingElse) {
  Library& lib = Lib();
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  for (const void* f : {reinterpret_cast<const void*>(lib.open), reinterpret_cast<const void*>(lib.close),
                        reinterpret_cast<const void*>(lib.getRIRecords), reinterpret_cast<const void*>(lib.getRecords),
                        reinterpret_cast<const void*>(lib.freeRecords), reinterpret_cast<const void*>(lib.getStructure),
                        reinterpret_cast<const void*>(lib.dump), reinterpret_cast<const void*>(lib.specPresent),
                        reinterpret_cast<const void*>(lib.testRange), reinterpret_cast<const void*>(lib.estimate),
                        reinterpret_cast<const void*>(lib.estimateMol)})
    EXPECT_NE(f, nullptr);
  // The library's own code stays inside it.
  EXPECT_EQ(dlsym(lib.handle, "_ZN6kolbet12OpenDatabaseEPKcb"), nullptr);
  // nm lists the dynamic symbols the library defines: the eleven functions, besides the
  // linker's and (in sanitizer builds) the runtime's names, which start with "_".
  const std::string command = std::string("nm -D --defined-only ") + KOLBET_LIBRARY_PATH;
  // pclose as the deleter ends the pipe even when an assertion leaves the test early.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string name(line);
    // An nm line reads "0000000000001139 T RI_OpenDB", so the name is what follows the last space.
    // With no space, npos + 1 wraps to 0 and the whole line is kept.
    name = name.substr(name.find_last_of(' ') + 1);
    name.erase(name.find_last_not_of("\n") + 1);
    if (!name.empty() && name[0] != '_') exported.insert(name);
  }
  // Comparing whole sets fails for a missing function as well as for an extra one.
  EXPECT_EQ(exported, (std::set<std::string>{"RI_BaserefSpecPresent", "RI_CloseDB", "RI_DumpDB", "RI_Estm",
                                             "RI_EstmMol", "RI_FreeRecords", "RI_GetRIRecords", "RI_GetRecords",
                                             "RI_GetStructure", "RI_OpenDB", "RI_TestRange"}));
}

TEST(KolbetLibrary, DatabaseThroughTheExports) {
  Library& lib = Lib();
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  testing_support::TempDir dir;
  const std::string mol = kolbet_test::MolText({"C", "C", "O"}, {{1, 2, 1}, {2, 3, 1}});
  const std::string dump = mol + ">  <NAME>\nEthanol\n\n>  <FORMULA>\nC2H6O\n\n>  <CASNO>\n64175\n\n>  <KOVATS INDEX>\n463\n\n"
                                 ">  <COLUMN CLASS>\nStandard non-polar\n\n>  <AUTHORS>\nA. Author\n\n>  <TITLE>\nT\n\n$$$$\n";
  testing_support::WriteTextFile(dir / "in.sdf", dump);
  ASSERT_EQ(kolbet::ImportDump((dir / "in.sdf").string(), dir.path().string()).error, "");

  ASSERT_EQ(lib.open(dir.path().c_str(), 1), 0);
  RIRecordSet set{};
  // The return value is the number of records here, whereas getRecords below returns 0 on success
  // and leaves the number in set.count.
  EXPECT_EQ(lib.getRIRecords("C64175", &set, 10), 1);
  ASSERT_EQ(set.count, 1);
  EXPECT_STREQ(set.records[0].field[1], "Ethanol");
  // Authors and title share one field, joined by a space.
  EXPECT_STREQ(set.records[0].field[20], "A. Author T");
  // The set is released before the next query fills it again.
  EXPECT_EQ(lib.freeRecords(&set), 0);
  EXPECT_EQ(lib.getRecords("C2H6O", 1, &set), 0);
  EXPECT_EQ(set.count, 1);
  lib.freeRecords(&set);
  // The stored index 463 lies within 460 to 465.
  EXPECT_EQ(lib.testRange("C64175", 1, 460, 465), 1);
  EXPECT_EQ(lib.specPresent("C64175"), 0);
  EXPECT_EQ(lib.getStructure("C64175", (dir / "e.mol").c_str()), 0);
  EXPECT_EQ(lib.dump((dir / "out.sdf").c_str()), 1);
  EXPECT_EQ(lib.close(), 0);
  EXPECT_EQ(lib.getRIRecords("C64175", &set, 10), 0) << "closed";

  // The stored structure estimates as the molecule it is.
  RIEstimate e{};
  // The database is already closed, so the estimate rests on e.mol alone: 110.0 + 99.4 + 253.3 =
  // 462.7, not the stored 463.
  ASSERT_EQ(lib.estimateMol((dir / "e.mol").c_str(), &e), 0);
  EXPECT_NEAR(e.estimate, 462.7, 0.05);
  EXPECT_STREQ(e.className, "Alcohols");
}

// Runs the import tool; its exit status, and what it printed in `output`.
int RunImport(const std::string& arguments, std::string& output) {
  // The shell splits the arguments at spaces, and 2>&1 adds error messages to the captured text.
  const std::string command = std::string(KOLBET_IMPORT_PATH) + " " + arguments + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  output.clear();
  char buffer[512];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  // release() takes the pipe from its deleter, because pclose must run just once and its return
  // value carries the exit status.
  const int status = pclose(pipe.release());
  // A tool ended by a signal gives -1, which matches none of the expected codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KolbetImportTool, ImportsReportsAndRefuses) {
  testing_support::TempDir dir;
  const std::string folder = dir.path().string();
  // Both records carry the number 1, so they count as two records of one compound, and neither has
  // a structure block.
  testing_support::WriteTextFile(dir / "in.sdf", ">  <NAME>\nA\n\n>  <CASNO>\n1\n\n$$$$\n>  <NAME>\nB\n\n>  <CASNO>\n1\n\n$$$$\n");
  // The text ends without "$$$$", and the error names its last line, 3.
  testing_support::WriteTextFile(dir / "bad.sdf", ">  <NAME>\nA\n\n");
  testing_support::WriteTextFile(dir / "spectra.txt", "C1 5\n");
  std::string out;
  EXPECT_EQ(RunImport("", out), 2);
  EXPECT_NE(out.find("usage"), std::string::npos);
  EXPECT_EQ(RunImport(folder + "/bad.sdf " + folder, out), 1);
  EXPECT_NE(out.find("bad.sdf line 3"), std::string::npos) << out;
  // What killed imports left is removed; the file of an import still running stays.
  const pid_t dead = ::fork();
  // _exit skips the exit handlers and the flushing of buffers the child copied from the test
  // process. Once waitpid has reaped it, its id belongs to no running process.
  if (dead == 0) ::_exit(0);
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const std::string killed = "ri.sqlite.importing-" + std::to_string(dead);
  // The parent of the test process stands in for another import that is still alive.
  const std::string running = "ri.sqlite.importing-" + std::to_string(::getppid());
  testing_support::WriteTextFile(dir / killed, "left by a killed import");
  testing_support::WriteTextFile(dir / running, "another import's");
  EXPECT_EQ(RunImport(folder + "/in.sdf " + folder + " --spectra " + folder + "/spectra.txt", out), 0);
  EXPECT_EQ(out, "2 records of 1 compounds (0 structures) imported\n");
  EXPECT_FALSE(std::filesystem::exists(dir / killed));
  EXPECT_TRUE(std::filesystem::exists(dir / running));
  // A tag line with stray bytes before its "<": refused with its line, the database kept.
  testing_support::WriteTextFile(dir / "damaged.sdf",
                                 ">  <NAME>\nA\n\n>  <CASNO>\n1\n\n$$$$\n"
                                 "B\n\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n"
                                 ">  \xCF\xCF<CASNO>\n64175\n\n>  <NAME>\nEthanol\n\n$$$$\n");
  EXPECT_EQ(RunImport(folder + "/damaged.sdf " + folder, out), 1);
  // The stray bytes come out as the printable text \xCF. The line number counts from the top of
  // the file: seven lines of the first record, five of the structure, then the tag.
  EXPECT_EQ(out, "kolbet-import: " + folder +
                     "/damaged.sdf line 13: \">  \\xCF\\xCF<CASNO>\" is no item line \">  <TAG>\" and no line of a "
                     "structure\n");
  Library& lib = Lib();
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  // The folder still holds the import that succeeded, so the refused one has not replaced it: the
  // value 5 from spectra.txt and both records are found.
  ASSERT_EQ(lib.open(folder.c_str(), 0), 0);
  EXPECT_EQ(lib.specPresent("C1"), 5);
  RIRecordSet set{};
  EXPECT_EQ(lib.getRIRecords("C1", &set, 5), 2);
  lib.freeRecords(&set);
  lib.close();
}

TEST(KolbetLibrary, EstimatesFromDrawingsAndFiles) {
  Library& lib = Lib();
  ASSERT_NE(lib.handle, nullptr) << dlerror();
  RIEstimate e{};
  // Toluene drawn with aromatic bonds and a labelled methyl.
  const std::vector<kolbet_test::DrawnAtom> ring = {{0, 0, ""}, {20, 0, ""}, {30, 17, ""}, {20, 34, ""}, {0, 34, ""}, {-10, 17, ""}, {-30, 17, "CH3"}};
  auto bonds = kolbet_test::Ring(1, 6, true);
  // Atom 6 at (-10, 17) is the ring corner next to the methyl. The sum is 110.0 + 5 x 113.4 +
  // 116.6 = 793.6, as for toluene read from a file.
  bonds.push_back({6, 7, 1});
  const StructureRecord toluene = kolbet_test::Drawing(ring, bonds);
  ASSERT_EQ(lib.estimate(&toluene, &e), 0);
  EXPECT_NEAR(e.estimate, 793.6, 0.05);
  EXPECT_DOUBLE_EQ(e.interval, 55.0);
  EXPECT_STREQ(e.className, "Aromatic Hydrocarbons");

  // Failures leave the result untouched.
  const RIEstimate before = {1.5, 2.5, "unchanged"};
  e = before;
  // One carbon is too few for an estimate.
  const StructureRecord methanol = kolbet_test::Drawing({{0, 0, ""}, {20, 0, "OH"}}, {{1, 2, 1}});
  EXPECT_EQ(lib.estimate(&methanol, &e), 1);
  EXPECT_EQ(lib.estimateMol("/nonexistent/x.mol", &e), 1);
  EXPECT_EQ(lib.estimate(nullptr, &e), 1);
  EXPECT_EQ(e.estimate, before.estimate);
  // This compares the pointers, not the text, so even an equal string stored elsewhere would fail.
  EXPECT_EQ(e.className, before.className);
}

}  // namespace
