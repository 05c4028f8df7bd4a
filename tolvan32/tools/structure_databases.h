#pragma once
// The structure-similarity databases of a main library that the builder makes (the
// u-vector and hash databases, and the group weights beside the library folder), made the
// way Dalvenor's Rebuild makes them: every structure read and prepared through the engine.

#include <filesystem>
#include <string>

namespace tolvan32 {

// True when both databases are in place; `summary` says how many structures went in, or
// why none did. The weights file goes into the folder that holds the library when that
// folder can be written (Tolvan reads it there); else it is left out.
// The library may be one this process builds and has not finished yet
// (LibraryWriter::Complete): the databases then take the times of its unfinished store,
// which its store keeps when it takes its name.
bool WriteStructureDatabases(const std::filesystem::path& folder, std::string* summary);

// Removes the databases of `folder` and what builds of them left.
void RemoveStructureDatabases(const std::filesystem::path& folder);

}  // namespace tolvan32
