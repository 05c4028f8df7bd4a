#pragma once
// Tolvan's main window: a workbook whose sheets are the document windows (a tab each), the
// menu bar, the "Main Toolbar" and the status bar. It carries the program's internal
// messages (MainFrameMessageHub) and routes menu commands: the active sheet's document
// first, then the handlers set here. Commands nobody handles stay disabled.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QMainWindow>

#include "corvash/corvash_ui.h"
#include "tolvan/base/document_window_kind.h"
#include "tolvan/shell/hand_over.h"
#include "tolvan/base/main_frame_messages.h"

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace tolvan {

class CKespWorkSheet;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  QMdiArea* Workbook() const { return workbook_; }
  MainFrameMessageHub& Messages() { return messages_; }

  // Puts a document window into the workbook; its document hears the hub's messages when
  // it implements DocumentWindowEvents.
  void AddSheet(CKespWorkSheet* sheet);
  void RemoveSheet(CKespWorkSheet* sheet);
  // The sheet of a window kind, null when there is none.
  CKespWorkSheet* Sheet(DocumentWindowKind kind) const;
  // The sheet commands go to: the workbook's current one, else the one whose tab is shown.
  CKespWorkSheet* CommandSheet() const;
  // Brings the window of that kind back and makes it active; false when there is none.
  bool ActivateWindow(DocumentWindowKind kind);
  // The tab label of a sheet: by its window kind.
  static QString GetSheetLabel(const CKespWorkSheet* sheet);

  // Status pane 0, and the splash window's line while it shows.
  void SetStatusText(const QString& text);
  QString StatusText() const;
  // Empties status pane 0 before a command runs (from the menus, the toolbar or a window's
  // context menu) and when another window becomes active: a text stays only until the user
  // turns to something else.
  void ClearStatusText();

  // Runs `handler` for a command of the menus and the toolbar; `enabled` (when given) says
  // whether it can run now.
  void SetCommandHandler(unsigned id, std::function<void()> handler, std::function<bool()> enabled = {});
  // Routes a command: the active sheet's document, then the handler set here. False when
  // nobody handled it.
  bool RunCommand(unsigned id);
  bool IsCommandEnabled(unsigned id) const;
  // Whether anybody handles the command now: the active sheet's document or a handler set here.
  bool HasCommandHandler(unsigned id) const;
  // The command's menu item shows a check mark while `checked` says so.
  void SetCommandCheck(unsigned id, std::function<bool()> checked);
  // The action of a command, null when the menus and the toolbar do not carry it.
  QAction* CommandAction(unsigned id) const;
  // Enables each command by whether it is handled now.
  void UpdateCommandStates();
  // The status-bar indicators show what the active document says of them.
  void UpdateIndicators();
  QString IndicatorText(unsigned id) const;

  // Without the online service the Options menu loses "ZOV options".
  void RemoveZovOptionsItem();

  // The splash window over this frame while the program starts; none when the start flags
  // ask for an instrument (1) or automation (2) start. Start-up closes it.
  void CreateSplash(int startFlags);
  void CloseSplash();
  bool HasSplash() const { return splash_ != nullptr; }

  // Runs after each command the menus, the toolbar or a key ran (the settings it may have
  // changed are then kept).
  void SetAfterCommand(std::function<void(unsigned id)> after) { afterCommand_ = std::move(after); }

  // What closing saves (settings, layouts, the session); runs while "Saving..." shows.
  void SetSaveOnClose(std::function<void()> save) { saveOnClose_ = std::move(save); }
  // The window has begun to close (and saved what closing saves).
  bool Closing() const { return closing_; }

  // Runs when the program becomes the active application (true) or stops being it (false):
  // the automation check and the Names window's typing timer follow it.
  void SetOnApplicationActivation(std::function<void(bool active)> react) { onActivation_ = std::move(react); }

  QToolBar* MainToolbar() const { return toolbar_; }
  QMenu* MenuAt(int index) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A context menu opened in one of the windows starts a command too: the status pane empties.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolbar();
  void CreateStatusBar();
  void FillWindowMenu();
  void ForwardToOtherSearch(unsigned id);
  bool RouteCommand(unsigned id);

  QMdiArea* workbook_;
  QToolBar* toolbar_ = nullptr;
  QLabel* messagePane_ = nullptr;
  std::vector<std::pair<unsigned, QLabel*>> indicators_;
  QMenu* windowMenu_ = nullptr;
  std::vector<QMenu*> menus_;
  std::map<unsigned, QAction*> actions_;
  struct Handler {
    std::function<void()> run;
    std::function<bool()> enabled;
  };
  std::map<unsigned, Handler> handlers_;
  std::map<unsigned, std::function<bool()>> checks_;
  std::function<void()> saveOnClose_;
  std::function<void(unsigned)> afterCommand_;
  std::function<void(bool)> onActivation_;
  CorvashWindow splash_ = nullptr;
  bool closing_ = false;  // "Saving..." stays while the windows close
  MainFrameMessageHub messages_;
};

}  // namespace tolvan
