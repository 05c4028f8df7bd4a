#pragma once
// The lookup of a key in a file of fixed-size records sorted by that key (the u-vector
// index, the hash file, the retention files): lower and upper bound by bisection, so that
// every record, the first and the last of a two-record file too, is found.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

namespace yarbel {

// A file opened with std::fopen that closes itself.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// `compare` gets a record's bytes and answers <0, 0 or >0 as the record's key is below, equal
// to or above the wanted one. 1 with the first and last index of the run of equal keys; 0
// not found; -69 a seek or read failed. Records start after `headerBytes`.
int FindRecordRun(std::FILE* file, int64_t headerBytes, int recordSize, int64_t records,
                  const std::function<int(const uint8_t*)>& compare, int64_t& first, int64_t& last);

// Compares a little-endian int32 key at the start of a record with `wanted`.
int CompareInt32Key(const uint8_t* record, int32_t wanted);

}  // namespace yarbel
