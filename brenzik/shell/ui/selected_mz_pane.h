#pragma once
// The "Selected m/z" pane: the parents the user linked in the spectrum pane, the fragments of
// the selected parent and the neutral loss of the selected pair, each list in ascending m/z.
// A new link selects its parent and fragment; a released one keeps the selection nearby.
// Below the lists the user sets where the parent mass comes from (a typed m/z, the
// compound's molecular weight or highest m/z, or a mouse click) and announces it to the
// spectrum pane (hint 1129); "Select" links the greatest peaks below the pending parent.

#include <QWidget>

#include <vector>

#include "brenzik/shell/doc_hints.h"
#include "brenzik/spectrum_view/parent_source.h"

class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace brenzik {

class BrenzikDoc;
class NumEdit;
class PeakSelectionModel;

class SelectedMzPane : public QWidget, public DocView {
  Q_OBJECT
 public:
  SelectedMzPane(BrenzikDoc& doc, const PeakSelectionModel& model, QWidget* parent = nullptr);
  ~SelectedMzPane() override;
  void OnUpdate(DocView* sender, int hint, const HintPayload& payload) override;

  // Follows a change of the links: (parent, fragment, added) as the spectrum pane reports it.
  void OnSelectionChanged(double parentMz, double fragmentMz, bool added);
  // "Select" follows the pending parent of the spectrum pane.
  void RefreshSelectButton();

  double currentParent() const { return parent_; }
  double currentFragment() const { return fragment_; }
  double currentLoss() const { return parent_ > fragment_ && fragment_ > 0 ? parent_ - fragment_ : 0; }
  int parentSource() const { return source_; }
  double typedMz() const { return typed_; }

 signals:
  // "Select": link this many of the greatest peaks below the pending parent.
  void selectGreatestRequested(int count);
  // The user picked a pair in the lists; its bracket becomes the current loss.
  void lossSelected(double parentMz, double fragmentMz);

 private:
  QString MzText(double mz) const;
  // Lists the values and selects `select`, else the row selected before; the selected value or 0.
  double Fill(QListWidget* list, const std::vector<double>& values, double select);
  void ShowParents(double select);
  void ShowFragments(double select);
  void ShowLoss();
  // A new compound: its molecular weight, or its highest m/z, becomes the offered parent.
  void RefreshParentMass();
  // An m/z offered as the parent (the spectrum's double click, "to Parent m/z").
  void OfferParent(double mz, int flags);
  // Sets the radios and the typed m/z from the members.
  void ShowSource();
  // Posts the announcement of the source to the spectrum pane, as the radios now stand.
  void AnnounceSource(int flags);
  void SendSource(int flags);
  void TakeTypedMz(double mz);
  void TakeDoubleClicked(double mz);

  BrenzikDoc& doc_;
  const PeakSelectionModel& model_;
  QListWidget* parents_;
  QListWidget* fragments_;
  QListWidget* loss_;
  QSpinBox* count_;
  QPushButton* select_;
  QButtonGroup* sources_;
  QRadioButton* molecularRadio_;
  NumEdit* typedEdit_;
  std::vector<double> parentValues_, fragmentValues_;
  double parent_ = 0, fragment_ = 0;
  bool filling_ = false;
  double typed_ = 1;
  double molecular_ = -1;
  int source_ = kParentMouseClick;
};

}  // namespace brenzik
