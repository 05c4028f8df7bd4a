/*
 * Turns the start arguments into a CommandLine and answers two questions about its flags. Each
 * argument is tested against the four switch prefixes in turn, and numeric values go through
 * ParseLeadingInt, so a value with no leading digits counts as 0. The flag functions are plain bit
 * tests with no state.
 */
#include "tolvan/base/command_line.h"

#include "tolvan/base/number_text.h"

namespace tolvan {

namespace {

constexpr std::string_view kSwitchInstrument = "/INSTRUMENT";
constexpr std::string_view kSwitchPar = "/PAR=";
constexpr std::string_view kSwitchMw = "/MW=";
constexpr std::string_view kSwitchMol = "/MOL=";

// Only `text` is folded to upper case, so `prefix` must already be upper case, as the kSwitch
// constants are.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

CommandLine ReadCommandLineSwitches(std::span<const std::string> args) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (StartsWithNoCase(arg, kSwitchInstrument)) {
      line.startFlags |= kStartInstrument;
    } else if (StartsWithNoCase(arg, kSwitchPar)) {
      // Flags accumulate over the arguments: "/INSTRUMENT" and "/PAR=4" together give 1 | 4 = 5.
      line.startFlags |= ParseLeadingInt(std::string_view(arg).substr(kSwitchPar.size()));
    } else if (StartsWithNoCase(arg, kSwitchMw)) {
      line.molecularWeight = ParseLeadingInt(std::string_view(arg).substr(kSwitchMw.size()));
      line.molecularWeightAsked = true;
    } else if (StartsWithNoCase(arg, kSwitchMol)) {
      line.molPath = arg.substr(kSwitchMol.size());
    }
  }
  return line;
}

std::optional<bool> HitLogForStartFlags(int32_t flags) {
  if (flags & kStartLogOff) return false;
  if (flags & kStartLogOn) return true;
  return std::nullopt;
}

bool StartFlagsResetSearchOptions(int32_t flags) {
  // For example, 0x20 gives true and 0x30 gives false.
  return (flags & kStartResetOptions) != 0 && (flags & kStartKeepOptions) == 0;
}

}  // namespace tolvan
