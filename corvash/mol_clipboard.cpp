// MOL files through the clipboard. A structure travels under three MIME types: the MOL
// file's text as "chemical/x-mdl-molfile", the same lines as length-prefixed records
// (one byte n, then the n characters of a line; a zero byte ends the data) as
// "application/x-mdlct", and the plain text. "application/x-mdlsk" beside plain text says
// that the text is a MOL file. Files are written to a temporary name and renamed, so a
// reader never sees half a file.

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <string>
#include <string_view>
#include <vector>

#include "corvash/corvash_ui.h"
#include "platform/files.h"
#include "platform/utf16.h"

namespace {

constexpr char kMolFileMime[] = "chemical/x-mdl-molfile";
constexpr char kMdlctMime[] = "application/x-mdlct";
constexpr char kMdlskMime[] = "application/x-mdlsk";

enum : int32_t { kWritten = 0, kNothing = -1, kCannotCreate = 1, kExtendedBlock = 2, kTooShort = 3 };

QClipboard* Clipboard() {
  if (QGuiApplication::instance() == nullptr || QThread::currentThread() != QGuiApplication::instance()->thread())
    return nullptr;
  return QGuiApplication::clipboard();
}

std::filesystem::path PathOf(const char16_t* path) {
  return std::filesystem::path(platform::Utf16ToUtf8(std::u16string_view(path)));
}

// The records of MDLCT data; a record whose end lies beyond the data ends them.
std::vector<std::string> Records(const QByteArray& data) {
  std::vector<std::string> lines;
  qsizetype at = 0;
  while (at < data.size()) {
    const auto n = static_cast<unsigned char>(data[at]);
    if (at + 1 + n > data.size()) break;
    lines.emplace_back(data.constData() + at + 1, n);
    at += 1 + n;
  }
  return lines;
}

// The lines of MOL file text (LF or CR LF).
std::vector<std::string> TextLines(const QByteArray& data) {
  std::vector<std::string> lines;
  std::string_view text(data.constData(), static_cast<size_t>(data.size()));
  text = text.substr(0, text.find('\0'));
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

int CountField(const std::string& line, size_t from) {
  int value = 0;
  for (size_t i = from; i < from + 3 && i < line.size(); ++i)
    if (line[i] >= '0' && line[i] <= '9') value = value * 10 + (line[i] - '0');
  return value;
}

// Walks the lines of one molecule into `out` (CR LF line ends): a reaction or another
// extended block in the first line gives kExtendedBlock and nothing; the walk ends after
// "M  END" once the atom and bond blocks are past; fewer than five lines is kTooShort.
int32_t WalkMolfile(const std::vector<std::string>& lines, std::string& out) {
  int atoms = 0, bonds = 0;
  int i = 0;
  for (const std::string& line : lines) {
    if (i == 0 && line.size() > 3 &&
        (line.find("$RXN") != std::string::npos || line.find("$MDL") != std::string::npos)) {
      out.clear();
      return kExtendedBlock;
    }
    out += line;
    out += "\r\n";
    if (i == 3 && line.size() > 3) {
      atoms = CountField(line, 0);
      bonds = CountField(line, 3);
    }
    if (i >= atoms + bonds + 4 && line.size() > 5 && line == "M  END") {
      ++i;
      break;
    }
    ++i;
  }
  return i < 5 ? kTooShort : kWritten;
}

}  // namespace

extern "C" {

CORVASH_API int32_t InitMDLClipBoard(void) { return 1; }

CORVASH_API int32_t IsMDLClipboardAvailable(void) {
  try {
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (data == nullptr) return 0;
    if (data->hasFormat(kMdlctMime) || data->hasFormat(kMolFileMime)) return 1;
    return data->hasFormat(kMdlskMime) && data->hasText() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

CORVASH_API int32_t GetMDLClipboardData(QWidget*, const char16_t* molFile) {
  try {
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (data == nullptr || molFile == nullptr) return kNothing;
    std::vector<std::string> lines;
    if (data->hasFormat(kMdlctMime)) {
      lines = Records(data->data(kMdlctMime));
    } else if (data->hasFormat(kMolFileMime)) {
      lines = TextLines(data->data(kMolFileMime));
    } else if (data->hasFormat(kMdlskMime) && data->hasText()) {
      // The text is the MOL file as it stands.
      const QByteArray text = data->text().toLocal8Bit();
      if (text.isEmpty()) return kNothing;
      return platform::WriteFileAtomically(PathOf(molFile), std::string_view(text.constData(), static_cast<size_t>(text.size())))
                 ? kWritten
                 : kNothing;
    } else {
      return kNothing;
    }
    if (lines.empty()) return kNothing;
    std::string out;
    const int32_t result = WalkMolfile(lines, out);
    if (!platform::WriteFileAtomically(PathOf(molFile), out)) return kCannotCreate;
    return result;
  } catch (...) {
    return kNothing;
  }
}

CORVASH_API int32_t SetMDLCTClipboardData(QWidget*, const char16_t* molFile) {
  try {
    QClipboard* clipboard = Clipboard();
    if (clipboard == nullptr || molFile == nullptr) return -1;
    const auto bytes = platform::ReadWholeFile(PathOf(molFile));
    if (!bytes || bytes->empty()) return -1;
    // The records: every line must end with a line end and be shorter than 255 characters,
    // else only the text goes.
    QByteArray records;
    bool recordsOk = true;
    std::string_view rest(*bytes);
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      if (end == std::string_view::npos) {
        recordsOk = false;
        break;
      }
      std::string_view line = rest.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() >= 255) {
        recordsOk = false;
        break;
      }
      records.append(static_cast<char>(line.size()));
      records.append(line.data(), static_cast<qsizetype>(line.size()));
      rest.remove_prefix(end + 1);
    }
    records.append('\0');
    auto* data = new QMimeData;
    if (recordsOk) data->setData(kMdlctMime, records);
    const QByteArray file(bytes->data(), static_cast<qsizetype>(bytes->size()));
    data->setData(kMolFileMime, file);
    data->setText(QString::fromLocal8Bit(file));
    clipboard->setMimeData(data);
    return 0;
  } catch (...) {
    return -1;
  }
}

CORVASH_API int32_t GetClipboarText(QWidget*, const char16_t* file) {
  try {
    QClipboard* clipboard = Clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (data == nullptr || file == nullptr || !data->hasText()) return -1;
    const QString text = data->text();
    if (text.isEmpty()) return -1;
    // The text as its 16-bit units, little-endian, without a byte-order mark.
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()) * 2);
    for (const QChar c : text) {
      bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
      bytes.push_back(static_cast<char>(c.unicode() >> 8));
    }
    return platform::WriteFileAtomically(PathOf(file), bytes) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

}  // extern "C"
