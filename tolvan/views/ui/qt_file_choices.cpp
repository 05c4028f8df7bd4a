/*
 * Runs the file dialogs for import and export and carries the user's choice between them and a
 * record. StartFrom sets a dialog up from the record, and after OK StoreDialogChoice takes the
 * path and the filter number and yields the path to use. An empty path means that the user
 * cancelled, and callers pass it on or stop there. Exporting adds a question about the chosen
 * file, asked once the dialog has been accepted, before the spectra are written.
 */
#include "tolvan/views/ui/qt_file_choices.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include "tolvan/base/message_ids.h"
#include "tolvan/base/show_message.h"
#include "tolvan/base/string_table.h"
#include "tolvan/engine_client/import_items.h"

namespace tolvan {

namespace {

QString Text(unsigned id) {
  const std::string_view text = AppString(id);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Starts `dialog` in the record's folder with its filter (1-based) selected.
void StartFrom(QFileDialog& dialog, const CImpExp& record, const QStringList& filters) {
  // Qt's own dialog is needed because a native one has no layout to which CDlgExport could add its
  // check box.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filters);
  if (!record.folder.empty()) dialog.setDirectory(QString::fromStdString(record.folder));
  // Filter 2 selects filters[1]; a number outside the list leaves the dialog's own first choice.
  if (record.filter >= 1 && record.filter <= filters.size()) dialog.selectNameFilter(filters[record.filter - 1]);
}

int FilterIndex(const QFileDialog& dialog, const QStringList& filters) {
  // A filter that is not found gives -1 + 1 = 0. The list must therefore hold the same texts that
  // StartFrom put into the dialog.
  return static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
}

}  // namespace

QStringList DialogFilters(unsigned filterString) {
  QStringList filters;
  for (const auto& [description, pattern] : ParseFileFilters(AppString(filterString))) {
    QString patterns = QString::fromStdString(pattern);
    patterns.replace(';', ' ');
    // Qt wants the patterns in brackets and split by spaces, so "Text (*.a;*.b)" with pattern
    // "*.a;*.b" becomes "Text (*.a *.b)". Any bracketed part of the description is cut off first
    // so that the patterns do not appear twice.
    filters << QString::fromStdString(description).section('(', 0, 0).trimmed() + " (" + patterns + ")";
  }
  return filters;
}

CDlgExport::CDlgExport(QWidget* parent, CImpExpSpect& record)
    : QFileDialog(parent, Text(kExportTitleString)), record_(record), synonyms_(new QCheckBox("Include Synonyms")) {
  StartFrom(*this, record, DialogFilters(kExportFilterString));
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setDefaultSuffix("MSP");
  setOption(QFileDialog::DontConfirmOverwrite);  // the export asks its own question
  synonyms_->setChecked(record.synonyms);
  // The box goes into a new row below the dialog's own widgets, across all columns, and the layout
  // makes the dialog its parent.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(synonyms_, grid->rowCount(), 0, 1, -1);
}

std::string CDlgExport::TakeChoice() {
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return {};
  const std::string path =
      StoreDialogChoice(record_, files.front().toStdString(), FilterIndex(*this, DialogFilters(kExportFilterString)));
  record_.synonyms = synonyms_->isChecked();
  return path;
}

std::string ChooseImportFile(CImpExpSpect& record, QWidget* parent) {
  QFileDialog dialog(parent, Text(kImportTitleString));
  const QStringList filters = DialogFilters(kImportFilterString);
  StartFrom(dialog, record, filters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return StoreDialogChoice(record, dialog.selectedFiles().front().toStdString(), FilterIndex(dialog, filters));
}

std::string ChooseRecordFile(CImpExp& record, QWidget* parent, unsigned title, unsigned filters, bool save,
                             const QString& defaultSuffix) {
  QFileDialog dialog(parent, Text(title));
  const QStringList names = DialogFilters(filters);
  StartFrom(dialog, record, names);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
  // Comes round again only when an existing file chosen for saving is read-only; the dialog then
  // reopens after the warning. The exists() test is needed because a file yet to be created does
  // not count as writable either.
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QFileInfo chosen(dialog.selectedFiles().front());
    if (!save || !chosen.exists() || chosen.isWritable()) break;
    QMessageBox::warning(parent, Text(title), chosen.filePath() + QStringLiteral(" is read-only."));
  }
  return StoreDialogChoice(record, dialog.selectedFiles().front().toStdString(), FilterIndex(dialog, names));
}

std::string ChooseExportFile(CImpExpSpect& record, QWidget* parent, const ThreeButtonQuestion& ask) {
  CDlgExport dialog(parent, record);
  if (dialog.exec() != QDialog::Accepted) return {};
  const std::string path = dialog.TakeChoice();
  return path.empty() ? path : ResolveExportPath(record, path, ask);
}

ThreeButtonQuestion QtThreeButtonQuestion(QWidget* parent) {
  // The pointer is captured as it is, so the parent must outlive the returned question.
  return [parent](const std::string& text, unsigned first, unsigned second, unsigned third) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tolvan"), QString::fromStdString(text), QMessageBox::NoButton,
                    parent);
    QPushButton* buttons[] = {box.addButton(Text(first), QMessageBox::AcceptRole),
                              box.addButton(Text(second), QMessageBox::AcceptRole),
                              box.addButton(Text(third), QMessageBox::RejectRole)};
    box.exec();
    for (int i = 0; i < 3; ++i) {
      if (box.clickedButton() == buttons[i]) return i + 1;
    }
    return 0;
  };
}

int AskAndExportSpectra(SearchContext& context, CImpExpSpect& record, const std::vector<SpectrumLocator>& locators,
                        QWidget* parent) {
  if (locators.empty()) return 0;
  const std::string path = ChooseExportFile(record, parent, QtThreeButtonQuestion(parent));
  if (path.empty()) return 0;
  // The dialog has just stored its choice, so this tests the format picked now and not the one
  // from an earlier export.
  if (record.filter == kExportMol && locators.size() > 1) ShowMessage(kMsgFirstStructureOnly);
  return ExportSpectra(context, path, locators, record.filter, record.synonyms);
}

}  // namespace tolvan
