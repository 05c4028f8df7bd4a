#pragma once
// The number of spectra a built library holds, for the builder's tests.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "tolvan32/index/library.h"
#include "tolvan32/store/engine_errors.h"

namespace tolvan32 {

// -1 when the library in `folder` cannot be opened or counted.
inline int64_t CountOf(const std::filesystem::path& folder) {
  std::unique_ptr<Library> lib;
  int64_t n = -1;
  if (Library::Open(folder, &lib) != kEngineOk || lib->Count(&n) != kEngineOk) return -1;
  return n;
}

}  // namespace tolvan32
