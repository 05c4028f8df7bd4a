#pragma once
// The m/z bar's widgets on the main tool bar: the resolution and unit selector, the
// tolerance box with its history (kept in "PpmOrMmu Tolerance Lists"), the spin buttons that
// step to the previous and the next fragment, and the list of the fragments at the current
// m/z. They show the state of the tolerance model and hand the user's input to it.

#include <QComboBox>
#include <QObject>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <vector>

#include "brenzik/shell/mz_bar_model.h"
#include "platform/profile.h"

namespace brenzik {

class BrenzikDoc;
class FloatCombo;
class FormComboBox;

inline constexpr char kToleranceHistorySection[] = "PpmOrMmu Tolerance Lists";

class MzBar : public QObject {
  Q_OBJECT
 public:
  MzBar(BrenzikDoc& doc, QToolBar& toolBar);
  ~MzBar() override;
  // Restores the history and with it the tolerance in force last time.
  void Load(const platform::Profile& ini);
  bool Save(platform::Profile& ini);

  MzBarModel& model() { return *model_; }
  // Shows the model's state in the widgets.
  void Refresh();
  // Commands "Hi or Low Mass Spectrum Resolution" and "Ppm or mD tolerance".
  void ToggleResolution();
  void SwitchUnit();
  // The fragments at `mz`: listed when there are two or more and not hidden.
  void FillFragmentCombo(double mz, int count, int selection, const std::vector<int>& fragmentIndexes, bool hide);

  QComboBox* selector() const { return selector_; }
  FloatCombo* toleranceBox() const { return tolerance_; }
  QToolButton* previousFragment() const { return previous_; }
  QToolButton* nextFragment() const { return next_; }
  QComboBox* fragments() const { return fragments_; }
  FormComboBox* history() const { return history_; }

 signals:
  void fragmentStep(bool forward);
  void fragmentSelected(int fragmentIndex);

 private:
  void OnEdited(const QString& text);
  BrenzikDoc& doc_;
  std::unique_ptr<MzBarModel> model_;
  QComboBox* selector_;
  FloatCombo* tolerance_;
  QToolButton* previous_;
  QToolButton* next_;
  QComboBox* fragments_;
  QAction* fragmentsAction_ = nullptr;
  FormComboBox* history_;
  int listMode_ = 0;
};

}  // namespace brenzik
