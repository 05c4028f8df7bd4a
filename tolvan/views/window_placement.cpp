#include "tolvan/views/window_placement.h"

#include <array>

namespace tolvan {

namespace {

constexpr int32_t kMissing = -1234;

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
    *fields[i] = profile.GetInt(section, kKeys[i], kMissing);
    if (*fields[i] == kMissing) {
      placement.length = 0;
      return false;
    }
  }
  if (read.top < 1) read.top = 1;
  // An empty rectangle is repaired like an inverted one: a window of no size could not be seen.
  if (read.bottom <= read.top) read.bottom = read.top + captionHeight;
  if (read.right <= read.left) read.right = read.left + 100;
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
