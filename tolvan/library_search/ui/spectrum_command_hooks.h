#pragma once
// The program's commands on one spectrum that the views' menus offer: the structure
// clipboard, the default structure editor and the send-to programs (commands 32965, 32989,
// 32990 onward). The program gives them to its windows; a view without them leaves those
// entries off.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvan {

struct Spectrum;

// The commands a hit list and a spectrum plot share on their spectra.
namespace spectrumcmd {
inline constexpr unsigned kCopy = 57634;
inline constexpr unsigned kSpecList = 32934;
inline constexpr unsigned kCompareList = 32966;
inline constexpr unsigned kInterpreter = 32939;
inline constexpr unsigned kCopyStructure = 32965;
inline constexpr unsigned kStructureEditor = 32989;
inline constexpr unsigned kFirstSendTo = 32990;
inline constexpr unsigned kLibrarySearch = 32988;
inline constexpr unsigned kStructureSimilaritySearch = 32997;
inline constexpr unsigned kPrint = 57607;
inline constexpr unsigned kPrintPreview = 57609;
}  // namespace spectrumcmd

// Whether `id` is one of the structure commands: the clipboard, the editor or one of the
// `sendToPrograms` send-to programs.
inline bool IsStructureCommand(unsigned id, size_t sendToPrograms) {
  using namespace spectrumcmd;
  return id == kCopyStructure || id == kStructureEditor || (id >= kFirstSendTo && id < kFirstSendTo + sendToPrograms);
}

struct SpectrumCommandHooks {
  std::function<std::optional<bool>(unsigned id, const Spectrum* current)> enabled;
  std::function<bool(unsigned id, const Spectrum* current)> run;
  // The send-to programs' menu texts, commands 32990 onward.
  std::vector<std::string> sendToPrograms;
};

}  // namespace tolvan
