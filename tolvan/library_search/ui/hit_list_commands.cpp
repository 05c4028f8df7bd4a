/*
 * Carries out the menu, key and drag commands of a hit list on whichever of its two views is
 * active. Rows come from that view, are cut to the hits present and become locators, which the
 * window's hooks receive; the interpreter and the structure commands get the current hit read as a
 * spectrum instead. IsCommandEnabled is the one test for both sides: FillMenu greys entries by it
 * and OnCommand asks it again before acting. Attach has to come first, since without views there
 * are no rows and nothing to print.
 */
#include "tolvan/library_search/ui/hit_list_commands.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <algorithm>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/interpreter_link.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"

namespace tolvan {

namespace {

template <class Hook>
bool IsHookSet(const Hook* hook) {
  // Two levels can be empty: the pointer, when the window offers no such hook, and the function it
  // points to, when the program has not set it yet.
  return hook != nullptr && static_cast<bool>(*hook);
}

}  // namespace

// Hits and context are held by reference and must outlive this object.
HitListCommands::HitListCommands(const CHitsCB& hits, SearchContext& context, QObject* parent)
    : QObject(parent), hits_(hits), context_(context) {}

// Both views must exist, as each is used here at once.
void HitListCommands::Attach(CHitsNamesView* names, CHitsStructsView* structs) {
  names_ = names;
  structs_ = structs;
  for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(names), static_cast<QAbstractScrollArea*>(structs)}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { ShowMenu(view, view->viewport()->mapToGlobal(at)); });
    view->installEventFilter(this);
    // The replicate glyph of the names list and box of the grid toggle on the press; the
    // drag starts only when the pointer moves on.
    SpectrumDragDrop::Install(view, [this, view] {
      // The selection is that of the active view, so a view that is not active offers an empty
      // list rather than the other one's rows.
      return ActiveView() == view ? SelectedLocators() : std::vector<SpectrumLocator>();
    }, {});
  }
}

// Null until Attach has given the views.
QAbstractScrollArea* HitListCommands::ActiveView() const {
  if (structs_ != nullptr && structs_->isVisible()) return structs_;
  return names_;
}

std::vector<int> HitListCommands::SelectedRows() const {
  std::vector<int> rows;
  if (ActiveView() == structs_ && structs_ != nullptr) {
    const ItemSelection& items = structs_->Grid().items;
    // The grid's item count and the number of hits can differ; with 12 items and 10 hits only
    // items 0 to 9 are asked.
    for (int item = 0; item < std::min(items.Count(), hits_.rows); ++item) {
      if (items.IsSelected(item)) rows.push_back(item);
    }
    return rows;
  }
  if (names_ == nullptr) return rows;
  for (int row = 0; row < hits_.rows; ++row) {
    if (names_->IsRowSelected(row)) rows.push_back(row);
  }
  return rows;
}

int HitListCommands::CurrentRow() const {
  const int row = ActiveView() == structs_ && structs_ != nullptr ? structs_->GetCurrentItem()
                  : names_ != nullptr                           ? names_->FocusedRow()
                                                                : -1;
  // A row at or past the hit count becomes -1, so callers need to test only for a negative row.
  return row >= 0 && row < hits_.rows ? row : -1;
}

std::vector<SpectrumLocator> HitListCommands::SelectedLocators() const {
  std::vector<SpectrumLocator> locators;
  for (const int row : SelectedRows()) locators.push_back(hits_.GetHitLocator(row));
  return locators;
}

// With no current row the read is skipped and false returned.
bool HitListCommands::ReadCurrentHit(SpectrumRef& spectrum) const {
  const int row = CurrentRow();
  return row >= 0 && ReadSpectrum(context_, hits_.GetHitLocator(row), spectrum, {.structure = true});
}

// Three answers: true or false for a command of this list that is on or off, and no value for an
// id that is not one of its commands.
std::optional<bool> HitListCommands::IsCommandEnabled(unsigned id) const {
  using namespace hitlist;
  const bool selected = !SelectedRows().empty();
  switch (id) {
    case kCopy: return selected;
    case kSpecList: return selected && IsHookSet(hooks.addToSpecList);
    case kCompareList: return selected && IsHookSet(hooks.sendToCompareList);
    case kExportSelected: return selected && IsHookSet(hooks.exportSpectra);
    case kInterpreter: return CurrentRow() >= 0;
    case kLibrarySearch:
    case kStructureSimilaritySearch: {
      const int type = id == kLibrarySearch ? kSearchLibrarySpectrum : kSearchStructureSimilarity;
      // A search also needs at least one library in the search order for its type.
      return selected && IsHookSet(hooks.runSearch) && !context_.libraries.SearchOrder(type).empty();
    }
    case kPrint:
    case kPrintPreview: return true;
    default: break;
  }
  // The number of send-to programs is passed along because it decides how many send-to ids count
  // as commands.
  if (!IsStructureCommand(id, hooks.spectrum.sendToPrograms.size())) return std::nullopt;
  if (!hooks.spectrum.enabled) return false;
  SpectrumRef current;
  // The hook judges the spectrum itself, so a query for a structure command reads the current hit
  // again; an unreadable hit turns the command off.
  if (!ReadCurrentHit(current)) return false;
  return hooks.spectrum.enabled(id, &*current).value_or(false);
}

bool HitListCommands::OnCommand(unsigned id) {
  using namespace hitlist;
  // An id without a value also compares unequal to true, so unknown and disabled commands both end
  // here.
  if (IsCommandEnabled(id) != true) return false;
  switch (id) {
    case kCopy: SpectrumTransferList(kCommandTransferList) = SelectedLocators(); return true;
    case kSpecList: (*hooks.addToSpecList)(SelectedLocators()); return true;
    case kCompareList: (*hooks.sendToCompareList)(SelectedLocators()); return true;
    case kExportSelected: (*hooks.exportSpectra)(SelectedLocators()); return true;
    case kLibrarySearch:
    case kStructureSimilaritySearch:
      // What Copy put aside stays there: the search takes its own list.
      (*hooks.runSearch)(SelectedLocators(), id == kLibrarySearch ? kSearchLibrarySpectrum : kSearchStructureSimilarity);
      return true;
    // False as well when the job was not printed for another reason than a failure, such as the
    // user cancelling.
    case kPrint: return Print() == PrintResult::kPrinted;
    case kPrintPreview: PrintPreview(); return true;
    default: break;
  }
  // What is left works on the single current hit rather than on the selection, and needs its data,
  // not its locator.
  SpectrumRef current;
  if (!ReadCurrentHit(current)) return false;
  if (id == kInterpreter) return SendToInterpreter(&*current) == 1;
  return hooks.spectrum.run && hooks.spectrum.run(id, &*current);
}

void HitListCommands::FillMenu(QMenu& menu) {
  using namespace hitlist;
  // The state is fixed when the entry is made; an id that yields no value is shown greyed.
  const auto add = [&](unsigned id, const QString& text) {
    QAction* action = menu.addAction(text, this, [this, id] { OnCommand(id); });
    action->setData(id);
    action->setEnabled(IsCommandEnabled(id).value_or(false));
    return action;
  };
  // The shortcut labels the entry; the key press on the views is handled by eventFilter.
  add(kCopy, QStringLiteral("&Copy"))->setShortcut(QKeySequence::Copy);
  add(kSpecList, QStringLiteral("Spec List"));
  add(kCompareList, QStringLiteral("Compare List"));
  add(kInterpreter, QStringLiteral("Brenzik"));
  add(kCopyStructure, QStringLiteral("Copy Structure to Clipboard"));
  add(kStructureEditor, QStringLiteral("Default Structure Editor"));
  for (size_t i = 0; i < hooks.spectrum.sendToPrograms.size(); ++i) {
    // Ids run on from kFirstSendTo in list order, so the third program gets kFirstSendTo + 2.
    add(kFirstSendTo + static_cast<unsigned>(i), QString::fromStdString(hooks.spectrum.sendToPrograms[i]));
  }
  add(kExportSelected, QStringLiteral("&Export Selected"));
  menu.addSeparator();
  add(kLibrarySearch, QStringLiteral("&Library Search"));
  add(kStructureSimilaritySearch, QStringLiteral("Structure Similarity Search"));
  menu.addSeparator();
  add(kPrint, QStringLiteral("&Print..."));
  add(kPrintPreview, QStringLiteral("Print Pre&view"));
}

bool HitListCommands::eventFilter(QObject* watched, QEvent* event) {
  using namespace hitlist;
  // Ctrl+C copies the selected hits, not the text of the focused cell.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    OnCommand(kCopy);
    // Swallowed even when nothing is selected and nothing was copied; otherwise the view's own
    // copy would take the cell text.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Null when there is no view, which Print reports as a failure and PrintPreview ignores.
std::unique_ptr<PrintJob> HitListCommands::ActiveViewPrintJob() const {
  QAbstractScrollArea* view = ActiveView();
  if (view == nullptr) return nullptr;
  return view == structs_ ? structs_->MakePrintJob() : names_->MakePrintJob();
}

PrintResult HitListCommands::Print() {
  const std::unique_ptr<PrintJob> job = ActiveViewPrintJob();
  if (job == nullptr) return PrintResult::kFailed;
  return PrintAskedFrom(*job, ActiveView(), printers ? printers() : nullptr);
}

void HitListCommands::PrintPreview() {
  if (const std::unique_ptr<PrintJob> job = ActiveViewPrintJob()) PreviewAskedFrom(*job, ActiveView());
}

// The menu lives on the stack, which works because exec returns only after it has closed. The
// window's own entries follow the shared ones behind a separator.
void HitListCommands::ShowMenu(QAbstractScrollArea* view, const QPoint& at) {
  QMenu menu(view);
  FillMenu(menu);
  if (extendMenu) {
    menu.addSeparator();
    extendMenu(menu);
  }
  menu.exec(at);
}

}  // namespace tolvan
