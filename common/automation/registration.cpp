/*
 * Keeps the interpreter's server registration as an INI-style text file in the user's data folder.
 * RegistrationEntries lists the keys, RegisterAutomationServer writes one section for each, and
 * RegisteredServerCommand later looks up the LocalServer32 section to get the program and its
 * argument. Writer and reader share the class identifier and the automation switch, so these must
 * change together. Before a command is handed out, the file and its folders have to pass ownership
 * and privacy checks.
 */
#include "common/automation/registration.h"

#include <cstdlib>
#include <system_error>

#include "common/automation/automation_ids.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace automation {
namespace {

constexpr char kMarshaller[] = "{00020424-0000-0000-C000-000000000046}";
// The leading blank separates the switch from the program path when written, and must be matched
// when it is split off again.
constexpr char kAutomationSwitch[] = " /Automation";
// Far above what a registration holds; a bigger file is no registration.
constexpr size_t kMaxRegistrationBytes = 64 * 1024;

}  // namespace

std::optional<std::filesystem::path> RegistrationFilePath(std::string* error) {
  std::filesystem::path base;
  // A variable that is set but empty counts as unset. With only HOME=/home/u, the result lies
  // under /home/u/.local/share/tolvan/automation. Nothing is created here.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') base = xdg;
  else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') base = std::filesystem::path(home) / ".local/share";
  if (base.empty()) {
    if (error != nullptr) *error = "neither XDG_DATA_HOME nor HOME names a folder for the interpreter's registration";
    return std::nullopt;
  }
  return base / "tolvan" / "automation" / (std::string(kProgId) + ".ini");
}

// The keys follow the layout of a COM registration, with backslashes between levels. An entry
// without a value is a key whose mere presence matters, or one that only has subkeys.
std::vector<std::pair<std::string, std::optional<std::string>>> RegistrationEntries(const std::string& modulePath) {
  const std::string progId(kProgId), versioned(kVersionedProgId), clsid(kClassId), libid(kTypeLibId);
  const std::string classText = std::string(kApplicationName) + " Application";
  const std::string clsKey = "CLSID\\" + clsid;
  const std::string libKey = "TypeLib\\" + libid;
  std::vector<std::pair<std::string, std::optional<std::string>>> e = {
      {progId, classText},
      {progId + "\\Clsid", clsid},
      {versioned, classText},
      {versioned + "\\Clsid", clsid},
      {clsKey, classText},
      {clsKey + "\\ProgID", versioned},
      {clsKey + "\\VersionIndependentProgID", progId},
      {clsKey + "\\NotInsertable", std::nullopt},
      {clsKey + "\\Programmable", std::nullopt},
      {clsKey + "\\LocalServer32", modulePath + kAutomationSwitch},
      {libKey, std::nullopt},
      {libKey + "\\1.0", std::string(kApplicationName) + " Type Library"},
      {libKey + "\\1.0\\HELPDIR", std::nullopt},
  };
  // The type library entries point at the module itself and are added only if its path contains a
  // dot: /opt/x/app.exe gets both, /opt/x/app neither.
  if (modulePath.find('.') != std::string::npos) {
    e.push_back({libKey + "\\1.0\\0", modulePath});
    e.push_back({libKey + "\\1.0\\0\\win32", modulePath});
  }
  for (const auto& [iid, name] : {std::pair{std::string(kISimpleObjId), "ISimpleObj"}, {std::string(kIBrenzikId), "IBrenzik"}}) {
    const std::string key = "Interface\\" + iid;
    e.push_back({key, std::string(name)});
    e.push_back({key + "\\TypeLib", libid});
    e.push_back({key + "\\ProxyStubClsid32", std::string(kMarshaller)});
    e.push_back({key + "\\ProxyStubClsid", std::string(kMarshaller)});
  }
  return e;
}

bool RegisterAutomationServer(const std::filesystem::path& file, const std::string& modulePath) {
  std::string text;
  for (const auto& [key, value] : RegistrationEntries(modulePath)) {
    text += "[" + key + "]\r\n";
    // A key without a value still gets a line, so its section is not empty. "Default" is the name
    // RegisteredServerCommand asks for.
    text += value ? "Default=" + *value + "\r\n" : "Exists=1\r\n";
  }
  std::error_code ec;
  // Only a folder created here is narrowed to its owner; the permissions of an existing one stay
  // untouched.
  if (!std::filesystem::exists(file.parent_path(), ec)) {
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
  }
  return platform::WriteFileAtomically(file, text, nullptr, 0644);
}

bool UnregisterAutomationServer(const std::filesystem::path& file) {
  std::error_code ec;
  // Removing a file that does not exist sets no error, so unregistering twice succeeds both times.
  std::filesystem::remove(file, ec);
  return !ec;
}

// Returns nullopt in two ways: with `refusal` untouched when nothing is registered, and with a
// reason in it when a file exists but is not accepted.
std::optional<ServerCommand> RegisteredServerCommand(const std::filesystem::path& file, std::string* refusal) {
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link counts as present and goes on
  // to the read instead of passing for "not registered".
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;
  std::string why;
  const auto refuse = [&](const std::string& reason) -> std::optional<ServerCommand> {
    if (refusal != nullptr) *refusal = file.string() + " is ignored: " + reason;
    return std::nullopt;
  };
  const std::optional<platform::RegularFileRead> read = platform::ReadRegularFile(file, kMaxRegistrationBytes, false, &why);
  if (!read) return refuse(why);
  // The command names a program to start, so these checks come before the text is interpreted. The
  // first one that fails supplies the reason.
  if (!platform::IsUsersOwnFile(*read, file, &why) || !platform::IsPrivateFolderChain(file.parent_path(), &why))
    return refuse(why);
  std::string command =
      platform::ProfileTextString(read->bytes, "CLSID\\" + std::string(kClassId) + "\\LocalServer32", "Default", "");
  ServerCommand server;
  const std::string_view suffix = kAutomationSwitch;
  // The program path may hold blanks: only the trailing switch is split off.
  if (command.size() > suffix.size() && command.compare(command.size() - suffix.size(), suffix.size(), suffix) == 0) {
    // "/opt/my tools/app /Automation" has 29 characters; cutting the 12 of the switch leaves the
    // 17 of "/opt/my tools/app", blank included. The switch then becomes a separate argument
    // without its leading blank.
    command.resize(command.size() - suffix.size());
    server.arguments = {"/Automation"};
  }
  // The size test above never cuts a command down to nothing, so an empty one means the lookup
  // found no command. That counts as not registered, not as a refusal.
  if (command.empty()) return std::nullopt;
  server.program = command;
  return server;
}

}  // namespace automation
