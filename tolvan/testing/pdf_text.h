#pragma once
// The text of a PDF file as pdftotext lays it out; empty when the tool is missing or fails.

#include <QProcess>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <string>

namespace tolvan {

inline std::string PdfText(const std::filesystem::path& pdf) {
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()),
                                           QStringLiteral("-")});
  if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return {};
  return tool.readAllStandardOutput().toStdString();
}

// The pages of a PDF's text as pdftotext lays it out: it ends each page with a form feed.
inline int PdfPageCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\f')); }

}  // namespace tolvan
