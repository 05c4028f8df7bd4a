// Tolvan's end when the desktop ends it (a real process, offscreen, on a library the
// library builder made from public EI spectra): SIGTERM, which a log-out or a shut-down
// sends, ends it as File > Exit does, with status 0 and the Spec List and the windows'
// layout saved for the next start; a crash (SIGKILL) saves nothing, and the files of the last
// orderly end stay as they were.

#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/testing/test_support.h"
#include "tolvan/testing/first_records.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::WriteTextFile;

constexpr const char* kStateFile = "TOLVAN.SPL";

// The first 8 bytes of the saved state file: its mark, then the count of the Spec List's
// spectra.
std::string StateHead(char spectra) { return std::string{'\x22', '\x22', '\0', '\0', spectra, '\0', '\0', '\0'}; }

bool WaitForSessionFile(const fs::path& file, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

class SessionEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto msp = testing_support::MassbankFile("ei.msp");
    if (!msp) SKIP_OR_FAIL_WITHOUT_DATA("ei.msp");
    records_ = tolvan::FirstMspRecords(*msp, 20);
    ASSERT_EQ(records_.names.size(), 20u);
    for (const fs::path& folder : {work_, runtime_, root_ / "home"}) fs::create_directories(folder);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    WriteTextFile(root_ / "library.msp", records_.text);
    QProcess build;
    build.start(TOLVAN_LIBBUILD_PATH, {"--kind", "main", QString::fromStdString((work_ / "Library" / "BASEREF").string()),
                                       QString::fromStdString((root_ / "library.msp").string())});
    ASSERT_TRUE(build.waitForFinished(120000));
    ASSERT_EQ(build.exitCode(), 0) << build.readAllStandardError().toStdString();
    WriteTextFile(work_ / "tolvan.ini", "[MAIN]\r\nLibrary Directory=" + (work_ / "Library").string() + "/\r\n");
  }

  void TearDown() override {
    if (tolvan_.state() != QProcess::NotRunning) {
      tolvan_.kill();
      tolvan_.waitForFinished(10000);
    }
  }

  // Tolvan started as a calling program starts it, searching the first `spectra` records of
  // the library's file; returns once its answer is there.
  void RunRequest(int spectra) {
    WriteRequest(spectra);
    ASSERT_NO_FATAL_FAILURE(Start(tolvan_, {"/PAR=2"}));
    ASSERT_TRUE(WaitForSessionFile(work_ / "SRCREADY.TXT", std::chrono::seconds(120))) << "no SRCREADY.TXT";
  }

  // The request files for the first `spectra` records of the library's file.
  void WriteRequest(int spectra) {
    std::string text;
    for (size_t at = 0, n = 0; n < static_cast<size_t>(spectra); ++n) {
      const size_t next = records_.text.find("Name: ", at + 1);
      text += records_.text.substr(at, next == std::string::npos ? std::string::npos : next - at);
      at = next;
    }
    WriteTextFile(root_ / "query.msp", text);
    WriteTextFile(work_ / "request.loc", (root_ / "query.msp").string() + "\r\n");
    WriteTextFile(work_ / "AUTOIMP.MSD", (work_ / "request.loc").string() + "\r\n");
    fs::remove(work_ / "SRCREADY.TXT");
  }

  void Start(QProcess& process, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TOLVAN_WORKING_DIR", QString::fromStdString(work_.string()));
    env.insert("HOME", QString::fromStdString((root_ / "home").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((root_ / "data").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((root_ / "config").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(TOLVAN_PROGRAM_PATH, arguments);
    ASSERT_TRUE(process.waitForStarted(10000));
  }

  // Sends `signal` to the running Tolvan and waits for its end.
  void EndWith(int signal) {
    ASSERT_EQ(::kill(static_cast<pid_t>(tolvan_.processId()), signal), 0);
    ASSERT_TRUE(tolvan_.waitForFinished(30000)) << "Tolvan did not end";
  }

  TempDir root_;
  fs::path work_ = root_ / "work";
  fs::path runtime_ = root_ / "run";
  tolvan::RecordsHead records_;
  QProcess tolvan_;
};

TEST_F(SessionEnd, SigtermSavesAsExitAndAKilledRunLeavesTheLastSave) {
  const fs::path ini = work_ / "tolvan.ini";
  ASSERT_NO_FATAL_FAILURE(RunRequest(2));
  ASSERT_FALSE(fs::exists(work_ / kStateFile)) << "nothing is saved while the program runs";
  const std::string settingsBefore = platform::ReadWholeFile(ini).value_or("");
  ASSERT_NO_FATAL_FAILURE(EndWith(SIGTERM));
  EXPECT_EQ(tolvan_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tolvan_.exitCode(), 0);
  const std::string state = platform::ReadWholeFile(work_ / kStateFile).value_or("");
  EXPECT_EQ(state.substr(0, 8), StateHead(2)) << "the two spectra of the Spec List";
  for (int i = 0; i < 2; ++i) EXPECT_NE(state.find(records_.names[static_cast<size_t>(i)]), std::string::npos) << i;
  const std::string settings = platform::ReadWholeFile(ini).value_or("");
  EXPECT_NE(settings, settingsBefore);
  EXPECT_NE(platform::Profile(ini).GetString("Library Search", "Compare Tab", ""), "") << "the window's layout";

  // A run killed after its search saves nothing: the next start still finds the Spec List
  // of the last orderly end.
  ASSERT_NO_FATAL_FAILURE(RunRequest(3));
  ASSERT_NO_FATAL_FAILURE(EndWith(SIGKILL));
  EXPECT_EQ(tolvan_.exitStatus(), QProcess::CrashExit);
  EXPECT_EQ(platform::ReadWholeFile(work_ / kStateFile), state);
}

// A start-up message open (the saved state damaged: 37 random bytes) keeps neither a calling
// program's request from being served behind it nor the desktop's end from saving it:
// SIGTERM leaves the box unanswered and ends Tolvan as File > Exit, the request's spectrum in
// the saved Spec List.
TEST_F(SessionEnd, SigtermOverAStartUpMessageSavesWhatWasServedBehindIt) {
  std::mt19937 random(20261225);
  std::string damaged(37, '\0');
  for (char& byte : damaged) byte = static_cast<char>(random() & 0xFF);
  WriteTextFile(work_ / kStateFile, damaged);
  platform::Profile(work_ / "tolvan.ini").WriteString("Search Options", "Automatic", "1");
  ASSERT_NO_FATAL_FAILURE(Start(tolvan_, {}));
  // The second start hands its request over once the first listens for it.
  const auto listening = [this] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runtime_, ec))
      if (entry.path().extension() == ".socket") return true;
    return false;
  };
  for (int wait = 0; wait < 600 && !listening(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(listening()) << "the first Tolvan does not listen";
  WriteRequest(1);
  QProcess later;
  ASSERT_NO_FATAL_FAILURE(Start(later, {"/PAR=2"}));
  ASSERT_TRUE(later.waitForFinished(30000));
  EXPECT_EQ(later.exitCode(), 0);
  ASSERT_TRUE(WaitForSessionFile(work_ / "SRCREADY.TXT", std::chrono::seconds(120))) << "no SRCREADY.TXT";
  EXPECT_EQ(platform::ReadWholeFile(work_ / "SRCREADY.TXT").value_or(""), "1\r\n");
  EXPECT_EQ(platform::ReadWholeFile(work_ / kStateFile).value_or(""), damaged) << "nothing is saved before the end";

  const auto asked = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(static_cast<pid_t>(tolvan_.processId()), SIGTERM), 0);
  ASSERT_TRUE(tolvan_.waitForFinished(10000)) << "Tolvan did not end within 10 s";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
  EXPECT_EQ(tolvan_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tolvan_.exitCode(), 0);
  const std::string state = platform::ReadWholeFile(work_ / kStateFile).value_or("");
  EXPECT_EQ(state.substr(0, 8), StateHead(1));
  EXPECT_NE(state.find(records_.names[0]), std::string::npos) << "the request's spectrum is saved";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
