#pragma once
// "Attach Structure to User Spectrum": picks a structure for a spectrum the user edits, from
// a user library's structures, the temporary store or a MOL/SD file, a block of 100 names at
// a time found by a substring of the name.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_interface.h"
#include "tolvan/base/spectrum_locator.h"
#include "tolvan/engine_client/engine_structure_commands.h"
#include "tolvan/engine_client/molecule_ref.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tolvan {

class CImpExp;
class PictureFrame;

inline constexpr int32_t kAttachBlockSize = 100;

class CDlgUsrStructure : public QDialog {
 public:
  explicit CDlgUsrStructure(CImpExp& structureFiles, QWidget* parent = nullptr);
  ~CDlgUsrStructure() override;

  // Filled by the caller before the dialog runs; the structure and its locator are taken
  // back after OK.
  SpectrumLocator spectrum;
  StructureLocator structureLocator{};
  MoleculeRef structure;
  std::vector<std::string> sourceNames;  // the last one stands for a structure file
  std::vector<int32_t> sourceValues;
  int32_t firstSource = 0;
  // The structure file to open; empty when cancelled. By default a file dialog.
  std::function<std::string(CImpExp& record, QWidget* parent)> chooseFile;

  // Lists the sources and opens the first; the dialog does this when first shown.
  void Start();
  // The selected source anew (also "Open Library" and a double click on a source).
  void OpenSource();
  void SubstringSearch();
  void Next();
  void accept() override;
  void reject() override;

  QListWidget* Sources() const { return sources_; }
  QListWidget* Found() const { return found_; }
  QLabel* BlockText() const { return blockText_; }
  QLineEdit* SearchText() const { return searchText_; }
  QPushButton* NextButton() const { return next_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool FileSelected() const;
  int32_t ListCurrentSource();
  void RefillFound(int row);
  void ShowSelection();
  void CloseFile();
  int LocateCurrentStructure(int32_t sourceValue);

  CImpExp& structureFiles_;
  std::vector<StructureListEntry> entries_;
  int32_t position_ = 1;
  bool first_ = true;
  bool started_ = false;
  std::unique_ptr<EngineFileHandle> file_;
  QListWidget* sources_;
  QListWidget* found_;
  QLabel* blockText_;
  QLineEdit* searchText_;
  QPushButton* next_;
  PictureFrame* picture_;
};

}  // namespace tolvan
