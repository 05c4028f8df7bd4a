#pragma once
// The interpreter's automation server on a local socket: serves the requests of clients of
// the same user (checked by the peer's credentials) to the automation objects, one
// connection one client. The first program to take the lock beside the socket owns it; a
// socket left by a program that died is removed only while holding that lock, so a running
// server's socket is never taken away.
//
// Bad input never stops the server: a message it cannot read gets a reply with kBadMessage
// and the connection goes on; a frame above the size bound gets that reply and the
// connection is closed (the stream cannot be followed past it).
//
// What a connection can make the server hold is bounded (Limits): its socket buffers a
// bounded amount of requests not yet read, no more is read from it while its replies not
// yet sent pass a first bound (a client that sends and never reads is held to its own pace;
// the requests already read are still answered), and one whose replies pass a second bound
// all the same is closed. A bounded number of connections is served at once; a new one then
// takes the place of the connection quiet longest among those that never sent a request (a
// real client sends one as soon as it connects), else of the one quiet longest, so that
// silent connections cannot lock every later client out.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <QObject>

#include "common/automation/automation_codec.h"

class QLocalServer;
class QLocalSocket;

namespace brenzik {

class BrenzikAutomation;

struct AutomationServerLimits {
  int maxClients = 16;
  qint64 readBufferBytes = 64 << 10;     // requests a connection's socket holds unread
  qint64 maxUnsentReplyBytes = 1 << 20;  // past this, nothing more is read from the client
  qint64 maxHeldReplyBytes = 8 << 20;    // past this, the connection is closed
};

class AutomationServer : public QObject {
  Q_OBJECT
 public:
  using Limits = AutomationServerLimits;

  explicit AutomationServer(std::filesystem::path folder, QObject* parent = nullptr, Limits limits = Limits());
  ~AutomationServer() override;

  void SetAutomation(BrenzikAutomation* automation) { automation_ = automation; }
  // Takes the lock and listens; false with the reason when another program serves already
  // or the socket cannot be made.
  bool Listen(std::string* error);
  bool listening() const;
  // Stops taking clients and gives the socket and the lock up; connected clients stay.
  void Revoke();
  void DisconnectAllClients();
  int clientCount() const { return static_cast<int>(clients_.size()); }

 signals:
  void clientCountChanged(int count);

 private:
  struct Connection;
  void Accept();
  void Serve(int id);
  void Drop(int id);
  // Closes the connection that makes room for a new one when all places are taken.
  void MakeRoom();

  std::filesystem::path folder_;
  Limits limits_;
  std::unique_ptr<QLocalServer> server_;
  int lockFd_ = -1;
  int nextId_ = 1;
  std::map<int, std::unique_ptr<Connection>> clients_;
  BrenzikAutomation* automation_ = nullptr;
};

}  // namespace brenzik
