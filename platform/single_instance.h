#pragma once
// One running instance per user and program, and the hand-over of requests to it.
//
// The first instance holds an flock on "<name>-<uid>.lock" in a per-user runtime folder
// for its whole life (the kernel drops it when the process dies, so a crash never blocks
// the next start) and listens on the local socket "<name>-<uid>.socket" beside it, open
// to this user only. Later starts connect and hand over one batch of messages; the batch
// is one length-prefixed CBOR frame and is confirmed with one byte once the first
// instance has queued it.
//
// The listener runs on its own thread, so requests are accepted and queued even while
// the first instance is still starting up; they are handed to the program's handler on
// the thread that called StartDelivery, in the order they arrived, batches never mixed.
//
// What the listener holds is bounded, so that a flood of connections cannot grow it: at
// most 16 connections at once, and 4 MiB in all for their unfinished frames and socket
// buffers. Room is made by closing the connection that has been quiet longest: a real
// start sends its whole batch as soon as it connects and is answered at once, so the
// quietest connection is the one least likely to be one, and closing the newest instead
// would let a few silent connections lock every later start out. Queued messages not yet
// handled are bounded too; a batch beyond that bound is refused, not confirmed.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "platform/instance_message.h"

namespace platform {

// $XDG_RUNTIME_DIR when it is a folder of this user closed to others, else
// /tmp/tolvan-<uid>, created with mode 0700. nullopt (with the reason in `error`) when
// that folder exists but is not a folder of this user.
std::optional<std::filesystem::path> UserRuntimeFolder(std::string* error = nullptr);

// Files of the instance named `name` (a window class name) in `folder`; characters other
// than letters, digits, '.', '_' and '-' become '_'.
std::filesystem::path InstanceLockPath(const std::filesystem::path& folder, std::string_view name);
std::filesystem::path InstanceSocketPath(const std::filesystem::path& folder, std::string_view name);

// The frame of one batch: a 4-byte big-endian length, then a CBOR array of maps
// {"msg": name, "w": wParam, "l": lParam, "data": bytes}.
inline constexpr int kMaxInstanceFrameBytes = 1 << 20;
// Connections the listener holds at once.
inline constexpr int kMaxInstanceConnections = 16;
// What one connection's socket may buffer before the listener takes it.
inline constexpr int kInstanceSocketBufferBytes = 64 << 10;
// Bytes held for all connections: unfinished frames plus socket buffers.
inline constexpr int kMaxInstanceHeldBytes = 4 << 20;
// Messages received but not yet handed to the handler (their texts and bookkeeping).
inline constexpr int kMaxInstanceQueuedBytes = 4 << 20;
QByteArray EncodeInstanceFrame(const std::vector<InstanceMessage>& messages);
// The batch of a frame body (without its length); nullopt when it is not a well-formed batch.
std::optional<std::vector<InstanceMessage>> DecodeInstanceFrameBody(const QByteArray& body);

// Hands `messages` to the instance listening in `folder`, waiting up to `timeoutMs` for it
// to accept and confirm. For programs that are not instances themselves.
bool SendToInstance(const std::filesystem::path& folder, std::string_view name,
                    const std::vector<InstanceMessage>& messages, int timeoutMs = 5000);

class SingleInstance {
 public:
  using Handler = std::function<void(const InstanceMessage&)>;
  enum class HandOverResult {
    kDelivered,   // the running instance queued the batch
    kNoInstance,  // the running instance went away: this process now holds the lock
    kFailed,      // it holds the lock but did not take the batch in time
  };

  SingleInstance(std::string name, std::filesystem::path folder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock when no instance holds it. True: this process is the first instance.
  bool TryBecomePrimary();

  // First instance: opens the listener, replacing a socket left by a crashed instance.
  bool Listen(std::string* error = nullptr);
  // From now on queued and later messages go to `handler`, one at a time, in arrival
  // order, on the calling thread (which runs a Qt event loop). Call it from that thread only.
  void StartDelivery(Handler handler);

  // Later start: hands the batch over. While the first instance holds the lock but does
  // not listen yet it is retried until `timeoutMs` has passed.
  HandOverResult HandOver(const std::vector<InstanceMessage>& messages, int timeoutMs = 5000);

  // The start-up gate: the first instance takes the lock and listens (kFirst, also when
  // the running one went away meanwhile); a later start hands `request` over
  // (kHandedOver) or gives up (kHandOverFailed) and then ends. `error` tells why a first
  // instance could not listen; it runs on without taking hand-overs.
  enum class StartRole { kFirst, kHandedOver, kHandOverFailed };
  StartRole StartOrHandOver(const std::vector<InstanceMessage>& request, int timeoutMs = 5000,
                            std::string* error = nullptr);

  std::filesystem::path lockPath() const;
  std::filesystem::path socketPath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
