#pragma once
// The wire form of the interpreter's automation (PROTOCOL.md): every message is a 4-byte
// big-endian length followed by that many bytes of one CBOR map. A client sends requests
// {id, obj, op, member, value}; the server answers each with a reply {id, hr, value,
// excepinfo}. Values keep their types, bounds and shape (transfer_value.h).
//
// Everything read from a peer is bounded before anything is allocated: the frame length,
// the number of dimensions and elements of an array, the length of a text and the nesting
// of arrays of values. A message that breaks a bound or the grammar is refused with the
// reason; nothing of it is used.

#include <cstdint>
#include <optional>
#include <string>

#include <QByteArray>

#include "common/automation/transfer_value.h"

namespace automation {

inline constexpr int kMaxFrameBytes = 1 << 20;
inline constexpr int kMaxArrayElements = 1 << 18;
inline constexpr int kMaxArrayDims = 8;
inline constexpr int kMaxTextBytes = 1 << 16;
inline constexpr int kMaxValueDepth = 4;  // an array of values holding arrays of values ...

struct Request {
  uint64_t id = 0;
  std::string object;                 // "app" or "simple"
  std::string op;                     // "get", "put", "call", "release", "describe", "emergencyQuit"
  std::optional<int32_t> dispatchId;  // the member by number ...
  std::string memberName;             // ... or by name (either case)
  Value value;
};

struct ExcepInfo {
  int32_t code = 0;
  std::string source;
  std::string description;
};

struct Reply {
  std::optional<uint64_t> id;  // none when the request could not be read
  int32_t hr = 0;
  Value value;
  std::optional<ExcepInfo> excepinfo;
  std::string error;           // why a message was refused (for logs and tests)
};

QByteArray EncodeRequestFrame(const Request& request);
QByteArray EncodeReplyFrame(const Reply& reply);
// A frame body (without its length); nullopt with the reason in `error` when it is not a
// well-formed message within the bounds above.
std::optional<Request> DecodeRequest(const QByteArray& body, std::string* error);
std::optional<Reply> DecodeReply(const QByteArray& body, std::string* error);

// Splits a byte stream into frame bodies. A length above kMaxFrameBytes (or a negative
// one) puts the reader into the failed state: the stream cannot be followed any further.
class FrameReader {
 public:
  enum class Result { kNeedMore, kFrame, kTooLarge };
  void Append(const QByteArray& bytes) { buffer_.append(bytes); }
  // The next whole frame's body into `body`.
  Result Next(QByteArray* body);
  // Bytes received and not yet handed out.
  qsizetype Pending() const { return buffer_.size(); }

 private:
  QByteArray buffer_;
  bool failed_ = false;
};

}  // namespace automation
