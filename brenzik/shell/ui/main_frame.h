#pragma once
// Brenzik's main window: the four panes under their caption strips in two splitters (the
// Selected m/z, Formula Calculator and Structure panes side by side above the Mass
// Spectrum), the tool bar with the m/z bar, the status bar, the menus of the document and
// of the panes, and the timer that completes a hand-over.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "brenzik/shell/brenzik_doc.h"
#include "brenzik/shell/frame_layout.h"
#include "brenzik/shell/start_up.h"

class QAction;
class QLabel;
class QMenu;

namespace desktop {
class ProgramHelp;
}  // namespace desktop

namespace brenzik {

class FormulaCalculatorPane;
class LockableSplitter;
class MzBar;
class SpectrumPane;
class SelectedMzPane;
class StructurePane;
class Splash;
class ZCaptionView;


// The folder of help pages beside the program: its HTML pages and the map from help context
// number to page (common/desktop_qt/help_file.h).
inline constexpr char kHelpFolder[] = "brenzik-help";

class MainFrame : public QMainWindow, public DocView {
  Q_OBJECT
 public:
  // `programPath` places the default file names of handed-over compounds; `ini` keeps the
  // m/z bar's history and the recent files.
  MainFrame(BrenzikDoc& doc, std::filesystem::path iniPath, std::filesystem::path programPath,
            QWidget* parent = nullptr);
  ~MainFrame() override;

  void OnUpdate(DocView* sender, int hint, const HintPayload& payload) override;

  // Opens a file as the user's Open command does (adds it to the recent files); false when
  // nothing could be read from it, the document unchanged and, with `tellWhyNot`, the user
  // told why.
  bool OpenDocumentFile(const std::filesystem::path& path, bool tellWhyNot = true);
  bool SaveDocumentFile(const std::filesystem::path& path);
  // Where "Save" proposes to put a handed-over compound while no file was opened: the user's
  // documents folder (the home folder when there is none).
  void SetDocumentsFolder(std::filesystem::path folder) { documentsFolder_ = std::move(folder); }
  // The recent files in order: the first that exists and opens ends the walk.
  bool ReopenRecentFile();
  // The start-up's last step: the "Action on m/z click" in force with the pane that takes
  // the clicks shown (for a window still hidden, once it is shown and its panes have sizes).
  void RestoreClickAction();

  ZCaptionView* pane(PaneId id) const { return panes_[static_cast<size_t>(id)]; }
  PaneId activePane() const { return active_; }
  void ActivatePane(PaneId id);
  // Ctrl+Tab and Ctrl+Shift+Tab.
  void ActivateNextPane(bool forward);
  PaneState GetFormCalcPaneState() const;
  PaneState GetSelectedMzPaneState() const;
  void ShowFormulaCalculatorPane(bool activate);
  void ShowSelectedMzPane(bool activate);
  // Commands "Show Formula Calculator", "Show Selected m/z", "Switch", "Hide Selected m/z", "Fix Splitter".
  void ToggleFormulaCalculatorPane();
  void ToggleSelectedMzPane();
  void SwitchSidePane();
  void HideOrRestoreSelectedMz();
  void ToggleSplitterLock();
  void ToggleIsotopeCalculator();
  // Prints the active pane into a PDF file, after asking for the printer font when
  // "Choose font before printing" is on; false when the file cannot be written.
  bool PrintActivePane(const QString& file);
  // The page Print would write, in the print preview (the printer font asked for first, as
  // for a print); a print from the preview that fails is told as Print tells it.
  void PreviewActivePane();
  FormulaCalculatorPane* formulaCalculator() const { return formulaCalculator_; }
  bool splittersLocked() const;

  MzBar& mzBar() { return *mzBar_; }
  LockableSplitter* outerSplitter() const { return outer_; }
  LockableSplitter* innerSplitter() const { return inner_; }
  QAction* action(const QString& objectName) const;
  // Runs the Spectrum Quality dialog; the caller may look at it before it runs.
  void ShowSpectrumQuality(const std::function<void(class DlgQual&)>& beforeRun = {});
  // Runs the Fragment options dialog and applies it; the caller may look at it before it runs.
  void ShowFragmentOptions(const std::function<void(class CSetFragmDetectLimit&)>& beforeRun = {});
  // Starts the 100 ms timer that completes a hand-over.
  void StartTransferTimer();
  // Who shows and hides the window when a hand-over completes or the user closes it (the
  // automation objects, which count a shown window as a holder). Without one, a completed
  // hand-over shows the window and closing closes it.
  void SetShowMainWindow(std::function<void(bool)> show) { showMainWindow_ = std::move(show); }
  // "Show Window" and "Hide Window".
  void ShowMainWindow(bool show);
  // Closes the window for good (the program's end), whoever shows it.
  void CloseForGood();
  const RecentFileList& recentFiles() const { return recent_; }
  // The program's help: F1, the Help buttons and the Help menu go there.
  desktop::ProgramHelp& help() { return *help_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildPanes();
  void BuildMenus();
  void UpdateCommandStates();
  // View -> Font names the active pane's font.
  void UpdateFontCommand();
  void UpdateTitle();
  // What the document has to say after an open or a paste goes to the status bar.
  // Shows the document's notice; `newData` without one takes the last one shown away.
  void ShowNotice(bool newData = false);
  // The m/z bar lists the fragments at the current fragment's m/z.
  void ShowFragmentsAtCurrentMz();
  void LayOutInner(int c0, int c1, int c2);
  void SetTopRowHeight(int height);
  PaneGeometry Geometry(PaneId side) const;
  void RunFileOpen();
  void RunFileSave(bool askName);
  void RunPrint();
  // Prints into `file`, or previews when it is null. Returns where the page could not be
  // printed; empty when it was, or the preview printed nothing.
  QString PrintOrPreviewActivePane(const QString* file);
  void TellCannotPrint(const QString& where);
  void RunPaste();
  void RunChooseFont();
  void RunFragmentOptions();
  void FillRecentMenu();
  void SaveSettings();
  QAction* AddAction(QMenu* menu, const QString& name, const QString& text, const std::function<void()>& run,
                     const QKeySequence& key = {});

  BrenzikDoc& doc_;
  std::filesystem::path iniPath_;
  std::filesystem::path programPath_;
  std::filesystem::path documentsFolder_;
  std::unique_ptr<desktop::ProgramHelp> help_;
  std::array<ZCaptionView*, 4> panes_{};
  PaneId active_ = PaneId::kMassSpectrum;
  LockableSplitter* outer_ = nullptr;
  LockableSplitter* inner_ = nullptr;
  SpectrumPane* spectrum_ = nullptr;
  SelectedMzPane* selectedMz_ = nullptr;
  StructurePane* structure_ = nullptr;
  FormulaCalculatorPane* formulaCalculator_ = nullptr;
  MzBar* mzBar_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QTimer transferTimer_;
  bool formulaCalculatorShown_ = false;
  QString shownNotice_;  // the document's notice on the status bar, until new data comes
  RecentFileList recent_;
  bool settingsSaved_ = false;
  bool clickActionPending_ = false;
  std::function<void(bool)> showMainWindow_;
};

}  // namespace brenzik
