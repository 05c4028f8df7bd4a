#pragma once
// The program's commands on one spectrum that the views' menus offer: the structure
// clipboard, the default structure editor and the send-to programs (commands 32965, 32989,
// 32990 onward). The program gives them to its windows; a view without them leaves those
// entries off.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvan {

struct Spectrum;

struct SpectrumCommandHooks {
  std::function<std::optional<bool>(unsigned id, const Spectrum* current)> enabled;
  std::function<bool(unsigned id, const Spectrum* current)> run;
  // The send-to programs' menu texts, commands 32990 onward.
  std::vector<std::string> sendToPrograms;
};

}  // namespace tolvan
