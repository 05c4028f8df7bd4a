/*
 * Puts a reference plot, the tabbed compare displays and the entry list into one splitter and
 * keeps them on the same pair of spectra. Changes of the document arrive as events that update the
 * pager; when its current entry moves, UpdateDisplays recomputes ranges_ and ShowRanges hands them
 * to the panes. A zoom in a pane is first written into ranges_ and then shown the same way.
 * Commands pass IsCommandEnabled before OnCommand runs them, and for many of them the pane with
 * the focus decides which spectra they act on.
 */
#include "tolvan/compare/ui/compare_frame.h"

#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "tolvan/compare/ui/compare_commands.h"
#include "tolvan/compare/compare_hand_over.h"
#include "tolvan/compare/ui/compare_list_view.h"
#include "tolvan/compare/ui/subtraction_view.h"
#include "tolvan/engine_client/molecule.h"
#include "tolvan/engine_client/spectrum.h"
#include "tolvan/engine_client/spectrum_peak_texts.h"
#include "tolvan/engine_client/spectrum_structure.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/views/ui/spectrum_drag_drop.h"
#include "tolvan/library_search/ui/compare_display_menu.h"
#include "tolvan/library_search/ui/compare_views.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/plot/split_peaks.h"
#include "tolvan/printing/ui/qt_print_device.h"
#include "tolvan/spectrum_dialogs/ui/plot_range_dialogs.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/view_property_sheet.h"

namespace tolvan {

using namespace compare;

namespace {

// The fourth tab, after the three displays the Lib. Search window shows too.
constexpr int kSubtractionTab = 3;
// Reference, displays, list: the default shares of the height.
const std::vector<double> kDefaultRows = {0.25, 0.25, 0.5};
constexpr int kLibrarySearchType = 8;
constexpr int kStructureSearchType = 9;
// The list that "Copy", "Paste" and the send-to commands hand spectra over in.
constexpr int kTransferList = 0;

// A structure without peaks is enough, since such an entry can still be drawn or handed to the
// structure commands.
bool HasPeaksOrStructure(const SpectrumRef& spectrum) {
  return !spectrum->Peaks.empty() || HasStructure(spectrum);
}

}  // namespace

// The panes and their handlers come first, then the document's events and the layout, and the
// first refresh last, because ShowRanges writes to each pane.
CompareFrame::CompareFrame(CompareDocument& document, CompareLayout& layout, CompareFrameServices services,
                           QWidget* parent)
    : QWidget(parent), document_(document), layout_(layout), services_(std::move(services)) {
  splitter_ = new CResizedSplitter(Qt::Vertical);
  referencePlot_ = new CSpectPlotView;
  referencePlot_->showProperties = [this] { EditProperties(referencePlot_); };
  // A structure attached in the reference's plot makes it the reference, so the next refresh
  // of the displays shows it rather than the spectrum read before.
  referencePlot_->spectrumAttached = [this](const SpectrumRef& spectrum) { document_.SetReference(spectrum); };
  resultTabs_ = new CCompareResultTabsWnd;
  subtraction_ = new CompareSubtractionView;
  resultTabs_->AddTabWindow(subtraction_, QStringLiteral("Subtraction"));
  list_ = new CompareListView(document_);
  // The splitter becomes the parent of the panes, and the box layout below makes the frame the
  // parent of the splitter, so Qt deletes them with the frame. The order of these calls is the
  // order of the shares in kDefaultRows.
  splitter_->addWidget(referencePlot_);
  splitter_->addWidget(resultTabs_);
  splitter_->addWidget(list_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(splitter_);

  list_->entryLabel = [this](int index) { return EntryLabel(index); };
  list_->contextMenu = [this](const QPoint& global, int row) { ShowListMenu(global, row); };
  // Moving to another entry keeps a zoom, so the next spectrum appears in the same m/z window.
  list_->Pager().currentMoved = [this] { UpdateDisplays(false); };
  referencePlot_->rangeChanged = [this](const PlotRange& range) {
    // A zoom of the reference holds for the list and the displays too.
    ranges_.plot = range;
    CopyMzWindow(range, ranges_.list);
    // A range that is no longer zoomed is not kept as it came: both ranges are computed again from
    // the pair and the scale setting, which replaces the two values just copied.
    if (!range.zoomed) {
      UpdateDisplays(true);
      return;
    }
    ShowRanges();
  };
  list_->zoomed = [this](const PlotRange& range) {
    // A zoom of the list holds for the reference and, unless their zoom is independent, for
    // its intensities too.
    ranges_.list = range;
    if (layout_.result.independentZoom) {
      CopyMzWindow(range, ranges_.plot);
    } else {
      CopyPlotWindow(range, ranges_.plot);
    }
    ShowRanges();
  };
  list_->zoomOut = [this] { OnCommand(kZoomOut); };
  // A zoom in a compare display holds for the reference and the list; its double click
  // undoes it.
  const auto displayZoomed = [this](const PlotRange& upper, const PlotRange& lower) { OnDisplayRangeChanged(upper, lower); };
  const auto displayZoomOut = [this] { OnCommand(kZoomOut); };
  resultTabs_->SetZoomHandlers(displayZoomed, displayZoomOut);
  subtraction_->rangesChanged = displayZoomed;
  subtraction_->zoomOut = displayZoomOut;
  // A drag carries locators, so the difference must first be kept in memory to get one. If that
  // fails, no drag starts.
  subtraction_->dragSubtraction = [this] {
    SpectrumLocator kept;
    if (KeepSubtraction(kept)) SpectrumDragDrop::RunDrag(subtraction_, {kept});
  };
  // The caption begins with the name of the shown tab, so it has to be rebuilt when the tab
  // changes.
  connect(resultTabs_->Tabs(), &QTabWidget::currentChanged, this, [this] { UpdateCaption(); });
  // Held as a function so that it can be replaced. It edits the copy it is given, and its result
  // tells whether the changes were accepted.
  runPropertySheet = [](CompareLayout& copy, int page) {
    CViewPropertySheet sheet(QString{});
    InitForCompare(sheet, copy, false);
    sheet.ShowPage(page);
    return sheet.exec() == QDialog::Accepted;
  };
  // The compare displays' context menu.
  InstallCompareDisplayMenu(*subtraction_, this, [this] { return DisplayMenuCommands(true); });
  // The menu gets a function and not a finished set of commands, so each call reads the neutral
  // loss setting as it is then.
  for (const CompareDisplay d : {CompareDisplay::SideBySide, CompareDisplay::HeadToTail, CompareDisplay::Difference}) {
    InstallCompareDisplayMenu(*resultTabs_->View(d), this, [this] { return DisplayMenuCommands(false); });
  }
  // Spectra dragged from a legend go to other windows; spectra dropped here go to the top.
  SpectrumDragDrop::Install(
      list_,
      [this] { return list_->PressedOnLegend() ? SelectedLocators() : std::vector<SpectrumLocator>(); },
      [this](const std::vector<SpectrumLocator>& locators) { document_.InsertSpectra(locators, 0, false, services_.read); });

  // Insertions from here on reach the pager as events. Entries that are already in the document
  // raised none for this frame, so they are reported to the pager by hand below.
  document_.SetEvents(this);
  ApplyLayout(layout_);
  // Spectra the document already holds (a saved state read before the window was made).
  if (document_.Count() > 0) list_->Pager().OnItemsInserted(0, document_.Count());
  UpdateDisplays(true);
  TitleChanged();
}

// The document is still used here and so must outlive the frame. Without this call it would keep a
// pointer to a destroyed receiver.
CompareFrame::~CompareFrame() { document_.SetEvents(nullptr); }

// The pager gives -1 for an empty list. An empty spectrum is returned then, so callers can read
// Peaks without a check of their own.
SpectrumRef CompareFrame::CurrentEntry() const {
  const int current = list_->Pager().Current();
  if (current < 0 || current >= document_.Count()) return GetEmptySpectrum();
  return document_.Entries()[static_cast<size_t>(current)];
}

std::string CompareFrame::EntryLabel(int index) const {
  if (index < 0 || index >= document_.Count()) return {};
  const SpectrumRef& spectrum = document_.Entries()[static_cast<size_t>(index)];
  // Both services may be left unset; the label is then made with an empty library name and hit
  // number 0.
  const std::string library = services_.libraryName ? services_.libraryName(spectrum->Locator) : std::string();
  const int hit = services_.hitNumber ? services_.hitNumber(spectrum->Locator) : 0;
  return document_.EntryLabel(index, list_->Prop(), library, hit);
}

// ---- the document's changes

void CompareFrame::OnItemsInserted(int index, int count) {
  // The pager goes first, so that the refresh draws with the new top and current entry.
  list_->Pager().OnItemsInserted(index, count);
  list_->Refresh();
}

// The count comes before the index, the other way round from OnItemsInserted. Both are int, so
// swapped arguments would compile unnoticed.
void CompareFrame::OnItemsRemoved(int count, int index) {
  list_->Pager().OnItemsRemoved(count, index);
  list_->Refresh();
}

void CompareFrame::UpdateDisplays(bool resetZoom) {
  const SpectrumRef& reference = document_.Reference();
  // The plot gets the reference only when it is not the one already shown, so moving through the
  // list does not set it again each time.
  if (!referencePlot_->Spectrum().SharesWith(reference)) referencePlot_->SetSpectrum(reference);
  // The window carried over is the one of the reference plot. If it is zoomed to 40 to 60 and
  // resetZoom is false, the plot and the list both get 40 to 60.
  ranges_ = ComputeCompareRanges(document_, list_->Pager().Current(), layout_, referencePlot_->Range(), resetZoom);
  ShowRanges();
}

void CompareFrame::OnDisplayRangeChanged(const PlotRange& upper, const PlotRange& lower) {
  // Each pane keeps its own label threshold and loss reference.
  CopyPlotWindow(upper, ranges_.plot);
  CopyPlotWindow(lower, ranges_.list);
  ShowRanges();
}

void CompareFrame::ShowRanges() {
  referencePlot_->SetRange(ranges_.plot);
  list_->SetRange(ranges_.list);
  // The displays get an adjusted copy, while ranges_ keeps what each pane had. With lower
  // intensities of 300 and 100 both display halves start at 100, but the reference plot stays at
  // 300.
  const CompareRanges shown = DisplayRangesOf(ranges_, layout_.result);
  const SpectrumRef entry = CurrentEntry();
  resultTabs_->SetSpectra(document_.Reference(), entry, shown.plot, shown.list);
  subtraction_->SetSpectra(document_.Reference(), entry, shown.plot, shown.list);
  UpdateCaption();
}

void CompareFrame::UpdateCaption() {
  const SpectrumRef& reference = document_.Reference();
  const SpectrumRef entry = CurrentEntry();
  // Without peaks on both sides there is nothing to compare. Caption and splits are both cleared,
  // or those of the previous pair would stay on screen.
  if (reference->Peaks.empty() || entry->Peaks.empty()) {
    resultTabs_->SetCaption(QString());
    resultTabs_->SetSplits({});
    return;
  }
  const int tab = resultTabs_->CurrentTab();
  std::string caption = tab == kSubtractionTab ? subtraction_->Title() : resultTabs_->TabLabel(tab).toStdString();
  int32_t match = 0;
  int32_t reverseMatch = 0;
  // The one comparison of the pair gives the caption's scores and the moved peaks.
  std::vector<PeakExplanation> explanations;
  // Without a match service, or when it fails, the caption is the bare tab name. Scores of 912 and
  // 934 would add " MF=912 RMF=934".
  if (services_.match && services_.match(reference, entry, match, reverseMatch, explanations)) {
    // Each number takes at most 11 characters. With the 9 fixed ones and the terminator that makes
    // 32, so nothing is cut off.
    char scores[48];
    std::snprintf(scores, sizeof scores, " MF=%d RMF=%d", match, reverseMatch);
    caption += scores;
  }
  resultTabs_->SetSplits(SplitPeaksOfExplanations(explanations, GetPeakTexts(entry)));
  resultTabs_->SetCaption(QString::fromStdString(caption));
}

void CompareFrame::TitleChanged() { setWindowTitle(QString::fromStdString(document_.Title())); }

void CompareFrame::InsertFromTransferList(int list, size_t position, bool firstAsReference) {
  // Inserting works on a copy and leaves the transfer list filled, so the same spectra can be
  // pasted again.
  document_.InsertSpectra(CopySpectrumTransferList(list), position, firstAsReference, services_.read);
}

// ---- commands

bool CompareFrame::OnCommand(unsigned id) {
  // An unknown command and a disabled one both give false. The cases below rely on this check, for
  // example that runSearch is set and the selection is not empty.
  const std::optional<bool> enabled = IsCommandEnabled(id);
  if (!enabled || !*enabled) return false;
  switch (id) {
    case kComparePane:
      ShowComparePane(!ComparePaneShown());
      return true;
    case kNeutralLoss:
      layout_.display.neutralLoss = !layout_.display.neutralLoss;
      UpdateDisplays(false);
      return true;
    case kDefaultLayout:
      SetFractionsAlong(*splitter_, kDefaultRows);
      ResetViewColors();
      // This comes last because it also refreshes the displays, which then use the new colours.
      ShowComparePane(true);
      return true;
    case kProperties:
      EditProperties();
      return true;
    case kMzRange:
    case kSetAnchors:
      EditRangeSettings(id == kSetAnchors);
      return true;
    case kCopyColor:
    case kCopyBlackAndWhite:
      return CopyPicture(id == kCopyColor);
    case kPrint:
      // Printing reports whether something was printed, whereas the preview below gives true in
      // any case.
      if (FocusPane() == Pane::kList) return list_->PrintCurrent() == PrintResult::kPrinted;
      if (FocusPane() == Pane::kReference) return referencePlot_->Print() == PrintResult::kPrinted;
      return PrintDisplay() == PrintResult::kPrinted;
    case kPrintPreview:
      if (FocusPane() == Pane::kList) list_->PreviewCurrent();
      else if (FocusPane() == Pane::kReference) referencePlot_->PrintPreview();
      else PreviewDisplay();
      return true;
    case kZoomOut:
      UpdateDisplays(true);
      return true;
    case kClear:
      // Only the document is changed here; the pager and the list follow through OnItemsRemoved.
      document_.RemoveSpectra(0, document_.Count());
      return true;
    case kCopy: {
      std::vector<SpectrumLocator>& transfer = SpectrumTransferList(0);
      transfer.clear();
      for (const int entry : list_->Pager().Selected()) transfer.push_back(document_.Entries()[static_cast<size_t>(entry)]->Locator);
      return true;
    }
    case kCut:
    case kDelete:
      document_.RemoveEntries(list_->Pager().Selected());
      return true;
    case kPaste: {
      // The row counts from the top of the page: with top 4 and row 2 the spectra go in front of
      // entry 6.
      const int at = pasteRow_ < 0 ? -1 : list_->Pager().Top() + pasteRow_;
      // A point on no row counts as row -1: the spectra go to the end.
      InsertFromTransferList(0, at < 0 ? static_cast<size_t>(document_.Count()) : static_cast<size_t>(at), false);
      return true;
    }
    default:
      break;
  }
  // The commands left over act on different spectra depending on the focus: on the computed
  // difference in the subtraction display, otherwise on the entries of the list.
  if (FocusPane() == Pane::kSubtraction) return OnSubtractionCommand(id);
  switch (id) {
    case kLibrarySearch:
    case kStructureSearch:
      runSearch(SelectedLocators(), id == kLibrarySearch ? kLibrarySearchType : kStructureSearchType);
      return true;
    case kSpecList:
      addToSpecList(SelectedLocators());
      // This also drops what an earlier Copy put there, so a Paste afterwards is disabled.
      ClearSpectrumTransferList(kTransferList);
      return true;
    default:
      // The pointer is null when the current entry has neither peaks nor a structure, so the
      // receiver must accept null.
      return spectrumCommand && spectrumCommand(id, CurrentSpectrumWithData());
  }
}

// No value means that the command does not belong to this window, false that it does but cannot
// run now. The first switch holds the commands with simple conditions; the rest need the pane and
// the selection worked out below it.
std::optional<bool> CompareFrame::IsCommandEnabled(unsigned id) const {
  switch (id) {
    case kComparePane:
    case kNeutralLoss:
    case kDefaultLayout:
      return true;
    case kZoomOut: {
      // A display's zoom may have left the list's window alone (independent halves).
      const Pane pane = FocusPane();
      if (pane == Pane::kDisplay || pane == Pane::kSubtraction) return ranges_.plot.zoomed || ranges_.list.zoomed;
      return list_->Pager().Current() >= 0 && ranges_.list.zoomed;
    }
    case kClear:
    case kCopy:
    case kCut:
    case kDelete:
      // The current entry is always among the selected ones, so this is false only for an empty
      // list.
      return !list_->Pager().Selected().empty();
    case kPaste:
      return !SpectrumTransferList(0).empty();
    case kProperties:
    case kMzRange:
      return true;
    case kSetAnchors:
      return layout_.display.neutralLoss;
    default:
      break;
  }
  const Pane pane = FocusPane();
  const int current = list_->Pager().Current();
  const size_t selected = list_->Pager().Selected().size();
  // With three programs these are the ids 32990 to 32992.
  const bool sendTo = id >= kFirstSendTo && id < kFirstSendTo + kSendToCount;
  switch (id) {
    case kCopyColor:
    case kCopyBlackAndWhite:
      // The picture from the list shows a single entry, so a larger selection would leave open
      // which one is meant.
      if (pane == Pane::kList) return selected == 1 && current >= 0;
      return HasPeaksOrStructure(document_.Reference());
    case kPrint:
    case kPrintPreview:
      if (pane == Pane::kList) return current >= 0;
      if (pane == Pane::kReference) return !document_.Reference()->Peaks.empty();
      // The printed page has the reference above the display and the current entry below it, so
      // both need peaks.
      return !document_.Reference()->Peaks.empty() && !CurrentEntry()->Peaks.empty();
    case kCopySubtraction:
    case kCompareList:
      return pane == Pane::kSubtraction && SubtractionCommandsEnabled();
    case kLibrarySearch:
    case kStructureSearch:
    case kSpecList: {
      if (pane == Pane::kDisplay || pane == Pane::kReference) return false;
      const bool search = id != kSpecList;
      const int type = id == kLibrarySearch ? kLibrarySearchType : kStructureSearchType;
      // anyLibraries is optional. When it is not set, the search is offered as if there were
      // libraries.
      if (search && (!runSearch || (anyLibraries && !anyLibraries(type)))) return false;
      if (!search && !addToSpecList) return false;
      if (pane == Pane::kSubtraction) return id != kStructureSearch && SubtractionCommandsEnabled();
      return selected > 0;
    }
    case kInterpreter:
    case kCopyStructure:
    case kDrawingProgram:
      break;
    default:
      // The only way to the answer "not a command of this window". The send-to ids go on to the
      // checks below like the three cases above.
      if (!sendTo) return std::nullopt;
  }
  if (pane == Pane::kSubtraction) return id == kInterpreter && spectrumCommand && SubtractionCommandsEnabled();
  if (pane != Pane::kList || !spectrumCommandEnabled) return false;
  // The structure commands act on the one entry chosen.
  if (id != kInterpreter && selected != 1) return false;
  // If the receiver does not know the command, it counts as disabled.
  return spectrumCommandEnabled(id, CurrentSpectrumWithData()).value_or(false);
}

CompareFrame::Pane CompareFrame::FocusPane() const {
  // Qt's focusWidget() gives the child of this frame that last had the focus, even while a menu or
  // another window has the keyboard.
  const QWidget* focus = focusWidget();
  const auto within = [focus](const QWidget* pane) { return focus != nullptr && (focus == pane || pane->isAncestorOf(focus)); };
  // The subtraction display sits inside the tabs and has to be tested before them, or it would be
  // taken for an ordinary display. The list is the answer when no pane has the focus.
  if (within(subtraction_)) return Pane::kSubtraction;
  if (within(resultTabs_)) return Pane::kDisplay;
  if (within(referencePlot_)) return Pane::kReference;
  return Pane::kList;
}

std::vector<SpectrumLocator> CompareFrame::SelectedLocators() const {
  std::vector<SpectrumLocator> locators;
  for (const int entry : list_->Pager().Selected()) {
    if (entry >= 0 && entry < document_.Count()) locators.push_back(document_.Entries()[static_cast<size_t>(entry)]->Locator);
  }
  return locators;
}

// The returned pointer is borrowed. The local reference ends with the call, and it is the
// document's own entry that keeps the spectrum alive, so the pointer must be used before the
// document changes.
const Spectrum* CompareFrame::CurrentSpectrumWithData() const {
  const SpectrumRef entry = CurrentEntry();
  return HasPeaksOrStructure(entry) ? &entry.get() : nullptr;
}

// ---- the subtraction display's commands

bool CompareFrame::SubtractionCommandsEnabled() const {
  // Spectra moved onto a loss scale make no spectrum to hand on.
  if (layout_.display.neutralLoss || ranges_.plot.referenceMass != 0 || ranges_.list.referenceMass != 0) return false;
  double factor = 1;
  return !subtraction_->Subtraction(factor)->Peaks.empty();
}

bool CompareFrame::KeepSubtraction(SpectrumLocator& locator) {
  double factor = 1;
  SpectrumRef difference = subtraction_->Subtraction(factor);
  // The service is given the difference and sets its locator, so the locator may be read only
  // after it has succeeded. On failure the caller's locator stays as it was.
  if (difference->Peaks.empty() || !services_.keepInMemory || !services_.keepInMemory(difference)) return false;
  locator = difference->Locator;
  return true;
}

bool CompareFrame::PutSubtractionInTransferList() {
  // Emptied before the difference is kept, so after a failure the list is empty and does not hold
  // older spectra that could be taken for the result.
  ClearSpectrumTransferList(kTransferList);
  SpectrumLocator kept;
  if (!KeepSubtraction(kept)) return false;
  SpectrumTransferList(kTransferList).push_back(kept);
  return true;
}

bool CompareFrame::OnSubtractionCommand(unsigned id) {
  switch (id) {
    case kCopySubtraction:
      return PutSubtractionInTransferList();
    case kSpecList:
      if (PutSubtractionInTransferList()) addToSpecList(CopySpectrumTransferList(kTransferList));
      // Cleared whether or not the difference could be kept, and the command counts as done in
      // both cases.
      ClearSpectrumTransferList(kTransferList);
      return true;
    case kCompareList:
      // SendToCompareList takes the spectrum out of the transfer list again, and the list's
      // overwrite setting decides whether it replaces the entries or goes in front of them.
      return PutSubtractionInTransferList() && SendToCompareList(document_, layout_.list, services_.read);
    case kLibrarySearch: {
      // The search takes a copy; the list gets its previous contents back.
      const std::vector<SpectrumLocator> previous = CopySpectrumTransferList(kTransferList);
      if (PutSubtractionInTransferList()) runSearch(CopySpectrumTransferList(kTransferList), kLibrarySearchType);
      SpectrumTransferList(kTransferList) = previous;
      return true;
    }
    case kInterpreter: {
      double factor = 1;
      // The difference lives only until this case ends, so the receiver must not keep the pointer
      // it is given.
      const SpectrumRef difference = subtraction_->Subtraction(factor);
      return spectrumCommand(id, &difference.get());
    }
    default:
      return false;
  }
}

// ---- pictures, printing, dialogs

CTolvanView* CompareFrame::ShownDisplay() const {
  // The subtraction display is answered for here and the other tabs by the tab window. The result
  // can be null, which both CopyPicture and MakeDisplayPrintJob check.
  if (resultTabs_->CurrentTab() == kSubtractionTab) return subtraction_;
  return resultTabs_->ShownView();
}

bool CompareFrame::CopyPicture(bool colour) {
  if (FocusPane() != Pane::kList) {
    CTolvanView* display = FocusPane() == Pane::kReference ? referencePlot_ : ShownDisplay();
    return display != nullptr && display->CopyToClipboard(QRect(), colour);
  }
  // One row's size, the current entry in it.
  const QRect client = list_->viewport()->rect();
  // At least 1, so the division below cannot be by zero. A height of 401 with two rows gives a
  // picture 200 high.
  const int rows = std::max(list_->Pager().Rows(), 1);
  return list_->CopyToClipboard(QRect(0, 0, client.width(), client.height() / rows), colour);
}

// The job refers to this frame and to the display and looks up the current entry only when it
// draws, so it must not outlive them. Both callers destroy it before they return.
std::unique_ptr<PrintJob> CompareFrame::MakeDisplayPrintJob() {
  CTolvanView* display = ShownDisplay();
  if (display == nullptr) return nullptr;
  // The reference above the display, the current entry below it.
  return std::make_unique<CompareDisplayPrintJob>(
      [this](canvas::Canvas& c, const canvas::Rect& band) { referencePlot_->Draw(c, band, false); }, *display,
      [this](canvas::Canvas& c, const canvas::Rect& band) { list_->DrawEntry(c, list_->Pager().Current(), band, false); });
}

PrintResult CompareFrame::PrintDisplay() {
  const std::unique_ptr<PrintJob> job = MakeDisplayPrintJob();
  return job ? PrintAskedFrom(*job, this, printers) : PrintResult::kFailed;
}

void CompareFrame::PreviewDisplay() {
  if (const std::unique_ptr<PrintJob> job = MakeDisplayPrintJob()) PreviewAskedFrom(*job, this);
}

void CompareFrame::EditRangeSettings(bool anchors) {
  // Filled with zeros first, so a slot that is not set below passes 0 to the dialog.
  std::array<int32_t, 3> references{};
  references[kAnchorSearch] = AnchorReferenceMass(document_.Reference());
  references[kAnchorHit] = AnchorReferenceMass(CurrentEntry());
  SpecListAnchor unused;
  // The compare form: no Spec List row, the second row the selected entry, the reference's
  // own mass offered only while the reference is shown.
  if (!EditPlotRangeSettings(this, layout_.display, unused, anchors, references, false, ComparePaneShown())) return;
  // Reached only after the dialog was accepted. A zoom stays, since changed settings alone do not
  // reset it.
  UpdateDisplays(false);
}

// The pages are in the order of the panes: 0 reference, 1 displays, 2 list. The subtraction
// display is inside the tabs and gets page 1, and a view in none of them gets page 0.
int CompareFrame::PropertyPageOf(const QWidget* view) const {
  const auto within = [view](const QWidget* pane) { return view != nullptr && (view == pane || pane->isAncestorOf(view)); };
  if (within(referencePlot_)) return 0;
  if (within(resultTabs_)) return 1;
  if (within(list_)) return 2;
  return 0;
}

void CompareFrame::EditProperties(const QWidget* pane) {
  // The sheet works on a copy, so cancelling leaves layout_ as it was.
  CompareLayout copy = layout_;
  if (!runPropertySheet || !runPropertySheet(copy, PropertyPageOf(pane != nullptr ? pane : focusWidget()))) return;
  // Assigned before the two calls below, because both read layout_ and would otherwise show the
  // old settings. Saving comes last and only happens for accepted changes.
  layout_ = copy;
  ApplyViewProps();
  UpdateDisplays(false);
  if (saveLayout) saveLayout();
}

void CompareFrame::ResetViewColors() {
  layout_.plot.ResetColors();
  layout_.result.ResetColors();
  layout_.list.ResetColors();
  ApplyViewProps();
}

void CompareFrame::ApplyViewProps() {
  referencePlot_->ApplyViewProp(layout_.plot);
  resultTabs_->ApplyViewProp(layout_.result);
  subtraction_->ApplyViewProp(layout_.result);
  list_->ApplyViewProp(layout_.list);
}

void CompareFrame::AddMenuItem(QMenu& menu, unsigned id, const QString& text) {
  QAction* action = menu.addAction(text);
  action->setData(id);
  // The state is fixed when the menu is filled. OnCommand checks again when the entry is chosen.
  action->setEnabled(IsCommandEnabled(id).value_or(false));
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
}

void CompareFrame::FillListMenu(QMenu& menu) {
  const std::pair<unsigned, const char*> items[] = {
      {kCut, "Cu&t"}, {kCopy, "&Copy"}, {kPaste, "&Paste"}, {kClear, "C&lear"}, {0, nullptr},
      {kZoomOut, "Zoom &Out"}, {kCopyColor, "Copy Picture in &Color"}, {kCopyBlackAndWhite, "Copy Picture in &Black and White"},
      {0, nullptr}, {kLibrarySearch, "&Library Search"}, {kStructureSearch, "Structure Similarity Search"},
      {kSpecList, "Spec List"}, {kInterpreter, "Brenzik"}, {0, nullptr},
      {kDrawingProgram, "Default Structure Editor"}, {kCopyStructure, "Copy Structure to Clipboard"}};
  // An id of 0 stands for a separator, whose null text is never read.
  for (const auto& [id, text] : items) {
    if (id == 0) {
      menu.addSeparator();
      continue;
    }
    AddMenuItem(menu, id, QString::fromLatin1(text));
    if (id == kDrawingProgram) {
      // The programs follow the structure editor's entry. A fourth would get id 32993, which
      // IsCommandEnabled does not count as a send-to command, so the loop stops at kSendToCount.
      for (size_t i = 0; i < sendToPrograms.size() && i < kSendToCount; ++i) {
        AddMenuItem(menu, kFirstSendTo + static_cast<unsigned>(i), QString::fromStdString(sendToPrograms[i]));
      }
    }
  }
  menu.addSeparator();
  AddMenuItem(menu, kPrint, QStringLiteral("&Print..."));
  AddMenuItem(menu, kPrintPreview, QStringLiteral("Print Pre&view"));
  AddMenuItem(menu, kProperties, QStringLiteral("&Properties"));
}

CompareDisplayMenuCommands CompareFrame::DisplayMenuCommands(bool subtraction) {
  CompareDisplayMenuCommands commands;
  commands.enabled = [this](unsigned id) { return IsCommandEnabled(id).value_or(false); };
  commands.run = [this](unsigned id) { OnCommand(id); };
  commands.neutralLoss = layout_.display.neutralLoss;
  commands.subtraction = subtraction;
  return commands;
}

void CompareFrame::FillDisplayMenu(QMenu& menu, bool subtraction) {
  FillCompareDisplayMenu(menu, this, DisplayMenuCommands(subtraction));
}

void CompareFrame::ShowListMenu(const QPoint& global, int row) {
  // Stored before the menu runs, because Paste reads it while exec is still waiting.
  pasteRow_ = row;
  // The focus must be on the list before the menu is filled. With the focus left in the reference
  // plot, FocusPane would name that pane and the searches would be greyed out.
  list_->setFocus();
  QMenu menu(this);
  FillListMenu(menu);
  menu.exec(global);
}

// ---- panes and layout

void CompareFrame::ShowComparePane(bool show) {
  if (!show && layout_.display.scale == 0) {
    // With the reference hidden, scaling as the reference would hide the list's peaks.
    layout_.display.scale = 2;
  }
  // Showing the pane again does not bring back scale 0; it stays at 2 until it is changed
  // elsewhere.
  layout_.result.show = show;
  referencePlot_->setVisible(show);
  resultTabs_->setVisible(show);
  UpdateDisplays(false);
}

// isHidden() tells whether the tabs themselves were hidden. isVisible() would also be false while
// the whole window is not on screen, and GetLayout would then store the pane as switched off.
bool CompareFrame::ComparePaneShown() const { return !resultTabs_->isHidden(); }

void CompareFrame::GetLayout(CompareLayout& layout) const {
  layout.splitter = FirstTwoFractionsAlong(*splitter_);
  layout.result.show = ComparePaneShown();
  // With no current tab the index is -1, which is stored as 0, the first tab.
  layout.tab = std::max(resultTabs_->CurrentTab(), 0);
}

void CompareFrame::ApplyLayout(const CompareLayout& layout) {
  referencePlot_->ApplyViewProp(layout.plot);
  resultTabs_->ApplyViewProp(layout.result);
  subtraction_->ApplyViewProp(layout.result);
  list_->ApplyViewProp(layout.list);
  // Both shares must be positive and leave something for the list: 0.25 and 0.25 leave it half,
  // while 0.5 and 0.5 would leave nothing and give the default rows.
  if (layout.splitter.first > 0 && layout.splitter.second > 0 && layout.splitter.first + layout.splitter.second < 1) {
    SetFractionsAlong(*splitter_, {layout.splitter.first, layout.splitter.second});
  } else {
    SetFractionsAlong(*splitter_, kDefaultRows);
  }
  // A stored tab outside the existing ones is ignored and the shown tab stays.
  if (layout.tab >= 0 && layout.tab < resultTabs_->TabCount()) resultTabs_->SelectTab(layout.tab);
  // Only visibility is set here. The spectra are not refreshed, so the constructor calls
  // UpdateDisplays after this method.
  referencePlot_->setVisible(layout.result.show);
  resultTabs_->setVisible(layout.result.show);
}

}  // namespace tolvan
