#pragma once
// The editors the Constraints page shows under its list: peaks, element counts, elements
// present, other databases, and the counts and types of tandem spectra. Each edits the page's
// constraint record in place: Load fills the controls from it, Store writes them back (or
// shows why not and returns false, leaving the editor open). After an edit that can change
// whether the editor holds a constraint it tells `reportNonEmpty`, which the page sets to
// tick or clear the editor's row; an editor on any other parent has no one to tell.

#include <QWidget>
#include <functional>

#include "tolvan/engine_client/search_constraints.h"
#include "tolvan/options_sheet/field_checks.h"

namespace tolvan {

class ConstraintChild : public QWidget {
 public:
  explicit ConstraintChild(SearchConstraints& constraints) : constraints_(constraints) {}
  virtual void Load() = 0;
  virtual bool Store() = 0;

  std::function<void(bool nonEmpty)> reportNonEmpty;

 protected:
  void Report(bool nonEmpty) {
    if (reportNonEmpty) reportNonEmpty(nonEmpty);
  }
  // True when `check` accepted; else shows its message, gives `field` the focus and
  // returns false.
  static bool Accept(QWidget* field, const FieldCheck& check);
  SearchConstraints& constraints_;
};

ConstraintChild* NewPeaksChild(SearchConstraints& constraints);
ConstraintChild* NewElementCountsChild(SearchConstraints& constraints);
ConstraintChild* NewElementsPresentChild(SearchConstraints& constraints);
ConstraintChild* NewOtherDbChild(SearchConstraints& constraints);
ConstraintChild* NewInstrumentTypeChild(SearchConstraints& constraints);
ConstraintChild* NewPrecursorTypeChild(SearchConstraints& constraints);  // tells the page nothing
// Mobile protons, MS/MS charge and number of residues: an exact value or a range.
ConstraintChild* NewProtonChild(SearchConstraints& constraints);
ConstraintChild* NewChargeChild(SearchConstraints& constraints);
ConstraintChild* NewResidueChild(SearchConstraints& constraints);
// Tags in the comment and peptide sequences: a text of lines, checked by the engine.
ConstraintChild* NewTagsChild(SearchConstraints& constraints);
ConstraintChild* NewPeptideChild(SearchConstraints& constraints);
// The exact-mass window; tells the page nothing.
ConstraintChild* NewExactMassChild(SearchConstraints& constraints);

}  // namespace tolvan
