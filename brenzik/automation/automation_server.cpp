/*
 * Accepts local socket connections, splits their bytes into request frames, passes each decoded
 * request to BrenzikAutomation and writes the reply back. A connection is known by its integer id,
 * which the socket signals capture, so a signal that arrives after the connection was dropped
 * finds no entry and does nothing. Invoke can come back into this class and remove the connection
 * being served, so state is looked up again after it. Listening and serving are separate: Revoke
 * ends the first and leaves the connections in place.
 */
#include "brenzik/automation/automation_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <QLocalServer>
#include <QLocalSocket>

#include "brenzik/automation/brenzik_automation.h"
#include "common/automation/automation_client.h"
#include "common/automation/automation_ids.h"
#include "platform/peer_credentials.h"

namespace brenzik {

struct AutomationServer::Connection {
  QLocalSocket* socket = nullptr;  // a child of the server, deleted later when it ends
  automation::FrameReader reader;
  // Set before a close that may finish later; Serve then answers no further frames on this
  // connection.
  bool closing = false;
  bool spoke = false;              // sent a request the server read
  std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
};

namespace {

automation::Reply BadMessage(std::string why) {
  automation::Reply r;
  r.hr = automation::kBadMessage;
  r.error = std::move(why);
  return r;
}

}  // namespace

AutomationServer::AutomationServer(std::filesystem::path folder, QObject* parent, Limits limits)
    : QObject(parent), folder_(std::move(folder)), limits_(limits) {}

// The automation pointer is cleared first so that nothing is reported to it during teardown. The
// signals are disconnected before abort, because the disconnected signal would otherwise run Drop
// and erase from the map while it is being walked.
AutomationServer::~AutomationServer() {
  automation_ = nullptr;
  for (auto& [id, c] : clients_) {
    c->socket->disconnect(this);
    c->socket->abort();
  }
  clients_.clear();  // the sockets are children of this object
  Revoke();
}

// A second call while listening succeeds without doing anything. The lock lasts as long as its
// descriptor is open, so lockFd_ is kept until Revoke, and each failure path closes it again so
// that a later call can retry.
bool AutomationServer::Listen(std::string* error) {
  if (server_) return true;
  lockFd_ = ::open(automation::ServerLockPath(folder_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    *error = automation::ServerLockPath(folder_).string() + ": " + std::strerror(errno);
    return false;
  }
  // LOCK_NB makes a second program fail at once instead of waiting for the first to end.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    *error = "another Brenzik serves automation clients";
    return false;
  }
  // The lock is ours: whatever socket is there was left by a program that ended.
  const QString socket = QString::fromStdString(automation::ServerSocketPath(folder_).string());
  QLocalServer::removeServer(socket);
  server_ = std::make_unique<QLocalServer>();
  // Qt applies the access option when the socket is created, so it has to be set before listen.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socket)) {
    *error = server_->errorString().toStdString();
    server_.reset();
    ::close(lockFd_);
    lockFd_ = -1;
    return false;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &AutomationServer::Accept);
  return true;
}

bool AutomationServer::listening() const { return server_ != nullptr && server_->isListening(); }

// The socket is closed before the lock is given up; in the other order, a program that took the
// lock in between could have its new socket file removed here. Both parts are guarded, so repeated
// calls do nothing.
void AutomationServer::Revoke() {
  if (server_) {
    server_->close();  // removes the socket file
    server_.reset();
  }
  if (lockFd_ >= 0) {
    ::close(lockFd_);
    lockFd_ = -1;
  }
}

void AutomationServer::Accept() {
  // One newConnection signal can stand for several waiting connections. server_ is tested again
  // each round because a request served at the end of the body can lead to Revoke, which resets
  // it.
  while (server_ && server_->hasPendingConnections()) {
    QLocalSocket* socket = server_->nextPendingConnection();
    // Connections outlive the listener (a revoked server still serves its clients).
    socket->setParent(this);
    const std::optional<uint32_t> peer = platform::PeerUserId(static_cast<int>(socket->socketDescriptor()));
    std::string refusal;
    if (!platform::PeerMayConnect(peer, ::getuid())) refusal = "the server serves its own user only";
    if (!refusal.empty()) {
      automation::Reply r = BadMessage(refusal);
      r.hr = automation::kDisconnected;
      socket->write(automation::EncodeReplyFrame(r));
      socket->disconnectFromServer();
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      // If the disconnection finished before the connect above, its signal has already passed, and
      // the socket has to be scheduled for deletion here.
      if (socket->state() == QLocalSocket::UnconnectedState) socket->deleteLater();
      continue;
    }
    // Room is made before the insertion, so with the default limit the 17th connection replaces
    // one of 16.
    if (clients_.size() >= static_cast<size_t>(limits_.maxClients)) MakeRoom();
    const int id = nextId_++;
    auto connection = std::make_unique<Connection>();
    connection->socket = socket;
    socket->setReadBufferSize(limits_.readBufferBytes);
    clients_[id] = std::move(connection);
    connect(socket, &QLocalSocket::readyRead, this, [this, id] { Serve(id); });
    // Requests held back while replies waited are read once the client has taken them.
    connect(socket, &QLocalSocket::bytesWritten, this, [this, id] { Serve(id); });
    connect(socket, &QLocalSocket::disconnected, this, [this, id] { Drop(id); });
    // This must come before Serve, since Invoke refuses a client id it has not been told about.
    if (automation_ != nullptr) automation_->ClientConnected(id);
    emit clientCountChanged(clientCount());
    Serve(id);  // what arrived with the connection
  }
}

// Runs on new input and also after replies have drained, and answers frames until the reader has
// no complete one left. A partial frame stays in the reader for the next call.
void AutomationServer::Serve(int id) {
  const auto found = clients_.find(id);
  if (found == clients_.end()) return;
  Connection& c = *found->second;
  if (c.closing) return;
  for (;;) {
    // Requests are taken from the socket only while the client takes its replies; the rest
    // waits in the socket (its buffer bounded), and the client with it.
    if (c.socket->bytesToWrite() <= limits_.maxUnsentReplyBytes && c.socket->bytesAvailable() > 0) {
      c.reader.Append(c.socket->readAll());
      c.lastHeard = std::chrono::steady_clock::now();
    }
    QByteArray body;
    const automation::FrameReader::Result next = c.reader.Next(&body);
    if (next == automation::FrameReader::Result::kNeedMore) return;
    if (next == automation::FrameReader::Result::kTooLarge) {
      // The refusal is written first, and disconnectFromServer lets pending data go out before the
      // socket closes.
      c.closing = true;
      c.socket->write(automation::EncodeReplyFrame(BadMessage("the message is larger than the server takes")));
      c.socket->disconnectFromServer();
      return;
    }
    std::string why;
    const std::optional<automation::Request> request = automation::DecodeRequest(body, &why);
    automation::Reply reply;
    if (!request) {
      reply = BadMessage(why);
    } else if (automation_ == nullptr) {
      reply = BadMessage("the server is closing");
      reply.id = request->id;
    } else {
      c.spoke = true;
      reply = automation_->Invoke(id, *request);
      reply.id = request->id;
    }
    // The call may have closed this very connection (Quit).
    const auto still = clients_.find(id);
    // If Drop ran during the call, c refers to a destroyed Connection, so it must not be touched
    // before this test. The reply is then not sent.
    if (still == clients_.end() || still->second->closing) return;
    c.socket->write(automation::EncodeReplyFrame(reply));
    // Frames already in the reader are still answered after reading stops, so unsent replies can
    // grow from the first bound (1 MiB by default) to this one (8 MiB). The abort can run Drop and
    // destroy c, hence the immediate return.
    if (c.socket->bytesToWrite() > limits_.maxHeldReplyBytes) {
      c.closing = true;
      c.socket->abort();  // drops the replies; the disconnection ends the connection
      return;
    }
  }
}

void AutomationServer::MakeRoom() {
  auto quietest = clients_.end();
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (quietest == clients_.end()) {
      quietest = it;
      continue;
    }
    const Connection& a = *it->second;
    const Connection& b = *quietest->second;
    // Silence outranks age: a connection that never sent a request and was heard 2 seconds ago
    // goes before one that did and has been quiet for 60. Only between two of the same kind does
    // the older lastHeard decide.
    if (a.spoke != b.spoke ? !a.spoke : a.lastHeard < b.lastHeard) quietest = it;
  }
  if (quietest == clients_.end()) return;
  const int id = quietest->first;
  QLocalSocket* socket = quietest->second->socket;
  socket->disconnect(this);
  socket->abort();
  Drop(id);
}

// Safe to repeat, as an unknown id returns at once. The entry is erased before ClientGone and the
// signal, so both see the reduced count, and the socket is deleted later because this may be
// running inside one of its own signals.
void AutomationServer::Drop(int id) {
  const auto found = clients_.find(id);
  if (found == clients_.end()) return;
  QLocalSocket* socket = found->second->socket;
  clients_.erase(found);
  socket->deleteLater();
  if (automation_ != nullptr) automation_->ClientGone(id);
  emit clientCountChanged(clientCount());
}

void AutomationServer::DisconnectAllClients() {
  // The ids are copied first because Drop erases from the map, and each is looked up again because
  // reporting one client gone may have removed others.
  std::vector<int> ids;
  for (const auto& [id, c] : clients_) ids.push_back(id);
  for (int id : ids) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) continue;
    QLocalSocket* socket = found->second->socket;
    socket->disconnect(this);
    socket->disconnectFromServer();
    Drop(id);
  }
}

}  // namespace brenzik
