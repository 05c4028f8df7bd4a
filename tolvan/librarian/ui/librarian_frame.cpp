/*
 * Builds the librarian window, a toolbar over a splitter with the entry lists on one side and the
 * spectrum plots and text on the other, and wires them through callbacks. A picked entry goes to
 * SelectItem, which reads its spectrum into current_ and shows it in the panes. Commands from the
 * toolbar and the list menu meet in OnCommand, which runs them here or passes them to the list
 * commands or the document. Changes of selection, list or tab end in UpdateToolBarStates, so the
 * buttons follow the state. Colours, tabs and splitter positions travel through SpecListLayout.
 */
#include "tolvan/librarian/ui/librarian_frame.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/librarian/librarian_document.h"
#include "tolvan/librarian/spec_list_edits.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/report_printing.h"
#include "tolvan/library_search/ui/spec_list_commands.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/library_search/ui/spect_views_tabs_wnd.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/views/ui/pane_arrangement.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/tolvan_tool_bar.h"
#include "tolvan/views/ui/view_property_sheet.h"

namespace tolvan {

namespace {

struct Button {
  unsigned id;  // 0: separator
  const char* text;
};

// The window's toolbar, in order: caption, the suite's drawing and the theme's icon of a
// standard action.
struct ToolButton {
  unsigned id;
  const char* text;
  const char* drawing;
  const char* themeIcon;
};
constexpr ToolButton kButtons[] = {
    {librarian::kOpen, "Open", "document-open", "document-open"},
    {librarian::kExportFromLibraries, "Export from libraries", "export-from-libraries", ""},
    {librarian::kExportSelected, "Export Selected", "export-selected", ""},
    {0, nullptr, "", ""},
    {librarian::kNewSpectrum, "New spectrum", "new-spectrum", ""},
    {librarian::kEditSpectrum, "Edit spectrum", "edit-spectrum", ""},
    {0, nullptr, "", ""},
    {librarian::kDeleteFromLibrary, "Delete from library", "delete-from-library", ""},
    {librarian::kAddToLibrary, "Add to library", "add-to-library", ""},
    {librarian::kMoveToLibrary, "Move to library", "move-to-library", ""},
    {0, nullptr, "", ""},
    {librarian::kDeleteLibrary, "Delete library", "delete-library", ""},
    {librarian::kCreateLibrary, "Create library", "create-library", ""},
};

// The Librarian's own entries of the list views' context menu, after the shared ones.
constexpr Button kOwnListMenu[] = {
    {librarian::kLibrarySearch, "Library Search"},
    {librarian::kStructureSimilaritySearch, "Structure Similarity Search"},
    {0, nullptr},
    {librarian::kEditSpectrum, "Edit spectrum"},
    {librarian::kNewSpectrum, "New spectrum"},
    {librarian::kDeleteFromLibrary, "Delete from library"},
    {librarian::kAddToLibrary, "Add to library"},
    {librarian::kMoveToLibrary, "Move to library"},
};

}  // namespace

// Callbacks are set before anything is selected, and listCommands_ is made before the first tab
// change or selection: both end in UpdateToolBarStates, which asks listCommands_ through
// IsCommandEnabled.
LibrarianFrame::LibrarianFrame(SearchContext& context, SpecListModel& list, SpecListEditor& editor,
                               LibrarianDocument& document, SpecListLayout& layout, QWidget* parent)
    : QWidget(parent), context_(context), list_(list), editor_(editor), document_(document), layout_(layout) {
  setWindowTitle(QStringLiteral("Librarian"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  CreateToolBar();
  box->addWidget(toolBar_);

  mainSplitter_ = new CResizedSplitter(Qt::Horizontal, this);
  listTabs_ = new CSpecListTabsWnd(list_, context_);
  spectrumTabs_ = new CSpectViewsTabsWnd;
  plotText_ = spectrumTabs_->PlotText();
  plotAlone_ = spectrumTabs_->Plot();
  // Spectra dropped on either plot join the list, as on the list itself.
  for (CSpectPlotView* plot : spectrumTabs_->Plots()) {
    plot->pasteSpectra = [this](const std::vector<SpectrumLocator>& locators) { Paste(locators); };
    plot->showProperties = [this, plot] { EditProperties(plot); };
    // The lambda reads the member when asked, so a printer provider set after construction is used
    // as well.
    plot->printers = [this] { return printers; };
  }
  plotText_->Text()->printers = [this] { return printers; };
  // A structure attached in either plot belongs to the current spectrum, which both show.
  spectrumTabs_->spectrumAttached = [this](const SpectrumRef& spectrum) { current_ = spectrum; };
  mainSplitter_->addWidget(listTabs_);
  mainSplitter_->addWidget(spectrumTabs_);
  box->addWidget(mainSplitter_, 1);

  // Each view speaks for the entries only while its tab is the active one.
  listTabs_->Names()->selectItem = [this](int row) {
    if (!listTabs_->GridActive()) SelectItem(row);
  };
  // Which commands apply follows the selected entries, not only the focused one.
  listTabs_->Names()->selectionChanged = [this] { UpdateToolBarStates(); };
  listTabs_->eraseEntries = [this](std::vector<int>& entries) {
    editor_.RemoveFromSpecList(entries);
    UpdateToolBarStates();
  };
  listTabs_->Structs()->SetSelectItem([this](int cell) {
    if (listTabs_->GridActive()) SelectItem(cell);
  });
  for (QWidget* view : {static_cast<QWidget*>(listTabs_->Names()), static_cast<QWidget*>(listTabs_->Structs())}) {
    SpectrumDragDrop::Install(
        view,
        [this] {
          std::vector<SpectrumLocator> locators;
          for (const int index : Selection()) locators.push_back(list_.GetLocator(index));
          return locators;
        },
        [this](const std::vector<SpectrumLocator>& locators) { Paste(locators); });
  }
  listCommands_ = new SpecListCommands(*listTabs_, list_, this);
  listCommands_->paste = [this](const std::vector<SpectrumLocator>& locators) { Paste(locators); };
  // Without a current entry current_ holds the empty spectrum, so the index decides and the
  // commands get null instead.
  listCommands_->currentSpectrum = [this]() -> const Spectrum* { return currentIndex_ >= 0 ? &current_.get() : nullptr; };
  listCommands_->printers = [this] { return printers; };
  listCommands_->extendMenu = [this](QMenu& menu) { FillOwnListMenu(menu); };
  listCommands_->ran = [this] { UpdateToolBarStates(); };
  listCommands_->Attach();
  // A hidden view's picks were ignored, so on a switch the panes are brought back in line with the
  // selection, or emptied by -1 if there is none.
  connect(listTabs_->Tabs(), &QTabWidget::currentChanged, this, [this] {
    const std::vector<int> selected = Selection();
    SelectItem(selected.empty() ? -1 : selected.front());
    UpdateToolBarStates();
  });

  document_.selection = [this] { return Selection(); };
  // Works on the copy EditProperties hands in, so Cancel has nothing to undo; only an accepted
  // sheet returns true.
  runPropertySheet = [this](SpecListLayout& copy, int page) {
    CViewPropertySheet sheet(QString{});
    InitForSpecList(sheet, copy, context_.riDatabaseOpen);
    sheet.ShowPage(page);
    return sheet.exec() == QDialog::Accepted;
  };
  ApplyPaneProperties();
  // Start tabs for a layout with nothing stored, since ApplyLayout then returns before it selects
  // its own.
  listTabs_->SelectTab(0);
  spectrumTabs_->SelectTab(0);
  ApplyLayout(layout_);
  SelectFirstEntry();
}

LibrarianFrame::~LibrarianFrame() {
  // The callback captures this frame, and the document is not the frame's own: left in place it
  // could call into a destroyed window.
  document_.selection = nullptr;
  listTabs_->Names()->selectionChanged = nullptr;  // the views outlive the toolbar's actions
}

void LibrarianFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // openFile is not set by the constructor, so the Open button takes its state from what has been
  // assigned by the time the window shows.
  UpdateToolBarStates();
}

void LibrarianFrame::FillOwnListMenu(QMenu& menu) {
  for (const Button& item : kOwnListMenu) {
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    const unsigned id = item.id;
    QAction* action = menu.addAction(QString::fromLatin1(item.text), this, [this, id] { OnCommand(id); });
    action->setData(id);
    action->setEnabled(IsCommandEnabled(id).value_or(false));
  }
}

void LibrarianFrame::CreateToolBar() {
  toolBar_ = new CTolvanToolBar(this);
  for (const ToolButton& button : kButtons) {
    if (button.id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    QAction* action = toolBar_->AddButton(QString::fromLatin1(button.text), button.drawing, button.themeIcon);
    action->setData(button.id);
    const unsigned id = button.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    toolActions_.emplace_back(id, action);
  }
}

// Null for a command without a button, such as kPrintReport.
QAction* LibrarianFrame::ToolAction(unsigned id) const {
  for (const auto& [actionId, action] : toolActions_) {
    if (actionId == id) return action;
  }
  return nullptr;
}

void LibrarianFrame::UpdateToolBarStates() {
  for (const auto& [id, action] : toolActions_) action->setEnabled(IsCommandEnabled(id).value_or(false));
}

// ---- commands

std::optional<bool> LibrarianFrame::IsCommandEnabled(unsigned id) const {
  // Three places are asked in turn: this frame, the list commands, the document. The first that
  // knows the id decides, even with false, and nullopt at the end means that none does.
  switch (id) {
    case librarian::kOpen: return static_cast<bool>(openFile);
    case librarian::kChangeLayout:
    case librarian::kDefaultLayout:
    case librarian::kProperties: return true;
    case librarian::kPrintReport: return !list_.empty();
    default: break;
  }
  if (const std::optional<bool> enabled = listCommands_->IsCommandEnabled(id)) return enabled;
  return document_.IsCommandEnabled(id);
}

bool LibrarianFrame::OnCommand(unsigned id) {
  // An empty optional also differs from true, so unknown and disabled commands are both turned
  // down before openFile or a handler is called.
  if (IsCommandEnabled(id) != true) return false;
  switch (id) {
    case librarian::kOpen: openFile(); break;
    case librarian::kChangeLayout: ChangeLayout(); break;
    case librarian::kDefaultLayout: DefaultLayout(); break;
    case librarian::kProperties: EditProperties(); break;
    case librarian::kPrintReport: PrintReport(); break;
    default:
      // Asks in the same order as IsCommandEnabled, so the command runs where its enabled state
      // came from.
      if (listCommands_->IsCommandEnabled(id).has_value()) {
        listCommands_->OnCommand(id);
      } else {
        document_.OnCommand(id);
      }
      break;
  }
  UpdateToolBarStates();
  return true;
}

// Prints the whole list in its order, whatever is selected.
void LibrarianFrame::PrintReport() {
  std::vector<std::string> names;
  std::vector<SpectrumLocator> locators;
  for (int i = 0; i < list_.size(); ++i) {
    names.push_back(list_.entry(i).name);
    locators.push_back(list_.GetLocator(i));
  }
  SystemPrinterProvider system(this);
  ReportSettings& report = reportSettings != nullptr ? *reportSettings : ownReportSettings_;
  PrintSpectraReport(this, context_, names, locators, report,
                     PaneReportSettings(report, layout_.plot, layout_.text, std::string()),
                     printers != nullptr ? *printers : system);
}

void LibrarianFrame::Paste(const std::vector<SpectrumLocator>& locators) {
  editor_.AddToSpecList(locators, true);
  UpdateToolBarStates();
}

// ---- the list

std::vector<int> LibrarianFrame::Selection() const {
  // With no entries the views are not asked, so a leftover row cannot reach GetLocator.
  if (list_.empty()) return {};
  return listTabs_->SelectedEntries();
}

void LibrarianFrame::ReloadRows() {
  listTabs_->ReloadLists();
  // Entries before the one shown may have left: the panes show the entry now selected.
  const std::vector<int> selected = listTabs_->SelectedEntries();
  // Called even for an unchanged index, because it may now mean another entry: once entry 2 is
  // removed, the former entry 3 has index 2.
  SelectItem(selected.empty() ? -1 : selected.front());
  UpdateToolBarStates();
}

void LibrarianFrame::SelectFirstEntry() {
  listTabs_->SelectFirstEntry();
  SelectItem(list_.empty() ? -1 : 0);
  UpdateToolBarStates();
}

void LibrarianFrame::SelectItem(int index) {
  currentIndex_ = index;
  // Set first, so an index of -1 or past the end shows the empty spectrum instead of the previous
  // one.
  current_ = GetEmptySpectrum();
  if (index >= 0 && index < list_.size()) ReadSpectrum(context_, list_.GetLocator(index), current_, {.synonyms = true, .structure = true});
  spectrumTabs_->ShowSpectrum(current_, &context_.libraries);
  UpdateToolBarStates();
}

// ---- arrangements and layout

int LibrarianFrame::CurrentArrangement() const { return ReadListsPaneArrangement(*mainSplitter_, listTabs_); }

void LibrarianFrame::ArrangePanes(int arrangement) { SetListsPaneArrangement(*mainSplitter_, listTabs_, arrangement); }

void LibrarianFrame::SetDefaultPanes() {
  // The list takes a third, wherever it lies; plot above text, half each.
  const double list = 1.0 / 3;
  // The splitter's order depends on the arrangement, so the list's third goes first, {1/3, 2/3},
  // or last, {2/3, 1/3}.
  if (mainSplitter_->widget(0) == listTabs_) {
    SetFractionsAlong(*mainSplitter_, {list, 1 - list});
  } else {
    SetFractionsAlong(*mainSplitter_, {1 - list, list});
  }
  plotText_->SetPlotTextOrder(0);
  plotText_->SetPlotTextLayout(0.5, false);
}

void LibrarianFrame::ChangeLayout() {
  setUpdatesEnabled(false);
  // Cycles through 1, 2, 3 and back: 3 % 3 + 1 = 1. Painting is off meanwhile, so no half-moved
  // state is seen.
  ArrangePanes(CurrentArrangement() % 3 + 1);
  setUpdatesEnabled(true);
  update();
}

void LibrarianFrame::DefaultLayout() {
  setUpdatesEnabled(false);
  ArrangePanes(1);
  SetDefaultPanes();
  layout_.hits.ResetColors();
  layout_.plot.ResetColors();
  layout_.text.ResetColors();
  // The reset colours sit only in layout_ until this hands them to the views.
  ApplyPaneProperties();
  setUpdatesEnabled(true);
  update();
}

void LibrarianFrame::ApplyPaneProperties() {
  spectrumTabs_->ApplyProperties(layout_.plot, layout_.text);
  listTabs_->Structs()->ApplyViewProp(layout_.hits);
  // The names list takes just this one value from the hit properties; the structure grid gets the
  // whole set.
  listTabs_->Names()->SetShortLibraryNames(layout_.hits.shortLibraryNames);
}

int LibrarianFrame::PropertyPageOf(const QWidget* view) const {
  // The focus may lie on a child inside a pane, so ancestors count as a match; a null view matches
  // none.
  const auto within = [view](const QWidget* pane) { return view != nullptr && (view == pane || pane->isAncestorOf(view)); };
  if (within(plotText_->Text())) return 2;
  if (spectrumTabs_->InPlots(view)) return 1;
  return 0;
}

void LibrarianFrame::EditProperties(const QWidget* pane) {
  SpecListLayout copy = layout_;
  // A plot passes itself; kProperties passes nothing, and the focused widget chooses the page.
  // Cancel, or an empty sheet function, leaves layout_ as it was.
  if (!runPropertySheet || !runPropertySheet(copy, PropertyPageOf(pane != nullptr ? pane : focusWidget()))) return;
  layout_ = copy;
  ApplyPaneProperties();
}

// Writes the present state into the caller's layout but not its placement; as ApplyLayout takes a
// zero placement.length for nothing stored, the caller must fill it for the rest to be used again.
void LibrarianFrame::StoreLayout(SpecListLayout& layout) const {
  layout.arrangement = CurrentArrangement();
  layout.splitter = FirstTwoFractionsAlong(*mainSplitter_).first;
  layout.listTab = std::max(listTabs_->CurrentTab(), 0);
  layout.spectrumTab = std::max(spectrumTabs_->CurrentTab(), 0);
  plotText_->GetPlotTextLayout(&layout.plotSplitterVertical, &layout.plotSplitter);
  listTabs_->Names()->ReadColumnLayout();
  layout.columns = listTabs_->Names()->Columns().widthById;
  layout.columnOrder = listTabs_->Names()->Columns().columnOrder;
}

void LibrarianFrame::ApplyLayout(const SpecListLayout& layout) {
  // A zero length means no stored layout; the default panes apply and the tabs stay as they are.
  if (layout.placement.length == 0) {
    ArrangePanes(1);
    SetDefaultPanes();
    return;
  }
  listTabs_->SelectTab(layout.listTab);
  spectrumTabs_->SelectTab(layout.spectrumTab);
  // Stored values may be out of range: 0 becomes 1 and 7 becomes 3.
  ArrangePanes(std::clamp(layout.arrangement, 1, 3));
  // Kept between 5 and 95 per cent so that neither side vanishes: a stored 0 gives 0.05 and 0.95.
  // It is the share of whichever pane lies first, as StoreLayout saved it, so the arrangement has
  // to be in place before it is applied.
  const double first = std::clamp(layout.splitter, 0.05, 0.95);
  SetFractionsAlong(*mainSplitter_, {first, 1 - first});
  plotText_->SetPlotTextLayout(layout.plotSplitter, layout.plotSplitterVertical);
  listTabs_->Names()->SetColumnLayout(layout.columns, layout.columnOrder);
  listTabs_->Names()->ApplyColumnOrder();
}

}  // namespace tolvan
