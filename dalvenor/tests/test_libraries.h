#pragma once
// Real library folders for the builder's tests: libraries the engine's writer makes from
// MassBank's SD file, and the engine opened and closed through zero-filled requests.

#include <filesystem>
#include <fstream>
#include <string>

#include "common/engine_interface.h"
#include "tolvan32/tools/library_build.h"
#include "tolvan32/tools/library_target.h"

namespace dalvenor_test {

inline int32_t CallEngine(EngineRequest& r, int32_t code) { return EngineCall(&r, code); }


inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool MakeLibrary(const std::filesystem::path& folder, tolvan32::LibraryKind kind,
                        const std::filesystem::path& source, std::string* error) {
  auto target = tolvan32::LibraryTarget::Create(folder, kind, error);
  if (!target) return false;
  tolvan32::LibraryBuild build(*target);
  return build.AddFile(source, error) && target->Finish(nullptr, error);
}

// The first `records` records of an SD text.
inline std::string FirstRecords(const std::string& sd, int records) {
  size_t at = 0;
  for (int i = 0; i < records; ++i) at = sd.find("$$$$", at) + 4;
  return sd.substr(0, sd.find('\n', at) + 1);
}

}  // namespace dalvenor_test
