/*
 * Builds the main window over one document: three side columns above the spectrum in two nested
 * splitters, with the menus, bars and file commands around them. Menu actions and pane signals end
 * in small methods that change the document or the splitter sizes, and the document's changes come
 * back through OnUpdate. Whether a side pane counts as open is worked out from the splitter sizes,
 * so showing, hiding and toggling come down to LayOutInner and SetTopRowHeight. The constructor's
 * order matters: the m/z bar first, because the panes use its history, then the panes, then the
 * menus, which read the panes' state, then the stored settings. While showMainWindow_ is set,
 * closing the window hands the request to it instead of ending the window.
 */
#include "brenzik/shell/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QToolBar>

#include "brenzik/input/msp_archive.h"
#include "brenzik/shell/fragment_session.h"
#include "brenzik/shell/ui/caption_view.h"
#include "brenzik/shell/ui/clipboard_access.h"
#include "brenzik/shell/ui/fragment_options_dialog.h"
#include "brenzik/shell/ui/formula_calculator_pane.h"
#include "brenzik/shell/ui/isotope_calculator.h"
#include "brenzik/shell/ui/mz_bar.h"
#include "brenzik/shell/ui/panes.h"
#include "brenzik/shell/ui/quality_dialog.h"
#include "brenzik/shell/ui/selected_mz_pane.h"
#include "brenzik/shell/ui/splash.h"
#include "brenzik/shell/ui/spectrum_view.h"
#include "brenzik/shell/ui/structure_pane.h"
#include "brenzik/widgets/formula_entry.h"
#include "brenzik/widgets/lockable_splitter.h"
#include "common/automation/registration.h"
#include "common/desktop_qt/help_requests.h"
#include "common/desktop_qt/print_preview.h"
#include "common/icons/suite_icons.h"
#include "platform/profile.h"

namespace brenzik {
namespace {

// Height of the caption strip on top of each pane. A row fits a form when it is this much taller
// than the form: 170 + 15 = 185 for "Selected m/z", 150 + 15 = 165 for the Formula Calculator.
constexpr int kStripHeight = 15;
// The form sizes of the two side panes, by which the frame sizes their columns and row.
constexpr QSize kSelectedMzForm(260, 170);
constexpr QSize kFormulaCalculatorForm(280, 150);

// Indexed like panes_, whose index is cast to PaneId throughout. The contents array in BuildPanes
// and the font texts in UpdateFontCommand follow the same order, so a new or moved pane has to be
// changed in each of them.
const char* const kCaptions[] = {"Mass Spectrum", "Selected m/z", "Formula Calculator", "Structure"};

// Help context numbers: the frame's, the form panes' (0x20000 plus the pane's number) and the
// "What's New" topic.
constexpr uint32_t kFrameHelpContext = 0x20002;
constexpr uint32_t kSelectedMzHelpContext = 0x20066;
constexpr uint32_t kFormulaCalculatorHelpContext = 0x2006B;
constexpr uint32_t kWhatsNewHelpContext = 1074;

// The tolerance as the Formula Calculator takes it: (ppm, 1) or (mDa, 0).
HintPayload TolerancePayload(const MassTolerance& t) {
  // The absolute tolerance is scaled by 1000 to give mDa: 0.005 becomes (5, 0), while 10 in ppm
  // mode is passed on unscaled as (10, 1).
  HintPayload payload;
  payload.tolerance = std::make_pair(t.ppmMode ? t.ppm : t.absoluteTolerance * 1000, t.ppmMode ? 1.0 : 0.0);
  return payload;
}

}  // namespace

// Both doc and the callbacks registered here tie the frame to objects outside it: doc must outlive
// the frame, and whatever captures `this` outside the frame's own children is withdrawn in the
// destructor.
MainFrame::MainFrame(BrenzikDoc& doc, std::filesystem::path iniPath, std::filesystem::path programPath,
                     QWidget* parent)
    : QMainWindow(parent), doc_(doc), iniPath_(std::move(iniPath)), programPath_(std::move(programPath)) {
  setObjectName("brenzikMainFrame");
  // The program's folder is no place for the user's spectra.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The home folder steps in when the platform names no documents folder or the named one does not
  // exist. OnUpdate builds the default file name of a handed-over compound in this folder.
  documentsFolder_ = (!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath()).toStdString();
  // The help folder beside the program stands in for its help file.
  help_ = std::make_unique<desktop::ProgramHelp>(kProgramTitle, programPath_.parent_path() / kHelpFolder,
                                                 kFrameHelpContext);
  // The registration holds a plain pointer while the frame owns the object, so the destructor has
  // to take it back before help_ goes.
  desktop::SetProgramHelp(help_.get());
  desktop::SetHelpContext(this, kFrameHelpContext);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen a 640 by 480 area is assumed. InitialFrameRect sees just the size of the
  // area, so its origin is added afterwards; otherwise a desktop panel at the top or left could
  // cover the frame.
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 640, 480);
  const FrameRect first = InitialFrameRect({work.width(), work.height()});
  setGeometry(work.left() + first.left, work.top() + first.top, first.width, first.height);
  new Splash(this);

  toolBar_ = addToolBar("Tool Bar");
  toolBar_->setObjectName("toolBar");
  statusBar()->showMessage("For Help, press F1");
  // Has to exist before BuildPanes, which hands its history to the Formula Calculator.
  mzBar_ = new MzBar(doc_, *toolBar_);
  BuildPanes();
  BuildMenus();
  // Read after the widgets exist: the bar takes its values directly, and FillRecentMenu needs the
  // submenu that BuildMenus creates.
  const platform::Profile ini(iniPath_);
  mzBar_->Load(ini);
  recent_.Load(ini);
  FillRecentMenu();
  toolBar_->setVisible(doc_.values.options.toolBar);
  statusBar()->setVisible(doc_.values.options.statusBar);
  // An empty string stands for "no formula", so the users of this source need not know the
  // document.
  SetCurrentFormulaSource([this] { return doc_.IsFormulaEmpty() ? std::string() : doc_.GetIonFormulaText(); });
  doc_.SetResolutionSwitch([this] { mzBar_->ToggleResolution(); });
  // Single shot, and StartTransferTimer restarts a running timer, so several requests within 100
  // ms lead to one ProcessTransfer call, made from the event loop and not from inside the request.
  transferTimer_.setSingleShot(true);
  connect(&transferTimer_, &QTimer::timeout, this, [this] {
    doc_.ProcessTransfer({[this] { mzBar_->ToggleResolution(); },
                          [this] {
                            // The decision is made when the transfer runs, not when the timer is
                            // connected, because the callback is set after construction and may be
                            // cleared again by CloseForGood.
                            if (showMainWindow_) {
                              showMainWindow_(true);
                              return;
                            }
                            show();
                            raise();
                            activateWindow();
                          }});
  });
  // The m/z bar's fragment controls step through the fragments and pick one of those at
  // the current m/z.
  connect(mzBar_, &MzBar::fragmentStep, this, [this](bool forward) {
    if (forward) doc_.fragments().ShowNextFragment();
    else doc_.fragments().ShowPreviousFragment();
  });
  connect(mzBar_, &MzBar::fragmentSelected, this, [this](int position) { doc_.fragments().SelectFragment(position); });
  // Keeps active_ in step with the keyboard focus. When the application loses the focus `now` is
  // null, and a widget in a dialog lies in none of the panes; in both cases the active pane stays,
  // so a print or font command still knows its target.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    for (size_t i = 0; i < panes_.size(); ++i)
      if (now != nullptr && panes_[i]->isAncestorOf(now)) ActivatePane(static_cast<PaneId>(i));
  });
  // Registered once the bars, panes and menus that OnUpdate works on are there.
  doc_.AddView(this);
  UpdateTitle();
  ActivatePane(PaneId::kMassSpectrum);
}

// The child widgets are still alive in this body, as QWidget deletes them later. SaveSettings
// depends on that, since it reads the m/z bar, the tool bar and the status bar.
MainFrame::~MainFrame() {
  // The registration is removed just when it is still this frame's own, so help registered by
  // somebody else in the meantime stays.
  if (desktop::CurrentProgramHelp() == help_.get()) desktop::SetProgramHelp(nullptr);
  // Covers an end of the program that did not pass through the final part of closeEvent; after
  // such a close this call does nothing.
  SaveSettings();
  SetCurrentFormulaSource({});
  doc_.SetResolutionSwitch({});
  doc_.RemoveView(this);
}

// Creates the panes, connects them and nests them: the outer splitter has the side row at 0 and
// the spectrum at 1; the inner one has "Selected m/z" at 0, the Formula Calculator at 1 and the
// structure at 2. Geometry and the layout methods address the parts by these numbers.
void MainFrame::BuildPanes() {
  outer_ = new LockableSplitter(Qt::Vertical, this);
  outer_->setObjectName("outerSplitter");
  inner_ = new LockableSplitter(Qt::Horizontal, outer_);
  inner_->setObjectName("innerSplitter");
  spectrum_ = new SpectrumPane(doc_);
  // Works on the spectrum pane's own selection, hence the spectrum pane is created first. Signals
  // run both ways: selections go to this pane, and its requests for peaks and losses go back to
  // the spectrum.
  selectedMz_ = new SelectedMzPane(doc_, spectrum_->selection());
  connect(spectrum_, &SpectrumPane::selectionChanged, selectedMz_, &SelectedMzPane::OnSelectionChanged);
  connect(selectedMz_, &SelectedMzPane::selectGreatestRequested, spectrum_, &SpectrumPane::SelectGreatestPeaks);
  connect(selectedMz_, &SelectedMzPane::lossSelected, spectrum_, &SpectrumPane::SetCurrentLoss);
  connect(spectrum_, &SpectrumPane::lossClicked, selectedMz_,
          [this](double parent, double fragment) { selectedMz_->OnSelectionChanged(parent, fragment, true); });
  connect(spectrum_, &SpectrumPane::fragmentOptionsRequested, this, [this] { ShowFragmentOptions(); });
  connect(spectrum_, &SpectrumPane::spectrumQualityRequested, this, [this] { ShowSpectrumQuality(); });
  // Opens the calculator without activating it, so the spectrum the user is working in stays the
  // active pane. A calculator that is even partly on show is left as it is.
  connect(spectrum_, &SpectrumPane::formulaCalculatorWanted, this, [this] {
    if (GetFormCalcPaneState() == PaneState::kHidden) ShowFormulaCalculatorPane(false);
  });
  // Files reach the structure pane through the frame's own open method, so that the recent files
  // and the window title follow.
  structure_ = new StructurePane(doc_, [this](const std::filesystem::path& path) { return OpenDocumentFile(path); });
  formulaCalculator_ = new FormulaCalculatorPane(doc_, iniPath_, mzBar_->history());
  desktop::SetHelpContext(selectedMz_, kSelectedMzHelpContext);
  desktop::SetHelpContext(formulaCalculator_, kFormulaCalculatorHelpContext);
  connect(formulaCalculator_, &FormulaCalculatorPane::prompt, this, [this](const QString& text) {
    if (text.isEmpty()) statusBar()->showMessage("For Help, press F1");
    else statusBar()->showMessage(text);
  });
  // The menu action does not exist yet at this point; it is looked up when the signal comes. This
  // keeps the check mark right when the calculator is opened or closed by something other than the
  // menu.
  connect(formulaCalculator_, &FormulaCalculatorPane::isotopeCalculatorToggled, this,
          [this](bool open) { action("isotopeCalculator")->setChecked(open); });
  connect(spectrum_, &SpectrumPane::pendingParentChanged, selectedMz_, &SelectedMzPane::RefreshSelectButton);
  connect(spectrum_, &SpectrumPane::statusPrompt, this, [this](const QString& text) { statusBar()->showMessage(text); });
  // Clicks that set losses go to the "Selected m/z" pane, clicks that calculate formulas to
  // the Formula Calculator: the pane that takes them is shown, the other one made room for.
  connect(spectrum_, &SpectrumPane::lossModeChanged, this, [this](bool on) {
    // The state is tested before each toggle because a toggle closes a pane that is fully shown. A
    // partly visible pane is not kShown, so the toggle opens it to full size.
    if (on) {
      if (GetSelectedMzPaneState() != PaneState::kShown) ToggleSelectedMzPane();
      if (GetFormCalcPaneState() == PaneState::kShown) ToggleFormulaCalculatorPane();
      return;
    }
    if (GetSelectedMzPaneState() == PaneState::kShown) ToggleSelectedMzPane();
    if (GetFormCalcPaneState() != PaneState::kShown) ToggleFormulaCalculatorPane();
    // The calculator is about to take clicks, so it is given the tolerance now in force, in the
    // same form as after a change of the fragmentation options.
    doc_.UpdateAllViews(nullptr, kHintToleranceChanged, TolerancePayload(doc_.tolerance));
  });
  QWidget* contents[] = {spectrum_, selectedMz_, formulaCalculator_, structure_};
  // The loop index is captured by value, as each caption's signal must go on naming its own pane
  // after the loop has ended.
  for (size_t i = 0; i < panes_.size(); ++i) {
    panes_[i] = new ZCaptionView(contents[i], kStripHeight);
    panes_[i]->setObjectName(QString("pane%1").arg(i));
    panes_[i]->SetCaptionText(kCaptions[i]);
    connect(panes_[i], &ZCaptionView::activated, this,
            [this, i](ZCaptionView*) { ActivatePane(static_cast<PaneId>(i)); });
  }
  // These sizes are the yardstick for the layout: Geometry, the show and toggle methods and the
  // menu texts compare the columns and the row with them.
  pane(PaneId::kSelectedMz)->SetPreferredSize(kSelectedMzForm);
  pane(PaneId::kFormulaCalculator)->SetPreferredSize(kFormulaCalculatorForm);
  connect(spectrum_, &SpectrumPane::captionChanged, this,
          [this](const QString& caption) { pane(PaneId::kMassSpectrum)->SetCaptionText(caption); });
  connect(structure_, &StructurePane::captionChanged, this,
          [this](const QString& caption) { pane(PaneId::kStructure)->SetCaptionText(caption); });
  connect(structure_, &StructurePane::statusPrompt, this, [this](const QString& text) { statusBar()->showMessage(text); });
  setAcceptDrops(true);
  inner_->addWidget(pane(PaneId::kSelectedMz));
  inner_->addWidget(pane(PaneId::kFormulaCalculator));
  inner_->addWidget(pane(PaneId::kStructure));
  outer_->addWidget(inner_);
  outer_->addWidget(pane(PaneId::kMassSpectrum));
  // Closing a side pane means giving its column the width 0. A column that is not collapsible
  // would be held at its minimum size instead, and the pane would still count as partly open.
  for (int i = 0; i < 3; ++i) inner_->setCollapsible(i, true);
  setCentralWidget(outer_);
  // The Formula Calculator starts hidden; the structure takes the rest of the row.
  const int w = kSelectedMzForm.width(), h = kSelectedMzForm.height() + kStripHeight;
  // The window has no final size yet, so these numbers act as proportions: 260, 0 and 760 give the
  // structure about three quarters of the row. The equal heights below likewise start the two rows
  // at one half each.
  LayOutInner(w, 0, w + 500);
  outer_->setSizes({h, h});
}

// The object name is what action() searches for later, so it must be unique within the frame. The
// command is copied into the connection and may therefore be a temporary lambda.
QAction* MainFrame::AddAction(QMenu* menu, const QString& name, const QString& text,
                              const std::function<void()>& run, const QKeySequence& key) {
  QAction* a = menu->addAction(text);
  a->setObjectName(name);
  if (!key.isEmpty()) a->setShortcut(key);
  connect(a, &QAction::triggered, this, [run] { run(); });
  return a;
}

// Searches the whole tree of children, which includes the menus' actions, and gives null for an
// unknown name. Most callers use the result directly, so a renamed action has to be renamed at its
// lookups as well.
QAction* MainFrame::action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void MainFrame::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  AddAction(file, "fileOpen", "&Open...", [this] { RunFileOpen(); }, QKeySequence::Open);
  AddAction(file, "fileSave", "&Save", [this] { RunFileSave(false); }, QKeySequence::Save);
  AddAction(file, "fileSaveAs", "Save &As...", [this] { RunFileSave(true); });
  file->addSeparator();
  AddAction(file, "filePrint", "&Print...", [this] { RunPrint(); }, QKeySequence::Print);
  AddAction(file, "filePrintPreview", "Print Pre&view", [this] { PreviewActivePane(); });
  file->addSeparator();
  recentMenu_ = file->addMenu("Recent &Files");
  file->addSeparator();
  AddAction(file, "fileExit", "E&xit", [this] { close(); });

  QMenu* edit = menuBar()->addMenu("&Edit");
  // The numbers select the edit command: 0 undo, 1 cut, 2 copy, and RunPaste adds 3 for paste. The
  // target is the widget that has the focus when the command runs, not when the menu is built.
  AddAction(edit, "editUndo", "&Undo", [] { RunEditCommand(QApplication::focusWidget(), 0); }, QKeySequence::Undo);
  AddAction(edit, "editCut", "Cu&t", [] { RunEditCommand(QApplication::focusWidget(), 1); }, QKeySequence::Cut);
  AddAction(edit, "editCopy", "&Copy", [] { RunEditCommand(QApplication::focusWidget(), 2); }, QKeySequence::Copy);
  AddAction(edit, "editPaste", "&Paste", [this] { RunPaste(); }, QKeySequence::Paste);

  QMenu* view = menuBar()->addMenu("&View");
  // Acts on the real visibility and not on the check mark, which Qt has already flipped when the
  // command runs. UpdateCommandStates sets the mark from the visibility again when a menu opens.
  QAction* bar = AddAction(view, "viewToolBar", "&Tool Bar", [this] { toolBar_->setVisible(!toolBar_->isVisible()); });
  bar->setCheckable(true);
  QAction* status = AddAction(view, "viewStatusBar", "&Status Bar",
                              [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
  status->setCheckable(true);
  view->addSeparator();
  AddAction(view, "showSelectedMz", "Show Selected m/z", [this] { ToggleSelectedMzPane(); })->setCheckable(true);
  AddAction(view, "showFormulaCalculator", "Show Formula Calculator", [this] { ToggleFormulaCalculatorPane(); })
      ->setCheckable(true);
  AddAction(view, "isotopeCalculator", "&Isotope Calculator On", [this] { ToggleIsotopeCalculator(); })
      ->setCheckable(true);
  AddAction(view, "switchSidePane", "S&witch To Formula Calculator", [this] { SwitchSidePane(); });
  AddAction(view, "hideSelectedMz", "&Hide Selected m/z", [this] { HideOrRestoreSelectedMz(); });
  AddAction(view, "nextView", "&Next View", [this] { ActivateNextPane(true); }, QKeySequence(Qt::CTRL | Qt::Key_Tab));
  // Qt reports Tab pressed together with Shift as Backtab, so the backward shortcut has to name
  // that key.
  AddAction(view, "previousView", "&Previous View", [this] { ActivateNextPane(false); },
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab));
  AddAction(view, "fixSplitter", "Lock &Splitter", [this] { ToggleSplitterLock(); });
  view->addSeparator();
  AddAction(view, "chooseFont", "&Font...", [this] { RunChooseFont(); });

  QMenu* options = menuBar()->addMenu("&Options");
  AddAction(options, "resolution", "Hi or Low Mass Spectrum Resolution", [this] { mzBar_->ToggleResolution(); })
      ->setCheckable(true);
  AddAction(options, "ppmOrMda", "Ppm or mD tolerance", [this] { mzBar_->SwitchUnit(); })->setCheckable(true);
  options->addSeparator();
  struct Toggle {
    const char* name;
    const char* text;
    const char* prompt;
    OptionToggle option;
  };
  const Toggle toggles[] = {
      {"errorSound", "Error Sound On", "Turn On/Off an Error Sound", OptionToggle::kErrorSound},
      {"onTop", "OnTop", "Keep Brenzik Always On Top", OptionToggle::kOnTop},
      {"reduceFlicker", "Reduce Flicker", "Reduce flicker when redrawing. When On, more memory is used.",
       OptionToggle::kReduceFlicker},
      {"printBlackAndWhite", "Print B&&W Only", "Print in black & white colors only", OptionToggle::kPrintBlackAndWhite},
      {"chooseFontBeforePrinting", "Choose font before printing", "Choose Printer Font before each printing",
       OptionToggle::kChooseFontBeforePrinting},
  };
  for (const Toggle& toggle : toggles) {
    // Copied out of the table because the table ends with this method while the command lives on.
    const OptionToggle option = toggle.option;
    QAction* a = AddAction(options, toggle.name, toggle.text, [this, option] {
      const bool on = doc_.Toggle(option);
      // A shown window takes its new z-order at once; a hidden one when it is shown.
      if (option == OptionToggle::kOnTop && isVisible()) {
        // Changing a window flag makes Qt hide the window, so the show() that follows is needed to
        // bring it back.
        setWindowFlag(Qt::WindowStaysOnTopHint, on);
        show();
      }
    });
    a->setCheckable(true);
    a->setStatusTip(toggle.prompt);
  }
  options->addSeparator();
  AddAction(options, "fragmentOptions", "F&ragmentation options", [this] { ShowFragmentOptions(); })
      ->setStatusTip("Set fragmentation options");
  AddAction(options, "spectrumQuality", "Spectrum &Quality", [this] { ShowSpectrumQuality(); })
      ->setStatusTip("Spectrum Quality");
  AddAction(options, "importIsotopeTable", "&Import Isotope Table",
            [this] { formulaCalculator_->ImportIsotopeTable(this); })
      ->setStatusTip("Replace the table of isotopes by one read from a file");
  options->addSeparator();
  QMenu* registration = options->addMenu("OLE Registration");
  AddAction(registration, "regServer", "&RegServer", [this] {
    const std::optional<std::filesystem::path> registrationFile = automation::RegistrationFilePath();
    if (!registrationFile || !automation::RegisterAutomationServer(*registrationFile, programPath_.string()))
      QMessageBox::information(this, kProgramTitle, "Error registering Brenzik.");
  });
  AddAction(registration, "unregServer", "UnRegServer", [] {
    if (const std::optional<std::filesystem::path> registrationFile = automation::RegistrationFilePath())
      automation::UnregisterAutomationServer(*registrationFile);
  });
  AddAction(options, "showWindow", "Show Window", [this] { ShowMainWindow(true); });
  AddAction(options, "hideWindow", "Hide Window", [this] { ShowMainWindow(false); });

  QMenu* help = menuBar()->addMenu("&Help");
  AddAction(help, "helpIndex", "&Index", [this] { help_->ShowContents(); });
  AddAction(help, "whatsNew", "What's New", [this] { help_->ShowContext(kWhatsNewHelpContext); });
  help->addSeparator();
  AddAction(help, "about", "&About Brenzik...", [this] {
    QMessageBox::about(this, kProgramTitle, "Brenzik, the spectrum interpreter of the Tolvan suite.");
  });

  // The buttons show pictures, their captions as tooltips: the desktop theme's for the
  // standard file actions, the suite's own drawings for the panes.
  toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The buttons are the menu's own actions, so both share one check mark and one enabled state;
  // the menus must therefore be built first. A row of nulls stands for a separator, and the pane
  // buttons have no theme icon.
  const struct {
    const char* action;
    const char* caption;
    const char* drawing;
    const char* themeIcon;
  } buttons[] = {{"fileOpen", "Open", "document-open", "document-open"},
                 {"fileSave", "Save", "document-save", "document-save"},
                 {nullptr, nullptr, nullptr, nullptr},
                 {"showSelectedMz", "Show Selected m/z", "selected-mz", ""},
                 {"showFormulaCalculator", "Show Formula Calculator", "formula-calculator", ""},
                 {nullptr, nullptr, nullptr, nullptr}};
  for (const auto& button : buttons) {
    if (button.action == nullptr) {
      toolBar_->addSeparator();
      continue;
    }
    QAction* a = action(button.action);
    a->setIcon(suite_icons::Icon(button.drawing, button.themeIcon));
    // The icon text is set apart from the action's text, so the menu entry keeps its wording and
    // its mnemonic.
    a->setIconText(button.caption);
    a->setToolTip(button.caption);
    toolBar_->addAction(a);
  }
  for (QMenu* menu : {file, edit, view, options, help})
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
  // The first refresh is made here, so the tool bar buttons have their states before a menu has
  // been opened.
  UpdateCommandStates();
}

// Sets texts, check marks and enabled states from the current widgets and document, without
// keeping a second copy of them. It also recomputes formulaCalculatorShown_, on which
// SwitchSidePane acts.
void MainFrame::UpdateCommandStates() {
  const EditCommandState edit = EditCommandsFor(QApplication::focusWidget());
  action("editUndo")->setEnabled(edit.undo);
  action("editCut")->setEnabled(edit.cut);
  action("editCopy")->setEnabled(edit.copy);
  action("viewToolBar")->setChecked(toolBar_->isVisible());
  action("viewStatusBar")->setChecked(statusBar()->isVisible());
  // A pane partly on show is ticked as well, though choosing the command then opens it fully. It
  // takes a second choice to close it.
  action("showSelectedMz")->setChecked(GetSelectedMzPaneState() != PaneState::kHidden);
  action("showFormulaCalculator")->setChecked(GetFormCalcPaneState() != PaneState::kHidden);
  // The switch goes to whichever side pane has less of its form on show.
  const ZCaptionView* calc = pane(PaneId::kFormulaCalculator);
  const ZCaptionView* mz = pane(PaneId::kSelectedMz);
  const int calcForm = calc->preferredSize().width(), mzForm = mz->preferredSize().width();
  // Compares the visible shares of the two forms by cross-multiplying, which avoids rounding: 140
  // of 280 against 65 of 260 gives 140 * 260 = 36400 over 65 * 280 = 18200, so the calculator
  // counts as shown. Equal shares, such as both panes closed, give false. A form without a width
  // gives true.
  formulaCalculatorShown_ =
      calcForm <= 0 || mzForm <= 0 || calc->width() * mzForm > mz->width() * calcForm;
  action("switchSidePane")
      ->setText(formulaCalculatorShown_ ? "S&witch To Selected m/z" : "S&witch To Formula Calculator");
  const int rowHeight = inner_->height();
  // The form is cut off when its column is narrower than 260 or the row lower than 185.
  // HideOrRestoreSelectedMz applies the same limits, so the text announces what the command will
  // do; change both together.
  const bool mzHidden = mz->width() < mzForm || rowHeight < mz->preferredSize().height() + kStripHeight;
  action("hideSelectedMz")->setText(mzHidden ? "Restore Selected m/z" : "Hide Selected m/z");
  action("fixSplitter")->setText(splittersLocked() ? "Unlock &Splitter" : "Lock &Splitter");
  // The mark means high resolution. In low resolution the unit command is greyed and unticked,
  // whatever ppmMode holds.
  action("resolution")->setChecked(!doc_.tolerance.lowResolution);
  action("ppmOrMda")->setEnabled(!doc_.tolerance.lowResolution);
  action("ppmOrMda")->setChecked(!doc_.tolerance.lowResolution && doc_.tolerance.ppmMode);
  action("errorSound")->setChecked(doc_.OptionState(OptionToggle::kErrorSound));
  action("onTop")->setChecked(doc_.OptionState(OptionToggle::kOnTop));
  action("reduceFlicker")->setChecked(doc_.OptionState(OptionToggle::kReduceFlicker));
  action("printBlackAndWhite")->setChecked(doc_.OptionState(OptionToggle::kPrintBlackAndWhite));
  action("chooseFontBeforePrinting")->setChecked(doc_.OptionState(OptionToggle::kChooseFontBeforePrinting));
  action("spectrumQuality")->setEnabled(doc_.QualityAvailable());
  UpdateFontCommand();
}

void MainFrame::UpdateFontCommand() {
  QAction* font = action("chooseFont");
  // ActivatePane calls this method too; the test lets it run before the menus exist.
  if (font == nullptr) return;
  static const char* const kFontText[] = {"&Font for Mass Spectrum", "&Font", "&Font...", "&Font for the Structure"};
  font->setText(kFontText[static_cast<size_t>(active_)]);
  // Matches RunChooseFont, where the "Selected m/z" pane falls into the branch that does nothing.
  font->setEnabled(active_ != PaneId::kSelectedMz);
}

// Reacts to two hints and ignores the others. New data with a name first gets its default path, so
// that the title is read from the document afterwards.
void MainFrame::OnUpdate(DocView*, int hint, const HintPayload& payload) {
  if (hint == kHintFragmentChanged) {
    ShowFragmentsAtCurrentMz();
    return;
  }
  if (hint != kHintNewData) return;
  // A handed-over compound gets its own default file name.
  if (payload.name) doc_.SetDefaultPathName(*payload.name, documentsFolder_);
  UpdateTitle();
  ShowNotice(true);
}

// Takes the document's pending notice and remembers the text, so that newer data can remove it.
// The status bar is reset just when it still shows that text: a prompt put up since then stays.
// Without newData an older notice is left alone.
void MainFrame::ShowNotice(bool newData) {
  const std::string notice = doc_.TakeNotice();
  if (!notice.empty()) {
    shownNotice_ = QString::fromStdString(notice);
    statusBar()->showMessage(shownNotice_);
  } else if (newData && !shownNotice_.isEmpty()) {
    // The notice was about the data before: new data without one of its own takes it away.
    if (statusBar()->currentMessage() == shownNotice_) statusBar()->showMessage("For Help, press F1");
    shownNotice_.clear();
  }
}

void MainFrame::ShowFragmentsAtCurrentMz() {
  const FragmentsAtMz at = doc_.fragments().FragmentsAtCurrentMz();
  // The last argument is true when no fragment lies at the current m/z; the list and the count are
  // then empty and 0.
  mzBar_->FillFragmentCombo(at.mz, static_cast<int>(at.positions.size()), at.current, at.positions,
                            at.positions.empty());
}

void MainFrame::UpdateTitle() {
  setWindowTitle(QString::fromStdString(doc_.title()) + " - " + kProgramTitle);
}

// ---- panes

void MainFrame::ActivatePane(PaneId id) {
  // This one value decides which pane the print, preview and font commands serve, and where a
  // paste outside an edit control goes first.
  active_ = id;
  for (size_t i = 0; i < panes_.size(); ++i) panes_[i]->SetActive(static_cast<PaneId>(i) == id);
  UpdateFontCommand();
}

void MainFrame::ActivateNextPane(bool forward) {
  // Side columns of 5 pixels or less count as closed. Opening one this way closes the other side
  // pane, as the Show methods do; the remaining panes are activated without a change of sizes.
  const PaneId next = NextPane(active_, forward);
  // A side pane that is all but closed is opened first.
  if (next == PaneId::kSelectedMz && pane(next)->width() <= 5)
    ShowSelectedMzPane(true);
  else if (next == PaneId::kFormulaCalculator && pane(next)->width() <= 5)
    ShowFormulaCalculatorPane(true);
  else
    ActivatePane(next);
}

// Gathers the splitter sizes for GetPaneState. Meant for the two side panes: a side other than
// "Selected m/z" is measured in the calculator's column. A missing size reads as 0, because
// QList::value returns a default value for an index out of range.
PaneGeometry MainFrame::Geometry(PaneId side) const {
  const QList<int> columns = inner_->sizes();
  const QList<int> rows = outer_->sizes();
  PaneGeometry g;
  const QSize form = pane(side)->preferredSize();
  g.formWidth = form.width();
  g.formHeight = form.height();
  const int own = side == PaneId::kSelectedMz ? 0 : 1;
  g.ownWidth = columns.value(own);
  g.otherWidthA = columns.value(own == 0 ? 1 : 0);
  g.otherWidthB = columns.value(2);
  g.rowHeight = rows.value(0);
  g.spectrumHeight = rows.value(1);
  return g;
}

PaneState MainFrame::GetFormCalcPaneState() const { return GetPaneState(Geometry(PaneId::kFormulaCalculator)); }
PaneState MainFrame::GetSelectedMzPaneState() const { return GetPaneState(Geometry(PaneId::kSelectedMz)); }

// The columns are "Selected m/z", Formula Calculator and structure. QSplitter fits the numbers to
// its own width, so callers work out the structure's part from the present total to keep the other
// widths exact.
void MainFrame::LayOutInner(int c0, int c1, int c2) { inner_->setSizes({c0, c1, c2}); }

void MainFrame::SetTopRowHeight(int height) {
  const QList<int> rows = outer_->sizes();
  const int total = rows.value(0) + rows.value(1);
  // Before the first layout there is no height to divide; two equal parts are requested instead,
  // which become halves.
  if (total <= 0) {
    outer_->setSizes({height, height});
    return;
  }
  // The spectrum gets what the side row leaves: of 600, a height of 185 leaves 415. When the total
  // is just 100, the row takes it all and the spectrum gets 0.
  outer_->setSizes({std::min(height, total), std::max(total - height, 0)});
}

// Gives the calculator its form width and closes "Selected m/z", with the structure taking the
// rest: 260, 0, 760 becomes 0, 280, 740. ToggleFormulaCalculatorPane, in contrast, keeps "Selected
// m/z" where there is room.
void MainFrame::ShowFormulaCalculatorPane(bool activate) {
  formulaCalculatorShown_ = true;
  const QList<int> c = inner_->sizes();
  const int w = pane(PaneId::kFormulaCalculator)->preferredSize().width();
  LayOutInner(0, w, std::max(c.value(0) + c.value(1) + c.value(2) - w, 0));
  SetTopRowHeight(pane(PaneId::kFormulaCalculator)->preferredSize().height() + kStripHeight);
  if (activate) ActivatePane(PaneId::kFormulaCalculator);
}

// The mirror image of ShowFormulaCalculatorPane: 0, 280, 740 becomes 260, 0, 760. Both set
// formulaCalculatorShown_ at once, so repeated switching alternates without a menu refresh in
// between.
void MainFrame::ShowSelectedMzPane(bool activate) {
  formulaCalculatorShown_ = false;
  const QList<int> c = inner_->sizes();
  const int w = pane(PaneId::kSelectedMz)->preferredSize().width();
  LayOutInner(w, 0, std::max(c.value(0) + c.value(1) + c.value(2) - w, 0));
  SetTopRowHeight(pane(PaneId::kSelectedMz)->preferredSize().height() + kStripHeight);
  if (activate) ActivatePane(PaneId::kSelectedMz);
}

void MainFrame::ToggleFormulaCalculatorPane() {
  QList<int> c = inner_->sizes();
  const QSize form = pane(PaneId::kFormulaCalculator)->preferredSize();
  // Closing gives the width to the structure and leaves the row height and the active pane as they
  // are.
  if (GetFormCalcPaneState() == PaneState::kShown) {
    LayOutInner(c[0], 0, c[1] + c[2]);
    return;
  }
  const int total = c[0] + c[1] + c[2];
  // "Selected m/z" gives way when the other two columns together cannot hold the form. With 260,
  // 0, 100 the total is 360 and 100 is below 280, so it shrinks to 80 and the result is 80, 280,
  // 0. With 260, 0, 760 it keeps its 260 and the structure drops to 480.
  if (c[1] + c[2] < form.width()) c[0] = std::max(0, total - form.width());
  LayOutInner(c[0], form.width(), std::max(total - c[0] - form.width(), 0));
  SetTopRowHeight(form.height() + kStripHeight);
  ActivatePane(PaneId::kFormulaCalculator);
}

// The calculator's column is kept both ways and the structure pays: 0, 280, 740 opens to 260, 280,
// 480. In a row too narrow for both forms the structure's part is held at 0 instead of turning
// negative, and QSplitter fits the rest.
void MainFrame::ToggleSelectedMzPane() {
  const QList<int> c = inner_->sizes();
  const QSize form = pane(PaneId::kSelectedMz)->preferredSize();
  const int total = c[0] + c[1] + c[2];
  if (GetSelectedMzPaneState() == PaneState::kShown) {
    LayOutInner(0, c[1], total - c[1]);
    return;
  }
  LayOutInner(form.width(), c[1], std::max(total - form.width() - c[1], 0));
  SetTopRowHeight(form.height() + kStripHeight);
  ActivatePane(PaneId::kSelectedMz);
}

// Acts on the flag last set by UpdateCommandStates or by one of the Show methods, the same one
// from which the menu text is made.
void MainFrame::SwitchSidePane() {
  if (formulaCalculatorShown_)
    ShowSelectedMzPane(true);
  else
    ShowFormulaCalculatorPane(true);
}

void MainFrame::HideOrRestoreSelectedMz() {
  const QList<int> c = inner_->sizes();
  const QSize form = pane(PaneId::kSelectedMz)->preferredSize();
  const int total = c[0] + c[1] + c[2];
  // A row that is too low counts as hidden even at full width, so the command then restores the
  // height instead of closing the column. Unlike the toggle, neither direction activates the pane.
  const bool hidden = c[0] < form.width() || outer_->sizes().value(0) < form.height() + kStripHeight;
  if (hidden) {
    LayOutInner(form.width(), c[1], std::max(total - form.width() - c[1], 0));
    SetTopRowHeight(form.height() + kStripHeight);
  } else {
    LayOutInner(0, c[1], total - c[1]);
  }
}

// One locked splitter is enough, so ToggleSplitterLock frees both from a mixed state and the two
// are in step again.
bool MainFrame::splittersLocked() const { return outer_->locked() || inner_->locked(); }

void MainFrame::ToggleSplitterLock() {
  const bool lock = !splittersLocked();
  outer_->SetLocked(lock);
  inner_->SetLocked(lock);
}

// ---- files

bool MainFrame::OpenDocumentFile(const std::filesystem::path& path, bool tellWhyNot) {
  // Done before the path is looked at, so the mark is gone also when the path is empty or the file
  // cannot be opened.
  doc_.SetModified(false);
  if (path.empty()) return false;
  std::string whyNot;
  if (!doc_.OnOpenDocument(path, &whyNot)) {
    // ReopenRecentFile passes false here, as it goes on to the next entry and a box for each
    // failure would hold up the start.
    if (tellWhyNot) doc_.Warn("Cannot open " + path.string() + ": " + whyNot + ".");
    return false;
  }
  // Stored as an absolute path, so the entry still leads to the file when the program later runs
  // in another working folder. Files that failed to open do not get this far.
  recent_.Add(std::filesystem::absolute(path));
  FillRecentMenu();
  UpdateTitle();
  return true;
}

bool MainFrame::SaveDocumentFile(const std::filesystem::path& path) {
  const bool saved = doc_.OnSaveDocument(path);
  // A failed save also lists the file when the document bears that path, since the user is then
  // still working under that name.
  if (saved || doc_.pathName() == path) {
    recent_.Add(std::filesystem::absolute(path));
    FillRecentMenu();
  }
  UpdateTitle();
  return saved;
}

// Tries the entries in list order until one opens. A success changes the list inside
// OpenDocumentFile, and the loop is left at once, so it does not go on over a changed list. The
// error code keeps exists() from throwing on a path that cannot be examined.
bool MainFrame::ReopenRecentFile() {
  for (const std::string& entry : recent_.entries()) {
    std::error_code ec;
    if (std::filesystem::exists(entry, ec) && OpenDocumentFile(entry, false)) return true;
  }
  doc_.SetModified(false);
  // With nothing opened, the views are told to draw from the document as it stands; the hint has
  // no name, so no default path is set.
  doc_.UpdateAllViews(nullptr, kHintNewData);
  return false;
}

// Setting the loss mode can open and close side panes, and those decisions rest on the splitter
// sizes. A window not yet shown has no settled sizes, so the step waits for showEvent.
void MainFrame::RestoreClickAction() {
  clickActionPending_ = !isVisible();
  if (!clickActionPending_) spectrum_->SetLossMode(doc_.values.options.mzClickSetsLoss);
}

void MainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!clickActionPending_) return;
  // Cleared before the call is queued, so showing the window again later does not undo a click
  // action the user has chosen since.
  clickActionPending_ = false;
  // After the layout has given the splitters their sizes.
  QMetaObject::invokeMethod(this, [this] { spectrum_->SetLossMode(doc_.values.options.mzClickSetsLoss); },
                            Qt::QueuedConnection);
}

void MainFrame::FillRecentMenu() {
  recentMenu_->clear();
  int number = 1;
  for (const std::string& entry : recent_.entries()) {
    // Each command has its own copy of the path, because opening a file changes the list the entry
    // comes from.
    const std::filesystem::path path = entry;
    recentMenu_->addAction(QString("&%1 %2").arg(number++).arg(QString::fromStdString(entry)), this,
                           [this, path] { OpenDocumentFile(path); });
  }
  recentMenu_->setEnabled(!recent_.entries().empty());
}

void MainFrame::RunFileOpen() {
  doc_.SetModified(false);
  const QString path = QFileDialog::getOpenFileName(
      this, "Open", QString(),
      "MS Files (*.msp);;Structure Files (*.mol);;Structure and MS Files (*.sdf);;MS Jcamp-dx Files (*.jdx);;All Files (*)");
  if (!path.isEmpty()) OpenDocumentFile(path.toStdString());
}

void MainFrame::RunFileSave(bool askName) {
  std::filesystem::path path = doc_.pathName();
  // A plain Save also asks for a name when the document cannot be written back to its own file. A
  // cancelled dialog leaves document and list untouched.
  if (askName || !doc_.SavesInPlace()) {
    // The file's own name is proposed; another format's extension becomes ".msp" (an MSP
    // name keeps its spelling, so that the overwrite question names the same file).
    if (!path.empty() && StructureSidePath(path).empty()) path.replace_extension(".msp");
    const QString start = QString::fromStdString(path.string());
    const QString chosen = QFileDialog::getSaveFileName(this, "Save As", start, "MS Files (*.msp)");
    if (chosen.isEmpty()) return;
    path = chosen.toStdString();
  }
  SaveDocumentFile(path);
}

// Opens the Isotope Calculator (or closes it). With a peak selected in the spectrum the
// spectrum is laid under the pattern with the base peak locked on that m/z.
void MainFrame::ToggleIsotopeCalculator() {
  // Has to be read before the toggle, which changes the answer. When the command has just closed
  // the calculator there is nothing to lock.
  const bool wasOpen = formulaCalculator_->isotopeCalculator().HasWindow();
  formulaCalculator_->ToggleIsotopeCalculator();
  if (wasOpen) return;
  const PeakSelectionModel& selection = spectrum_->selection();
  const std::vector<double> parents = selection.Parents();
  // A pending parent comes first, then the first of the selected parents, and 0 means neither:
  // with nothing pending and parents 195.1 and 310.2, the lock goes to 195.1.
  const double mz = selection.pendingParent() > 0 ? selection.pendingParent() : parents.empty() ? 0 : parents.front();
  if (mz > 0) formulaCalculator_->isotopeCalculator().LockAt(mz);
}

// The page goes to a PDF file, the stand-in for the printer.
void MainFrame::RunPrint() {
  std::filesystem::path start = doc_.pathName();
  // A document without a path gets a fixed name, since replacing the extension of an empty path
  // would propose just ".pdf".
  const QString suggested = start.empty() ? QString("spectrum.pdf") : QString::fromStdString(start.replace_extension(".pdf").string());
  const QString chosen = QFileDialog::getSaveFileName(this, "Print to PDF", suggested, "PDF Files (*.pdf)");
  if (chosen.isEmpty()) return;
  if (!PrintActivePane(chosen)) TellCannotPrint(chosen);
}

void MainFrame::TellCannotPrint(const QString& where) {
  QMessageBox::warning(this, "Brenzik", QString("Cannot write %1").arg(where));
}

// Success is the empty string, as PrintOrPreviewActivePane returns the place that could not be
// written.
bool MainFrame::PrintActivePane(const QString& file) { return PrintOrPreviewActivePane(&file).isEmpty(); }

void MainFrame::PreviewActivePane() {
  const QString failed = PrintOrPreviewActivePane(nullptr);
  if (!failed.isEmpty()) TellCannotPrint(failed);
}

// One method for both ways, so that pane choice and font question cannot drift apart: a file name
// prints to that file, null opens the preview. The result is the name of what could not be
// written, or empty.
QString MainFrame::PrintOrPreviewActivePane(const QString* file) {
  // Reads *file on failure, so it may be used just in the branches where file is not null.
  const auto printed = [file](bool written) { return written ? QString() : *file; };
  // The calculator leaves here before the printer font is asked for, so that option does not
  // affect it.
  if (active_ == PaneId::kFormulaCalculator) {
    if (file != nullptr) return printed(formulaCalculator_->PrintToPdf(*file));
    return formulaCalculator_->PrintPreview(this);
  }
  // The printer font is asked for before each printing and preview; a cancelled choice keeps
  // the last one.
  const bool structure = active_ == PaneId::kStructure;
  if (doc_.OptionState(OptionToggle::kChooseFontBeforePrinting))
    ChoosePrinterFont(this, doc_, structure ? Pane::kStructure : Pane::kMassSpectrum,
                      structure ? "Font for Printing the Structure" : "Font for Printing the Mass Spectrum");
  // With "Selected m/z" active the spectrum is printed, because every pane but the structure and
  // the calculator ends up in the second choice.
  if (file != nullptr) return printed(structure ? structure_->PrintToPdf(*file) : spectrum_->PrintToPdf(*file));
  return structure ? structure_->PrintPreview(this) : spectrum_->PrintPreview(this);
}

// Tries the possible receivers in a fixed order: a focused edit control, the active structure
// pane, then by content as text lines, file names or a molecule. The order matters, since a
// clipboard may offer several forms at once and the first match wins.
void MainFrame::RunPaste() {
  QWidget* focused = QApplication::focusWidget();
  if (IsEditControl(focused)) {
    RunEditCommand(focused, 3);
    return;
  }
  if (active_ == PaneId::kStructure) {
    structure_->Paste();
    UpdateTitle();
    return;
  }
  const QMimeData* offered = QApplication::clipboard()->mimeData();
  std::vector<std::string> lines;
  // Here 0 means that lines were obtained; other results lead on to the next kind of content.
  if (GetClipboardTextLines(offered, lines) == 0) {
    doc_.PasteClipboardLines(lines);
    ShowNotice();
  } else if (std::vector<std::string> names; GetDroppedFileNames(offered, names)) {
    // Of several copied files the first is opened, as with a drop.
    OpenDocumentFile(names.front());
  } else if (CanPasteMolecule(offered)) {
    // A molfile pasted while another pane is active still reaches the structure.
    structure_->Paste();
  }
  UpdateTitle();
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Looks just for links while the drag enters; whether they give usable file names is settled in
  // dropEvent, which leaves the event unaccepted if they do not.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainFrame::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  if (!GetDroppedFileNames(event->mimeData(), names)) return;
  event->acceptProposedAction();
  OpenDocumentFile(names.front());
}

void MainFrame::ShowFragmentOptions(const std::function<void(CSetFragmDetectLimit&)>& beforeRun) {
  // The dialog works on a copy of the options. beforeRun can prepare it before it blocks in
  // exec(), and a cancelled dialog leaves the document's values alone.
  CSetFragmDetectLimit dialog(MembersFromOptions(doc_.values, doc_.ionisation), doc_.tolerance.lowResolution, iniPath_,
                              this);
  if (beforeRun) beforeRun(dialog);
  if (dialog.exec() != QDialog::Accepted) return;
  ApplyMembers(dialog.members(), doc_.values, doc_.ionisation);
  // Sent after the new members are in place, so the views recalculate with them.
  doc_.UpdateAllViews(nullptr, kHintToleranceChanged, TolerancePayload(doc_.tolerance));
}

void MainFrame::RunChooseFont() {
  // The Font command is the active pane's; the "Selected m/z" pane has none.
  switch (active_) {
    case PaneId::kMassSpectrum: spectrum_->ChooseFont(); break;
    case PaneId::kStructure: structure_->ChooseFont(); break;
    case PaneId::kFormulaCalculator:
      ChangeFontOfView(this, doc_, Pane::kFormulaCalculator, "Font for Formula and Isotope Calculators", nullptr);
      break;
    default: break;
  }
}

void MainFrame::ShowSpectrumQuality(const std::function<void(DlgQual&)>& beforeRun) {
  DlgQual dialog(doc_.QualityTexts(doc_.GetNumOfDec()), this);
  if (beforeRun) beforeRun(dialog);
  // The result is not used: nothing from this dialog is taken back into the document.
  dialog.exec();
}

void MainFrame::StartTransferTimer() { transferTimer_.start(100); }

void MainFrame::SaveSettings() {
  // Called from both closeEvent and the destructor; the first call does the work. Changes made
  // after it are not written.
  if (settingsSaved_) return;
  settingsSaved_ = true;
  platform::Profile ini(iniPath_);
  mzBar_->Save(ini);
  recent_.Save(ini);
  // isHidden() asks whether the bar itself was switched off. isVisible() would also be false when
  // the whole window is hidden, as it can be at the end of an automation run, and the bars would
  // then be stored as off.
  doc_.values.options.toolBar = !toolBar_->isHidden();
  doc_.values.options.statusBar = !statusBar()->isHidden();
}

// The callback must show or hide the window with Qt's own calls. If it came back to this method
// while still set, the two would call each other without end.
void MainFrame::ShowMainWindow(bool show) {
  // Under automation the application decides, as the client's holds depend on it.
  if (showMainWindow_) return showMainWindow_(show);
  setVisible(show);
  if (show) raise();
}

void MainFrame::CloseForGood() {
  // Cleared before close(), so that closeEvent takes the final path and does not hide the window
  // again.
  showMainWindow_ = nullptr;
  close();
}

// Has two outcomes. With the callback set the event is refused and the window hidden, and nothing
// is saved, since the frame lives on. Without it the helper windows are closed, the settings saved
// and the event accepted.
void MainFrame::closeEvent(QCloseEvent* event) {
  if (showMainWindow_) {
    // Closing only hides: the program ends when nobody holds it any more.
    event->ignore();
    showMainWindow_(false);
    return;
  }
  // A preview open over the window ends with it.
  desktop::ClosePrintPreview();
  doc_.SetModified(false);
  SaveSettings();
  // The Isotope Calculator refuses to close by itself (its pane closes it): the program's
  // end takes it down first, or the end of the program would wait on it for ever.
  formulaCalculator_->isotopeCalculator().Close();
  event->accept();
}

}  // namespace brenzik
