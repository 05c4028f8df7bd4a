#pragma once
// CTolvanApp: Tolvan's application object. Its start-up decides whether this process runs
// at all (a later start hands its command line to the running one and ends), settles the
// working folder and the profile, makes the document templates and the main window, opens
// the engine connection, restores the previous state and runs the request of the command
// line; its shutdown closes the documents and then the engine connection. The settings are
// saved before, when the main window closes (SaveSettings).
//
// The object holds no window: what start-up asks of the windowing side goes through
// TolvanAppServices, so that the whole sequence runs headless in tests. A service left
// unset is skipped; the services of parts of the program that come later stay unset until
// those parts set them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/instance_message.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/shell/app_settings.h"
#include "tolvan/shell/configurations.h"
#include "tolvan/base/command_line.h"
#include "tolvan/shell/hand_over.h"

namespace tolvan {

class SpecListModel;

// How the main window is shown at the end of start-up.
enum class MainWindowShow { Maximized, MinimizedWithoutActivation };

// Who this process is, after the single-instance check.
enum class InstanceRole { First, HandedOver, HandOverFailed };

struct TolvanAppServices {
  // The single-instance check: becomes the first instance, or hands `request` to the
  // running one. Unset: this process is the first.
  std::function<InstanceRole(const std::vector<platform::InstanceMessage>& request)> startOrHandOver;
  // After start-up: requests of later starts go to `target` from now on.
  std::function<void(HandOverTarget& target)> startHandOverDelivery;
  // The instance lock is given up (program end).
  std::function<void()> releaseInstance;

  // The six document templates, in window-kind order.
  std::function<void()> createDocumentTemplates;
  // The main window, hidden, with its updates held back and the splash window over it
  // unless the start flags ask for an instrument or automation start. False: start-up fails.
  std::function<bool(int32_t startFlags)> createMainFrame;
  // The saved state of the last run, which also opens the windows; `savedLibraries` is the
  // library list as the last run left it, to which the saved spectra were bound.
  std::function<void(const LibraryList& savedLibraries)> restoreSession;
  // Lets the main window paint again.
  std::function<void()> releaseUpdateLock;
  std::function<void(MainWindowShow show)> showMainFrame;
  std::function<void()> closeSplash;
  // The hit-list files the search windows' histories hold; nullopt while they cannot say
  // (then no hit-list file is deleted). Unset: the history files of the working folder.
  std::function<std::optional<std::vector<std::string>>()> hitListFilesInUse;
  std::function<void()> updateStructureIndexes;
  std::function<void()> redrawAllViews;
  std::function<void(const std::string& text)> showStatusText;

  // The requests of a command line.
  std::function<void()> runAutomation;
  // Once the start is over: what an activation during the start left to do.
  std::function<void()> takeActivationAfterStart;
  std::function<void(const std::string& path)> loadMolFile;
  std::function<void(int32_t molecularWeight)> runMolecularWeightRequest;
  std::function<void(int32_t spectrumNumber)> showArchiveSpectrum;
  // Registry numbers from another program were taken; the compare hand-over runs.
  std::function<void()> runCompareHandOver;
  // Brings the main window back and to the front; `insist` for an instrument start.
  std::function<void(bool insist)> activateMainWindow;

  // The library-initialization warning for the test log `logFile`; returns the new
  // "Display Warning" flag. Unset: no warning, the flag stays.
  std::function<bool(const std::filesystem::path& logFile, bool displayWarning)> displayLibraryWarning;
  // Asks for a library folder while the one set holds no library; never asked in an
  // automation start or for a molecular-weight request (no library folder is then an error).
  // Unset (a run without a screen): nothing is chosen, as on Cancel.
  LibraryFolderChooser chooseLibraryFolder = ChooseNoFolder;
  // A start that failed after settling the working folder: the request of the command line
  // is answered all the same (a calling program waits for its answer file).
  std::function<void(const std::filesystem::path& workingFolder, const CommandLine& line, const std::string& why)>
      answerUnstartedRequest;

  // Program end, before the documents close: the interpreter link is ended.
  std::function<void()> endInterpreterLink;
  std::function<void()> closeAllDocuments;
  // Before the settings are written: the main window's bars, placement and active window
  // are taken into the settings, and the windows' layouts go to the profile.
  std::function<void()> saveWindowState;
  // At the main window's close, after the settings: the session's lists and histories.
  std::function<void()> saveSession;
  // A configuration was restored: the windows take their settings and layouts from the
  // profile again, the main window its placement, active window and bars.
  std::function<void()> reloadWindowSettings;
};

class CTolvanApp : public HandOverTarget {
 public:
  // `programFolder`: the folder of the program file (the working folder's fallback and the
  // default library folder).
  CTolvanApp(TolvanAppServices services, std::filesystem::path programFolder);
  ~CTolvanApp() override;
  CTolvanApp(const CTolvanApp&) = delete;
  CTolvanApp& operator=(const CTolvanApp&) = delete;

  // The start-up; false ends the process (ExitInstance then runs all the same). `args` are
  // the command line's arguments after the program name.
  bool InitInstance(std::span<const std::string> args);
  // Closes what start-up opened: documents, the instance lock, the engine connection.
  void ExitInstance();
  // The settings, the search settings, the recent configurations and the windows' layouts
  // go to the profile. False when the profile could not be written.
  bool SaveWindowSettings();
  // When the main window closes: the settings, then the session.
  bool SaveSettings();

  // "Save Configuration": the settings are saved and the profile copied to `target`, which
  // joins the recent configurations. False (no message) when the copy failed.
  bool SaveConfiguration(const std::filesystem::path& target);
  // "Restore Configuration": `source` replaces the profile (unless it is the profile) and
  // every setting is read again. False, with message 4050 or 4051, when it is no
  // configuration or cannot be copied; the profile is then as it was.
  bool RestoreConfiguration(const std::filesystem::path& source);
  // The last six configurations saved or restored, newest first.
  const RecentConfigurations& Recent() const { return recent_; }
  // A recent configuration that failed to restore leaves the list.
  void ForgetRecentConfiguration(const std::filesystem::path& path);

  // HandOverTarget: the requests of later starts and other programs.
  void ReplaceStartFlags(int32_t flags) override;
  void LoadStructureFile(const std::string& path) override;
  void ActivateOrRunAutomation() override;
  void RunMolecularWeightRequest(int32_t molecularWeight) override;
  void ShowArchiveSpectrum(int32_t spectrumNumber) override;
  void ReceiveRegistryNumbers(std::vector<int32_t> numbers) override;

  // Whether the library warning is due: the "Display Warning" flag is set, or `failed`
  // differs from the set stored in "Wrong Libraries" (each name followed by "|").
  static bool LibraryWarningDue(const std::vector<std::string>& failed, const std::string& stored,
                                bool displayWarning);

  TolvanAppServices& Services() { return services_; }
  AppSettings& Settings() { return settings_; }
  const AppSettings& Settings() const { return settings_; }
  SearchContext* GetSearchContext() const { return searchContext_.get(); }
  SpecListModel* GetSpecList() const { return specList_.get(); }
  int32_t StartFlags() const { return startFlags_; }
  // Whether nobody watches: an automation request, the start-up of a molecular-weight
  // request, or a program the desktop has asked to end (messages then go to the log, never
  // to a box that waits, and nothing is asked).
  bool Unattended() const {
    return (startFlags_ & kStartAutomation) != 0 || (!started_ && commandLine_.molecularWeightAsked) || endAsked_;
  }
  // The desktop has asked the program to end while it starts: the start goes on unattended,
  // and the program ends once it has.
  void AskToEnd() { endAsked_ = true; }
  bool EndAsked() const { return endAsked_; }
  bool HitLog() const { return hitLog_; }
  bool Started() const { return started_; }
  bool OnlineService() const { return onlineService_; }
  const std::vector<int32_t>& RegistryNumbers() const { return registryNumbers_; }
  const std::filesystem::path& WorkingFolder() const { return workingFolder_; }
  const std::filesystem::path& ProgramFolder() const { return programFolder_; }
  const std::filesystem::path& ProfilePath() const { return profilePath_; }

 private:
  bool StartUp(std::span<const std::string> args);
  bool SettleWorkingFolder();
  bool OpenSession(const LibraryList& savedLibraries);
  // The question whether to show the library test's warnings (its log file).
  void WarnAboutWrongLibraries();
  void LogLibraryWarning(const std::vector<std::string>& failed) const;
  void ResetSearchOptions();
  void WriteWinIniLinks();
  void FinishStartUp();
  void RunCommandLineRequest();

  TolvanAppServices services_;
  std::filesystem::path programFolder_;
  std::filesystem::path workingFolder_;
  std::filesystem::path profilePath_;
  AppSettings settings_;
  CommandLine commandLine_;
  int32_t startFlags_ = 0;
  bool hitLog_ = false;
  bool started_ = false;
  bool endAsked_ = false;
  bool instanceHeld_ = false;
  bool onlineService_ = false;
  bool libraryWarningDue_ = false;  // the question is asked at the end of start-up
  std::vector<std::string> failedLibraries_;  // what the question is about
  std::vector<int32_t> registryNumbers_;
  std::unique_ptr<SearchContext> searchContext_;
  std::unique_ptr<SpecListModel> specList_;
  RecentConfigurations recent_;
};

// The win.ini section and keys in which the programs of the suite find Tolvan.
inline constexpr const char* kProgramFolderKey = "Path32";
inline constexpr const char* kWorkingFolderKey = "WorkDir32";
// A file whose presence in the working folder switches the online-service commands on.
inline constexpr const char* kOnlineServiceFile = "zov_url.txt";

}  // namespace tolvan
