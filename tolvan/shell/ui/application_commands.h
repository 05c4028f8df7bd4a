#pragma once
// The commands that belong to no one window: the companion programs, the options dialogs,
// the index builds and the rescan of the libraries, the file and clipboard imports, the web
// permissions, "Match number of rings", the printer set-up, the help and "Switch to
// Caller". They run when the active window does not handle the command itself.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

class QWidget;

namespace tolvan {

class CMainFrame;
class CTolvanApp;
struct AppSettings;
struct SearchContext;

// What the commands need from the parts of the program made after the shell.
struct ApplicationCommandServices {
  // File → Open: a spectrum or structure file chosen by the user goes into the Spec List.
  std::function<void(QWidget* parent)> openFile;
  // Every spectrum of a file into the Spec List in front (no selection, no question);
  // returns the number added.
  std::function<int(const std::string& path)> importAllSpectra;
  // The window of the program that handed the last automation request over; 0 when none.
  std::function<uint32_t()> callerWindow;
  // Spectra join the front of the Spec List, those listed already reported.
  std::function<void(const std::vector<SpectrumLocator>& locators)> addToSpecList;
  // The formula of the compound on show in the active window, else in Lib. Search; empty when none.
  std::function<std::string()> shownFormula;
};

// The file the clipboard's text is imported from, in the working folder.
inline constexpr const char* kClipboardSpectraFile = "Clipboard.msp";
// The folder of help pages beside the program: its HTML pages and the map from help context
// number to page (common/desktop_qt/help_file.h).
inline constexpr const char* kHelpFolder = "tolvan-help";

// Sets the handlers of the application commands on `frame`.
void InstallApplicationCommands(CMainFrame& frame, CTolvanApp& app, const ApplicationCommandServices& services);

// "Insert Clipboard Spectra": the clipboard's text saved as `file` and imported from there;
// the number of spectra added, 0 when the clipboard holds no text or the file cannot be written.
int ImportClipboardSpectra(const std::filesystem::path& file,
                           const std::function<int(const std::string& path)>& importAllSpectra);

// "Insert Clipboard Structure": the "Structure" dialog names the clipboard's structure, then
// a new spectrum of it, with that name, its formula and nominal mass, joins the Spec List;
// false when the clipboard holds no structure the engine can store or the dialog was
// cancelled.
bool InsertClipboardStructure(SearchContext& context,
                              const std::function<void(const std::vector<SpectrumLocator>&)>& addToSpecList,
                              QWidget* parent);

// The permission dialog over "Web Permission" (PubChem) or "Web ZOV Permission" (the online
// service): true on OK, with the choice stored.
bool AskWebPermissionSetting(AppSettings& settings, bool onlineService, QWidget* parent);

// Opens a PubChem query for `text` in the browser when the PubChem permission allows it
// (asking first when it says so); true when the address was handed to the browser.
bool OpenPubChemQuery(AppSettings& settings, bool inchiKeyQuery, const std::string& text, QWidget* parent);

// Brings the window of a calling program back and to the front.
void SwitchToCallerWindow(uint32_t callerWindow);

// Where the browser is sent; the desktop's browser unless a test replaces it.
std::function<bool(const std::string& address)>& WebBrowser();

}  // namespace tolvan
