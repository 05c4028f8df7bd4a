/*
 * Carries a request of a calling program from the files of the working folder to its answer files.
 * A request to import is read, its spectra go through one shared import routine, and the window
 * callbacks of that import start the search, whose results reach the caller through an answers
 * object passed down as the sink. Whether the automation flag is set decides if dialogs may
 * appear, so it stays set until the import is over. A request that led to no search is still
 * answered, with its reason logged first. Molecular-weight requests and starts that failed take
 * shorter roads to the same kind of answer.
 */
#include "tolvan/automation/automation_run.h"

#include "tolvan/automation/automation_files.h"
#include "tolvan/engine_client/mw_search_hits.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/library_search_driver.h"
#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/base/command_line.h"
#include "tolvan/base/message_sink.h"

namespace tolvan {

namespace {

// The windows' part of an import: the Librarian and the Lib. Search window, which searches
// imported structures by their structure and imported spectra by their peaks.
class ImportWindows : public SpectrumImportWindows {
 public:
  ImportWindows(AutomationHost& host, LibrarySearchDocument& libSearch, const LibrarySearchRun& run, bool structures)
      : host_(host), libSearch_(libSearch), run_(run), structures_(structures) {}
  void ClearSpecListRows() override {
    host_.ClearLibrarianRows();
    libSearch_.views->RedrawAllViews();
  }
  // The new unknowns are shown before they are searched, and both steps work on the same count.
  // This callback is where an import turns into a search.
  void SpectraImported(int count) override {
    host_.SelectFirstLibrarianEntry();
    libSearch_.ShowImportedUnknowns(count);
    SearchImportedSpectra(libSearch_, count, structures_, run_);
  }

 private:
  AutomationHost& host_;
  LibrarySearchDocument& libSearch_;
  // Held by reference: the run, and the sink it points to, must outlive the import.
  const LibrarySearchRun& run_;
  bool structures_;
};

}  // namespace

TolvanAutomation::TolvanAutomation(SearchContext& context, SpecListModel& specList, LibrarySearchDocument& libSearch,
                                   CImpExpSpect& importOptions, AutomationHost& host, MessageSink& log)
    : context_(context), specList_(specList), libSearch_(libSearch), importOptions_(importOptions), host_(host), log_(log) {}

// The answer files follow the automation flag here, while RunAutoImport passes true, because a
// request found at an activation is answered too.
int TolvanAutomation::ImportSpectraFile(const std::string& path, bool allItems, int32_t mode, bool structures) {
  AutomationResultFiles answers(context_.workFolder, AutomationFlag(), hitLog, &log_);
  return ImportSpectraFile(path, allItems, mode, answers, structures);
}

// Takes the same road as a spectra import with `structures` on. The result is the number imported,
// 0 for an empty path, which returns before any window is shown.
int TolvanAutomation::LoadMolFile(const std::string& path) {
  if (path.empty()) return 0;
  AutomationResultFiles answers(context_.workFolder, AutomationFlag(), hitLog, &log_);
  host_.ShowLibrarySearchWindow();
  const int imported = ImportSpectraFile(path, true, 0, answers, true);
  // The window is about the structure now, unless the automatic search of it already ran.
  if (imported > 0 && libSearch_.FindUnknownEntry() != 0) libSearch_.ShowHandedOverUnknown();
  return imported;
}

// Both public imports and RunAutoImport end here. `run`, `windows` and `quiet` are locals used by
// reference, so the import must be finished with them when it returns.
int TolvanAutomation::ImportSpectraFile(const std::string& path, bool allItems, int32_t mode,
                                        AutomationResultFiles& answers, bool structures) {
  LibrarySearchRun run;
  run.automation = AutomationFlag();
  run.sink = &answers;
  run.automationMessages = &log_;
  ImportWindows windows(host_, libSearch_, run, structures);
  SpectrumImportUi quiet;
  // With the automation flag the plain base class stands in for the host's dialogs, so the host is
  // not asked for its import UI.
  SpectrumImportUi& ui = AutomationFlag() ? quiet : host_.ImportUi();
  SpectrumImportRequest request;
  request.path = path;
  request.allItems = allItems;
  request.structures = structures;
  request.mode = mode;
  // The qualifier is needed: inside the class the plain name finds the member overloads, which
  // hide the free function.
  return tolvan::ImportSpectraFile(context_, specList_, importOptions_, request, ui, windows);
}

void TolvanAutomation::RunAutoImport() {
  if (!activated && !AutomationFlag()) return;
  // Kept in a local so that all steps below agree on the kind of request, even after the flag is
  // cleared at the end.
  const bool automation = AutomationFlag();
  // Optional, so that messages are redirected only for automation, yet up to the end of the method
  // and not just of an inner block.
  std::optional<ScopedMessageSink> logged;
  if (automation) logged.emplace(log_);
  // A calling program that started or activated Tolvan with the automation flag waits for
  // "SRCREADY.TXT": every such request ends with one, and the previous answer goes first. A
  // request found at an activation is answered the same way.
  AutomationResultFiles answers(context_.workFolder, true, hitLog, &log_);
  if (automation) answers.TakeRequest();
  std::string reason;
  const auto request = ReadAutoImportRequest(context_.workFolder, &reason);
  // At a plain activation the old answer is taken away only once a request is found; otherwise
  // each switch to the window would disturb it.
  if (request && !automation) answers.TakeRequest();
  if (request) {
    callerWindow = request->callerWindow;
    // From here the reason is the request's own problem; the text from the reader matters only
    // when there was no request.
    reason = request->problem;
    if (!request->spectraPath.empty()) {
      int32_t mode;
      if (automation) {
        host_.SetWaitCursor(true);
        // Nobody can be asked during automation, so "ask" becomes prepend; an explicit overwrite
        // is kept.
        mode = request->mode == kImportAsk ? kImportPrepend : request->mode;
      } else {
        host_.ShowLibrarySearchWindow();
        // Interactively the user's setting wins over the request: with overwrite set, a locator
        // saying APPEND still overwrites. Only a setting of "ask" lets the request's mode through,
        // which may itself be "ask".
        mode = importOptions_.addToSpecList;
        if (mode == kImportAsk) mode = request->mode;
      }
      // ImportPath() leads to the file that was checked, even if its name has since been given to
      // another one; spectraPath is the name for messages and for the third program.
      const int imported = ImportSpectraFile(request->ImportPath(), true, mode, answers);
      if (imported <= 0) {
        reason = "no new spectra were imported from " + request->spectraPath +
                 " (not a spectrum file, empty, or every spectrum already in the list of spectra)";
      } else if (!context_.settings.searchOptions.automaticSearch) {
        reason = std::to_string(imported) + " spectra were imported into the list of spectra and none searched: automatic "
                 "search is off ([Search Options] Automatic=0 in tolvan.ini)";
      } else if (!answers.Answered()) {
        reason = "the search of the imported spectra gave no answer";
      }
      // Only the two low bits are compared, so start flags of 5 count as 1. The automation bit is
      // one of them, hence this test must come before that bit is cleared.
      if (context_.settings.searchOptions.returnFocus && (startFlags & 3) == kStartInstrument && callerWindow != 0) {
        host_.SwitchToCaller(callerWindow);
      }
      std::string noProgram;
      // Runs even when nothing was imported, as long as the request named a usable spectra file.
      if (const auto command = ReadThirdPartyCommand(context_.workFolder, request->spectraPath, &noProgram)) {
        if (std::string why; !host_.StartProgram(*command, &why)) {
          LogAutomation(log_, "the program that " + std::string(kThirdPartyFile) + " names did not start: " + why);
        }
      } else if (!noProgram.empty()) {
        LogAutomation(log_, noProgram);
      }
    }
  }
  // An activation without a request is no news.
  if ((automation || request) && !answers.Answered()) {
    LogAutomation(log_, "the request is answered with 0 searched spectra: " + reason);
    answers.AnswerWithoutSearch();
  }
  if (automation) {
    host_.SetWaitCursor(false);
    // Only the automation bit goes; the other start flags stay for later activations, which are
    // then handled interactively.
    startFlags &= ~kStartAutomation;
  }
  activated = false;
}

// Both answer files are written for a refused weight too: 0 gives no lines and a count of 0, so
// the caller does not wait in vain.
void TolvanAutomation::RunMwRequest(int32_t molecularWeight) {
  ScopedMessageSink logged(log_);
  host_.SetWaitCursor(true);
  std::string lines;
  int32_t count = 0;
  if (molecularWeight > 0) {
    count = WriteMWSearchHits(context_, molecularWeight, lines);
  } else {
    LogAutomation(log_, "the molecular weight " + std::to_string(molecularWeight) +
                            " asks for nothing (a whole number above 0 is needed): answered with 0 compounds");
  }
  if (!WriteMwRequestFiles(context_.workFolder, molecularWeight, lines, count)) {
    LogAutomation(log_, "cannot write the molecular-weight answer in " + context_.workFolder.string());
  }
  host_.SetWaitCursor(false);
}

void LogAutomation(MessageSink& log, const std::string& text) {
  MessageBoxRequest entry;
  entry.kind = MessageKind::Warning;
  entry.text = "automation request: " + text;
  log.Show(entry);
}

// Needs no TolvanAutomation, since the start failed. If the command line holds both kinds of
// request, the automation one is answered and the molecular weight is not.
void AnswerUnstartedRequest(const std::filesystem::path& workFolder, const CommandLine& line, const std::string& why,
                            MessageSink& log) {
  if ((line.startFlags & kStartAutomation) != 0) {
    AutomationResultFiles answers(workFolder, true, false, &log);
    answers.TakeRequest();
    LogAutomation(log, "Tolvan could not start (" + why + "); the request is answered with 0 searched spectra");
    answers.AnswerWithoutSearch();
  } else if (line.molecularWeightAsked) {
    LogAutomation(log, "Tolvan could not start (" + why + "); the molecular-weight request is answered with 0 compounds");
    WriteMwRequestFiles(workFolder, line.molecularWeight, "", 0);
  }
}

}  // namespace tolvan
