/*
 * Builds a box request with the application title and hands it to the current sink; `id` and
 * `kind` keep their defaults, so a log line starts with "message 0".
 */
#include "tolvan/base/information_box.h"

#include "tolvan/base/message_sink.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

void ShowInformation(const std::string& text) {
  MessageBoxRequest box;
  box.caption = std::string(AppString(kStringAppTitle));
  box.icon = MessageIcon::Information;
  box.text = text;
  CurrentMessageSink().Show(box);
}

}  // namespace tolvan
