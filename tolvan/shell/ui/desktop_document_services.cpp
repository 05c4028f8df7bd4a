/*
 * Supplies the desktop versions of two document services: structure files go to the clipboard, and
 * files open through a local-file URL, so a '#' or '%' in a path stays literal.
 */
#include "tolvan/shell/ui/desktop_document_services.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "tolvan/engine_client/tolvan_document_services.h"
#include "tolvan/shell/ui/structure_clipboard.h"

namespace tolvan {

bool OpenWithDesktop(const std::filesystem::path& file) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

void InstallDesktopDocumentServices(DocumentEnvironment& environment) {
  environment.putStructureOnClipboard = PutMolFileOnClipboard;
  environment.openFile = OpenWithDesktop;
}

}  // namespace tolvan
