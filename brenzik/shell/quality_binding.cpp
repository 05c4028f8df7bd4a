/*
 * Owns one handle from dlopen and the function pointer found through it.
 */
#include "brenzik/shell/quality_binding.h"

#include <dlfcn.h>

namespace brenzik {

std::filesystem::path QualityLibraryPath(const std::filesystem::path& programPath) {
  if (!programPath.has_parent_path()) return kQualityLibraryName;
  return programPath.parent_path() / kQualityLibraryName;
}

QualityLibrary::~QualityLibrary() { Unload(); }

bool QualityLibrary::Load(const std::filesystem::path& path, std::string* message) {
  // Releasing the earlier library first keeps the object to one handle; a failed load therefore
  // leaves nothing loaded.
  Unload();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr)
    getQual_ = reinterpret_cast<void (*)(QualityRequest*, QualityResult*)>(dlsym(handle_, "GetQual"));
  if (handle_ == nullptr || getQual_ == nullptr) {
    // Also closes a library that opened but has no GetQual.
    Unload();
    if (message != nullptr) *message = "Cannot load " + path.string();
    return false;
  }
  return true;
}

void QualityLibrary::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  getQual_ = nullptr;
}

// The returned function does not keep the library open, so it must not be called after Unload.
GetQualEntry QualityLibrary::Entry() const {
  if (getQual_ == nullptr) return {};
  return getQual_;
}

}  // namespace brenzik
