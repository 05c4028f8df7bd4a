#pragma once
// The command line that an instrument data system or another program starts Tolvan with,
// and the start flags it carries.
//
//   /INSTRUMENT   start flag 1
//   /PAR=<n>      start flags |= n
//   /MW=<n>       molecular-weight request (a later one replaces an earlier one)
//   /MOL=<path>   structure file to load
//
// Switch names are matched without regard to case at the start of an argument; values
// keep their case (paths on this system are case-sensitive).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvan {

enum StartFlag : int32_t {
  kStartInstrument = 0x01,     // serves an instrument program; the caller can be returned to
  kStartAutomation = 0x02,     // an automation request waits in the working folder
  kStartLogOn = 0x04,          // log found hits
  kStartLogOff = 0x08,         // do not log them (wins over kStartLogOn)
  kStartKeepOptions = 0x10,    // cancels kStartResetOptions
  kStartResetOptions = 0x20,   // reset sort mode, cluster matching and weighting
};

struct CommandLine {
  int32_t startFlags = 0;
  int32_t molecularWeight = 0;  // 0 when none was asked for or the value did not parse
  std::string molPath;          // empty when none was given
  bool molecularWeightAsked = false;  // a "/MW=" was given, whatever its value: the caller waits
};

// `args` are the arguments after the program name. Arguments matching no switch are ignored.
CommandLine ReadCommandLineSwitches(std::span<const std::string> args);

// The hit-log state that `flags` ask for: off for kStartLogOff, on for kStartLogOn,
// nullopt (unchanged) otherwise.
std::optional<bool> HitLogForStartFlags(int32_t flags);

// Whether `flags` ask for the library-search options to be reset.
bool StartFlagsResetSearchOptions(int32_t flags);

}  // namespace tolvan
