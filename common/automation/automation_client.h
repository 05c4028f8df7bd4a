#pragma once
// The client side of the interpreter's automation: where the server listens, a blocking
// connection that sends one request and waits for its reply, and the start of the
// interpreter as an automation server when none listens (its command from the
// registration file, started with an argument list, never through a shell).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/automation/automation_codec.h"

class QLocalSocket;

namespace automation {

// The folder of the server's socket and lock: $TOLVAN_AUTOMATION_DIR when set (tests),
// else "brenzik" in the user's private runtime folder (created with mode 0700). nullopt
// when no private folder can be had.
std::optional<std::filesystem::path> AutomationFolder(std::string* error = nullptr);
inline std::filesystem::path ServerSocketPath(const std::filesystem::path& folder) { return folder / "automation.sock"; }
inline std::filesystem::path ServerLockPath(const std::filesystem::path& folder) { return folder / "automation.lock"; }
// Taken by a client while it starts a server, so that two clients start one.
inline std::filesystem::path StartLockPath(const std::filesystem::path& folder) { return folder / "start.lock"; }

class AutomationConnection {
 public:
  AutomationConnection();
  ~AutomationConnection();
  AutomationConnection(const AutomationConnection&) = delete;
  AutomationConnection& operator=(const AutomationConnection&) = delete;

  bool Connect(const std::filesystem::path& socketPath, int timeoutMs);
  bool IsConnected() const;
  void Close();

  // Sends the request (its id is assigned here) and waits for the reply with that id.
  // A connection that breaks or stays silent gives kDisconnected with the reason in `error`.
  Reply Call(Request request, int timeoutMs = 30000);
  Reply Call(std::string object, std::string op, int32_t member, Value value = {}, int timeoutMs = 30000);
  // Writes raw bytes (tests of the server's handling of bad input) and reads one reply.
  std::optional<Reply> SendRaw(const QByteArray& bytes, int timeoutMs);

 private:
  std::optional<Reply> ReadReply(int timeoutMs, std::string* error);

  std::unique_ptr<QLocalSocket> socket_;
  FrameReader reader_;
  uint64_t nextId_ = 1;
};

// Connects to the running server, or starts one with `command` (program and arguments;
// the registered command when nullopt) and waits for it to listen, up to `timeoutMs`.
// `started` tells whether this call started it.
bool ConnectOrStartServer(AutomationConnection& connection, const std::filesystem::path& folder,
                          const std::optional<std::pair<std::string, std::vector<std::string>>>& command,
                          int timeoutMs, bool* started, std::string* error);

}  // namespace automation
