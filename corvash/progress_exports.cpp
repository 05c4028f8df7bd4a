// The exported progress functions. Each checks its handle first and answers 0 for one
// that names no live progress window; no exception leaves them.

#include <QPointer>
#include <QString>

#include "corvash/corvash_ui.h"
#include "corvash/progress_window.h"
#include "corvash/qt_text.h"
#include "corvash/window_handles.h"

namespace {

using corvash::CDlgProgress;

CDlgProgress* ProgressOf(CorvashWindow handle) {
  if (!corvash::OnGuiThread()) return nullptr;
  return corvash::WindowOfHandleAs<CDlgProgress>(handle);
}

// Runs `action` on the progress window of `handle`; 0 for a bad handle or an error.
template <class Action>
int32_t WithProgress(CorvashWindow handle, Action action) {
  try {
    CDlgProgress* progress = ProgressOf(handle);
    if (progress == nullptr) return 0;
    return action(*progress) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// As WithProgress, after the application's pending events are handled. The caller's own
// handlers may run in between and even close this window: then the answer is 0.
template <class Action>
int32_t PumpThenWithProgress(CorvashWindow handle, Action action) {
  try {
    QPointer<CDlgProgress> progress = ProgressOf(handle);
    if (progress == nullptr) return 0;
    CDlgProgress::PumpMessages();
    if (progress == nullptr || ProgressOf(handle) != progress) return 0;
    return action(*progress) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" CorvashWindow Progress_Create(int32_t extended, int32_t animation, const char16_t* title,
                                         int32_t minimum, int32_t maximum, int32_t step) {
  try {
    if (!corvash::OnGuiThread()) return nullptr;
    const QString caption = corvash::QStringFromUtf16(title);
    auto* progress = new CDlgProgress(extended != 0, animation, title != nullptr ? &caption : nullptr, minimum,
                                      maximum, step);
    return corvash::RegisterWindow(progress);
  } catch (...) {
    return nullptr;
  }
}

extern "C" int32_t Progress_Close(CorvashWindow handle) {
  try {
    CDlgProgress* progress = ProgressOf(handle);
    if (progress == nullptr) return 0;
    corvash::DropWindowHandle(handle);
    progress->hide();
    delete progress;  // enables the owner again when this window disabled it
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t Progress_SetString(CorvashWindow handle, int32_t line, const char16_t* text) {
  return WithProgress(handle, [&](CDlgProgress& p) { return p.SetString(line, corvash::QStringFromUtf16(text)); });
}

extern "C" int32_t Progress_SetRange(CorvashWindow handle, int32_t minimum, int32_t maximum) {
  return WithProgress(handle, [&](CDlgProgress& p) {
    p.SetRange(minimum, maximum);
    return true;
  });
}

extern "C" int32_t Progress_SetStep(CorvashWindow handle, int32_t step) {
  return WithProgress(handle, [&](CDlgProgress& p) {
    p.SetStep(step);
    return true;
  });
}

extern "C" int32_t Progress_SetPos(CorvashWindow handle, int32_t position) {
  return PumpThenWithProgress(handle, [&](CDlgProgress& p) {
    p.SetPos(position);
    return true;
  });
}

extern "C" int32_t Progress_OffsetPos(CorvashWindow handle, int32_t delta) {
  return PumpThenWithProgress(handle, [&](CDlgProgress& p) {
    p.OffsetPos(delta);
    return true;
  });
}

extern "C" int32_t Progress_StepIt(CorvashWindow handle) {
  return PumpThenWithProgress(handle, [](CDlgProgress& p) {
    p.StepIt();
    return true;
  });
}

extern "C" int32_t Progress_IsCanceled(CorvashWindow handle) {
  return PumpThenWithProgress(handle, [](CDlgProgress& p) { return p.IsCanceled(); });
}
