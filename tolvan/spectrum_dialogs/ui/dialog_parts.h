#pragma once
// Pieces the dialogs of this folder share: OK and Cancel wired to the dialog, a group of
// radio buttons numbered from 0 in a group box, and UTF-8 and string-table texts as QStrings.

#include <QString>
#include <QStringList>
#include <string_view>

#include "tolvan/base/string_table.h"

class QDialog;
class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;

namespace tolvan {

QDialogButtonBox* OkCancelButtons(QDialog* dialog);
QButtonGroup* RadioButtons(QGroupBox* box, const QStringList& captions);
inline QString Utf8Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString AppText(unsigned id) { return Utf8Text(AppString(id)); }

}  // namespace tolvan
