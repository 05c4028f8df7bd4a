#pragma once
// "Accurate m/z range": the mass window the engine derives from one accurate peak condition
// of the Any Peaks page, shown for a positive, negative or neutral ion. It only shows: OK
// closes it.

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>

#include "tolvan/engine_client/any_peaks_options.h"

class QLineEdit;
class QRadioButton;

namespace tolvan {

enum class IonCharge { Positive, Negative, Neutral };

// Decimals of a window end: fewer for larger values, 5 at most (and for values of 0 or less).
int MassRangeDecimals(double value);
// The two ends of a packed window as the dialog writes them, the electron mass taken off a
// positive ion and added to a negative one; "0" and "0" for a window the engine refused.
struct MassRangeTexts {
  std::string from;
  std::string to;
};
MassRangeTexts ShownMassRange(std::optional<std::pair<uint32_t, uint32_t>> packed, IonCharge charge);

class CDlgMassRange : public QDialog {
 public:
  // Kinds 'A' (accurate m/z), 'D' (accurate loss, always neutral) and 'E' (exact mass).
  explicit CDlgMassRange(const PeakCondition& condition, QWidget* parent = nullptr);

 private:
  void Show();

  PeakCondition condition_;
  QLineEdit* from_;
  QLineEdit* to_;
  QRadioButton* positive_;
  QRadioButton* negative_;
  QRadioButton* neutral_;
};

}  // namespace tolvan
