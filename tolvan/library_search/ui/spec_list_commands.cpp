/*
 * Offers one set of entry commands through a context menu and the clipboard keys of both list
 * views. Menu choices and keys both end in OnCommand, which asks IsCommandEnabled first and then
 * works on the tabs' selection, the transfer list, the view shown or the window's hooks. The hooks
 * are looked up at each call, so a window may set them after construction. Attach must be called
 * before either view reacts.
 */
#include "tolvan/library_search/ui/spec_list_commands.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <utility>

#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/printing/ui/qt_print_device.h"

namespace tolvan {

SpecListCommands::SpecListCommands(CSpecListTabsWnd& tabs, SpecListModel& list, QObject* parent)
    : QObject(parent), tabs_(tabs), list_(list) {}

// Meant to be called once: connections to a lambda are not merged, so a second call would open the
// menu twice for one request.
void SpecListCommands::Attach() {
  for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(tabs_.Names()),
                                    static_cast<QAbstractScrollArea*>(tabs_.Structs())}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in viewport coordinates, so the viewport, not the
    // view, maps it to the screen.
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { ShowMenu(view, view->viewport()->mapToGlobal(at)); });
    // Qt asks the filter installed last first, so this one sees a key before the filter the tabs
    // installed in their constructor; a plain Delete is not matched here and goes on to that one.
    view->installEventFilter(this);
  }
}

bool SpecListCommands::eventFilter(QObject* watched, QEvent* event) {
  using namespace speclist;
  // The clipboard keys act on the entries, not on the text of the focused cell.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    for (const auto& [sequence, id] : {std::pair{QKeySequence::Cut, kCut}, std::pair{QKeySequence::Copy, kCopy},
                                       std::pair{QKeySequence::Paste, kPaste}}) {
      // A matching key is consumed even when the command is off, so the view never handles it as
      // its own copy or paste.
      if (key->matches(sequence)) {
        OnCommand(id);
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

bool SpecListCommands::IsSpectrumCommand(unsigned id) const {
  using namespace speclist;
  // The number of send-to programs goes along because their ids are numbered upward from
  // kFirstSendTo.
  return id == kInterpreter || IsStructureCommand(id, spectrum.sendToPrograms.size());
}

// Three answers are possible: nullopt for an id of some other command set, false for a known
// command that cannot run now, true for one that can. A command that needs a hook is off while the
// hook is unset.
std::optional<bool> SpecListCommands::IsCommandEnabled(unsigned id) const {
  using namespace speclist;
  switch (id) {
    case kCut:
    case kErase: return static_cast<bool>(tabs_.eraseEntries) && tabs_.HasSelectedEntries();
    case kCopy: return tabs_.HasSelectedEntries();
    case kPaste: return static_cast<bool>(paste) && !SpectrumTransferList(kCommandTransferList).empty();
    case kCompareList: return static_cast<bool>(sendToCompareList) && tabs_.HasSelectedEntries();
    case kExportSelected: return static_cast<bool>(exportSpectra) && tabs_.HasSelectedEntries();
    case kPrint:
    case kPrintPreview: return !list_.empty();
    default: break;
  }
  if (!IsSpectrumCommand(id)) return std::nullopt;
  const Spectrum* current = currentSpectrum ? currentSpectrum() : nullptr;
  return spectrum.enabled && spectrum.enabled(id, current).value_or(false);
}

bool SpecListCommands::OnCommand(unsigned id) {
  using namespace speclist;
  // An empty optional also differs from true, so foreign ids stop here. The cases below call their
  // hooks unguarded because this test has found them set.
  if (IsCommandEnabled(id) != true) return false;
  bool done = true;
  switch (id) {
    // Cut and Delete alike keep the entries' spectra in transfer list 0 for a later Paste.
    case kCut:
    case kErase: done = tabs_.EraseSelection(); break;
    case kCopy: SpectrumTransferList(kCommandTransferList) = tabs_.SelectedLocators(); break;
    case kPaste: paste(CopySpectrumTransferList(kCommandTransferList)); break;
    case kCompareList: sendToCompareList(tabs_.SelectedLocators()); break;
    case kExportSelected: exportSpectra(tabs_.SelectedLocators()); break;
    case kPrint: done = Print() == PrintResult::kPrinted; break;
    case kPrintPreview: PrintPreview(); break;
    default: done = spectrum.run && spectrum.run(id, currentSpectrum ? currentSpectrum() : nullptr); break;
  }
  // Called even when `done` is false, for example after a print that was cancelled; only a
  // disabled or foreign command skips it.
  if (ran) ran();
  return done;
}

void SpecListCommands::FillMenu(QMenu& menu) {
  using namespace speclist;
  const auto add = [&](unsigned id, const QString& text) {
    // The id is captured by value because the action fires after `add` has returned. The enabled
    // state is fixed as the menu is filled, but OnCommand tests it again.
    QAction* action = menu.addAction(text, this, [this, id] { OnCommand(id); });
    action->setData(id);
    action->setEnabled(IsCommandEnabled(id).value_or(false));
  };
  add(kCut, QStringLiteral("Cu&t"));
  add(kErase, QStringLiteral("&Delete"));
  add(kCopy, QStringLiteral("&Copy"));
  add(kPaste, QStringLiteral("&Paste"));
  menu.addSeparator();
  add(kCompareList, QStringLiteral("Compare List"));
  add(kExportSelected, QStringLiteral("&Export Selected"));
  menu.addSeparator();
  add(kInterpreter, QStringLiteral("Run Brenzik"));
  add(kCopyStructure, QStringLiteral("Copy Structure to Clipboard"));
  add(kStructureEditor, QStringLiteral("Send to default drawing program"));
  for (size_t i = 0; i < spectrum.sendToPrograms.size(); ++i) {
    // The list position gives the id: the third program gets kFirstSendTo + 2.
    add(kFirstSendTo + static_cast<unsigned>(i), QString::fromStdString(spectrum.sendToPrograms[i]));
  }
  menu.addSeparator();
  add(kPrint, QStringLiteral("&Print..."));
  add(kPrintPreview, QStringLiteral("Print Pre&view"));
}

std::unique_ptr<PrintJob> SpecListCommands::ShownViewPrintJob() const {
  return tabs_.GridActive() ? tabs_.Structs()->MakePrintJob() : tabs_.Names()->MakePrintJob();
}

QWidget* SpecListCommands::ShownView() const {
  // One branch is cast because the two view classes are different pointer types and the
  // conditional needs a common one.
  return tabs_.GridActive() ? static_cast<QWidget*>(tabs_.Structs()) : tabs_.Names();
}

PrintResult SpecListCommands::Print() {
  const std::unique_ptr<PrintJob> job = ShownViewPrintJob();
  return PrintAskedFrom(*job, ShownView(), printers ? printers() : nullptr);
}

void SpecListCommands::PrintPreview() {
  const std::unique_ptr<PrintJob> job = ShownViewPrintJob();
  PreviewAskedFrom(*job, ShownView());
}

void SpecListCommands::ShowMenu(QAbstractScrollArea* view, const QPoint& at) {
  // The menu lives on the stack, which works because exec returns only after it has closed.
  QMenu menu(view);
  FillMenu(menu);
  if (extendMenu) {
    menu.addSeparator();
    extendMenu(menu);
  }
  menu.exec(at);
}

}  // namespace tolvan
