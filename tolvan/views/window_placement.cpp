#include "tolvan/views/window_placement.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace tolvan {

namespace {

constexpr std::array<const char*, 10> kKeys = {
    "Placement_flags", "Placement_show", "Placement_minx", "Placement_miny", "Placement_maxx",
    "Placement_maxy",  "Placement_left", "Placement_top",  "Placement_right", "Placement_bottom"};

std::array<int32_t*, 10> PlacementFields(WindowPlacement& p) {
  return {&p.flags, &p.showCmd, &p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom};
}

}  // namespace

bool LoadWindowPlacement(const platform::Profile& profile, std::string_view section, WindowPlacement& placement,
                         int32_t captionHeight) {
  WindowPlacement read;
  const auto fields = PlacementFields(read);
  for (size_t i = 0; i < kKeys.size(); ++i) {
    // A key that is there counts whatever it holds (-1234 too): only a missing one unsets.
    const std::string text = profile.GetString(section, kKeys[i], "");
    if (text.empty()) {
      placement.length = 0;
      return false;
    }
    *fields[i] = platform::ParseProfileInt(text);
  }
  if (read.top < 1) read.top = 1;
  // An empty rectangle is repaired like an inverted one: a window of no size could not be
  // seen. Near the end of the range the repair moves the near edge instead of overflowing.
  const auto repair = [](int32_t& low, int32_t& high, int32_t size) {
    if (high > low) return;
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    if (low > kLargest - size) low = kLargest - size;
    high = low + size;
  };
  repair(read.top, read.bottom, std::max(captionHeight, 1));
  repair(read.left, read.right, 100);
  read.length = WindowPlacement::kValidLength;
  placement = read;
  return true;
}

bool SaveWindowPlacement(platform::Profile& profile, std::string_view section, const WindowPlacement& placement) {
  WindowPlacement copy = placement;
  const auto fields = PlacementFields(copy);
  bool ok = true;
  for (size_t i = 0; i < kKeys.size(); ++i) ok = profile.WriteInt(section, kKeys[i], *fields[i]) && ok;
  return ok;
}

}  // namespace tolvan
