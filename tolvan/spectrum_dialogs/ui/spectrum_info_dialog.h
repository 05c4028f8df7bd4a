#pragma once
// "Spectrum Information": the modal editor of one spectrum (name, formula, MW, CAS number,
// synonyms and tagged fields, comment, peaks, retention index, structure), which ends by
// adding the spectrum to a user library, replacing it in its source or adding it to the
// Spec List as an in-memory spectrum. The questions and the library choice go through
// replaceable functions so that the dialog can be driven without a person.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tolvan/engine_client/imp_exp.h"
#include "tolvan/engine_client/spectrum_ref.h"
#include "tolvan/spectrum_dialogs/spectrum_edit_rules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace tolvan {

struct SearchContext;

// The dialog's results: the button that stored the spectrum.
inline constexpr int kSpectEditAddToLibrary = 1287;
inline constexpr int kSpectEditReplace = 1478;
inline constexpr int kSpectEditAddToList = 1454;

struct SpectrumEditPrompts {
  YesNoQuestion yesNo;
  // 1..3 for the button pressed (captions by string id), 0 when closed otherwise.
  std::function<int(const std::string& text, unsigned first, unsigned second, unsigned third)> threeButtons;
  // The user library to add to (a name not listed yet is created); nullopt when cancelled.
  std::function<std::optional<std::string>(const std::vector<std::string>& writable)> pickLibrary;
};
// Qt message boxes and an editable list of the writable user libraries.
SpectrumEditPrompts QtSpectrumEditPrompts(QWidget* parent);

class CDlgSpectEdit : public QDialog {
 public:
  CDlgSpectEdit(SearchContext& context, QWidget* parent = nullptr);
  ~CDlgSpectEdit() override;
  void SetPrompts(SpectrumEditPrompts prompts) { prompts_ = std::move(prompts); }

  // Loads the controls from the spectrum (the dialog works on its own copy).
  void SetSpectrum(const SpectrumRef& spectrum);
  // After a finish button: the stored spectrum with its new locator.
  const SpectrumRef& Spectrum() const { return working_; }
  bool Modified() const { return modified_; }

  // The finish buttons' work: true when the spectrum was stored and the dialog ended.
  bool Finish(int button);
  // The peak editor's Accept.
  bool AcceptPeak();
  void DeleteSelectedPeaks();
  void TakeClipboardStructure();
  void AttachStructure();
  // "Edit RI": the retention-index editor on the spectrum's "$:29" field.
  void EditRi();

  // The structure-file dialog's record the Attach Structure dialog starts from (else the
  // dialog's own), and how that dialog and the retention-index editor are run (modal by
  // default; the result is QDialog's).
  CImpExp* structureFiles = nullptr;
  std::function<int(QDialog& dialog)> runDialog;

  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* FormulaEdit() const { return formula_; }
  QLineEdit* MwEdit() const { return mw_; }
  QLineEdit* CasEdit() const { return cas_; }
  QPlainTextEdit* SynonymsEdit() const { return synonyms_; }
  QPlainTextEdit* CommentEdit() const { return comment_; }
  QLineEdit* PeakMzEdit() const { return peakMz_; }
  QLineEdit* PeakAbundanceEdit() const { return peakAbundance_; }
  QLineEdit* PeakAnnotationEdit() const { return peakAnnotation_; }
  QTreeWidget* PeakList() const { return peaks_; }
  QPushButton* ReplaceButton() const { return replace_; }
  QPushButton* EditRiButton() const { return editRi_; }
  QPushButton* ClipboardButton() const { return clipboard_; }
  QPushButton* FromStructureButton() const { return fromStructure_; }
  QLabel* PeaksCountLabel() const { return peaksCount_; }
  QLabel* RiLabel() const { return ri_; }
  QLineEdit* StructureSourceEdit() const { return structureSource_; }
  QCheckBox* HiResBox() const { return hiRes_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void LoadPeakRows(const std::vector<PeakRow>& rows);
  std::vector<PeakRow> CurrentPeakRows() const;
  SpectrumEditTexts CurrentTexts() const;
  void SetModified();
  void UpdateReplace();
  void UpdatePeaksCount();
  void ShowStructureSource();
  void ShowRi();
  void TakeFormulaFromStructure();
  void FocusField(EditField field);
  // `typed`: the texts as typed, which the spectrum may carry in the library form already.
  bool StoreFinished(int button, SpectrumRef& copy, const SpectrumTextsForLibrary& typed);
  // Whether the typed texts may go into `library` (ConfirmTextsForLibrary); the name field
  // takes the focus when they may not.
  bool ConfirmTextsFor(const std::string& library, const SpectrumTextsForLibrary& typed);
  void RunAttachDialog();
  int RunDialog(QDialog& dialog);

  SearchContext& context_;
  SpectrumEditPrompts prompts_;
  SpectrumRef working_;
  bool modified_ = false;
  bool loading_ = false;

  QLineEdit* name_;
  QLineEdit* formula_;
  QLineEdit* mw_;
  QLineEdit* cas_;
  QLabel* idNumber_;
  QLabel* library_;
  QLabel* ri_;
  QPlainTextEdit* synonyms_;
  QPlainTextEdit* comment_;
  QLineEdit* peakMz_;
  QLineEdit* peakAbundance_;
  QLineEdit* peakAnnotation_;
  QTreeWidget* peaks_;
  QCheckBox* hiRes_;
  QLabel* peaksCount_;
  QWidget* plot_;
  QWidget* structure_;
  QLineEdit* structureSource_;
  QPushButton* fromStructure_;
  QPushButton* clipboard_;
  QPushButton* replace_;
  QPushButton* editRi_;
  CImpExp ownStructureFiles_;
};

}  // namespace tolvan
