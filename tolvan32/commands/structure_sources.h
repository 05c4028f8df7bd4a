#pragma once
// The engine's structure state between calls: the temporary structure store (structures
// pasted, imported or restored during the run; emptied by ENGINE_RESET_STRUCTURE_SOURCE and
// at close) and the MOL/SD files opened as structure sources.
//
// An open file is known to the client by the 96-byte handle it owns: the engine writes a
// mark and a serial number into it and finds the file by them, so a handle that was never
// opened, was closed already or was overwritten finds nothing. The last file opened is the
// current one, for the commands that name a file item without a handle.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "common/structure_record.h"
#include "common/formats/structure_file.h"

namespace tolvan32 {

// A structure with the texts it was stored under (Windows-1252, as the requests carry them).
struct NamedStructure {
  StructureRecord record{};
  std::string name;
  std::string comment;
};

inline constexpr int32_t kTempStoreIndex = -101;  // index byte of a temporary-store locator
inline constexpr size_t kMolHandleSize = 96;

class StructureSources {
 public:
  static StructureSources& Instance();

  // The temporary store: identifiers 1, 2, ... in the order stored.
  int32_t AddTemporary(NamedStructure structure);
  const NamedStructure* Temporary(int32_t id) const;
  size_t temporaryCount() const { return temp_.size(); }
  void ClearTemporary() { temp_.clear(); }

  // Takes over an opened file, marks `handle` (96 bytes) and makes the file current.
  void AddFile(std::unique_ptr<formats::StructureFile> file, void* handle);
  // The file of a handle, or the current file for a null handle; nullptr when none.
  formats::StructureFile* File(const void* handle);
  // Forgets the file of `handle` and clears the handle's mark; false when it named none.
  bool CloseFile(void* handle);

  // Everything, at engine close.
  void Clear();

 private:
  std::vector<NamedStructure> temp_;
  std::map<uint32_t, std::unique_ptr<formats::StructureFile>> files_;
  uint32_t nextSerial_ = 1;
  uint32_t current_ = 0;
};

// The structure a locator names in the libraries or the temporary store (sources 27, 28,
// 6 and 63; structure_commands.cpp): a spectrum added with such a locator and no drawing of
// its own takes that structure into its library. kEngineNotFound when there is none.
int32_t ReadHeldStructure(const StructureLocator& locator, StructureRecord* out);

}  // namespace tolvan32
