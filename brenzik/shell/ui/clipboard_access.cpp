/*
 * Sorts what a QMimeData offers into molecule, plain text or files, and turns the chosen form into
 * lines. The Can functions answer whether a paste is possible; the Get functions repeat the same
 * tests before they fetch, so the two groups must change together. Molecule formats are tried in a
 * fixed order, and text that holds a molfile is kept out of the plain text path.
 */
#include "brenzik/shell/ui/clipboard_access.h"

#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include "brenzik/input/clipboard_lines.h"

namespace brenzik {
namespace {

bool HasMolecularText(const QMimeData* data) {
  return data->hasText() && (data->hasFormat(kMdlskMime) || TextHoldsMolfile(data->text()));
}

}  // namespace

bool TextHoldsMolfile(const QString& text) {
  // MultilineOption lets ^ and $ match at each line, so the counts line is found below the header
  // lines. In the usual layout 34 characters stand before V2000, within the 30 to 39 accepted.
  static const QRegularExpression kEndOrCounts(R"((^|\n)M  END\s*($|\r?\n)|^.{30,39}V2000\s*$)",
                                               QRegularExpression::MultilineOption);
  return kEndOrCounts.match(text).hasMatch();
}

bool CanPasteFromClipboard(const QMimeData* data) {
  if (data == nullptr) return false;
  const bool plainText = data->hasText() && !data->hasFormat(kMdlctMime) && !data->hasFormat(kMdlskMime) &&
                         !data->hasFormat(kMolfileMime) && !TextHoldsMolfile(data->text());
  return plainText || data->hasUrls();
}

bool CanPasteMolecule(const QMimeData* data) {
  if (data == nullptr) return false;
  return data->hasFormat(kMdlctMime) || data->hasFormat(kMolfileMime) || HasMolecularText(data) || data->hasUrls();
}

int GetClipboardMolLines(const QMimeData* data, std::vector<std::string>& lines) {
  if (data == nullptr) return kClipboardNothing;
  if (data->hasFormat(kMdlctMime)) {
    const QByteArray block = data->data(kMdlctMime);
    if (block.isEmpty()) return kClipboardNothing;
    return SplitMdlctLines(lines, reinterpret_cast<const unsigned char*>(block.constData()),
                           static_cast<size_t>(block.size()));
  }
  QByteArray text;
  // A molfile format that is offered but empty ends in kClipboardNothing; the text is not tried in
  // its place.
  if (data->hasFormat(kMolfileMime))
    text = data->data(kMolfileMime);
  else if (HasMolecularText(data))
    text = data->text().toUtf8();
  if (text.isEmpty()) return kClipboardNothing;
  return SplitMolText(lines, text.constData(), static_cast<size_t>(text.size()));
}

int GetClipboardTextLines(const QMimeData* data, std::vector<std::string>& lines) {
  if (data == nullptr || !data->hasText() || data->hasFormat(kMdlctMime) || data->hasFormat(kMdlskMime) ||
      data->hasFormat(kMolfileMime) || TextHoldsMolfile(data->text()))
    return kClipboardNothing;
  const QByteArray text = data->text().toUtf8();
  if (text.isEmpty()) return kSplitTooFew;
  return SplitTextLines(lines, text.constData(), static_cast<size_t>(text.size()));
}

bool GetDroppedFileNames(const QMimeData* data, std::vector<std::string>& names) {
  if (data == nullptr || !data->hasUrls()) return false;
  bool found = false;
  // Remote URLs and paths that don't exist are passed over, and names already in the vector stay.
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists() || info.isDir()) continue;
    names.push_back(info.filePath().toStdString());
    found = true;
  }
  return found;
}

}  // namespace brenzik
