#pragma once
// "Spectrum Import Options": the settings every spectrum import uses (m/z rounding of EI
// spectra, decimals of accurate m/z, where imported spectra go in the Spec List, intensity
// thresholds, what a spectrum without precursor is, the RI type, synonyms). OK stores the
// fields into the record after their range checks; Cancel leaves the record as it was.

#include <QDialog>

#include "tolvan/engine_client/imp_exp.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tolvan {

class CDlgSpecImportOptions : public QDialog {
 public:
  CDlgSpecImportOptions(CImpExpSpect& record, QWidget* parent = nullptr);

  // OK's work: true when every field fitted and the record took them.
  bool Store();
  // "Set default values": the controls only; the RI type stays.
  void SetDefaults();

  QLineEdit* MultiplierEdit() const { return multiplier_; }
  QLineEdit* AddendEdit() const { return addend_; }
  QComboBox* PrecursorDecimals() const { return precursorDecimals_; }
  QComboBox* ProductDecimals() const { return productDecimals_; }
  QComboBox* InsourceDecimals() const { return insourceDecimals_; }
  QButtonGroup* AddToSpecList() const { return addToSpecList_; }
  QCheckBox* PercentBox() const { return percentBox_; }
  QLineEdit* PercentEdit() const { return percent_; }
  QCheckBox* AbsoluteBox() const { return absoluteBox_; }
  QLineEdit* AbsoluteEdit() const { return absolute_; }
  QButtonGroup* Ms1Kind() const { return ms1Kind_; }
  QComboBox* RiType() const { return riType_; }
  QCheckBox* SynonymsBox() const { return synonyms_; }

 private:
  void Load();
  void accept() override;

  CImpExpSpect& record_;
  QLineEdit* multiplier_;
  QLineEdit* addend_;
  QComboBox* precursorDecimals_;
  QComboBox* productDecimals_;
  QComboBox* insourceDecimals_;
  QButtonGroup* addToSpecList_;
  QCheckBox* percentBox_;
  QLineEdit* percent_;
  QCheckBox* absoluteBox_;
  QLineEdit* absolute_;
  QButtonGroup* ms1Kind_;
  QComboBox* riType_;
  QCheckBox* synonyms_;
};

}  // namespace tolvan
