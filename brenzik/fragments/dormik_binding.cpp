/*
 * Loads the fragmentation library and looks up its two functions by name. Load either binds both
 * or leaves the object empty, and Unload is the common way back to that state.
 */
#include "brenzik/fragments/dormik_binding.h"

#include <dlfcn.h>

namespace brenzik {

bool GetDormikPath(const std::filesystem::path& programPath, std::filesystem::path* out) {
  if (!programPath.has_parent_path()) {
    *out = kDormikLibraryName;
    return false;
  }
  *out = programPath.parent_path() / kDormikLibraryName;
  return true;
}

DormikLibrary::~DormikLibrary() { Unload(); }

bool DormikLibrary::Load(const std::filesystem::path& path, std::string* message) {
  Unload();
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) {
    entries_.fragmentation = reinterpret_cast<FragmentationEntry>(dlsym(handle_, "Fragmentation"));
    entries_.fragmentForIndex = reinterpret_cast<FragmentForIndexEntry>(dlsym(handle_, "FragmentForIndex"));
  }
  // This also catches a failed dlopen, since Unload has just cleared the entries.
  if (!entries_.bound()) {
    Unload();
    if (message != nullptr) *message = "Cannot load " + path.string();
    return false;
  }
  return true;
}

void DormikLibrary::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  // The entries point into the library and must not outlive its handle.
  entries_ = {};
}

}  // namespace brenzik
