#pragma once
// The "Selected m/z" pane: the parents the user linked in the spectrum pane, the fragments of
// the selected parent and the neutral loss of the selected pair, each list in ascending m/z.
// A new link selects its parent and fragment; a released one keeps the selection nearby.

#include <QWidget>

#include <functional>
#include <vector>

class QListWidget;
class QSpinBox;

namespace brenzik {

class PeakSelectionModel;

class SelectedMzPane : public QWidget {
  Q_OBJECT
 public:
  // `decimals` gives the display decimals of the m/z texts.
  SelectedMzPane(const PeakSelectionModel& model, std::function<int()> decimals, QWidget* parent = nullptr);

  // Follows a change of the links: (parent, fragment, added) as the spectrum pane reports it.
  void OnSelectionChanged(double parentMz, double fragmentMz, bool added);

  double currentParent() const { return parent_; }
  double currentFragment() const { return fragment_; }
  double currentLoss() const { return parent_ > fragment_ && fragment_ > 0 ? parent_ - fragment_ : 0; }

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

  const PeakSelectionModel& model_;
  std::function<int()> decimals_;
  QListWidget* parents_;
  QListWidget* fragments_;
  QListWidget* loss_;
  QSpinBox* count_;
  std::vector<double> parentValues_, fragmentValues_;
  double parent_ = 0, fragment_ = 0;
  bool filling_ = false;
};

}  // namespace brenzik
