/*
 * Turns a MOL file into clipboard data in two forms, the file's bytes unchanged and a text
 * converted from code page 1252, and supplies the callback that opens the structure dialog.
 */
#include "tolvan/shell/ui/structure_clipboard.h"

#include <optional>
#include <string>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/codepage.h"
#include "platform/files.h"
#include "tolvan/spectrum_dialogs/ui/structure_and_permission_dialogs.h"

namespace tolvan {

QMimeData* MakeMolFileMimeData(const std::filesystem::path& molFile) {
  const std::optional<std::string> read = platform::ReadWholeFile(molFile);
  if (!read || read->empty()) return nullptr;
  const std::string& bytes = *read;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kMolFileMimeType), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Qt text needs the conversion: the single byte E9 becomes the UTF-8 pair C3 A9, while the MOL
  // format above keeps E9.
  data->setText(QString::fromStdString(platform::Cp1252ToUtf8(bytes)));
  return data;
}

bool PutMolFileOnClipboard(const std::filesystem::path& molFile) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  QMimeData* data = MakeMolFileMimeData(molFile);
  if (data == nullptr) return false;
  // The clipboard takes ownership of the data, so it is not deleted here.
  clipboard->setMimeData(data);
  return true;
}

EditClipboardStructureFn ClipboardStructureEditor(QWidget* parent) {
  // Keeps the bare parent pointer, so the widget must outlive the returned function.
  return [parent](const MoleculeRef& structure, std::string& name, std::string& comment) {
    return EditClipboardStructure(parent, structure, name, comment);
  };
}

}  // namespace tolvan
