#pragma once
// ShowMessage's modal box on the screen.

#include <memory>

#include "tolvan/base/message_sink.h"

class QMessageBox;
class QWidget;

namespace tolvan {

class QtMessageSink : public MessageSink {
 public:
  // Runs the box modally (the other windows are disabled while it is up). After a fatal
  // message it asks the event loop to end with the message's exit status once the caller
  // is back in the loop.
  void Show(const MessageBoxRequest& request) override;
};

// The box for `request`: application title, text, OK button, exclamation icon or, for
// warnings, the information icon.
std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxRequest& request, QWidget* parent);

}  // namespace tolvan
