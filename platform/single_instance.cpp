#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include "platform/peer_credentials.h"

namespace platform {
namespace {

constexpr char kAck = 'K';
constexpr auto kRetryPause = std::chrono::milliseconds(50);

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string SafeFileName(std::string_view name) {
  std::string safe;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    safe += plain ? c : '_';
  }
  return safe + "-" + std::to_string(::getuid());
}

// A folder (not a link) owned by this user. With `tighten`, group and other access is
// removed; without, such access disqualifies the folder.
bool IsPrivateFolderOfUser(const std::filesystem::path& folder, bool tighten, std::string* error) {
  struct stat st {};
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = folder.string() + ": " + why;
    return false;
  };
  if (::lstat(folder.c_str(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return fail("not a folder");
  if (st.st_uid != ::getuid()) return fail("belongs to another user");
  if ((st.st_mode & 077) != 0) {
    if (!tighten) return fail("open to other users");
    if (::chmod(folder.c_str(), 0700) != 0) return fail(std::strerror(errno));
  }
  return true;
}

bool PeerIsThisUser(qintptr descriptor) {
  return PeerMayConnect(PeerUserId(static_cast<int>(descriptor)), ::getuid());
}

QString ToQString(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

enum class SendOutcome { kNotConnected, kConfirmed, kRefused };

// One attempt: connect, write the frame, wait for the confirmation byte.
SendOutcome SendOnce(const QString& socket, const QByteArray& frame, Clock::time_point deadline) {
  QLocalSocket client;
  client.connectToServer(socket);
  if (!client.waitForConnected(MillisecondsLeft(deadline))) return SendOutcome::kNotConnected;
  client.write(frame);
  while (client.bytesToWrite() > 0) {
    if (!client.waitForBytesWritten(MillisecondsLeft(deadline))) return SendOutcome::kRefused;
  }
  while (client.bytesAvailable() < 1) {
    if (!client.waitForReadyRead(MillisecondsLeft(deadline))) return SendOutcome::kRefused;
  }
  char answer = 0;
  client.read(&answer, 1);
  client.disconnectFromServer();
  return answer == kAck ? SendOutcome::kConfirmed : SendOutcome::kRefused;
}

}  // namespace

std::optional<std::filesystem::path> UserRuntimeFolder(std::string* error) {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    if (IsPrivateFolderOfUser(xdg, false, nullptr)) return std::filesystem::path(xdg);
  }
  const std::filesystem::path folder = "/tmp/tolvan-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    if (error != nullptr) *error = folder.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!IsPrivateFolderOfUser(folder, true, error)) return std::nullopt;
  return folder;
}

std::filesystem::path InstanceLockPath(const std::filesystem::path& folder, std::string_view name) {
  return folder / (SafeFileName(name) + ".lock");
}

std::filesystem::path InstanceSocketPath(const std::filesystem::path& folder, std::string_view name) {
  return folder / (SafeFileName(name) + ".socket");
}

QByteArray EncodeInstanceFrame(const std::vector<InstanceMessage>& messages) {
  QCborArray batch;
  for (const InstanceMessage& m : messages) {
    QCborMap item;
    item.insert(QStringLiteral("msg"), QString::fromStdString(m.name));
    item.insert(QStringLiteral("w"), static_cast<qint64>(m.wParam));
    item.insert(QStringLiteral("l"), static_cast<qint64>(m.lParam));
    item.insert(QStringLiteral("data"), QByteArray(m.data.data(), static_cast<qsizetype>(m.data.size())));
    batch.append(item);
  }
  const QByteArray body = QCborValue(batch).toCbor();
  QByteArray frame(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(body.size()), frame.data());
  return frame + body;
}

std::optional<std::vector<InstanceMessage>> DecodeInstanceFrameBody(const QByteArray& body) {
  QCborParserError parseError;
  const QCborValue value = QCborValue::fromCbor(body, &parseError);
  if (parseError.error != QCborError::NoError || parseError.offset != body.size() || !value.isArray()) {
    return std::nullopt;
  }
  std::vector<InstanceMessage> messages;
  for (const QCborValue& itemValue : value.toArray()) {
    if (!itemValue.isMap()) return std::nullopt;
    const QCborMap item = itemValue.toMap();
    const QCborValue name = item.value(QStringLiteral("msg"));
    const QCborValue w = item.value(QStringLiteral("w"));
    const QCborValue l = item.value(QStringLiteral("l"));
    const QCborValue data = item.value(QStringLiteral("data"));
    if (!name.isString() || !w.isInteger() || !l.isInteger() || !data.isByteArray()) return std::nullopt;
    const qint64 wValue = w.toInteger();
    const qint64 lValue = l.toInteger();
    if (wValue < 0 || wValue > std::numeric_limits<uint32_t>::max() ||
        lValue < std::numeric_limits<int32_t>::min() || lValue > std::numeric_limits<int32_t>::max()) {
      return std::nullopt;
    }
    const QByteArray bytes = data.toByteArray();
    messages.push_back(InstanceMessage{name.toString().toStdString(), static_cast<uint32_t>(wValue),
                                       static_cast<int32_t>(lValue),
                                       std::string(bytes.constData(), static_cast<size_t>(bytes.size()))});
  }
  return messages;
}

bool SendToInstance(const std::filesystem::path& folder, std::string_view name,
                    const std::vector<InstanceMessage>& messages, int timeoutMs) {
  const QByteArray frame = EncodeInstanceFrame(messages);
  const QString socket = ToQString(InstanceSocketPath(folder, name));
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    switch (SendOnce(socket, frame, deadline)) {
      case SendOutcome::kConfirmed: return true;
      case SendOutcome::kRefused: return false;
      case SendOutcome::kNotConnected: break;
    }
    if (MillisecondsLeft(deadline) == 0) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
}

// Unfinished frames may use what the socket buffers of the connections leave of the
// listener's bound; one connection's frame, with what may follow it, always fits.
constexpr qint64 kFrameBudgetBytes =
    qint64{kMaxInstanceHeldBytes} - qint64{kMaxInstanceConnections} * kInstanceSocketBufferBytes;
static_assert(4 + qint64{kMaxInstanceFrameBytes} + kInstanceSocketBufferBytes <= kFrameBudgetBytes);

// The listener's thread: owns the server and its connections, queues every confirmed batch.
class ListenerThread : public QThread {
 public:
  // Takes a batch; false when it is refused (then it is not confirmed).
  using OnBatch = std::function<bool(std::vector<InstanceMessage>)>;
  ListenerThread(QString socket, OnBatch onBatch) : socket_(std::move(socket)), onBatch_(std::move(onBatch)) {}

  // Starts the thread and waits until the server listens; the error text when it cannot.
  std::string StartListening() {
    std::future<std::string> result = started_.get_future();
    start();
    std::string error = result.get();
    if (!error.empty()) wait();
    return error;
  }

 protected:
  void run() override {
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the lock gets here, so a socket file left behind belongs to a
    // crashed instance and can go.
    QLocalServer::removeServer(socket_);
    if (!server.listen(socket_)) {
      started_.set_value(server.errorString().toStdString() + " (" + socket_.toStdString() + ")");
      return;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [this, &server] {
      while (QLocalSocket* client = server.nextPendingConnection()) Accept(client);
    });
    started_.set_value({});
    exec();
    connections_.clear();  // the sockets go with the server
  }

 private:
  // What the listener holds for one connection.
  struct Connection {
    QByteArray pending;          // bytes of frames not yet complete
    Clock::time_point lastHeard;  // when it connected or last sent something
  };

  void Accept(QLocalSocket* client) {
    QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    if (!PeerIsThisUser(client->socketDescriptor())) {
      client->abort();
      return;
    }
    if (connections_.size() >= static_cast<size_t>(kMaxInstanceConnections)) Close(QuietestOtherThan(nullptr));
    client->setReadBufferSize(kInstanceSocketBufferBytes);
    connections_[client] = Connection{{}, Clock::now()};
    QObject::connect(client, &QLocalSocket::disconnected, client, [this, client] { Forget(client); });
    QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] { Read(client); });
  }

  void Read(QLocalSocket* client) {
    const auto it = connections_.find(client);
    if (it == connections_.end()) return;
    Connection& connection = it->second;
    // Room for what came is made by closing the quietest other connections; one
    // connection alone always fits (see kFrameBudgetBytes).
    const qint64 incoming = client->bytesAvailable();
    while (heldBytes_ + incoming > kFrameBudgetBytes && connections_.size() > 1) Close(QuietestOtherThan(client));
    const QByteArray bytes = client->readAll();
    QByteArray& pending = connection.pending;
    // Grown to fit exactly, so that the bytes counted are the bytes held.
    if (pending.capacity() < pending.size() + bytes.size()) pending.reserve(pending.size() + bytes.size());
    pending += bytes;
    heldBytes_ += bytes.size();
    connection.lastHeard = Clock::now();
    qsizetype used = 0;
    while (pending.size() - used >= 4) {
      const quint32 size = qFromBigEndian<quint32>(pending.constData() + used);
      if (size > static_cast<quint32>(kMaxInstanceFrameBytes)) {
        Close(client);
        return;
      }
      if (pending.size() - used < static_cast<qsizetype>(4 + size)) break;
      auto batch = DecodeInstanceFrameBody(pending.mid(used + 4, static_cast<qsizetype>(size)));
      used += static_cast<qsizetype>(4 + size);
      if (!batch || !onBatch_(std::move(*batch))) {
        Close(client);
        return;
      }
      client->write(&kAck, 1);
      client->flush();
    }
    if (used > 0) {
      // A copy of the rest, so that the room of the frames taken is given back.
      heldBytes_ -= used;
      pending = QByteArray(pending.constData() + used, pending.size() - used);
    }
  }

  QLocalSocket* QuietestOtherThan(const QLocalSocket* keep) const {
    QLocalSocket* quietest = nullptr;
    Clock::time_point heard = Clock::time_point::max();
    for (const auto& [socket, connection] : connections_) {
      if (socket != keep && connection.lastHeard < heard) {
        quietest = socket;
        heard = connection.lastHeard;
      }
    }
    return quietest;
  }

  // Drops a connection without confirming anything it sent.
  void Close(QLocalSocket* client) {
    if (client == nullptr) return;
    Forget(client);
    client->abort();
    client->deleteLater();
  }

  void Forget(QLocalSocket* client) {
    const auto it = connections_.find(client);
    if (it == connections_.end()) return;
    heldBytes_ -= it->second.pending.size();
    connections_.erase(it);
  }

  QString socket_;
  OnBatch onBatch_;
  std::promise<std::string> started_;
  std::map<QLocalSocket*, Connection> connections_;
  qint64 heldBytes_ = 0;  // pending bytes of all connections
};

// What a queued message holds on to.
qint64 QueuedBytes(const InstanceMessage& message) {
  return static_cast<qint64>(sizeof(InstanceMessage) + message.name.size() + message.data.size());
}

struct SingleInstance::Impl {
  std::string name;
  std::filesystem::path folder;
  int lockFd = -1;
  bool primary = false;

  std::unique_ptr<ListenerThread> listener;
  std::mutex queueMutex;
  std::deque<InstanceMessage> queue;
  qint64 queuedBytes = 0;
  std::atomic<bool> delivering{false};
  std::unique_ptr<QObject> deliveryContext;  // lives on the thread that delivers
  Handler handler;
  bool draining = false;

  // Queues a whole batch, or refuses it when the queue would grow beyond its bound.
  bool Enqueue(std::vector<InstanceMessage> batch) {
    qint64 bytes = 0;
    for (const InstanceMessage& m : batch) bytes += QueuedBytes(m);
    {
      std::lock_guard lock(queueMutex);
      if (queuedBytes + bytes > kMaxInstanceQueuedBytes) return false;
      queuedBytes += bytes;
      for (InstanceMessage& m : batch) queue.push_back(std::move(m));
    }
    if (delivering.load(std::memory_order_acquire)) {
      QMetaObject::invokeMethod(deliveryContext.get(), [this] { Drain(); }, Qt::QueuedConnection);
    }
    return true;
  }

  // Hands queued messages to the handler one at a time. A handler that runs a nested
  // event loop does not start a second drain; the outer one carries on in order.
  void Drain() {
    if (draining) return;
    draining = true;
    for (;;) {
      InstanceMessage next;
      {
        std::lock_guard lock(queueMutex);
        if (queue.empty()) break;
        next = std::move(queue.front());
        queue.pop_front();
        queuedBytes -= QueuedBytes(next);
      }
      try {
        handler(next);
      } catch (...) {
        draining = false;
        throw;
      }
    }
    draining = false;
  }
};

SingleInstance::SingleInstance(std::string name, std::filesystem::path folder) : impl_(std::make_unique<Impl>()) {
  impl_->name = std::move(name);
  impl_->folder = std::move(folder);
}

SingleInstance::~SingleInstance() {
  // The socket goes before the lock, so that a successor never loses its fresh socket.
  if (impl_->listener) {
    impl_->listener->quit();
    impl_->listener->wait();
  }
  if (impl_->lockFd >= 0) ::close(impl_->lockFd);
}

std::filesystem::path SingleInstance::lockPath() const { return InstanceLockPath(impl_->folder, impl_->name); }
std::filesystem::path SingleInstance::socketPath() const { return InstanceSocketPath(impl_->folder, impl_->name); }

bool SingleInstance::TryBecomePrimary() {
  if (impl_->primary) return true;
  if (impl_->lockFd < 0) {
    impl_->lockFd = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  // Without a lock file there is nothing to coordinate with: run as the first instance.
  impl_->primary = impl_->lockFd < 0 || ::flock(impl_->lockFd, LOCK_EX | LOCK_NB) == 0;
  return impl_->primary;
}


bool SingleInstance::Listen(std::string* error) {
  if (!impl_->primary || impl_->lockFd < 0) {
    if (error != nullptr) *error = "the instance lock is not held (" + lockPath().string() + ")";
    return false;
  }
  if (impl_->listener) return true;
  Impl* impl = impl_.get();
  auto listener = std::make_unique<ListenerThread>(
      ToQString(socketPath()), [impl](std::vector<InstanceMessage> b) { return impl->Enqueue(std::move(b)); });
  const std::string failure = listener->StartListening();
  if (!failure.empty()) {
    if (error != nullptr) *error = failure;
    return false;
  }
  impl_->listener = std::move(listener);
  return true;
}

void SingleInstance::StartDelivery(Handler handler) {
  impl_->handler = std::move(handler);
  if (impl_->deliveryContext) return;  // already delivering: only the handler changes
  impl_->deliveryContext = std::make_unique<QObject>();
  impl_->delivering.store(true, std::memory_order_release);
  Impl* impl = impl_.get();
  QMetaObject::invokeMethod(impl_->deliveryContext.get(), [impl] { impl->Drain(); }, Qt::QueuedConnection);
}

SingleInstance::HandOverResult SingleInstance::HandOver(const std::vector<InstanceMessage>& messages, int timeoutMs) {
  const QByteArray frame = EncodeInstanceFrame(messages);
  const QString socket = ToQString(socketPath());
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    switch (SendOnce(socket, frame, deadline)) {
      case SendOutcome::kConfirmed: return HandOverResult::kDelivered;
      case SendOutcome::kRefused: return HandOverResult::kFailed;
      case SendOutcome::kNotConnected: break;
    }
    // Nobody listens: either the first instance is still starting, or it has gone.
    if (TryBecomePrimary()) return HandOverResult::kNoInstance;
    if (MillisecondsLeft(deadline) == 0) return HandOverResult::kFailed;
    std::this_thread::sleep_for(kRetryPause);
  }
}

SingleInstance::StartRole SingleInstance::StartOrHandOver(const std::vector<InstanceMessage>& request, int timeoutMs,
                                                         std::string* error) {
  if (!TryBecomePrimary()) {
    switch (HandOver(request, timeoutMs)) {
      case HandOverResult::kDelivered: return StartRole::kHandedOver;
      case HandOverResult::kFailed: return StartRole::kHandOverFailed;
      case HandOverResult::kNoInstance: break;
    }
  }
  Listen(error);
  return StartRole::kFirst;
}

}  // namespace platform
