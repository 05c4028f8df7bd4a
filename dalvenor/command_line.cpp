/*
 * Sorts the arguments in one pass into library names and slash options; a repeated /D or /L keeps
 * the last value, and /N works at any position.
 */
#include "dalvenor/command_line.h"

namespace dalvenor {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.autoRun = !arguments.empty();
  for (const std::string& argument : arguments) {
    if (argument.empty() || argument[0] != '/') {
      if (!argument.empty()) line.libraryNames.push_back(argument);
      continue;
    }
    if (argument.size() < 2 || argument[1] < 'A' || argument[1] > 'Z') continue;
    if (argument.size() > 2 && argument[2] != ':') continue;
    // "/D:abc" gives "abc", everything after the colon; "/D" and "/D:" both give an empty value.
    const std::string value = argument.size() > 2 ? argument.substr(3) : std::string();
    switch (argument[1]) {
      case 'D': line.libraryFolder = value; break;
      case 'L': line.logFileName = value; break;
      case 'A': line.buildAll = true; break;
      case 'N': line.autoRun = false; break;
      default: break;
    }
  }
  return line;
}

}  // namespace dalvenor
