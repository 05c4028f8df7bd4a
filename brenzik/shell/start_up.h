#pragma once
// What the program checks as it starts: its own file name, the switches of its command line,
// and the recently used files it reopens.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace brenzik {

inline constexpr char kProgramTitle[] = "Brenzik";

// The message that asks for the program to be renamed, when its file name is not "brenzik"
// (any case, with or without ".exe"); nullopt when the name is right.
std::optional<std::string> CheckProgramFileName(const std::filesystem::path& programPath);

enum class RegistrationSwitch { kNone, kRegister, kUnregister };
// The whole command line "/RegServer" or "-RegServer" (any case), or the same for UnregServer.
RegistrationSwitch RegistrationSwitchOf(std::string_view commandLine);
// "/Automation" or "-Automation" anywhere, in this case exactly.
bool IsAutomationStart(std::string_view commandLine);

// "/IsotopeCalculator" or "-IsotopeCalculator" as one argument (any case), optionally with
// ":" and a formula: a program that offers an isotope calculator starts this one with its
// Isotope Calculator open in front (on that formula).
bool IsIsotopeCalculatorSwitch(std::string_view argument);
// The formula of that switch (empty without one); nullopt when the argument is not the switch.
std::optional<std::string> IsotopeCalculatorFormula(std::string_view argument);

// One of the switches above ("/Automation", "-RegServer" ...), as one argument.
bool IsProgramSwitch(std::string_view argument);

// What the command line of a start by the user asks for: the files to open, and with
// "/IsotopeCalculator" the calculator's formula (a formula given wins over a later switch
// without one).
struct UserStartRequest {
  std::vector<std::string> files;
  std::optional<std::string> calculatorFormula;
  // The Isotope Calculator and no file: the start is for the calculator alone.
  bool calculatorAlone() const { return calculatorFormula && files.empty(); }
};
UserStartRequest UserStartRequestOf(const std::vector<std::string>& arguments);

// The recently used files, most recent first, in the INI file's "Recent File List".
class RecentFileList {
 public:
  static constexpr int kSize = 8;
  void Load(const platform::Profile& ini);
  bool Save(platform::Profile& ini) const;
  void Add(const std::filesystem::path& path);
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace brenzik
