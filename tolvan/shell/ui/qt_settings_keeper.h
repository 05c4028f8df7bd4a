#pragma once
// Every accepted change of a setting reaches the profile at once, not only at a clean exit:
// after each command the main window ran and after each dialog closed with OK, as soon as no
// dialog is open any more, the settings are written (the profile file is replaced only when
// its text changed). A crash or a kill then loses none of them.

#include <functional>

#include <QObject>

namespace tolvan {

class SettingsKeeper : public QObject {
 public:
  // `save` writes the settings; it runs on the event loop, never inside a dialog.
  explicit SettingsKeeper(std::function<void()> save);
  ~SettingsKeeper() override;

  // Asks for one save once the running command and its dialogs are done; requests made
  // before it ran are served by the same save.
  void Schedule();

 protected:
  // Watches the program's dialogs for one closed with OK.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SaveWhenNoDialog();

  std::function<void()> save_;
  bool pending_ = false;
};

}  // namespace tolvan
