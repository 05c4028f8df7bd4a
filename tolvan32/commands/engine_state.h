#pragma once
// The engine's state between calls: whether it is open and which libraries are registered
// at which position. Positions are the 0-based order of the last registration; a library
// that could not be opened keeps its position with the error it gave.
//
// For the engine's own commands (and the search code): Engine::Instance().Library(position,
// &library) gives the registered library, or an error code for a bad position.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tolvan32/index/library.h"

namespace tolvan32 {

class Engine {
 public:
  static Engine& Instance();

  bool isOpen() const { return open_; }
  void Open() { open_ = true; }
  // Closes every library (rebuilding stale derived files of user libraries first).
  void Close();

  struct Registered {
    std::filesystem::path folder;
    std::shared_ptr<tolvan32::Library> library;  // null when it could not be opened
    int32_t error = 0;
    std::string message;
  };

  // Replaces the registration with these folders, in order. Libraries already open at the
  // same folder are kept open. Returns the first error of a library (0 when all opened).
  int32_t Register(const std::vector<std::filesystem::path>& folders, StatusReporter* status);
  size_t registeredCount() const { return registered_.size(); }
  const Registered* At(int position) const;

  // The library at `position`: kEngineBadLibrary outside the registration, the library's
  // own error when it could not be opened.
  int32_t Library(int position, std::shared_ptr<tolvan32::Library>* out) const;

  // Forgets the library at `position` (after it was deleted); the position stays taken.
  void Forget(int position);

  // The record that ENGINE_SELECT_RECORD made current: a spectrum of a registered library.
  // A new registration, a forgotten library or a close leaves no record current.
  struct CurrentRecord {
    int position = -1;
    int32_t id = 0;
  };
  void SelectRecord(int position, int32_t id) { current_ = {position, id}; }
  const CurrentRecord& currentRecord() const { return current_; }

  // ENGINE_BEGIN_READS: library reads hold their read transactions (Library::HoldReads)
  // until EndReads, which every command but a read calls first.
  void BeginReads() { holdingReads_ = true; }
  bool holdingReads() const { return holdingReads_; }
  void EndReads();

 private:
  bool open_ = false;
  std::vector<Registered> registered_;
  CurrentRecord current_;
  bool holdingReads_ = false;
};

}  // namespace tolvan32
