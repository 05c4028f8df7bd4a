// Real processes: a first instance and later starts of the probe program, in a private
// runtime folder.

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include "platform/single_instance.h"
#include "platform/testing/test_support.h"
#include "tolvan/shell/hand_over.h"

namespace tolvan {

namespace {

using testing_support::TempDir;

class SingleInstanceProcesses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "single_instance_test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  }

  void TearDown() override {
    for (auto& p : running_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  }

  // Starts the first instance and waits until it printed `word` (LOCKED or READY).
  QProcess* StartFirst(const std::string& word = "READY", int listenDelay = 0, int deliverDelay = 0) {
    QProcess* p = Launch({"first", Folder(), QString::fromStdString(log_.string()), QString::number(listenDelay),
                          QString::number(deliverDelay)});
    WaitForLine(*p, word);
    return p;
  }

  QProcess* Launch(const QStringList& args) {
    running_.push_back(std::make_unique<QProcess>());
    QProcess* p = running_.back().get();
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QStringLiteral(INSTANCE_PROBE_PATH), args);
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }

  // Runs a probe to its end and returns its exit code.
  int Run(const QStringList& args) {
    QProcess* p = Launch(args);
    EXPECT_TRUE(p->waitForFinished(30000)) << args.join(' ').toStdString();
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
  }

  int Start(const QStringList& commandLine) { return Run(QStringList{"start", Folder()} + commandLine); }
  int Send(const QStringList& what) { return Run(QStringList{"send", Folder()} + what); }

  static void WaitForLine(QProcess& p, const std::string& word) {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find(word) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (!p.waitForReadyRead(200) && p.state() == QProcess::NotRunning) break;
      seen += p.readAllStandardOutput().toStdString();
    }
    ASSERT_NE(seen.find(word), std::string::npos)
        << "first instance did not print " << word << ": " << p.readAllStandardError().toStdString();
  }

  // Tells the first instance to end and returns the requests it wrote, one per line.
  std::vector<std::string> FinishFirst(QProcess* first) {
    EXPECT_EQ(Send({"quit"}), 0);
    EXPECT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    std::ifstream in(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  QString Folder() const { return QString::fromStdString(dir_.path().string()); }

  TempDir dir_;
  std::filesystem::path log_ = dir_ / "requests.log";
  std::vector<std::unique_ptr<QProcess>> running_;
};

TEST_F(SingleInstanceProcesses, LaterStartsAndOtherProgramsHandOverEachRequestInOrder) {
  QProcess* first = StartFirst();
  EXPECT_EQ(Start({"/MW=180"}), 0);
  EXPECT_EQ(Start({"/par=6", "/MOL=/data/Run 7/Caffeine.MOL"}), 0);
  EXPECT_EQ(Start({"/INSTRUMENT", "/PAR=32"}), 0);
  EXPECT_EQ(Send({"archive", "77"}), 0);
  EXPECT_EQ(Send({"registry", "12 34 x 56"}), 0);

  // Only this user may connect.
  struct stat st {};
  ASSERT_EQ(::stat(platform::InstanceSocketPath(dir_.path(), kMainWindowClass).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  EXPECT_EQ(FinishFirst(first),
            (std::vector<std::string>{"flags 0", "mw 180", "activate",                          //
                                      "flags 6", "activate", "structure /data/Run 7/Caffeine.MOL",  //
                                      "flags 33", "activate",                                   //
                                      "archive 77", "registry 12 34", "quit"}));
}

TEST_F(SingleInstanceProcesses, RequestsDuringStartUpAreQueuedUntilItEnds) {
  // The first instance holds the lock for a second before it listens, then stays busy
  // starting up for five more before it handles anything.
  QProcess* first = StartFirst("LOCKED", 1000, 5000);
  EXPECT_EQ(Start({"/MW=58"}), 0);  // waits for the listener, then is confirmed at once
  EXPECT_EQ(Start({"/MOL=/tmp/B.mol"}), 0);
  EXPECT_TRUE(!std::filesystem::exists(log_) || std::filesystem::file_size(log_) == 0)
      << "requests were handled before start-up ended";
  EXPECT_EQ(FinishFirst(first), (std::vector<std::string>{"flags 0", "mw 58", "activate", "flags 0", "activate",
                                                         "structure /tmp/B.mol", "quit"}));
}

TEST_F(SingleInstanceProcesses, ConcurrentLaterStartsKeepTheirOwnPaths) {
  QProcess* first = StartFirst();
  constexpr int kStarts = 6;
  std::vector<QProcess*> starts;
  for (int i = 1; i <= kStarts; ++i) {
    starts.push_back(Launch({"start", Folder(), QStringLiteral("/PAR=%1").arg(i * 4),
                             QStringLiteral("/MOL=/data/file%1.mol").arg(i)}));
  }
  for (QProcess* p : starts) {
    ASSERT_TRUE(p->waitForFinished(30000));
    EXPECT_EQ(p->exitCode(), 0);
  }
  const std::vector<std::string> lines = FinishFirst(first);
  ASSERT_EQ(lines.size(), 3u * kStarts + 1);
  std::vector<bool> seen(kStarts + 1, false);
  for (size_t b = 0; b < kStarts; ++b) {
    // Each batch arrives whole: its flags, then activation, then its own path.
    const int i = std::stoi(lines[3 * b].substr(6)) / 4;
    ASSERT_GE(i, 1);
    ASSERT_LE(i, kStarts);
    EXPECT_FALSE(seen[static_cast<size_t>(i)]);
    seen[static_cast<size_t>(i)] = true;
    EXPECT_EQ(lines[3 * b + 1], "activate");
    EXPECT_EQ(lines[3 * b + 2], "structure /data/file" + std::to_string(i) + ".mol");
  }
}

TEST_F(SingleInstanceProcesses, MalformedRequestsAreRefusedAndLoseNothing) {
  QProcess* first = StartFirst();
  const QString socket = QString::fromStdString(platform::InstanceSocketPath(dir_.path(), kMainWindowClass).string());
  const QByteArray bad[] = {
      QByteArray("\0\0\0\x05hello", 9),  // a body that is no batch
      QByteArray("\x7f\0\0\0", 4),       // a length far beyond the limit
  };
  for (const QByteArray& frame : bad) {
    QLocalSocket client;
    client.connectToServer(socket);
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(frame);
    client.waitForBytesWritten(5000);
    // The listener drops the connection without confirming anything.
    while (client.state() == QLocalSocket::ConnectedState && client.waitForReadyRead(5000)) {
    }
    EXPECT_EQ(client.readAll(), QByteArray());
    EXPECT_EQ(client.state(), QLocalSocket::UnconnectedState);
  }
  EXPECT_EQ(Start({"/MW=32"}), 0);
  EXPECT_EQ(FinishFirst(first), (std::vector<std::string>{"flags 0", "mw 32", "activate", "quit"}));
}

TEST_F(SingleInstanceProcesses, KilledInstanceDoesNotBlockTheNextStart) {
  const auto socket = platform::InstanceSocketPath(dir_.path(), kMainWindowClass);
  QProcess* crashed = StartFirst();
  crashed->kill();  // SIGKILL: no clean-up runs
  ASSERT_TRUE(crashed->waitForFinished(10000));
  ASSERT_TRUE(std::filesystem::exists(socket));
  ASSERT_TRUE(std::filesystem::exists(platform::InstanceLockPath(dir_.path(), kMainWindowClass)));

  // A new first instance replaces the stale socket and takes requests.
  QProcess* first = StartFirst();
  EXPECT_EQ(Start({"/MW=44"}), 0);
  EXPECT_EQ(FinishFirst(first), (std::vector<std::string>{"flags 0", "mw 44", "activate", "quit"}));
  EXPECT_FALSE(std::filesystem::exists(socket));  // a clean exit leaves nothing behind

  // A start that meets a stale socket and no lock holder is the first instance at once.
  crashed = StartFirst();
  crashed->kill();
  ASSERT_TRUE(crashed->waitForFinished(10000));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(Start({"/MW=180"}), 10);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST_F(SingleInstanceProcesses, StartWaitingForAVanishedInstanceTakesOver) {
  // Holds the lock but never gets to listen.
  QProcess* stuck = StartFirst("LOCKED", 60000, 0);
  QProcess* later = Launch({"start", Folder(), "/MW=180"});
  EXPECT_FALSE(later->waitForFinished(700));  // still waiting for a listener
  stuck->kill();
  ASSERT_TRUE(later->waitForFinished(30000));
  EXPECT_EQ(later->exitCode(), 10);  // it runs as the first instance: its request is not lost
}

}  // namespace

}  // namespace tolvan
