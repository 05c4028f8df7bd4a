#pragma once
// Where the launcher finds the interpreter Brenzik to start as an automation server: the
// registered program while it is there, else a "brenzik" beside the calling program (an
// installation), else the one the build tree puts beside a build of Tolvan
// ("../brenzik/shell/ui/brenzik" from Tolvan's folder). One found unregistered is
// registered, as an installation would have done, so that the next start (of any program of
// the suite) finds it at once.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvash {

struct BrenzikServer {
  std::string program;
  std::vector<std::string> arguments;
};

// The places an unregistered interpreter is looked for, for a caller in `programFolder`.
std::vector<std::filesystem::path> UnregisteredBrenzikPlaces(const std::filesystem::path& programFolder);

// The server to start for a caller in `programFolder`, with the registration file
// `registration` (nullopt: there is none to read or write, as without a home folder);
// nullopt, with the reason for the user in `problem`, when there is none. A registration
// that is not believed (not the user's own, or open to other users) is passed over and not
// written over, with the reason in `passedOver` (empty otherwise).
std::optional<BrenzikServer> FindBrenzikServer(const std::filesystem::path& programFolder,
                                               const std::optional<std::filesystem::path>& registration,
                                               std::string* problem, std::string* passedOver = nullptr);

}  // namespace corvash
