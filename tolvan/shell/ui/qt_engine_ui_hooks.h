#pragma once
// The engine's status procedures on the screen: status texts in the main window's status
// bar, progress windows of the common library, and the event pumps that keep the windows
// painted and the names edit typing while the engine works.

#include <QPointer>

#include "tolvan/engine_client/engine_ui_hooks.h"

class QWidget;

namespace tolvan {

class CMainFrame;

class QtEngineUiHooks : public EngineUiHooks {
 public:
  // Installs itself; the destructor removes it again.
  QtEngineUiHooks();
  ~QtEngineUiHooks() override;
  QtEngineUiHooks(const QtEngineUiHooks&) = delete;
  QtEngineUiHooks& operator=(const QtEngineUiHooks&) = delete;

  // The window whose status bar shows the texts; none (null) shows nothing.
  void SetMainFrame(CMainFrame* frame);

  void PumpPaintEvents() override;
  void ShowStatusText(const std::string& utf8) override;
  // The handle is the common library's progress window handle.
  intptr_t CreateProgressWindow(const std::string& title, int rangeLow, int rangeHigh, bool withCancel) override;
  bool IsProgressCancelled(intptr_t window) override;
  void SetProgressPosition(intptr_t window, int percent) override;
  void SetProgressLine3(intptr_t window, const std::string& utf8) override;
  void CloseProgressWindow(intptr_t window) override;
  // The handle is the address of the names edit (a QLineEdit), which its window keeps alive
  // for the engine call. Only key events for the edit get through meanwhile; other user
  // input is dropped, so that no command can start while the engine reads.
  void PumpEditKeyEvents(intptr_t edit) override;
  bool IsEditModified(intptr_t edit) override;
  std::string TakeEditText(intptr_t edit) override;

  // The handle the names window passes for its edit.
  static intptr_t EditHandle(QWidget* edit) { return reinterpret_cast<intptr_t>(edit); }

 private:
  QPointer<CMainFrame> frame_;
};

}  // namespace tolvan
