#pragma once
// Decompresses a .gz file into a file (tests and benchmarks unpack msms.msp.gz into a
// temporary folder), and compresses text into gzip data (tests of the readers of
// compressed files).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {
// Stops after `maxBytes` (the head of a large file, for a test that needs its first records).
bool GunzipFile(const std::filesystem::path& from, const std::filesystem::path& to, size_t maxBytes = SIZE_MAX);
// `text` as one gzip member.
std::string GzipBytes(std::string_view text);
// The same with every optional header field gzip writers may set: an extra field, the
// file's name, a comment and the header's own check.
std::string GzipBytesWithHeaderFields(std::string_view text);
}
