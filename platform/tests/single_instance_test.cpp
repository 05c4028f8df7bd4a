/*
 * Tests one running instance per folder and program name, and the message batches a later start
 * hands to the first. Some tests encode and decode frames or pick the runtime folder with no
 * listener involved. The flood tests share a fixture whose first instance takes the lock and then
 * listens in a temporary folder, while raw sockets and later starts connect to it from the same
 * thread. Messages wait in the first instance until delivery is started, and the tests use that
 * gap to fill its queue. The limits checked come from the platform constants, so the loops scale
 * with them.
 */
#include "platform/single_instance.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "platform/testing/test_support.h"

namespace {

using platform::InstanceMessage;

// Drops the four-byte length prefix, since the decoder takes the body alone.
QByteArray Body(const QByteArray& frame) { return frame.mid(4); }

TEST(InstanceFrame, BatchRoundTripsWithBinaryData) {
  // The values sit at the edges: the largest unsigned 32-bit number, the largest signed one, a
  // negative one, an empty text and bytes beyond ASCII. The last text is built with an explicit
  // length of 6, because a plain literal would end at its zero byte and lose it.
  const std::vector<InstanceMessage> batch = {
      {"WM_TOLVAN_MESSAGE", 1, -7, {}},
      {"WM_TOLVAN_MESSAGE", 2, 0, "/data/\xC3\xA9t\xC3\xA9/a.mol"},
      {"MessageForTolvan", 0xFFFFFFFFu, 2147483647, std::string("12 34\0", 6)},
  };
  const QByteArray frame = platform::EncodeInstanceFrame(batch);
  ASSERT_GT(frame.size(), 4);
  // The prefix is big-endian and does not count itself: a body of 300 bytes is preceded by 00 00
  // 01 2C, and the frame is 304 bytes long.
  EXPECT_EQ(static_cast<uint8_t>(frame[0]) << 24 | static_cast<uint8_t>(frame[1]) << 16 |
                static_cast<uint8_t>(frame[2]) << 8 | static_cast<uint8_t>(frame[3]),
            frame.size() - 4);
  EXPECT_EQ(platform::DecodeInstanceFrameBody(Body(frame)), batch);
}

TEST(InstanceFrame, MalformedBatchesAreRefused) {
  // A valid body, so that the cut and the extended cases below differ from it by one byte only.
  const QByteArray good = Body(platform::EncodeInstanceFrame({{"M", 1, 2, "x"}}));
  QCborMap noData;
  noData.insert(QStringLiteral("msg"), QStringLiteral("M"));
  noData.insert(QStringLiteral("w"), 1);
  noData.insert(QStringLiteral("l"), 2);
  // Each map is made from the one before so that it has a single fault. This one gains the missing
  // data field and then has its l overwritten with 2^40; the next puts l back to 0 and makes only
  // w negative.
  QCborMap wideL = noData;
  wideL.insert(QStringLiteral("data"), QByteArray());
  wideL.insert(QStringLiteral("l"), qint64{1} << 40);
  QCborMap negativeW = wideL;
  negativeW.insert(QStringLiteral("l"), 0);
  negativeW.insert(QStringLiteral("w"), -1);

  const QByteArray cases[] = {
      QByteArray(),
      QByteArray("\xff\x00garbage", 9),
      good.left(good.size() - 1),                    // cut short
      good + QByteArray(1, '\0'),                    // trailing bytes
      QCborValue(QCborMap()).toCbor(),               // not an array
      QCborValue(QCborArray{42}).toCbor(),           // an item that is no map
      QCborValue(QCborArray{noData}).toCbor(),       // a field missing
      QCborValue(QCborArray{wideL}).toCbor(),        // lParam beyond 32 bits
      QCborValue(QCborArray{negativeW}).toCbor(),    // negative wParam
  };
  for (const QByteArray& body : cases) {
    SCOPED_TRACE(body.toHex().toStdString());
    EXPECT_EQ(platform::DecodeInstanceFrameBody(body), std::nullopt);
  }
}

TEST(SingleInstance, OneLockHolderPerFolderAndName) {
  testing_support::TempDir dir;
  platform::SingleInstance first("Tolvan 2.0", dir.path());
  platform::SingleInstance second("Tolvan 2.0", dir.path());
  platform::SingleInstance otherProgram("Brenzik", dir.path());
  EXPECT_TRUE(first.TryBecomePrimary());
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_TRUE(otherProgram.TryBecomePrimary());
  // An instance that did not get the lock may not listen either, or it would compete with the
  // holder for the socket.
  EXPECT_FALSE(second.Listen());

  struct stat st {};
  ASSERT_EQ(::stat(first.lockPath().c_str(), &st), 0);
  // No permission bit for group or others may be set on the lock file.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_NE(first.lockPath().filename().string().find("-" + std::to_string(::getuid())), std::string::npos);
  // The space in the program name becomes an underscore and the user id follows, so user 1000 gets
  // Tolvan_2.0-1000.socket.
  EXPECT_EQ(first.socketPath().filename().string(), "Tolvan_2.0-" + std::to_string(::getuid()) + ".socket");
}

// Keeps the caller's XDG_RUNTIME_DIR across a test. The environment belongs to the whole process,
// so a changed value would otherwise reach the tests that run later. The optional tells a variable
// that was unset from one that was set but empty, and each is restored as it was.
class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::optional<std::string> saved_;
  testing_support::TempDir dir_;
};

TEST_F(RuntimeFolder, PrivateXdgRuntimeDirIsUsedOtherwiseAPrivateTmpFolder) {
  const std::filesystem::path fallback = "/tmp/tolvan-" + std::to_string(::getuid());
  ::chmod(dir_.path().c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  EXPECT_EQ(platform::UserRuntimeFolder(), dir_.path());

  ::chmod(dir_.path().c_str(), 0755);  // open to others: not used
  EXPECT_EQ(platform::UserRuntimeFolder(), fallback);
  ::setenv("XDG_RUNTIME_DIR", "relative/folder", 1);
  EXPECT_EQ(platform::UserRuntimeFolder(), fallback);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::UserRuntimeFolder(), fallback);

  struct stat st {};
  // lstat does not follow links, so a symbolic link under this name would fail the folder check
  // even if it led to a private folder.
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(RuntimeFolder, FolderOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const auto foreign = dir_.path() / "foreign";
  std::filesystem::create_directory(foreign);
  ::chmod(foreign.c_str(), 0700);
  // The mode is already 0700, so the owner is the only thing left that can rule the folder out.
  ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
  ::setenv("XDG_RUNTIME_DIR", foreign.c_str(), 1);
  EXPECT_NE(platform::UserRuntimeFolder(), foreign);
}

// A first instance listening in a temporary folder, and plain sockets to flood it with.
class ListenerBounds : public ::testing::Test {
 protected:
  using Clock = std::chrono::steady_clock;

  // QCoreApplication keeps references to argc and argv, which is why they are static. A process
  // may have only one such object, so an existing one is reused, and one made here stays until the
  // process ends.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "platform_qt_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(first_.TryBecomePrimary());
    std::string error;
    ASSERT_TRUE(first_.Listen(&error)) << error;
  }

  void TearDown() override {
    for (int fd : fds_) ::close(fd);
  }

  int Connect() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = first_.socketPath().string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    fds_.push_back(fd);
    return fd;
  }

  // True when the listener has closed its end (nothing is ever sent back to these sockets).
  static bool Closed(int fd) {
    char byte = 0;
    // Peeking consumes nothing, and the call does not wait. A result of 0 is an orderly close,
    // EAGAIN means open with nothing to read, and other errors, such as a reset, count as closed.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  static size_t CountOpen(const std::vector<int>& fds) {
    size_t open = 0;
    for (int fd : fds) open += Closed(fd) ? 0 : 1;
    return open;
  }

  // Waits until at most `atMost` of `fds` are open; the number open then.
  static size_t WaitUntilOpenAtMost(const std::vector<int>& fds, size_t atMost) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    size_t open = CountOpen(fds);
    // This wait runs no Qt events, so the listener has to close connections without help from the
    // test's thread. On a timeout the last count is returned, and the caller's comparison then
    // fails.
    while (open > atMost && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      open = CountOpen(fds);
    }
    return open;
  }

  // A later start of the program, as it runs: its batch must be confirmed.
  bool LaterStartGetsThrough(const std::string& data) {
    platform::SingleInstance later("Tolvan", dir_.path());
    // The same folder and name as the first instance, whose lock must still be held after the
    // flood.
    EXPECT_FALSE(later.TryBecomePrimary());
    return later.HandOver({{"WM_TOLVAN_MESSAGE", 1, 2, data}}, 5000) ==
           platform::SingleInstance::HandOverResult::kDelivered;
  }

  // Hands queued messages to a recorder until `count` have come (or ten seconds passed).
  std::vector<InstanceMessage> Deliver(size_t count) {
    std::vector<InstanceMessage> delivered;
    first_.StartDelivery([&](const InstanceMessage& m) { delivered.push_back(m); });
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (delivered.size() < count && Clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The recorder refers to a local vector, so it must be replaced before this method returns.
    // The empty receiver keeps delivery going, so later messages do not pile up in the queue.
    first_.StartDelivery([](const InstanceMessage&) {});
    return delivered;
  }

  testing_support::TempDir dir_;
  // Declared after the folder it lives in, so it is destroyed before that folder is.
  platform::SingleInstance first_{"Tolvan", dir_.path()};
  std::vector<int> fds_;
};

TEST_F(ListenerBounds, ConnectionsBeyondTheBoundCloseTheQuietestAndALaterStartGetsThrough) {
  constexpr size_t kFlood = 3 * platform::kMaxInstanceConnections;
  std::vector<int> flood;
  for (size_t i = 0; i < kFlood; ++i) {
    flood.push_back(Connect());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // an order of arrival to go by
  }
  // Equality also catches a listener that closes too many. With a bound of 10, 30 connections are
  // made, 0 to 19 must be closed and 20 to 29 still open.
  ASSERT_EQ(WaitUntilOpenAtMost(flood, platform::kMaxInstanceConnections), size_t{platform::kMaxInstanceConnections});
  // The silent ones that came first went first.
  for (size_t i = 0; i < kFlood; ++i) {
    EXPECT_EQ(Closed(flood[i]), i < kFlood - platform::kMaxInstanceConnections) << "connection " << i;
  }

  EXPECT_TRUE(LaterStartGetsThrough("/data/a.mol"));
  const auto delivered = Deliver(1);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].data, "/data/a.mol");
  // The later start needed a connection too, so one more of the flood may have been closed for it.
  EXPECT_LE(CountOpen(flood), size_t{platform::kMaxInstanceConnections});
}

// Connections that each send most of a frame of the largest size and never finish it.
// Bytes a sender has sent beyond what its socket can hold in the kernel are held by the
// listener: over the connections still open, they stay within the bound.
TEST_F(ListenerBounds, UnfinishedFramesAreBoundedInAll) {
  constexpr int kFlood = platform::kMaxInstanceConnections;
  std::vector<int> flood;
  std::vector<size_t> sent(kFlood, 0);
  std::vector<bool> closed(kFlood, false);
  const size_t frame = 4 + platform::kMaxInstanceFrameBytes - 1;  // one byte short of complete
  std::string chunk(64 << 10, 'x');
  for (int i = 0; i < kFlood; ++i) {
    flood.push_back(Connect());
    const uint32_t size = htonl(static_cast<uint32_t>(platform::kMaxInstanceFrameBytes));
    // The prefix announces a body of the largest size and is sent alone; afterwards filler goes
    // back over these four bytes for the body.
    std::memcpy(chunk.data(), &size, 4);
    ASSERT_EQ(::send(flood.back(), chunk.data(), 4, MSG_NOSIGNAL), 4);
    sent[static_cast<size_t>(i)] = 4;
  }
  chunk.replace(0, 4, "xxxx");
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (bool busy = true; busy && Clock::now() < deadline;) {
    busy = false;
    for (size_t i = 0; i < flood.size(); ++i) {
      // The loop ends once each sender has either sent all but the last byte or been closed.
      if (closed[i] || sent[i] == frame) continue;
      busy = true;
      const size_t size = std::min(chunk.size(), frame - sent[i]);
      // Without waiting, one full socket cannot hold up the others; it is tried again in the next
      // round. MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE
      // would end the test process.
      const ssize_t n = ::send(flood[i], chunk.data(), size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent[i] += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed[i] = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_LT(Clock::now(), deadline) << "senders neither finished nor were closed";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the listener takes what is in flight

  size_t held = 0;
  size_t open = 0;
  for (size_t i = 0; i < flood.size(); ++i) {
    if (closed[i] || Closed(flood[i])) continue;
    ++open;
    int kernelBuffer = 0;
    socklen_t length = sizeof kernelBuffer;
    ASSERT_EQ(::getsockopt(flood[i], SOL_SOCKET, SO_SNDBUF, &kernelBuffer, &length), 0);
    // What exceeds the send buffer must have been read by the listener. With 1,000,000 bytes sent
    // and a buffer of 200,000, it holds at least 800,000. The comparison comes first because an
    // unsigned subtraction would wrap around.
    held += sent[i] > static_cast<size_t>(kernelBuffer) ? sent[i] - static_cast<size_t>(kernelBuffer) : 0;
  }
  EXPECT_LE(held, size_t{platform::kMaxInstanceHeldBytes});
  // At least one sender must have been closed, which shows that the flood was large enough to
  // reach the bound.
  EXPECT_LT(open, flood.size());

  EXPECT_TRUE(LaterStartGetsThrough("/data/b.mol"));
  const auto delivered = Deliver(1);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].data, "/data/b.mol");
}

// Batches confirmed while nothing is handed out yet (a first instance still starting up)
// are bounded: beyond the bound a batch is refused, and once the queue is handed out
// later batches are taken again.
TEST_F(ListenerBounds, WaitingMessagesAreBoundedAndNoneIsLost) {
  const std::string data(256 << 10, 'd');
  std::vector<std::string> accepted;
  bool refused = false;
  for (int i = 0; i < 64 && !refused; ++i) {
    // The number in front makes each text different, so the comparison after delivery also proves
    // the order.
    const std::string tagged = std::to_string(i) + data;
    if (platform::SendToInstance(dir_.path(), "Tolvan", {{"M", 0, i, tagged}}, 5000)) {
      accepted.push_back(tagged);
    } else {
      refused = true;
    }
  }
  EXPECT_TRUE(refused);
  // Allows up to 1024 bytes of overhead for each message. Were the bound 1 MiB, 1048576 / 263168
  // gives at least 3 accepted batches, and the next check allows at most 4.
  EXPECT_GE(accepted.size(), size_t{platform::kMaxInstanceQueuedBytes / (data.size() + 1024)});
  EXPECT_LE(accepted.size() * data.size(), size_t{platform::kMaxInstanceQueuedBytes});

  const auto delivered = Deliver(accepted.size());
  ASSERT_EQ(delivered.size(), accepted.size());
  for (size_t i = 0; i < accepted.size(); ++i) EXPECT_EQ(delivered[i].data, accepted[i]) << i;
  // Delivery has emptied the queue, so a batch of the size refused before is accepted again.
  EXPECT_TRUE(platform::SendToInstance(dir_.path(), "Tolvan", {{"M", 0, 99, data}}, 5000));
}

}  // namespace
