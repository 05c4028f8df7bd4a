/*
 * Builds a record whose name is folded to lower case and whose kind decides its starting ranks.
 */
#include "tolvan/engine_client/library_record.h"

#include "platform/codepage.h"

namespace tolvan {

LibraryRecord::LibraryRecord(std::string_view libraryPath, std::string_view libraryName, uint8_t libraryKind)
    : path(libraryPath), name(platform::LowerCaseNoCase(libraryName)), kind(libraryKind) {
  order.fill(libraryKind == kLibraryKindMain ? 1 : 0);
}

}  // namespace tolvan
