/*
 * Builds the search window's widgets around an OtherSearchDocument and keeps the two in step.
 * Commands from the toolbar, the mode box and the hit lists' menu meet in OnCommand, which acts on
 * the document; the OtherSearchViews overrides refill the history box, the lists and the spectrum
 * pane from the document's state. A row chosen in either list passes through HitSelected to the
 * document's SelectItem. The document and the layout are held by reference, so both must outlive
 * the window, and changes made here reach their owners at once.
 */
#include "tolvan/other_search/ui/other_search_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/library_search/ui/hit_list_commands.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/report_printing.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/library_search/ui/spect_views_tabs_wnd.h"
#include "tolvan/other_search/ui/identifier_search_dialog.h"
#include "tolvan/other_search/ui/list_spectrum_panes.h"
#include "tolvan/search_windows/hit_libraries.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/options_sheet/ui/search_summary_sheet.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/view_property_sheet.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/views/ui/tolvan_tool_bar.h"

namespace tolvan {

using namespace othersearch;

namespace {

// The searches whose hit lists keep settings worth showing: formula, MW, Any Peaks,
// sequential and exact mass.
bool HasSearchOptionsSummary(int32_t searchType) {
  return searchType == kSearchFormula || searchType == kSearchNominalMw || searchType == kSearchAnyPeaks ||
         searchType == kSearchSequential || searchType == kSearchExactMass;
}

}  // namespace

OtherSearchFrame::OtherSearchFrame(OtherSearchDocument& document, OtherSearchLayout& layout,
                                   OtherSearchDialogs* dialogs, QWidget* parent)
    : QWidget(parent), document_(document), layout_(layout), dialogs_(dialogs) {
  // The rest of the class uses only dialogs_. ownDialogs_ keeps the object alive in the case where
  // the caller passed none; a caller's own dialogs are not owned and must live as long as the
  // window.
  if (dialogs_ == nullptr) {
    auto qt = std::make_unique<QtOtherSearchDialogs>(this);
    qt->SetContext(&document_.context);
    dialogs_ = qt.get();
    ownDialogs_ = std::move(qt);
  }
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  CreateToolBar();
  box->addWidget(toolBar_);
  CreatePanes();
  box->addWidget(splitter_, 1);
  runPropertySheet = [this](OtherSearchLayout& copy, int page) {
    CViewPropertySheet sheet(QString{});
    InitForOtherSearch(sheet, copy, document_.context.riDatabaseOpen);
    sheet.ShowPage(page);
    return sheet.exec() == QDialog::Accepted;
  };
  showSearchSummary = [this](const SearchSummaryInput& input) {
    CSpectSrchShowPropertySheet sheet(input, LibrarySearchSetupOf(document_.context).exactMassRange, this);
    sheet.exec();
  };
  // The saved colours, tabs and shares are applied once both panes exist. ApplyLayout comes after
  // the SelectTab calls, so a saved tab wins over the first one, and a layout never saved leaves
  // the first tabs showing.
  ApplyPaneProperties();
  listsPane_->SelectTab(0);
  spectrumPane_->SelectTab(0);
  ApplyLayout(layout_);

  // The document gets its pointer to this window only now, when every widget that the overrides
  // touch has been created. The saved mode and replicates setting go into the document before the
  // boxes, the buttons and the lists are filled from it.
  document_.views = this;
  document_.searchMode = layout_.searchMode;
  document_.replicates = layout_.replicates;
  FillHistoryBox(document_.history.entries());
  SelectSearchModeInCombo(document_.searchMode);
  RefreshHitLists();
  if (document_.hitList.rows > 0) SelectHitRow(0);
}

// The constructor left a pointer to this window in document_.views, so the document is told before
// the window goes away.
OtherSearchFrame::~OtherSearchFrame() { document_.DetachViews(); }

void OtherSearchFrame::CreateToolBar() {
  toolBar_ = new CTolvanToolBar(this);
  struct Button {
    unsigned id;
    const char* text;
    const char* drawing;
    const char* themeIcon;
  };
  const Button buttons[] = {{kSearch, "Search", "find", "edit-find"},
                            {kModeBox, "Mode", "", ""},
                            {0, nullptr, "", ""},
                            {kHistoryBox, "History", "", ""},
                            {kClearHistory, "Clear History", "clear-history", ""},
                            {0, nullptr, "", ""},
                            {kReplicates, "Replicates", "replicates", ""}};
  // A box's position is the number of actions before its own button is added. With one action for
  // Search the mode box gets 1; its button and the separator follow, so the history box gets 3.
  int modeIndex = 0, historyIndex = 0;
  for (const auto& [id, text, drawing, themeIcon] : buttons) {
    if (id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    if (id == kModeBox) modeIndex = static_cast<int>(toolBar_->actions().size());
    if (id == kHistoryBox) historyIndex = static_cast<int>(toolBar_->actions().size());
    QAction* action = toolBar_->AddButton(QString::fromLatin1(text), drawing, themeIcon);
    action->setData(id);
    if (id == kReplicates) action->setCheckable(true);
    const unsigned command = id;
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    // The actions of the two boxes stay out of toolActions_, so UpdateToolBarStates neither
    // enables nor disables them.
    if (id != kModeBox && id != kHistoryBox) toolActions_.emplace_back(id, action);
  }
  modeBox_ = new QComboBox;
  modeBox_->setObjectName("modeBox");
  for (const OtherSearchMode& m : kOtherSearchModes) modeBox_->addItem(QString::fromLatin1(m.text), m.mode);
  modeBox_->setCurrentIndex(-1);  // a mode the box does not list leaves it without a choice
  toolBar_->AddComboBox(static_cast<int>(kModeBox), modeBox_, modeIndex, 150);
  historyBox_ = new QComboBox;
  historyBox_->setObjectName("historyBox");
  toolBar_->AddComboBox(static_cast<int>(kHistoryBox), historyBox_, historyIndex, 250);
  // A mode chosen in the box starts its search at once.
  connect(modeBox_, &QComboBox::activated, this, [this](int index) {
    // QComboBox emits activated for a user's choice only, also when the same item is chosen again.
    // SelectSearchModeInCombo can therefore change the box without starting a search, and picking
    // the current mode once more repeats it.
    document_.searchMode = index >= 0 ? modeBox_->itemData(index).toInt() : 0;
    layout_.searchMode = document_.searchMode;
    OnCommand(kSearch);
  });
  connect(historyBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Unlike activated, currentIndexChanged is also emitted when code clears, fills or sets the
    // box. Without this test FillHistoryBox would make the document load an entry while the box is
    // still being filled.
    if (fillingBoxes_) return;
    document_.SelectHistoryEntry(index, false);
    if (document_.hitList.rows > 0) SelectHitRow(0);
  });
}

// Both hit views are built on the one document_.hitList, so a change to it concerns both of them.
// The callbacks read `printers` and the comment field settings when they are called, which lets
// the program set or change these after the window has been made.
void OtherSearchFrame::CreatePanes() {
  HitListServices& services = document_.services;
  splitter_ = new CResizedSplitter(Qt::Horizontal, this);
  listsPane_ = new CTabbedWnd;
  hitNames_ = new CHitsNamesView(document_.hitList, services);
  hitStructs_ = new CHitsStructsView(document_.hitList, services);
  listsPane_->AddTabWindow(hitNames_, QStringLiteral("Names"));
  listsPane_->AddTabWindow(hitStructs_, QStringLiteral("Structures"));
  listsPane_->SetCaption(QStringLiteral("Hit List"));
  spectrumPane_ = new CSpectViewsTabsWnd;
  plotText_ = spectrumPane_->PlotText();
  for (CSpectPlotView* plot : spectrumPane_->Plots()) {
    // The plot passes itself, so its own page opens whichever pane has the focus.
    plot->showProperties = [this, plot] { EditProperties(plot); };
    plot->printers = [this] { return printers; };
  }
  plotText_->Text()->printers = [this] { return printers; };
  // A structure attached in a plot belongs to the shown hit from then on, so a redraw of the
  // pane keeps it.
  spectrumPane_->spectrumAttached = [this](const SpectrumRef& spectrum) { document_.current = spectrum; };
  plotText_->Text()->commentFields = [this] {
    return SplitCommentFields(document_.context.settings.peptide.commentFields);
  };
  splitter_->addWidget(listsPane_);
  splitter_->addWidget(spectrumPane_);
  hitNames_->selectItem = [this](int row) { HitSelected(row); };
  hitStructs_->SetSelectItem([this](int row) { HitSelected(row); });
  hitNames_->toggleReplicates = [this](int row) { ToggleReplicates(row); };
  hitStructs_->toggleReplicates = hitNames_->toggleReplicates;
  // Sorting in the names list changes the order of the shared hit list; the structures list has to
  // be reloaded, or its rows would stand for other hits than the names beside them.
  hitNames_->hitsSorted = [this] { hitStructs_->ReloadList(); };
  // The hit lists' context menu: the commands of every hit list, then this window's.
  hitCommands_ = new HitListCommands(document_.hitList, document_.context, this);
  // The hooks get the addresses of this window's std::function members, not their present values,
  // which are still empty here. A function assigned later is found through the pointer.
  HitListCommandHooks& hooks = hitCommands_->hooks;
  hooks.addToSpecList = &addToSpecList;
  hooks.sendToCompareList = &sendToCompareList;
  hooks.runSearch = &runSearch;
  hooks.exportSpectra = &exportSpectra;
  hitCommands_->printers = [this] { return printers; };
  hitCommands_->extendMenu = [this](QMenu& menu) {
    const std::pair<unsigned, const char*> own[] = {{kShowSearchOptions, "View Hit List Search Options"},
                                                    {kSaveComment, "Save comment"},
                                                    {kProperties, "Properties"}};
    for (const auto& [id, text] : own) {
      const unsigned command = id;
      QAction* action = menu.addAction(QString::fromLatin1(text), this, [this, command] { OnCommand(command); });
      action->setData(id);
      // An id that IsCommandEnabled does not know would show as disabled here, whereas the toolbar
      // leaves such a button enabled.
      action->setEnabled(IsCommandEnabled(id).value_or(false));
      if (id == kSaveComment) action->setShortcut(Qt::Key_F10);
    }
  };
  hitCommands_->Attach(hitNames_, hitStructs_);
  for (QWidget* view : {static_cast<QWidget*>(hitNames_), static_cast<QWidget*>(hitStructs_)}) {
    // Each view gets an action of its own for F10, so the key works without opening the menu; the
    // menu's entry shows the same key beside its text.
    auto* saveComment = new QAction(view);
    saveComment->setShortcut(Qt::Key_F10);
    saveComment->setShortcutContext(Qt::WidgetWithChildrenShortcut);  // one view's key, not the window's
    connect(saveComment, &QAction::triggered, this, [this] { OnCommand(kSaveComment); });
    view->addAction(saveComment);
  }
}

// ---- commands

bool OtherSearchFrame::OnCommand(unsigned id) {
  if (const int32_t mode = OtherSearchModeOfCommand(id); mode != 0) {
    document_.searchMode = mode;
    layout_.searchMode = mode;
    SelectSearchModeInCombo(mode);
    id = kSearch;
  }
  switch (id) {
    case kSearch: document_.RunSearch(*dialogs_); break;
    case kClearHistory:
      if (QMessageBox::question(this, QStringLiteral("Tolvan"),
                                QStringLiteral("Do you really want to clear the history list?")) == QMessageBox::Yes) {
        document_.ClearHistory();
      }
      break;
    case kReplicates:
    case kCloseAllReplicates:
      // Override cursors form a stack in Qt, so this call needs its restoreOverrideCursor at the
      // end of the case. In between, the hit rows may have changed place, which is why the first
      // row is selected anew, and layout_ takes over the setting so that it is there when the
      // layout is saved.
      QApplication::setOverrideCursor(Qt::WaitCursor);
      if (id == kReplicates) {
        document_.ToggleReplicates();
      } else {
        document_.CloseAllReplicates();
      }
      layout_.replicates = document_.replicates;
      if (document_.hitList.rows > 0) SelectHitRow(0);
      QApplication::restoreOverrideCursor();
      break;
    case kChangeLayout: ChangeLayout(); break;
    case kDefaultLayout: DefaultLayout(); break;
    case kProperties: EditProperties(); break;
    case kShowSearchOptions:
      // The command can arrive without passing a greyed menu item, so the condition is tested
      // again. Comparing with true also refuses an empty optional.
      if (IsCommandEnabled(id) == true) ShowSearchOptions();
      break;
    case kSaveComment: EditSpectrumComment(document_.current, document_.context.workFolder, commentEditor); break;
    case kSendToCompareList: hitCommands_->OnCommand(id); break;
    case kPrintReport: PrintReport(); break;
    default: return false;
  }
  // Each handled command may have changed the history, the number of hits or the replicates
  // setting, and the buttons depend on all three.
  UpdateToolBarStates();
  return true;
}

void OtherSearchFrame::ApplyPaneProperties() {
  hitNames_->ApplyViewProp(layout_.hits);
  hitStructs_->ApplyViewProp(layout_.hits);
  spectrumPane_->ApplyProperties(layout_.plot, layout_.text);
}

void OtherSearchFrame::EditProperties(const QWidget* pane) {
  // The pane asked for, else the one with the focus, opens its page: the hit lists, the plot or
  // the text.
  const QWidget* focus = pane != nullptr ? pane : focusWidget();
  // The text pane is tried first, then the plots; whatever is left, including no focus at all in
  // the text or the plots, opens the hit list page. With the focus on a child widget of the text
  // pane the page is 2.
  const auto within = [focus](const QWidget* part) { return focus != nullptr && (focus == part || part->isAncestorOf(focus)); };
  const int page = within(plotText_->Text()) ? 2 : spectrumPane_->InPlots(focus) ? 1 : 0;
  // The sheet edits a copy, so Cancel leaves layout_ and the panes as they were. Only an accepted
  // copy is stored and pushed to the views.
  OtherSearchLayout copy = layout_;
  if (!runPropertySheet || !runPropertySheet(copy, page)) return;
  layout_ = copy;
  ApplyPaneProperties();
}

// Reads the settings stored with the hit list, not the present search options, so the sheet
// describes the search that produced these hits even when the options have been edited since. Peak
// conditions are filled in for an Any Peaks list only.
void OtherSearchFrame::ShowSearchOptions() {
  const CHitsCB& hits = document_.hitList;
  SearchSummaryInput input;
  input.searchType = hits.searchType;
  input.constraintsUsed = hits.constrained;
  input.constraints = hits.constraints;
  input.libraries = CollectHitLibraryNames(hits);
  if (hits.searchType == kSearchAnyPeaks) input.peakConditions = hits.anyPeaksOptions.conditions;
  input.exactMass = hits.exactMassOptions;
  if (showSearchSummary) showSearchSummary(input);
}

void OtherSearchFrame::PrintReport() {
  // The system provider is a local fallback that lives until the report call returns; the
  // program's printers and report settings come first when they are set.
  SystemPrinterProvider system(this);
  ReportSettings& report = reportSettings != nullptr ? *reportSettings : ownReportSettings_;
  PrintHitListReport(this, document_.hitList, report,
                     PaneReportSettings(report, layout_.plot, layout_.text,
                                        document_.context.settings.peptide.commentFields),
                     document_.services, printers != nullptr ? *printers : system);
}

// Three answers are possible: true, false, or no value for an id this window does not know.
// Callers choose what the missing value means with value_or.
std::optional<bool> OtherSearchFrame::IsCommandEnabled(unsigned id) const {
  if (OtherSearchModeOfCommand(id) != 0) return true;
  switch (id) {
    case kSearch:
    case kChangeLayout:
    case kDefaultLayout: return true;
    case kProperties:
    case kSaveComment: return true;
    case kShowSearchOptions: return HasSearchOptionsSummary(document_.hitList.searchType);
    case kSendToCompareList: return hitCommands_->IsCommandEnabled(id);
    case kClearHistory: return !document_.history.entries().empty();
    case kReplicates:
    case kCloseAllReplicates:
    case kPrintReport: return document_.hitList.rows > 0;
    default: return std::nullopt;
  }
}

void OtherSearchFrame::UpdateToolBarStates() {
  for (const auto& [id, action] : toolActions_) {
    action->setEnabled(IsCommandEnabled(id).value_or(true));
    // Qt flips a checkable button by itself when it is clicked; setting it from the document
    // afterwards keeps the button and the real state equal. setChecked does not emit triggered, so
    // this cannot run the command again.
    if (id == kReplicates) action->setChecked(document_.replicates);
  }
}

void OtherSearchFrame::SelectSearchModeInCombo(int32_t mode) {
  const int index = modeBox_->findData(mode);
  if (index < 0) return;
  fillingBoxes_ = true;
  modeBox_->setCurrentIndex(index);
  fillingBoxes_ = false;
}

// ---- arrangements

int OtherSearchFrame::CurrentArrangement() const { return Panes().Arrangement(); }

void OtherSearchFrame::ArrangePanes(int arrangement) { Panes().Arrange(arrangement); }

void OtherSearchFrame::ChangeLayout() {
  // Painting is held back while the splitter is rearranged, so that no half-finished arrangement
  // appears on the screen.
  setUpdatesEnabled(false);
  Panes().ArrangeNext();
  setUpdatesEnabled(true);
  update();
}

void OtherSearchFrame::DefaultLayout() {
  setUpdatesEnabled(false);
  Panes().ArrangeDefault();
  // ResetColors changes layout_ only; the views show the default colours after
  // ApplyPaneProperties. Column widths and the search mode are not reset here.
  layout_.hits.ResetColors();
  layout_.plot.ResetColors();
  layout_.text.ResetColors();
  ApplyPaneProperties();
  setUpdatesEnabled(true);
  update();
}

void OtherSearchFrame::GetLayout(OtherSearchLayout& layout) const {
  Panes().GetLayout(layout);
  // ReadColumnLayout has to run first: the widths and the order copied below are taken from
  // Columns() afterwards.
  hitNames_->ReadColumnLayout();
  layout.columns = hitNames_->Columns().widthById;
  layout.columnOrder = hitNames_->Columns().columnOrder;
  layout.searchMode = document_.searchMode;
  layout.replicates = document_.replicates;
}

void OtherSearchFrame::ApplyLayout(const OtherSearchLayout& layout) {
  // A layout that was never saved has no column widths to offer, so the names list keeps those it
  // has. The mode and the replicates setting are not applied here; the constructor hands them to
  // the document.
  if (!Panes().ApplyLayout(layout)) return;
  hitNames_->SetColumnLayout(layout.columns, layout.columnOrder);
  hitNames_->ApplyColumnOrder();
}

// Put together anew on each call from the member pointers. The order must match the fields of
// ListSpectrumPanes: splitter, lists, spectrum, plot and text.
ListSpectrumPanes OtherSearchFrame::Panes() const { return {splitter_, listsPane_, spectrumPane_, plotText_}; }

// ---- the document's views

void OtherSearchFrame::FillHistoryBox(const History& history) {
  // Clearing the box, adding the first item and setting the index all emit currentIndexChanged, so
  // the flag covers the whole block. The buttons are updated at the end because Clear History
  // depends on whether there are entries.
  fillingBoxes_ = true;
  historyBox_->clear();
  for (const std::string& item : FormatHistoryItems(history, [this](const std::string& title) {
         return document_.services.ConvertName(title);
       })) {
    historyBox_->addItem(QString::fromStdString(item));
  }
  historyBox_->setCurrentIndex(document_.selectedHistory);
  fillingBoxes_ = false;
  UpdateToolBarStates();
}

void OtherSearchFrame::RefreshHitLists() {
  hitNames_->ReloadList();
  hitStructs_->ReloadList();
  // With hits in the list the caller selects a row next, and that brings the spectrum. An empty
  // list has no row to select, so the pane is refreshed here or it would keep showing the old
  // spectrum.
  if (document_.hitList.rows == 0) RefreshSpectrumPane();
  setWindowTitle(QString::fromStdString(document_.title));
  UpdateToolBarStates();
}

void OtherSearchFrame::SelectHitRow(int32_t row) {
  if (row < 0 || row >= document_.hitList.rows) return;
  HitSelected(row);
}

void OtherSearchFrame::HitSelected(int row) {
  // Both lists report their selection to this method, and moving the other list to the same row
  // can lead back into it; followingHitRow_ is handed over to deal with that. The document is told
  // of the row only when FollowHitRow returns true.
  if (!FollowHitRow(*hitNames_, *hitStructs_, row, document_.hitList.rows, followingHitRow_)) return;
  document_.SelectItem(row);
}

void OtherSearchFrame::ToggleReplicates(int row) {
  // Nothing is reloaded when the list reports that the row did not change. Otherwise the reload
  // may lose the selection, so the row is selected again.
  if (!document_.hitList.ToggleReplicates(row)) return;
  RefreshHitLists();
  SelectHitRow(row);
}

void OtherSearchFrame::FollowRemovedHits() {
  RefreshHitLists();
  // A negative row means that no hit is left to show, and the document is told so with -1. The
  // lists are reloaded first, since rows are counted in the shortened list.
  const int32_t row = RowToShowAfterRemoval(document_.hitList, document_.current);
  if (row >= 0) {
    SelectHitRow(row);
  } else {
    document_.SelectItem(-1);
  }
}

void OtherSearchFrame::RefreshSpectrumPane() {
  spectrumPane_->ShowSpectrum(document_.current, &document_.services.Libraries());
}

void OtherSearchFrame::ActivateWindow() {
  if (activate) activate();
}

void OtherSearchFrame::ClearStatusText() {
  if (EngineUiHooks* hooks = GetEngineUiHooks()) hooks->ShowStatusText({});
}

}  // namespace tolvan
