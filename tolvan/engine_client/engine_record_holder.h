#pragma once
// A zero-filled engine spectrum record with its annotation buffers attached and, when asked
// for, a string-list buffer: what a spectrum needs to travel to the engine whole.

#include <cstddef>
#include <memory>
#include <vector>

#include "common/engine_spectrum_record.h"

namespace tolvan {

class EngineRecordHolder {
 public:
  explicit EngineRecordHolder(size_t stringListSize = 0);
  EngineRecordHolder(const EngineRecordHolder&) = delete;
  EngineRecordHolder& operator=(const EngineRecordHolder&) = delete;

  // The record zero-filled again, its buffers attached: ready for the next read. The
  // buffers keep what they held; the engine writes what it hands over and says how much.
  void Clear();

  EngineSpectrumRecord& record() { return *record_; }
  const EngineSpectrumRecord& record() const { return *record_; }

 private:
  std::unique_ptr<EngineSpectrumRecord> record_;
  std::vector<char> stringList_;
  std::vector<char> annotations_;
  std::vector<char*> lines_;
};

}  // namespace tolvan
