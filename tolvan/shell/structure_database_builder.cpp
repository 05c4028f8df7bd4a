/*
 * Only composes the builder's path and arguments.
 */
#include "tolvan/shell/structure_database_builder.h"

#include "tolvan/engine_client/search_settings.h"

namespace tolvan {

BuilderStart StructureDatabaseBuilderStart(const std::filesystem::path& programFolder,
                                           const std::string& libraryFolder) {
  // "/D:" and the folder form one argument, so spaces need no quotes.
  return {programFolder / "dalvenor", {"/D:" + WithTrailingSeparator(libraryFolder), "/N"}};
}

}  // namespace tolvan
