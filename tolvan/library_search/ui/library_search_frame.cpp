/*
 * Runs the library search window: it builds the toolbar and panes, wires their callbacks and keeps
 * each view in step with the document, which holds the hit list, the unknown, the chosen Spec List
 * entry and the history. A selection goes from a view to a handler here, on to the document, and
 * from there back to the panes. Plot ranges are worked out last, because they depend on the
 * spectra, thresholds and display options already in place. Commands pass through one gate that
 * asks whether they are available and then refreshes the toolbar. Guard flags keep changes made by
 * the program from being taken for the user's.
 */
#include "tolvan/library_search/ui/library_search_frame.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "corvash/corvash_ui.h"
#include "platform/utf16.h"
#include "tolvan/base/message_ids.h"
#include "tolvan/base/search_type.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/engine_spectrum_search.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/interpreter_link.h"
#include "tolvan/engine_client/library_access.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/search_options.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_search_runner.h"
#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/hit_list_commands.h"
#include "tolvan/library_search/ui/hits_views.h"
#include "tolvan/library_search/ui/library_search_commands.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/report_printing.h"
#include "tolvan/library_search/ui/spec_list_commands.h"
#include "tolvan/library_search/ui/spec_list_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/librarian/spec_list_model.h"
#include "tolvan/plot/plot_range.h"
#include "tolvan/plot/split_peaks.h"
#include "tolvan/search_windows/hit_list_services.h"
#include "tolvan/search_windows/hit_libraries.h"
#include "tolvan/options_sheet/ui/search_summary_sheet.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/search_windows/hit_list_printing.h"
#include "tolvan/library_search/library_search_driver.h"
#include "tolvan/spectrum_dialogs/ui/display_option_dialogs.h"
#include "tolvan/spectrum_dialogs/ui/online_service_check.h"
#include "tolvan/views/ui/pane_arrangement.h"
#include "tolvan/views/ui/qt_file_choices.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/views/ui/tolvan_tool_bar.h"
#include "tolvan/views/ui/view_property_sheet.h"

namespace tolvan {

namespace {

// The index of the "Spec List" tab in the unknown pane. It follows from the order in which
// CreatePanes adds the tabs (0, 1, 2), so a tab put in front of it has to change this number too.
constexpr int kUnknownSpecListTab = 2;

// A tab container that tells its owner of every change of tab.
class NotifyingTabs : public CTabbedWnd {
 public:
  // Called with the new tab first and the one left second. May stay unset, in which case tab
  // changes pass without notice.
  std::function<void(QWidget*, QWidget*)> tabChanged;

 protected:
  void OnTabChanged(QWidget* newTab, QWidget* previousTab) override {
    if (tabChanged) tabChanged(newTab, previousTab);
  }
};

// Progress windows travel through the document's interface as plain integers and become the
// library's handle type again here. The value has to be one that OpenProgress returned.
CorvashWindow AsProgress(intptr_t window) { return reinterpret_cast<CorvashWindow>(window); }

// Expects a window that exists; the callers test for 0 first. The converted text is held in a
// local so that the pointer stays valid for the whole call.
void SetProgressString(intptr_t window, int line, const std::string& text) {
  const std::u16string utf16 = platform::Utf8ToUtf16(text);
  Progress_SetString(AsProgress(window), line, utf16.c_str());
}

}  // namespace

// The order here matters: BindViews and the two Apply calls dereference the widgets made by
// CreateToolBar and CreatePanes, and the document learns of its views only once they can answer.
// The destructor still calls into the document, so the document has to outlive the window.
LibrarySearchFrame::LibrarySearchFrame(LibrarySearchDocument& document, LibrarySearchLayout& layout, QWidget* parent)
    : QWidget(parent), document_(document), layout_(layout) {
  // The sheet edits the copy it is handed, and true means that the user accepted it.
  // EditProperties then stores the copy as the window's layout; after a cancel the copy is simply
  // dropped. The page is the number PropertyPageOf gives.
  runPropertySheet = [this](LibrarySearchLayout& copy, int page) {
    CViewPropertySheet sheet(QString{});
    InitForLibSearch(sheet, copy, document_.context.riDatabaseOpen);
    sheet.ShowPage(page);
    return sheet.exec() == QDialog::Accepted;
  };
  editStructureWeights = [this](const Molecule& structure) {
    return EditStructureWeights(this, document_.context, structure);
  };
  showSearchSummary = [this](const SearchSummaryInput& input) {
    CSpectSrchShowPropertySheet sheet(input, LibrarySearchSetupOf(document_.context).exactMassRange, this);
    sheet.exec();
  };
  // Only an explicit Yes clears the history; No or closing the box leaves it as it is.
  confirmClearHistory = [this] {
    return QMessageBox::question(this, QStringLiteral("Tolvan"),
                                 QStringLiteral("Do you really want to clear the history list?")) == QMessageBox::Yes;
  };
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  CreateToolBar();
  box->addWidget(toolBar_);
  CreatePanes();
  box->addWidget(mainSplitter_, 1);
  BindViews();
  // The same plot and text order that ArrangePanes gives arrangements 1 and 3. The hit's splitter
  // gets its own order once, below, and no later arrangement changes it.
  SetUnknownPaneOrder(2);
  hitSplitter_->SetPlotTextOrder(0);
  // The cast gives the braced list one common element type, which the range loop needs to deduce
  // it; comparePane_ is declared as a derived class.
  for (CTabbedWnd* tabs : {hitListTabs_, static_cast<CTabbedWnd*>(comparePane_), hitPane_, unknownPane_, specListTabs_}) {
    tabs->SelectTab(0);
  }
  // Properties come before the layout: applying them can build the hit list's columns again, and
  // the widths and order that ApplyLayout restores belong on the finished columns.
  ApplyProperties(layout_);
  ApplyLayout(layout_);

  document_.views = this;
  // The two filter flags live in both the layout and the document. The stored layout sets them at
  // the start; from then on SetHitFilters changes the document's and copies them back.
  document_.replicates = layout_.replicates;
  document_.exactMatch = layout_.exactMatch;
  FillHistoryBox(document_.history.entries());
  RefreshHitLists();
  RefreshUnknownPanes();
  if (document_.hitList.rows > 0) SelectHitRow(0);
  // SelectHitRow has already done this when there are hits. With an empty hit list it was skipped,
  // and the unknown's plots would be left without their computed ranges.
  UpdateCompareDisplays();
  HighlightUnknownEntry();
}

// The document has pointed at this window since the constructor, so it is told before the window
// is gone.
LibrarySearchFrame::~LibrarySearchFrame() { document_.DetachViews(); }

void LibrarySearchFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  UpdateToolBarStates();  // the program sets its services after the window was made
}

// ---- creation

void LibrarySearchFrame::CreateToolBar() {
  using namespace libsearch;
  toolBar_ = new CTolvanToolBar(this);
  struct Button {
    unsigned id;
    const char* text;
    const char* drawing;
    const char* themeIcon;
  };
  // The buttons in their order on the bar. An id of 0 stands for a separator, and such a row's
  // other fields are not used.
  const Button buttons[] = {{kLibrarySearch, "Library Search", "library-search", ""},
                            {kStructureSearch, "Structure Similarity Search", "structure-search", ""},
                            {kFileOpen, "Open", "document-open", "document-open"},
                            {0, nullptr, "", ""},
                            {kHistoryBox, "History", "", ""},
                            {kClearHistory, "Clear History", "clear-history", ""},
                            {0, nullptr, "", ""},
                            {kReplicates, "Replicates", "replicates", ""},
                            {kBestMatchOnly, "Best Matching Only", "best-match", ""},
                            {0, nullptr, "", ""},
                            {kSubstructureIdentification, "Substructure Identification", "substructure", ""}};
  int historyIndex = 0;
  for (const auto& [id, text, drawing, themeIcon] : buttons) {
    if (id == 0) {
      toolBar_->addSeparator();
      continue;
    }
    // The combo box takes its place by action index, so the actions already on the bar are
    // counted, separators included. Three buttons and one separator come before it in the table,
    // which makes the index 4 on a bar that began empty.
    if (id == kHistoryBox) historyIndex = static_cast<int>(toolBar_->actions().size());
    QAction* action = toolBar_->AddButton(QString::fromLatin1(text), drawing, themeIcon);
    action->setData(id);
    if (id == kReplicates || id == kBestMatchOnly) action->setCheckable(true);
    // The handler takes its own copy of the number, because the table is local and gone by the
    // time a button is pressed.
    const unsigned command = id;
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    // The history entry stays out of the list that UpdateToolBarStates walks. IsCommandEnabled has
    // no answer for kHistoryBox, and a command without an answer is disabled there, which would
    // grey the history for good.
    if (id != kHistoryBox) toolActions_.emplace_back(id, action);
  }
  historyBox_ = new QComboBox;
  toolBar_->AddComboBox(static_cast<int>(kHistoryBox), historyBox_, historyIndex, 250);
  // Qt sends this signal for changes made by the program as well as by the user. The flag is set
  // around the program's own changes, so that filling the box does not load a hit list from the
  // history.
  connect(historyBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!fillingHistoryBox_) ChooseHistoryEntry(index);
  });
}

// Creates the panes and nests them; the splitters and tab windows they are added to take them
// over. The callbacks of the views come later in BindViews, apart from the two tab handlers, which
// are set as soon as their containers exist.
void LibrarySearchFrame::CreatePanes() {
  SearchContext& context = document_.context;
  mainSplitter_ = new CResizedSplitter(Qt::Horizontal, this);
  listSplitter_ = new CResizedSplitter(Qt::Vertical);
  displaySplitter_ = new CResizedSplitter(Qt::Vertical);
  mainSplitter_->addWidget(listSplitter_);
  mainSplitter_->addWidget(displaySplitter_);

  // The member has the base type, while the local keeps the full one, which is needed to reach the
  // two inner views. SpecListViews later casts the member back and relies on this being the object
  // stored.
  auto* specListTabs = new CSpecListTabsWnd(document_.specList, context);
  specListTabs_ = specListTabs;
  specListNames_ = specListTabs->Names();
  specListStructs_ = specListTabs->Structs();
  histogram_ = new CHistogramView(document_.hitList);
  auto* hitTabs = new NotifyingTabs;
  hitTabs->tabChanged = [this](QWidget* now, QWidget* before) { HitTabChanged(now, before); };
  hitListTabs_ = hitTabs;
  hitNames_ = new CHitsNamesView(document_.hitList, document_.services);
  hitNames_->SetKeepNamesReadable(true);
  hitStructs_ = new CHitsStructsView(document_.hitList, document_.services);
  // Names has to be tab 0 and Structures tab 1: GetCurrentHitRow picks the view to ask by these
  // numbers.
  hitListTabs_->AddTabWindow(hitNames_, QStringLiteral("Names"));
  hitListTabs_->AddTabWindow(hitStructs_, QStringLiteral("Structures"));
  hitListTabs_->SetCaption(QStringLiteral("Hit List"));
  // Spec List, histogram, hit list: the fractions in SetDefaultFractions and the stored
  // listSplitter pair follow this order, so the default 0.25, 0.25, 0.5 gives the hit list half.
  listSplitter_->addWidget(specListTabs_);
  listSplitter_->addWidget(histogram_);
  listSplitter_->addWidget(hitListTabs_);

  auto* unknownTabs = new NotifyingTabs;
  unknownTabs->tabChanged = [this](QWidget* now, QWidget* before) { UnknownTabChanged(now, before); };
  unknownPane_ = unknownTabs;
  unknownSplitter_ = new CPlotTextSplitter;
  unknownPlot_ = new CSpectPlotView;
  specListSplitter_ = new CPlotTextSplitter;
  unknownPane_->AddTabWindow(unknownSplitter_, QStringLiteral("Plot/Text of Search Spectrum"));
  unknownPane_->AddTabWindow(unknownPlot_, QStringLiteral("Plot of Search Spectrum"));
  unknownPane_->AddTabWindow(specListSplitter_, QStringLiteral("Spec List"));
  comparePane_ = new CCompareResultTabsWnd;
  hitPane_ = new CTabbedWnd;
  hitSplitter_ = new CPlotTextSplitter;
  hitPlot_ = new CSpectPlotView;
  hitPane_->AddTabWindow(hitSplitter_, QStringLiteral("Plot/Text of Hit"));
  hitPane_->AddTabWindow(hitPlot_, QStringLiteral("Plot of Hit"));
  displaySplitter_->addWidget(unknownPane_);
  displaySplitter_->addWidget(comparePane_);
  displaySplitter_->addWidget(hitPane_);
}

// Connects the views to the handlers of this class. The functions supplied by the program are
// mostly looked up when an event arrives, not copied here, so they may be set after the window is
// built; where one is unset, the action does nothing or falls back on the window's own way.
void LibrarySearchFrame::BindViews() {
  using namespace libsearch;
  // Both hit views report to the same handler, which moves the other view along. The one that
  // follows may report in turn, and followingHitRow_ stops that second pass.
  hitNames_->selectItem = [this](int row) { HitSelected(row); };
  hitStructs_->SetSelectItem([this](int row) { HitSelected(row); });
  hitNames_->toggleReplicates = [this](int row) { ToggleReplicates(row); };
  hitStructs_->toggleReplicates = hitNames_->toggleReplicates;
  hitNames_->hitsSorted = [this] { hitStructs_->ReloadList(); };
  specListNames_->selectItem = [this](int index) { SpecListSelected(index); };
  specListStructs_->SetSelectItem([this](int index) { SpecListSelected(index); });
  specListNames_->searchSelected = [this](bool structures) { SearchSelected(structures); };
  specListNames_->activated = [this] { SpecListActivated(); };
  specListStructs_->searchSelected = [this](bool structures) { SearchSelected(structures); };
  specListStructs_->activated = [this] { SpecListActivated(); };
  histogram_->showProperties = [this] { EditProperties(histogram_); };
  histogram_->printers = [this] { return printers; };
  // A negative row means that no visible hit goes with the score, and the current hit stays.
  histogram_->scoreClicked = [this](int32_t score) {
    const int32_t row = document_.hitList.FindRowAtScore(score);
    if (row >= 0) SelectHitRow(row);
  };
  // The display gives a signed step, which is turned into the key codes StepHit takes, so that
  // steps from the display and from the keyboard obey the same limits.
  comparePane_->SetStepHit([this](int step) { StepHit(step < 0 ? kStepUp : kStepDown); });
  InstallDisplayMenus();
  // The Spec List's Delete key and "Delete": its selected entries leave the list (a cut).
  CSpecListTabsWnd* specListTabs = &SpecListViews();
  specListTabs->eraseEntries = [this](std::vector<int>& entries) {
    if (removeSpecListEntries) removeSpecListEntries(entries);
  };
  // Its menu is the Librarian's, with this window's searches after it.
  specListCommands_ = new SpecListCommands(*specListTabs, document_.specList, this);
  specListCommands_->paste = [this](const std::vector<SpectrumLocator>& locators) {
    if (addToSpecList) addToSpecList(locators);
  };
  specListCommands_->sendToCompareList = [this](const std::vector<SpectrumLocator>& locators) {
    if (sendToCompareList) sendToCompareList(locators);
  };
  specListCommands_->exportSpectra = [this](const std::vector<SpectrumLocator>& locators) {
    AskAndExportSpectra(document_.context, exportSettings != nullptr ? *exportSettings : ownExportSettings_, locators, this);
  };
  // Null when the chosen entry has neither peaks nor a structure. Otherwise the pointer leads into
  // the document's entry, so it is to be used at once and not kept past the next selection.
  specListCommands_->currentSpectrum = [this]() -> const Spectrum* {
    const SpectrumRef& entry = document_.specListSpectrum;
    return entry->Peaks.empty() && !HasStructure(entry) ? nullptr : &entry.get();
  };
  specListCommands_->printers = [this] { return printers; };
  specListCommands_->extendMenu = [this](QMenu& menu) {
    using namespace libsearch;
    menu.addAction(QStringLiteral("&Library Search"), this, [this] { OnCommand(kLibrarySearch); })
        ->setEnabled(IsCommandEnabled(kLibrarySearch).value_or(false));
    menu.addAction(QStringLiteral("Structure Similarity Search"), this, [this] { OnCommand(kStructureSearch); })
        ->setEnabled(IsCommandEnabled(kStructureSearch).value_or(false));
  };
  // A command of this menu can change which entries are selected or present, and the two search
  // buttons depend on the selection.
  specListCommands_->ran = [this] { UpdateToolBarStates(); };
  specListCommands_->Attach();
  hitCommands_ = new HitListCommands(document_.hitList, document_.context, this);
  HitListCommandHooks& hooks = hitCommands_->hooks;
  // The hooks hold addresses of this window's members, not copies. A function assigned to
  // addToSpecList or sendToCompareList later is therefore seen without binding again.
  hooks.addToSpecList = &addToSpecList;
  hooks.sendToCompareList = &sendToCompareList;
  // Searches started from the hit list go to searchHandedOver when it is set, and otherwise run in
  // this window. The function is kept in a member, because the hook below stores its address and a
  // local would be gone after this method.
  searchHits_ = [this](const std::vector<SpectrumLocator>& locators, int searchType) {
    if (searchHandedOver) {
      searchHandedOver(locators, searchType);
    } else {
      SearchList(locators, searchType);
    }
  };
  hooks.runSearch = &searchHits_;
  exportHits_ = [this](const std::vector<SpectrumLocator>& locators) { ExportHits(locators); };
  hooks.exportSpectra = &exportHits_;
  hitCommands_->printers = [this] { return printers; };
  hitCommands_->extendMenu = [this](QMenu& menu) { FillHitListExtras(menu); };
  hitCommands_->Attach(hitNames_, hitStructs_);
  // The panes of the unknown and of the hit hand their spectrum on from their menus (the
  // plots' shared menu has Brenzik already).
  const auto spectrumMenu = [this](bool hit, bool interpreter) {
    // The flags are fixed when the pane is bound, but the spectrum is looked up each time the menu
    // opens, so the entries are enabled for what is on show at that moment. The action looks it up
    // once more when chosen.
    return [this, hit, interpreter](QMenu& menu) {
      const SpectrumRef& shown = hit ? document_.hitSpectrum : document_.unknown;
      const bool any = !shown->Peaks.empty() || HasStructure(shown);
      if (interpreter) {
        menu.addAction(QStringLiteral("Brenzik"), this, [this, hit] {
          SpectrumRef spectrum = hit ? document_.hitSpectrum : document_.unknown;
          HandToInterpreter(spectrum);
        })->setEnabled(any);
      }
      menu.addAction(QStringLiteral("Spectrum Information..."), this, [this, hit] { EditShownSpectrum(hit); })
          ->setEnabled(any && static_cast<bool>(editSpectrum));
      // Offered for the unknown alone, and left out altogether when no service is configured. A
      // configured service that cannot be asked for this spectrum shows as a disabled entry.
      if (!hit && onlineService) {
        menu.addAction(QStringLiteral("ZOV"), this, [this] { QueryOnlineService(); })->setEnabled(OnlineServiceEnabled());
      }
    };
  };
  for (CSpectPlotView* plot : {unknownPlot_, unknownSplitter_->Plot()}) plot->extendContextMenu = spectrumMenu(false, false);
  unknownSplitter_->Text()->extendContextMenu = spectrumMenu(false, true);
  for (CSpectPlotView* plot : {hitPlot_, hitSplitter_->Plot()}) plot->extendContextMenu = spectrumMenu(true, false);
  hitSplitter_->Text()->extendContextMenu = spectrumMenu(true, true);
  // A structure attached in a plot becomes the unknown's or the hit's.
  const auto unknownAttached = [this](const SpectrumRef& spectrum) {
    document_.unknown = spectrum;
    RefreshUnknownPanes();
  };
  unknownPlot_->spectrumAttached = unknownAttached;
  unknownSplitter_->spectrumAttached = unknownAttached;
  const auto hitAttached = [this](const SpectrumRef& spectrum) {
    document_.hitSpectrum = spectrum;
    ShowHitSpectrum();
  };
  hitPlot_->spectrumAttached = hitAttached;
  hitSplitter_->spectrumAttached = hitAttached;
  specListSplitter_->spectrumAttached = [this](const SpectrumRef& spectrum) { document_.specListSpectrum = spectrum; };
  for (CPlotTextSplitter* splitter : PlotTextSplitters()) {
    splitter->Text()->retentionIndexTexts = [this](const SpectrumRef& spectrum, const CSpectTextViewProp& prop,
                                                   CompoundTextSources& sources) {
      AddRetentionIndexTexts(document_.context, spectrum, prop, sources);
    };
    splitter->Text()->commentFields = [this] {
      return SplitCommentFields(document_.context.settings.peptide.commentFields);
    };
    splitter->Text()->printers = [this] { return printers; };
  }
  // The search window's plots give their spectra to other windows but take none.
  for (CSpectPlotView* plot : {unknownPlot_, unknownSplitter_->Plot(), specListSplitter_->Plot(), hitPlot_,
                               hitSplitter_->Plot()}) {
    plot->acceptsDrops = false;
    // The plots keep this address, so Libraries() has to return a reference to an object that
    // lives as long as they do.
    plot->libraries = &document_.services.Libraries();
    plot->showProperties = [this, plot] { EditProperties(plot); };
    plot->printers = [this] { return printers; };
  }
  // A zoom in one plot carries its window over to the plots of the same display, and the
  // compare displays draw with it; undoing it gives every pane its default window again.
  const std::vector<CSpectPlotView*> firstPlots = {unknownPlot_, unknownSplitter_->Plot(), specListSplitter_->Plot()};
  const std::vector<CSpectPlotView*> hitPlots = {hitPlot_, hitSplitter_->Plot()};
  for (const std::vector<CSpectPlotView*>* same : {&firstPlots, &hitPlots}) {
    for (CSpectPlotView* plot : *same) {
      // The group is copied into the handler because firstPlots and hitPlots end with this method.
      // The spectra themselves are not touched, only the windows they are drawn in.
      plot->rangeChanged = [this, plot, same = *same](const PlotRange& range) {
        // A range that is no longer zoomed means that the zoom was undone. The defaults are then
        // computed for both spectra together, since the two ranges of a pair depend on each other.
        if (!range.zoomed) {
          UpdateCompareDisplays();
          return;
        }
        // The plot that reported has its range already; the others of its group get the same one,
        // so that changing tabs keeps the zoom.
        for (CSpectPlotView* other : same) {
          if (other != plot) other->SetRange(range);
        }
        ShowCompareRanges();
      };
    }
  }
  comparePane_->SetZoomHandlers([this](const PlotRange& upper, const PlotRange& lower) { OnDisplayRangeChanged(upper, lower); },
                                [this] { UpdateCompareDisplays(); });
}

std::vector<CPlotTextSplitter*> LibrarySearchFrame::PlotTextSplitters() const {
  return {unknownSplitter_, specListSplitter_, hitSplitter_};
}

// The unknown and the Spec List entry share one pane, so their splitters get the same order and a
// change of tab does not swap plot and text.
void LibrarySearchFrame::SetUnknownPaneOrder(int flags) {
  unknownSplitter_->SetPlotTextOrder(flags);
  specListSplitter_->SetPlotTextOrder(flags);
}

// ---- arrangements

int LibrarySearchFrame::CurrentArrangement() const {
  if (mainSplitter_->Rows() == 1) return 1;
  return displaySplitter_->Rows() == 1 ? 2 : 3;
}

// Each splitter is turned only when it does not already lie as wanted, so calling this twice with
// the same number changes nothing. Fractions are not set here; callers that want particular ones
// set them afterwards.
void LibrarySearchFrame::ArrangePanes(int t) {
  // One row: the lists left of the displays; two rows: the displays above the lists.
  PlaceTwoPanes(*mainSplitter_, t == 1, t == 1 ? static_cast<QWidget*>(listSplitter_) : displaySplitter_);
  // Displays lie in one row only in arrangement 2, the lists in 2 and 3. Going from 1 to 2 turns
  // both; going from 2 to 3 turns the displays and leaves the lists.
  if ((displaySplitter_->Rows() == 1) != (t == 2)) displaySplitter_->Transpose();
  if ((listSplitter_->Rows() == 1) != (t != 1)) listSplitter_->Transpose();
  // A number outside 1 to 3, as a stored layout might hold, falls through the tests above as
  // arrangement 3 does, and the plot and text order stays as it was.
  if (t >= 1 && t <= 3) SetUnknownPaneOrder(t == 2 ? 1 : 2);
}

// Reads the present arrangement, so ArrangePanes has to come first when both are wanted.
void LibrarySearchFrame::SetDefaultFractions() {
  if (mainSplitter_->Rows() == 1) {
    // Half the width for the lists: the hit list's score columns take about 500 pixels, and
    // the names after them read whole only in a pane of about 800.
    SetFractionsAlong(*mainSplitter_, {0.5, 0.5});
  } else {
    // In two rows the displays are the first pane, so they get two thirds of the height and the
    // lists the rest.
    SetFractionsAlong(*mainSplitter_, {2.0 / 3, 1.0 / 3});
  }
  SetFractionsAlong(*displaySplitter_, {1.0 / 3, 1.0 / 3, 1.0 / 3});
  SetFractionsAlong(*listSplitter_, {0.25, 0.25, 0.5});
  // In arrangement 2 the three displays share the width, which leaves each one narrow. Plot and
  // text then go one below the other; in the other two arrangements they stand side by side.
  const bool stacked = CurrentArrangement() == 2;
  for (CPlotTextSplitter* splitter : PlotTextSplitters()) splitter->SetPlotTextLayout(0.5, !stacked);
}

void LibrarySearchFrame::ChangeLayout() {
  setUpdatesEnabled(false);
  // Goes round through the arrangements: 1 gives 2, 2 gives 3, and 3 % 3 + 1 gives 1 again.
  // Painting is off meanwhile, so that the steps between do not flicker.
  ArrangePanes(CurrentArrangement() % 3 + 1);
  setUpdatesEnabled(true);
  update();
}

// The panes are arranged before the fractions, which depend on the arrangement, and the colours
// are reset in the layout before ApplyProperties hands them to the views. The ranges come last, as
// after every call of ApplyProperties.
void LibrarySearchFrame::DefaultLayout() {
  setUpdatesEnabled(false);
  ArrangePanes(1);
  SetDefaultFractions();
  layout_.ResetColors();
  ApplyProperties(layout_);
  setUpdatesEnabled(true);
  update();
  UpdateCompareDisplays();
}

void LibrarySearchFrame::ShowComparePane(bool show) {
  layout_.compare.show = show;
  comparePane_->setVisible(show);
  UpdateCompareDisplays();
}

// Asks whether the pane itself was hidden. isVisible would also be false while the whole window is
// not on the screen, and GetLayout would then store a pane the user had left open as closed.
bool LibrarySearchFrame::ComparePaneShown() const { return !comparePane_->isHidden(); }

// Writes the live state of the widgets into the given layout: arrangement, fractions, tabs,
// columns and filters. Colours and other view properties are not gathered here; they are already
// in layout_ from the property sheet.
void LibrarySearchFrame::GetLayout(LibrarySearchLayout& layout) const {
  layout.arrangement = CurrentArrangement();
  layout.splitter = FirstTwoFractionsAlong(*mainSplitter_).first;
  layout.listSplitter = FirstTwoFractionsAlong(*listSplitter_);
  layout.compareSplitter = FirstTwoFractionsAlong(*displaySplitter_);
  layout.compare.show = ComparePaneShown();
  // A tab container without a current tab answers with a negative number, which is stored as the
  // first tab.
  layout.listTab = std::max(hitListTabs_->CurrentTab(), 0);
  layout.compareTab = std::max(comparePane_->CurrentTab(), 0);
  bool sideBySide = true;
  hitSplitter_->GetPlotTextLayout(&sideBySide, &layout.hitSplitter);
  layout.hitSplitterVertical = sideBySide;
  layout.hitTab = std::max(hitPane_->CurrentTab(), 0);
  unknownSplitter_->GetPlotTextLayout(&sideBySide, &layout.unknownSplitter);
  layout.unknownSplitterVertical = sideBySide;
  specListSplitter_->GetPlotTextLayout(&sideBySide, &layout.specListSplitter);
  layout.specListSplitterVertical = sideBySide;
  // The "Spec List" tab is a passing state that belongs to the entry last activated, so the tab
  // that was in front before it is stored instead.
  layout.unknownTab = std::max(unknownPane_->CurrentTab() == kUnknownSpecListTab ? tabBeforeSpecList_
                                                                                 : unknownPane_->CurrentTab(), 0);
  // Brings the stored column record up to what the header shows now; without it, widths and order
  // the user dragged would be missing from the two lines below. The Spec List's names go the same
  // way.
  hitNames_->ReadColumnLayout();
  layout.hitsColumns = hitNames_->Columns().widthById;
  layout.hitsColumnOrder = hitNames_->Columns().columnOrder;
  layout.specListTab = std::max(specListTabs_->CurrentTab(), 0);
  specListNames_->ReadColumnLayout();
  layout.specListColumns = specListNames_->Columns().widthById;
  layout.specListColumnOrder = specListNames_->Columns().columnOrder;
  layout.replicates = document_.replicates;
  layout.exactMatch = document_.exactMatch;
}

// The counterpart of GetLayout for arrangement, fractions, tabs and columns. The filters are not
// applied here: the constructor and ReloadSettings see to those.
void LibrarySearchFrame::ApplyLayout(const LibrarySearchLayout& layout) {
  comparePane_->setVisible(layout.compare.show);
  const auto showTabs = [&] {
    hitListTabs_->SelectTab(layout.listTab);
    comparePane_->SelectTab(layout.compareTab);
    hitPane_->SelectTab(layout.hitTab);
    // GetLayout does not write the Spec List tab, but a layout from elsewhere may name it. At this
    // point no entry has been activated, so the first tab is shown instead.
    unknownPane_->SelectTab(layout.unknownTab == kUnknownSpecListTab ? 0 : layout.unknownTab);
    specListTabs_->SelectTab(layout.specListTab);
  };
  // Without a stored placement the splitter values are not used either: the panes keep the
  // arrangement they were built in and get default fractions, and just the tabs are taken from the
  // layout.
  if (!layout.placement.IsSet()) {
    SetDefaultFractions();
    showTabs();
    return;
  }
  showTabs();
  // The splitters are turned before their fractions are set, as fractions run along the direction
  // a splitter has at that moment.
  ArrangePanes(layout.arrangement);
  SetFractionsAlong(*mainSplitter_, {layout.splitter, 1 - layout.splitter});
  // Two of the three fractions are stored and the third is what remains: 0.25 and 0.25 leave 0.5.
  SetFractionsAlong(*listSplitter_, {layout.listSplitter.first, layout.listSplitter.second,
                            1 - layout.listSplitter.first - layout.listSplitter.second});
  SetFractionsAlong(*displaySplitter_, {layout.compareSplitter.first, layout.compareSplitter.second,
                               1 - layout.compareSplitter.first - layout.compareSplitter.second});
  unknownSplitter_->SetPlotTextLayout(layout.unknownSplitter, layout.unknownSplitterVertical);
  specListSplitter_->SetPlotTextLayout(layout.specListSplitter, layout.specListSplitterVertical);
  hitSplitter_->SetPlotTextLayout(layout.hitSplitter, layout.hitSplitterVertical);
  hitNames_->SetColumnLayout(layout.hitsColumns, layout.hitsColumnOrder);
  hitNames_->ApplyColumnOrder();
  specListNames_->SetColumnLayout(layout.specListColumns, layout.specListColumnOrder);
  specListNames_->ApplyColumnOrder();
}

// Hands each view its part of the layout. The plots' thresholds can change with it, and the ranges
// depend on them, so each caller runs UpdateCompareDisplays afterwards. Both hit views take the
// same set, which keeps columns and cell captions alike.
void LibrarySearchFrame::ApplyProperties(const LibrarySearchLayout& layout) {
  unknownSplitter_->ApplyProperties(layout.unknownPlot, layout.unknownText);
  if (unknownPlot_->ApplyViewProp(layout.unknownPlot)) unknownPlot_->SetSpectrum(unknownPlot_->Spectrum());
  specListSplitter_->ApplyProperties(layout.specListPlot, layout.specListText);
  hitSplitter_->ApplyProperties(layout.hitPlot, layout.hitText);
  hitPlot_->ApplyViewProp(layout.hitPlot);
  comparePane_->ApplyViewProp(layout.compare);
  hitNames_->ApplyViewProp(layout.hits);
  hitStructs_->ApplyViewProp(layout.hits);
  histogram_->ApplyViewProp(layout.histogram);
  specListStructs_->ApplyViewProp(layout.specList);
  specListNames_->SetShortLibraryNames(layout.specList.shortLibraryNames);
}

// Takes over settings changed elsewhere. The present filters and the compare pane's state are
// noted before layout_ is replaced, so that just what really differs is carried out.
void LibrarySearchFrame::ReloadSettings(const LibrarySearchLayout& reloaded) {
  const bool replicates = document_.replicates;
  const bool exactMatch = document_.exactMatch;
  const bool compareShown = ComparePaneShown();
  layout_ = reloaded;
  // The values are compared through the parameter, not layout_: the first call writes the
  // document's still unchanged replicates flag back to layout_, and a comparison with that would
  // miss the change. For the same reason the caller has to pass an object of its own.
  if (reloaded.exactMatch != exactMatch) SetHitFilters(replicates, reloaded.exactMatch);
  if (reloaded.replicates != replicates) SetHitFilters(reloaded.replicates, reloaded.exactMatch);
  if (reloaded.compare.show != compareShown) ShowComparePane(reloaded.compare.show);
  setUpdatesEnabled(false);
  ApplyProperties(layout_);
  ApplyLayout(layout_);
  setUpdatesEnabled(true);
  UpdateCompareDisplays();
  UpdateToolBarStates();
}

// A view counts for a page when it is the pane or lies anywhere inside it, so a focused child of a
// list finds the list's page. Null and views in none of the panes open the first page.
int LibrarySearchFrame::PropertyPageOf(const QWidget* view) const {
  // The sheet's pages: hits, Spec List, the three plots, the three texts, compare, histogram.
  const auto within = [view](const QWidget* pane) { return view != nullptr && (view == pane || pane->isAncestorOf(view)); };
  if (within(hitListTabs_)) return 0;
  if (within(specListTabs_)) return 1;
  if (within(hitPlot_) || within(hitSplitter_->Plot())) return 2;
  if (within(unknownPlot_) || within(unknownSplitter_->Plot())) return 3;
  if (within(specListSplitter_->Plot())) return 4;
  if (within(hitSplitter_->Text())) return 5;
  if (within(unknownSplitter_->Text())) return 6;
  if (within(specListSplitter_->Text())) return 7;
  if (within(comparePane_)) return 8;
  if (within(histogram_)) return 9;
  return 0;
}

// Works on a copy, so a cancelled sheet leaves the window untouched. Without a pane, as from the
// toolbar or menu, the widget that last had the focus in this window decides the page.
void LibrarySearchFrame::EditProperties(const QWidget* pane) {
  LibrarySearchLayout copy = layout_;
  if (!runPropertySheet(copy, PropertyPageOf(pane != nullptr ? pane : focusWidget()))) return;
  layout_ = copy;
  ApplyProperties(layout_);
  UpdateCompareDisplays();
}

// ---- hits

int LibrarySearchFrame::GetCurrentHitRow() const {
  if (hitListTabs_->CurrentTab() == 0) return hitNames_->FocusedRow();
  if (hitListTabs_->CurrentTab() == 1) return hitStructs_->GetCurrentItem();
  return -1;
}

// Moves one visible row and does not wrap: in a list of 10 rows, a step down from row 9 would be
// row 10 and is ignored. Without a current hit there is nothing to step from.
void LibrarySearchFrame::StepHit(int key) {
  using namespace libsearch;
  if (key != kStepUp && key != kStepDown) return;
  const int row = GetCurrentHitRow();
  if (row < 0) return;
  const int next = row + (key == kStepUp ? -1 : 1);
  if (next >= 0 && next < document_.hitList.rows) SelectHitRow(next);
}

// The way in for rows chosen by the program, which may be out of date after a filter or removal; a
// row outside the list is ignored.
void LibrarySearchFrame::SelectHitRow(int32_t row) {
  if (row < 0 || row >= document_.hitList.rows) return;
  HitSelected(row);
}

// Every change of the current hit comes through here. The document reads the hit first, then the
// panes take spectrum and caption from it, and the ranges are computed last from the new pair.
void LibrarySearchFrame::HitSelected(int row) {
  if (!FollowHitRow(*hitNames_, *hitStructs_, row, document_.hitList.rows, followingHitRow_)) return;
  document_.SelectHit(row, layout_.hits.selectedColumns);
  if (row >= 0 && row < document_.hitList.rows) histogram_->SetSelectedScore(document_.hitList.GetRowScore(row));
  ShowHitSpectrum();
  UpdateCompareDisplays();
}

// Shows what the document holds and reads nothing itself, so the document has to be updated
// before. It sets no ranges; HitSelected follows it with UpdateCompareDisplays.
void LibrarySearchFrame::ShowHitSpectrum() {
  const LibraryList* libraries = &document_.services.Libraries();
  hitSplitter_->ShowSpectrum(document_.hitSpectrum, libraries);
  hitPlot_->SetSpectrum(document_.hitSpectrum);
  comparePane_->SetCaption(QString::fromStdString(document_.hitCaption));
}

// Opening or closing moves the rows below this one but not the row itself, so the same number
// still names the hit after the reload and can be selected again.
void LibrarySearchFrame::ToggleReplicates(int row) {
  if (!document_.hitList.ToggleReplicates(row)) return;
  RefreshHitLists();
  SelectHitRow(row);
}

// Switches the hit list to the two filter settings, doing just the part that differs from the
// document's flags. No path may return between setting and restoring the cursor: Qt keeps override
// cursors on a stack, and an unmatched one would stay.
void LibrarySearchFrame::SetHitFilters(bool replicates, bool exactMatch) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CHitsCB& hits = document_.hitList;
  if (exactMatch != document_.exactMatch) {
    document_.exactMatch = exactMatch;
    if (exactMatch) {
      hits.ShowBestMatchingOnly();
    } else {
      hits.ShowAllMatches();
    }
  }
  if (replicates != document_.replicates) {
    document_.replicates = replicates;
    if (replicates) {
      hits.OpenAllReplicates();
    } else {
      // The open flags are changed directly here, so the stored row count no longer fits and has
      // to be counted again before anything uses hits.rows.
      for (auto& hit : hits.hits) hit->replicatesOpen = false;
      hits.rows = CountVisibleRows(hits.hits);
    }
  }
  layout_.replicates = document_.replicates;
  layout_.exactMatch = document_.exactMatch;
  document_.UpdateTitle();
  // Row numbers from before the filter may name other hits now, so the selection starts again at
  // the top. A list without visible rows gets an empty hit pane.
  if (hits.rows > 0) SelectHitRow(0);
  else ClearHitDisplay();
  QApplication::restoreOverrideCursor();
}

CSpecListTabsWnd& LibrarySearchFrame::SpecListViews() const { return *static_cast<CSpecListTabsWnd*>(specListTabs_); }

// Structure searches take the way through SearchList, which may ask for weights. A spectrum search
// has no such question and goes out with standard weights. The program's runSearch is preferred;
// otherwise the search runs directly on this document.
void LibrarySearchFrame::SearchSelected(bool structures) {
  const std::vector<SpectrumLocator> locators = SpecListViews().SelectedLocators();
  if (structures) {
    SearchList(locators, kSearchStructureSimilarity);
    return;
  }
  if (locators.empty()) return;
  if (runSearch) {
    runSearch(locators, kSearchLibrarySpectrum, true);
  } else {
    RunLibrarySearch(true, document_, locators, kSearchLibrarySpectrum, LibrarySearchRun{});
  }
  UpdateToolBarStates();
}

void LibrarySearchFrame::SearchList(const std::vector<SpectrumLocator>& locators, int searchType) {
  if (locators.empty()) return;
  // Weights can be edited for one structure at a time. The dialog therefore comes up only for a
  // structure search with exactly one entry, with weighting switched on in the options and a
  // structure that can be read; two selected entries search with standard weights.
  bool standardWeights = true;
  if (searchType == kSearchStructureSimilarity && locators.size() == 1 &&
      document_.context.settings.searchOptions.weighting != 0) {
    SpectrumRef spectrum;
    if (ReadSpectrum(document_.context, locators.front(), spectrum, {.structure = true}) && HasStructure(spectrum)) {
      // Cancelling the weights cancels the search too, with nothing changed.
      if (!editStructureWeights(spectrum->Structure.molecule())) return;
      standardWeights = false;
    }
  }
  if (runSearch) {
    runSearch(locators, searchType, standardWeights);
  } else {
    RunLibrarySearch(standardWeights, document_, locators, searchType, LibrarySearchRun{});
  }
  UpdateToolBarStates();
}

// The box reports -1 when it holds no choice. The hit is selected before the unknown's panes are
// refreshed, so the ranges are computed again at the end, which also covers a history entry whose
// hit list has no rows.
void LibrarySearchFrame::ChooseHistoryEntry(int index) {
  if (index < 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  document_.SelectHistoryEntry(static_cast<size_t>(index), false);
  if (document_.hitList.rows > 0) SelectHitRow(0);
  RefreshUnknownPanes();
  UpdateCompareDisplays();
  QApplication::restoreOverrideCursor();
  UpdateToolBarStates();
}

// ---- printing, ranges, export and hand-over

void LibrarySearchFrame::PrintReport() {
  // Stands in when the program has set no printer provider. It is a local, so it serves for the
  // length of this call.
  SystemPrinterProvider system(this);
  ReportSettings& report = reportSettings != nullptr ? *reportSettings : ownReportSettings_;
  PrintHitListReport(this, document_.hitList, report,
                     PaneReportSettings(report, layout_.hitPlot, layout_.hitText,
                                        document_.context.settings.peptide.commentFields),
                     document_.services, printers != nullptr ? *printers : system);
}

void LibrarySearchFrame::PrintAutoReport(const CHitsCB& hits) {
  SystemPrinterProvider system(this);
  // The report follows the options of now, not those stored with the hit list. After a
  // search it goes to the default printer without a word (a calling program may wait).
  CPrintAutoReport job(hits, document_.context.settings.searchOptions, document_.services);
  RunPrintJob(job, true, printers != nullptr ? *printers : system);
}

// The same report started by the user's command, on the hit list shown.
void LibrarySearchFrame::PrintAutoReportAsked() {
  SystemPrinterProvider system(this);
  PrinterProvider& provider = printers != nullptr ? *printers : system;
  CPrintAutoReport job(document_.hitList, document_.context.settings.searchOptions, document_.services);
  PrintOnDefaultAsked(job, provider);
}

void LibrarySearchFrame::EditPlotRanges(bool anchors) {
  // One reference mass for each anchor kind, found by the anchor constants as indexes. The array
  // has three places, so the constants have to lie within 0 to 2.
  std::array<int32_t, 3> references{};
  references[kAnchorSearch] = AnchorReferenceMass(document_.unknown);
  references[kAnchorHit] = AnchorReferenceMass(document_.hitSpectrum);
  references[kAnchorSpecList] = AnchorReferenceMass(document_.specListSpectrum);
  if (!EditPlotRangeSettings(this, layout_.display, specListAnchor_, anchors, references)) return;
  UpdateCompareDisplays();
  UpdateToolBarStates();
}

int LibrarySearchFrame::ExportSelectedHits() { return ExportHits(hitCommands_->SelectedLocators()); }

// Returns the number of spectra exported; 0 also stands for an empty selection and for a file
// dialog that was cancelled. The record carries filter and synonym choices, and the program's is
// used when set, so that other windows can share it.
int LibrarySearchFrame::ExportHits(const std::vector<SpectrumLocator>& locators) {
  if (locators.empty()) return 0;
  CImpExpSpect& record = exportSettings != nullptr ? *exportSettings : ownExportSettings_;
  const ThreeButtonQuestion ask = [](const std::string& text, unsigned first, unsigned second, unsigned third) {
    const auto wide = [](std::string_view utf8) { return platform::Utf8ToUtf16(std::string(utf8)); };
    // The temporary UTF-16 strings live until the end of this full expression, which means until
    // Ask3 has returned. Splitting the call up would need named strings.
    return Ask3(u"Tolvan", wide(text).c_str(), wide(AppString(first)).c_str(), wide(AppString(second)).c_str(),
                wide(AppString(third)).c_str());
  };
  const std::string path = ChooseExportFile(record, this, ask);
  if (path.empty()) return 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int exported = ExportSpectra(document_.context, path, locators, record.filter, record.synonyms);
  QApplication::restoreOverrideCursor();
  return exported;
}

// False for a spectrum with neither peaks nor structure, which is not sent at all, and for any
// answer other than 1.
bool LibrarySearchFrame::HandToInterpreter(const SpectrumRef& spectrum) {
  if (spectrum->Peaks.empty() && !HasStructure(spectrum)) return false;
  return SendToInterpreter(&*spectrum) == 1;
}

bool LibrarySearchFrame::SendHitToInterpreter() { return hitCommands_->OnCommand(libsearch::kInterpreter); }

bool LibrarySearchFrame::OnlineServiceEnabled() const {
  return onlineService && document_.OnlineServiceEnabled(*onlineService);
}

std::string LibrarySearchFrame::QueryOnlineService() {
  if (!onlineService) return {};
  // A copy, so that the two defaults filled in below hold for this call and the program's own
  // record keeps its unset functions.
  OnlineServiceAccess service = *onlineService;
  // Unset: the status file is fetched (without blocking the window) and the address opened
  // in the desktop's web browser.
  if (!service.checkStatus) {
    service.checkStatus = [](const std::string& server) { return CheckOnlineServiceStatus(server); };
  }
  if (!service.openUrl) {
    service.openUrl = [](const std::string& url) {
      return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    };
  }
  return document_.QueryOnlineService(service);
}

// The hook's false means that nothing was changed, so nothing is shown again. For a hit, selecting
// its row once more makes the document take it up anew; the unknown is redrawn from the document.
void LibrarySearchFrame::EditShownSpectrum(bool hit) {
  if (!editSpectrum) return;
  SpectrumRef spectrum = hit ? document_.hitSpectrum : document_.unknown;
  if (!editSpectrum(spectrum)) return;
  // A spectrum replaced in its library shows as it is stored now.
  if (hit && GetCurrentHitRow() >= 0) {
    SelectHitRow(GetCurrentHitRow());
  } else if (!hit) {
    RefreshUnknownPanes();
  }
}

void LibrarySearchFrame::SetSpectrumCommands(const SpectrumCommandHooks& hooks) {
  hitCommands_->hooks.spectrum = hooks;
  specListCommands_->spectrum = hooks;
}

HitListCommands& LibrarySearchFrame::HitCommands() const { return *hitCommands_; }

// Gives a menu outside the list the entries of the hit list's context menu. There the extras come
// through extendMenu; here they are added by hand.
void LibrarySearchFrame::FillHitListMenu(QMenu& menu) {
  hitCommands_->FillMenu(menu);
  menu.addSeparator();
  FillHitListExtras(menu);
}

// Describes the search that made the hit list: options, constraints and libraries come from the
// list itself, not from the settings in force now, which may have changed since.
void LibrarySearchFrame::ShowSearchOptions() {
  const CHitsCB& hits = document_.hitList;
  SearchSummaryInput input;
  input.searchType = hits.searchType;
  input.options = hits.libraryOptions;
  input.constraintsUsed = hits.constrained;
  input.constraints = hits.constraints;
  input.searchMw = hits.GetSearchMW(document_.services);
  input.libraries = CollectHitLibraryNames(hits);
  showSearchSummary(input);
}

// The enabled states are worked out as the menu is filled, so it has to be filled anew each time
// it opens.
void LibrarySearchFrame::FillHitListExtras(QMenu& menu) {
  using namespace libsearch;
  menu.addAction(QStringLiteral("View Hit List Search Options"), this, [this] { OnCommand(kShowSearchOptions); })
      ->setEnabled(IsCommandEnabled(kShowSearchOptions).value_or(false));
  menu.addAction(QStringLiteral("Spectrum Information..."), this, [this] { EditShownSpectrum(true); })
      ->setEnabled(static_cast<bool>(editSpectrum) && GetCurrentHitRow() >= 0);
  menu.addSeparator();
  menu.addAction(QStringLiteral("Su&bstructure Identification"), this, [this] { OnCommand(kSubstructureIdentification); })
      ->setEnabled(IsCommandEnabled(kSubstructureIdentification).value_or(false));
  menu.addAction(QStringLiteral("Structure Search In&fo"), this, [this] { OnCommand(kStructureSearchInfo); })
      ->setEnabled(IsCommandEnabled(kStructureSearchInfo).value_or(false));
}

// ---- the Spec List

void LibrarySearchFrame::SpecListSelected(int index) {
  document_.SelectSpecListEntry(index);
  specListSplitter_->ShowSpectrum(document_.specListSpectrum, &document_.services.Libraries());
  UpdateCompareDisplays();
}

void LibrarySearchFrame::SpecListActivated() {
  // The entry shows with its own hit list: the unknown's entry with the hit list shown,
  // another one searched before with its newest hit list of the history (another copy of the
  // unknown's spectrum with the one it was searched with, when it was). An entry never
  // searched shows alone in the "Spec List" tab, beside no other unknown's hit.
  const Spectrum& entry = *document_.specListSpectrum;
  // An id of 0 means that there is no stored spectrum behind the entry, so there is nothing to
  // turn to.
  if (entry.Locator.id == 0) return;
  int own = -1;
  // Three cases: the unknown itself, by locator, stays with the list on show; another copy of it
  // looks for the list searched with that very copy and falls back on the one on show; any other
  // spectrum looks for its own list.
  if (SameUnknown(entry, *document_.unknown)) {
    if (!SameSpectrum(entry.Locator, document_.unknown->Locator)) own = document_.FindHistoryEntryOf(entry, true);
    if (own < 0) {
      LeaveSpecListTab();
      UpdateCompareDisplays();
      return;
    }
  } else {
    own = document_.FindHistoryEntryOf(entry);
  }
  if (own >= 0) {
    fillingHistoryBox_ = true;  // the box names the entry; it is chosen once, here
    historyBox_->setCurrentIndex(own);
    fillingHistoryBox_ = false;
    // Tells HighlightEntry, which the document may call while it takes up the history entry, that
    // the user chose this entry and that the rows selected with it are to stay.
    turningToEntry_ = true;
    ChooseHistoryEntry(own);
    turningToEntry_ = false;
    return;
  }
  // The tab to return to is noted only when coming from another tab. A second activation while the
  // Spec List is in front would otherwise note the Spec List itself, and LeaveSpecListTab would
  // have nowhere to go.
  if (unknownPane_->CurrentTab() != kUnknownSpecListTab) {
    tabBeforeSpecList_ = std::max(unknownPane_->CurrentTab(), 0);
    unknownPane_->SelectTab(kUnknownSpecListTab);
  }
  // Needed even when the tab did not change: the entry behind it may have.
  UpdateCompareDisplays();
}

void LibrarySearchFrame::HighlightEntry(int index) {
  // The entry the user turned to keeps the rows selected around it with Shift or Ctrl.
  if (!turningToEntry_ || SpecListViews().CurrentEntry() != index) {
    // Notification is off while the program selects, so that the list does not report each step.
    // The entry is handed on once, at the end.
    specListNames_->notifyDocument = false;
    specListNames_->SelectOnly(index);
    specListNames_->notifyDocument = true;
    ItemSelection states;
    specListNames_->SaveItemStates(&states);
    // The states are copied by position, so they go to the grid only when it has as many cells as
    // the list has rows. The grid can lag behind for a moment when entries were added or removed.
    if (states.Count() == specListStructs_->Grid().items.Count()) specListStructs_->RestoreState(&states);
  }
  specListNames_->scrollTo(specListNames_->model()->index(index, 0));
  specListStructs_->EnsureVisible(index);
  SpecListSelected(index);
}

// The unknown need not be in the Spec List; a negative index leaves the selection alone.
void LibrarySearchFrame::HighlightUnknownEntry() {
  const int index = document_.FindUnknownEntry();
  if (index >= 0) HighlightEntry(index);
}

// Only entering or leaving the Spec List tab changes the upper spectrum. The other two tabs show
// the same unknown, and a zoom there survives the change because nothing is computed again.
void LibrarySearchFrame::UnknownTabChanged(QWidget* newTab, QWidget* previousTab) {
  if (newTab == specListSplitter_ || previousTab == specListSplitter_) UpdateCompareDisplays();
}

// Each view keeps its own set of selected rows. The set goes from the view being left to the one
// being entered, so a selection of several hits is the same in both. Changes between other tabs
// copy nothing.
void LibrarySearchFrame::HitTabChanged(QWidget* newTab, QWidget* previousTab) {
  ItemSelection states;
  if (newTab == hitNames_ && previousTab == hitStructs_) {
    hitStructs_->SaveState(&states);
    hitNames_->RestoreItemStates(&states);
  } else if (newTab == hitStructs_ && previousTab == hitNames_) {
    hitNames_->SaveItemStates(&states);
    hitStructs_->RestoreState(&states);
  }
}

// ---- LibrarySearchViews

void LibrarySearchFrame::FillHistoryBox(const History& history) {
  // Clearing the box and adding to it both move its current index. Without the guard each of those
  // moves would choose a history entry.
  fillingHistoryBox_ = true;
  historyBox_->clear();
  // The titles are the queries' names as the user reads them.
  for (const std::string& item : FormatHistoryItems(history)) {
    historyBox_->addItem(QString::fromStdString(item));
  }
  // The first entry becomes the current one, or none when the history is empty. Choosing it here
  // is just for show; the caller's hit list is already in the document.
  historyBox_->setCurrentIndex(history.empty() ? -1 : 0);
  fillingHistoryBox_ = false;
  UpdateToolBarStates();
}

// Brings every view of the hit list up to the document. It does not choose a current row: the
// constructor, ToggleReplicates and FollowRemovedHits each do so afterwards, as old row numbers
// may no longer fit.
void LibrarySearchFrame::RefreshHitLists() {
  hitNames_->ReloadList();
  hitStructs_->ReloadList();
  // The caption tells what the list is: the search type and options, the hits' share of the
  // libraries searched and their count.
  const CHitsCB& hits = document_.hitList;
  hitListTabs_->SetCaption(
      QString::fromStdString(hits.searchType == 0 ? "Hit List" : hits.DescribeHitList(&document_.services)));
  // Clears the box's choice under the guard, so that the change to -1 is not taken for the user's.
  if (hits.searchType == 0 && historyBox_ != nullptr) {  // no hit list of the history is on show
    fillingHistoryBox_ = true;
    historyBox_->setCurrentIndex(-1);
    fillingHistoryBox_ = false;
  }
  histogram_->Rebuild();
  // A list that lost rows (a library removed, a spectrum deleted) may have taken the hit
  // shown or the unknown with it: the panes show what the document holds now.
  ShowHitSpectrum();
  RefreshUnknownPanes();
  // The sheet's caption: the window's name and what its hit list is.
  setWindowTitle(QStringLiteral("Lib. Search - ") + QString::fromStdString(document_.title));
  UpdateToolBarStates();
}

void LibrarySearchFrame::RefreshUnknownPanes() {
  const LibraryList* libraries = &document_.services.Libraries();
  unknownSplitter_->ShowSpectrum(document_.unknown, libraries);
  unknownPlot_->SetSpectrum(document_.unknown);
}

void LibrarySearchFrame::HoldTextPanes(bool hold) {
  hitSplitter_->Text()->SetHeld(hold);
  unknownSplitter_->Text()->SetHeld(hold);
}

// Row -1 leaves the document without a hit, and -1 as score takes the highlight off the histogram.
// The panes are then redrawn from the emptied document.
void LibrarySearchFrame::ClearHitDisplay() {
  document_.SelectHit(-1, layout_.hits.selectedColumns);
  histogram_->SetSelectedScore(-1);
  ShowHitSpectrum();
}

// Goes back to the tab that SpecListActivated noted. When another tab is in front already, it
// stays.
void LibrarySearchFrame::LeaveSpecListTab() {
  if (unknownPane_->CurrentTab() == kUnknownSpecListTab) unknownPane_->SelectTab(tabBeforeSpecList_);
}

// Gives all plots their default ranges for the present pair, which undoes any zoom. To be called
// after a change of either spectrum, a threshold or a range option; ShowCompareRanges alone is
// enough when the plots' ranges are to be kept.
void LibrarySearchFrame::UpdateCompareDisplays() {
  const bool specList = DisplaysSpecList();
  const SpectrumRef& first = specList ? document_.specListSpectrum : document_.unknown;
  const CSpectPlotViewProp& firstSet = specList ? layout_.specListPlot : layout_.unknownPlot;
  // -1 stands for a limit that is switched off, so a threshold of 0 remains a value of its own.
  const auto threshold = [](const CSpectPlotViewProp& set) { return set.limitsOn ? set.threshold : -1; };
  PlotRange hitRange;
  PlotRange firstRange;
  ComputePairPlotRanges(hitRange, firstRange, layout_.display, first, document_.hitSpectrum, threshold(firstSet),
                        threshold(layout_.hitPlot));
  // The plots in hidden tabs get the range too and are ready when their tab comes to the front.
  for (CSpectPlotView* plot : {unknownPlot_, unknownSplitter_->Plot(), specListSplitter_->Plot()}) {
    plot->SetRange(firstRange);
  }
  for (CSpectPlotView* plot : {hitPlot_, hitSplitter_->Plot()}) plot->SetRange(hitRange);
  ShowCompareRanges();
}

bool LibrarySearchFrame::DisplaysSpecList() const { return unknownPane_->CurrentTab() == kUnknownSpecListTab; }

void LibrarySearchFrame::ShowCompareRanges() {
  // The displays draw with the plots' ranges as they stand (zoomed or not), both from the
  // smaller lower intensity bound.
  const bool specList = DisplaysSpecList();
  const SpectrumRef& first = specList ? document_.specListSpectrum : document_.unknown;
  // The two plots of the unknown are kept on the same range, so one speaks for both. These are
  // copies: the changes below reach the compare displays, while the plots keep their own bounds
  // and thresholds.
  PlotRange compareFirst = (specList ? specListSplitter_->Plot() : unknownPlot_)->Range();
  PlotRange compareHit = hitPlot_->Range();
  // With lower bounds of 0 and 5 both halves start at 0, so that equal intensities are drawn
  // equally high on both sides.
  compareFirst.intensityMin = compareHit.intensityMin = std::min(compareFirst.intensityMin, compareHit.intensityMin);
  const CCompareResultViewProp& compare = layout_.compare;
  if (compare.limitOn) compareFirst.labelThreshold = compareHit.labelThreshold = compare.threshold;
  // A Spec List entry that is not the unknown is no query of the hit list: it is compared
  // with none of its hits, and their scores are not shown beside it.
  const bool alone = specList && !SameUnknown(*document_.specListSpectrum, *document_.unknown);
  const SpectrumRef none = GetEmptySpectrum();
  comparePane_->SetSpectra(first, alone ? none : document_.hitSpectrum, compareFirst, compareHit);
  comparePane_->SetSplits(alone ? std::vector<SplitPeakEntry>() : MovedHitPeaks(first));
  // This has the last word over the caption ShowHitSpectrum set, which knows nothing of an entry
  // standing alone.
  comparePane_->SetCaption(alone ? QString() : QString::fromStdString(document_.hitCaption));
}

// Finds the hit's peaks that the comparison explains by a shift, with their texts, for the
// displays to draw. Empty for other algorithms and when either spectrum has no peaks.
std::vector<SplitPeakEntry> LibrarySearchFrame::MovedHitPeaks(const SpectrumRef& first) const {
  // Only the hybrid algorithms move peaks; the other comparisons would cost an engine call
  // for nothing the displays draw.
  const SpectrumRef& hit = document_.hitSpectrum;
  if (!ComparisonExplainsPeaks(document_.context.settings.searchOptions.searchType) || first->Peaks.empty() ||
      hit->Peaks.empty()) {
    return {};
  }
  // The call wants places for both scores, but only the explanations are used; the scores shown
  // come from the hit list.
  int32_t match = 0;
  int32_t reverseMatch = 0;
  std::vector<PeakExplanation> explanations;
  CompareSpectra(document_.context, first, hit, match, reverseMatch, explanations);
  return SplitPeaksOfExplanations(explanations, GetPeakTexts(hit));
}

void LibrarySearchFrame::OnDisplayRangeChanged(const PlotRange& upper, const PlotRange& lower) {
  // The upper window goes to the plots of the spectrum display 1 shows, the lower one to the
  // hit's; each plot keeps its own label threshold and loss reference.
  const auto take = [](CSpectPlotView* plot, const PlotRange& window) {
    // Starts from the plot's own range and copies just the window into it, which is how threshold
    // and loss reference stay the plot's own.
    PlotRange range = plot->Range();
    CopyPlotWindow(window, range);
    plot->SetRange(range);
  };
  if (DisplaysSpecList()) {
    take(specListSplitter_->Plot(), upper);
  } else {
    take(unknownPlot_, upper);
    take(unknownSplitter_->Plot(), upper);
  }
  take(hitPlot_, lower);
  take(hitSplitter_->Plot(), lower);
  // Uses the ranges just set. UpdateCompareDisplays would compute the defaults and undo the zoom
  // that is being carried over.
  ShowCompareRanges();
}

// Expects new entries at the top of the Spec List. Both views are reloaded before an entry is
// highlighted, and HighlightEntry comes before SpecListActivated, which reads the entry that the
// former put into the document.
void LibrarySearchFrame::InsertUnknownRows(int count) {
  if (count <= 0) return;
  specListNames_->ReloadList();
  specListStructs_->ReloadList();
  // The first new entry is the one highlighted and the one on show.
  HighlightEntry(0);
  SpecListActivated();
  UpdateToolBarStates();
}

void LibrarySearchFrame::RedrawAllViews() {
  // The Spec List may have changed under the views; what the user selected stays selected.
  ItemSelection names;
  ItemSelection cells;
  // Taken before the reload, and separately for each view, since the two selections may differ.
  specListNames_->SaveItemStates(&names);
  specListStructs_->SaveState(&cells);
  specListNames_->ReloadList();
  specListStructs_->ReloadList();
  specListNames_->RestoreItemStates(&names);
  // Cell states are kept by position; with another number of cells they would mark the wrong
  // entries, so they are dropped.
  if (cells.Count() == specListStructs_->Grid().items.Count()) specListStructs_->RestoreState(&cells);
  update();
}

// The first entry still selected becomes the one shown; with none left, -1 tells the document that
// no entry is chosen.
void LibrarySearchFrame::SpecListChanged() {
  RedrawAllViews();
  const std::vector<int> entries = SpecListViews().SelectedEntries();
  SpecListSelected(entries.empty() ? -1 : entries.front());
}

// The row is looked for by the hit that was on show, after the lists have been reloaded. When no
// row is left to show, the hit pane is emptied and the ranges are computed for the unknown alone.
void LibrarySearchFrame::FollowRemovedHits() {
  RefreshHitLists();
  const int32_t row = RowToShowAfterRemoval(document_.hitList, document_.hitSpectrum);
  if (row >= 0) {
    SelectHitRow(row);
  } else {
    ClearHitDisplay();
    UpdateCompareDisplays();
  }
}

intptr_t LibrarySearchFrame::OpenProgress(const std::string& title, const std::string& line1, const std::string& line2,
                                          const std::string& line4) {
  const std::u16string caption = platform::Utf8ToUtf16(title);
  const auto window = reinterpret_cast<intptr_t>(Progress_Create(1, 0, caption.c_str(), 0, 100, 1));
  if (window == 0) return 0;
  SetProgressString(window, 1, line1);
  SetProgressString(window, 2, line2);
  if (!line4.empty()) SetProgressString(window, 4, line4);
  return window;
}

void LibrarySearchFrame::SetProgressLine3(intptr_t window, const std::string& text) {
  if (window != 0) SetProgressString(window, 3, text);
}

// No window counts as not cancelled, so a search whose progress window could not be made is not
// stopped.
bool LibrarySearchFrame::ProgressCancelled(intptr_t window) {
  return window != 0 && Progress_IsCanceled(AsProgress(window)) != 0;
}

void LibrarySearchFrame::CloseProgress(intptr_t window) {
  if (window != 0) Progress_Close(AsProgress(window));
}

// Without registered hooks the text is dropped.
void LibrarySearchFrame::ShowStatusText(const std::string& text) {
  if (EngineUiHooks* hooks = GetEngineUiHooks()) hooks->ShowStatusText(text);
}

// Enter takes the MS/MS search, the default button. Cancel and Escape both end in the last return,
// and the caller gets Cancel.
TandemSearchChoice LibrarySearchFrame::AskTandemSearch(const std::string& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Tolvan"), QString::fromStdString(text), QMessageBox::NoButton,
                  this);
  QPushButton* msms = box.addButton(QStringLiteral("&MS/MS Search"), QMessageBox::YesRole);
  QPushButton* asSet = box.addButton(QStringLiteral("&EI Search"), QMessageBox::NoRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(msms);
  box.exec();
  if (box.clickedButton() == msms) return TandemSearchChoice::MsMs;
  if (box.clickedButton() == asSet) return TandemSearchChoice::AsSet;
  return TandemSearchChoice::Cancel;
}

// ---- commands

std::optional<bool> LibrarySearchFrame::IsCommandEnabled(unsigned id) const {
  using namespace libsearch;
  const CHitsCB& hits = document_.hitList;
  const SearchContext& context = document_.context;
  switch (id) {
    case kLibrarySearch:
      // Needs libraries chosen for this kind of search as well as a selected entry; either one
      // missing disables the command. The structure search has its own choice of libraries.
      return !context.libraries.SearchOrder(kSearchLibrarySpectrum).empty() && SpecListViews().HasSelectedEntries();
    case kStructureSearch:
      return !context.libraries.SearchOrder(kSearchStructureSimilarity).empty() && SpecListViews().HasSelectedEntries();
    case kClearHistory: return !document_.history.entries().empty();
    case kReplicates:
    case kBestMatchOnly:
    case kCloseAllReplicates: return hits.rows > 0;
    case kChangeLayout:
    case kDefaultLayout:
    case kComparePane:
    case kNeutralLoss:
    case kProperties:
    case kMzRange: return true;
    // Anchors are offered only while the neutral loss display is on.
    case kSetAnchors: return layout_.display.neutralLoss;
    case kPrintReport:
    case kPrintAutoReport: return hits.rows > 0;
    case kInterpreter:
    case kExportSelected:
    case kSendToCompareList: return hitCommands_->IsCommandEnabled(id);
    case kFileOpen: return static_cast<bool>(openFile);
    case kSubstructureIdentification:
      return !context.substructures.empty() && hits.rows > 0 && hits.searchType == kSearchLibrarySpectrum;
    case kStructureSearchInfo: return hits.rows > 0 && hits.searchType == kSearchStructureSimilarity;
    case kShowSearchOptions:
      return static_cast<bool>(showSearchSummary) &&
             (hits.searchType == kSearchLibrarySpectrum || hits.searchType == kSearchStructureSimilarity);
    case speclist::kCut:
    case speclist::kCopy:
    case speclist::kPaste: {
      // These commands belong to whichever list has the focus, and with the focus elsewhere they
      // are disabled rather than unknown.
      const FocusedList list = ListWithFocus();
      if (list == FocusedList::kSpecList) return specListCommands_->IsCommandEnabled(id).value_or(false);
      return list == FocusedList::kHitList && hitCommands_->IsCommandEnabled(id).value_or(false);
    }
    default: return std::nullopt;
  }
}

LibrarySearchFrame::FocusedList LibrarySearchFrame::ListWithFocus() const {
  // Within a window, Qt remembers the child that last had the focus. The list is therefore still
  // found while a menu is open over it.
  const QWidget* focus = focusWidget();
  const auto within = [focus](const QWidget* pane) {
    return focus != nullptr && (focus == pane || pane->isAncestorOf(focus));
  };
  if (within(specListTabs_)) return FocusedList::kSpecList;
  if (within(hitListTabs_)) return FocusedList::kHitList;
  return FocusedList::kNone;
}

// No value for commands that carry no check mark here. The Replicates and Best Matching Only
// buttons get theirs directly in UpdateToolBarStates.
std::optional<bool> LibrarySearchFrame::IsCommandChecked(unsigned id) const {
  using namespace libsearch;
  switch (id) {
    case kComparePane: return ComparePaneShown();
    case kNeutralLoss: return layout_.display.neutralLoss;
    default: return std::nullopt;
  }
}

// The one way in for toolbar, menus and program. True means that the command was available and has
// been handled, which includes the user declining a question it asked.
bool LibrarySearchFrame::OnCommand(unsigned id) {
  using namespace libsearch;
  const std::optional<bool> enabled = IsCommandEnabled(id);
  if (!enabled || !*enabled) {
    // A click on a checkable button flips it before the command gets here. When the command is
    // refused, this puts the mark back to what the document says.
    UpdateToolBarStates();
    return false;
  }
  switch (id) {
    case kLibrarySearch: SearchSelected(false); break;
    case kStructureSearch: SearchSelected(true); break;
    case kFileOpen: openFile(); break;
    case kClearHistory:
      // After clearing, the box is filled from the empty history and stands at no entry. The hit
      // list on show is left as it is.
      if (confirmClearHistory()) {
        document_.history.Clear();
        FillHistoryBox(document_.history.entries());
      }
      break;
    // Both flags are passed each time; the one not meant goes in with its present value, so
    // SetHitFilters leaves that filter alone.
    case kReplicates: SetHitFilters(!document_.replicates, document_.exactMatch); break;
    case kBestMatchOnly: SetHitFilters(document_.replicates, !document_.exactMatch); break;
    case kCloseAllReplicates: SetHitFilters(false, document_.exactMatch); break;
    case kChangeLayout: ChangeLayout(); break;
    case kDefaultLayout: DefaultLayout(); break;
    case kComparePane: ShowComparePane(!ComparePaneShown()); break;
    case kNeutralLoss:
      layout_.display.neutralLoss = !layout_.display.neutralLoss;
      UpdateCompareDisplays();
      break;
    case kProperties: EditProperties(); break;
    case kMzRange: EditPlotRanges(false); break;
    case kSetAnchors: EditPlotRanges(true); break;
    case kPrintReport: PrintReport(); break;
    case kPrintAutoReport: PrintAutoReportAsked(); break;
    case kInterpreter:
    case kExportSelected:
    case kSendToCompareList: hitCommands_->OnCommand(id); break;
    // The Edit menu's Cut, Copy and Paste do what those of the list's own menu do.
    case speclist::kCut:
    case speclist::kCopy:
    case speclist::kPaste:
      // IsCommandEnabled has already ruled out a focus outside both lists, so the other branch
      // means the hit list.
      if (ListWithFocus() == FocusedList::kSpecList) {
        specListCommands_->OnCommand(id);
      } else {
        hitCommands_->OnCommand(id);
      }
      break;
    case kSubstructureIdentification: ShowSubstructureInformation(); break;
    case kStructureSearchInfo: ShowStructureSearchInfo(); break;
    case kShowSearchOptions: ShowSearchOptions(); break;
    default: return false;
  }
  UpdateToolBarStates();
  return true;
}

// Sets buttons from the document's state rather than from clicks, so it can be called at any time
// and as often as wanted. A command without an answer is shown disabled.
void LibrarySearchFrame::UpdateToolBarStates() {
  using namespace libsearch;
  for (const auto& [id, action] : toolActions_) {
    action->setEnabled(IsCommandEnabled(id).value_or(false));
    if (id == kReplicates) action->setChecked(document_.replicates);
    if (id == kBestMatchOnly) action->setChecked(document_.exactMatch);
  }
}

}  // namespace tolvan
