/*
 * Keeps what must outlive a single engine call: numbered temporary structures and opened structure
 * files. Opening a file stores it under a fresh serial and writes that serial behind a mark in the
 * client's handle; later lookups go from handle to serial to file. Serial 0 means no file, so an
 * unmarked or cleared handle simply fails the lookup.
 */
#include "tolvan32/commands/structure_sources.h"

#include <climits>
#include <cstring>

namespace tolvan32 {
namespace {

constexpr char kHandleMark[8] = {'T', 'V', '3', '2', 'M', 'O', 'L', '\0'};
// More structures than this in the temporary store are refused (about 80 MB of records).
constexpr size_t kMaxTemporary = 10000;

uint32_t SerialOf(const void* handle) {
  if (handle == nullptr) return 0;
  const auto* bytes = static_cast<const char*>(handle);
  if (std::memcmp(bytes, kHandleMark, sizeof kHandleMark) != 0) return 0;
  uint32_t serial = 0;
  std::memcpy(&serial, bytes + sizeof kHandleMark, sizeof serial);
  return serial;
}

}  // namespace

StructureSources& StructureSources::Instance() {
  static StructureSources sources;
  return sources;
}

int32_t StructureSources::AddTemporary(NamedStructure structure) {
  if (temp_.size() >= kMaxTemporary) return 0;
  temp_.push_back(std::move(structure));
  return static_cast<int32_t>(temp_.size());
}

const NamedStructure* StructureSources::Temporary(int32_t id) const {
  if (id < 1 || static_cast<size_t>(id) > temp_.size()) return nullptr;
  // Points into the vector, so it must not be kept across a later AddTemporary, which may
  // reallocate, or across a clearing of the store.
  return &temp_[static_cast<size_t>(id - 1)];
}

void StructureSources::AddFile(std::unique_ptr<formats::StructureFile> file, void* handle) {
  const uint32_t serial = nextSerial_++;
  if (nextSerial_ == 0) nextSerial_ = 1;
  files_[serial] = std::move(file);
  current_ = serial;
  auto* bytes = static_cast<char*>(handle);
  std::memset(bytes, 0, kMolHandleSize);
  std::memcpy(bytes, kHandleMark, sizeof kHandleMark);
  std::memcpy(bytes + sizeof kHandleMark, &serial, sizeof serial);
}

formats::StructureFile* StructureSources::File(const void* handle) {
  const uint32_t serial = handle == nullptr ? current_ : SerialOf(handle);
  const auto it = files_.find(serial);
  return it == files_.end() ? nullptr : it->second.get();
}

bool StructureSources::CloseFile(void* handle) {
  // A null handle gives serial 0 and closes nothing, whereas File takes null as the current file.
  const uint32_t serial = SerialOf(handle);
  const auto it = files_.find(serial);
  if (it == files_.end()) return false;
  files_.erase(it);
  // The highest serial left takes over: closing 3 while 1 and 2 are open makes 2 current.
  if (current_ == serial) current_ = files_.empty() ? 0 : files_.rbegin()->first;
  std::memset(handle, 0, kMolHandleSize);
  return true;
}

void StructureSources::Clear() {
  temp_.clear();
  files_.clear();
  current_ = 0;
}

}  // namespace tolvan32
