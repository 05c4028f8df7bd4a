#pragma once
// msms.msp.gz unpacked once per test program into a temporary folder; nullopt when the file
// is not there.
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/testing/test_support.h"
#include "tolvan32/testing/gunzip.h"

namespace brenzik {

inline std::optional<std::filesystem::path> UnpackedTandemFile() {
  static std::unique_ptr<testing_support::TempDir> dir;
  static std::optional<std::filesystem::path> file;
  if (!dir) {
    dir = std::make_unique<testing_support::TempDir>();
    const auto gz = testing_support::MassbankFile("msms.msp.gz");
    if (gz && testing_support::GunzipFile(*gz, *dir / "msms.msp")) file = *dir / "msms.msp";
  }
  return file;
}

}  // namespace brenzik
