// Tolvan: one running instance per user. A later start hands its command line to the running
// one and ends. The first opens the engine connection on the library folder, shows the main
// window, and serves the automation requests of calling programs.

#include <QApplication>
#include <QTimer>

#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/single_instance.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/search_windows/context_hit_services.h"
#include "tolvan/search_windows/library_search_document.h"
#include "tolvan/shell/app_settings.h"
#include "tolvan/shell/automation_run.h"
#include "tolvan/shell/command_line.h"
#include "tolvan/shell/desktop_document_services.h"
#include "tolvan/shell/hand_over.h"
#include "tolvan/shell/main_frame.h"
#include "tolvan/shell/qt_automation_host.h"
#include "tolvan/shell/qt_message_sink.h"
#include "tolvan/shell/show_message.h"
#include "tolvan/shell/tolvan_document.h"

namespace {

// The hand-over requests of later starts, acted on by the running program.
class ProgramHandOverTarget : public HandOverTarget {
 public:
  ProgramHandOverTarget(TolvanAutomation& automation, CMainFrame& frame) : automation_(automation), frame_(frame) {}
  void ReplaceStartFlags(int32_t flags) override {
    automation_.startFlags = flags;
    if (const auto log = HitLogForStartFlags(flags)) automation_.hitLog = *log;
  }
  void LoadStructureFile(const std::string&) override {}  // structure files come with the structure commands
  void ActivateOrRunAutomation() override {
    if ((automation_.startFlags & kStartAutomation) != 0) {
      automation_.RunAutoImport();
    } else {
      frame_.showNormal();
      frame_.raise();
      frame_.activateWindow();
    }
  }
  void RunMolecularWeightRequest(int32_t molecularWeight) override { automation_.RunMwRequest(molecularWeight); }
  void ShowArchiveSpectrum(int32_t) override {}
  void ReceiveRegistryNumbers(std::vector<int32_t>) override {}

 private:
  TolvanAutomation& automation_;
  CMainFrame& frame_;
};

// Identifiers of the in-memory spectra that something still shows.
std::vector<int32_t> MemorySpectraInUse(const SpecListModel& specList, const LibrarySearchDocument& libSearch) {
  std::vector<int32_t> ids;
  for (int i = 0; i < specList.size(); ++i) {
    if (specList.GetLocator(i).InMemory()) ids.push_back(specList.GetLocator(i).id);
  }
  for (const SpectrumRef* s : {&libSearch.unknown, &libSearch.hitSpectrum, &libSearch.specListSpectrum,
                               &libSearch.hitList.query}) {
    if ((*s)->Locator.InMemory()) ids.push_back((*s)->Locator.id);
  }
  return ids;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tolvan"));
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const CommandLine line = ReadCommandLineSwitches(args);
  const bool automation = (line.startFlags & kStartAutomation) != 0 || line.molecularWeight != 0;

  // Messages of a run for a calling program go to a log: nobody may have to close a box.
  QtMessageSink boxes;
  LogMessageSink log(std::cerr);
  ScopedMessageSink installed(automation ? static_cast<MessageSink&>(log) : boxes);

  std::string error;
  const auto runtime = platform::UserRuntimeFolder(&error);
  std::optional<platform::SingleInstance> instance;
  if (runtime) {
    instance.emplace(std::string(kMainWindowClass), *runtime);
    const auto role = instance->StartOrHandOver(BuildHandOver(line), 5000, &error);
    if (role == platform::SingleInstance::StartRole::kHandedOver) return 0;
    if (role == platform::SingleInstance::StartRole::kHandOverFailed) return 1;
  }
  if (!error.empty()) std::cerr << "Tolvan: " << error << "\n";

  const std::filesystem::path workFolder = platform::ResolveWorkingFolder(platform::ProgramFolder());
  platform::Profile profile(workFolder / "tolvan.ini");
  AppSettings settings;
  settings.Load(profile);

  SearchContext context;
  InitSearchContext(context);
  std::vector<std::string> failed;
  const ConnectionResult opened =
      OpenSearchContext(context, workFolder, LibraryList(), profile, (workFolder / "Library").string(), failed);
  if (!opened.ok) {
    CloseSearchContext(context);
    return ProgramExitStatus(1);
  }

  SpecListModel specList;
  ContextHitServices hitServices(context);
  LibrarySearchDocument libSearch(context, specList, hitServices);
  libSearch.OnNewDocument(automation);

  InstallDesktopDocumentServices(CTolvanDocument::Environment());
  CMainFrame mainFrame;
  QtAutomationHost host;
  host.showMainWindow = [&mainFrame] {
    mainFrame.showNormal();
    mainFrame.raise();
  };
  TolvanAutomation tolvanAutomation(context, specList, libSearch, settings, host, log);
  tolvanAutomation.startFlags = line.startFlags;
  tolvanAutomation.hitLog = HitLogForStartFlags(line.startFlags).value_or(false);
  ProgramHandOverTarget target(tolvanAutomation, mainFrame);

  const auto idle = [&] {
    tolvanAutomation.RunAutoImport();
    DropUnusedMemorySpectra(context, MemorySpectraInUse(specList, libSearch));
  };
  QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [&](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    tolvanAutomation.activated = true;
    QTimer::singleShot(0, &app, idle);
  });
  if (instance) {
    instance->StartDelivery([&](const platform::InstanceMessage& message) {
      DispatchHandOver(message, target);
      DropUnusedMemorySpectra(context, MemorySpectraInUse(specList, libSearch));
    });
  }

  mainFrame.showMaximized();
  // The end of start-up: the requests of the command line.
  QTimer::singleShot(0, &app, [&] {
    if (line.molecularWeight != 0) tolvanAutomation.RunMwRequest(line.molecularWeight);
    if ((tolvanAutomation.startFlags & kStartAutomation) != 0) idle();
  });
  const int status = app.exec();
  CloseSearchContext(context);
  return ProgramExitStatus(status);
}
