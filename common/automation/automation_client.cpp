/*
 * Blocking client for the automation server: it finds the folder of the socket, connects or starts
 * the server, and exchanges framed requests and replies. ConnectOrStartServer tries the socket
 * first and launches a program only while holding the start lock, after a second try. Call numbers
 * a request, sends it and reads through ReadReply until the matching answer arrives. The
 * connection keeps one socket and a frame reader, which holds partial frames between reads.
 */
#include "common/automation/automation_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <QLocalSocket>

#include "common/automation/automation_ids.h"
#include "common/automation/registration.h"
#include "platform/files.h"
#include "platform/program_start.h"
#include "platform/single_instance.h"

namespace automation {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because Qt's wait functions take -1 as "no time limit" and would then block for
// good.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// An flock held for the life of the object; released when it goes.
class FileLock {
 public:
  // O_CLOEXEC matters here: an flock belongs to the open file, so a started program that inherited
  // the descriptor could keep the lock after this object is gone.
  explicit FileLock(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Waits for the lock until the deadline.
  bool Acquire(Clock::time_point deadline) {
    if (fd_ < 0) return false;
    // flock has no time limit of its own, so the lock is tried without blocking every 20 ms. The
    // first try is made even when the deadline has already passed.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::optional<std::filesystem::path> AutomationFolder(std::string* error) {
  // The override is returned as it stands; the creation and the checks below concern only the
  // folder under the runtime folder.
  if (const char* dir = std::getenv("TOLVAN_AUTOMATION_DIR"); dir != nullptr && *dir != '\0') return std::filesystem::path(dir);
  const std::optional<std::filesystem::path> runtime = platform::UserRuntimeFolder(error);
  if (!runtime) return std::nullopt;
  const std::filesystem::path folder = *runtime / "brenzik";
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test even if it points to a folder.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    if (error != nullptr) *error = folder.string() + ": not a folder of this user";
    return std::nullopt;
  }
  // The mask picks the rights of group and others: 0755 & 077 is 055, so the folder is narrowed to
  // 0700, while 0700 gives 0 and is left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
  return folder;
}

AutomationConnection::AutomationConnection() = default;
AutomationConnection::~AutomationConnection() { Close(); }

bool AutomationConnection::Connect(const std::filesystem::path& socketPath, int timeoutMs) {
  Close();
  socket_ = std::make_unique<QLocalSocket>();
  socket_->connectToServer(QString::fromStdString(socketPath.string()));
  if (socket_->waitForConnected(timeoutMs)) return true;
  // A failed attempt leaves no socket behind, so IsConnected() is false and a new Connect can
  // follow.
  socket_.reset();
  return false;
}

bool AutomationConnection::IsConnected() const {
  return socket_ != nullptr && socket_->state() == QLocalSocket::ConnectedState;
}

void AutomationConnection::Close() {
  if (socket_ == nullptr) return;
  socket_->disconnectFromServer();
  // Waits up to a second for the closing to finish, but only if it has not finished already.
  if (socket_->state() != QLocalSocket::UnconnectedState) socket_->waitForDisconnected(1000);
  socket_.reset();
  // A half-received frame must not be put in front of the first bytes of the next connection.
  reader_ = FrameReader();
}

// The time limit covers the whole reply, however many pieces it arrives in. `error` must not be
// null.
std::optional<Reply> AutomationConnection::ReadReply(int timeoutMs, std::string* error) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    QByteArray body;
    // The reader is asked before the socket, since one earlier read may have brought several
    // frames.
    switch (reader_.Next(&body)) {
      case FrameReader::Result::kFrame: return DecodeReply(body, error);
      case FrameReader::Result::kTooLarge: *error = "the reply is too large"; return std::nullopt;
      case FrameReader::Result::kNeedMore: break;
    }
    // waitForReadyRead waits for new data, so bytes already buffered have to be looked for first.
    if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(MillisecondsLeft(deadline))) {
      *error = socket_->state() == QLocalSocket::ConnectedState ? "no reply in time" : "the server closed the connection";
      return std::nullopt;
    }
    reader_.Append(socket_->readAll());
  }
}

// Sends the bytes unframed and returns the first reply whatever its id; the error text is dropped.
std::optional<Reply> AutomationConnection::SendRaw(const QByteArray& bytes, int timeoutMs) {
  if (!IsConnected()) return std::nullopt;
  socket_->write(bytes);
  socket_->flush();
  std::string error;
  return ReadReply(timeoutMs, &error);
}

// Local failures come back as a reply with kDisconnected and a text. The time limit is counted
// afresh for the sending and for each reply read.
Reply AutomationConnection::Call(Request request, int timeoutMs) {
  Reply failed;
  failed.hr = kDisconnected;
  if (!IsConnected()) {
    failed.error = "not connected";
    return failed;
  }
  request.id = nextId_++;
  socket_->write(EncodeRequestFrame(request));
  // The wait also returns false when nothing is left to write, so it counts as a failure only if
  // bytes remain.
  if (!socket_->waitForBytesWritten(timeoutMs) && socket_->bytesToWrite() > 0) {
    failed.error = "the request could not be sent";
    return failed;
  }
  // Replies come in the order of the requests; an answer to another id is a stray one.
  for (;;) {
    std::optional<Reply> reply = ReadReply(timeoutMs, &failed.error);
    if (!reply) return failed;
    // If call 7 timed out and its answer arrives during call 8, the ids differ and the loop reads
    // on.
    if (reply->id == request.id) return *reply;
    if (!reply->id) return *reply;  // the server could not read the request
  }
}

Reply AutomationConnection::Call(std::string object, std::string op, int32_t member, Value value, int timeoutMs) {
  Request r;
  r.object = std::move(object);
  r.op = std::move(op);
  r.dispatchId = member;
  r.value = std::move(value);
  return Call(std::move(r), timeoutMs);
}

bool ConnectOrStartServer(AutomationConnection& connection, const std::filesystem::path& folder,
                          const std::optional<std::pair<std::string, std::vector<std::string>>>& command,
                          int timeoutMs, bool* started, std::string* error) {
  *started = false;
  const std::filesystem::path socket = ServerSocketPath(folder);
  if (connection.Connect(socket, 1000)) return true;
  // Counted from after the first attempt; waiting for the lock and waiting for the server share
  // this one limit.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // One client starts the server; another one waiting here finds it listening.
  FileLock startLock(StartLockPath(folder));
  if (!startLock.Acquire(deadline)) {
    *error = "another start of the interpreter did not finish";
    return false;
  }
  // The server may have come up while this client waited for the lock.
  if (connection.Connect(socket, 500)) return true;
  std::pair<std::string, std::vector<std::string>> run;
  if (command) {
    run = *command;
  } else {
    const std::optional<std::filesystem::path> file = RegistrationFilePath(error);
    if (!file) return false;
    // Kept apart from `error`, so that an empty refusal can be told as "not registered".
    std::string refusal;
    const std::optional<ServerCommand> registered = RegisteredServerCommand(*file, &refusal);
    if (!registered) {
      *error = refusal.empty() ? "the interpreter is not registered as an automation server" : refusal;
      return false;
    }
    run = {registered->program, registered->arguments};
  }
  platform::ProgramStart start;
  const std::optional<std::filesystem::path> program = platform::FindProgramFile(run.first);
  // If no program file is found, the name is passed on as given.
  start.argv.push_back(program ? program->string() : run.first);
  start.argv.insert(start.argv.end(), run.second.begin(), run.second.end());
  if (!platform::StartDetachedProgram(start, error)) return false;
  *started = true;
  // The start lock is held until the function returns, so other clients get their turn only when
  // the server is listening or this attempt has failed.
  while (Clock::now() < deadline) {
    if (connection.Connect(socket, 200)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *error = "the interpreter did not start serving in time";
  return false;
}

}  // namespace automation
