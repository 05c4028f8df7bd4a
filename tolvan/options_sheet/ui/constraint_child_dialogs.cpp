/*
 * Turns a failed field check into a message, then focuses the field; an empty check passes.
 */
#include "tolvan/options_sheet/ui/constraint_child_dialogs.h"

#include "tolvan/base/show_message.h"

namespace tolvan {

bool ConstraintChild::Accept(QWidget* field, const FieldCheck& check) {
  if (!check) return true;
  ShowMessageArgs(check->id, check->args);
  field->setFocus(Qt::OtherFocusReason);
  return false;
}

}  // namespace tolvan
