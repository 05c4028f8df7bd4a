/*
 * Returns the number of elements in a vector of ints.
 */
#pragma once

#include <cstddef>

namespace fixture {
inline std::size_t Count(const std::vector<int>& v) { return v.size(); }
}  // namespace fixture
