/*
 * Counts the structural groups of a molecule, or looks up stored counts by record id, through a
 * library that fills buffers lent by the caller. Both paths size a UVectorBuffer by GetNumGroups,
 * let the library write into it and copy the result out as GroupCount pairs. The outputs are
 * emptied first and filled only after the library answers 1, so a failure leaves them empty.
 */
#include "tolvan/engine_client/structure_groups.h"

#include <cstring>
#include <filesystem>

#include "common/structure_record.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/structure_services.h"
#include "yarbel/yarbel.h"

namespace tolvan {

namespace {

constexpr int32_t kStandardSet = 0;

// A u-vector with room for every group.
struct UVectorBuffer {
  explicit UVectorBuffer(int32_t groups)
      : indexes(static_cast<size_t>(groups)), counts(static_cast<size_t>(groups)),
        vector{0, indexes.data(), counts.data()} {}
  std::vector<uint16_t> indexes;
  std::vector<uint8_t> counts;
  // Declared after the two arrays because it is initialised with their addresses. A copy of the
  // buffer would still point into the original's arrays.
  UVector vector;

  std::vector<GroupCount> Groups() const {
    std::vector<GroupCount> out;
    // The count is set by the library, so the loop also stops at the room there is.
    for (int32_t i = 0; i < vector.count && static_cast<size_t>(i) < indexes.size(); ++i)
      out.push_back({indexes[static_cast<size_t>(i)], counts[static_cast<size_t>(i)]});
    return out;
  }
};

}  // namespace

bool CalculateStructureUVector(const MoleculeRef& structure, std::vector<GroupCount>& groups,
                               std::vector<std::string>& names) {
  groups.clear();
  names.clear();
  StructureRecord record{};
  if (structure.empty() || !MoleculeToStructureRecord(structure.molecule(), record)) return false;
  PrepareStructureRecord(record);
  const int32_t count = GetNumGroups();
  UVectorBuffer buffer(count);
  std::vector<char> slots(static_cast<size_t>(count) * kGroupNameSlot, '\0');
  if (CalculateUVector(kStandardSet, &record, &buffer.vector, slots.data()) != 1) return false;
  groups = buffer.Groups();
  for (int32_t g = 0; g < count; ++g) {
    // Names lie in fixed slots, so group 2 starts at byte 60. A name that fills its slot has no
    // terminator, hence the bounded length.
    const char* slot = slots.data() + static_cast<size_t>(g) * kGroupNameSlot;
    names.emplace_back(slot, ::strnlen(slot, kGroupNameSlot));
  }
  return true;
}

bool GetStructureUVector(const std::string& libraryFolder, int32_t id, std::vector<GroupCount>& groups) {
  groups.clear();
  const std::filesystem::path folder = std::filesystem::u8path(libraryFolder);
  const std::string base = (folder / "Cmb_U_base.sdb").string();
  const std::string index = (folder / "Cmb_U_indx.sdb").string();
  UVectorBuffer buffer(GetNumGroups());
  if (GetUVectorByID(kStandardSet, base.c_str(), index.c_str(), id, &buffer.vector) != 1) return false;
  groups = buffer.Groups();
  return true;
}

}  // namespace tolvan
