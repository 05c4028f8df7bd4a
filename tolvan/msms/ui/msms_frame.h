#pragma once
// The "MSMS Library" window: the tree of the tandem library on one side, the selected
// spectrum's plot and text on the other. Selecting a leaf reads its spectrum; selecting a
// group clears both panes. "Change Layout" cycles the arrangements (tree left, tree on top,
// spectrum on top), the tree's context menu sets its font size and "Properties" edits how
// the plot and the text look.

#include <QWidget>
#include <functional>
#include <optional>

#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/msms/msms_tree.h"
#include "tolvan/views/window_layouts.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tolvan {

class CPlotTextSplitter;
class CResizedSplitter;
class LibraryList;

struct MsmsFrameServices {
  // The spectrum of an ID number of the tandem library, with structure and synonyms; false
  // when it is not found.
  std::function<bool(int32_t id, SpectrumRef& spectrum)> read;
  // The library list of the spectrum text's library names; may be null.
  const LibraryList* libraries = nullptr;
};

class MsmsFrame : public QWidget {
 public:
  MsmsFrame(MsmsInfoLayout& layout, MsmsFrameServices services, QWidget* parent = nullptr);

  // Fills the tree from a built tree; the node of `tree.select` is selected and shown.
  void ShowTree(const MsmsTree& tree);

  bool OnCommand(unsigned id);
  std::optional<bool> IsCommandEnabled(unsigned id) const;

  // 1 tree left of the spectrum, 2 tree on top, 3 spectrum on top.
  int CurrentArrangement() const;
  void ArrangePanes(int arrangement);
  void SetFontSize(int points);
  int FontSize() const { return fontSize_; }
  void GetLayout(MsmsInfoLayout& layout) const;

  // "Properties": the plot's page, or the text's when the text pane has the focus (or asked
  // for it); on OK the window's layout takes the edited copy and both panes show it.
  void EditProperties(const QWidget* pane = nullptr);
  // Runs the view options sheet over a copy of the layout at a page; true on OK. Set by the
  // constructor; a test puts a script in its place.
  std::function<bool(MsmsInfoLayout& copy, int page)> runPropertySheet;

  // The spectrum shown and its ID number in the library (0 for none).
  const SpectrumRef& Shown() const { return shown_; }
  int32_t ShownId() const { return shownId_; }
  QTreeWidget* Tree() const { return tree_; }
  CPlotTextSplitter* SpectrumPanes() const { return panes_; }
  CResizedSplitter* Splitter() const { return splitter_; }

 private:
  void ItemSelected(QTreeWidgetItem* item);
  void ShowTreeMenu(const QPoint& at);

  MsmsInfoLayout& layout_;
  MsmsFrameServices services_;
  CResizedSplitter* splitter_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  CPlotTextSplitter* panes_ = nullptr;
  SpectrumRef shown_;
  int32_t shownId_ = 0;
  int fontSize_ = 9;
};

}  // namespace tolvan
