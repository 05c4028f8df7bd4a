/*
 * Connects the compare document with the panes that show it. Changes of the document arrive
 * through the CompareListEvents overrides: insertions and removals go to the list's pager, while
 * UpdateDisplays computes ranges_, which ShowRanges passes to the panes before UpdateCaption
 * rewrites the caption. Commands run the other way, changing the document, the layout or transfer
 * list 0. The document and the layout are held by reference, so both must outlive the frame.
 */
#include "tolvan/compare/compare_frame.h"

#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "tolvan/compare/compare_commands.h"
#include "tolvan/compare/compare_list_view.h"
#include "tolvan/compare/subtraction_view.h"
#include "tolvan/engine_client/spectrum_transfer.h"
#include "tolvan/library_search/compare_views.h"
#include "tolvan/library_search/spect_plot_view.h"
#include "tolvan/views/resized_splitter.h"

namespace tolvan {

using namespace compare;

namespace {

// The fourth tab, after the three displays the Lib. Search window shows too.
constexpr int kSubtractionTab = 3;
// Reference, displays, list: the default shares of the height.
const std::vector<double> kDefaultRows = {0.25, 0.25, 0.5};

}  // namespace

CompareFrame::CompareFrame(CompareDocument& document, CompareLayout& layout, CompareFrameServices services,
                           QWidget* parent)
    : QWidget(parent), document_(document), layout_(layout), services_(std::move(services)) {
  splitter_ = new CResizedSplitter(Qt::Vertical);
  referencePlot_ = new CSpectPlotView;
  resultTabs_ = new CCompareResultTabsWnd;
  subtraction_ = new CompareSubtractionView;
  resultTabs_->AddTabWindow(subtraction_, QStringLiteral("Subtraction"));
  list_ = new CompareListView(document_);
  splitter_->addWidget(referencePlot_);
  splitter_->addWidget(resultTabs_);
  splitter_->addWidget(list_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(splitter_);

  list_->entryLabel = [this](int index) { return EntryLabel(index); };
  list_->contextMenu = [this](const QPoint& global, int row) { ShowListMenu(global, row); };
  // A move to another entry passes false, so a zoom the user made survives it.
  list_->Pager().currentMoved = [this] { UpdateDisplays(false); };
  referencePlot_->rangeChanged = [this](const PlotRange& range) {
    // A zoom of the reference holds for the list and the displays too.
    ranges_.plot = range;
    ranges_.list.mzMin = range.mzMin;
    ranges_.list.mzMax = range.mzMax;
    ranges_.list.zoomed = range.zoomed;
    // A range that is no longer zoomed is not spread as it came; all ranges are computed afresh
    // instead.
    if (!range.zoomed) {
      UpdateDisplays(true);
      return;
    }
    ShowRanges();
  };
  // The caption begins with the name of the shown tab, so a change of tab must rewrite it.
  connect(resultTabs_->Tabs(), &QTabWidget::currentChanged, this, [this] { UpdateCaption(); });

  document_.SetEvents(this);
  ApplyLayout(layout_);
  // Spectra the document already holds (a saved state read before the window was made).
  if (document_.Count() > 0) list_->Pager().OnItemsInserted(0, document_.Count());
  // Needed even after the pager has caught up: OnItemsInserted makes entry 0 current without
  // calling currentMoved, so nothing else has given the displays their spectra yet.
  UpdateDisplays(true);
  TitleChanged();
}

// The document lives on after the window and would otherwise keep calling a destroyed listener.
CompareFrame::~CompareFrame() { document_.SetEvents(nullptr); }

// Without a current entry, or with one past the document's list, the result is the shared empty
// spectrum, so callers can read its Peaks without a null test.
SpectrumRef CompareFrame::CurrentEntry() const {
  const int current = list_->Pager().Current();
  if (current < 0 || current >= document_.Count()) return GetEmptySpectrum();
  return document_.Entries()[static_cast<size_t>(current)];
}

// Both services are optional: without them the library name is empty and the hit number is 0,
// which the document's label takes as none.
std::string CompareFrame::EntryLabel(int index) const {
  if (index < 0 || index >= document_.Count()) return {};
  const SpectrumRef& spectrum = document_.Entries()[static_cast<size_t>(index)];
  const std::string library = services_.libraryName ? services_.libraryName(spectrum->Locator) : std::string();
  const int hit = services_.hitNumber ? services_.hitNumber(spectrum->Locator) : 0;
  return document_.EntryLabel(index, list_->Prop(), library, hit);
}

// ---- the document's changes

void CompareFrame::OnItemsInserted(int index, int count) {
  // The pager must know the new entries before the list is redrawn from it.
  list_->Pager().OnItemsInserted(index, count);
  list_->Refresh();
}

// The count comes first here, the reverse of OnItemsInserted. Both are int, so the compiler does
// not notice a swap.
void CompareFrame::OnItemsRemoved(int count, int index) {
  list_->Pager().OnItemsRemoved(count, index);
  list_->Refresh();
}

void CompareFrame::UpdateDisplays(bool resetZoom) {
  const SpectrumRef& reference = document_.Reference();
  // A new reference goes into the plot first, because the plot's Range() feeds the computation
  // below.
  if (!referencePlot_->Spectrum().SharesWith(reference)) referencePlot_->SetSpectrum(reference);
  ranges_ = ComputeCompareRanges(document_, list_->Pager().Current(), layout_, referencePlot_->Range(), resetZoom);
  ShowRanges();
}

// Passes ranges_ on without computing it again, which lets the zoom handler of the reference plot
// show its own values. The plot and the list take the ranges directly; the tabs take them as
// DisplayRangesOf adapts them to the result layout.
void CompareFrame::ShowRanges() {
  referencePlot_->SetRange(ranges_.plot);
  list_->SetRange(ranges_.list);
  const CompareRanges shown = DisplayRangesOf(ranges_, layout_.result);
  const SpectrumRef entry = CurrentEntry();
  resultTabs_->SetSpectra(document_.Reference(), entry, shown.plot, shown.list);
  subtraction_->SetSpectra(document_.Reference(), entry, shown.plot, shown.list);
  UpdateCaption();
}

void CompareFrame::UpdateCaption() {
  const SpectrumRef& reference = document_.Reference();
  const SpectrumRef entry = CurrentEntry();
  // With no peaks on one side there is no pair to name or score.
  if (reference->Peaks.empty() || entry->Peaks.empty()) {
    resultTabs_->SetCaption(QString());
    return;
  }
  const int tab = resultTabs_->CurrentTab();
  std::string caption = tab == kSubtractionTab ? subtraction_->Title() : resultTabs_->TabLabel(tab).toStdString();
  int32_t match = 0;
  int32_t reverseMatch = 0;
  // The reference is the upper spectrum and the entry the lower. If the service is unset or the
  // comparison fails, the caption keeps the tab's name without scores.
  if (services_.match && services_.match(reference, entry, match, reverseMatch)) {
    // Two int32_t values of up to 11 characters, the 9 characters of fixed text and the terminator
    // need at most 32 bytes.
    char scores[48];
    std::snprintf(scores, sizeof scores, " MF=%d RMF=%d", match, reverseMatch);
    caption += scores;
  }
  resultTabs_->SetCaption(QString::fromStdString(caption));
}

void CompareFrame::TitleChanged() { setWindowTitle(QString::fromStdString(document_.Title())); }

// The transfer list is not emptied here, so the same spectra can be pasted again.
void CompareFrame::InsertFromTransferList(int list, size_t position, bool firstAsReference) {
  document_.InsertSpectra(CopySpectrumTransferList(list), position, firstAsReference, services_.read);
}

// ---- commands

bool CompareFrame::OnCommand(unsigned id) {
  // Unknown and disabled commands both end here with false, so the cases below may rely on the
  // conditions in IsCommandEnabled.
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
      ShowComparePane(true);
      return true;
    case kZoomOut:
      UpdateDisplays(true);
      return true;
    case kClear:
      document_.RemoveSpectra(0, document_.Count());
      return true;
    case kCopy: {
      std::vector<SpectrumLocator>& transfer = SpectrumTransferList(0);
      // Replaces what the transfer list held. Only locators are copied, in list order, and a
      // spectrum selected twice is copied twice.
      transfer.clear();
      for (const int entry : list_->Pager().Selected()) transfer.push_back(document_.Entries()[static_cast<size_t>(entry)]->Locator);
      return true;
    }
    case kCut:
    case kDelete:
      document_.RemoveEntries(list_->Pager().Selected());
      return true;
    case kPaste: {
      // With entry 4 in the top row and a click on row 2, the spectra go in at 6, ahead of the
      // entry that was clicked.
      const int at = pasteRow_ < 0 ? -1 : list_->Pager().Top() + pasteRow_;
      // A point on no row counts as row -1: the spectra go to the end.
      InsertFromTransferList(0, at < 0 ? static_cast<size_t>(document_.Count()) : static_cast<size_t>(at), false);
      return true;
    }
    default:
      return false;
  }
}

// An empty optional means the id is not one of this window's commands, as distinct from false for
// one that is disabled now.
std::optional<bool> CompareFrame::IsCommandEnabled(unsigned id) const {
  switch (id) {
    case kComparePane:
    case kNeutralLoss:
    case kDefaultLayout:
      return true;
    case kZoomOut:
      return list_->Pager().Current() >= 0 && ranges_.list.zoomed;
    case kClear:
    case kCopy:
    case kCut:
    case kDelete:
      return !list_->Pager().Selected().empty();
    case kPaste:
      return !SpectrumTransferList(0).empty();
    default:
      return std::nullopt;
  }
}

void CompareFrame::ShowListMenu(const QPoint& global, int row) {
  // Kept in a member because OnCommand receives only an id, and Paste needs the row.
  pasteRow_ = row;
  QMenu menu(this);
  const std::pair<unsigned, const char*> items[] = {
      {kCut, "Cu&t"}, {kCopy, "&Copy"}, {kPaste, "&Paste"}, {kClear, "C&lear"}, {kZoomOut, "Zoom &Out"}};
  for (const auto& [id, text] : items) {
    QAction* action = menu.addAction(QString::fromLatin1(text));
    action->setEnabled(IsCommandEnabled(id).value_or(false));
    const unsigned command = id;
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
  }
  // Blocks until the menu closes, so the local menu outlives the choice made in it.
  menu.exec(global);
}

// ---- panes and layout

void CompareFrame::ShowComparePane(bool show) {
  if (!show && layout_.display.scale == 0) {
    // With the reference hidden, scaling as the reference would hide the list's peaks.
    layout_.display.scale = 2;
  }
  // The layout must be changed before UpdateDisplays, which computes and adapts the ranges from
  // it.
  layout_.result.show = show;
  referencePlot_->setVisible(show);
  resultTabs_->setVisible(show);
  UpdateDisplays(false);
}

// Asks isHidden rather than isVisible, which would also be false while the frame itself is not yet
// on screen.
bool CompareFrame::ComparePaneShown() const { return !resultTabs_->isHidden(); }

// Fills in only the splitter shares, the pane's visibility and the tab; the caller's other fields
// stay as they are. A tab index of -1 is stored as 0.
void CompareFrame::GetLayout(CompareLayout& layout) const {
  layout.splitter = FirstTwoFractionsAlong(*splitter_);
  layout.result.show = ComparePaneShown();
  layout.tab = std::max(resultTabs_->CurrentTab(), 0);
}

// Neither stores the argument in layout_ nor computes ranges; the constructor calls UpdateDisplays
// afterwards for that.
void CompareFrame::ApplyLayout(const CompareLayout& layout) {
  referencePlot_->ApplyViewProp(layout.plot);
  resultTabs_->ApplyViewProp(layout.result);
  subtraction_->ApplyViewProp(layout.result);
  list_->ApplyViewProp(layout.list);
  // The two stored shares must be positive and leave room for the list: 0.3 and 0.3 leave it 0.4,
  // while 0 and 0 bring the default rows.
  if (layout.splitter.first > 0 && layout.splitter.second > 0 && layout.splitter.first + layout.splitter.second < 1) {
    SetFractionsAlong(*splitter_, {layout.splitter.first, layout.splitter.second});
  } else {
    SetFractionsAlong(*splitter_, kDefaultRows);
  }
  // A stored tab outside the present tabs leaves the selection alone.
  if (layout.tab >= 0 && layout.tab < resultTabs_->TabCount()) resultTabs_->SelectTab(layout.tab);
  referencePlot_->setVisible(layout.result.show);
  resultTabs_->setVisible(layout.result.show);
}

}  // namespace tolvan
