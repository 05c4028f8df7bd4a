// The run command's first run on a fresh machine: scripts/setup-libraries.sh (what
// scripts/run.sh does before it starts Tolvan) on empty home and data folders makes the main
// library from an SD file of public spectra (with structures) and the tandem library with
// its tree from the gzip-compressed tandem spectra, points tolvan.ini at both and registers
// Brenzik; a second run keeps what is there. Tolvan itself (a real process, offscreen) then
// searches each library. The spectra are the first records of the shared files, so that
// the test stays quick.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan32/testing/gunzip.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteTextFile;

// The first `n` records of a text file (gzip-compressed or not), records ending with a line
// that starts with `end` ("$$$$" for SD files), or starting with one (MSP "Name:").
std::string FirstRecords(const fs::path& file, int n, const std::string& end, bool endsRecord) {
  gzFile in = gzopen(file.c_str(), "rb");
  std::string text;
  char line[65536];
  int seen = 0;
  while (in && gzgets(in, line, sizeof line)) {
    const bool mark = std::string_view(line).starts_with(end);
    if (mark && !endsRecord && ++seen > n) break;
    text += line;
    if (mark && endsRecord && ++seen == n) break;
  }
  if (in) gzclose(in);
  return text;
}

// One MSP record of `text` (the first whose name line is `name`), as a query.
std::string RecordNamed(const std::string& text, const std::string& name) {
  const size_t at = text.find("Name: " + name + "\n");
  if (at == std::string::npos) return {};
  const size_t end = text.find("\n\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1) + "\n";
}

bool WaitForFile(const fs::path& file, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The "Hit 1" line of the result file's block for `unknown`.
std::string FirstHitOf(const std::string& results, const std::string& unknown) {
  const size_t block = results.find("Unknown: " + unknown);
  if (block == std::string::npos) return {};
  const size_t hit = results.find("Hit 1  : ", block);
  return hit == std::string::npos ? std::string() : results.substr(hit, results.find('\n', hit) - hit);
}

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto sdf = testing_support::MassbankFile("ei.sdf");
    const auto msp = testing_support::MassbankFile("ei.msp");
    const auto msms = testing_support::MassbankFile("msms.msp.gz");
    if (!sdf || !msp || !msms) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp, ei.sdf, msms.msp.gz");
    fs::create_directories(shared_ / "massbank");
    WriteTextFile(shared_ / "massbank" / "ei.sdf", FirstRecords(*sdf, 60, "$$$$", true));
    tandemText_ = FirstRecords(*msms, 300, "Name:", false);
    WriteTextFile(shared_ / "massbank" / "msms.msp.gz", testing_support::GzipBytes(tandemText_));
    eiText_ = platform::ReadWholeFile(*msp).value_or("");
    for (const fs::path& folder : {home_, runtime_}) fs::create_directories(folder);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  }

  void TearDown() override {
    if (tolvan_.state() != QProcess::NotRunning) {
      tolvan_.terminate();
      if (!tolvan_.waitForFinished(10000)) tolvan_.kill();
      tolvan_.waitForFinished(5000);
    }
  }

  QProcessEnvironment FreshEnvironment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"TOLVAN_WORKING_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) env.remove(name);
    env.insert("HOME", QString::fromStdString(home_.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
    env.insert("TOLVAN_SHARED_DATA_DIR", QString::fromStdString(shared_.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }

  // scripts/setup-libraries.sh on the build folder; its exit status and output.
  int RunSetUp(std::string* output) {
    QProcess setUp;
    setUp.setProcessEnvironment(FreshEnvironment());
    setUp.setProcessChannelMode(QProcess::MergedChannels);
    setUp.start("bash", {QStringLiteral(TOLVAN_SOURCE_DIR "/scripts/setup-libraries.sh"), QStringLiteral(TOLVAN_BUILD_DIR)});
    EXPECT_TRUE(setUp.waitForFinished(300000));
    *output = setUp.readAll().toStdString();
    return setUp.exitCode();
  }

  // Tolvan started as a calling program starts it, with one spectra file to search; the
  // result file once "SRCREADY.TXT" is there, with `hits` hits of each spectrum.
  std::string SearchThroughTolvan(const std::string& spectra, int searchType, int hits = 2) {
    const fs::path work = data_ / "tolvan";
    platform::Profile(work / "tolvan.ini").WriteString("Search Options", "Automatic", "1");
    platform::Profile(work / "tolvan.ini").WriteString("Search Options", "Type", std::to_string(searchType));
    platform::Profile(work / "tolvan.ini").WriteString("Search Options", "Hits to Print", std::to_string(hits));
    WriteTextFile(home_ / "query.msp", spectra);
    WriteTextFile(work / "request.loc", (home_ / "query.msp").string() + "\r\n");
    WriteTextFile(work / "AUTOIMP.MSD", (work / "request.loc").string() + "\r\n");
    std::error_code ignored;
    fs::remove(work / "SRCREADY.TXT", ignored);
    tolvan_.setProcessEnvironment(FreshEnvironment());
    tolvan_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tolvan_.start(TOLVAN_PROGRAM_PATH, {"/PAR=2"});
    EXPECT_TRUE(tolvan_.waitForStarted(10000));
    EXPECT_TRUE(WaitForFile(work / "SRCREADY.TXT", std::chrono::seconds(180))) << "no SRCREADY.TXT";
    size_t records = 0;
    for (size_t at = spectra.find("Name: "); at != std::string::npos; at = spectra.find("Name: ", at + 1)) ++records;
    EXPECT_EQ(platform::ReadWholeFile(work / "SRCREADY.TXT").value_or(""), std::to_string(records) + "\r\n");
    const std::string results = platform::ReadWholeFile(work / "SRCRESLT.TXT").value_or("");
    TearDown();
    return results;
  }

  TempDir root_;
  fs::path shared_ = root_ / "shared";
  fs::path home_ = root_ / "home";
  fs::path data_ = home_ / ".local" / "share";
  fs::path runtime_ = root_ / "run";
  std::string tandemText_, eiText_;
  QProcess tolvan_;
};

TEST_F(FirstRun, BothLibrariesAreMadeOnceRegisteredAndSearched) {
  std::string output;
  ASSERT_EQ(RunSetUp(&output), 0) << output;
  const fs::path libraries = data_ / "tolvan" / "libraries";
  // The main library from the SD file: its structures with their substructure files and
  // structure-similarity databases, the group weights beside it.
  EXPECT_TRUE(fs::exists(libraries / "BASEREF" / "SUBINFO")) << output;
  EXPECT_TRUE(fs::exists(libraries / "BASEREF" / "Cmb_U_base.sdb")) << output;
  EXPECT_TRUE(fs::exists(libraries / "Cmb_Wts.sdb")) << output;
  // The tandem library from the compressed file, with its tree, read-only.
  EXPECT_TRUE(fs::exists(libraries / "kesp_msms" / "tree.txt")) << output;
  const auto store = libraries / "kesp_msms" / "USER.DBU";
  ASSERT_TRUE(fs::exists(store)) << output;
  EXPECT_EQ(fs::status(store).permissions() & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
            fs::perms::none);
  EXPECT_FALSE(fs::exists(libraries / ".building")) << "nothing left of the builds";
  for (const auto& entry : fs::directory_iterator(libraries))
    EXPECT_EQ(entry.path().filename().string().rfind(".building", 0), std::string::npos) << entry.path();

  // tolvan.ini names the folder and chooses both libraries.
  const platform::Profile ini(data_ / "tolvan" / "tolvan.ini");
  EXPECT_EQ(ini.GetString("MAIN", "Library Directory", ""), libraries.string() + "/");
  EXPECT_EQ(ini.GetString("Libraries", "Library_0", ""), "baseref");
  EXPECT_EQ(ini.GetString("Libraries", "Library_1", ""), "kesp_msms");
  EXPECT_EQ(ini.GetString("Libraries", "Order_7", ""), "2 1 2");  // the spectrum search: both
  EXPECT_EQ(ini.GetString("Libraries", "Order_8", ""), "1 1");    // structure similarity: the main library
  // Brenzik is registered: the launcher finds the program from here.
  const auto registration = platform::ReadWholeFile(data_ / "tolvan" / "automation" / "Brenzik.Application.ini");
  ASSERT_TRUE(registration) << output;
  EXPECT_NE(registration->find(TOLVAN_BRENZIK_PATH " /Automation"), std::string::npos) << *registration;

  // A second run builds nothing and keeps the libraries as they are.
  const auto madeAt = fs::last_write_time(store);
  ASSERT_EQ(RunSetUp(&output), 0) << output;
  EXPECT_EQ(output.find("Building the library"), std::string::npos) << output;
  EXPECT_EQ(fs::last_write_time(store), madeAt);

  // Tolvan searches the main library (an EI spectrum of a compound in it, from the other
  // file of the public spectra) and the tandem library (one of its own spectra).
  const std::string eiQuery = RecordNamed(eiText_, "1-NITROPYRENE");
  ASSERT_FALSE(eiQuery.empty());
  const std::string eiHit = FirstHitOf(SearchThroughTolvan(eiQuery, 1), "1-NITROPYRENE");
  EXPECT_NE(eiHit.find("<<1-NITROPYRENE>>"), std::string::npos) << eiHit;
  EXPECT_NE(eiHit.find("Lib: <<baseref>>"), std::string::npos) << eiHit;

  const std::string tandemQuery = RecordNamed(tandemText_, "Mellein");
  ASSERT_FALSE(tandemQuery.empty());
  const std::string tandemHit = FirstHitOf(SearchThroughTolvan(tandemQuery, 6), "Mellein");
  EXPECT_NE(tandemHit.find("<<Mellein>>"), std::string::npos) << tandemHit;
  EXPECT_NE(tandemHit.find("Lib: <<kesp_msms>>"), std::string::npos) << tandemHit;
}

// EI unknowns (records of the EI file, whose compounds the main library holds) searched on
// the libraries of the first run, both chosen for the spectrum search: no hit is a tandem
// spectrum, and every hit, match and probability is what the main library alone gives; the
// answer file says so. The "Neutral Loss" search of the same unknowns finds each compound in
// the main library first.
TEST_F(FirstRun, EiUnknownsMeetNoTandemSpectrumWhateverTheLibrariesChosen) {
  std::string output;
  ASSERT_EQ(RunSetUp(&output), 0) << output;
  const platform::Profile ini(data_ / "tolvan" / "tolvan.ini");
  ASSERT_EQ(ini.GetString("Libraries", "Order_7", ""), "2 1 2");
  const std::vector<std::string> names = {"1-NITROPYRENE", "2,5-DICHLOROPHENOL", "2,4,6-TRICHLOROPHENOL"};
  std::string unknowns;
  for (const std::string& name : names) {
    const std::string record = RecordNamed(eiText_, name);
    ASSERT_FALSE(record.empty()) << name;
    unknowns += record;
  }
  // Ident, the search the first run sets (the engine's tests take every EI search type).
  const std::string both = SearchThroughTolvan(unknowns, 1, 100);
  ASSERT_NE(both.find("Hit 1  : <<1-NITROPYRENE>>"), std::string::npos) << both;
  EXPECT_EQ(both.find("Lib: <<kesp_msms>>"), std::string::npos) << both;
  platform::Profile(data_ / "tolvan" / "tolvan.ini").WriteString("Libraries", "Order_7", "1 1");
  const std::string mainAlone = SearchThroughTolvan(unknowns, 1, 100);
  platform::Profile(data_ / "tolvan" / "tolvan.ini").WriteString("Libraries", "Order_7", "2 1 2");
  EXPECT_EQ(both, mainAlone);
  const std::string losses = SearchThroughTolvan(unknowns, 4, 100);
  EXPECT_EQ(losses.find("Lib: <<kesp_msms>>"), std::string::npos) << losses;
  for (const std::string& name : names) {
    const std::string hit = FirstHitOf(losses, name);
    EXPECT_NE(hit.find("<<" + name + ">>"), std::string::npos) << hit;
    EXPECT_NE(hit.find("MF: 999"), std::string::npos) << hit;
    EXPECT_NE(hit.find("Lib: <<baseref>>"), std::string::npos) << hit;
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
