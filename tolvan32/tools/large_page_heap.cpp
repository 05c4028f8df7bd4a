#include "tolvan32/tools/large_page_heap.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tolvan32 {
namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";
constexpr const char* kSetting = "glibc.malloc.hugetlb";

}  // namespace

// A build fills a few hundred MB of arrays once. Each 4 KB page costs a fault the first
// time it is touched, and on virtual machines a fault costs tens of microseconds: a build
// of 100,000 tandem spectra spent about a quarter of its processor time on 55,000 of them.
// Large pages take 512 times fewer. The C library reads this setting only at start-up,
// hence the restart.
void RestartWithLargePageHeap(char** argv) {
  const char* before = std::getenv(kVariable);
  if (before != nullptr && std::strstr(before, kSetting) != nullptr) return;
  const std::string setting = std::string(kSetting) + "=1";
  const std::string value = before != nullptr && *before != '\0' ? std::string(before) + ":" + setting : setting;
  if (::setenv(kVariable, value.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Not restarted: go on as started, with the environment as it was.
  if (before != nullptr) ::setenv(kVariable, before, 1);
  else ::unsetenv(kVariable);
}

}  // namespace tolvan32
