#pragma once
// The structural groups of structures through the structure library: counted for a
// structure, with the names of every group, or read from a library's descriptor database.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/engine_client/molecule_ref.h"

namespace tolvan {

// The width of one group name in the engine's list of group names.
inline constexpr size_t kGroupNameSlot = 30;

struct GroupCount {
  int32_t group = 0;  // the group's place in the names
  int32_t count = 0;
  bool operator==(const GroupCount&) const = default;
};

// The groups of a structure (ascending by group) and the names of all groups; false when
// the structure cannot be perceived (both are emptied).
bool CalculateStructureUVector(const MoleculeRef& structure, std::vector<GroupCount>& groups,
                               std::vector<std::string>& names);
// The groups stored for record `id` in the descriptor database of a library folder; false
// when the database has no such record or cannot be read.
bool GetStructureUVector(const std::string& libraryFolder, int32_t id, std::vector<GroupCount>& groups);

}  // namespace tolvan
