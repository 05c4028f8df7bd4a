#pragma once
// The windowing side of Tolvan's start-up and shutdown: the single-instance lock and its
// hand-over socket, the document templates, the main window and its splash, the library
// warning, and the engine's on-screen hooks. It fills the application object's services;
// the sequence itself is CTolvanApp's.

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tolvan/base/document_window_kind.h"
#include "tolvan/shell/ui/application_commands.h"
#include "tolvan/shell/ui/compare_sheet.h"
#include "tolvan/shell/ui/librarian_sheet.h"
#include "tolvan/shell/ui/library_search_sheet.h"
#include "tolvan/shell/ui/msms_sheet.h"
#include "tolvan/shell/ui/qt_configuration_commands.h"
#include "tolvan/shell/ui/qt_engine_ui_hooks.h"
#include "tolvan/shell/ui/search_window_sheets.h"
#include "tolvan/shell/tolvan_app.h"

class QObject;

namespace platform {
class SingleInstance;
class TerminationSignal;
}

namespace desktop {
class ProgramHelp;
}  // namespace desktop

namespace tolvan {

class CDocTemplate;
class CMainFrame;
class SessionRestore;
class SettingsKeeper;
struct SearchContext;

class QtTolvanShell {
 public:
  // `instanceFolder`: where the instance lock and socket live; nullopt: the user's
  // runtime folder.
  explicit QtTolvanShell(CTolvanApp& app, std::optional<std::filesystem::path> instanceFolder = std::nullopt);
  ~QtTolvanShell();
  QtTolvanShell(const QtTolvanShell&) = delete;
  QtTolvanShell& operator=(const QtTolvanShell&) = delete;

  CMainFrame* MainFrame() const { return frame_.get(); }
  // The template of a window kind, null before start-up made them.
  CDocTemplate* Template(DocumentWindowKind kind) const;
  // What the "Lib. Search" window needs of the program; set before start-up.
  LibrarySearchSheetServices& LibrarySearch() { return librarySearch_; }
  LibrarianSheetServices& Librarian() { return librarian_; }
  SearchWindowSheetServices& SearchWindows() { return searchWindows_; }
  // The dialogs of the configuration commands; set before start-up.
  ConfigurationDialogs& Configurations() { return configurationDialogs_; }
  CompareSheetServices& CompareServices() { return compare_; }
  // What the application commands need; set before start-up.
  ApplicationCommandServices& ApplicationCommands() { return applicationCommands_; }
  // The program's help (F1, the Help buttons, Help Topics); null before start-up made the
  // main window.
  desktop::ProgramHelp* Help() const { return help_.get(); }

  // The start-up as main() runs it (CTolvanApp::InitInstance), following the desktop's end
  // from its first moment: an end asked for while the start runs (a start-up message or
  // question open, requests already served behind it) leaves the open box unanswered, lets
  // the start finish with every later message in the log, and then ends the program as File
  // > Exit once its event loop runs; nothing is saved before the start has finished, so the
  // saved state is never written over with less than it held. False as InitInstance.
  bool StartUp(std::span<const std::string> args);
  // The desktop's orderly ends of the running program. SIGTERM (a log-out, a shut-down,
  // `kill`) and the end of the program that the session manager asks for close the main
  // window as File > Exit does, so the settings, the layouts and the session are saved; the
  // session manager's request to save them first saves the same without closing, as the
  // session may still go on. Nothing is asked on the way, and a question or dialog open then
  // ends with the program unanswered, as if cancelled, so that no question can hold up the
  // end of a session.
  void FollowDesktopSessionEnd();
  // The main window closes as File > Exit closes it, once the engine is done with the
  // command it is running; nothing when it is closing already.
  void CloseAsExit();

 private:
  // The desktop asks the program to end: during the start, once it has finished.
  void EndAsDesktopAsks();
  // Ends the event loop of every dialog or box open, unanswered.
  static void CloseModalWindows();
  InstanceRole StartOrHandOver(const std::vector<platform::InstanceMessage>& request);
  void CreateDocumentTemplates();
  bool CreateMainFrame(int32_t startFlags);
  void ShowMainFrame(MainWindowShow show);
  void ActivateMainWindow(bool insist);
  void CloseAllDocuments();
  // Reads the saved state back and opens the windows in their order (Lib. Search, Other
  // Search, Names, Compare, Librarian, MSMS), then activates the window active at exit.
  void RestoreSession(const LibraryList& savedLibraries);
  // Library edits through the connection reach the windows through the main frame's hub.
  void ConnectMessageHub(SearchContext& context);
  // Library edits tell which libraries lost spectra; their gone hits leave the saved hit
  // lists once the edit is over (a deletion of many spectra tells each one).
  void NoteSavedHitsGone(const std::string& libraryName);
  void DropNotedGoneSavedHits();
  // The plot panes' menu: the program's services behind it.
  void ConnectPlotCommands();
  // The "MSMS Library" window, once the tandem library with its tree is listed; nothing when
  // it is open already.
  void OpenMsmsWindow();
  void OpenDocumentWindows(SessionRestore* restore);
  void ActivateSavedWindow();
  // The workbook position and show state of the active window, for the profile.
  void CaptureActiveWindow();
  // The formula of the compound the active window shows; the Lib. Search window's when that
  // window shows none.
  std::string ShownFormula() const;
  // The main window's placement, active window and bars and the windows' layouts.
  void SaveWindowState();
  void SaveSession();
  void RestoreBarState();
  void ReloadWindowSettings();
  void ConnectSpecListDragAndDrop();
  // The Lib. Search window's report and export records and its "Spectrum Information".
  void ConnectLibrarySearchServices();

  CTolvanApp& app_;
  std::optional<std::filesystem::path> instanceFolder_;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::vector<std::unique_ptr<CDocTemplate>> templates_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<desktop::ProgramHelp> help_;
  std::unique_ptr<SettingsKeeper> settingsKeeper_;
  std::unique_ptr<platform::TerminationSignal> termination_;
  std::unique_ptr<QObject> sessionEnd_;  // context of the desktop's end's connections
  bool startingUp_ = false;              // inside StartUp
  bool mainFrameShown_ = false;  // shown by start-up or later, in whatever state
  QtEngineUiHooks hooks_;
  LibrarySearchSheetServices librarySearch_;
  SearchWindowSheetServices searchWindows_;
  LibrarianSheetServices librarian_;
  CompareSheetServices compare_;
  MsmsSheetServices msms_;
  ConfigurationDialogs configurationDialogs_ = DesktopConfigurationDialogs();
  ApplicationCommandServices applicationCommands_;
  std::set<std::string> librariesWithGoneHits_;
};

}  // namespace tolvan
