#pragma once
// Dalvenor's command line: the library folder, the libraries to build, the log file and
// whether the program builds by itself and quits.

#include <string>
#include <vector>

namespace dalvenor {

struct CommandLine {
  std::string libraryFolder;              // "/D:folder"
  std::vector<std::string> libraryNames;  // arguments without a leading slash
  std::string logFileName;                // "/L:file"; written only in an automatic run
  bool buildAll = false;                  // "/A"
  bool autoRun = false;                   // any argument at all, unless "/N" is among them
};

// Reads the arguments after the program name. An option is a slash, one upper-case
// letter, then the end or a colon and a value; any other form is ignored, as is a value
// after /A or /N.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace dalvenor
