#pragma once
// The window placement that the main window and every document window remember in their
// profile sections, stored under ten "Placement_" keys (the length is not stored).

#include <cstdint>
#include <string_view>

#include "platform/profile.h"

namespace tolvan {

// How a window is shown (WindowPlacement::showCmd).
inline constexpr int32_t kShowNormal = 1;
inline constexpr int32_t kShowMinimized = 2;
inline constexpr int32_t kShowMaximized = 3;

struct WindowPlacement {
  static constexpr int32_t kValidLength = 44;

  int32_t length = 0;  // kValidLength when set, 0 when unset
  int32_t flags = 0;
  int32_t showCmd = 0;
  int32_t minX = 0;
  int32_t minY = 0;
  int32_t maxX = 0;
  int32_t maxY = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool IsSet() const { return length == kValidLength; }
  bool operator==(const WindowPlacement&) const = default;
};

// Caption height used to repair a placement whose bottom lies above its top, when the
// caller has no window system to ask.
inline constexpr int32_t kDefaultCaptionHeight = 23;

// Reads the ten keys. When any is missing (or empty) the placement stays unset and the
// result is false; any value that is there is taken, however odd (the window is put on the
// screen when it is shown). A top below 1 becomes 1, a bottom not below the top becomes the
// top plus `captionHeight`, a right not right of the left becomes the left plus 100 (at the
// end of the integer range the top or the left moves back instead), and the placement is set.
bool LoadWindowPlacement(const platform::Profile& profile, std::string_view section, WindowPlacement& placement,
                         int32_t captionHeight = kDefaultCaptionHeight);
bool SaveWindowPlacement(platform::Profile& profile, std::string_view section, const WindowPlacement& placement);

}  // namespace tolvan
