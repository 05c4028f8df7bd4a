#pragma once
// The fragmentation library, loaded at run time from the program's folder and bound by its
// two entry points. Without it (or without either entry) the program runs on with every
// fragment feature off.

#include <filesystem>
#include <string>

#include "brenzik/fragments/fragment_list.h"

namespace brenzik {

inline constexpr char kDormikLibraryName[] = "libdormik.so";

// The library beside the program; the bare name (found through the loader's search path)
// with false when the program path has no folder.
bool GetDormikPath(const std::filesystem::path& programPath, std::filesystem::path* out);

struct DormikEntries {
  FragmentationEntry fragmentation = nullptr;
  FragmentForIndexEntry fragmentForIndex = nullptr;
  bool bound() const { return fragmentation != nullptr && fragmentForIndex != nullptr; }
};

class DormikLibrary {
 public:
  DormikLibrary() = default;
  ~DormikLibrary();
  DormikLibrary(const DormikLibrary&) = delete;
  DormikLibrary& operator=(const DormikLibrary&) = delete;

  // False, with "Cannot load <path>" in `message`, when the library or an entry is missing;
  // nothing stays loaded then.
  bool Load(const std::filesystem::path& path, std::string* message);
  void Unload();
  const DormikEntries& entries() const { return entries_; }

 private:
  void* handle_ = nullptr;
  DormikEntries entries_;
};

}  // namespace brenzik
