#pragma once
// Who is at the other end of a local socket. The interpreter's automation server and the
// single-instance listener serve only processes of the user who runs them.

#include <cstdint>
#include <optional>

namespace platform {

// The user id of the process connected to the local socket `descriptor`; nullopt when
// the system cannot tell.
std::optional<uint32_t> PeerUserId(int descriptor);

// Whether a peer may be served: only a peer whose user id is known and equals `ownUserId`.
inline bool PeerMayConnect(std::optional<uint32_t> peerUserId, uint32_t ownUserId) {
  return peerUserId.has_value() && *peerUserId == ownUserId;
}

}  // namespace platform
