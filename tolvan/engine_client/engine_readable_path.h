#pragma once
// The engine takes file paths in Windows-1252, of up to kEnginePathMax bytes. A spectrum
// file whose path it cannot be given (a character outside that code page, "日本.msp" say) is
// handed to it through a symbolic link of an ASCII name in the working folder. The link is
// named by a hash of the path, so that the scan of a file and the later reads of its items
// name the same file, and keeps the file's extension when that is plain ASCII.

#include <filesystem>
#include <optional>
#include <string>

namespace tolvan {

// `path` itself when the engine can take it, else the link to it, made (or aimed at it
// again) in `linkFolder`; nullopt after message 4067 when no link can be made there.
std::optional<std::string> EngineReadablePath(const std::string& path, const std::filesystem::path& linkFolder);

// Removes the links made in `linkFolder`, for the start of a run, when no import is under way.
void RemoveEngineReadableLinks(const std::filesystem::path& linkFolder);

}  // namespace tolvan
