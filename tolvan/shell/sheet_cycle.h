#pragma once
// Which document window takes over when one is put away.

#include <cstddef>
#include <optional>
#include <vector>

namespace tolvan {

// The first sheet after `self` in workbook order, wrapping from the last to the first,
// that is visible; nullopt when no other sheet is (the only visible window stays).
std::optional<std::size_t> NextVisibleSheet(const std::vector<bool>& visible, std::size_t self);

}  // namespace tolvan
