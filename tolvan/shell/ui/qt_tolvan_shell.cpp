#include "tolvan/shell/ui/qt_tolvan_shell.h"

#include <iostream>
#include <string>
#include <utility>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>

#include "common/desktop_qt/help_requests.h"
#include "corvash/corvash_companions.h"
#include "corvash/corvash_ui.h"
#include "platform/single_instance.h"
#include "platform/termination_signal.h"
#include "platform/utf16.h"
#include "tolvan/base/search_type.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/engine_status_procs.h"
#include "tolvan/engine_client/locator_services.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/engine_client/tolvan_document_services.h"
#include "tolvan/librarian/ui/librarian_frame.h"
#include "tolvan/librarian/ui/replicate_options_dialog.h"
#include "tolvan/librarian/spec_list_edits.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"
#include "tolvan/library_search/ui/library_search_frame.h"
#include "tolvan/library_search/ui/plot_spectrum_commands.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/msms/ui/msms_frame.h"
#include "tolvan/names_window/ui/names_frame.h"
#include "tolvan/other_search/ui/other_search_frame.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/library_search/library_search_document.h"
#include "tolvan/search_windows/saved_hit_lists_check.h"
#include "tolvan/shell/ui/application_commands.h"
#include "tolvan/shell/ui/desktop_document_services.h"
#include "tolvan/shell/ui/document_template.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/ui/library_folder_dialog.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/qt_configuration_commands.h"
#include "tolvan/shell/ui/qt_settings_keeper.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"
#include "tolvan/shell/ui/qt_window_placement.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/shell/saved_state.h"
#include "tolvan/views/window_layouts.h"
#include "platform/profile.h"
#include "tolvan/shell/ui/tolvan_document.h"
#include "tolvan/spectrum_dialogs/ui/display_option_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/spectrum_info_dialog.h"
#include "tolvan/views/ui/qt_view_style.h"

namespace tolvan {

namespace {

constexpr unsigned kMessageNotValidSavedState = 4049;
constexpr unsigned kMessageSavedReferencesChanged = 4216;

// The order the windows open in at start-up, which is the order of the workbook's tabs.
constexpr DocumentWindowKind kSessionWindowOrder[] = {
    DocumentWindowKind::LibSearch, DocumentWindowKind::OtherSearch, DocumentWindowKind::Names,
    DocumentWindowKind::Compare,   DocumentWindowKind::Librarian,   DocumentWindowKind::MsMs};
// The order the windows take their settings again after a configuration was restored.
constexpr DocumentWindowKind kReloadOrder[] = {
    DocumentWindowKind::LibSearch, DocumentWindowKind::Names,     DocumentWindowKind::OtherSearch,
    DocumentWindowKind::Compare,   DocumentWindowKind::Librarian, DocumentWindowKind::MsMs};
// The main window's toolbar and docking state.
constexpr const char* kBarSection = "BAR";
constexpr const char* kBarStateKey = "State";

// An instrument program wants Tolvan in front: it is raised this often, this far apart.
constexpr int kInsistentRaises = 5;
constexpr int kRaisePauseMs = 100;

}  // namespace

QtTolvanShell::QtTolvanShell(CTolvanApp& app, std::optional<std::filesystem::path> instanceFolder)
    : app_(app), instanceFolder_(std::move(instanceFolder)) {
  TolvanAppServices& s = app_.Services();
  s.startOrHandOver = [this](const std::vector<platform::InstanceMessage>& request) {
    return StartOrHandOver(request);
  };
  s.startHandOverDelivery = [this](HandOverTarget& target) {
    if (instance_ == nullptr) return;
    instance_->StartDelivery([&target](const platform::InstanceMessage& message) { DispatchHandOver(message, target); });
  };
  s.releaseInstance = [this] { instance_.reset(); };
  s.endInterpreterLink = [] { nQuitBrenzik(); };
  s.createDocumentTemplates = [this] { CreateDocumentTemplates(); };
  s.createMainFrame = [this](int32_t flags) { return CreateMainFrame(flags); };
  s.releaseUpdateLock = [this] {
    if (frame_) frame_->setUpdatesEnabled(true);
  };
  s.showMainFrame = [this](MainWindowShow show) { ShowMainFrame(show); };
  s.closeSplash = [this] {
    if (frame_) frame_->CloseSplash();
  };
  s.redrawAllViews = [this] {
    if (frame_) frame_->update();
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
  };
  s.showStatusText = [this](const std::string& text) {
    if (frame_) frame_->Messages().StatusText(text);
  };
  s.activateMainWindow = [this](bool insist) { ActivateMainWindow(insist); };
  s.displayLibraryWarning = [](const std::filesystem::path& logFile, bool displayWarning) {
    const std::u16string log = platform::Utf8ToUtf16(logFile.string());
    return DisplayWarning(log.c_str(), displayWarning ? 1 : 0) != 0;
  };
  s.chooseLibraryFolder = ChooseLibraryFolderDialog;
  s.closeAllDocuments = [this] { CloseAllDocuments(); };
  s.restoreSession = [this](const LibraryList& savedLibraries) { RestoreSession(savedLibraries); };
  s.saveWindowState = [this] { SaveWindowState(); };
  s.saveSession = [this] { SaveSession(); };
  s.reloadWindowSettings = [this] { ReloadWindowSettings(); };
  // Registry numbers from another program: their spectra in the Compare window.
  s.runCompareHandOver = [this] {
    if (CDocTemplate* compare = Template(DocumentWindowKind::Compare)) {
      LoadCompareWindowFromNumbers(*compare, app_.RegistryNumbers());
    }
  };
  // "Tolvan Archive": the spectrum of a registry number in the Other Search window.
  s.showArchiveSpectrum = [this](int32_t number) {
    if (CDocTemplate* other = Template(DocumentWindowKind::OtherSearch)) ShowArchiveSpectrum(*other, number);
  };
  librarySearch_.profilePath = [this] { return app_.ProfilePath(); };
  searchWindows_.profilePath = [this] { return app_.ProfilePath(); };
  searchWindows_.context = [this] { return app_.GetSearchContext(); };
  searchWindows_.activateOtherSearch = [this] {
    if (frame_) frame_->ActivateWindow(DocumentWindowKind::OtherSearch);
  };
  librarySearch_.sendHitsToCompare = [this](const CHitsCB& hits) {
    if (CDocTemplate* compare = Template(DocumentWindowKind::Compare)) SendSearchHitsToCompareWindow(*compare, hits);
  };
  compare_.profilePath = [this] { return app_.ProfilePath(); };
  compare_.context = [this] { return app_.GetSearchContext(); };
  compare_.librarySearch = [this] { return librarySearch_.document ? librarySearch_.document() : nullptr; };
  compare_.activate = [this] {
    if (frame_) frame_->ActivateWindow(DocumentWindowKind::Compare);
  };
  msms_.profilePath = [this] { return app_.ProfilePath(); };
  msms_.context = [this] { return app_.GetSearchContext(); };
  librarian_.profilePath = [this] { return app_.ProfilePath(); };
  librarian_.context = [this] { return app_.GetSearchContext(); };
  librarian_.specList = [this] { return app_.GetSpecList(); };
  librarian_.exportSettings = [this] { return &app_.Settings().exportSpectra; };
  searchWindows_.exportSettings = librarian_.exportSettings;
  librarian_.reportSettings = [this] { return &app_.Settings().report; };
  searchWindows_.reportSettings = librarian_.reportSettings;
  searchWindows_.addToSpecList = [this](const std::vector<SpectrumLocator>& locators) {
    CDocTemplate* librarian = Template(DocumentWindowKind::Librarian);
    if (SpecListEditor* editor = librarian != nullptr ? LibrarianEditor(*librarian) : nullptr) {
      editor->AddToSpecList(locators, true);
    }
  };
  compare_.addToSpecList = searchWindows_.addToSpecList;
  // "Send To" → "Compare List" of every window: the spectra through transfer list 0.
  const auto sendToCompareList = [this](const std::vector<SpectrumLocator>& locators) {
    SpectrumTransferList(0) = locators;
    if (CDocTemplate* compare = Template(DocumentWindowKind::Compare)) SendToCompareWindow(*compare);
  };
  searchWindows_.sendToCompareList = sendToCompareList;
  librarian_.sendToCompareList = sendToCompareList;
  librarySearch_.sendToCompareList = sendToCompareList;
  applicationCommands_.addToSpecList = searchWindows_.addToSpecList;
  librarian_.librarySearchWindow = [this]() -> LibrarySearchFrame* {
    CDocTemplate* libSearch = Template(DocumentWindowKind::LibSearch);
    return libSearch != nullptr ? LibrarySearchWindow(*libSearch) : nullptr;
  };
  applicationCommands_.shownFormula = [this] { return ShownFormula(); };
}

QtTolvanShell::~QtTolvanShell() {
  hooks_.SetMainFrame(nullptr);
  if (desktop::CurrentProgramHelp() == help_.get()) desktop::SetProgramHelp(nullptr);
  // The connection may outlive the main window and its hub.
  if (SearchContext* context = app_.GetSearchContext()) context->messages = nullptr;
  PubChemQueryOpener() = {};
  ProgramSpectrumServices() = {};
  CloseAllDocuments();
  templates_.clear();
  settingsKeeper_.reset();
  frame_.reset();
}

CDocTemplate* QtTolvanShell::Template(DocumentWindowKind kind) const {
  const auto index = static_cast<size_t>(kind);
  return index < templates_.size() ? templates_[index].get() : nullptr;
}

InstanceRole QtTolvanShell::StartOrHandOver(const std::vector<platform::InstanceMessage>& request) {
  std::string error;
  std::optional<std::filesystem::path> folder = instanceFolder_;
  if (!folder) folder = platform::UserRuntimeFolder(&error);
  if (!folder) {
    // Without a folder of its own there is no lock to share: this start runs alone.
    std::cerr << "Tolvan: no single-instance lock: " << error << '\n';
    return InstanceRole::First;
  }
  instance_ = std::make_unique<platform::SingleInstance>(std::string(kMainWindowClass), *folder);
  switch (instance_->StartOrHandOver(request, 5000, &error)) {
    case platform::SingleInstance::StartRole::kFirst:
      if (!error.empty()) std::cerr << "Tolvan: later starts cannot hand over: " << error << '\n';
      return InstanceRole::First;
    case platform::SingleInstance::StartRole::kHandedOver:
      instance_.reset();
      return InstanceRole::HandedOver;
    case platform::SingleInstance::StartRole::kHandOverFailed:
      instance_.reset();
      return InstanceRole::HandOverFailed;
  }
  return InstanceRole::HandOverFailed;
}

void QtTolvanShell::CreateDocumentTemplates() {
  // What the documents need of the program, now that the working folder is settled.
  DocumentEnvironment& documents = CTolvanDocument::Environment();
  documents.workFolder = app_.WorkingFolder();
  documents.handOverFolder = [](std::string* why) { return platform::UserRuntimeFolder(why); };
  documents.readSendToList = ReadSendToListWithCorvash;
  documents.engine = &EngineStructureFiles();
  documents.anyLibrariesForSearchType = [this](int searchType) {
    const SearchContext* context = app_.GetSearchContext();
    return context != nullptr && !context->libraries.SearchOrder(searchType).empty();
  };
  InstallDesktopDocumentServices(documents);
  ConnectPlotCommands();
  // "Set replicates display options", while the InChIKey database is open.
  documents.replicateOptionsAvailable = [this] {
    const SearchContext* context = app_.GetSearchContext();
    return context != nullptr && context->inchiMode0;
  };
  documents.editReplicateOptions = [this] {
    SearchContext* context = app_.GetSearchContext();
    if (context == nullptr) return;
    CDlgICHIOptions dialog(context->settings, !context->inchiMode1, frame_.get());
    if (dialog.exec() == QDialog::Accepted) dialog.StoreInto(context->settings);
  };

  // The window kinds' documents and views are made by their own parts of the program; a
  // template without them opens no window.
  templates_.clear();
  for (const DocumentWindowKindInfo& info : kDocumentWindowKinds) {
    if (info.kind == DocumentWindowKind::LibSearch) {
      templates_.push_back(MakeLibrarySearchTemplate(librarySearch_));
      continue;
    }
    if (info.kind == DocumentWindowKind::OtherSearch) {
      templates_.push_back(MakeOtherSearchTemplate(searchWindows_));
      continue;
    }
    if (info.kind == DocumentWindowKind::Names) {
      templates_.push_back(MakeNamesTemplate(searchWindows_));
      continue;
    }
    if (info.kind == DocumentWindowKind::Librarian) {
      templates_.push_back(MakeLibrarianTemplate(librarian_));
      continue;
    }
    if (info.kind == DocumentWindowKind::Compare) {
      templates_.push_back(MakeCompareTemplate(compare_));
      continue;
    }
    if (info.kind == DocumentWindowKind::MsMs) {
      templates_.push_back(MakeMsmsTemplate(msms_));
      continue;
    }
    templates_.push_back(std::make_unique<CDocTemplate>(info.kind, CDocTemplate::DocumentFactory(),
                                                        CDocTemplate::ViewFactory()));
  }
}

void QtTolvanShell::RestoreSession(const LibraryList& savedLibraries) {
  if (!frame_) return;
  std::optional<SessionRestore> restore;
  int32_t staleHits = 0;
  if (SearchContext* context = app_.GetSearchContext()) {
    ConnectMessageHub(*context);
    // Before the windows read their hit lists: none may show a hit whose library place
    // holds another spectrum now.
    ContextHitServices hitServices(*context);
    staleHits = CheckSavedHitLists(app_.WorkingFolder(), *context, hitServices);
    restore.emplace(app_.WorkingFolder(), *context, savedLibraries);
    if (restore->Check() != SavedStateCheck::kGood && (app_.StartFlags() & kStartAutomation) == 0) {
      ShowMessage(kMessageNotValidSavedState);
    }
    if (SpecListModel* specList = app_.GetSpecList()) {
      // A long list takes a while: the splash says how far it is, and the program stays
      // painted and answering its window system meanwhile.
      restore->RestoreSpecList(*specList, [this](int done, int total) {
        frame_->SetStatusText(QStringLiteral("Restoring the Spec List: %1 of %2 spectra").arg(done).arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      });
    }
  }
  OpenDocumentWindows(restore ? &*restore : nullptr);
  const int copies = restore ? restore->CopiesKept() : 0;
  restore.reset();  // the structure side file stays only while the state file names it
  if (staleHits > 0 || copies > 0) ShowMessage(kMessageSavedReferencesChanged, staleHits, copies);
  // The copies are what the lists hold from now on, also when this run ends without saving.
  if (copies > 0) SaveSession();
  RestoreBarState();
  // The window last active comes forward once the main window shows (ShowMainFrame); a
  // workbook not shown yet keeps no active window.
  ActivateSavedWindow();
}

void QtTolvanShell::ConnectPlotCommands() {
  // Every window's plot panes send their spectrum where the program's other commands do;
  // the hooks are looked up at each use, so that later wiring (the automation's searches)
  // holds for the plots too.
  ShownSpectrumServices& plots = ProgramSpectrumServices();
  plots.addToSpecList = [this](const std::vector<SpectrumLocator>& locators) {
    if (searchWindows_.addToSpecList) searchWindows_.addToSpecList(locators);
  };
  plots.sendToCompareList = [this](const std::vector<SpectrumLocator>& locators) {
    if (searchWindows_.sendToCompareList) searchWindows_.sendToCompareList(locators);
  };
  plots.runSearch = [this](const std::vector<SpectrumLocator>& locators, int searchType) {
    if (searchWindows_.runSearch) searchWindows_.runSearch(locators, searchType);
  };
  plots.anyLibraries = CTolvanDocument::AnyLibrariesForSearchType;
  plots.clipboardHasStructure = [this] { return app_.GetSearchContext() != nullptr && IsMDLClipboardAvailable() != 0; };
  plots.attachClipboardStructure = [this](SpectrumRef& spectrum) {
    SearchContext* context = app_.GetSearchContext();
    // The "Structure" dialog names the structure before it is stored; a spectrum without a
    // formula takes the structure's.
    return context != nullptr && AttachClipboardStructure(spectrum, *context, true, spectrum->Formula.empty(),
                                                          ClipboardStructureEditor(frame_.get()));
  };
  plots.spectrum = CTolvanDocument::SpectrumCommands();
}

void QtTolvanShell::ConnectMessageHub(SearchContext& context) {
  MainFrameMessageHub& hub = frame_->Messages();
  context.messages = &hub;
  MainFrameServices& services = hub.Services();
  services.libraryDisplayName = [&context](const SpectrumLocator& locator) {
    return GetLibraryDisplayName(context.libraries, locator);
  };
  services.namesListLibrary = [&context] { return context.nameList.libraryName; };
  services.addToSpecList = [this](const std::vector<SpectrumLocator>& locators) {
    CDocTemplate* librarian = Template(DocumentWindowKind::Librarian);
    if (SpecListEditor* editor = librarian != nullptr ? LibrarianEditor(*librarian) : nullptr) {
      editor->AddToSpecList(locators, false);
    }
  };
  services.libraryAdded = [this] { OpenMsmsWindow(); };
  services.savedHitsGone = [this](const std::string& libraryName) { NoteSavedHitsGone(libraryName); };
}

void QtTolvanShell::NoteSavedHitsGone(const std::string& libraryName) {
  if (libraryName.empty()) return;
  const bool first = librariesWithGoneHits_.empty();
  librariesWithGoneHits_.insert(libraryName);
  if (first) QTimer::singleShot(0, frame_.get(), [this] { DropNotedGoneSavedHits(); });
}

void QtTolvanShell::DropNotedGoneSavedHits() {
  // Inside the engine's status procedure every read fails: a hit would seem gone.
  if (InsideEngineStatusProcedure()) {
    constexpr int kRetryMs = 200;
    QTimer::singleShot(kRetryMs, frame_.get(), [this] { DropNotedGoneSavedHits(); });
    return;
  }
  const std::set<std::string> libraries = std::exchange(librariesWithGoneHits_, {});
  SearchContext* context = app_.GetSearchContext();
  if (context == nullptr) return;
  ContextHitServices hitServices(*context);
  tolvan::DropGoneSavedHits(app_.WorkingFolder(), *context, hitServices, libraries);
}

void QtTolvanShell::OpenMsmsWindow() {
  // The template makes its document only while the tandem library with its tree is listed.
  CDocTemplate* msms = Template(DocumentWindowKind::MsMs);
  if (msms == nullptr || msms->GetFirstDocument() != nullptr) return;
  if (msms->OpenDocument(*frame_) != nullptr && msms->GetFrame() != nullptr) msms->GetFrame()->showMaximized();
}

void QtTolvanShell::OpenDocumentWindows(SessionRestore* restore) {
  for (const DocumentWindowKind kind : kSessionWindowOrder) {
    CDocTemplate* t = Template(kind);
    // A document window fills the workbook.
    if (t == nullptr || t->OpenDocument(*frame_) == nullptr || t->GetFrame() == nullptr) continue;
    t->GetFrame()->showMaximized();
    if (kind == DocumentWindowKind::Compare && restore != nullptr) {
      if (CompareDocument* compare = CompareDocumentOf(*t)) restore->RestoreCompareList(*compare);
    }
  }
  ConnectSpecListDragAndDrop();
  ConnectLibrarySearchServices();
}

void QtTolvanShell::ActivateSavedWindow() {
  const QList<QMdiSubWindow*> sheets = frame_->Workbook()->subWindowList(QMdiArea::CreationOrder);
  if (sheets.isEmpty()) return;
  int32_t index = app_.Settings().activeFrame;
  if (index < 0 || index >= sheets.size()) index = 0;
  if (auto* sheet = qobject_cast<CKespWorkSheet*>(sheets[index])) sheet->Activate();
}

void QtTolvanShell::CaptureActiveWindow() {
  const QList<QMdiSubWindow*> sheets = frame_->Workbook()->subWindowList(QMdiArea::CreationOrder);
  const qsizetype index = sheets.indexOf(frame_->Workbook()->activeSubWindow());
  if (index < 0) return;
  AppSettings& settings = app_.Settings();
  settings.activeFrame = static_cast<int32_t>(index);
  settings.activeShow = sheets[index]->isMaximized() ? kShowMaximized : kShowNormal;
}

std::string QtTolvanShell::ShownFormula() const {
  std::string formula;
  const CKespWorkSheet* sheet = frame_ ? frame_->CommandSheet() : nullptr;
  if (const CDocTemplate* shown = sheet != nullptr ? Template(sheet->Kind()) : nullptr) {
    switch (sheet->Kind()) {
      case DocumentWindowKind::Names:
        if (NamesFrame* window = NamesWindow(*shown)) formula = window->Document().current->Formula;
        break;
      case DocumentWindowKind::OtherSearch:
        if (OtherSearchFrame* window = OtherSearchWindow(*shown)) formula = window->Document().current->Formula;
        break;
      case DocumentWindowKind::Librarian:
        if (LibrarianFrame* window = LibrarianWindow(*shown)) formula = window->CurrentSpectrum()->Formula;
        break;
      case DocumentWindowKind::MsMs:
        if (MsmsFrame* window = MsmsWindow(*shown)) formula = window->Shown()->Formula;
        break;
      // Compare shows a pair, the reference and an entry: no one compound of its own.
      default: break;
    }
  }
  if (!formula.empty()) return formula;
  LibrarySearchFrame* window = librarian_.librarySearchWindow();
  return window != nullptr ? window->Document().ShownFormula() : std::string();
}

void QtTolvanShell::SaveWindowState() {
  if (frame_) {
    // A window that was never shown (an automation run) keeps the placement it was given.
    if (frame_->isVisible() || frame_->isMinimized()) app_.Settings().mainPlacement = CaptureWindowPlacement(*frame_);
    CaptureActiveWindow();
  }
  const std::filesystem::path profile = app_.ProfilePath();
  if (CDocTemplate* libSearch = Template(DocumentWindowKind::LibSearch)) SaveLibrarySearchLayout(*libSearch, profile);
  if (CDocTemplate* names = Template(DocumentWindowKind::Names)) SaveNamesLayout(*names, profile);
  if (CDocTemplate* other = Template(DocumentWindowKind::OtherSearch)) SaveOtherSearchLayout(*other, profile);
  if (CDocTemplate* compare = Template(DocumentWindowKind::Compare)) SaveCompareLayout(*compare, profile);
  if (CDocTemplate* librarian = Template(DocumentWindowKind::Librarian)) SaveLibrarianLayout(*librarian, profile);
  if (CDocTemplate* msms = Template(DocumentWindowKind::MsMs)) SaveMsmsLayout(*msms, profile);
  if (frame_) {
    platform::Profile bars(profile);
    bars.WriteString(kBarSection, kBarStateKey, frame_->saveState().toBase64().toStdString());
  }
}

void QtTolvanShell::RestoreBarState() {
  const std::string state = platform::Profile(app_.ProfilePath()).GetString(kBarSection, kBarStateKey, "");
  if (frame_ && !state.empty()) frame_->restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

void QtTolvanShell::SaveSession() {
  SearchContext* context = app_.GetSearchContext();
  const SpecListModel* specList = app_.GetSpecList();
  if (context == nullptr || specList == nullptr) return;
  // "Clear History" of the Lib. Search window's Spec List: the list is not kept.
  LibrarySearchLayout libSearchLayout;
  libSearchLayout.Load(platform::Profile(app_.ProfilePath()));
  const CDocTemplate* compareTemplate = Template(DocumentWindowKind::Compare);
  const CompareDocument* compare = compareTemplate != nullptr ? CompareDocumentOf(*compareTemplate) : nullptr;
  SaveSessionState(app_.WorkingFolder(), *context, *specList, compare, libSearchLayout.specList.clearHistory);
}

void QtTolvanShell::ReloadWindowSettings() {
  if (!frame_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  frame_->setUpdatesEnabled(false);
  for (const DocumentWindowKind kind : kReloadOrder) {
    const CDocTemplate* t = Template(kind);
    if (auto* document = t != nullptr ? dynamic_cast<CTolvanDocument*>(t->GetFirstDocument()) : nullptr) {
      document->ReloadSettings(app_.ProfilePath());
    }
  }
  const WindowPlacement& placement = app_.Settings().mainPlacement;
  if (placement.IsSet() && !frame_->isMaximized()) ApplyWindowPlacement(*frame_, placement);
  ActivateSavedWindow();
  RestoreBarState();
  frame_->setUpdatesEnabled(true);
  QApplication::restoreOverrideCursor();
}

void QtTolvanShell::ConnectLibrarySearchServices() {
  CDocTemplate* libSearch = Template(DocumentWindowKind::LibSearch);
  LibrarySearchFrame* window = libSearch != nullptr ? LibrarySearchWindow(*libSearch) : nullptr;
  if (window == nullptr) return;
  window->reportSettings = &app_.Settings().report;
  window->exportSettings = &app_.Settings().exportSpectra;
  window->substructureExport = &app_.Settings().substructureExport;
  window->substructureImport = &app_.Settings().substructureImport;
  window->addToSpecList = searchWindows_.addToSpecList;
  window->searchHandedOver = [this](const std::vector<SpectrumLocator>& locators, int searchType) {
    if (searchWindows_.runSearch) searchWindows_.runSearch(locators, searchType);
  };
  window->SetSpectrumCommands(CTolvanDocument::SpectrumCommands());
  if (app_.OnlineService()) {
    OnlineServiceAccess online;
    online.server = &app_.Settings().onlineServiceServer;
    online.permission = &app_.Settings().webZovPermission;
    online.askPermission = [window](int32_t& permission) { return AskWebPermission(window, permission, true); };
    window->onlineService = std::move(online);
  }
  CDocTemplate* librarian = Template(DocumentWindowKind::Librarian);
  window->editSpectrum = [this, window, librarian](SpectrumRef& spectrum) {
    SearchContext* context = app_.GetSearchContext();
    if (context == nullptr) return false;
    CDlgSpectEdit dialog(*context, window);
    dialog.SetPrompts(QtSpectrumEditPrompts(&dialog));
    dialog.structureFiles = &app_.Settings().structureImport;
    dialog.SetSpectrum(spectrum);
    const int button = dialog.exec();
    if (button != kSpectEditAddToLibrary && button != kSpectEditReplace && button != kSpectEditAddToList) return false;
    const bool wasInMemory = spectrum->Locator.InMemory();
    spectrum = dialog.Spectrum();
    // "Add to List", and "Replace" of a spectrum held only in memory: the edited spectrum
    // leads the Spec List of both windows.
    const bool listed = button == kSpectEditAddToList || (button == kSpectEditReplace && wasInMemory);
    if (listed && librarian != nullptr) {
      if (SpecListEditor* editor = LibrarianEditor(*librarian)) editor->AddEditedSpectrum(spectrum);
    }
    return true;
  };
}

void QtTolvanShell::ConnectSpecListDragAndDrop() {
  CDocTemplate* libSearch = Template(DocumentWindowKind::LibSearch);
  CDocTemplate* librarian = Template(DocumentWindowKind::Librarian);
  LibrarySearchFrame* window = libSearch != nullptr ? LibrarySearchWindow(*libSearch) : nullptr;
  if (window == nullptr || librarian == nullptr || LibrarianEditor(*librarian) == nullptr) return;
  // The Lib. Search window's Spec List takes spectra dragged from the other windows and
  // gives its own to them.
  auto selected = [window] { return window->SpecListViews().SelectedLocators(); };
  auto dropped = [librarian](const std::vector<SpectrumLocator>& locators) {
    if (SpecListEditor* editor = LibrarianEditor(*librarian)) editor->AddToSpecList(locators, true);
  };
  window->removeSpecListEntries = [librarian](std::vector<int>& entries) {
    if (SpecListEditor* editor = LibrarianEditor(*librarian)) editor->RemoveFromSpecList(entries);
  };
  SpectrumDragDrop::Install(window->SpecListNames(), selected, dropped);
  SpectrumDragDrop::Install(window->SpecListStructs(), {}, dropped);
}

bool QtTolvanShell::CreateMainFrame(int32_t startFlags) {
  // The windows' property sets take their default colours, font and resolution from the screen.
  TakeViewScreenFromSystem();
  frame_ = std::make_unique<CMainFrame>();
  frame_->setUpdatesEnabled(false);
  frame_->setWindowTitle(QString());
  frame_->SetSaveOnClose([this] {
    app_.SaveSettings();
    // The program ends with its main window, not with whichever window happens to close
    // last (in an automation run the main window may never have been shown).
    QCoreApplication::exit(0);
  });
  // Without the online service the Lib. Search window's Options menu offers no ZOV options.
  if (!app_.OnlineService()) frame_->RemoveZovOptionsItem();
  // Settings changed by a command or a dialog go to the profile at once.
  settingsKeeper_ = std::make_unique<SettingsKeeper>([this] {
    if (app_.Started()) app_.SaveWindowSettings();
  });
  frame_->SetAfterCommand([this](unsigned) { settingsKeeper_->Schedule(); });
  // The help folder beside the program; F1 outside every window opens the main window's topic
  // (0x20000 plus the main window's number, 128). What is missing is told
  // as the program's other messages are.
  help_ = std::make_unique<desktop::ProgramHelp>(QStringLiteral("Tolvan"), app_.ProgramFolder() / kHelpFolder,
                                                 0x20000 + 128);
  help_->teller = [](const QString& text) {
    CurrentMessageSink().Show({0, MessageKind::Plain, MessageIcon::Information, "Tolvan", text.toStdString()});
  };
  desktop::SetProgramHelp(help_.get());
  InstallApplicationCommands(*frame_, app_, applicationCommands_);
  InstallConfigurationCommands(*frame_, app_, configurationDialogs_);
  frame_->CreateSplash(startFlags);
  hooks_.SetMainFrame(frame_.get());
  return true;
}

void QtTolvanShell::ShowMainFrame(MainWindowShow show) {
  if (!frame_) return;
  mainFrameShown_ = true;
  if (show == MainWindowShow::MinimizedWithoutActivation) {
    frame_->setAttribute(Qt::WA_ShowWithoutActivating);
    frame_->showMinimized();
  } else if (const WindowPlacement& placement = app_.Settings().mainPlacement;
             placement.IsSet() && placement.showCmd != kShowMaximized) {
    // The size the user left it in; a window closed minimised comes back in its normal size.
    ApplyWindowPlacement(*frame_, placement);
    frame_->showNormal();
  } else {
    // Where no window manager maximises windows, the window still covers the screen.
    if (const QScreen* screen = frame_->screen()) frame_->setGeometry(screen->availableGeometry());
    frame_->showMaximized();
  }
  ActivateSavedWindow();
}

void QtTolvanShell::ActivateMainWindow(bool insist) {
  if (!frame_) return;
  // A program started for automation never showed its window: it comes up as the user left
  // it, not at whatever size a window gets that was never placed.
  if (!mainFrameShown_) ShowMainFrame(MainWindowShow::Maximized);
  CMainFrame* frame = frame_.get();
  auto raise = [frame] {
    if (frame->isMinimized()) frame->showNormal();
    frame->show();
    frame->raise();
    frame->activateWindow();
    // A question open meanwhile stays in front of the window, where it can be answered.
    if (QWidget* question = QApplication::activeModalWidget(); question != nullptr && question != frame) {
      question->raise();
      question->activateWindow();
    }
  };
  raise();
  if (!insist) return;
  for (int i = 1; i < kInsistentRaises; ++i) QTimer::singleShot(i * kRaisePauseMs, frame, raise);
}

void QtTolvanShell::CloseAllDocuments() {
  for (const std::unique_ptr<CDocTemplate>& t : templates_) t->CloseAllDocuments();
}

}  // namespace tolvan
