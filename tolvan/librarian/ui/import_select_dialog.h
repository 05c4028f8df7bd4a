#pragma once
// The list of the items found in a spectrum file (or of the structures of an SD or KCF
// file), shown before they are imported: every item by number and name, a preview of the
// first selected one (its spectrum, or its structure), and the choice to import all of them
// or only the selected ones. The list is a model over the importer's item table, so a file
// of a hundred thousand spectra opens at once.

#include <QDialog>
#include <string>
#include <vector>

#include "tolvan/engine_client/engine_import_scan.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/molecule_ref.h"
#include "tolvan/engine_client/spectrum_ref.h"

class QLabel;
class QPushButton;
class QTableView;

namespace tolvan {

struct SearchContext;
class CImpExpSpect;
class CSpectPlotView;
class ImportItemsModel;
class PictureFrame;

class CDlgImportSelectItems : public QDialog {
 public:
  // The spectrum form: "Import Options" edits `options`, with which the items are read.
  CDlgImportSelectItems(SearchContext& context, const std::string& path, const std::vector<ImportFileItem>& items,
                        CImpExpSpect& options, QWidget* parent = nullptr);
  // The structure form: the structures listed from the open structure file `file`.
  CDlgImportSelectItems(SearchContext& context, EngineFileHandle* file, const std::vector<StructureListEntry>& structures,
                        QWidget* parent = nullptr);
  ~CDlgImportSelectItems() override;

  // After OK: the indexes of the items to import, in list order.
  const std::vector<int32_t>& Result() const { return result_; }

  QTableView* List() const { return list_; }
  QPushButton* ImportAllButton() const { return importAll_; }
  QPushButton* ImportSelectedButton() const { return importSelected_; }
  QPushButton* ImportOptionsButton() const { return importOptions_; }
  QLabel* OptionsNote() const { return note_; }
  // The spectrum form's preview; null in the structure form.
  CSpectPlotView* Preview() const { return preview_; }
  // The structure form's previewed structure (empty when none could be read).
  const MoleculeRef& PreviewStructure() const { return previewStructure_; }
  // The index of the previewed item; -1 when none is selected.
  int PreviewedItem() const { return previewed_; }

 private:
  void Build(int count, unsigned titleString, QWidget* preview, const QString& note);
  void AttachModel();
  void SelectionChanged();
  void ImportAll();
  void ImportSelected();
  void EditImportOptions();
  void ReadPreviewSpectrum();
  std::vector<int32_t> SelectedRows() const;

  SearchContext& context_;
  std::string path_;
  // Exactly one of the two tables is set; it decides the form.
  const std::vector<ImportFileItem>* items_ = nullptr;
  const std::vector<StructureListEntry>* structures_ = nullptr;
  CImpExpSpect* options_ = nullptr;
  EngineFileHandle* file_ = nullptr;
  int count_ = 0;
  ImportItemsModel* model_ = nullptr;
  QTableView* list_ = nullptr;
  QPushButton* importAll_ = nullptr;
  QPushButton* importSelected_ = nullptr;
  QPushButton* importOptions_ = nullptr;
  QLabel* note_ = nullptr;
  CSpectPlotView* preview_ = nullptr;
  PictureFrame* structurePreview_ = nullptr;
  SpectrumRef previewSpectrum_;
  MoleculeRef previewStructure_;
  int previewed_ = -1;
  std::vector<int32_t> result_;
};

}  // namespace tolvan
