#pragma once
// One message that a program hands to the running instance of another (or of itself):
// the name of the message, its two numbers and the bytes it carries with it.

#include <cstdint>
#include <string>

namespace platform {

struct InstanceMessage {
  std::string name;
  uint32_t wParam = 0;
  int32_t lParam = 0;
  std::string data;  // carried with the message itself, never through shared state

  bool operator==(const InstanceMessage&) const = default;
};

}  // namespace platform
