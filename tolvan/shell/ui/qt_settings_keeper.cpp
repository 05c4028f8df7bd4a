#include "tolvan/shell/ui/qt_settings_keeper.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

namespace tolvan {

namespace {

// How long a save waits for the dialogs still open before it looks again.
constexpr int kDialogPollMs = 200;

}  // namespace

SettingsKeeper::SettingsKeeper(std::function<void()> save) : save_(std::move(save)) { qApp->installEventFilter(this); }

SettingsKeeper::~SettingsKeeper() { qApp->removeEventFilter(this); }

void SettingsKeeper::Schedule() {
  if (pending_) return;
  pending_ = true;
  // After the caller: the command, or whoever ran the dialog, takes the dialog's values first.
  QTimer::singleShot(0, this, [this] { SaveWhenNoDialog(); });
}

void SettingsKeeper::SaveWhenNoDialog() {
  // A dialog still open may lead to more changes (a sheet over a sheet), and its caller copies
  // them back only after it closed.
  if (QApplication::activeModalWidget() != nullptr) {
    QTimer::singleShot(kDialogPollMs, this, [this] { SaveWhenNoDialog(); });
    return;
  }
  pending_ = false;
  if (save_) save_();
}

bool SettingsKeeper::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Hide) return false;
  // The result is set before the dialog hides; its caller may destroy it right after.
  if (const auto* dialog = qobject_cast<QDialog*>(watched); dialog != nullptr && dialog->isWindow() &&
                                                             dialog->result() == QDialog::Accepted) {
    Schedule();
  }
  return false;
}

}  // namespace tolvan
