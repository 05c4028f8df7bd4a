/*
 * Connects the engine's user-interface callbacks to Qt widgets and to the common library's
 * progress window. The object registers itself as the current hooks when constructed, and windows
 * travel through the interface as integers that are cast back here. Two pumps keep the screen
 * alive during an engine call: one delivers only layout and repaint events, the other runs the
 * event loop with user input limited to a single edit.
 */
#include "tolvan/shell/ui/qt_engine_ui_hooks.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

#include "corvash/corvash_ui.h"
#include "platform/utf16.h"
#include "tolvan/shell/ui/main_frame.h"

namespace tolvan {

namespace {

CorvashWindow AsProgress(intptr_t window) { return reinterpret_cast<CorvashWindow>(window); }

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// Lets user input through to one widget only while it is installed.
class OnlyInputFor : public QObject {
 public:
  explicit OnlyInputFor(QWidget* target) : target_(target) { qApp->installEventFilter(this); }
  ~OnlyInputFor() override { qApp->removeEventFilter(this); }

 protected:
  // Returning true drops the event. A key press reaches the native window first and passes there,
  // then goes to the focused widget, where it passes only if that is the target. Mouse input is
  // already stopped at the window, and Close is dropped too, so no window can be closed by the
  // user during the pump.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!IsUserInput(event->type())) return false;
    // Key events of the edit pass; so do the window-level events that carry them there.
    if (watched == target_) return false;
    if (watched->isWindowType() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
      return false;
    }
    return true;
  }

 private:
  QWidget* target_;
};

}  // namespace

QtEngineUiHooks::QtEngineUiHooks() { SetEngineUiHooks(this); }

QtEngineUiHooks::~QtEngineUiHooks() {
  // Hooks that another object has installed in the meantime are left in place.
  if (GetEngineUiHooks() == this) SetEngineUiHooks(nullptr);
}

void QtEngineUiHooks::SetMainFrame(CMainFrame* frame) { frame_ = frame; }

void QtEngineUiHooks::PumpPaintEvents() {
  // Only the repaints: timers and other requests must not run inside an engine call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Comes second because laying out widgets can post new update requests, which are then painted
  // in the same call.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void QtEngineUiHooks::ShowStatusText(const std::string& utf8) {
  // The QPointer turns null when the frame is destroyed, so late status texts are dropped.
  if (CMainFrame* frame = frame_.data()) frame->SetStatusText(QString::fromStdString(utf8));
}

intptr_t QtEngineUiHooks::CreateProgressWindow(const std::string& title, int rangeLow, int rangeHigh, bool) {
  // The common library's window always offers Cancel; callers without one never ask it.
  const std::u16string caption = platform::Utf8ToUtf16(title);
  return reinterpret_cast<intptr_t>(Progress_Create(0, 0, caption.c_str(), rangeLow, rangeHigh, 1));
}

void QtEngineUiHooks::CloseProgressWindow(intptr_t window) { Progress_Close(AsProgress(window)); }

bool QtEngineUiHooks::IsProgressCancelled(intptr_t window) { return Progress_IsCanceled(AsProgress(window)) != 0; }

void QtEngineUiHooks::SetProgressPosition(intptr_t window, int percent) {
  Progress_SetPos(AsProgress(window), percent);
}

void QtEngineUiHooks::SetProgressLine3(intptr_t window, const std::string& utf8) {
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  Progress_SetString(AsProgress(window), 3, text.c_str());
}

void QtEngineUiHooks::PumpEditKeyEvents(intptr_t edit) {
  auto* widget = reinterpret_cast<QWidget*>(edit);
  if (widget == nullptr) return;
  // Lives for this one pump and is removed on return. It holds back user input only, so timers and
  // queued calls still run.
  OnlyInputFor filter(widget);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtEngineUiHooks::IsEditModified(intptr_t edit) {
  auto* line = qobject_cast<QLineEdit*>(reinterpret_cast<QWidget*>(edit));
  return line != nullptr && line->isModified();
}

std::string QtEngineUiHooks::TakeEditText(intptr_t edit) {
  auto* line = qobject_cast<QLineEdit*>(reinterpret_cast<QWidget*>(edit));
  if (line == nullptr) return {};
  // Clearing the flag makes IsEditModified return false until the user types again, so each change
  // is reported once.
  line->setModified(false);
  return line->text().toStdString();
}

}  // namespace tolvan
