#include "tolvan/shell/automation_run.h"

#include "tolvan/engine_client/mw_search_hits.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/search_windows/library_search_document.h"
#include "tolvan/search_windows/library_search_driver.h"
#include "tolvan/shell/app_settings.h"
#include "tolvan/shell/automation_files.h"
#include "tolvan/shell/command_line.h"
#include "tolvan/shell/message_sink.h"

namespace {

// The windows' part of an import: the Librarian and the Lib. Search window.
class ImportWindows : public SpectrumImportWindows {
 public:
  ImportWindows(AutomationHost& host, LibrarySearchDocument& libSearch, const LibrarySearchRun& run)
      : host_(host), libSearch_(libSearch), run_(run) {}
  void ClearSpecListRows() override {
    host_.ClearLibrarianRows();
    libSearch_.views->RedrawAllViews();
  }
  void SpectraImported(int count) override {
    host_.SelectFirstLibrarianEntry();
    libSearch_.ShowImportedUnknowns(count);
    SearchImportedSpectra(libSearch_, count, false, run_);
  }

 private:
  AutomationHost& host_;
  LibrarySearchDocument& libSearch_;
  const LibrarySearchRun& run_;
};

}  // namespace

TolvanAutomation::TolvanAutomation(SearchContext& context, SpecListModel& specList, LibrarySearchDocument& libSearch,
                                   const AppSettings& settings, AutomationHost& host, MessageSink& log)
    : context_(context), specList_(specList), libSearch_(libSearch), settings_(settings), host_(host), log_(log) {}

int TolvanAutomation::ImportSpectraFile(const std::string& path, bool allItems, int32_t mode) {
  AutomationResultFiles answers(context_.workFolder, AutomationFlag(), hitLog);
  LibrarySearchRun run;
  run.automation = AutomationFlag();
  run.sink = &answers;
  run.automationMessages = &log_;
  ImportWindows windows(host_, libSearch_, run);
  SpectrumImportUi quiet;
  SpectrumImportUi& ui = AutomationFlag() ? quiet : host_.ImportUi();
  SpectrumImportRequest request{path, allItems, mode};
  return ::ImportSpectraFile(context_, specList_, settings_.importSpectra, request, ui, windows);
}

void TolvanAutomation::RunAutoImport() {
  if (!activated && !AutomationFlag()) return;
  const bool automation = AutomationFlag();
  std::optional<ScopedMessageSink> logged;
  if (automation) logged.emplace(log_);
  if (const auto request = ReadAutoImportRequest(context_.workFolder)) {
    callerWindow = request->callerWindow;
    if (!request->spectraPath.empty()) {
      int32_t mode;
      if (automation) {
        host_.SetWaitCursor(true);
        mode = request->mode == kImportAsk ? kImportPrepend : request->mode;
      } else {
        host_.ShowLibrarySearchWindow();
        mode = settings_.importSpectra.addToSpecList;
        if (mode == kImportAsk) mode = request->mode;
      }
      ImportSpectraFile(request->spectraPath, true, mode);
      if (context_.settings.searchOptions.returnFocus && (startFlags & 3) == kStartInstrument && callerWindow != 0) {
        host_.SwitchToCaller(callerWindow);
      }
      if (const auto command = ReadThirdPartyCommand(context_.workFolder, request->spectraPath)) {
        host_.StartProgram(*command);
      }
    }
  }
  if (automation) {
    host_.SetWaitCursor(false);
    startFlags &= ~kStartAutomation;
  }
  activated = false;
}

void TolvanAutomation::RunMwRequest(int32_t molecularWeight) {
  ScopedMessageSink logged(log_);
  host_.SetWaitCursor(true);
  std::string lines;
  const int32_t count = WriteMWSearchHits(context_, molecularWeight, lines);
  WriteMwRequestFiles(context_.workFolder, molecularWeight, lines, count);
  host_.SetWaitCursor(false);
}
