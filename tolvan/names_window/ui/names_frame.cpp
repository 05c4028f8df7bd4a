/*
 * Puts together the names browsing window: a tool bar with the name edit and two boxes, a tabbed
 * pane with the names list and the structure strip, and a spectrum pane. Typing marks the edit as
 * modified; a timer tick finds the mark, fetches a names page and shows it in both views. A move
 * in a view puts the entry's key into the edit without that mark, so no fetch answers it. Both
 * views read the one page held in document_.context, while document_.current is the spectrum shown
 * and handed to commands. fetching_ keeps ticks and list keys out while a fetch pumps events.
 */
#include "tolvan/names_window/ui/names_frame.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/desktop_qt/print_preview.h"
#include "common/name_codec.h"
#include "platform/codepage.h"
#include "tolvan/base/search_type.h"
#include "tolvan/engine_client/engine_ui_hooks.h"
#include "tolvan/engine_client/name_list_browsing.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/library_search/ui/spect_views_tabs_wnd.h"
#include "tolvan/names_window/ui/name_edit.h"
#include "tolvan/names_window/ui/names_list_view.h"
#include "tolvan/names_window/ui/names_strip_view.h"
#include "tolvan/other_search/ui/list_spectrum_panes.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"
#include "tolvan/views/ui/tabbed_wnd.h"
#include "tolvan/views/ui/tolvan_tool_bar.h"
#include "tolvan/views/ui/view_property_sheet.h"

namespace tolvan {

using namespace names;

// The widgets must exist before ApplyPaneProperties, SelectTab and ApplyLayout, which work on what
// CreateToolBar and CreatePanes made. The timer gets its interval here but is started by
// UpdateActivation, once the frame is shown and active.
NamesFrame::NamesFrame(NamesDocument& document, IncrementalSearchLayout& layout, QWidget* parent)
    : QWidget(parent), document_(document), layout_(layout), source_(document.context), timer_(new QTimer(this)) {
  confirmBuildNameFiles = [this](const std::string& library) {
    const QString text = QString("Incremental search files for library %1 must be created.\nContinue?")
                             .arg(QString::fromStdString(library));
    return QMessageBox::question(this, QStringLiteral("Tolvan"), text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  };
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  CreateToolBar();
  box->addWidget(toolBar_);
  CreatePanes();
  box->addWidget(splitter_, 1);
  runPropertySheet = [this](IncrementalSearchLayout& copy, int page) {
    CViewPropertySheet sheet(QString{});
    InitForNames(sheet, copy, document_.context.riDatabaseOpen);
    sheet.ShowPage(page);
    return sheet.exec() == QDialog::Accepted;
  };
  ApplyPaneProperties();
  listsPane_->SelectTab(0);
  spectrumPane_->SelectTab(0);
  ApplyLayout(layout_);
  timer_->setInterval(kTypingPeriodMs);
  connect(timer_, &QTimer::timeout, this, [this] { TypingTick(); });
  // The timer follows the window's and the program's activation.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { UpdateActivation(); });
}

NamesFrame::~NamesFrame() = default;

void NamesFrame::CreateToolBar() {
  toolBar_ = new CTolvanToolBar(this);
  // Placeholders the controls replace: edit, separator, Clear, separator, alpha, separator,
  // library box, separator, replicate box.
  toolBar_->addAction(QString());
  toolBar_->addSeparator();
  toolBar_->addAction(QString());
  toolBar_->addSeparator();
  alphaAction_ = toolBar_->AddButton(QStringLiteral("Alpha"), "alpha");
  alphaAction_->setCheckable(true);
  alphaAction_->setToolTip("Incremental search mode: letters only, or letters and digits");
  connect(alphaAction_, &QAction::triggered, this, [this] { ToggleAlpha(); });
  toolBar_->addSeparator();
  toolBar_->addAction(QString());
  toolBar_->addSeparator();
  toolBar_->addAction(QString());

  nameEdit_ = new CIncrEdit;
  nameEdit_->setObjectName("nameEdit");
  toolBar_->AddNameEdit(nameEdit_);
  nameEdit_->setModified(false);
  clearButton_ = new QPushButton;
  toolBar_->AddTextButton(clearButton_, QStringLiteral("Clear"));
  connect(clearButton_, &QPushButton::clicked, this, [this] { ClearText(); });
  libraryBox_ = new QComboBox;
  libraryBox_->setObjectName("libraryBox");
  toolBar_->AddComboBox(static_cast<int>(kLibraryBox), libraryBox_, 6, 200);
  replicateBox_ = new QComboBox;
  replicateBox_->setObjectName("replicateBox");
  toolBar_->AddComboBox(static_cast<int>(kReplicateBox), replicateBox_, 8, 200);
  // A widget in a tool bar is shown and hidden through its action, so the replicate box's action
  // is looked up and kept for FillReplicateBox.
  for (QAction* a : toolBar_->actions()) {
    if (toolBar_->widgetForAction(a) == replicateBox_) replicateAction_ = a;
  }
  replicateAction_->setVisible(false);
  // The activated signal comes from the user's choice and not from setCurrentIndex, so code that
  // fills or resets the boxes does not start ChooseLibrary or ChooseReplicate.
  connect(libraryBox_, &QComboBox::activated, this, [this](int index) { ChooseLibrary(index); });
  connect(replicateBox_, &QComboBox::activated, this, [this](int index) { ChooseReplicate(index); });
}

void NamesFrame::CreatePanes() {
  splitter_ = new CResizedSplitter(Qt::Horizontal, this);
  listsPane_ = new CTabbedWnd;
  namesList_ = new CIncrementalView(source_);
  listsPane_->AddTabWindow(namesList_, QStringLiteral("Names"));
  namesStrip_ = new CIncrementalStructsView(source_);
  listsPane_->AddTabWindow(namesStrip_, QStringLiteral("Structures"));
  spectrumPane_ = new CSpectViewsTabsWnd;
  plotText_ = spectrumPane_->PlotText();
  // The plot passes itself along so that EditProperties can open the page that belongs to it,
  // wherever the focus is.
  for (CSpectPlotView* plot : spectrumPane_->Plots()) plot->showProperties = [this, plot] { EditProperties(plot); };
  // A structure attached in a plot belongs to the current spectrum, which the list's
  // commands hand on.
  spectrumPane_->spectrumAttached = [this](const SpectrumRef& spectrum) { document_.current = spectrum; };
  plotText_->Text()->commentFields = [this] {
    return SplitCommentFields(document_.context.settings.peptide.commentFields);
  };
  splitter_->addWidget(listsPane_);
  splitter_->addWidget(spectrumPane_);

  namesList_->entryName = [this](int entry) { return DecodeNameCodes(GetNameListName(entry, document_.context)); };
  namesList_->selectionMoved = [this](int entry) { SetEditTextFromEntry(entry); };
  namesList_->showEntry = [this](int entry) { ShowNameEntry(entry); };
  // The strip copies the list's callbacks, here and below, so the list's must be set first; copied
  // earlier they would be empty. Moves in either tab then reach the same edit and spectrum pane.
  namesStrip_->entryName = namesList_->entryName;
  namesStrip_->readStructure = [this](int entry, MoleculeRef& structure, std::string& formula) {
    return ReadNameListStructure(document_.context, entry, structure, formula);
  };
  namesStrip_->currentMoved = namesList_->selectionMoved;
  namesStrip_->showEntry = namesList_->showEntry;
  // The list keys typed in the name edit move the shown list; not while a fetch runs (its
  // event pump delivers keys, and the engine takes one command at a time).
  nameEdit_->listKeyPressed = [this](int key) {
    if (fetching_) return false;
    return StripShown() ? namesStrip_->HandleKey(key) : namesList_->HandleKey(key);
  };
  nameEdit_->listKeyReleased = [this](int key) {
    if (fetching_) return;
    StripShown() ? namesStrip_->KeyReleased(key) : namesList_->KeyReleased(key);
  };
  nameEdit_->wheelTurned = [this](int delta) {
    if (fetching_) return;
    StripShown() ? namesStrip_->Wheel(delta) : namesList_->Wheel(delta);
  };
  // Connected once both views exist, because ListTabChanged reads one and shows the other.
  connect(listsPane_->Tabs(), &QTabWidget::currentChanged, this, [this](int index) { ListTabChanged(index); });
  for (QWidget* view : {static_cast<QWidget*>(namesList_), static_cast<QWidget*>(namesStrip_)}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) { ShowContextMenu(view, at); });
  }
  // Either view's entry goes to other windows as their spectra do (Copy waits for a Paste, a
  // drag ends in a drop), and to other programs as its structure.
  for (QWidget* view : {static_cast<QWidget*>(namesList_), static_cast<QWidget*>(namesStrip_)}) {
    SpectrumDragDrop::Install(view, [this] { return CurrentEntryLocators(); }, {})->SetDragData([this] {
      return CurrentEntryData();
    });
  }
  const std::pair<unsigned, const char*> menu[] = {
      {kCopy, "&Copy"},
      {0, nullptr},
      {kExportSelected, "&Export Selected"},
      {kSendToSpecList, "Spec List"},
      {kSendToCompareList, "Compare List"},
      {kRunBrenzik, "Brenzik"},
      {kCopyStructure, "Copy Structure to Clipboard"},
      {kSendToDrawingProgram, "Default Structure Editor"},
      {0, nullptr},
      {kLibrarySearch, "&Library Search"},
      {kStructureSimilaritySearch, "Structure Similarity Search"},
      {0, nullptr},
      {kProperties, "&Properties"}};
  for (const auto& [id, text] : menu) AddListMenuItem(id, text ? QString::fromLatin1(text) : QString());
  // The strip prints its cells; the names list has no printing.
  AddMenuItem(namesStrip_, 0, QString());
  AddMenuItem(namesStrip_, kPrint, QStringLiteral("&Print..."));
  AddMenuItem(namesStrip_, kPrintPreview, QStringLiteral("Print Pre&view"));
}

// Id 0 makes a separator. Any other id is stored as the action's data, where ShowContextMenu reads
// it to ask IsCommandEnabled, and triggering the action runs OnCommand with it. The menu shows the
// items in the order they were added.
void NamesFrame::AddMenuItem(QWidget* view, unsigned id, const QString& text) {
  auto* action = new QAction(text, view);
  action->setSeparator(id == 0);
  action->setData(id);
  if (id != 0) connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  view->addAction(action);
}

// Each view gets an action of its own, so enabling the items for one view's menu leaves the
// other's alone.
void NamesFrame::AddListMenuItem(unsigned id, const QString& text) {
  AddMenuItem(namesList_, id, text);
  AddMenuItem(namesStrip_, id, text);
}

void NamesFrame::ShowContextMenu(QWidget* view, const QPoint& at) {
  // Each item is enabled as its command can run on the entry now: an entry without a
  // structure offers no structure commands.
  for (QAction* action : view->actions()) {
    // A command that nobody answers for has no value and is shown disabled.
    if (!action->isSeparator()) action->setEnabled(IsCommandEnabled(action->data().toUInt()).value_or(false));
  }
  // A scroll area's request comes in its viewport's coordinates.
  const auto* area = qobject_cast<const QAbstractScrollArea*>(view);
  QMenu::exec(view->actions(), (area != nullptr ? area->viewport() : view)->mapToGlobal(at), nullptr, view);
}

// The tab numbers follow the order in CreatePanes: 0 is the names list, 1 the structure strip.
bool NamesFrame::StripShown() const { return listsPane_->CurrentTab() == 1; }

// The index counts within the page now fetched, not within the whole library, so it must not be
// kept across a fetch. It is negative when the shown view has no entry.
int NamesFrame::CurrentEntry() const {
  return StripShown() ? namesStrip_->Pager().Current() : namesList_->Pager().Selection();
}

void NamesFrame::ListTabChanged(int index) {
  // Both tabs show the one names page; a move in one may have fetched another page.
  if (index == 1) {
    const int entry = namesList_->Pager().Selection();
    // The other tab's entry becomes both top and current: entry 7 asks for top 7 and selection 7.
    // Without an entry, the page is asked for from its first row with nothing selected.
    namesStrip_->ShowPage(entry < 0 ? 0 : entry, entry, false);
  } else if (index == 0) {
    const int entry = namesStrip_->Pager().Current();
    namesList_->ShowPage(entry < 0 ? 0 : entry, entry, false);
  }
}

void NamesFrame::AddSendToPrograms(const std::vector<std::string>& menuTexts) {
  for (size_t i = 0; i < menuTexts.size(); ++i) {
    // The position of a text decides its id: three texts get kSendToFirstProgram, that plus 1 and
    // that plus 2. The order must therefore match what the receiver of the command expects.
    AddListMenuItem(kSendToFirstProgram + static_cast<unsigned>(i), QString::fromStdString(menuTexts[i]));
  }
}

// ---- start and commands

void NamesFrame::OnNewDocument() {
  libraryBox_->clear();
  for (const std::string& name : document_.LibraryNames()) libraryBox_->addItem(QString::fromStdString(name));
  // Qt::MatchFixedString ignores case. A remembered library that is no longer in the box gives way
  // to the first item, and an empty box gets no selection.
  const int at = libraryBox_->findText(QString::fromStdString(document_.RememberedLibrary()), Qt::MatchFixedString);
  libraryBox_->setCurrentIndex(at >= 0 ? at : (libraryBox_->count() > 0 ? 0 : -1));
  nameEdit_->SetAlpha(layout_.alpha);
  alphaAction_->setChecked(layout_.alpha);
  // Mode and text go into the edit before the restart, which reads both back from it. setText also
  // clears the modified mark, so the timer does not fetch the same page again.
  nameEdit_->setText(QString::fromStdString(layout_.key));
  nameEdit_->end(false);
  RestartNameSearch();
}

bool NamesFrame::OnCommand(unsigned id) {
  // This test carries the preconditions of the cases below: it has made sure that the callback a
  // command uses is set and that an entry or spectrum is there. Both false and no value end here,
  // so the commands need no tests of their own.
  if (IsCommandEnabled(id) != true) return false;
  switch (id) {
    case kToggleAlpha: ToggleAlpha(); return true;
    case kChangeLayout: ChangeLayout(); return true;
    case kDefaultLayout: DefaultLayout(); return true;
    case kPaste: nameEdit_->PasteFiltered(); return true;
    case kProperties: EditProperties(); return true;
    case kExportSelected: ExportSelected(); return true;
    case kCopy: CopyCurrentEntry(); return true;
    // A print that was not carried out, such as a cancelled one, counts as a command not done.
    case kPrint: return PrintStrip() == PrintResult::kPrinted;
    case kPrintPreview: PreviewStrip(); return true;
    case kSendToSpecList: addToSpecList({document_.current->Locator}); return true;
    case kSendToCompareList: sendToCompareList({document_.current->Locator}); return true;
    case kLibrarySearch:
    case kStructureSimilaritySearch:
      runSearch({document_.current->Locator}, id == kLibrarySearch ? kSearchLibrarySpectrum : kSearchStructureSimilarity);
      return true;
    // The spectrum handed on can be null; spectrumCommandEnabled was asked with the same pointer
    // and decides whether the command can do without it.
    default: return spectrumCommand && spectrumCommand(id, CurrentSpectrumWithData());
  }
}

// Returns no value when the id is not one of the cases here and no spectrumCommandEnabled is set
// to ask. Copy and Export need just an entry, because they read its spectrum themselves; the send
// and search commands use document_.current, which must hold peaks or a structure.
std::optional<bool> NamesFrame::IsCommandEnabled(unsigned id) const {
  const bool withData = CurrentSpectrumWithData() != nullptr;
  switch (id) {
    case kToggleAlpha:
    case kChangeLayout:
    case kDefaultLayout:
    case kPaste:
    case kProperties: return true;
    case kExportSelected: return exportSpectra && CurrentEntry() >= 0;
    case kCopy: return CurrentEntry() >= 0;
    case kPrint:
    case kPrintPreview: return StripShown() && namesStrip_->Pager().Count() > 0;
    case kSendToSpecList: return addToSpecList && withData;
    case kSendToCompareList: return sendToCompareList && withData;
    case kLibrarySearch:
    case kStructureSimilaritySearch: {
      const int type = id == kLibrarySearch ? kSearchLibrarySpectrum : kSearchStructureSimilarity;
      // A search also needs at least one library in the search order of its own type, so one of
      // the two searches can be enabled while the other is not.
      return runSearch && withData && !document_.context.libraries.SearchOrder(type).empty();
    }
    default:
      if (!spectrumCommandEnabled) return std::nullopt;
      return spectrumCommandEnabled(id, CurrentSpectrumWithData());
  }
}

// Null stands for a current spectrum with neither peaks nor a structure; one of them is enough.
// The pointer leads into document_.current and must not be kept past a change of it.
const Spectrum* NamesFrame::CurrentSpectrumWithData() const {
  const Spectrum& current = document_.current.get();
  return current.Peaks.empty() && current.Structure.empty() ? nullptr : &current;
}

void NamesFrame::ExportSelected() {
  SpectrumRef selected;
  const int index = CurrentEntry();
  // The entry is read afresh because document_.current can belong to another name when automatic
  // display is off. If the read fails, nothing is exported.
  if (ReadNameListSpectrum(index, document_.context, selected, {})) exportSpectra({selected->Locator});
}

// Gives one locator, or an empty list when there is no entry or its spectrum cannot be read.
std::vector<SpectrumLocator> NamesFrame::CurrentEntryLocators() const {
  SpectrumRef spectrum;
  const int entry = CurrentEntry();
  if (entry < 0 || !ReadNameListSpectrum(entry, document_.context, spectrum, {})) return {};
  return {spectrum->Locator};
}

// The caller owns the result. It is null without an entry, after a failed read, or when neither
// structureData nor the strip put in a format; the unique_ptr then frees the empty object.
// Pictures are added just while the strip is the shown tab.
QMimeData* NamesFrame::CurrentEntryData() const {
  SpectrumRef spectrum;
  const int entry = CurrentEntry();
  if (entry < 0 || !ReadNameListSpectrum(entry, document_.context, spectrum, {.structure = true})) return nullptr;
  auto copy = std::unique_ptr<QMimeData>(structureData ? structureData(*spectrum) : nullptr);
  if (!copy) copy = std::make_unique<QMimeData>();
  if (StripShown()) namesStrip_->AddItemPictures(*copy, entry, true);
  return copy->formats().isEmpty() ? nullptr : copy.release();
}

void NamesFrame::CopyCurrentEntry() {
  // The list is replaced even when no locator could be read, so an entry copied earlier does not
  // stay behind for the next Paste.
  SpectrumTransferList(kCommandTransferList) = CurrentEntryLocators();
  // Other programs get the structure and the picture; the clipboard keeps what it held when
  // there are neither.
  if (QMimeData* copy = CurrentEntryData()) QApplication::clipboard()->setMimeData(copy);
}

PrintResult NamesFrame::PrintStrip() {
  const std::unique_ptr<PrintJob> job = namesStrip_->MakePrintJob();
  return PrintAskedFrom(*job, namesStrip_);
}

void NamesFrame::PreviewStrip() {
  const std::unique_ptr<PrintJob> job = namesStrip_->MakePrintJob();
  PreviewAskedFrom(*job, namesStrip_);
}

// The list and the strip share one set of properties, layout_.names. Changing layout_ alone alters
// nothing on screen; this call hands the values to the views.
void NamesFrame::ApplyPaneProperties() {
  namesList_->ApplyViewProp(layout_.names);
  namesStrip_->ApplyViewProp(layout_.names);
  spectrumPane_->ApplyProperties(layout_.plot, layout_.text);
}

void NamesFrame::EditProperties(const QWidget* pane) {
  const QWidget* focus = pane != nullptr ? pane : focusWidget();
  const auto within = [focus](const QWidget* part) { return focus != nullptr && (focus == part || part->isAncestorOf(focus)); };
  // Page 2 is for the spectrum text, 1 for the plots and 0 for everything else, such as either
  // names view. Without a pane given, the widget with the focus decides.
  const int page = within(plotText_->Text()) ? 2 : spectrumPane_->InPlots(focus) ? 1 : 0;
  // The sheet edits a copy, so leaving it with Cancel keeps layout_ and the views as they were.
  IncrementalSearchLayout copy = layout_;
  if (!runPropertySheet || !runPropertySheet(copy, page)) return;
  layout_ = copy;
  ApplyPaneProperties();
}

std::string NamesFrame::CurrentLibrary() const {
  return libraryBox_->currentIndex() >= 0 ? libraryBox_->currentText().toStdString() : std::string();
}

// ---- the search

void NamesFrame::RestartNameSearch() {
  // namesLibrary_ records the library whose names are on the page, which can differ from the box
  // for a while: ChooseLibrary and RemoveLibrary compare against it and ChooseLibrary goes back to
  // it.
  namesLibrary_ = CurrentLibrary();
  const int selection = document_.RestartNameSearch(namesLibrary_, nameEdit_->Alpha(), nameEdit_->text().toStdString());
  ShowNamesPage(selection, 0);
  // With no library there is no entry to show, so the replicate box and the spectrum pane are
  // filled straight from what the document now holds.
  if (namesLibrary_.empty()) {
    FillReplicateBox();
    RefreshSpectrumPane();
    return;
  }
  if (layout_.names.autoDisplay) ShowNameEntry(selection);
}

void NamesFrame::AddLibrary(const std::string& name) {
  const QString text = QString::fromStdString(name);
  // The comparison ignores case, so a library added again under other capitals does not get a
  // second item.
  if (libraryBox_->findText(text, Qt::MatchFixedString) >= 0) return;
  libraryBox_->addItem(text);
  if (libraryBox_->currentIndex() < 0) libraryBox_->setCurrentIndex(0);
}

// Takes the library out of the box and lets the document adjust to it before anything is searched
// or drawn, since the panes are filled from the document. Returns 1 when FollowRemovedLibrary
// reports true, otherwise 0.
int NamesFrame::RemoveLibrary(const std::string& name, int index) {
  const int item = libraryBox_->findText(QString::fromStdString(name), Qt::MatchFixedString);
  if (item >= 0) libraryBox_->removeItem(item);
  const bool emptied = document_.FollowRemovedLibrary(index);
  // Losing the library being browsed starts a new search in the first one left. With none left the
  // index is -1, CurrentLibrary gives an empty name and the restart takes its branch for no
  // library.
  if (platform::EqualNoCase(name, namesLibrary_)) {
    libraryBox_->setCurrentIndex(libraryBox_->count() > 0 ? 0 : -1);
    RestartNameSearch();
  } else {
    // The spectrum shown and its replicates may have moved down one: the panes take them.
    FillReplicateBox();
    RefreshSpectrumPane();
  }
  return emptied ? 1 : 0;
}

// The selection comes first here but second in the views' ShowPage. The hidden view is updated
// too, since both show the same page.
void NamesFrame::ShowNamesPage(int selection, int top) {
  namesList_->ShowPage(top, selection, false);
  namesStrip_->ShowPage(top, selection, false);
}

void NamesFrame::SetEditTextFromEntry(int index) {
  // The list moved away from what was typed: the status text of the typing goes.
  if (EngineUiHooks* hooks = GetEngineUiHooks()) hooks->ShowStatusText({});
  const std::string key = GetNameListKey(index, document_.context);
  nameEdit_->setText(QString::fromStdString(key));  // leaves the modified flag clear: no fetch follows
  nameEdit_->end(false);
}

void NamesFrame::ShowNameEntry(int index) {
  // The document must take the entry first: the replicate items and the spectrum drawn next are
  // both read from it.
  document_.ShowNameEntry(index);
  FillReplicateBox();
  RefreshSpectrumPane();
}

void NamesFrame::FillReplicateBox() {
  replicateBox_->clear();
  const std::vector<std::string> items = document_.ReplicateItems();
  for (const std::string& item : items) replicateBox_->addItem(QString::fromStdString(item));
  replicateBox_->setCurrentIndex(items.empty() ? -1 : 0);
  // The box is hidden altogether when the entry has no replicates; otherwise its first item is
  // chosen, without ChooseReplicate being called.
  replicateAction_->setVisible(!items.empty());
}

void NamesFrame::ChooseReplicate(int index) {
  if (index < 0) return;
  document_.ChooseReplicate(index);
  RefreshSpectrumPane();
  // TypingTick returns early while the replicate box has the focus, so giving it back to the edit
  // lets typing be noticed again.
  nameEdit_->setFocus();
}

void NamesFrame::RefreshSpectrumPane() {
  spectrumPane_->ShowSpectrum(document_.current, &document_.context.libraries);
}

void NamesFrame::ToggleAlpha() {
  const bool alpha = !nameEdit_->Alpha();
  nameEdit_->SetAlpha(alpha);
  alphaAction_->setChecked(alpha);
  layout_.alpha = alpha;
  const int selected = CurrentEntry();
  if (selected >= 0) {
    // The selected name's key in the new order replaces the typed text.
    document_.context.nameList.mode = alpha ? 0 : 1;
    const std::string key = GetNameListKey(selected, document_.context);
    if (!key.empty()) {
      nameEdit_->setText(QString::fromStdString(key));
      nameEdit_->end(false);
    }
  }
  RestartNameSearch();
}

void NamesFrame::ClearText() {
  // setText clears the modified mark, so the names shown stay until something is typed.
  nameEdit_->setText(QString());
  nameEdit_->setCursorPosition(0);
  nameEdit_->setFocus();
}

// Switches to the chosen library if its name search files exist or can be built now with the
// user's consent. Choosing the library already browsed, in whatever capitals, does nothing.
void NamesFrame::ChooseLibrary(int index) {
  if (index < 0) return;
  const std::string chosen = libraryBox_->itemText(index).toStdString();
  if (platform::EqualNoCase(chosen, namesLibrary_)) return;
  SearchContext& context = document_.context;
  bool ready = HasNameSearchFiles(context, chosen);
  if (!ready && confirmBuildNameFiles && confirmBuildNameFiles(chosen)) {
    EngineUiHooks* hooks = GetEngineUiHooks();
    // The handle stays 0 without hooks or when no window was made. It is passed on to the build
    // all the same, but the calls that need a window are skipped.
    const intptr_t progress =
        hooks != nullptr ? hooks->CreateProgressWindow("Creating incremental search files", 0, 100, true) : 0;
    if (hooks != nullptr && progress != 0) hooks->SetProgressLine(progress, 2, chosen);
    ready = CreateNameSearchFiles(chosen, context, progress);
    if (hooks != nullptr && progress != 0) hooks->CloseProgressWindow(progress);
  }
  if (ready) {
    RestartNameSearch();
  } else {
    // The library browsed before stays chosen; its page is shown unchanged.
    const int previous = libraryBox_->findText(QString::fromStdString(namesLibrary_), Qt::MatchFixedString);
    // Setting the index in code does not send activated, so going back does not run this method
    // again.
    if (previous >= 0) libraryBox_->setCurrentIndex(previous);
  }
  nameEdit_->setFocus();
}

// ---- the typing timer

namespace {

// The frame is the workbook's active sheet (or stands alone).
bool IsActiveSheet(const QWidget* frame) {
  const auto* sheet = qobject_cast<const QMdiSubWindow*>(frame->parentWidget());
  return sheet == nullptr || sheet->mdiArea() == nullptr || sheet->mdiArea()->activeSubWindow() == sheet;
}

}  // namespace

void NamesFrame::SetTypingTimer(bool on) {
  if (on) {
    // Starting a running QTimer begins its interval anew, so repeated activations would push the
    // next tick back.
    if (!timer_->isActive()) timer_->start();
    // Focus in a sheet activates it: only the active sheet takes it.
    if (IsActiveSheet(this)) nameEdit_->setFocus();
  } else {
    timer_->stop();
  }
}

bool NamesFrame::TypingTimerRunning() const { return timer_->isActive(); }

// Runs at each timer period: it leaves when the user is busy elsewhere, brings the focus back to
// the name edit, and fetches if the text was edited since the last fetch. The tests for being
// active come before the focus is moved, because taking the focus would activate this sheet.
void NamesFrame::TypingTick() {
  // A fetch's event pump delivers timer ticks too: one fetch at a time. Only the active
  // sheet looks at its edit, and not while a print preview is open over the program.
  if (fetching_ || !IsActiveSheet(this) || desktop::PrintPreviewShown()) return;
  const QWidget* focus = QApplication::focusWidget();
  // The user is choosing in a box or about to press "Clear".
  if (focus != nullptr && (focus == libraryBox_ || focus == replicateBox_ || focus == clearButton_ ||
                           libraryBox_->view()->isAncestorOf(focus) || replicateBox_->view()->isAncestorOf(focus))) {
    return;
  }
  // A text selection being dragged in the spectrum text keeps its focus.
  if (QApplication::mouseButtons() != Qt::NoButton && focus != nullptr && plotText_->isAncestorOf(focus)) return;
  if (focus != nameEdit_) nameEdit_->setFocus();
  if (!nameEdit_->isModified()) return;
  // The mark is cleared before the fetch, not after it. A key delivered by the fetch's event pump
  // sets it again and the next tick fetches for the longer text; clearing it afterwards would lose
  // that key.
  nameEdit_->setModified(false);
  fetching_ = true;
  FetchNamesFromText(document_.context, nameEdit_->text().toStdString(), reinterpret_cast<intptr_t>(nameEdit_));
  fetching_ = false;
  ++tickFetches_;
  const int selection = document_.SelectionAfterTyping();
  // Selection 4 shows the page from row 0 with entry 4 selected; a negative selection, for no
  // name, passes -1 as the top as well.
  ShowNamesPage(selection, selection < 0 ? -1 : 0);
  if (!layout_.names.autoDisplay) return;
  // The spectrum follows once the keys waiting meanwhile are in: the names come first, and
  // a key typed since makes the next tick's page the one to show.
  QTimer::singleShot(0, this, [this, selection] {
    // The request is dropped if the user has meanwhile moved to another entry: with selection 0
    // and a Down in between, the current entry is 1 and this spectrum is no longer wanted.
    if (!nameEdit_->isModified() && !fetching_ && CurrentEntry() == selection) ShowNameEntry(selection);
  });
}

// Works out the timer's state afresh from visibility, active sheet and program state, so it can be
// called on any of these events in any order.
void NamesFrame::UpdateActivation() {
  SetTypingTimer(isVisible() && IsActiveSheet(this) && QGuiApplication::applicationState() == Qt::ApplicationActive);
}

void NamesFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (auto* sheet = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    // The frame can be shown many times; Qt::UniqueConnection keeps one connection. It works with
    // a member function pointer but not with a lambda, so the slot must stay a method.
    connect(sheet, &QMdiSubWindow::windowStateChanged, this, &NamesFrame::UpdateActivation, Qt::UniqueConnection);
  }
  UpdateActivation();
}

void NamesFrame::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A tick in a hidden frame would take the focus for an edit that cannot be seen.
  SetTypingTimer(false);
}

// ---- arrangements

int NamesFrame::CurrentArrangement() const { return Panes().Arrangement(); }

void NamesFrame::ArrangePanes(int arrangement) { Panes().Arrange(arrangement); }

void NamesFrame::ChangeLayout() {
  // Painting is held back while the panes move, so the steps in between are not drawn.
  setUpdatesEnabled(false);
  Panes().ArrangeNext();
  setUpdatesEnabled(true);
  update();
}

void NamesFrame::DefaultLayout() {
  setUpdatesEnabled(false);
  Panes().ArrangeDefault();
  layout_.names.ResetColors();
  layout_.plot.ResetColors();
  layout_.text.ResetColors();
  // The colours were reset in layout_ alone; this brings them to the views.
  ApplyPaneProperties();
  setUpdatesEnabled(true);
  update();
}

// Writes into the caller's layout and leaves layout_ as it is. The key and the alpha mode saved
// here are put back by OnNewDocument, not by ApplyLayout, which passes on to the panes alone.
void NamesFrame::GetLayout(IncrementalSearchLayout& layout) const {
  layout.key = nameEdit_->text().toStdString();
  Panes().GetLayout(layout);
  layout.alpha = nameEdit_->Alpha();
}

void NamesFrame::ApplyLayout(const IncrementalSearchLayout& layout) { Panes().ApplyLayout(layout); }

// Made anew for each call around the four widgets, so nothing stored in the helper itself lasts
// until the next call.
ListSpectrumPanes NamesFrame::Panes() const { return {splitter_, listsPane_, spectrumPane_, plotText_}; }

}  // namespace tolvan
