#pragma once
// Decompresses a .gz file into a file (tests and benchmarks unpack msms.msp.gz into a
// temporary folder).

#include <filesystem>

namespace testing_support {
bool GunzipFile(const std::filesystem::path& from, const std::filesystem::path& to);
}
