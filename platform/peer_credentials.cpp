/*
 * Asks the kernel which user connected a local socket; a failed call or short answer yields
 * nullopt, never user 0.
 */
#include "platform/peer_credentials.h"

#include <sys/socket.h>

namespace platform {

std::optional<uint32_t> PeerUserId(int descriptor) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return std::nullopt;
  return static_cast<uint32_t>(cred.uid);
}

}  // namespace platform
