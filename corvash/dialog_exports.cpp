// The exported shared dialogs. Each runs on the caller's GUI thread and answers with a
// plain result; no exception leaves them.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "corvash/ask3_dialog.h"
#include "corvash/comment_dialog.h"
#include "corvash/corvash_ui.h"
#include "corvash/qt_text.h"
#include "corvash/splash_window.h"
#include "corvash/warning_dialog.h"
#include "corvash/window_handles.h"

namespace {

// The splash window on the screen, and its handle.
QPointer<corvash::SplashWindow> gSplash;
CorvashWindow gSplashHandle = nullptr;

void CloseCurrentSplash() {
  corvash::DropWindowHandle(gSplashHandle);
  delete gSplash.data();
  gSplash.clear();
  gSplashHandle = nullptr;
}

// Copies `text` and its terminator into the caller's buffer.
void CopyOut(const QString& text, char16_t* out) {
  std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), out);
  out[text.size()] = u'\0';
}

}  // namespace

extern "C" int32_t Ask3(const char16_t* caption, const char16_t* question, const char16_t* button1,
                        const char16_t* button2, const char16_t* button3) {
  try {
    if (!corvash::OnGuiThread()) return 0;
    corvash::CDlgAsk3 dialog(corvash::QStringFromUtf16(caption), corvash::QStringFromUtf16(question),
                             corvash::QStringFromUtf16(button1), corvash::QStringFromUtf16(button2),
                             corvash::QStringFromUtf16(button3));
    return corvash::CDlgAsk3::AnswerOf(dialog.exec());
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t GetComment(int32_t spectrumNumber, const char16_t* currentComment, char16_t* out,
                              int32_t outSize) {
  try {
    if (!corvash::OnGuiThread()) return 0;
    corvash::DlgComment dialog(spectrumNumber, corvash::QStringFromUtf16(currentComment));
    if (dialog.exec() != QDialog::Accepted) return 0;
    const QString comment = dialog.Comment();
    // A comment is taken only with room to spare in the caller's buffer.
    if (out == nullptr || comment.size() >= qsizetype{outSize} - 1) return 0;
    CopyOut(comment, out);
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" int32_t DisplayWarning(const char16_t* logFile, int32_t showAgain) {
  try {
    if (!corvash::OnGuiThread()) return showAgain != 0 ? 1 : 0;
    // Owned by the program's window, so that it stays in front of it (the question may come
    // once that window is up).
    corvash::CDlgWarning dialog(showAgain != 0, corvash::SafeOwnerWindow());
    if (dialog.exec() == QDialog::Accepted) corvash::ShowLogInViewer(corvash::QStringFromUtf16(logFile));
    return dialog.ShowAgain() ? 1 : 0;
  } catch (...) {
    return showAgain != 0 ? 1 : 0;
  }
}

extern "C" CorvashWindow CreateSplash(QWidget* parent, int32_t kind) {
  try {
    if (!corvash::OnGuiThread()) return nullptr;
    // Only one splash window at a time: an earlier one would otherwise stay open with
    // nothing left to close it.
    CloseCurrentSplash();
    gSplash = new corvash::SplashWindow(kind, corvash::LiveCallerWidget(parent));
    gSplashHandle = corvash::RegisterWindow(gSplash);
    return gSplashHandle;
  } catch (...) {
    return nullptr;
  }
}

extern "C" void CloseSplash(CorvashWindow splash) {
  try {
    if (!corvash::OnGuiThread() || splash == nullptr || splash != gSplashHandle) return;
    CloseCurrentSplash();
  } catch (...) {
  }
}

extern "C" void SetSplashText(CorvashWindow splash, const char16_t* text) {
  try {
    if (!corvash::OnGuiThread() || splash == nullptr || splash != gSplashHandle || gSplash.isNull()) return;
    gSplash->SetText(corvash::QStringFromUtf16(text));
  } catch (...) {
  }
}

extern "C" int32_t SelectDir(const char16_t* caption, const char16_t* initialFolder, char16_t* out,
                             int32_t outSize) {
  try {
    if (!corvash::OnGuiThread()) return 0;
    QString start = corvash::QStringFromUtf16(initialFolder);
    if (initialFolder == nullptr || !QFileInfo(start).isDir()) start = QDir::currentPath();
    QString title = corvash::QStringFromUtf16(caption);
    if (title.isEmpty()) title = QStringLiteral("Select Directory");

    QFileDialog dialog(nullptr, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().first());
    // A folder cut short would name another folder: one that does not fit is refused.
    if (out == nullptr || outSize <= 0 || chosen.size() > qsizetype{outSize} - 1) return 0;
    std::fill_n(out, outSize, u'\0');
    CopyOut(chosen, out);
    return 1;
  } catch (...) {
    return 0;
  }
}
