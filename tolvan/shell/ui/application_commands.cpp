#include "tolvan/shell/ui/application_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

#include "common/desktop_qt/help_requests.h"
#include "corvash/corvash_companions.h"
#include "corvash/corvash_ui.h"
#include "platform/files.h"
#include "platform/utf16.h"
#include "tolvan/base/search_type.h"
#include "tolvan/base/show_message.h"
#include "tolvan/engine_client/index_builders.h"
#include "tolvan/engine_client/interpreter_link.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/structure_services.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/options_sheet/ui/edit_search_options.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/shell/ui/main_frame.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/shell/ui/structure_builder_launch.h"
#include "tolvan/shell/ui/structure_clipboard.h"
#include "tolvan/shell/tolvan_app.h"
#include "tolvan/shell/web_queries.h"
#include "tolvan/spectrum_dialogs/ui/display_option_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/import_options_dialog.h"
#include "tolvan/spectrum_dialogs/ui/reindex_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"

namespace tolvan {

namespace {

constexpr unsigned kMessageNoIsotopeCalculator = 4025;
constexpr unsigned kMessageCannotStartBuilder = 4038;
constexpr unsigned kMessageNoWendo = 4053;

AskPermissionFn PermissionDialog(int purpose, QWidget* parent) {
  return [purpose, parent](int32_t current) -> std::optional<int32_t> {
    DlgAskPermission dialog(current, purpose, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Answer();
  };
}

void RunPrintSetup(QWidget* parent) {
  PrinterSetup& setup = ProgramPrinterSetup();
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(setup.printerName));
  if (info.isNull()) info = QPrinterInfo::defaultPrinter();
  QPrinter printer(info);
  // Without a printer only a file can be chosen: the one reports print into now.
  if (!setup.pdfFile.empty() || QPrinterInfo::availablePrinters().isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string file = setup.pdfFile.empty() ? DefaultReportFile().string() : setup.pdfFile;
    printer.setOutputFileName(QString::fromStdString(file));
  }
  printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Print Setup"));
  // Printing into a PDF file is the way to print on a machine without a printer.
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
  // The set-up only chooses; nothing prints when it closes.
  if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
  }
  if (dialog.exec() != QDialog::Accepted) return;
  const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  setup.printerName = toFile ? "" : printer.printerName().toStdString();
  setup.pdfFile = toFile ? printer.outputFileName().toStdString() : "";
  setup.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
  setup.paperName = printer.pageLayout().pageSize().name().toStdString();
}

}  // namespace

void SwitchToCallerWindow(uint32_t callerWindow) {
  // The caller's own window, as the window system knows it: brought back and to the front.
  QWindow* caller = QWindow::fromWinId(static_cast<WId>(callerWindow));
  if (caller == nullptr) return;
  if (caller->windowState() == Qt::WindowMinimized) caller->showNormal();
  caller->requestActivate();
  delete caller;
}

std::function<bool(const std::string& address)>& WebBrowser() {
  static std::function<bool(const std::string&)> browser = [](const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
  };
  return browser;
}

int ImportClipboardSpectra(const std::filesystem::path& file,
                           const std::function<int(const std::string& path)>& importAllSpectra) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText() || !importAllSpectra) return 0;
  // Written whole under a new name: a link someone put in the working folder is replaced.
  if (!platform::WriteFileAtomically(file, data->text().toStdString())) return 0;
  return importAllSpectra(file.string());
}

bool InsertClipboardStructure(SearchContext& context,
                              const std::function<void(const std::vector<SpectrumLocator>&)>& addToSpecList,
                              QWidget* parent) {
  SpectrumRef spectrum;
  if (!AttachClipboardStructure(spectrum, context, true, true, ClipboardStructureEditor(parent))) return false;
  if (addToSpecList) addToSpecList({spectrum->Locator});
  return true;
}

bool AskWebPermissionSetting(AppSettings& settings, bool onlineService, QWidget* parent) {
  int32_t& permission = onlineService ? settings.webZovPermission : settings.webPermission;
  return EditWebPermission(permission,
                           PermissionDialog(onlineService ? kPermissionOnlineService : kPermissionPubChem, parent));
}

bool OpenPubChemQuery(AppSettings& settings, bool inchiKeyQuery, const std::string& text, QWidget* parent) {
  if (!MayQueryWeb(settings.webPermission, PermissionDialog(kPermissionPubChem, parent))) return false;
  return WebBrowser() && WebBrowser()(PubChemQueryAddress(inchiKeyQuery, text));
}

void InstallApplicationCommands(CMainFrame& frame, CTolvanApp& app, const ApplicationCommandServices& services) {
  CMainFrame* main = &frame;
  auto engineOpen = [&app] { return app.GetSearchContext() != nullptr; };

  // File → Open of a window that does not open files itself: the spectra go to the Spec
  // List, which the Lib. Search window shows.
  if (services.openFile) {
    main->SetCommandHandler(command::kFileOpen, [main, open = services.openFile] {
      main->ActivateWindow(DocumentWindowKind::LibSearch);
      open(main);
    });
  }
  main->SetCommandHandler(
      command::kInsertClipboardSpectra,
      [&app, importAll = services.importAllSpectra] {
        ImportClipboardSpectra(app.WorkingFolder() / kClipboardSpectraFile, importAll);
      },
      [engineOpen, importAll = services.importAllSpectra] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return engineOpen() && importAll && data != nullptr && data->hasText();
      });
  main->SetCommandHandler(
      command::kInsertClipboardStructure,
      [&app, main, add = services.addToSpecList] {
        if (SearchContext* context = app.GetSearchContext()) InsertClipboardStructure(*context, add, main);
      },
      [engineOpen] { return engineOpen() && IsMDLClipboardAvailable() != 0; });
  main->SetCommandHandler(command::kPrintSetup, [main] { RunPrintSetup(main); });

  // The Options menu.
  for (const unsigned id : {command::kLibrarySearchOptions, command::kSetSearchConstraints}) {
    main->SetCommandHandler(
        id,
        [&app, main] {
          if (SearchContext* context = app.GetSearchContext()) EditSearchOptions(*context, kSearchLibrarySpectrum, main);
        },
        engineOpen);
  }
  main->SetCommandHandler(
      command::kMatchRings,
      [&app] {
        SearchContext* context = app.GetSearchContext();
        if (context == nullptr) return;
        SearchOptions options = context->settings.searchOptions;
        options.matchRings = !options.matchRings;
        context->settings.searchOptions = options;
      },
      engineOpen);
  main->SetCommandCheck(command::kMatchRings, [&app] {
    const SearchContext* context = app.GetSearchContext();
    return context != nullptr && context->settings.searchOptions.matchRings;
  });
  // The import options dialog stores an accepted change itself.
  main->SetCommandHandler(command::kImportOptions, [&app, main] {
    CDlgSpecImportOptions dialog(app.Settings().importSpectra, main);
    dialog.exec();
  });
  // The windows show the new comment fields at once.
  main->SetCommandHandler(
      command::kCommentFields,
      [&app, main] {
        SearchContext* context = app.GetSearchContext();
        if (context == nullptr || !EditCommentFields(main, context->settings.peptide)) return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (QWidget* widget : QApplication::allWidgets()) {
          // A text pane writes its text again: the comment fields are lines of it.
          if (auto* text = dynamic_cast<CSpectTextView*>(widget)) text->Refill();
          widget->update();
        }
        QApplication::restoreOverrideCursor();
      },
      engineOpen);
  main->SetCommandHandler(command::kPubChemOptions, [&app, main] { AskWebPermissionSetting(app.Settings(), false, main); });
  main->SetCommandHandler(
      command::kZovOptions, [&app, main] { AskWebPermissionSetting(app.Settings(), true, main); },
      [&app] { return app.OnlineService(); });

  // The Tools menu: the companion programs. Brenzik comes up without a spectrum; the
  // windows hand it theirs.
  main->SetCommandHandler(command::kInterpreter, [] { SendToInterpreter(nullptr); });
  main->SetCommandHandler(command::kWendo, [] {
    if (RunUpWendo(0) == 0) ShowMessage(kMessageNoWendo);
  });
  // An open calculator or the stand-alone one installed with the program; else Brenzik's own.
  main->SetCommandHandler(command::kIsotopeCalculator, [&app, shown = services.shownFormula] {
    const std::filesystem::path folders[] = {app.WorkingFolder(), app.ProgramFolder()};
    for (const std::filesystem::path& folder : folders) {
      const std::u16string wide = platform::Utf8ToUtf16(folder.string());
      if (RunUpIsotopCalculator(wide.c_str()) != 0) return;
    }
    // Brenzik's calculator opens on the compound on show.
    const std::u16string formula = platform::Utf8ToUtf16(shown ? shown() : std::string());
    std::u16string problem(512, u'\0');
    if (RunUpBrenzikIsotopeCalculator(formula.c_str(), problem.data(), static_cast<int32_t>(problem.size())) != 0) return;
    problem.resize(std::char_traits<char16_t>::length(problem.c_str()));
    ShowMessage(kMessageNoIsotopeCalculator, "There is no program \"quistor\" in " + folders[0].string() + " or " +
                                                 folders[1].string() + ", and Brenzik's Isotope Calculator cannot start: " +
                                                 platform::Utf16ToUtf8(problem) + ".");
  });
  main->SetCommandHandler(
      command::kSwitchToCaller,
      [caller = services.callerWindow] {
        if (caller) SwitchToCallerWindow(caller());
      },
      [&app, caller = services.callerWindow] {
        // The instrument flag without the automation flag: a program handed a spectrum over and waits.
        return (app.StartFlags() & (kStartInstrument | kStartAutomation)) == kStartInstrument && caller &&
               caller() != 0;
      });

  // The libraries: the structure databases' builder, the index builds, the rescan.
  main->SetCommandHandler(
      command::kRebuildStructureDatabases,
      [&app, main] {
        const SearchContext* context = app.GetSearchContext();
        if (context == nullptr) return;
        const BuilderStart start = StructureDatabaseBuilderStart(app.ProgramFolder(), context->settings.libraryFolder);
        if (!RunStructureDatabaseBuilder(*main, start)) ShowMessage(kMessageCannotStartBuilder);
      },
      engineOpen);
  const std::pair<unsigned, LibraryIndexKind> builds[] = {
      {command::kReindexExactMass, LibraryIndexKind::kExactMass},
      {command::kReindexAccurateMz, LibraryIndexKind::kAccurateMz},
      {command::kReindexHybrid, LibraryIndexKind::kHybrid},
      {command::kReindexInChIKey, LibraryIndexKind::kInChIKey},
      {command::kReindexRi, LibraryIndexKind::kRi},
  };
  for (const auto& [id, kind] : builds) {
    main->SetCommandHandler(
        id,
        [&app, main, kind] {
          if (SearchContext* context = app.GetSearchContext()) RunReindexDialog(*context, kind, main);
        },
        engineOpen);
  }
  main->SetCommandHandler(
      command::kUpdateLibraryList,
      [&app, main] {
        if (SearchContext* context = app.GetSearchContext()) RescanLibraries(*context);
      },
      engineOpen);

  // The text panes' InChIKey links.
  PubChemQueryOpener() = [&app, main](bool inchiKeyQuery, const std::string& key) {
    OpenPubChemQuery(app.Settings(), inchiKeyQuery, key, main);
  };

  // Help Topics: the contents of the program's help; without the help it says where it looked.
  main->SetCommandHandler(command::kHelpFinder, [] { desktop::RequestHelpContents(); });
}

}  // namespace tolvan
