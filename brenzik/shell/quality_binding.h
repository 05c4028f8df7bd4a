#pragma once
// The spectrum-quality library, loaded at run time from the program's folder so that the
// program runs on without it: libquorvel.so and its entry GetQual.

#include <filesystem>
#include <functional>
#include <string>

#include "quorvel/quorvel.h"

namespace brenzik {

using GetQualEntry = std::function<void(QualityRequest*, QualityResult*)>;

inline constexpr char kQualityLibraryName[] = "libquorvel.so";

// The library beside the program; the bare name when the program path has no folder.
std::filesystem::path QualityLibraryPath(const std::filesystem::path& programPath);

class QualityLibrary {
 public:
  QualityLibrary() = default;
  ~QualityLibrary();
  QualityLibrary(const QualityLibrary&) = delete;
  QualityLibrary& operator=(const QualityLibrary&) = delete;

  // False, with "Cannot load <path>" in `message`, when the library or its entry is missing.
  bool Load(const std::filesystem::path& path, std::string* message);
  void Unload();
  // Empty while nothing is loaded.
  GetQualEntry Entry() const;

 private:
  void* handle_ = nullptr;
  void (*getQual_)(QualityRequest*, QualityResult*) = nullptr;
};

}  // namespace brenzik
