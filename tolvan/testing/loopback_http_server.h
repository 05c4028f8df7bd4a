#pragma once
// A loopback HTTP server for tests of the program's web requests: it answers every
// connection with one fixed reply (after a delay), or never, and keeps what it was sent.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <string>
#include <utility>

namespace tolvan {

// Answers each connection with `reply` (after `delayMs`), or never when it is empty; records
// the request lines it was sent.
class LoopbackServer {
 public:
  LoopbackServer(QByteArray reply, int delayMs = 0) : reply_(std::move(reply)), delayMs_(delayMs) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
          requests_ += socket->readAll();
          if (reply_.isEmpty() || answered_.contains(socket)) return;
          answered_.append(socket);
          QTimer::singleShot(delayMs_, socket, [this, socket] {
            socket->write(reply_);
            socket->flush();
            socket->disconnectFromHost();
          });
        });
      }
    });
    listening_ = server_.listen(QHostAddress::LocalHost);
  }
  bool listening() const { return listening_; }
  std::string Origin() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
  const QByteArray& requests() const { return requests_; }

 private:
  QTcpServer server_;
  QByteArray reply_;
  int delayMs_;
  bool listening_ = false;
  QByteArray requests_;
  QList<QTcpSocket*> answered_;
};

inline QByteArray HttpReply(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {}) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

}  // namespace tolvan
