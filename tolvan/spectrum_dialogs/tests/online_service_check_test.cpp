// The online service check against a loopback HTTP server that the test runs: an answer, a
// redirection (not followed) and error pages (failures that name their status, whatever
// their body says), no answer, a malformed answer, a slow answer, a closed port and a long
// file. Each ends in its status within the time-out, and the
// event loop keeps running meanwhile (a timer fires during the wait).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include "tolvan/spectrum_dialogs/ui/online_service_check.h"
#include "tolvan/testing/gui_test_app.h"
#include "tolvan/testing/loopback_http_server.h"

namespace tolvan {
namespace {

struct Outcome {
  OnlineServiceStatus status;
  qint64 elapsedMs = 0;
  int ticks = 0;  // timer events the loop ran during the wait
};

Outcome CheckService(const std::string& server, int timeoutMs) {
  GuiTestApp();
  Outcome outcome;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++outcome.ticks; });
  tick.start(20);
  QElapsedTimer clock;
  clock.start();
  outcome.status = CheckOnlineServiceStatus(server, timeoutMs);
  outcome.elapsedMs = clock.elapsed();
  return outcome;
}

TEST(OnlineServiceCheck, EachServerBehaviourEndsInItsStatus) {
  GuiTestApp();
  const QByteArray available = "VERSION: 1\r\nACTION: SERVICE_IS_AVAILABLE\r\nURL: https://zov.example/s?\r\n";
  const struct {
    const char* what;
    QByteArray reply;
    int delayMs;
    int code;
    const char* text;
    const char* error;  // a part of the reason of a failed check
  } cases[] = {
      {"answer", HttpReply("200 OK", available), 0, 0, "https://zov.example/s?", ""},
      {"answer of another success status", HttpReply("203 Non-Authoritative Information", available), 0, 0,
       "https://zov.example/s?", ""},
      {"not available", HttpReply("200 OK", "ACTION: Back at noon\n"), 0, 1, "Back at noon", ""},
      {"error page", HttpReply("404 Not Found", "<h1>Not Found</h1>"), 0, -1, "", "with the status 404 Not Found"},
      {"error page that reads as the service file", HttpReply("500 Internal Server Error", available), 0, -1, "",
       "The service answered with the status 500 Internal Server Error instead of its status file"},
      {"redirection, not followed", HttpReply("302 Found", available, "Location: http://127.0.0.1:1/elsewhere\r\n"), 0,
       -1, "", "with the status 302 Found"},
      {"status without its words", "HTTP/1.0 503\r\n\r\n" + available, 0, -1, "", "with the status 503 instead"},
      {"status with words that are no line of text",
       "HTTP/1.0 401 " + QByteArray(100, 'x') + "\r\n\r\n" + available, 0, -1, "", "with the status 401 instead"},
      {"malformed answer", "this is not HTTP at all\r\n\r\n", 0, -1, "", "not an HTTP answer"},
      {"status code of four digits", "HTTP/1.0 2000 OK\r\n\r\n" + available, 0, -1, "", "not an HTTP answer"},
      {"success without a text", "HTTP/1.0 204 No Content\r\n\r\n", 0, -1, "",
       "The service answered with the status 204 No Content and an empty text instead of its status file"},
      {"success with a text that is no status file", HttpReply("200 OK", "<html>welcome</html>"), 0, -1, "",
       "with the status 200 OK and a text that names no state of the service instead"},
      {"slow answer", HttpReply("200 OK", available), 3000, -1, "", "did not answer in time"},
      {"no answer", QByteArray(), 0, -1, "", "did not answer in time"},
      {"chunked answer to an HTTP/1.0 request",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nACTION: x\r\n0\r\n\r\n", 0, -1, "",
       "transfer coding"},
      {"answer without a length, ended by closing", "HTTP/1.0 200 OK\n\nACTION: SERVICE_IS_AVAILABLE\nURL: http://c/\n", 0, 0,
       "http://c/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(c.reply, c.delayMs);
    ASSERT_TRUE(server.listening());
    const Outcome o = CheckService(server.Origin(), 800);
    EXPECT_EQ(o.status.code, c.code);
    EXPECT_EQ(o.status.text, c.text);
    EXPECT_EQ(o.status.error.empty(), c.code != -1) << o.status.error;
    EXPECT_NE(o.status.error.find(c.error), std::string::npos) << o.status.error;
    EXPECT_LT(o.elapsedMs, 2500);
    if (c.delayMs > 0 || c.reply.isEmpty()) {  // the check waits for its time-out
      EXPECT_GE(o.elapsedMs, 700);
      EXPECT_GT(o.ticks, 10) << "the event loop did not run during the wait";
    }
    EXPECT_TRUE(server.requests().startsWith("GET /mass-spc/tolvan/liveserver/live-zov.txt HTTP/1.0\r\nHost: 127.0.0.1:"))
        << server.requests().left(80).toStdString();
  }
}

TEST(OnlineServiceCheck, LongFileIsCutAndClosedPortFails) {
  GuiTestApp();
  const QByteArray head = "ACTION: SERVICE_IS_AVAILABLE\nURL: http://first/\n";
  LoopbackServer big(HttpReply("200 OK", head + QByteArray(200000, '#') + "\nURL: http://never/\n"));
  ASSERT_TRUE(big.listening());
  const Outcome cut = CheckService(big.Origin(), 2000);
  EXPECT_EQ(cut.status.code, 0);
  EXPECT_EQ(cut.status.text, "http://first/");

  std::string closedOrigin;
  {
    LoopbackServer closed("x");
    closedOrigin = closed.Origin();
  }
  const Outcome refused = CheckService(closedOrigin, 2000);
  EXPECT_EQ(refused.status.code, -1);
  EXPECT_LT(refused.elapsedMs, 2000);

  // A server text that is no bare web origin never leaves the program.
  const Outcome bad = CheckService("http://127.0.0.1:1/x?y", 2000);
  EXPECT_EQ(bad.status.code, -1);
  EXPECT_NE(bad.status.error.find("Not a web server address"), std::string::npos);
}

// A server that answers with an endless stream of header lines, all at once or one at a
// time: the check keeps its bounds and its time-out (headers are not kept beyond a bound).
class HeaderFloodServer {
 public:
  explicit HeaderFloodServer(int linesPerTick) : linesPerTick_(linesPerTick) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->write("HTTP/1.1 200 OK\r\n");
        auto* flood = new QTimer(socket);
        QObject::connect(flood, &QTimer::timeout, socket, [this, socket] {
          for (int i = 0; i < linesPerTick_ && socket->bytesToWrite() < (1 << 20); ++i)
            socket->write("X-Flood: " + QByteArray(100, 'x') + "\r\n");
        });
        flood->start(linesPerTick_ > 1 ? 0 : 50);
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }

 private:
  QTcpServer server_;
  int linesPerTick_;
};

TEST(OnlineServiceCheck, EndlessHeadersKeepTheBoundsAndTheTimeOut) {
  GuiTestApp();
  HeaderFloodServer flood(1000);
  const Outcome flooded = CheckService(flood.Origin(), 2000);
  EXPECT_EQ(flooded.status.code, -1);
  EXPECT_NE(flooded.status.error.find("KiB of headers"), std::string::npos) << flooded.status.error;
  EXPECT_LT(flooded.elapsedMs, 1500) << "refused as soon as the bound is passed";

  HeaderFloodServer trickle(1);
  const Outcome trickled = CheckService(trickle.Origin(), 800);
  EXPECT_EQ(trickled.status.code, -1);
  EXPECT_NE(trickled.status.error.find("did not answer in time"), std::string::npos) << trickled.status.error;
  EXPECT_GE(trickled.elapsedMs, 700);
  EXPECT_LT(trickled.elapsedMs, 1500) << "the time-out holds while headers keep coming";
}

TEST(OnlineServiceCheck, ANewStartAbandonsTheRunningCheck) {
  GuiTestApp();
  LoopbackServer silent(QByteArray{});
  LoopbackServer answering(HttpReply("200 OK", "ACTION: SERVICE_IS_AVAILABLE\nURL: http://b/\n"));
  OnlineServiceCheck check;
  int firstCalls = 0;
  check.Start(silent.Origin(), [&](const OnlineServiceStatus&) { ++firstCalls; }, 300);
  OnlineServiceStatus second;
  QEventLoop loop;
  check.Start(answering.Origin(), [&](const OnlineServiceStatus& s) {
    second = s;
    loop.quit();
  }, 2000);
  loop.exec();
  QTimer::singleShot(500, &loop, &QEventLoop::quit);  // past the first check's time-out
  loop.exec();
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(second.code, 0);
  EXPECT_EQ(second.text, "http://b/");
  EXPECT_FALSE(check.Running());
}

}  // namespace
}  // namespace tolvan
