#pragma once
// The interpreter's automation server on a local socket: serves the requests of clients of
// the same user (checked by the peer's credentials) to the automation objects, one
// connection one client. The first program to take the lock beside the socket owns it; a
// socket left by a program that died is removed only while holding that lock, so a running
// server's socket is never taken away.
//
// Bad input never stops the server: a message it cannot read gets a reply with kBadMessage
// and the connection goes on; a frame above the size bound gets that reply and the
// connection is closed (the stream cannot be followed past it). At most kMaxClients
// connections are served at once.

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

class AutomationServer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxClients = 16;

  explicit AutomationServer(std::filesystem::path folder, QObject* parent = nullptr);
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

  std::filesystem::path folder_;
  std::unique_ptr<QLocalServer> server_;
  int lockFd_ = -1;
  int nextId_ = 1;
  std::map<int, std::unique_ptr<Connection>> clients_;
  BrenzikAutomation* automation_ = nullptr;
};

}  // namespace brenzik
