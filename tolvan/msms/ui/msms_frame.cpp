/*
 * Shows a built tree beside the plot and text of the selected spectrum. ShowTree makes the widget
 * items and selects the last spectrum's leaf; the resulting signal leads to ItemSelected, which
 * reads the spectrum through the services and hands it to the panes. Menu entries and commands
 * meet in OnCommand, which changes the arrangement, the font or the properties. The caller's
 * layout is held by reference: accepted properties are written to it at once, while arrangement,
 * splitters and shown ID are collected only by GetLayout.
 */
#include "tolvan/msms/ui/msms_frame.h"

#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "tolvan/library_search/ui/plot_text_splitter.h"
#include "tolvan/library_search/ui/spect_plot_view.h"
#include "tolvan/library_search/ui/spect_text_view.h"
#include "tolvan/msms/ui/msms_commands.h"
#include "tolvan/views/ui/pane_arrangement.h"
#include "tolvan/views/ui/resized_splitter.h"
#include "tolvan/views/ui/view_property_sheet.h"

namespace tolvan {

using namespace msms;

namespace {

// Indexed by command ID minus kFontSize8, so the table needs one entry for each ID from 33012 to
// 33016, in that order.
constexpr int kFontSizes[] = {8, 9, 10, 12, 14};
// The leaf's ID number rides in the item's user data.
constexpr int kIdRole = Qt::UserRole;

}  // namespace

// Builds the widgets, then applies the saved layout. Values out of range, such as the zeros of a
// layout never saved, fall back to arrangement 1, a third for the tree and an even split of plot
// and text.
MsmsFrame::MsmsFrame(MsmsInfoLayout& layout, MsmsFrameServices services, QWidget* parent)
    : QWidget(parent), layout_(layout), services_(std::move(services)) {
  splitter_ = new CResizedSplitter(Qt::Horizontal);
  tree_ = new QTreeWidget;
  tree_->setHeaderHidden(true);
  tree_->setColumnCount(1);
  // Lets Qt measure one row instead of each, which counts in a long tree; it holds because the
  // items are single lines in one font.
  tree_->setUniformRowHeights(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  panes_ = new CPlotTextSplitter;
  // Keeps Shown() in step with a spectrum the panes attach themselves; shownId_ is not touched
  // here.
  panes_->spectrumAttached = [this](const SpectrumRef& spectrum) { shown_ = spectrum; };
  panes_->Plot()->showProperties = [this] { EditProperties(panes_->Plot()); };
  runPropertySheet = [](MsmsInfoLayout& copy, int page) {
    CViewPropertySheet sheet(QString{});
    InitForMsms(sheet, copy);
    sheet.ShowPage(page);
    return sheet.exec() == QDialog::Accepted;
  };
  splitter_->addWidget(tree_);
  splitter_->addWidget(panes_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(splitter_);

  panes_->ApplyProperties(layout_.plot, layout_.text);
  panes_->ShowSpectrum(shown_, services_.libraries);
  SetFontSize(fontSize_);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ItemSelected(item); });
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { ShowTreeMenu(at); });

  ArrangePanes(layout_.arrangement >= 1 && layout_.arrangement <= 3 ? layout_.arrangement : 1);
  const double fraction = layout_.splitter > 0 && layout_.splitter < 1 ? layout_.splitter : 1.0 / 3;
  // Only the first fraction is stored; a saved 0.25 gives 0.25 and 0.75.
  SetFractionsAlong(*splitter_, {fraction, 1 - fraction});
  if (layout_.plotSplitter > 0 && layout_.plotSplitter < 1) {
    panes_->SetPlotTextLayout(layout_.plotSplitter, layout_.plotSplitterVertical);
  } else {
    panes_->SetPlotTextLayout(0.5, false);
  }
}

// Items are linked to each other first and enter the widget in one call at the end, so the view is
// not updated for each node. Parents own their children, and the widget owns the top items.
void MsmsFrame::ShowTree(const MsmsTree& tree) {
  tree_->clear();
  std::vector<QTreeWidgetItem*> items;
  items.reserve(tree.nodes.size());
  QList<QTreeWidgetItem*> top;
  for (const MsmsTreeNode& node : tree.nodes) {
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(node.caption)));
    item->setData(0, kIdRole, node.id);
    if (node.parent < 0) {
      top.append(item);
    } else {
      // Valid only because a parent precedes its children in tree.nodes, so its item already
      // exists.
      items[static_cast<size_t>(node.parent)]->addChild(item);
    }
    items.push_back(item);
  }
  tree_->addTopLevelItems(top);
  if (tree.select >= 0 && static_cast<size_t>(tree.select) < items.size()) {
    QTreeWidgetItem* item = items[static_cast<size_t>(tree.select)];
    // Fires currentItemChanged, which loads and shows the spectrum; no separate call is needed.
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
  }
}

// An ID of 0 means no item, a group, or a leaf whose text gave no number; all three clear the
// panes.
void MsmsFrame::ItemSelected(QTreeWidgetItem* item) {
  const int32_t id = item != nullptr ? item->data(0, kIdRole).toInt() : 0;
  if (id == 0) {
    shown_ = GetEmptySpectrum();
    shownId_ = 0;
  } else {
    SpectrumRef spectrum;
    // A spectrum the library no longer has leaves the previous one on show.
    if (services_.read && services_.read(id, spectrum)) {
      shown_ = spectrum;
      shownId_ = id;
    }
  }
  panes_->ShowSpectrum(shown_, services_.libraries);
}

// ---- arrangements

// The tree takes the place of the lists.
int MsmsFrame::CurrentArrangement() const { return ReadListsPaneArrangement(*splitter_, tree_); }

void MsmsFrame::ArrangePanes(int arrangement) { SetListsPaneArrangement(*splitter_, tree_, arrangement); }

void MsmsFrame::SetFontSize(int points) {
  fontSize_ = points;
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(points);
  tree_->setFont(font);
}

// Leaves the plot and text properties of `layout` alone, since EditProperties has already put
// those into layout_.
void MsmsFrame::GetLayout(MsmsInfoLayout& layout) const {
  layout.arrangement = CurrentArrangement();
  layout.splitter = FirstTwoFractionsAlong(*splitter_).first;
  bool sideBySide = false;
  panes_->GetPlotTextLayout(&sideBySide, &layout.plotSplitter);
  layout.plotSplitterVertical = sideBySide;
  layout.lastSelected = shownId_;
}

void MsmsFrame::EditProperties(const QWidget* pane) {
  // A pane passed in wins over the focus. The text's page also opens when a child widget of the
  // text has the focus; with no focus at all it is the plot's page.
  const QWidget* focus = pane != nullptr ? pane : focusWidget();
  const QWidget* text = panes_->Text();
  const int page = focus != nullptr && (focus == text || text->isAncestorOf(focus)) ? 1 : 0;
  // The sheet works on a copy, so returning early on Cancel leaves layout_ and the panes as they
  // were.
  MsmsInfoLayout copy = layout_;
  if (!runPropertySheet || !runPropertySheet(copy, page)) return;
  layout_ = copy;
  panes_->ApplyProperties(layout_.plot, layout_.text);
}

// ---- commands

bool MsmsFrame::OnCommand(unsigned id) {
  switch (id) {
    case kChangeLayout:
      // 1 gives 2, 2 gives 3, and 3 gives 1.
      ArrangePanes(CurrentArrangement() % 3 + 1);
      return true;
    case kDefaultLayout:
      ArrangePanes(1);
      SetFractionsAlong(*splitter_, {1.0 / 3, 2.0 / 3});
      panes_->SetPlotTextLayout(0.5, false);
      return true;
    case kProperties:
      EditProperties();
      return true;
    default:
      if (id >= kFontSize8 && id <= kFontSize14) {
        SetFontSize(kFontSizes[id - kFontSize8]);
        return true;
      }
      return false;
  }
}

// Answers true or nothing, never false: an empty result tells the caller that the command is not
// this window's.
std::optional<bool> MsmsFrame::IsCommandEnabled(unsigned id) const {
  if (id == kChangeLayout || id == kDefaultLayout || id == kProperties || (id >= kFontSize8 && id <= kFontSize14)) return true;
  return std::nullopt;
}

void MsmsFrame::ShowTreeMenu(const QPoint& at) {
  QMenu menu(this);
  for (unsigned id = kFontSize8; id <= kFontSize14; ++id) {
    const int points = kFontSizes[id - kFontSize8];
    QAction* action = menu.addAction(QStringLiteral("Font Size %1").arg(points));
    action->setCheckable(true);
    action->setChecked(points == fontSize_);
    // The ID is captured by value because the loop variable has moved on by the time an entry is
    // chosen.
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  }
  // The position comes in the viewport's coordinates, not the tree widget's, so the viewport has
  // to map it. exec returns only once the menu has closed, so the menu can live on the stack.
  menu.exec(tree_->viewport()->mapToGlobal(at));
}

}  // namespace tolvan
