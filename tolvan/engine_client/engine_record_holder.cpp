/*
 * Owns a spectrum record together with the buffers its pointers name, and sets those pointers
 * again whenever the record is zeroed.
 */
#include "tolvan/engine_client/engine_record_holder.h"

#include <cstring>

namespace tolvan {

EngineRecordHolder::EngineRecordHolder(size_t stringListSize)
    : record_(std::make_unique<EngineSpectrumRecord>()),
      stringList_(stringListSize, '\0'),
      annotations_(kAnnotationBufferSize, '\0'),
      lines_(kAnnotationLineCapacity, nullptr) {
  Clear();
}

void EngineRecordHolder::Clear() {
  // This wipes the buffer pointers and sizes too, hence the lines below. Without a string list its
  // pointer and size stay zero.
  std::memset(record_.get(), 0, sizeof *record_);
  if (!stringList_.empty()) {
    record_->stringList = stringList_.data();
    record_->stringListSize = static_cast<int32_t>(stringList_.size());
  }
  record_->annotationBuffer = annotations_.data();
  record_->annotationBufferSize = static_cast<int32_t>(annotations_.size());
  record_->annotationLines = lines_.data();
  record_->annotationLineCapacity = static_cast<int32_t>(lines_.size());
}

}  // namespace tolvan
