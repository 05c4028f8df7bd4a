/*
 * Builds the main window's menus, toolbar and status bar from tables and keeps them in step with
 * the sheet in front. A triggered action goes through RunCommand to RouteCommand, which asks the
 * sheet found by CommandSheet first and then falls back to handlers_. UpdateCommandStates asks in
 * the same order to enable and check the actions; it runs on sheet changes, as a menu opens and
 * from a timer. Menus, toolbar and check marks share the actions in actions_, so CreateMenus must
 * come before whatever looks one up.
 */
#include "tolvan/shell/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include "common/icons/suite_icons.h"
#include "tolvan/base/command_line.h"
#include "tolvan/shell/ui/document.h"
#include "tolvan/shell/ui/kesp_work_sheet.h"
#include "tolvan/shell/main_frame_commands.h"
#include "tolvan/spectrum_dialogs/ui/about_dialog.h"

namespace tolvan {

namespace {

// A string_view need not end in a zero byte, so the length is passed along instead of being
// searched for.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Null for a null window and for a subwindow that is not a CKespWorkSheet, so callers test the
// result.
CKespWorkSheet* AsSheet(QMdiSubWindow* window) { return qobject_cast<CKespWorkSheet*>(window); }

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), workbook_(new QMdiArea(this)) {
  setObjectName(ToQString(kMainWindowClass));  // how other programs and a later start find it
  workbook_->setViewMode(QMdiArea::TabbedView);
  workbook_->setTabsClosable(true);
  workbook_->setDocumentMode(true);
  setCentralWidget(workbook_);

  // The order matters: the toolbar borrows the actions the menus create, and SetCommandHandler
  // below ends in UpdateCommandStates, which looks up menu actions and reads the toolbar and the
  // status bar.
  CreateMenus();
  CreateToolbar();
  CreateStatusBar();

  messages_.Services().showStatusText = [this](const std::string& text) {
    SetStatusText(QString::fromStdString(text));
  };
  messages_.Services().activateWindow = [this](DocumentWindowKind kind) { ActivateWindow(kind); };

  SetCommandHandler(command::kExit, [this] { close(); });
  SetCommandHandler(command::kAbout, [this] { CAboutDlg(this).exec(); });
  // isHidden tells whether the bar itself was switched off; isVisible would also be false while
  // the main window is not shown yet.
  SetCommandHandler(command::kViewToolBar, [this] { toolbar_->setVisible(toolbar_->isHidden()); });
  SetCommandHandler(command::kViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); });
  SetCommandHandler(
      command::kNameSearch, [this] { ActivateWindow(DocumentWindowKind::Names); },
      [this] { return Sheet(DocumentWindowKind::Names) != nullptr; });
  // The ids from kFormulaSearch to kExactMassSearch must stay consecutive. The id is captured by
  // value, so each handler forwards its own command and not the loop's last one.
  for (unsigned id = command::kFormulaSearch; id <= command::kExactMassSearch; ++id) {
    SetCommandHandler(
        id, [this, id] { ForwardToOtherSearch(id); },
        [this] { return Sheet(DocumentWindowKind::OtherSearch) != nullptr; });
  }

  connect(workbook_, &QMdiArea::subWindowActivated, this, [this] {
    // What another window's command left in the status bar is not about this one.
    if (splash_ == nullptr && !closing_) ClearStatusText();
    UpdateCommandStates();
  });
  // A filter on the application sees the events of all its objects; eventFilter narrows them down
  // to widgets inside this window.
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (onActivation_) onActivation_(state == Qt::ApplicationActive);
  });
  // The workbook greys out the tab of a hidden sheet and will not show it again; a parked
  // document window keeps a live tab that brings it back.
  if (QTabBar* tabs = workbook_->findChild<QTabBar*>()) {
    // A tab index is used as an index into the sheets in creation order, so tabs and sheets must
    // keep the same order. Reordering the tabs would bring back the wrong sheet.
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs](int index) {
      for (int i = 0; i < tabs->count(); ++i) tabs->setTabEnabled(i, true);
      const QList<QMdiSubWindow*> sheets = workbook_->subWindowList(QMdiArea::CreationOrder);
      if (index < 0 || index >= sheets.size()) return;
      if (CKespWorkSheet* sheet = AsSheet(sheets[index]); sheet != nullptr && sheet->IsParked()) sheet->Activate();
    });
  }
  UpdateCommandStates();
  // The toolbar and the indicators follow the active window's state as the program idles,
  // whatever changed it (a search from the window's own toolbar, a click in a list).
  auto* idle = new QTimer(this);
  // A hidden window skips the work; the next tick after it is shown catches up, at most half a
  // second later.
  connect(idle, &QTimer::timeout, this, [this] {
    if (isVisible()) UpdateCommandStates();
  });
  idle->start(500);
}

// The child widgets are deleted by the base class destructor, after messages_ and the maps are
// gone. A sheet's destroyed signal would then reach a lambda that reads messages_, hence the
// disconnects here.
CMainFrame::~CMainFrame() {
  qApp->removeEventFilter(this);
  CloseSplash();
  // The workbook and its sheets outlive this part of the window; they must not call back.
  for (QMdiSubWindow* sheet : workbook_->subWindowList()) disconnect(sheet, nullptr, this, nullptr);
  if (QTabBar* tabs = workbook_->findChild<QTabBar*>()) disconnect(tabs, nullptr, this, nullptr);
  disconnect(workbook_, nullptr, this, nullptr);
}

void CMainFrame::CreateMenus() {
  for (const MenuEntry& entry : MainMenuBar()) {
    QMenu* menu = menuBar()->addMenu(ToQString(entry.title));
    menus_.push_back(menu);
    // This menu lists the open sheets, so its items are made anew whenever it opens and nothing is
    // taken from the table.
    if (entry.title == kWindowMenuTitle) {
      windowMenu_ = menu;
      connect(menu, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
      continue;
    }
    for (const MenuItemEntry& item : entry.items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      const QString full = ToQString(item.text);
      // The text before a tab is the caption and the rest is the shortcut: in "Open\tCtrl+O" the
      // tab is at 4, so left(4) gives "Open" and mid(5) gives "Ctrl+O".
      const qsizetype tab = full.indexOf(QLatin1Char('\t'));
      QAction* action = menu->addAction(tab < 0 ? full : full.left(tab));
      if (tab >= 0) action->setShortcut(QKeySequence(full.mid(tab + 1)));
      action->setData(item.id);
      const unsigned id = item.id;
      connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
      actions_[id] = action;
    }
    // Refreshes the items as the menu opens, so the user does not see a state left from the last
    // timer tick.
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
  }
  // Both commands must be in the menu table: at() throws when an id has no action.
  for (unsigned id : {command::kViewToolBar, command::kViewStatusBar}) actions_.at(id)->setCheckable(true);
}

void CMainFrame::CreateToolbar() {
  toolbar_ = addToolBar(QStringLiteral("Main Toolbar"));
  toolbar_->setObjectName(QStringLiteral("Main Toolbar"));
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (const ToolButtonEntry& button : MainToolbarButtons()) {
    // The button is the menu's own action, so enabling, check marks and triggering need no second
    // wiring. A command without a menu item gets no button.
    QAction* action = CommandAction(button.id);
    if (action == nullptr) continue;
    action->setIcon(suite_icons::Icon(button.drawing, button.themeIcon));
    action->setIconText(ToQString(button.tip));
    action->setToolTip(ToQString(button.tip));
    toolbar_->addAction(action);
  }
}

void CMainFrame::CreateStatusBar() {
  messagePane_ = new QLabel(this);
  statusBar()->addWidget(messagePane_, 1);
  for (const StatusPaneEntry& pane : StatusIndicatorPanes()) {
    auto* indicator = new QLabel(this);
    indicator->setObjectName(QStringLiteral("Indicator%1").arg(pane.id));
    // Reserves room for the pane's sizing text plus 8 pixels, so a 30 pixel text gives a minimum
    // of 38 and shorter texts do not make the panes jump.
    indicator->setMinimumWidth(indicator->fontMetrics().horizontalAdvance(ToQString(pane.sizingText)) + 8);
    indicator->setEnabled(false);
    statusBar()->addPermanentWidget(indicator);
    indicators_.emplace_back(pane.id, indicator);
  }
}

void CMainFrame::AddSheet(CKespWorkSheet* sheet) {
  if (sheet == nullptr) return;
  // A window that already says what it shows (the hit list restored at start) keeps its
  // title; the others take their kind's label.
  const QWidget* content = sheet->widget();
  sheet->setWindowTitle(content != nullptr && !content->windowTitle().isEmpty() ? content->windowTitle()
                                                                                 : GetSheetLabel(sheet));
  workbook_->addSubWindow(sheet);
  // The document is asked first whether it takes the hub's messages, then the sheet itself. When
  // neither does, the hub is left as it was.
  DocumentWindowEvents* events = dynamic_cast<DocumentWindowEvents*>(sheet->GetDocument());
  if (events == nullptr) events = dynamic_cast<DocumentWindowEvents*>(sheet);
  if (events != nullptr) messages_.SetWindow(sheet->Kind(), events);
  // Copied now because the destroyed signal comes when the sheet is already reduced to a QObject
  // and Kind() can no longer be called.
  const DocumentWindowKind kind = sheet->Kind();
  connect(sheet, &QObject::destroyed, this, [this, kind, events] {
    // Clears the entry only while it still holds this sheet's receiver; a newer window of the same
    // kind that has registered since then stays connected.
    if (messages_.Window(kind) == events) messages_.SetWindow(kind, nullptr);
  });
  sheet->show();
  UpdateCommandStates();
}

void CMainFrame::RemoveSheet(CKespWorkSheet* sheet) {
  if (sheet == nullptr) return;
  messages_.SetWindow(sheet->Kind(), nullptr);
  // Takes the sheet out of the workbook without deleting it; it has no parent afterwards, so its
  // lifetime is up to the caller.
  workbook_->removeSubWindow(sheet);
  UpdateCommandStates();
}

CKespWorkSheet* CMainFrame::Sheet(DocumentWindowKind kind) const {
  // If several sheets have the same kind, the one created first is returned.
  for (QMdiSubWindow* window : workbook_->subWindowList(QMdiArea::CreationOrder)) {
    CKespWorkSheet* sheet = AsSheet(window);
    if (sheet != nullptr && sheet->Kind() == kind) return sheet;
  }
  return nullptr;
}

bool CMainFrame::ActivateWindow(DocumentWindowKind kind) {
  CKespWorkSheet* sheet = Sheet(kind);
  if (sheet == nullptr) return false;
  sheet->Activate();
  return true;
}

QString CMainFrame::GetSheetLabel(const CKespWorkSheet* sheet) {
  return sheet != nullptr ? ToQString(InfoOf(sheet->Kind()).label) : QString();
}

void CMainFrame::SetStatusText(const QString& text) {
  messagePane_->setText(text);
  messagePane_->repaint();  // seen at once, also inside a long operation
  // While the program starts, the splash is what the user sees: it tells what takes the time.
  if (splash_ != nullptr) {
    // Kept in a named variable so that the pointer from c_str() stays valid during the call.
    const std::u16string line = text.toStdU16String();
    ::SetSplashText(splash_, line.c_str());
  }
}

QString CMainFrame::StatusText() const { return messagePane_->text(); }

// An empty handler removes the command's entry. Either way the actions are refreshed at once, so a
// new handler enables its menu item without waiting for the timer.
void CMainFrame::SetCommandHandler(unsigned id, std::function<void()> handler, std::function<bool()> enabled) {
  if (handler) {
    handlers_[id] = Handler{std::move(handler), std::move(enabled)};
  } else {
    handlers_.erase(id);
  }
  UpdateCommandStates();
}

CKespWorkSheet* CMainFrame::CommandSheet() const {
  if (CKespWorkSheet* sheet = AsSheet(workbook_->currentSubWindow())) return sheet;
  // The workbook names no current sheet while another program is active (or, without a
  // window manager, ever): the sheet whose tab is shown is the one the user sees.
  if (const QTabBar* tabs = workbook_->findChild<QTabBar*>()) {
    const QList<QMdiSubWindow*> sheets = workbook_->subWindowList(QMdiArea::CreationOrder);
    const int index = tabs->currentIndex();
    if (index >= 0 && index < sheets.size()) return AsSheet(sheets[index]);
  }
  return nullptr;
}

void CMainFrame::ClearStatusText() {
  // Skipping an empty pane saves the immediate repaint that SetStatusText does.
  if (!messagePane_->text().isEmpty()) SetStatusText(QString());
}

bool CMainFrame::RunCommand(unsigned id) {
  // A text an earlier command left in the status bar is not about this one.
  ClearStatusText();
  const bool ran = RouteCommand(id);
  // The callback runs after commands that report success; a refused or unhandled command does not
  // reach it.
  if (ran && afterCommand_) afterCommand_(id);
  return ran;
}

bool CMainFrame::RouteCommand(unsigned id) {
  if (CKespWorkSheet* sheet = CommandSheet(); sheet != nullptr && !sheet->IsParked()) {
    // An empty optional means the sheet does not know the command, and the handlers get their
    // turn. A sheet that answers false knows it but cannot run it now, and that ends the search:
    // no handler stands in for it.
    if (sheet->IsCommandEnabled(id).has_value()) {
      return sheet->IsCommandEnabled(id).value() && sheet->OnCommand(id);
    }
  }
  const auto found = handlers_.find(id);
  if (found == handlers_.end()) return false;
  if (found->second.enabled && !found->second.enabled()) return false;
  found->second.run();
  return true;
}

// Must follow the same order as RouteCommand, or an action would look enabled and then do nothing.
// A handler without an enabled function counts as ready.
bool CMainFrame::IsCommandEnabled(unsigned id) const {
  if (CKespWorkSheet* sheet = CommandSheet(); sheet != nullptr && !sheet->IsParked()) {
    if (const std::optional<bool> enabled = sheet->IsCommandEnabled(id)) return *enabled;
  }
  const auto found = handlers_.find(id);
  if (found == handlers_.end()) return false;
  return !found->second.enabled || found->second.enabled();
}

bool CMainFrame::HasCommandHandler(unsigned id) const {
  if (CKespWorkSheet* sheet = CommandSheet(); sheet != nullptr && !sheet->IsParked()) {
    // Unlike IsCommandEnabled, this also counts a command the sheet handles but has disabled at
    // the moment.
    if (sheet->IsCommandEnabled(id).has_value()) return true;
  }
  return handlers_.contains(id);
}

void CMainFrame::SetCommandCheck(unsigned id, std::function<bool()> checked) {
  QAction* action = CommandAction(id);
  if (action == nullptr) return;
  // An empty function gives the check mark up again: the entry goes, and UpdateCommandStates lets
  // the active sheet decide about it from then on. An unknown id is ignored.
  action->setCheckable(static_cast<bool>(checked));
  if (checked) {
    checks_[id] = std::move(checked);
  } else {
    checks_.erase(id);
  }
  UpdateCommandStates();
}

QAction* CMainFrame::CommandAction(unsigned id) const {
  const auto found = actions_.find(id);
  return found != actions_.end() ? found->second : nullptr;
}

void CMainFrame::UpdateCommandStates() {
  for (const auto& [id, action] : actions_) action->setEnabled(IsCommandEnabled(id));
  // The active window's switches show whether they are on; a window without the switch
  // leaves its item plain.
  CKespWorkSheet* sheet = CommandSheet();
  for (const auto& [id, action] : actions_) {
    // These take their check marks from checks_ or from the bars themselves, further down, so the
    // sheet's answer must not overwrite them.
    if (checks_.contains(id) || id == command::kViewToolBar || id == command::kViewStatusBar) continue;
    const std::optional<bool> checked =
        sheet != nullptr && !sheet->IsParked() ? sheet->IsCommandChecked(id) : std::nullopt;
    action->setCheckable(checked.has_value());
    // setChecked does not emit triggered, the signal the commands hang on, so refreshing a mark
    // never runs its command.
    action->setChecked(checked.value_or(false));
  }
  if (toolbar_ != nullptr) actions_.at(command::kViewToolBar)->setChecked(!toolbar_->isHidden());
  actions_.at(command::kViewStatusBar)->setChecked(!statusBar()->isHidden());
  // at() finds each id because SetCommandCheck stores a function only for a command that has an
  // action.
  for (const auto& [id, checked] : checks_) actions_.at(id)->setChecked(checked());
  UpdateIndicators();
}

void CMainFrame::UpdateIndicators() {
  CKespWorkSheet* sheet = CommandSheet();
  // With no sheet or a parked one there is no document, and the indicators are emptied and greyed.
  const CDocument* document = sheet != nullptr && !sheet->IsParked() ? sheet->GetDocument() : nullptr;
  for (const auto& [id, label] : indicators_) {
    const QString text = document != nullptr ? QString::fromStdString(document->StatusIndicatorText(id)) : QString();
    label->setText(text);
    label->setEnabled(!text.isEmpty());
  }
}

QString CMainFrame::IndicatorText(unsigned id) const {
  for (const auto& [pane, label] : indicators_) {
    if (pane == id) return label->text();
  }
  return {};
}

void CMainFrame::RemoveZovOptionsItem() {
  QMenu* options = MenuAt(kOptionsMenuIndex);
  QAction* zov = CommandAction(command::kZovOptions);
  // The action leaves the menu but is not deleted, so its pointer in actions_ stays valid for the
  // later state updates.
  if (options != nullptr && zov != nullptr) options->removeAction(zov);
}

QMenu* CMainFrame::MenuAt(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < menus_.size() ? menus_[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

void CMainFrame::FillWindowMenu() {
  // Deletes the actions of the last opening, since the menu owns them.
  windowMenu_->clear();
  QMdiSubWindow* current = workbook_->currentSubWindow();
  for (QMdiSubWindow* window : workbook_->subWindowList(QMdiArea::CreationOrder)) {
    CKespWorkSheet* sheet = AsSheet(window);
    if (sheet == nullptr) continue;
    QAction* action = windowMenu_->addAction(GetSheetLabel(sheet));
    action->setCheckable(true);
    action->setChecked(sheet == current && !sheet->IsParked());
    // The sheet is the connection's context, so a sheet deleted later takes the connection with it
    // and the lambda cannot use a dead pointer.
    connect(action, &QAction::triggered, sheet, [sheet] { sheet->Activate(); });
  }
}

void CMainFrame::ForwardToOtherSearch(unsigned id) {
  if (!ActivateWindow(DocumentWindowKind::OtherSearch)) return;
  // Goes straight to the sheet and not through RunCommand. The sheet exists here, because
  // ActivateWindow has just found it.
  Sheet(DocumentWindowKind::OtherSearch)->OnCommand(id);
}

void CMainFrame::CreateSplash(int startFlags) {
  // The two flags are 1 and 2, so the mask is 3: a start with 2 gets no splash, a start with 0
  // does. A second call keeps the splash already shown.
  if ((startFlags & (kStartInstrument | kStartAutomation)) != 0 || splash_ != nullptr) return;
  splash_ = ::CreateSplash(this, 0);
}

void CMainFrame::CloseSplash() {
  if (splash_ == nullptr) return;
  ::CloseSplash(splash_);
  // Null marks the splash as gone: SetStatusText stops writing to it, and a second CloseSplash,
  // such as the destructor's, does nothing.
  splash_ = nullptr;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu && splash_ == nullptr && !closing_) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && isAncestorOf(widget)) ClearStatusText();
  }
  // The event is only observed; it goes on to its widget as usual.
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Set before the text is shown, so that window changes during the save do not wipe it.
  closing_ = true;
  SetStatusText(QStringLiteral("Saving..."));
  // Runs before the base class handles the event, while the sheets whose layouts are to be saved
  // still exist.
  if (saveOnClose_) saveOnClose_();
  QApplication::restoreOverrideCursor();
  QMainWindow::closeEvent(event);
}

}  // namespace tolvan
