#pragma once
// The file dialogs of spectrum import and export. Each starts in the record's folder with
// its filter and keeps the user's choice in the record; the export dialog also offers
// "Include Synonyms".

#include <QFileDialog>
#include <string>
#include <vector>

#include "tolvan/base/spectrum_locator.h"

#include "tolvan/views/file_choices.h"

class QCheckBox;

namespace tolvan {

struct SearchContext;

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

// A file dialog over a record's folder and filter (the title and filters are string ids):
// for `save` a file to write, asking before one is overwritten and refusing a read-only
// one, else an existing file. The choice is kept in the record; empty when cancelled.
std::string ChooseRecordFile(CImpExp& record, QWidget* parent, unsigned title, unsigned filters, bool save,
                             const QString& defaultSuffix = {});

// Three buttons with the captions of the string ids, on the screen.
ThreeButtonQuestion QtThreeButtonQuestion(QWidget* parent);

// "Export Selected": the export dialog asks for the file (and what to do with one that
// exists); the spectra go there in the chosen format, those that cannot be read left out.
// More than one spectrum to a MOL file: message 703 first, as only the first goes. Returns
// the number exported, 0 when the user cancelled.
int AskAndExportSpectra(SearchContext& context, CImpExpSpect& record, const std::vector<SpectrumLocator>& locators,
                        QWidget* parent);

// The dialog filters of a "description|pattern|...||" text, for QFileDialog.
QStringList DialogFilters(unsigned filterString);

}  // namespace tolvan
