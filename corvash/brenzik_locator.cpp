#include "corvash/brenzik_locator.h"

#include <unistd.h>

#include <system_error>

#include "common/automation/registration.h"

namespace corvash {

namespace {

bool IsProgramFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::filesystem::path> UnregisteredBrenzikPlaces(const std::filesystem::path& programFolder) {
  return {programFolder / "brenzik", programFolder.parent_path() / "brenzik" / "shell" / "ui" / "brenzik"};
}

std::optional<BrenzikServer> FindBrenzikServer(const std::filesystem::path& programFolder,
                                               const std::filesystem::path& registration, std::string* problem) {
  if (const auto registered = automation::RegisteredServerCommand(registration);
      registered && IsProgramFile(registered->program)) {
    return BrenzikServer{registered->program, registered->arguments};
  }
  const std::vector<std::filesystem::path> places = UnregisteredBrenzikPlaces(programFolder);
  for (const std::filesystem::path& place : places) {
    if (!IsProgramFile(place)) continue;
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(place, ec);
    const std::string program = (ec ? place : resolved).string();
    automation::RegisterAutomationServer(registration, program);
    return BrenzikServer{program, {"/Automation"}};
  }
  if (problem != nullptr) {
    *problem = "Brenzik is not registered (" + registration.string() + ") and there is no program \"brenzik\" in " +
               places.front().parent_path().string() + " or " + places.back().parent_path().string();
  }
  return std::nullopt;
}

}  // namespace corvash
