#pragma once
// File → "Save Configuration", "Restore Configuration" and the recent configurations under
// them ("1 <path>" ... "6 <path>", in place of the "Recent Configurations" item).

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace tolvan {

class CMainFrame;
class CTolvanApp;

// The dialogs the commands open; tests answer them.
struct ConfigurationDialogs {
  // A file to save the configuration to, starting in `folder`; nullopt on Cancel.
  std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& folder)> saveAs;
  // A configuration file to restore; nullopt on Cancel.
  std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& folder)> open;
  // "Save current configuration?": true for Yes.
  std::function<bool(QWidget* parent)> askSaveCurrent;
};

// The file dialogs ("INI Files(*.ini)") and the question box.
ConfigurationDialogs DesktopConfigurationDialogs();

void InstallConfigurationCommands(CMainFrame& frame, CTolvanApp& app, const ConfigurationDialogs& dialogs);

}  // namespace tolvan
