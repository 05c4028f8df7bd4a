// Glendar: writes the program links of an installation into win.ini from glendar.txt beside
// the program, logging to glendar.log. It takes no arguments.

#include <clocale>
#include <filesystem>
#include <system_error>

#include "glendar/link_writer.h"

namespace {

// The program's own path: as started when that names a path, else the running executable.
std::filesystem::path ProgramPath(const char* argv0) {
  std::error_code ec;
  if (argv0 != nullptr && std::string_view(argv0).find('/') != std::string_view::npos)
    return std::filesystem::absolute(argv0, ec);
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace

int main(int /*argc*/, char** argv) {
  std::setlocale(LC_TIME, "");
  platform::Profile winIni(platform::WinIniPath());
  return glendar::WriteLinks(ProgramPath(argv[0]), winIni, stdout);
}
