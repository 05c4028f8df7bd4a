/*
 * Reads the program's file name and command line as plain text and keeps the list of recent files.
 * UserStartRequestOf sorts the arguments: IsotopeCalculatorFormula picks out the calculator's
 * formula, and whatever IsProgramSwitch does not recognise counts as a file. RecentFileList works
 * in memory between Load and Save, so an added file reaches the profile only with the next Save.
 */
#include "brenzik/shell/start_up.h"

#include <algorithm>
#include <cctype>

namespace brenzik {
namespace {

constexpr std::string_view kRecentSection = "Recent File List";

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values, which a plain char above 127 may have,
           // hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> CheckProgramFileName(const std::filesystem::path& programPath) {
  const std::string name = programPath.filename().string();
  if (EqualsNoCase(name, "brenzik") || EqualsNoCase(name, "brenzik.exe")) return std::nullopt;
  if (programPath.has_parent_path())
    return "Rename \"" + programPath.string() + "\"\nas \"brenzik\" to run it.";
  return "Rename this file as \"brenzik\" to run it.";
}

RegistrationSwitch RegistrationSwitchOf(std::string_view line) {
  if (EqualsNoCase(line, "/RegServer") || EqualsNoCase(line, "-RegServer")) return RegistrationSwitch::kRegister;
  if (EqualsNoCase(line, "/UnregServer") || EqualsNoCase(line, "-UnregServer")) return RegistrationSwitch::kUnregister;
  return RegistrationSwitch::kNone;
}

bool IsAutomationStart(std::string_view line) {
  return line.find("/Automation") != std::string_view::npos || line.find("-Automation") != std::string_view::npos;
}

bool IsIsotopeCalculatorSwitch(std::string_view argument) { return IsotopeCalculatorFormula(argument).has_value(); }

std::optional<std::string> IsotopeCalculatorFormula(std::string_view argument) {
  constexpr std::string_view kSwitch = "IsotopeCalculator";
  // The length is tested first, so an empty argument never reaches argument[0].
  if (argument.size() < kSwitch.size() + 1 || (argument[0] != '/' && argument[0] != '-') ||
      !EqualsNoCase(argument.substr(1, kSwitch.size()), kSwitch))
    return std::nullopt;
  const std::string_view rest = argument.substr(kSwitch.size() + 1);
  if (rest.empty()) return std::string();
  // Only ":" may follow the name: "/IsotopeCalculator:C6H6" gives "C6H6", while
  // "/IsotopeCalculators" is no switch.
  if (rest.front() != ':') return std::nullopt;
  return std::string(rest.substr(1));
}

// Compares the whole argument, unlike IsAutomationStart, so a path that merely contains
// "/Automation" remains a file.
bool IsProgramSwitch(std::string_view argument) {
  return RegistrationSwitchOf(argument) != RegistrationSwitch::kNone || argument == "/Automation" ||
         argument == "-Automation" || IsIsotopeCalculatorSwitch(argument);
}

UserStartRequest UserStartRequestOf(const std::vector<std::string>& arguments) {
  UserStartRequest request;
  // Paths begin with "/" here, so only the program's own switches are passed over.
  for (const std::string& argument : arguments) {
    // An empty formula is taken only when none is set yet; a later one with text replaces what is
    // there.
    if (auto formula = IsotopeCalculatorFormula(argument);
        formula && (!request.calculatorFormula || !formula->empty()))
      request.calculatorFormula = formula;
    if (!IsProgramSwitch(argument)) request.files.push_back(argument);
  }
  return request;
}

void RecentFileList::Load(const platform::Profile& ini) {
  entries_.clear();
  for (int i = 1; i <= kSize; ++i) {
    const std::string value = ini.GetString(kRecentSection, "File" + std::to_string(i), "");
    // Empty entries are skipped, so gaps in the numbering close up and the order stays.
    if (!value.empty()) entries_.push_back(value);
  }
}

bool RecentFileList::Save(platform::Profile& ini) const {
  // The section goes first, or a list that has become shorter would leave old entries behind the
  // new ones.
  if (!ini.DeleteSection(kRecentSection)) return false;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!ini.WriteString(kRecentSection, "File" + std::to_string(i + 1), entries_[i])) return false;
  return true;
}

void RecentFileList::Add(const std::filesystem::path& path) {
  const std::string text = path.string();
  // Removing the same text first moves a known file to the front instead of listing it twice. The
  // comparison is exact, so two spellings of one path count as two files.
  std::erase(entries_, text);
  entries_.insert(entries_.begin(), text);
  // The oldest entry is at the end and drops out when a ninth arrives.
  if (entries_.size() > static_cast<size_t>(kSize)) entries_.resize(kSize);
}

}  // namespace brenzik
