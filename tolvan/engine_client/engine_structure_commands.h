#pragma once
// Structure stores and MOL/SD files: resetting the structure sources, opening a MOL file,
// locating, naming, listing, storing and writing structures, and reading a structure pair.
// Texts that carry a path are refused (false, nothing sent) when they do not fit the request
// or hold characters the engine's code page lacks.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/engine_interface.h"
#include "common/structure_record.h"

namespace tolvan {

// The engine's handle of an open MOL/SD file, owned by the caller.
struct EngineFileHandle {
  uint8_t bytes[96];
};

struct StructureListEntry {
  StructureLocator locator{};
  std::string name;
  std::string comment;
  int32_t value = 0;
};

inline constexpr int32_t kStructureSlotSize = 162;
inline constexpr int32_t kStructureNameSlotSize = 81;
inline constexpr uint8_t kStructureSourceFileItem = 64;  // '@': an item of an open MOL/SD file
inline constexpr uint8_t kStructureSourceRequest = 65;   // 'A': the record in the request

// Command 56 three times: (-1, 27, 0xFF), (-1, 63, 0xFF), (-2, 63, 0xFF).
void EngineResetStructureSources(EngineRequest& request);

// Null when the path is refused or the engine cannot open the file.
std::unique_ptr<EngineFileHandle> EngineOpenMolFile(EngineRequest& request, std::string_view path);
void EngineCloseMolFile(EngineRequest& request, EngineFileHandle& handle);

// The structure of a MOL file path; returns the int32 answer and sets `locator`, else 0.
int32_t EngineStructureFromMolPath(EngineRequest& request, std::string_view path, int32_t value,
                                   EngineFileHandle* handle, StructureLocator& locator);

// Finds a structure by name in a user library (kind 2), the temporary store (kind 8) or the
// open structure file (kind 32). On success: the locator, the list position and the answer.
bool EngineLocateUserLibStructure(EngineRequest& request, std::string_view name, int32_t libraryPosition,
                                  StructureRecord& structure, StructureLocator& locator, int32_t& position,
                                  int32_t& answer);
bool EngineLocateTempStructure(EngineRequest& request, std::string_view name, StructureRecord& structure,
                               StructureLocator& locator, int32_t& position, int32_t& answer);
bool EngineLocateFileStructure(EngineRequest& request, std::string_view name, StructureRecord& structure,
                               StructureLocator& locator, int32_t& position, int32_t& answer);

// The name of a structure; empty when the command fails.
std::string EngineGetStructureName(EngineRequest& request, const StructureLocator& locator);

// One page of up to `pageSize` structures from `position` (updated); returns the number of
// entries put into `entries` (emptied first).
int32_t EngineListStructures(std::vector<StructureListEntry>& entries, int32_t pageSize, EngineRequest& request,
                             const std::string* text, int32_t& position);

// The name, then "\r" and the comment when there is one; in double quotes unless empty.
std::string QuoteStructureTitle(std::string_view name, std::string_view comment);

// Stores the structure in the temporary store; the locator becomes the stored one.
bool EngineStoreStructure(EngineRequest& request, EngineFileHandle* handle, std::string_view name,
                          std::string_view comment, StructureLocator& locator);
// Writes the structure of `locator` to a file; the locator becomes the written one.
bool EngineWriteStructureByLocator(EngineRequest& request, std::string_view path, std::string_view name,
                                   std::string_view comment, StructureLocator& locator);
// Writes a structure record to a file.
bool EngineWriteStructureRecord(EngineRequest& request, StructureRecord& structure, std::string_view path,
                                std::string_view name, std::string_view comment, StructureLocator& locator);

// Replaces `locator` by the engine's answer on success.
bool EngineResolveStructureLocator(EngineRequest& request, StructureLocator& locator);
// The structure of a CAS number in the main library (false at once for position -1).
bool EngineFindStructureByCas(int32_t mainLibraryPosition, EngineRequest& request, StructureLocator& locator,
                              int64_t casNumber);

// Up to two structures and a text; 0 on failure, else the number of structures.
int EngineReadStructurePair(int32_t& answer, EngineRequest& request, std::array<StructureRecord, 2>& structures,
                            const StructureLocator& locator, std::string& text);

// The formula of a structure record; empty on failure.
std::string EngineStructureFormula(EngineRequest& request, StructureRecord& structure);

// Replaces every tab by a blank; returns how many there were.
int ReplaceTabsWithBlanks(std::string& text);

}  // namespace tolvan
