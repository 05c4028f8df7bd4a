/*
 * Builds an icon from a drawing kept in the program's resources and passes it to the theme lookup
 * as the fallback.
 */
#include "common/icons/suite_icons.h"

#include <QFile>
#include <QString>

namespace suite_icons {

namespace {

QString DrawingPath(std::string_view name) {
  return QStringLiteral(":/suite_icons/svg/") + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
         QStringLiteral(".svg");
}

}  // namespace

bool HasDrawing(std::string_view name) { return !name.empty() && QFile::exists(DrawingPath(name)); }

QIcon Icon(std::string_view name, std::string_view themeName) {
  // QIcon made from a missing file is not null, so the file is checked first.
  const QIcon drawing = HasDrawing(name) ? QIcon(DrawingPath(name)) : QIcon();
  if (themeName.empty()) return drawing;
  return QIcon::fromTheme(QString::fromUtf8(themeName.data(), static_cast<qsizetype>(themeName.size())), drawing);
}

}  // namespace suite_icons
