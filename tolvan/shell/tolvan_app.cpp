/*
 * Runs the program's life from command line to shutdown, reaching windows, dialogs and the
 * instance lock through a set of service callbacks. A start hands its request to a running
 * instance, or takes the instance, settles the working folder, loads the profile, opens the search
 * session and then serves its own request. Requests from later starts come in through the methods
 * at the end. Each callback is tested before its call, so one left unset is skipped.
 * ExitInstance() must follow InitInstance() even when that fails, because the instance may already
 * be held.
 */
#include "tolvan/shell/tolvan_app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

#include "corvash/corvash_links.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/utf16.h"
#include "tolvan/engine_client/engine_readable_path.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/search_history.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kStringLibraryTestLog = 211;      // "TOLVAN20.WRN"
constexpr unsigned kMessageEngineNotReady = 4301;
constexpr unsigned kMessageReadOnlyWorkingFolder = 4305;
constexpr unsigned kMessageNotConfiguration = 4050;
constexpr unsigned kMessageCannotRestoreConfiguration = 4051;
constexpr int kTolvanLinkSection = 0;

// The working folder must take the program's files: a file is made in it and removed again.
bool CanWriteIn(const fs::path& folder) {
  // mkostemp() replaces the X characters in this buffer, so the same string then names the file to
  // remove. The unique name keeps two starts testing at once from colliding.
  std::string name = (folder / ".tolvan-write-test.XXXXXX").string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(name.c_str());
  return true;
}

// A folder as the programs reading win.ini expect it: with its separator at the end.
std::string FolderText(const fs::path& folder) {
  // An empty folder comes out as "/", and a separator already there is not doubled.
  std::string text = folder.string();
  if (text.empty() || text.back() != '/') text.push_back('/');
  return text;
}

// Each name gets a bar, the last one too: {"a", "b"} gives "a|b|", and no names give an empty
// text. LibraryWarningDue() relies on this, counting bars to count names.
std::string JoinWithBars(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "|";
  return text;
}

}  // namespace

CTolvanApp::CTolvanApp(TolvanAppServices services, fs::path programFolder)
    : services_(std::move(services)), programFolder_(std::move(programFolder)) {}

// Does no shutdown work: the documents, the instance and the search context are given up in
// ExitInstance(), which has to run first.
CTolvanApp::~CTolvanApp() = default;

// False means either that a running instance took the request or that the start failed.
// instanceHeld_ tells the two apart: after a hand-over it is still false, and the answer is left
// to the other instance.
bool CTolvanApp::InitInstance(std::span<const std::string> args) {
  if (StartUp(args)) return true;
  // A calling program waits for an answer file: a start that failed after the working
  // folder was settled still gives one.
  if (instanceHeld_ && !workingFolder_.empty() && services_.answerUnstartedRequest) {
    services_.answerUnstartedRequest(workingFolder_, commandLine_, "start-up failed, see the messages before");
  }
  return false;
}

// The order matters: nothing in the working folder is touched before this start is known to be the
// first, and later starts' requests are taken only once the session is open.
bool CTolvanApp::StartUp(std::span<const std::string> args) {
  commandLine_ = ReadCommandLineSwitches(args);
  startFlags_ = commandLine_.startFlags;
  // Flags that say nothing about the log give nullopt and leave the present value.
  if (const std::optional<bool> log = HitLogForStartFlags(startFlags_)) hitLog_ = *log;

  if (services_.startOrHandOver) {
    if (services_.startOrHandOver(BuildHandOver(commandLine_)) != InstanceRole::First) return false;
  }
  instanceHeld_ = true;

  if (!SettleWorkingFolder()) {
    // An empty path tells InitInstance() that there is no folder to put an answer file in.
    workingFolder_.clear();
    return false;
  }
  // What writes killed midway (a crash, a kill at exit) left there would stay for ever.
  platform::RemoveStaleTemporaryFiles(workingFolder_);

  profilePath_ = platform::ProgramProfilePath(workingFolder_, "tolvan");
  const platform::Profile profile(profilePath_);
  settings_.Load(profile);
  recent_.Load(profile);

  const bool automation = (startFlags_ & kStartAutomation) != 0;
  const MainWindowShow show = automation ? MainWindowShow::MinimizedWithoutActivation : MainWindowShow::Maximized;
  const std::optional<fs::path> onlineFile = platform::FindFileNoCase(workingFolder_, kOnlineServiceFile);
  // The file has to be found and readable; its content plays no part here.
  onlineService_ = onlineFile && platform::ReadWholeFile(*onlineFile).has_value();

  if (services_.createDocumentTemplates) services_.createDocumentTemplates();
  if (services_.createMainFrame && !services_.createMainFrame(startFlags_)) return false;

  // The library list as the last run left it: the saved search orders are carried over.
  LibraryList savedLibraries;
  // Read before the session opens and used twice: for opening the libraries and for restoring the
  // windows' session.
  savedLibraries.LoadFromProfile(profile);
  if (!OpenSession(savedLibraries)) return false;

  // The start cannot fail from here on. Its messages (a damaged saved state, say) are held
  // until later starts' requests are taken, so that no box stops a caller's request meanwhile.
  std::optional<HeldMessageSink> held;
  // Declared after held because it refers to it: on any way out it is destroyed first. An
  // unattended start skips both, so its messages go straight to the current sink.
  std::optional<ScopedMessageSink> holding;
  if (!Unattended()) {
    held.emplace(CurrentMessageSink());
    holding.emplace(*held);
  }

  // Has to come after OpenSession(), since the reset does nothing without a search context, and
  // before the saved session is restored.
  if (StartFlagsResetSearchOptions(startFlags_)) ResetSearchOptions();
  if (services_.restoreSession) services_.restoreSession(savedLibraries);

  WriteWinIniLinks();
  if (services_.releaseUpdateLock) services_.releaseUpdateLock();
  if (!automation && services_.showMainFrame) services_.showMainFrame(show);
  if (services_.closeSplash) services_.closeSplash();

  // Leftover hit list files are cleared before the command line's own request runs.
  FinishStartUp();
  RunCommandLineRequest();

  // From here on ExitInstance() also ends the interpreter link and closes the documents.
  started_ = true;
  if (services_.startHandOverDelivery) services_.startHandOverDelivery(*this);
  // Shown and asked only now that later starts' requests are taken: a caller waiting for
  // its answer is served while a box or the question waits for the user.
  holding.reset();
  // The former sink is current again by now, so the held messages do not run back into the holder.
  if (held) held->Release();
  if (libraryWarningDue_) WarnAboutWrongLibraries();
  if (services_.takeActivationAfterStart) services_.takeActivationAfterStart();
  return true;
}

// On failure workingFolder_ keeps the path so that the message can name it; StartUp() clears it
// afterwards. An empty path is refused without trying to write.
bool CTolvanApp::SettleWorkingFolder() {
  workingFolder_ = platform::ResolveWorkingFolder(programFolder_);
  if (workingFolder_.empty() || !CanWriteIn(workingFolder_)) {
    ShowMessage(kMessageReadOnlyWorkingFolder, workingFolder_.string());
    return false;
  }
  return true;
}

// Single libraries that fail do not stop the start; they are collected in failed while the result
// stays ok. After a failure the context remains set, and ExitInstance() closes it.
bool CTolvanApp::OpenSession(const LibraryList& savedLibraries) {
  searchContext_ = std::make_unique<SearchContext>();
  InitSearchContext(*searchContext_);
  if (!searchContext_->engineReady) {
    ShowMessage(kMessageEngineNotReady);
    return false;
  }
  std::vector<std::string> failed;
  const platform::Profile profile(profilePath_);
  // Nobody answers a folder dialog in an automation start, nor once the desktop has asked the
  // program to end (which may come while the message before the question is open): no
  // library folder is an error then.
  const auto chooseFolder = [this](std::string_view title, const std::string& start) -> std::optional<std::string> {
    // Checked at the time of the call, not when the lambda is made, because the program can become
    // unattended in between.
    if (Unattended() || !services_.chooseLibraryFolder) return std::nullopt;
    return services_.chooseLibraryFolder(title, start);
  };
  const ConnectionResult opened = OpenSearchContext(*searchContext_, workingFolder_, savedLibraries, profile,
                                                    FolderText(programFolder_), failed, chooseFolder);
  if (!opened.ok) return false;
  specList_ = std::make_unique<SpecListModel>();
  // The comparison needs the list stored by an earlier run, so this has to happen before
  // wrongLibraries is overwritten below.
  if (!failed.empty()) {
    // A caller waiting for its answer must never wait on the question: the log says it.
    if (Unattended()) LogLibraryWarning(failed);
    else libraryWarningDue_ = LibraryWarningDue(failed, settings_.wrongLibraries, settings_.displayWarning);
    failedLibraries_ = failed;
  }
  // Done without failures as well: the list then becomes empty, and a library that fails again in
  // a later run counts as new.
  settings_.wrongLibraries = JoinWithBars(failed);
  return true;
}

// Decides whether the failures are news to the user. With the warning switched on, they are
// reported each time. Otherwise the failed names must be the stored ones, ignoring case and order:
// stored "main|extra|" with failed {"Extra", "Main"} gives false, while {"Main"} alone gives true,
// as two bars stand against one name.
bool CTolvanApp::LibraryWarningDue(const std::vector<std::string>& failed, const std::string& stored,
                                   bool displayWarning) {
  if (displayWarning) return true;
  const std::string known = platform::LowerCaseNoCase(stored);
  size_t bars = 0;
  for (char c : known) bars += c == '|' ? 1 : 0;
  // Catches a library that works again: all names still failing would be found in the stored list,
  // but that list is longer.
  if (bars != failed.size()) return true;
  for (const std::string& name : failed) {
    const std::string item = platform::LowerCaseNoCase(name) + "|";
    // A name counts only at the start of the list or right after a bar, and with its own bar
    // behind it. So "lib|" is not found in "mylib|". After the last bar the comparison starts at
    // the end of the text, which compare() allows and which never matches.
    bool listed = known.compare(0, item.size(), item) == 0;
    for (size_t bar = known.find('|'); !listed && bar != std::string::npos; bar = known.find('|', bar + 1)) {
      listed = known.compare(bar + 1, item.size(), item) == 0;
    }
    if (!listed) return true;
  }
  return false;
}

// The flag is cleared first, so the warning is given once. Whether anybody is there to answer is
// asked again, as this can have changed since OpenSession() set the flag.
void CTolvanApp::WarnAboutWrongLibraries() {
  libraryWarningDue_ = false;
  if (Unattended()) {
    LogLibraryWarning(failedLibraries_);
    return;
  }
  if (!services_.displayLibraryWarning) return;
  const fs::path log = workingFolder_ / std::string(AppString(kStringLibraryTestLog));
  // The user's answer replaces the setting and reaches the profile with the next save.
  settings_.displayWarning = services_.displayLibraryWarning(log, settings_.displayWarning);
}

// Puts the count and the names into one message for the current sink, for example "(2 failed:
// a|b|)", and asks nothing.
void CTolvanApp::LogLibraryWarning(const std::vector<std::string>& failed) const {
  MessageBoxRequest entry;
  entry.kind = MessageKind::Warning;
  entry.text = "Warnings were issued during libraries initialization (" + std::to_string(failed.size()) +
               " failed: " + JoinWithBars(failed) + "); they are in " +
               (workingFolder_ / std::string(AppString(kStringLibraryTestLog))).string();
  CurrentMessageSink().Show(entry);
}

void CTolvanApp::ResetSearchOptions() {
  if (searchContext_ == nullptr) return;
  SearchOptions& options = searchContext_->settings.searchOptions;
  options.structureSortMode = 0;
  // Not a fixed default: cluster matching takes over the present ring setting.
  options.matchClusters = options.matchRings;
  options.weighting = 0;
}

void CTolvanApp::WriteWinIniLinks() {
  const std::string section = platform::Utf16ToUtf8(platform::Utf16View(GetWinINISection(kTolvanLinkSection)));
  const fs::path winIni = platform::WinIniPath();
  std::error_code ec;
  fs::create_directories(winIni.parent_path(), ec);
  // Other programs find Tolvan here; a win.ini that cannot be written costs them that, not the start.
  platform::ProfileBatch batch(winIni);
  platform::Profile links(winIni);
  links.WriteString(section, kProgramFolderKey, FolderText(programFolder_));
  links.WriteString(section, kWorkingFolderKey, FolderText(workingFolder_));
  batch.Commit();
}

void CTolvanApp::FinishStartUp() {
  RemoveEngineReadableLinks(workingFolder_);
  {
    // nullopt means that the files in use could not be determined, and then nothing is deleted. An
    // empty list is different: the deletion runs and has no file to keep.
    const std::optional<std::vector<std::string>> inUse =
        services_.hitListFilesInUse ? services_.hitListFilesInUse() : HitListFilesInHistories(workingFolder_);
    if (inUse) {
      std::vector<std::u16string> names;
      for (const std::string& name : *inUse) names.push_back(platform::Utf8ToUtf16(name));
      // These pointers lead into the strings of names, which is why it is filled completely first:
      // growing it afterwards could move the strings. It must also outlive the call.
      std::vector<const char16_t*> keep;
      for (const std::u16string& name : names) keep.push_back(name.c_str());
      DeleteHitListFiles(platform::Utf8ToUtf16(workingFolder_.string()).c_str(), keep.data(),
                         static_cast<int32_t>(keep.size()));
    }
  }
  if ((startFlags_ & kStartAutomation) == 0) {
    if (services_.updateStructureIndexes) services_.updateStructureIndexes();
    if (services_.redrawAllViews) services_.redrawAllViews();
  }
  if (services_.showStatusText) services_.showStatusText(std::string());
}

// At most one request is served: automation goes before a MOL file, and a MOL file before a
// molecular weight.
void CTolvanApp::RunCommandLineRequest() {
  if ((startFlags_ & kStartAutomation) != 0) {
    if (services_.runAutomation) services_.runAutomation();
  } else if (!commandLine_.molPath.empty()) {
    if (services_.loadMolFile) services_.loadMolFile(commandLine_.molPath);
  } else if (commandLine_.molecularWeightAsked) {
    if (services_.runMolecularWeightRequest) services_.runMolecularWeightRequest(commandLine_.molecularWeight);
  }
}

bool CTolvanApp::SaveWindowSettings() {
  // No profile path means that the start never got as far as loading settings, so there is nothing
  // to save.
  if (profilePath_.empty()) return false;
  bool ok = true;
  {
    // Spans the window state and all settings below, which are committed together at the end.
    platform::ProfileBatch batch(profilePath_);
    if (services_.saveWindowState) services_.saveWindowState();
    platform::Profile profile(profilePath_);
    ok = settings_.Save(profile);
    // Without a ready engine the context holds no session worth keeping, and the profile's search
    // settings stay as they are.
    if (searchContext_ != nullptr && searchContext_->engineReady) {
      ok = SaveSearchSettings(searchContext_->settings, searchContext_->libraries, profile) && ok;
    }
    // The save stands left of && so that it runs even after an earlier failure; one part failing
    // does not cost the others.
    ok = recent_.Save(profile) && ok;
    ok = batch.Commit() && ok;
  }
  return ok;
}

// The result speaks for the profile only; the session callback reports nothing back.
bool CTolvanApp::SaveSettings() {
  const bool ok = SaveWindowSettings();
  if (services_.saveSession) services_.saveSession();
  return ok;
}

// The current settings go to the program's own profile first, and that file is then copied. The
// target joins the recent list only after a successful copy, so the copy does not list itself for
// this save. When the target is the profile itself, no copy is needed.
bool CTolvanApp::SaveConfiguration(const fs::path& target) {
  SaveWindowSettings();
  if (!SameFilePath(target, profilePath_) && !CopyFileAtomically(profilePath_, target)) return false;
  recent_.Add(target);
  platform::Profile profile(profilePath_);
  recent_.Save(profile);
  return true;
}

// Replaces the profile with the source, then reloads from it. Choosing the profile itself counts
// as success and simply reloads. On failure the settings in memory stay untouched.
bool CTolvanApp::RestoreConfiguration(const fs::path& source) {
  switch (CopyConfigurationToProfile(source, profilePath_)) {
    case ConfigurationCopy::kCopied:
    case ConfigurationCopy::kSameFile:
      break;
    case ConfigurationCopy::kNotConfiguration:
      ShowMessage(kMessageNotConfiguration, source.string());
      return false;
    case ConfigurationCopy::kMissing:
    case ConfigurationCopy::kCopyFailed:
      ShowMessage(kMessageCannotRestoreConfiguration);
      return false;
  }
  const platform::Profile profile(profilePath_);
  settings_.Load(profile);
  if (searchContext_ != nullptr) {
    LoadSearchSettings(profile, false, searchContext_->settings);
    LibraryList loaded;
    loaded.LoadFromProfile(profile);
    // Only the search order is taken over; the libraries open in the session remain the same.
    loaded.CopySearchOrderTo(searchContext_->libraries);
  }
  if (services_.reloadWindowSettings) services_.reloadWindowSettings();
  // The list is the program's, not the configuration's: it stays as it was, plus the source.
  recent_.Add(source);
  // The copy has replaced the profile on disk, so the list kept in memory must be written back
  // into it.
  platform::Profile written(profilePath_);
  recent_.Save(written);
  return true;
}

// Written at once instead of waiting for the next save of the settings.
void CTolvanApp::ForgetRecentConfiguration(const fs::path& path) {
  recent_.Remove(path);
  platform::Profile profile(profilePath_);
  recent_.Save(profile);
}

// Fits every outcome of a start, since each step checks what was reached; a second call finds
// nothing left to do. The documents are closed while the search context still exists.
void CTolvanApp::ExitInstance() {
  if (started_) {
    if (services_.endInterpreterLink) services_.endInterpreterLink();
    if (services_.closeAllDocuments) services_.closeAllDocuments();
  }
  // A start that handed over never held the instance and must not release the one belonging to the
  // running program.
  if (instanceHeld_ && services_.releaseInstance) services_.releaseInstance();
  instanceHeld_ = false;
  if (searchContext_ != nullptr) {
    CloseSearchContext(*searchContext_);
    searchContext_.reset();
  }
  started_ = false;
}

// The new flags replace the old ones and are not merged: a program started with 8 that receives 4
// then has 4, not 12.
void CTolvanApp::ReplaceStartFlags(int32_t flags) {
  startFlags_ = flags;
  if (const std::optional<bool> log = HitLogForStartFlags(flags)) hitLog_ = *log;
  if (StartFlagsResetSearchOptions(flags)) ResetSearchOptions();
}

void CTolvanApp::LoadStructureFile(const std::string& path) {
  if (services_.loadMolFile) services_.loadMolFile(path);
}

// Goes by the current flags, so a hand-over has to call ReplaceStartFlags() first for its own
// flags to count.
void CTolvanApp::ActivateOrRunAutomation() {
  if ((startFlags_ & kStartAutomation) != 0) {
    if (services_.runAutomation) services_.runAutomation();
  } else if (services_.activateMainWindow) {
    services_.activateMainWindow((startFlags_ & kStartInstrument) != 0);
  }
}

void CTolvanApp::RunMolecularWeightRequest(int32_t molecularWeight) {
  if (services_.runMolecularWeightRequest) services_.runMolecularWeightRequest(molecularWeight);
}

void CTolvanApp::ShowArchiveSpectrum(int32_t spectrumNumber) {
  if (services_.showArchiveSpectrum) services_.showArchiveSpectrum(spectrumNumber);
  if (services_.activateMainWindow) services_.activateMainWindow(false);
}

void CTolvanApp::ReceiveRegistryNumbers(std::vector<int32_t> numbers) {
  // Stored before the callback, which gets no arguments; an earlier list is replaced, not
  // extended.
  registryNumbers_ = std::move(numbers);
  if (services_.runCompareHandOver) services_.runCompareHandOver();
}

}  // namespace tolvan
