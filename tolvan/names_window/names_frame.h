#pragma once
// The "Names" window: the name edit, "Clear", the alpha-mode button, the library box and
// the replicate box in the toolbar; the names list beside the spectrum of the chosen entry.
// While the window is the active sheet of the active program a timer looks at the edit
// every 500 ms and fetches the page at its text when it changed, so that a burst of keys
// costs one fetch; typing during a fetch cancels it and the fetch starts again.

#include <QWidget>
#include <functional>
#include <memory>

#include "tolvan/names_window/names_document.h"
#include "tolvan/names_window/names_page_source.h"
#include "tolvan/views/window_layouts.h"

class QAction;
class QComboBox;
class QPushButton;
class QTimer;

namespace tolvan {

class CIncrEdit;
class CIncrementalView;
class CPlotTextSplitter;
class CResizedSplitter;
class CTabbedWnd;
class CTolvanToolBar;

namespace names {
inline constexpr unsigned kToggleAlpha = 32838;
inline constexpr unsigned kLibraryBox = 32877;
inline constexpr unsigned kReplicateBox = 32940;
inline constexpr unsigned kChangeLayout = 32878;
inline constexpr unsigned kDefaultLayout = 32918;
inline constexpr unsigned kPaste = 33037;
inline constexpr int kTypingPeriodMs = 500;
}  // namespace names

class NamesFrame : public QWidget {
 public:
  NamesFrame(NamesDocument& document, IncrementalSearchLayout& layout, QWidget* parent = nullptr);
  ~NamesFrame() override;

  // Fills the library box, restores the mode and the typed text, and runs the first search.
  void OnNewDocument();
  bool OnCommand(unsigned id);
  std::optional<bool> IsCommandEnabled(unsigned id) const;

  // The typing timer runs only while the window is active in an active program.
  void SetTypingTimer(bool on);
  bool TypingTimerRunning() const;
  // One look at the edit (what the timer does every 500 ms).
  void TypingTick();
  // How many pages the ticks fetched (tests and the benchmark count them).
  int TickFetches() const { return tickFetches_; }

  void RestartNameSearch();
  void ShowNameEntry(int index);
  void ToggleAlpha();
  void ClearText();
  // The library box's choice; a library without its names files is offered to be built.
  void ChooseLibrary(int index);
  void ChooseReplicate(int index);
  // Asks "must be created. Continue?"; the program's box by default, tests answer.
  std::function<bool(const std::string& library)> confirmBuildNameFiles;

  int CurrentArrangement() const;
  void ArrangePanes(int arrangement);
  void ChangeLayout();
  void DefaultLayout();
  void GetLayout(IncrementalSearchLayout& layout) const;
  void ApplyLayout(const IncrementalSearchLayout& layout);

  NamesDocument& Document() const { return document_; }
  CIncrEdit* NameEdit() const { return nameEdit_; }
  QPushButton* ClearButton() const { return clearButton_; }
  QComboBox* LibraryBox() const { return libraryBox_; }
  QComboBox* ReplicateBox() const { return replicateBox_; }
  CIncrementalView* NamesList() const { return namesList_; }
  CTabbedWnd* ListsPane() const { return listsPane_; }
  CPlotTextSplitter* PlotText() const { return plotText_; }
  CResizedSplitter* Splitter() const { return splitter_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CreateToolBar();
  void CreatePanes();
  void ShowNamesPage(int selection, int top);
  void SetEditTextFromEntry(int index);
  void RefreshSpectrumPane();
  void FillReplicateBox();
  void UpdateActivation();
  std::string CurrentLibrary() const;

  NamesDocument& document_;
  IncrementalSearchLayout& layout_;
  ContextNamesPageSource source_;
  CTolvanToolBar* toolBar_ = nullptr;
  CIncrEdit* nameEdit_ = nullptr;
  QPushButton* clearButton_ = nullptr;
  QAction* alphaAction_ = nullptr;
  QComboBox* libraryBox_ = nullptr;
  QComboBox* replicateBox_ = nullptr;
  QAction* replicateAction_ = nullptr;
  CResizedSplitter* splitter_ = nullptr;
  CTabbedWnd* listsPane_ = nullptr;
  CIncrementalView* namesList_ = nullptr;
  CTabbedWnd* spectrumPane_ = nullptr;
  CPlotTextSplitter* plotText_ = nullptr;
  QTimer* timer_ = nullptr;
  std::string namesLibrary_;  // the library whose names are shown
  bool fetching_ = false;     // a tick's fetch runs: its event pump must not start another
  int tickFetches_ = 0;
};

}  // namespace tolvan
