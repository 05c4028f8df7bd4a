#pragma once
// Decompresses a .gz file into a file (tests and benchmarks unpack msms.msp.gz into a
// temporary folder).

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace testing_support {
// Stops after `maxBytes` (the head of a large file, for a test that needs its first records).
bool GunzipFile(const std::filesystem::path& from, const std::filesystem::path& to, size_t maxBytes = SIZE_MAX);
}
