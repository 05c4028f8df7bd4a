#pragma once
// A structure record or none, as a spectrum holds it, with the part of std::optional's
// interface the spectra use. std::optional of a trivially copyable record is trivially
// copyable itself, so every copy or move of a spectrum copied the 8 KB room of an absent
// structure too: twice per spectrum of a library build, gigabytes at a million spectra.
// This one copies the record only when there is one.

#include <cstring>

#include "common/structure_record.h"

class OptionalStructure {
 public:
  OptionalStructure() {}
  OptionalStructure(const StructureRecord& record) { emplace(record); }  // implicit, as std::optional's
  OptionalStructure(const OptionalStructure& other) { *this = other; }
  OptionalStructure& operator=(const OptionalStructure& other) {
    if (this == &other) return *this;
    if (other.engaged_) emplace(other.record_);
    else reset();
    return *this;
  }
  OptionalStructure& operator=(const StructureRecord& record) {
    emplace(record);
    return *this;
  }

  StructureRecord& emplace(const StructureRecord& record) {
    std::memcpy(static_cast<void*>(&record_), &record, sizeof record_);
    engaged_ = true;
    return record_;
  }
  void reset() { engaged_ = false; }

  bool has_value() const { return engaged_; }
  explicit operator bool() const { return engaged_; }
  StructureRecord& operator*() { return record_; }
  const StructureRecord& operator*() const { return record_; }
  StructureRecord* operator->() { return &record_; }
  const StructureRecord* operator->() const { return &record_; }

 private:
  union {
    StructureRecord record_;  // not initialised while empty
  };
  bool engaged_ = false;
};
