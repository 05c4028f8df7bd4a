#include "count.h"

namespace fixture {
std::size_t Three() { return Count({1, 2, 3}); }
}  // namespace fixture
