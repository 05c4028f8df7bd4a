#pragma once
// "Substructure Information": what a library search's hits say about the compound of the
// search spectrum (substructures present and absent, molecular-weight candidates, chlorine
// and bromine), with its report; and "Customized set of Structures", which chooses the
// substructures that take part and keeps such choices in set files.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/search_context.h"
#include "tolvan/substructure_info/substructure_rows.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace tolvan {

class CHitsCB;
class CImpExp;
class HitListServices;
class PrinterProvider;

// A file dialog's answer: the chosen path, empty when cancelled. `save` asks for a file to
// write; the record gives the folder and filter to start from and keeps the choice.
using SetFileChooser = std::function<std::string(bool save, CImpExp& record, QWidget* parent)>;
SetFileChooser QtSetFileChooser();

class CDlgSubStructsCustomize : public QDialog {
 public:
  CDlgSubStructsCustomize(CImpExp& exportSettings, CImpExp& importSettings, std::vector<SubstructureEntry>& list,
                          QWidget* parent = nullptr);

  // The buttons' work.
  void Add();
  void AddAll();
  void Omit();
  void OmitAll();
  bool Save();
  bool Open();
  // OK writes the flags into the substructure list.
  void accept() override;

  SetFileChooser chooseFile = QtSetFileChooser();
  const std::vector<uint8_t>& Flags() const { return flags_; }
  QTreeWidget* FullList() const { return full_; }
  QTreeWidget* CustomList() const { return custom_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* OmitButton() const { return omit_; }

 private:
  void RebuildCustomList();
  void UpdateButtons();

  CImpExp& export_;
  CImpExp& import_;
  std::vector<SubstructureEntry>& list_;
  std::vector<uint8_t> flags_;
  QTreeWidget* full_;
  QTreeWidget* custom_;
  QPushButton* add_;
  QPushButton* omit_;
};

class CDlgSubStructsIdent : public QDialog {
 public:
  // The analyses are asked for once, here; `list` is the connection's substructure list.
  CDlgSubStructsIdent(const CHitsCB& hits, HitListServices& services, CImpExp& exportSettings,
                      CImpExp& importSettings, std::vector<SubstructureEntry>& list, QWidget* parent = nullptr);

  // "&Customize": the set dialog; on OK the lists are rebuilt from the values already kept.
  void Customize();
  // "&Print": the report on a printer the user picks.
  void Print();
  // The report's lines as they would print.
  SubstructureReportLines ReportLines() const;

  // How the set dialog is run (modal by default); true on OK.
  std::function<bool(CDlgSubStructsCustomize& dialog)> runCustomize;
  SetFileChooser chooseFile = QtSetFileChooser();
  PrinterProvider* printers = nullptr;

  QTreeWidget* MwList() const { return mw_; }
  QTreeWidget* InUseList() const { return inUse_; }
  QTreeWidget* AbsentList() const { return absent_; }
  QTreeWidget* PresentList() const { return present_; }
  QLabel* NameText() const { return name_; }
  QLabel* ChlorineBromineText() const { return clBr_; }
  QLabel* DescriptionText() const { return description_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillSubstructureLists();
  void ShowDescriptionOf(QTreeWidget* list);
  void ClearEmptyDescription();
  std::vector<QTreeWidget*> SubstructureLists() const;

  CImpExp& export_;
  CImpExp& import_;
  std::vector<SubstructureEntry>& list_;
  std::vector<SubstructureValue> percentages_;
  std::vector<MwRow> mwRows_;
  std::string patternName_;
  QTreeWidget* mw_;
  QTreeWidget* inUse_;
  QTreeWidget* absent_;
  QTreeWidget* present_;
  QLabel* name_;
  QLabel* clBr_;
  QLabel* description_;
};

}  // namespace tolvan
