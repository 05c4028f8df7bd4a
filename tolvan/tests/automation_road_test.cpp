// The road of one request, end to end: a calling program hands a file of spectra over
// through "AUTOIMP.MSD" and a locator file, starts Tolvan (a real process, offscreen) with
// /PAR=2, waits for "SRCREADY.TXT" and reads "SRCRESLT.TXT". The library is built from the
// public EI spectra by tolvan-libbuild; the queries are spectra of compounds that have
// replicate spectra in the same data, and each best hit must be the query's compound
// (same first 14 characters of the InChIKey). Then a second start hands a new request to
// the running program, and a third asks for the compounds of a molecular weight. Bad
// requests of every kind each end with an answer file within a bounded wait.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/testing/test_support.h"
#include "ulmetra/ulmetra.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WaitForFile;
using testing_support::WriteTextFile;

struct MspRecord {
  std::string text;  // the record as it stands in the file
  std::string name;
  std::string inchiKey14;
};

std::vector<MspRecord> ReadRecords(const fs::path& file) {
  const std::string all = platform::ReadWholeFile(file).value_or("");
  std::vector<MspRecord> records;
  std::istringstream in(all);
  std::string line;
  MspRecord current;
  auto flush = [&] {
    if (!current.text.empty()) records.push_back(current);
    current = {};
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      flush();
      continue;
    }
    current.text += line + "\n";
    if (line.rfind("Name: ", 0) == 0) current.name = line.substr(6);
    if (line.rfind("InChIKey: ", 0) == 0 && line.size() >= 24) current.inchiKey14 = line.substr(10, 14);
  }
  flush();
  return records;
}

// The first hit's name of each "Unknown:" block, with the unknown's name.
struct ResultBlock {
  std::string unknown;
  std::string bestHit;  // empty when the block has no hit
};

std::vector<ResultBlock> ParseResultFile(const std::string& bytes) {
  std::vector<ResultBlock> blocks;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Unknown: ", 0) == 0) {
      std::string name = line.substr(9, 60);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      blocks.push_back({name, ""});
    } else if (line.rfind("Hit 1  : <<", 0) == 0 && !blocks.empty()) {
      const size_t end = line.find(">>", 11);
      blocks.back().bestHit = line.substr(11, end - 11);
    }
  }
  return blocks;
}

class AutomationRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    records_ = ReadRecords(*msp);
    fs::create_directories(work_);
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(config_);
    fs::create_directories(data_);

    QProcess build;
    build.start(TOLVAN_LIBBUILD_PATH, {"--kind", "main", QString::fromStdString((work_ / "Library" / "BASEREF").string()),
                                       QString::fromStdString(msp->string())});
    ASSERT_TRUE(build.waitForFinished(300000));
    ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();

    WriteTextFile(work_ / "tolvan.ini", "[MAIN]\r\nLibrary Directory=" + (work_ / "Library").string() +
                                            "/\r\n[Search Options]\r\nAutomatic=1\r\nHits to Print=3\r\n");
    // The third program records the arguments it was started with.
    const fs::path script = root_ / "third party.sh";
    WriteTextFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/third-args.txt\"\n");
    fs::permissions(script, fs::perms::owner_all);
    WriteTextFile(work_ / "THIRDPARTY.MSD", "\"" + script.string() + "\" --from-tolvan\r\n");
  }

  void TearDown() override {
    if (first_.state() != QProcess::NotRunning) {
      first_.terminate();
      if (!first_.waitForFinished(10000)) first_.kill();
      first_.waitForFinished(5000);
    }
  }

  void Start(QProcess& process, const QStringList& arguments, bool namedWorkingFolder = true) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TOLVAN_WORKING_DIR");
    if (namedWorkingFolder) env.insert("TOLVAN_WORKING_DIR", QString::fromStdString(work_.string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((root_ / "xdg data").string()));
    env.insert("HOME", QString::fromStdString((root_ / "home").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config_.string()));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(work_.string()));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(TOLVAN_PROGRAM_PATH, arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Writes the request as a calling program does: the spectra file, the locator file and
  // "AUTOIMP.MSD" naming it.
  void WriteRequest(const std::vector<MspRecord>& queries, const std::string& spectraName, const std::string& keyword,
                    const std::string& locatorName) {
    std::string text;
    for (const auto& q : queries) text += q.text + "\n";
    WriteTextFile(data_ / spectraName, text);
    WriteTextFile(work_ / locatorName,
                  (data_ / spectraName).string() + (keyword.empty() ? "" : " " + keyword) + "\r\n0 4711\r\n");
    WriteTextFile(work_ / "AUTOIMP.MSD", (work_ / locatorName).string() + "\r\n");
  }

  // Every query's block, in query order, with the right compound first.
  void ExpectRightBestHits(const std::vector<MspRecord>& queries) {
    std::multimap<std::string, std::string> keysOfName;
    for (const auto& r : records_) keysOfName.emplace(r.name, r.inchiKey14);
    ASSERT_TRUE(WaitForFile(work_ / "SRCREADY.TXT", std::chrono::seconds(180))) << "no SRCREADY.TXT";
    EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), std::to_string(queries.size()) + "\r\n");
    const auto blocks = ParseResultFile(platform::ReadWholeFile(work_ / "SRCRESLT.TXT").value_or(""));
    ASSERT_EQ(blocks.size(), queries.size());
    for (size_t i = 0; i < queries.size(); ++i) {
      EXPECT_EQ(blocks[i].unknown, queries[i].name.substr(0, 60));
      const auto [from, to] = keysOfName.equal_range(blocks[i].bestHit);
      std::set<std::string> keys;
      for (auto it = from; it != to; ++it) keys.insert(it->second);
      EXPECT_TRUE(keys.count(queries[i].inchiKey14) == 1)
          << queries[i].name << " (" << queries[i].inchiKey14 << "): best hit " << blocks[i].bestHit;
    }
  }

  // A later start with `arguments`, which hands them to the running program and ends.
  void StartLater(const QStringList& arguments) {
    QProcess later;
    Start(later, arguments);
    ASSERT_TRUE(later.waitForFinished(30000));
    EXPECT_EQ(later.exitCode(), 0);
  }

  TempDir root_;
  fs::path work_ = root_ / "work";
  fs::path runtime_ = root_ / "run";
  fs::path config_ = root_ / "config";
  fs::path data_ = root_ / "instrument data";  // a blank in the path the caller hands over
  std::vector<MspRecord> records_;
  QProcess first_;
};

TEST_F(AutomationRoad, CallerHandsSpectraOverAndReadsTheHits) {
  // Queries: one spectrum of each of 12 compounds that have replicate spectra in the data.
  std::map<std::string, int> perCompound;
  for (const auto& r : records_) {
    if (!r.inchiKey14.empty()) ++perCompound[r.inchiKey14];
  }
  std::vector<MspRecord> queries;
  std::set<std::string> taken;
  for (size_t i = 0; i < records_.size() && queries.size() < 12; i += 97) {
    const MspRecord& r = records_[i];
    if (r.inchiKey14.empty() || perCompound[r.inchiKey14] < 2 || !taken.insert(r.inchiKey14).second) continue;
    queries.push_back(r);
  }
  ASSERT_EQ(queries.size(), 12u);

  WriteRequest(queries, "run 1.msp", "APPEND", "locator1.txt");
  Start(first_, {"/PAR=2"});
  ExpectRightBestHits(queries);
  EXPECT_FALSE(fs::exists(work_ / "locator1.txt")) << "the locator file is deleted once read";
  size_t hitListFiles = 0;
  for (const auto& e : fs::directory_iterator(work_)) hitListFiles += e.path().extension() == ".HLM" ? 1 : 0;
  EXPECT_EQ(hitListFiles, queries.size()) << "one hit-list file per search";
  const std::string history = platform::ReadWholeFile(work_ / "Library.his").value_or("");
  EXPECT_EQ(static_cast<size_t>(std::count(history.begin(), history.end(), '\n')), queries.size());
  ASSERT_TRUE(WaitForFile(root_ / "third-args.txt", std::chrono::seconds(20)));
  EXPECT_EQ(platform::ReadWholeFile(root_ / "third-args.txt").value_or(""),
            "--from-tolvan\n" + (data_ / "run 1.msp").string() + "\n");

  // A second start hands the next request to the running program and ends.
  fs::remove(work_ / "SRCREADY.TXT");
  const std::vector<MspRecord> second(queries.begin(), queries.begin() + 3);
  WriteRequest(second, "run 2.msp", "overwrite", "locator2.txt");
  QProcess later;
  Start(later, {"/PAR=2"});
  ASSERT_TRUE(later.waitForFinished(30000));
  EXPECT_EQ(later.exitCode(), 0);
  ExpectRightBestHits(second);
  EXPECT_EQ(first_.state(), QProcess::Running);

  // A molecular-weight request: the compounds of 1-nitropyrene's weight.
  QProcess mw;
  Start(mw, {"/MW=247"});
  ASSERT_TRUE(mw.waitForFinished(30000));
  ASSERT_TRUE(WaitForFile(work_ / "MWReady.txt", std::chrono::seconds(60)));
  const std::string ready = platform::ReadWholeFile(work_ / "MWReady.txt").value_or("");
  const std::string result = platform::ReadWholeFile(work_ / "MWResult.txt").value_or("");
  const size_t lines = static_cast<size_t>(std::count(result.begin(), result.end(), '\n'));
  EXPECT_GT(lines, 0u);
  EXPECT_EQ(ready, "MW=247\t" + std::to_string(lines) + "\r\n");
  EXPECT_NE(result.find("1-NITROPYRENE\tC16H9NO2\t"), std::string::npos) << result;
}

// The caller's view of bad requests: whatever it hands over, "SRCREADY.TXT" appears (0
// when nothing was searched), the previous request's hits are gone, and Tolvan keeps
// serving: a FIFO or a device in place of a request file blocks nothing.
TEST_F(AutomationRoad, EveryBadRequestEndsWithAnAnswer) {
  const std::vector<MspRecord> two(records_.begin(), records_.begin() + 2);
  std::string twoText;
  for (const auto& q : two) twoText += q.text + "\n";
  WriteTextFile(data_ / "empty.msp", "");
  WriteTextFile(data_ / "words.msp", "no spectra in here\n");
  const fs::path unicodeFolder = data_ / "Pr\xc3\xbc" "fung \xc3\xa9" "t\xc3\xa9";  // "Prüfung été"
  fs::create_directories(unicodeFolder);
  WriteTextFile(unicodeFolder / "l\xc3\xa4uft.msp", twoText);
  WriteTextFile(root_ / "victim.txt", "the user's own file\n");
  const auto locatorSays = [&](const std::string& line) {
    WriteTextFile(work_ / "loc.txt", line + "\r\n0 1\r\n");
    WriteTextFile(work_ / "AUTOIMP.MSD", "loc.txt\r\n");
  };
  struct Case {
    const char* label;
    std::function<void()> write;  // writes the request
    const char* ready;
  };
  const std::vector<Case> cases = {
      {"spectra file missing", [&] { locatorSays((data_ / "gone.msp").string()); }, "0\r\n"},
      {"empty spectra file", [&] { locatorSays((data_ / "empty.msp").string()); }, "0\r\n"},
      {"no spectrum in the file", [&] { locatorSays((data_ / "words.msp").string()); }, "0\r\n"},
      {"spectra path over 4095 bytes", [&] { locatorSays("/" + std::string(4100, 'a')); }, "0\r\n"},
      {"no locator file", [&] { WriteTextFile(work_ / "AUTOIMP.MSD", "gone-locator.txt\r\n"); }, "0\r\n"},
      {"locator is a FIFO",
       [&] {
         ASSERT_EQ(::mkfifo((work_ / "fifo-loc").c_str(), 0600), 0);
         WriteTextFile(work_ / "AUTOIMP.MSD", "fifo-loc\r\n");
       },
       "0\r\n"},
      {"AUTOIMP.MSD is a FIFO",
       [&] {
         fs::remove(work_ / "AUTOIMP.MSD");
         ASSERT_EQ(::mkfifo((work_ / "AUTOIMP.MSD").c_str(), 0600), 0);
       },
       "0\r\n"},
      {"AUTOIMP.MSD links to an endless device",
       [&] {
         fs::remove(work_ / "AUTOIMP.MSD");
         fs::create_symlink("/dev/zero", work_ / "AUTOIMP.MSD");
       },
       "0\r\n"},
      {"locator is a link to the user's file",
       [&] {
         fs::remove(work_ / "AUTOIMP.MSD");
         fs::create_symlink(root_ / "victim.txt", work_ / "link-loc");
         WriteTextFile(work_ / "AUTOIMP.MSD", "link-loc\r\n");
       },
       "0\r\n"},
      {"locator path climbs to a file that is no locator",
       [&] { WriteTextFile(work_ / "AUTOIMP.MSD", "../victim.txt\r\n"); }, "0\r\n"},
      {"UTF-8 spectra path", [&] { locatorSays((unicodeFolder / "l\xc3\xa4uft.msp").string() + " OVERWRITE"); },
       "2\r\n"},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteTextFile(work_ / "SRCRESLT.TXT", "Unknown: the previous request\r\n");
    fs::remove(work_ / "SRCREADY.TXT");
    c.write();
    if (first) {
      Start(first_, {"/PAR=2"});
      first = false;
    } else {
      StartLater({"/PAR=2"});
    }
    ASSERT_TRUE(WaitForFile(work_ / "SRCREADY.TXT", std::chrono::seconds(60))) << "no answer";
    EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), c.ready);
    const std::string result = platform::ReadWholeFile(work_ / "SRCRESLT.TXT").value_or("<none>");
    EXPECT_EQ(result.find("the previous request"), std::string::npos) << "an old answer is never read as new";
    ASSERT_EQ(first_.state(), QProcess::Running);
  }
  EXPECT_TRUE(fs::is_symlink(work_ / "link-loc")) << "a link in place of a locator is not deleted";
  EXPECT_EQ(platform::ReadWholeFile(root_ / "victim.txt").value_or(""), "the user's own file\n");
  const auto blocks = ParseResultFile(platform::ReadWholeFile(work_ / "SRCRESLT.TXT").value_or(""));
  ASSERT_EQ(blocks.size(), 2u) << "the UTF-8 path was read";

  // Molecular weights that ask for nothing are answered with no compounds.
  const std::pair<const char*, const char*> weights[] = {{"/MW=0", "MW=0\t0\r\n"},
                                                         {"/MW=-5", "MW=-5\t0\r\n"},
                                                         {"/MW=abc", "MW=0\t0\r\n"}};
  for (const auto& [argument, ready] : weights) {
    fs::remove(work_ / "MWReady.txt");
    StartLater({argument});
    ASSERT_TRUE(WaitForFile(work_ / "MWReady.txt", std::chrono::seconds(30))) << argument;
    EXPECT_EQ(platform::ReadWholeFile(work_ / "MWReady.txt").value_or(""), ready);
    EXPECT_EQ(platform::ReadWholeFile(work_ / "MWResult.txt").value_or("<none>"), "");
  }
}

// Requests that cannot be served as asked still end with an answer: automatic search off
// (the spectra are imported, none searched), a locator that others may write in a working
// folder the installer opened to the group (not taken; the user's own one is), a program
// after the request that is to make a file in that folder (not started; one making it in a
// folder of the user's is), and a direct start without a library, which answers and ends
// instead of waiting on a folder dialog.
TEST_F(AutomationRoad, RequestsThatCannotBeServedAreAnswered) {
  const std::vector<MspRecord> two(records_.begin(), records_.begin() + 2);

  WriteTextFile(work_ / "tolvan.ini", "[MAIN]\r\nLibrary Directory=" + (work_ / "Library").string() +
                                          "/\r\n[Search Options]\r\nAutomatic=0\r\n");
  WriteRequest(two, "off.msp", "", "locator-off.txt");
  Start(first_, {"/PAR=2"});
  ASSERT_TRUE(WaitForFile(work_ / "SRCREADY.TXT", std::chrono::seconds(60)));
  EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), "0\r\n");
  EXPECT_FALSE(fs::exists(work_ / "SRCRESLT.TXT"));

  // The installer's grant opens the working folder to the users' group, and its inherited
  // entries give the caller's new files the group's write permission: the user's request
  // is still taken; a locator everyone may write is not, and stays.
  int32_t detail = -1;
  SetPermA(work_.c_str(), &detail);
  struct stat st {};
  // Without ACLs here (or without the group) the grant changes nothing: the group bits then
  // open the folder the same way.
  if (::stat(work_.c_str(), &st) != 0 || (st.st_mode & S_IWGRP) == 0) ::chmod(work_.c_str(), 02775);
  for (const char* mode : {"own", "everyone's"}) {
    SCOPED_TRACE(mode);
    fs::remove(work_ / "SRCREADY.TXT");
    WriteRequest(two, "open.msp", "", "locator-open.txt");
    const bool own = std::string(mode) == "own";
    if (!own) ::chmod((work_ / "locator-open.txt").c_str(), 0666);
    StartLater({"/PAR=2"});
    ASSERT_TRUE(WaitForFile(work_ / "SRCREADY.TXT", std::chrono::seconds(60)));
    EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), "0\r\n");
    EXPECT_EQ(fs::exists(work_ / "locator-open.txt"), !own) << "the user's own request is taken, the other refused";
  }
  // The user's private request names the program to run after it, and a file for that
  // program to make: not in the opened working folder, where a group member could make it
  // first (a script of theirs, say), but in a folder of the user's.
  const fs::path mine = root_ / "mine";
  fs::create_directories(mine);
  ::chmod(mine.c_str(), 0700);
  for (const fs::path& made : {work_ / "x", mine / "x"}) {
    SCOPED_TRACE(made.string());
    fs::remove(work_ / "SRCREADY.TXT");
    WriteTextFile(work_ / "THIRDPARTY.MSD", "/usr/bin/touch " + made.string() + "\r\n");
    WriteRequest(two, "touch.msp", "", "locator-touch.txt");
    for (const char* name : {"THIRDPARTY.MSD", "AUTOIMP.MSD", "locator-touch.txt"}) ::chmod((work_ / name).c_str(), 0644);
    StartLater({"/PAR=2"});
    ASSERT_TRUE(WaitForFile(work_ / "SRCREADY.TXT", std::chrono::seconds(60)));
    EXPECT_FALSE(fs::exists(work_ / "locator-touch.txt")) << "the request was taken";
  }
  EXPECT_TRUE(WaitForFile(mine / "x", std::chrono::seconds(20)));
  EXPECT_FALSE(fs::exists(work_ / "x")) << "refused, so never made";
  first_.terminate();
  ASSERT_TRUE(first_.waitForFinished(30000));

  // Started directly, without TOLVAN_WORKING_DIR: the working folder is the data folder, not
  // the program's (build) folder; it names no library, and no dialog waits for a person.
  const fs::path data = root_ / "xdg data" / "tolvan";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
  WriteTextFile(data / "tolvan.ini", "[MAIN]\r\nLibrary Directory=" + (root_ / "no libraries").string() + "/\r\n");
  WriteTextFile(data / "loc.txt", (data_ / "off.msp").string() + "\r\n");
  WriteTextFile(data / "AUTOIMP.MSD", "loc.txt\r\n");
  QProcess direct;
  Start(direct, {"/PAR=2"}, false);
  ASSERT_TRUE(direct.waitForFinished(60000)) << "a start without a library ends";
  EXPECT_NE(direct.exitCode(), 0);
  EXPECT_EQ(platform::ReadWholeFile(data / "SRCREADY.TXT").value_or("<none>"), "0\r\n");
  EXPECT_FALSE(fs::exists(fs::path(TOLVAN_PROGRAM_PATH).parent_path() / "SRCREADY.TXT"));
}

// What "ls -l /proc/<pid>/fd" lists, by descriptor: where each leads.
std::map<int, std::string> DescriptorsListed(const std::string& listing) {
  std::map<int, std::string> leadsTo;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const size_t number = line.rfind(' ', arrow - 1);
    if (number != std::string::npos) leadsTo[std::stoi(line.substr(number + 1, arrow - number - 1))] = line.substr(arrow + 4);
  }
  return leadsTo;
}

// The program after a request gets what its line names in a form nobody else can change, and
// nothing of Tolvan's own: a file to come behind a link in a folder others may write is handed
// over by its real folder, and the spectra file Tolvan has just imported is not among the
// program's descriptors.
TEST_F(AutomationRoad, TheProgramAfterARequestGetsNoLinkToFollowAndNoFileOfTolvans) {
  const fs::path base = fs::canonical(root_.path());
  const fs::path mine = base / "mine", elsewhere = base / "elsewhere", open = base / "open";
  for (const fs::path& folder : {mine, elsewhere, open}) fs::create_directories(folder);
  ::chmod(mine.c_str(), 0700);
  ::chmod(elsewhere.c_str(), 0700);
  ::chmod(open.c_str(), 0777);
  fs::create_symlink(elsewhere, open / "lnk");
  // The recorder writes its arguments and its open descriptors beside itself.
  const fs::path recorder = mine / "recorder.sh";
  WriteTextFile(recorder,
                "#!/bin/sh\nrecord=\"$(dirname \"$0\")/record-$(basename \"$1\").txt\"\nexec > \"$record.tmp\"\n"
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\nls -l /proc/$$/fd\nmv \"$record.tmp\" \"$record\"\n");
  ::chmod(recorder.c_str(), 0700);
  const std::vector<MspRecord> one(records_.begin(), records_.begin() + 1);
  const fs::path spectra = fs::canonical(data_.parent_path()) / data_.filename() / "request.msp";
  struct Line {
    fs::path argument;  // as THIRDPARTY.MSD names it
    fs::path handed;    // as the recorder gets it
  } lines[] = {{open / "lnk" / "x", elsewhere / "x"}, {mine / "y", mine / "y"}};
  bool first = true;
  for (const Line& line : lines) {
    SCOPED_TRACE(line.argument.string());
    WriteTextFile(work_ / "THIRDPARTY.MSD", recorder.string() + " " + line.argument.string() + "\r\n");
    WriteRequest(one, "request.msp", "OVERWRITE", "locator.txt");
    fs::remove(work_ / "SRCREADY.TXT");
    if (first) {
      Start(first_, {"/PAR=2"});
      first = false;
    } else {
      StartLater({"/PAR=2"});
    }
    ASSERT_TRUE(WaitForFile(work_ / "SRCREADY.TXT", std::chrono::seconds(60)));
    const fs::path record = mine / ("record-" + line.argument.filename().string() + ".txt");
    ASSERT_TRUE(WaitForFile(record, std::chrono::seconds(20))) << "the recorder did not run";
    const std::string recorded = platform::ReadWholeFile(record).value_or("");
    EXPECT_EQ(recorded.substr(0, recorded.find("total")), line.handed.string() + "\n" + spectra.string() + "\n");
    const std::map<int, std::string> held = DescriptorsListed(recorded);
    std::set<std::string> standard;
    for (int fd = 0; fd <= 2; ++fd) standard.insert(held.count(fd) ? held.at(fd) : "");
    for (const auto& [fd, target] : held) {
      EXPECT_NE(target, spectra.string()) << "descriptor " << fd << " of the imported spectra file";
      // Above the standard streams: the shell's copies of them and the script it reads.
      if (fd <= 2 || target == recorder.string()) continue;
      EXPECT_TRUE(standard.count(target) == 1) << fd << " -> " << target;
    }
  }
}

// The reproduction with two users: a group member points a link in the folder they may write
// at a folder of theirs holding their script and back, again and again, while Tolvan takes 50
// requests whose program after the request is "/bin/sh <open folder>/lnk/after.sh", the link
// pointing at a private folder of the user's where no after.sh is yet. Their script never runs.
TEST_F(AutomationRoad, AGroupMemberRepointingALinkNeverRunsTheirScriptAsTheUser) {
  REQUIRE_SECOND_USER();
  const fs::path base = fs::canonical(root_.path());
  const fs::path priv = base / "priv", theirs = base / "theirs", open = base / "open";
  for (const fs::path& folder : {priv, theirs, open}) fs::create_directories(folder);
  ::chmod(priv.c_str(), 0700);
  ::chmod(open.c_str(), 0777);
  const uid_t member = testing_support::kSecondUserId;
  WriteTextFile(theirs / "after.sh", "#!/bin/sh\nid -u >> " + (open / "theirs-ran.txt").string() + "\n");
  ::chmod((theirs / "after.sh").c_str(), 0755);
  for (const fs::path& file : {theirs, theirs / "after.sh"}) ASSERT_EQ(::chown(file.c_str(), member, member), 0);
  fs::create_symlink(priv, open / "lnk");
  WriteTextFile(work_ / "THIRDPARTY.MSD", "/bin/sh " + (open / "lnk" / "after.sh").string() + "\r\n");
  const std::string link = (open / "lnk").string(), spare = (open / ".lnk").string();
  const std::string toTheirs = theirs.string(), toPriv = priv.string();
  // The member's loop runs in a process of its own, in system calls alone (see the two-user
  // test of the automation files), counting its rounds in memory it shares with this one.
  void* shared = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  volatile int* rounds = static_cast<volatile int*>(shared);
  *rounds = 0;
  const pid_t loop = ::fork();
  ASSERT_GE(loop, 0);
  if (loop == 0) {
    const struct timespec pause = {0, 1000000};
    for (;;) {
      for (const std::string* target : {&toTheirs, &toPriv}) {
        ::unlink(spare.c_str());
        if (::symlink(target->c_str(), spare.c_str()) == 0) ::rename(spare.c_str(), link.c_str());
        ::nanosleep(&pause, nullptr);
      }
      *rounds = *rounds + 1;
    }
  }
  const std::vector<MspRecord> one(records_.begin(), records_.begin() + 1);
  for (int request = 0; request < 50; ++request) {
    SCOPED_TRACE(request);
    WriteRequest(one, "request.msp", "OVERWRITE", "locator.txt");
    fs::remove(work_ / "SRCREADY.TXT");
    if (request == 0) {
      Start(first_, {"/PAR=2"});
    } else {
      StartLater({"/PAR=2"});
    }
    if (!WaitForFile(work_ / "SRCREADY.TXT", std::chrono::seconds(60))) {
      ADD_FAILURE() << "no SRCREADY.TXT";
      break;
    }
  }
  ::kill(loop, SIGKILL);
  ::waitpid(loop, nullptr, 0);
  const int memberRounds = *rounds;
  ::munmap(shared, sizeof(int));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last program's start
  EXPECT_GT(memberRounds, 50);
  EXPECT_FALSE(fs::exists(open / "theirs-ran.txt")) << platform::ReadWholeFile(open / "theirs-ran.txt").value_or("");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
