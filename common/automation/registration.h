#pragma once
// The registration of the interpreter's automation server: an INI file in the user's data
// folder in place of the system registry, with one section per registry key and the key's
// default value under "Default". The launcher reads the server command from it to start
// the interpreter when none runs. The file is written whole (a second registration gives the
// same file) and removed whole.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace automation {

// ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan/automation/Brenzik.Application.ini
std::filesystem::path RegistrationFilePath();

// The entries, in the order they are written: (key path, default value or nullopt).
std::vector<std::pair<std::string, std::optional<std::string>>> RegistrationEntries(const std::string& modulePath);

// Writes the file for the program at `modulePath`; false when it could not be written.
bool RegisterAutomationServer(const std::filesystem::path& file, const std::string& modulePath);
// Removes the file; false when it existed and could not be removed.
bool UnregisterAutomationServer(const std::filesystem::path& file);

// The program and its arguments of the registered server command ("<path> /Automation");
// nullopt when there is no registration or it names no program.
struct ServerCommand {
  std::string program;
  std::vector<std::string> arguments;
};
std::optional<ServerCommand> RegisteredServerCommand(const std::filesystem::path& file);

}  // namespace automation
