#pragma once
// The registration of the interpreter's automation server: an INI file in the user's data
// folder in place of the system registry, with one section per registry key and the key's
// default value under "Default". The launcher reads the server command from it to start
// the interpreter when none runs. The file is written whole (a second registration gives the
// same file) and removed whole.
//
// The command is a program the launcher starts as its user, so the file is believed only
// when that user wrote it and nobody else can change it: a file of this user that no other
// user may write, in folders no other user may write. The working folder that holds the
// data folder may be opened to the users' group by the installer; a file another user put
// there is ignored.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace automation {

// ${XDG_DATA_HOME:-$HOME/.local/share}/tolvan/automation/Brenzik.Application.ini; nullopt,
// with the reason in `error`, when neither variable names a folder (there is no shared
// folder to fall back to that another user could not write first).
std::optional<std::filesystem::path> RegistrationFilePath(std::string* error = nullptr);

// The entries, in the order they are written: (key path, default value or nullopt).
std::vector<std::pair<std::string, std::optional<std::string>>> RegistrationEntries(const std::string& modulePath);

// Writes the file for the program at `modulePath`, readable by all and writable by this
// user only (its folder is made private when it is new); false when it could not be written.
bool RegisterAutomationServer(const std::filesystem::path& file, const std::string& modulePath);
// Removes the file; false when it existed and could not be removed.
bool UnregisterAutomationServer(const std::filesystem::path& file);

// The program and its arguments of the registered server command ("<path> /Automation");
// nullopt when there is no registration or it names no program. A file that is not this
// user's own as the header says (a link, another user's file, a file or folder others may
// write) is not read: nullopt with the reason in `refusal`, which stays empty otherwise.
struct ServerCommand {
  std::string program;
  std::vector<std::string> arguments;
};
std::optional<ServerCommand> RegisteredServerCommand(const std::filesystem::path& file, std::string* refusal = nullptr);

}  // namespace automation
