#include "tolvan/shell/ui/qt_automation.h"

#include <QApplication>
#include <QTimer>
#include <filesystem>

#include "platform/codepage.h"
#include "platform/program_start.h"
#include "tolvan/automation/automation_files.h"
#include "tolvan/base/command_line.h"
#include "tolvan/base/main_frame_messages.h"
#include "tolvan/base/message_sink.h"
#include "tolvan/base/search_type.h"
#include "tolvan/compare/compare_document.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/librarian/ui/qt_librarian_ui.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/library_search/library_search_driver.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/shell/tolvan_app.h"
#include "tolvan/shell/ui/application_commands.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/librarian_sheet.h"
#include "tolvan/shell/ui/library_search_sheet.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/ui/qt_tolvan_shell.h"
#include "tolvan/views/ui/qt_file_choices.h"

namespace tolvan {

void QtAutomationHost::SetWaitCursor(bool on) {
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtAutomationHost::ShowLibrarySearchWindow() {
  if (showMainWindow) showMainWindow();
}

bool QtAutomationHost::StartProgram(const platform::ProgramStart& start, std::string* why) {
  return platform::StartDetachedProgram(start, why);
}

void QtAutomationHost::SwitchToCaller(uint32_t callerWindow) { SwitchToCallerWindow(callerWindow); }

SpectrumImportUi& QtAutomationHost::ImportUi() { return importUi ? *importUi : AutomationHost::ImportUi(); }

QtAutomation::QtAutomation(CTolvanApp& app, MessageSink& log) : app_(app), log_(log) {
  // A later start's request may come while an engine command runs (its status procedure lets
  // the event loop turn), where every engine call of the request would be refused: it is
  // served once the command is over.
  app_.Services().runAutomation = [this] { WhenEngineFree([this] { RunAutoImport(); }); };
  app_.Services().takeActivationAfterStart = [this] { RunActivationCheck(); };
  app_.Services().updateStructureIndexes = [this] {
    if (SearchContext* context = app_.GetSearchContext()) UpdateStructureIndexes(*context);
  };
  app_.Services().loadMolFile = [this](const std::string& path) {
    WhenEngineFree([this, path] {
      if (TolvanAutomation* automation = Automation()) {
        automation->startFlags = app_.StartFlags();
        automation->LoadMolFile(path);
      }
    });
  };
  app_.Services().runMolecularWeightRequest = [this](int32_t molecularWeight) {
    WhenEngineFree([this, molecularWeight] {
      if (TolvanAutomation* automation = Automation()) automation->RunMwRequest(molecularWeight);
    });
  };
  app_.Services().answerUnstartedRequest = [this](const std::filesystem::path& folder, const CommandLine& line,
                                                  const std::string& why) {
    AnswerUnstartedRequest(folder, line, why, log_);
  };
  host_.showMainWindow = [this] {
    if (app_.Services().activateMainWindow) app_.Services().activateMainWindow(false);
  };
  // After each activation of the program, idle processing looks for a request once.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    activated_ = true;
    QTimer::singleShot(0, this, [this] { RunActivationCheck(); });
  });
}

QtAutomation::~QtAutomation() = default;

TolvanAutomation* QtAutomation::Automation() {
  SearchContext* context = app_.GetSearchContext();
  SpecListModel* specList = app_.GetSpecList();
  if (context == nullptr || specList == nullptr) return nullptr;
  if (!automation_) {
    services_ = std::make_unique<ContextHitServices>(*context);
    libSearch_ = std::make_unique<LibrarySearchDocument>(*context, *specList, *services_);
    const bool automation = (app_.StartFlags() & kStartAutomation) != 0;
    if (automation) {
      ScopedMessageSink logged(log_);  // an unreadable hit-list file must not stop a caller
      libSearch_->OnNewDocument(true);
    } else {
      libSearch_->OnNewDocument(false);
    }
    automation_ = std::make_unique<TolvanAutomation>(*context, *specList, *libSearch_, app_.Settings().importSpectra, host_, log_);
    // The user's imports ask through the dialogs; an automation request's import asks nobody,
    // whatever start made this.
    host_.importUi = std::make_unique<QtSpectrumImportUi>(*context, nullptr);
  }
  return automation_.get();
}

void QtAutomation::WhenEngineFree(std::function<void()> run) {
  if (!InsideEngineStatusProcedure()) {
    run();
    return;
  }
  QTimer::singleShot(kEngineBusyRetryMs, this,
                     [this, run = std::move(run)]() mutable { WhenEngineFree(std::move(run)); });
}

void QtAutomation::RunActivationCheck() {
  if (!activated_) return;
  // The start reads the saved lists and brings the libraries up to date first (the window
  // manager activates the window while it does): the start takes the activation when it is
  // over. No request runs inside an engine command or while a dialog is open, where the
  // user's import may be half done behind it, its spectra not yet in any list.
  if (!app_.Started()) return;
  if (InsideEngineStatusProcedure() || QApplication::activeModalWidget() != nullptr) {
    QTimer::singleShot(kEngineBusyRetryMs, this, [this] { RunActivationCheck(); });
    return;
  }
  TolvanAutomation* automation = Automation();
  if (automation == nullptr) return;
  activated_ = false;
  automation->activated = true;
  RunAutoImport();
}

LibrarySearchDocument* QtAutomation::LibrarySearchDocumentNow() {
  Automation();
  return libSearch_.get();
}

int QtAutomation::OpenSpectrumFile(QWidget* parent) {
  for (;;) {
    const std::string path = ChooseImportFile(app_.Settings().importSpectra, parent);
    if (path.empty()) return 0;
    // A MOL file whose "Structure" dialog was cancelled (or whose structure could not be
    // read, which was told): the user picks again.
    const int added = ImportSpectrumFile(path);
    if (added != -1) return added;
  }
}

int QtAutomation::ImportSpectrumFile(const std::string& path) {
  TolvanAutomation* automation = Automation();
  if (automation == nullptr) return 0;
  automation->startFlags = app_.StartFlags();
  automation->hitLog = app_.HitLog();
  // Structure files bring structures: an SD or KCF file through the item selection, a MOL
  // file its one structure, asking whether to overwrite or prepend.
  const std::string extension = platform::LowerCaseNoCase(std::filesystem::path(path).extension().string());
  const bool molFile = extension == ".mol";
  const bool structureFile = molFile || extension == ".sdf" || extension == ".kcf";
  const int32_t mode = molFile ? 2 : app_.Settings().importSpectra.addToSpecList;
  return automation->ImportSpectraFile(path, molFile, mode, structureFile);
}

int QtAutomation::ImportAllSpectra(const std::string& path) {
  TolvanAutomation* automation = Automation();
  if (automation == nullptr) return 0;
  automation->startFlags = app_.StartFlags();
  automation->hitLog = app_.HitLog();
  return automation->ImportSpectraFile(path, true, 0);
}

uint32_t QtAutomation::CallerWindow() const { return automation_ ? automation_->callerWindow : 0; }

int QtAutomation::RunUserSearch(const std::vector<SpectrumLocator>& locators, int searchType, bool standardWeights) {
  if (Automation() == nullptr) return 0;
  AutomationResultFiles log(app_.WorkingFolder(), false, app_.HitLog(), &log_);
  LibrarySearchRun run;
  run.sink = &log;
  return RunLibrarySearch(standardWeights, *libSearch_, locators, searchType, run);
}

void QtAutomation::RunAutoImport() {
  TolvanAutomation* automation = Automation();
  if (automation == nullptr) return;
  automation->startFlags = app_.StartFlags();
  automation->hitLog = app_.HitLog();
  automation->RunAutoImport();
  // One request per automation start: the flag goes once it ran.
  if (automation->startFlags != app_.StartFlags()) app_.ReplaceStartFlags(automation->startFlags);
  DropUnusedMemorySpectra();
}

void QtAutomation::DropUnusedMemorySpectra() {
  SearchContext* context = app_.GetSearchContext();
  SpecListModel* specList = app_.GetSpecList();
  if (context == nullptr || specList == nullptr || !libSearch_) return;
  std::vector<int32_t> inUse;
  for (int i = 0; i < specList->size(); ++i) {
    if (specList->GetLocator(i).InMemory()) inUse.push_back(specList->GetLocator(i).id);
  }
  // Spectra cut or dragged wait in the transfer lists for their paste or drop.
  for (const int list : {0, 1}) {
    for (const SpectrumLocator& l : SpectrumTransferList(list)) {
      if (l.InMemory()) inUse.push_back(l.id);
    }
  }
  for (const SpectrumRef* s : {&libSearch_->unknown, &libSearch_->hitSpectrum, &libSearch_->specListSpectrum,
                               &libSearch_->hitList.query}) {
    if ((*s)->Locator.InMemory()) inUse.push_back((*s)->Locator.id);
  }
  if (collectSpectraInUse) collectSpectraInUse(inUse);
  tolvan::DropUnusedMemorySpectra(*context, inUse);
}

void ConnectLibrarianWindow(QtTolvanShell& shell, QtAutomation& automation) {
  automation.collectSpectraInUse = [&shell](std::vector<int32_t>& inUse) {
    const CDocTemplate* compare = shell.Template(DocumentWindowKind::Compare);
    if (const CompareDocument* document = compare != nullptr ? CompareDocumentOf(*compare) : nullptr) {
      document->CollectInMemorySpectra(inUse);
    }
  };
  LibrarianSheetServices& window = shell.Librarian();
  window.openFile = [&automation](QWidget* parent) { automation.OpenSpectrumFile(parent); };
  window.runSearch = [&automation](const std::vector<SpectrumLocator>& locators, int searchType) {
    automation.RunUserSearch(locators, searchType);
  };
  // The other windows' searches (Names, Other Search, Compare, every plot) hand their spectra
  // to the "Lib. Search" window as a list to search: they join its Spec List, where the one on
  // show stays highlighted, and the window comes forward with the hits.
  shell.SearchWindows().runSearch = [&shell](const std::vector<SpectrumLocator>& locators, int searchType) {
    if (CMainFrame* main = shell.MainFrame()) main->Messages().SearchSpectra(&locators, searchType == kSearchStructureSimilarity);
  };
  shell.CompareServices().runSearch = shell.SearchWindows().runSearch;
  auto frame = [&shell]() -> LibrarianFrame* {
    const CDocTemplate* librarian = shell.Template(DocumentWindowKind::Librarian);
    return librarian != nullptr ? LibrarianWindow(*librarian) : nullptr;
  };
  automation.Host().librarianRowsChanged = [frame] {
    if (LibrarianFrame* f = frame()) f->ReloadRows();
  };
  automation.Host().librarianEntriesAdded = [frame] {
    if (LibrarianFrame* f = frame()) f->SelectFirstEntry();
  };
}

void ConnectApplicationCommands(QtTolvanShell& shell, QtAutomation& automation) {
  ApplicationCommandServices& commands = shell.ApplicationCommands();
  commands.openFile = [&automation](QWidget* parent) { automation.OpenSpectrumFile(parent); };
  commands.importAllSpectra = [&automation](const std::string& path) { return automation.ImportAllSpectra(path); };
  commands.callerWindow = [&automation] { return automation.CallerWindow(); };
}

void ConnectLibrarySearchWindow(LibrarySearchSheetServices& window, QtAutomation& automation) {
  window.document = [&automation] { return automation.LibrarySearchDocumentNow(); };
  window.openFile = [&automation](QWidget* parent) { automation.OpenSpectrumFile(parent); };
  window.runSearch = [&automation](const std::vector<SpectrumLocator>& locators, int searchType,
                                   bool standardWeights) {
    automation.RunUserSearch(locators, searchType, standardWeights);
  };
}

}  // namespace tolvan
