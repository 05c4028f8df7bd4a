#pragma once
// The file dialogs of spectrum import and export. Each starts in the record's folder with
// its filter and keeps the user's choice in the record; the export dialog also offers
// "Include Synonyms".

#include <QFileDialog>
#include <string>

#include "tolvan/views/file_choices.h"

class QCheckBox;

namespace tolvan {

class CDlgExport : public QFileDialog {
 public:
  CDlgExport(QWidget* parent, CImpExpSpect& record);
  // After OK: the chosen path, kept in the record with the filter and the synonyms flag.
  std::string TakeChoice();
  QCheckBox* SynonymsBox() const { return synonyms_; }

 private:
  CImpExpSpect& record_;
  QCheckBox* synonyms_;
};

// The chosen file, or empty when the user cancelled.
std::string ChooseImportFile(CImpExpSpect& record, QWidget* parent);
std::string ChooseExportFile(CImpExpSpect& record, QWidget* parent, const ThreeButtonQuestion& ask);

// The dialog filters of a "description|pattern|...||" text, for QFileDialog.
QStringList DialogFilters(unsigned filterString);

}  // namespace tolvan
