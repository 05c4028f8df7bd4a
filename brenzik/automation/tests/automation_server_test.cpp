// The automation server on a real local socket in a temporary folder: it serves clients of
// its user, answers every bad message with an error and goes on serving, keeps its socket
// from later programs and removes one left by a program that died.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "brenzik/automation/automation_server.h"
#include "brenzik/automation/brenzik_automation.h"
#include "brenzik/automation/tests/core_application.h"
#include "brenzik/testing/doc_test_support.h"
#include "common/automation/automation_client.h"
#include "common/automation/automation_ids.h"
#include "platform/peer_credentials.h"

namespace brenzik {
namespace {

using automation::AutomationConnection;
using automation::Value;
namespace am = automation::app_member;
namespace sm = automation::simple_member;

struct ServerHost : AutomationHost {
  AutomationServer* server = nullptr;
  int closes = 0;
  void ShowWindow(bool) override {}
  void StartTransferTimer() override {}
  void Revoke() override { server->Revoke(); }
  void DisconnectAllClients() override { server->DisconnectAllClients(); }
  void CloseProgram(const std::string&) override { ++closes; }
  void OpenIsotopeCalculator(const std::string&, std::function<void()>) override {}
};

struct Served {
  brenzik_test::DocFixture docs;
  ServerHost host;
  AutomationServer server;
  BrenzikAutomation objects;
  explicit Served(AutomationServer::Limits limits = {})
      : server(docs.dir.path(), nullptr, limits), objects(*docs.doc, host, "brenzik", true) {
    brenzik_test::CoreApplication();
    host.server = &server;
    server.SetAutomation(&objects);
  }
  std::filesystem::path socket() const { return automation::ServerSocketPath(docs.dir.path()); }
  // Runs `client` on its own thread while this one serves.
  void WithClient(const std::function<void()>& client) {
    std::atomic<bool> done = false;
    std::thread t([&] {
      client();
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    t.join();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

QByteArray Framed(const QByteArray& body) {
  QByteArray frame(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
  return frame + body;
}

TEST(AutomationServer, BadMessagesGetAnErrorAndTheConnectionGoesOn) {
  Served s;
  std::string error;
  ASSERT_TRUE(s.server.Listen(&error)) << error;
  s.docs.doc->compound.name = "Kept";
  s.WithClient([&] {
    AutomationConnection c;
    ASSERT_TRUE(c.Connect(s.socket(), 2000));
    automation::Request valid;
    valid.object = "app";
    valid.op = "get";
    valid.dispatchId = am::kName;
    const QByteArray good = automation::EncodeRequestFrame(valid);
    const struct {
      const char* what;
      QByteArray bytes;
    } bad[] = {
        {"malformed", Framed("\xa1\x62id")},
        {"truncated body", Framed(good.mid(4, good.size() - 10))},
        {"not a map", Framed(QByteArray("\x83\x01\x02\x03"))},
    };
    for (const auto& b : bad) {
      const std::optional<automation::Reply> reply = c.SendRaw(b.bytes, 5000);
      ASSERT_TRUE(reply) << b.what;
      EXPECT_EQ(reply->hr, automation::kBadMessage) << b.what;
      EXPECT_FALSE(reply->error.empty()) << b.what;
    }
    // Out of order: the transfer object before CreateSimpleObj.
    const automation::Reply early = c.Call("simple", "put", sm::kIdNameSpecStruct,
                                           Value::Variants({Value::Empty(), Value::Texts({"Changed"})}));
    EXPECT_EQ(early.hr, automation::kUnexpected);
    EXPECT_EQ(c.Call("app", "get", am::kName).value.text, "Brenzik 1.0") << "the same connection is still served";
  });
  EXPECT_EQ(s.docs.doc->compound.name, "Kept");
  EXPECT_EQ(s.host.closes, 1) << "the only client went away";
}

TEST(AutomationServer, AnOversizedOrHalfSentMessageEndsOnlyItsConnection) {
  Served s;
  std::string error;
  ASSERT_TRUE(s.server.Listen(&error)) << error;
  s.WithClient([&] {
    AutomationConnection holder;  // keeps the program alive and is served after the others
    ASSERT_TRUE(holder.Connect(s.socket(), 2000));
    ASSERT_EQ(holder.Call("app", "call", am::kCreateSimpleObj).hr, automation::kOk);

    AutomationConnection big;
    ASSERT_TRUE(big.Connect(s.socket(), 2000));
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(automation::kMaxFrameBytes + 1, header.data());
    const std::optional<automation::Reply> reply = big.SendRaw(header + QByteArray(64, 'x'), 5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->hr, automation::kBadMessage);
    EXPECT_EQ(big.Call("app", "get", am::kName).hr, automation::kDisconnected) << "the stream cannot be followed";

    AutomationConnection half;
    ASSERT_TRUE(half.Connect(s.socket(), 2000));
    ASSERT_EQ(half.Call("app", "call", am::kCreateSimpleObj).hr, automation::kOk);
    automation::Request r;
    r.object = "simple";
    r.op = "put";
    r.dispatchId = sm::kIdNameSpecStruct;
    r.value = Value::Variants({Value::Empty(), Value::Texts({"Half"})});
    const QByteArray frame = automation::EncodeRequestFrame(r);
    EXPECT_FALSE(half.SendRaw(frame.left(frame.size() / 2), 300)) << "no answer to half a message";
    half.Close();

    EXPECT_EQ(holder.Call("app", "get", am::kName).value.text, "Brenzik 1.0");
    const Value compound = Value::Variants({Value::Numbers(automation::kVtI4, {0, 0, 0, 18}), Value::Texts({"Water"})});
    EXPECT_EQ(holder.Call("simple", "put", sm::kIdNameSpecStruct, compound).hr, automation::kOk);
  });
  EXPECT_EQ(s.docs.doc->compound.name, "Water") << "nothing of the half message, all of the whole one";
}

// A connection of the raw socket, for clients that misbehave.
int ConnectRaw(const std::filesystem::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// `count` requests for the program's name, with the ids 1 to `count`, back to back.
QByteArray NameRequests(int count) {
  QByteArray bytes;
  for (int i = 1; i <= count; ++i) {
    automation::Request r;
    r.id = static_cast<uint64_t>(i);
    r.object = "app";
    r.op = "get";
    r.dispatchId = am::kName;
    bytes += automation::EncodeRequestFrame(r);
  }
  return bytes;
}

// Reads replies from `fd` until `count` came or the connection ends; the ids in order.
std::vector<uint64_t> ReadReplyIds(int fd, int count) {
  automation::FrameReader reader;
  std::vector<uint64_t> ids;
  char buffer[65536];
  while (static_cast<int>(ids.size()) < count) {
    QByteArray body;
    if (reader.Next(&body) == automation::FrameReader::Result::kFrame) {
      std::string why;
      const auto reply = automation::DecodeReply(body, &why);
      ids.push_back(reply && reply->id ? *reply->id : 0);
      continue;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    reader.Append(QByteArray(buffer, static_cast<qsizetype>(n)));
  }
  return ids;
}

// A client that sends request after request and reads no reply is not read any further
// once its unread replies pass the bound: it waits in its own write, the server's memory
// stays bounded, and when it reads at last every request has its reply, in order.
TEST(AutomationServer, AClientThatNeverReadsIsHeldToItsPaceAndLosesNoReply) {
  Served s;
  std::string error;
  ASSERT_TRUE(s.server.Listen(&error)) << error;
  const int count = 80000;  // some 4 MB of requests, 5 MB of replies
  const QByteArray requests = NameRequests(count);
  bool writerWasHeld = false;
  std::vector<uint64_t> ids;
  s.WithClient([&] {
    const int fd = ConnectRaw(s.socket());
    ASSERT_GE(fd, 0);
    std::atomic<qsizetype> written = 0;
    std::thread writer([&] {
      while (written < requests.size()) {
        const ssize_t n = ::write(fd, requests.constData() + written, std::min<qsizetype>(4096, requests.size() - written));
        if (n <= 0) break;
        written += n;
      }
    });
    // Waits until the writer stops getting on (or has written everything).
    qsizetype seen = -1;
    for (int quiet = 0; quiet < 10 && written < requests.size(); std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
      quiet = written == seen ? quiet + 1 : 0;
      seen = written;
    }
    writerWasHeld = written < requests.size();
    ids = ReadReplyIds(fd, count);
    writer.join();
    ::close(fd);
  });
  EXPECT_TRUE(writerWasHeld) << "the server read every request while no reply was taken";
  ASSERT_EQ(ids.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(ids[static_cast<size_t>(i)], static_cast<uint64_t>(i + 1)) << i;
}

// A connection whose replies pass the second bound all the same (here: small bounds and a
// burst of requests read at once) is closed; the server goes on serving others.
TEST(AutomationServer, AConnectionHoldingTooManyRepliesIsClosed) {
  AutomationServer::Limits limits;
  limits.readBufferBytes = 8192;
  limits.maxUnsentReplyBytes = 1024;
  limits.maxHeldReplyBytes = 4096;
  Served s(limits);
  std::string error;
  ASSERT_TRUE(s.server.Listen(&error)) << error;
  s.WithClient([&] {
    // A second client holds the program: a program started for its clients ends with the last.
    AutomationConnection keeper;
    ASSERT_TRUE(keeper.Connect(s.socket(), 2000));
    ASSERT_EQ(keeper.Call("app", "call", am::kCreateSimpleObj).hr, automation::kOk);
    const int fd = ConnectRaw(s.socket());
    ASSERT_GE(fd, 0);
    const QByteArray burst = NameRequests(400);
    ASSERT_EQ(::write(fd, burst.constData(), static_cast<size_t>(burst.size())), burst.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<uint64_t> ids = ReadReplyIds(fd, 400);
    EXPECT_LT(ids.size(), 400u) << "the connection was not closed";
    ::close(fd);
    AutomationConnection next;
    ASSERT_TRUE(next.Connect(s.socket(), 2000));
    EXPECT_EQ(next.Call("app", "get", am::kName).value.text, "Brenzik 1.0");
    EXPECT_EQ(keeper.Call("app", "get", am::kName).value.text, "Brenzik 1.0");
  });
}

// Silent connections cannot lock clients out: with every place taken, a new connection
// takes the place of the quietest one that never sent a request, so a client that is
// served and idle (Tolvan between two hand-overs) keeps its connection.
TEST(AutomationServer, SilentConnectionsMakeRoomForNewClients) {
  Served s;
  std::string error;
  ASSERT_TRUE(s.server.Listen(&error)) << error;
  s.WithClient([&] {
    AutomationConnection idle;
    ASSERT_TRUE(idle.Connect(s.socket(), 2000));
    ASSERT_EQ(idle.Call("app", "call", am::kCreateSimpleObj).hr, automation::kOk);
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
      silent.push_back(ConnectRaw(s.socket()));
      ASSERT_GE(silent.back(), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // each is accepted in turn
    }
    AutomationConnection later;
    ASSERT_TRUE(later.Connect(s.socket(), 2000));
    EXPECT_EQ(later.Call("app", "get", am::kName).value.text, "Brenzik 1.0") << "a new client is served";
    EXPECT_EQ(idle.Call("app", "get", am::kName).value.text, "Brenzik 1.0") << "the served client keeps its place";
    pollfd closed{silent.front(), POLLIN, 0};
    char byte = 0;
    EXPECT_TRUE(::poll(&closed, 1, 2000) == 1 && ::read(silent.front(), &byte, 1) == 0)
        << "the quietest silent connection was closed";
    for (const int fd : silent) ::close(fd);
  });
  EXPECT_LE(s.server.clientCount(), AutomationServer::Limits().maxClients);
}

TEST(AutomationServer, OneServerPerFolderAndAStaleSocketIsReplaced) {
  testing_support::TempDir dir;
  brenzik_test::CoreApplication();
  // A socket file left by a program that died: bound, never unlinked.
  const std::string path = automation::ServerSocketPath(dir.path()).string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));

  AutomationServer first(dir.path());
  std::string error;
  ASSERT_TRUE(first.Listen(&error)) << error;
  AutomationServer second(dir.path());
  EXPECT_FALSE(second.Listen(&error));
  EXPECT_NE(error.find("another Brenzik"), std::string::npos) << error;
  EXPECT_TRUE(first.listening()) << "the running server keeps its socket";
  AutomationConnection c;
  EXPECT_TRUE(c.Connect(path, 2000));
  c.Close();
  first.Revoke();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(second.Listen(&error)) << "the lock is given up with the socket: " << error;
}

TEST(AutomationServer, PeersOfAnotherUserAreRefused) {
  const struct {
    std::optional<uint32_t> peer;
    uint32_t own;
    bool served;
  } cases[] = {{1000, 1000, true}, {0, 1000, false}, {1001, 1000, false}, {std::nullopt, 1000, false}, {0, 0, true}};
  for (const auto& c : cases) EXPECT_EQ(platform::PeerMayConnect(c.peer, c.own), c.served);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(platform::PeerUserId(pair[0]), ::getuid());
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_EQ(platform::PeerUserId(-1), std::nullopt);

  // A real second user: only root can switch to one ("nobody") here.
  if (::getuid() != 0) GTEST_SKIP() << "a second user needs root to switch to";
  Served s;
  std::string error;
  ASSERT_TRUE(s.server.Listen(&error)) << error;
  // Opened up on purpose, so that the check of the peer is what stops the other user.
  ::chmod(s.docs.dir.path().c_str(), 0755);
  ::chmod(s.socket().c_str(), 0777);
  if (const auto why = testing_support::WhyAnotherUserCannotReach(s.docs.dir.path())) GTEST_SKIP() << *why;
  const std::string path = s.socket().string();
  std::atomic<int> result = -2;
  s.WithClient([&] {
    result = testing_support::RunInChildProcess(
        [&path] {
          const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
          if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 3;
          char header[4];
          if (::read(fd, header, 4) != 4) return 4;
          const uint32_t length = qFromBigEndian<quint32>(header);
          QByteArray body(static_cast<qsizetype>(length), '\0');
          if (::read(fd, body.data(), length) != static_cast<ssize_t>(length)) return 5;
          std::string why;
          const std::optional<automation::Reply> reply = automation::DecodeReply(body, &why);
          if (!reply || reply->hr != automation::kDisconnected) return 6;
          return ::read(fd, header, 1) == 0 ? 0 : 7;  // then closed
        },
        true);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(s.server.clientCount(), 0);
  EXPECT_EQ(s.objects.applicationHolds(), 1) << "the refused peer holds nothing";
}

}  // namespace
}  // namespace brenzik
