/*
 * Doubles the one element of a vector, so First returns 2.
 */
#include <vector>

namespace fixture {
namespace {
int Scale(int x) { return 2 * x; }
}  // namespace

int First() {
  std::vector<int> v{1};
  return Scale(v[0]);
}
}  // namespace fixture
