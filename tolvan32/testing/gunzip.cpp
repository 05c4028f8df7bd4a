#include "tolvan32/testing/gunzip.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace testing_support {

bool GunzipFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  gzFile in = gzopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    gzclose(in);
    return false;
  }
  std::vector<char> buffer(1 << 20);
  bool ok = true;
  for (;;) {
    const int n = gzread(in, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      ok = false;
      break;
    }
  }
  gzclose(in);
  return std::fclose(out) == 0 && ok;
}

}  // namespace testing_support
