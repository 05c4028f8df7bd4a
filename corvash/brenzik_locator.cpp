/*
 * Chooses the program to start as the automation server. A registered command wins if it names an
 * executable file; otherwise the unregistered places are tried in order, and the first hit is
 * registered for the next start. The refusal text from reading the registration decides whether
 * that write may happen and also feeds the messages for the caller.
 */
#include "corvash/brenzik_locator.h"

#include <unistd.h>

#include <system_error>

#include "common/automation/registration.h"

namespace corvash {

namespace {

bool IsProgramFile(const std::filesystem::path& path) {
  // The error code keeps a missing or unreadable path from throwing. A directory can pass the X_OK
  // test too, hence the check for a regular file.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// For /opt/tolvan these are /opt/tolvan/brenzik, then /opt/brenzik/shell/ui/brenzik. The failure
// message names only the first and last, so the list must not be empty.
std::vector<std::filesystem::path> UnregisteredBrenzikPlaces(const std::filesystem::path& programFolder) {
  return {programFolder / "brenzik", programFolder.parent_path() / "brenzik" / "shell" / "ui" / "brenzik"};
}

std::optional<BrenzikServer> FindBrenzikServer(const std::filesystem::path& programFolder,
                                               const std::optional<std::filesystem::path>& registration,
                                               std::string* problem, std::string* passedOver) {
  std::string refusal;
  if (registration) {
    const auto registered = automation::RegisteredServerCommand(*registration, &refusal);
    if (registered && IsProgramFile(registered->program)) return BrenzikServer{registered->program, registered->arguments};
  }
  if (passedOver != nullptr) *passedOver = refusal;
  const std::vector<std::filesystem::path> places = UnregisteredBrenzikPlaces(programFolder);
  for (const std::filesystem::path& place : places) {
    if (!IsProgramFile(place)) continue;
    std::error_code ec;
    // Links and ".." are resolved before the path is registered; if that fails, the place is used
    // as built.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(place, ec);
    const std::string program = (ec ? place : resolved).string();
    // A registration passed over stays as it is: it is not this user's to replace.
    if (registration && refusal.empty()) automation::RegisterAutomationServer(*registration, program);
    return BrenzikServer{program, {"/Automation"}};
  }
  if (problem != nullptr) {
    const std::string registered = !registration ? "there is no folder for its registration"
                                   : refusal.empty() ? registration->string()
                                                     : refusal;
    *problem = "Brenzik is not registered (" + registered + ") and there is no program \"brenzik\" in " +
               places.front().parent_path().string() + " or " + places.back().parent_path().string();
  }
  return std::nullopt;
}

}  // namespace corvash
