#pragma once
// How Tolvan starts Dalvenor, the structure-database builder, for its library folder: the
// program beside Tolvan's own, interactive on that folder ("/N": no automatic run).

#include <filesystem>
#include <string>
#include <vector>

namespace tolvan {

struct BuilderStart {
  std::filesystem::path program;
  std::vector<std::string> arguments;  // handed over as they stand: no shell, no quoting
};

BuilderStart StructureDatabaseBuilderStart(const std::filesystem::path& programFolder,
                                           const std::string& libraryFolder);

}  // namespace tolvan
