#pragma once
// The running program's side of the automation files: a spectra file handed over through
// "AUTOIMP.MSD" is imported into the Spec List (and searched, with "Automatic" on), the
// caller can be given the focus back, and the program of "THIRDPARTY.MSD" is started with
// the spectra path; a molecular-weight request is answered in "MWResult.txt" and
// "MWReady.txt". While an automation request runs, messages go to a log: no modal box may
// wait for a person while a calling program waits for its files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/program_start.h"
#include "tolvan/base/command_line.h"
#include "tolvan/librarian/spectrum_import.h"

namespace tolvan {

struct SearchContext;
class SpecListModel;
class LibrarySearchDocument;
class MessageSink;
class AutomationResultFiles;
struct CImpExpSpect;

// What the automation asks of the program's windows and of the system.
class AutomationHost {
 public:
  virtual ~AutomationHost() = default;
  virtual void SetWaitCursor(bool on) { (void)on; }
  // An interactive request: the main window is restored and "Lib. Search" comes to the front.
  virtual void ShowLibrarySearchWindow() {}
  // "Switch to Caller": the caller's window comes to the front.
  virtual void SwitchToCaller(uint32_t callerWindow) { (void)callerWindow; }
  // Starts a program with its arguments (no shell) and the files they name held open for
  // it (platform::StartDetachedProgram); false, with the reason in `why`, when it could not.
  virtual bool StartProgram(const platform::ProgramStart& start, std::string* why) {
    (void)start, (void)why;
    return true;
  }
  // The interactive import's dialogs (selection, overwrite question, progress).
  virtual SpectrumImportUi& ImportUi() { return defaultUi_; }
  // The Librarian window's part of an import.
  virtual void ClearLibrarianRows() {}
  virtual void SelectFirstLibrarianEntry() {}

 private:
  SpectrumImportUi defaultUi_;
};

class TolvanAutomation {
 public:
  TolvanAutomation(SearchContext& context, SpecListModel& specList, LibrarySearchDocument& libSearch,
                   CImpExpSpect& importOptions, AutomationHost& host, MessageSink& log);

  // The automation check: runs once after each activation of the program, and when the start
  // flags hold the automation flag (2), which it clears. With that flag, and for a request
  // found at an activation, the check ends with "SRCREADY.TXT" (0 when nothing was searched:
  // no request, an unusable one, no spectra imported, automatic search off), and the reason
  // goes to the log.
  void RunAutoImport();
  // Answers a molecular-weight request; a weight below 1 asks for nothing and is answered
  // with 0 compounds.
  void RunMwRequest(int32_t molecularWeight);
  // The import of a spectra file (with `structures`, of the structures of a MOL, SD or KCF
  // file) into the Spec List with the windows' part (the Lib. Search window searches the new
  // spectra when "Automatic" is on).
  int ImportSpectraFile(const std::string& path, bool allItems, int32_t mode, bool structures = false);
  // "/MOL=" and the hand-over of a structure file from a later start: the file's first
  // structure becomes a spectrum put in front of the Spec List (after the "Structure"
  // dialog, when there is a screen). Nothing for an empty path.
  int LoadMolFile(const std::string& path);

  int32_t startFlags = 0;
  bool activated = false;
  bool hitLog = false;
  uint32_t callerWindow = 0;

 private:
  bool AutomationFlag() const { return (startFlags & 2) != 0; }
  int ImportSpectraFile(const std::string& path, bool allItems, int32_t mode, AutomationResultFiles& answers,
                        bool structures = false);

  SearchContext& context_;
  SpecListModel& specList_;
  LibrarySearchDocument& libSearch_;
  CImpExpSpect& importOptions_;  // the spectrum import options of the settings
  AutomationHost& host_;
  MessageSink& log_;
};

// One line in the automation log (a warning that names the automation request).
void LogAutomation(MessageSink& log, const std::string& text);

// A start that failed before it could serve the request of its command line still answers
// the caller that waits: "SRCREADY.TXT" with 0 for an automation start, "MWReady.txt" with
// 0 compounds for a molecular-weight request. `why` goes to the log.
void AnswerUnstartedRequest(const std::filesystem::path& workFolder, const CommandLine& line, const std::string& why,
                            MessageSink& log);

}  // namespace tolvan
