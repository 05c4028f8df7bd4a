#pragma once
// "Edit GC Retention Index value(s)", the editor of a spectrum's retention-index field, and
// "Show Derivative Precursor for", which derivatizations the program shows precursors for.

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "tolvan/engine_client/derivative_options.h"
#include "tolvan/spectrum_dialogs/spectrum_edit_rules.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tolvan {

class CDlgEditRI : public QDialog {
 public:
  explicit CDlgEditRI(QWidget* parent = nullptr);
  // The values and the column type the dialog opens on (InitialRiColumnChoice).
  void Load(RiParts parts);
  // OK: the values must be numbers not below 0, else 738 and the dialog stays.
  void accept() override;
  const RiParts& Values() const { return values_; }
  int Choice() const { return choice_; }

  QComboBox* ColumnType() const { return columnType_; }
  // The edits of "a", "p", "s", "n" and "u".
  QLineEdit* Edit(char letter) const;

 private:
  void EnableForChoice(int choice);

  RiParts values_;
  int choice_ = -1;
  QComboBox* columnType_;
  QLineEdit* s_;
  QLineEdit* n_;
  QLineEdit* p_;
  QLineEdit* a_;
  QLineEdit* u_;
};

// How a dialog is run; modal by default. The result is QDialog's.
using DialogRunner = std::function<int(QDialog& dialog)>;

// Runs the editor on a field text; on OK the text is rebuilt and the result is true, on
// Cancel it stays as it was.
bool EditRIField(std::string& field, QWidget* parent = nullptr, const DialogRunner& run = {});

class DlgShowDeriv : public QDialog {
 public:
  // The kinds in the order of the members.
  enum Kind { kAcylation, kBidentate, kMonodentate, kOximation, kSilylation, kKindCount };

  explicit DlgShowDeriv(QWidget* parent = nullptr);
  // The flags (0/1) and the chosen variants (-1 for none) to the controls and back.
  void Load(const std::array<int32_t, kKindCount>& flags, const std::array<int32_t, kKindCount>& variants);
  void Store(std::array<int32_t, kKindCount>& flags, std::array<int32_t, kKindCount>& variants) const;

  QCheckBox* KindBox(Kind kind) const { return boxes_[kind]; }
  QButtonGroup* Variants(Kind kind) const { return variants_[kind]; }

 private:
  void EnableVariants(Kind kind);

  std::array<QCheckBox*, kKindCount> boxes_{};
  std::array<QButtonGroup*, kKindCount> variants_{};
};

// The dialog on the options; on OK they take its values and the result is true.
bool EditDerivativeOptions(DerivativeOptions& options, QWidget* parent = nullptr, const DialogRunner& run = {});

}  // namespace tolvan
