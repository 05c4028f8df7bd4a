// Real processes: the launcher of the shared library hands a library compound with its
// structure to the interpreter program, which a client starts hidden and which ends when the
// client lets go, or which the user started and which then stays; the program started for
// its Isotope Calculator alone, and a later such start that hands the calculator to it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "brenzik/automation/tests/core_application.h"
#include "common/automation/automation_client.h"
#include "common/automation/automation_ids.h"
#include "common/automation/registration.h"
#include "common/formats/record_conversion.h"
#include "common/formats/spectrum_file_reader.h"
#include "corvash/corvash_companions.h"
#include "platform/files.h"
#include "platform/testing/test_support.h"

namespace {

using namespace std::chrono_literals;

// The first compound of ei.sdf with a labelled structure (a heteroatom) and peaks.
bool ReadLabelledCompound(const std::filesystem::path& sdf, formats::OwnedEngineRecord& owned, std::string& name) {
  std::string error;
  auto reader = formats::SpectrumFileReader::Open(sdf, &error);
  if (!reader) return false;
  formats::ImportedSpectrum item;
  while (reader->Next(item)) {
    if (!item.problem.empty() || !item.structure || item.structure->labelCount < 2 || item.peaks.size() < 20) continue;
    if (std::any_of(item.name.begin(), item.name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      continue;  // plain names, so that the log can be matched byte for byte
    owned.Clear();
    formats::ImportedToEngineRecord(item, formats::ImportOptions{}, owned.record);
    name = item.name;
    return true;
  }
  return false;
}

class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    brenzik_test::CoreApplication();
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    ::setenv("TOLVAN_AUTOMATION_DIR", (dir_ / "run").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    ::setenv("BRENZIK_AUTOMATION_LOG", log_.c_str(), 1);
    ASSERT_EQ(QProcess::execute(QStringLiteral(BRENZIK_PROGRAM), {QStringLiteral("/RegServer")}), 0);
    ASSERT_TRUE(automation::RegisteredServerCommand(automation::RegistrationFilePath().value()));
  }
  void TearDown() override {
    for (const char* name : {"TOLVAN_AUTOMATION_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "BRENZIK_AUTOMATION_LOG"})
      ::unsetenv(name);
  }
  std::string Log() const { return platform::ReadWholeFile(log_).value_or(""); }
  // Waits until the log holds `text`.
  bool WaitForLog(const std::string& text, std::chrono::seconds limit = 60s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // The line of the log after the first `note` (its line end included in `note`).
  std::string LineAfter(const std::string& note) const {
    const std::string log = Log();
    const size_t at = log.find(note);
    if (at == std::string::npos) return {};
    const size_t start = at + note.size();
    return log.substr(start, log.find('\n', start) - start);
  }
  // Ends `program`, a Brenzik the user started (it waits for its windows to close).
  static void End(QProcess& program) {
    program.terminate();
    if (!program.waitForFinished(10000)) {
      program.kill();
      program.waitForFinished(5000);
    }
  }
  // Starts Brenzik for the Isotope Calculator on `formula` as Tolvan's Tools menu does and
  // waits for that start to end; its exit status, -1 when it did not end in time.
  static int LaterCalculatorStart(const std::string& formula) {
    QProcess later;
    later.start(QStringLiteral(BRENZIK_PROGRAM), {QString::fromStdString("/IsotopeCalculator:" + formula)});
    if (!later.waitForFinished(20000)) {
      End(later);
      return -1;
    }
    return later.exitCode();
  }
  // Starts `user` as a Brenzik the user starts and waits until its server answers.
  void StartUsersBrenzik(QProcess& user) {
    user.start(QStringLiteral(BRENZIK_PROGRAM), {});
    ASSERT_TRUE(user.waitForStarted(10000));
    ASSERT_TRUE(WaitForLog("started by the user")) << Log();
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (Ask(automation::app_member::kName).value.text != "Brenzik 1.0" && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(100ms);
  }
  automation::Reply Ask(int32_t member) {
    automation::AutomationConnection c;
    if (!c.Connect(automation::ServerSocketPath(dir_ / "run"), 5000)) return {};
    return c.Call("app", "get", member);
  }

  testing_support::TempDir dir_;
  std::filesystem::path log_ = dir_ / "brenzik.log";
};

TEST_F(HandOver, ClientStartsTheInterpreterHiddenHandsOverAndLetsItEnd) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  formats::OwnedEngineRecord owned;
  std::string name;
  ASSERT_TRUE(ReadLabelledCompound(sdf, owned, name));
  const std::u16string wideName(name.begin(), name.end());

  ASSERT_EQ(RunUpBrenzik(&owned.record, wideName.c_str()), 1);
  ASSERT_TRUE(WaitForLog("started for a client")) << Log();
  const std::string received = "received " + name + ": " + std::to_string(owned.record.peakCount) + " peaks, " +
                               std::to_string(owned.record.structure.pointCount) + " points";
  ASSERT_TRUE(WaitForLog(received)) << Log();
  EXPECT_EQ(Ask(automation::app_member::kVisible).value.number, -1) << "shown after the hand-over";

  // The same connection takes the next compound.
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(RunUpBrenzik(&owned.record, u"Second"), 1);
  ASSERT_TRUE(WaitForLog("received Second")) << Log();

  EXPECT_EQ(nQuitBrenzik(), 0);
  EXPECT_TRUE(WaitForLog("ended")) << "the interpreter ends when its client lets go:\n" << Log();
  EXPECT_EQ(nQuitBrenzik(), 2) << "no connection left";
  EXPECT_FALSE(std::filesystem::exists(automation::ServerSocketPath(dir_ / "run")));
}

TEST_F(HandOver, AnInterpreterTheUserStartedTakesTheCompoundAndStays) {
  REQUIRE_MASSBANK_FILE(sdf, "ei.sdf");
  formats::OwnedEngineRecord owned;
  std::string name;
  ASSERT_TRUE(ReadLabelledCompound(sdf, owned, name));

  QProcess user;
  ASSERT_NO_FATAL_FAILURE(StartUsersBrenzik(user));

  ASSERT_EQ(RunUpBrenzik(&owned.record, u"From Tolvan"), 1);
  ASSERT_TRUE(WaitForLog("received From Tolvan")) << Log();
  EXPECT_EQ(nQuitBrenzik(), 0);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(user.state(), QProcess::Running) << Log();
  EXPECT_EQ(Log().find("ended"), std::string::npos);
  EXPECT_EQ(Ask(automation::app_member::kVisible).value.number, -1) << "an attached client does not hide it";
  ASSERT_EQ(RunUpBrenzik(nullptr, u""), 1) << "attached again, and the user then ends Brenzik";
  user.terminate();
  if (!user.waitForFinished(10000)) {
    user.kill();
    user.waitForFinished(5000);
  }

  // The connection broke with the user's Brenzik: the next call starts one for the client.
  ASSERT_EQ(RunUpBrenzik(nullptr, u""), 1);
  EXPECT_TRUE(WaitForLog("started for a client")) << Log();
  EXPECT_EQ(nQuitBrenzik(), 0);
  EXPECT_TRUE(WaitForLog("ended")) << Log();
}

// Started for the Isotope Calculator alone, Brenzik shows the calculator and no main window;
// a later start for the calculator hands it over to that program and ends.
TEST_F(HandOver, TheIsotopeCalculatorAloneShowsNoMainWindowAndALaterStartOpensItThere) {
  QProcess alone;
  alone.start(QStringLiteral(BRENZIK_PROGRAM), {QStringLiteral("/IsotopeCalculator:C6H12O")});
  ASSERT_TRUE(alone.waitForStarted(10000));
  ASSERT_TRUE(WaitForLog("isotope calculator opened on C6H12O\n")) << Log();
  EXPECT_EQ(LineAfter("isotope calculator opened on C6H12O\n"), "windows on show: Isotope Calculator");
  EXPECT_EQ(Ask(automation::app_member::kVisible).value.number, 0) << "the main window stays hidden";

  EXPECT_EQ(LaterCalculatorStart("C6H4Cl2"), 0);
  ASSERT_TRUE(WaitForLog("isotope calculator opened on C6H4Cl2\n")) << Log();
  EXPECT_EQ(LineAfter("isotope calculator opened on C6H4Cl2\n"), "windows on show: Isotope Calculator");
  const std::string log = Log();
  EXPECT_EQ(log.find("started by the user"), log.rfind("started by the user")) << "one program:\n" << log;
  EXPECT_EQ(alone.state(), QProcess::Running);
  End(alone);
}

// A later start for the Isotope Calculator opens it in the Brenzik the user has on show, in
// front of its main window, and ends.
TEST_F(HandOver, ALaterCalculatorStartOpensItInTheRunningBrenzik) {
  QProcess user;
  ASSERT_NO_FATAL_FAILURE(StartUsersBrenzik(user));

  EXPECT_EQ(LaterCalculatorStart("C8H10N4O2"), 0);
  ASSERT_TRUE(WaitForLog("isotope calculator opened on C8H10N4O2\n")) << Log();
  const std::string windows = LineAfter("isotope calculator opened on C8H10N4O2\n");
  EXPECT_TRUE(windows.starts_with("windows on show: ")) << windows;
  EXPECT_NE(windows.find("Isotope Calculator"), std::string::npos) << windows;
  EXPECT_NE(windows.find(" - Brenzik"), std::string::npos) << "the main window: " << windows;
  EXPECT_EQ(std::count(windows.begin(), windows.end(), ','), 1) << windows;
  const std::string log = Log();
  EXPECT_EQ(log.find("started by the user"), log.rfind("started by the user")) << "one program:\n" << log;
  End(user);
}

TEST_F(HandOver, WithoutACompoundTheInterpreterIsOnlyBroughtUp) {
  ASSERT_EQ(RunUpBrenzik(nullptr, u""), 1);
  ASSERT_TRUE(WaitForLog("started for a client")) << Log();
  EXPECT_EQ(Ask(automation::app_member::kVisible).value.number, -1);
  EXPECT_EQ(Log().find("received"), std::string::npos);
  EXPECT_EQ(nQuitBrenzik(), 0);
  EXPECT_TRUE(WaitForLog("ended")) << Log();
}

// A program started for a client that never connects does not stay behind, hidden.
TEST_F(HandOver, AnInterpreterStartedForAClientThatNeverComesEnds) {
  QProcess orphan;
  orphan.start(QStringLiteral(BRENZIK_PROGRAM), {QStringLiteral("/Automation")});
  ASSERT_TRUE(orphan.waitForStarted(10000));
  ASSERT_TRUE(WaitForLog("started for a client")) << Log();
  const bool ended = orphan.waitForFinished(60000);
  if (!ended) {
    orphan.kill();
    orphan.waitForFinished(5000);
  }
  ASSERT_TRUE(ended) << Log();
  EXPECT_EQ(orphan.exitCode(), 0);
  EXPECT_NE(Log().find("ended"), std::string::npos) << Log();
}

// A registration that another user could have written (the working folder that holds the
// data folder opened to the users' group, as the installer leaves it; a file of another
// user) never starts its program as this user: the launcher logs why and passes it over.
TEST_F(HandOver, ARegistrationAnotherUserCouldHaveWrittenStartsNothing) {
  const std::filesystem::path file = automation::RegistrationFilePath().value();
  const std::filesystem::path marker = dir_ / "ran-as-this-user";
  const std::filesystem::path script = dir_ / "other.sh";
  testing_support::WriteTextFile(script, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
  std::filesystem::permissions(script, std::filesystem::perms::all);
  struct Case {
    const char* name;
    std::function<bool()> open;
  } cases[] = {
      {"working folder opened to the group", [&] { return ::chmod((dir_ / "data/tolvan").c_str(), 02775) == 0; }},
      {"file of another user",
       [&] { return testing_support::SecondUserMissing() || ::chown(file.c_str(), testing_support::kSecondUserId, 0) == 0; }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(automation::RegisterAutomationServer(file, script.string())) << c.name;
    ASSERT_EQ(::chmod((dir_ / "data/tolvan").c_str(), 0755), 0);
    ASSERT_TRUE(automation::RegisteredServerCommand(file)) << c.name << ": the user's own registration is taken";
    ASSERT_TRUE(c.open()) << c.name;
    if (automation::RegisteredServerCommand(file)) continue;  // no second user to own the file
    ::testing::internal::CaptureStderr();
    RunUpBrenzik(nullptr, u"");
    const std::string log = ::testing::internal::GetCapturedStderr();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(std::filesystem::exists(marker)) << c.name << ": the registered program ran";
    EXPECT_NE(log.find("is ignored"), std::string::npos) << c.name << ": " << log;
    nQuitBrenzik();
  }
}

}  // namespace
