#pragma once
// "m/z range" and "Anchors": how a two-spectrum display scales its m/z axis (normal or
// neutral-loss display; as one spectrum, both, or a fixed range) and the anchor m/z of each
// spectrum of a neutral-loss display. The caller fills the values, runs the dialog and
// reads them back on OK; Cancel changes nothing.

#include <QDialog>
#include <array>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvan {

class SpectrumRef;
struct PlotRangeSettings;

// Rows of the anchor dialog.
enum AnchorRow : int { kAnchorSearch = 0, kAnchorHit = 1, kAnchorSpecList = 2 };

struct AnchorValues {
  bool pair = true;    // a hit-list display where a Spec List spectrum can take part
  bool search = true;  // the search spectrum's "MW or m/z max" may be changed
  std::array<int32_t, 3> anchor{};     // by AnchorRow
  std::array<bool, 3> fromSpectrum{};  // "MW or m/z max"
  std::array<int32_t, 3> reference{};  // the value "MW or m/z max" stands for
  bool operator==(const AnchorValues&) const = default;
};

struct RangeValues {
  AnchorValues anchors;
  int32_t displayMode = 0;  // 0 normal, 1 neutral loss
  int32_t scaleMode = 2;    // 0 as search/spec list, 1 as hit, 2 both, 3 fixed
  int32_t normalMin = 0, normalMax = 1000;
  int32_t lossMax = 70, lossSecond = 10;
  bool operator==(const RangeValues&) const = default;
};

class CDlgAnchors : public QDialog {
 public:
  CDlgAnchors(const AnchorValues& values, QWidget* parent = nullptr);
  // The values on OK (false, and `values` unchanged, when a number does not read).
  bool Store(AnchorValues& values);
  QLineEdit* AnchorEdit(int row) const { return edits_[static_cast<size_t>(row)]; }
  QCheckBox* FromSpectrumBox(int row) const { return boxes_[static_cast<size_t>(row)]; }
  QLabel* HitLabel() const { return hitLabel_; }

 private:
  void FollowBox(int row);
  AnchorValues values_;
  std::array<QLineEdit*, 3> edits_{};
  std::array<QCheckBox*, 3> boxes_{};
  QLabel* hitLabel_;
};

// Runs the anchor dialog on `values`; true, with the values written back, on OK.
bool EditAnchors(QWidget* parent, AnchorValues& values);

class CDlgRangeUU : public QDialog {
 public:
  CDlgRangeUU(const RangeValues& values, QWidget* parent = nullptr);
  // The values on OK (false, and `values` unchanged, when a number does not read).
  bool Store(RangeValues& values);
  QButtonGroup* DisplayMode() const { return display_; }
  QButtonGroup* ScaleMode() const { return scale_; }
  QLineEdit* MinEdit() const { return min_; }
  QLineEdit* MaxEdit() const { return max_; }
  QLabel* MinLabel() const { return minLabel_; }
  QPushButton* AnchorsButton() const { return anchorsButton_; }
  // The anchor dialog's answers so far (reach the caller only through Store).
  AnchorValues& Anchors() { return values_.anchors; }

 private:
  void ShowModeTexts();
  void LoadRange();
  void EnableRange();

  RangeValues values_;
  QButtonGroup* display_;
  QButtonGroup* scale_;
  QLineEdit* min_;
  QLineEdit* max_;
  QLabel* minLabel_;
  QPushButton* anchorsButton_;
};

// The anchor of the Spec List spectrum, which a window keeps beside its range settings.
struct SpecListAnchor {
  bool fromSpectrum = true;
  int32_t value = 0;
};

// The mass "MW or m/z max" stands for in the dialogs: the spectrum's precursor or MW, else
// its last peak; 0 for a spectrum without peaks or structure.
int32_t AnchorReferenceMass(const SpectrumRef& spectrum);

// "m/z range" (or, with `anchorsOnly`, "Anchors") over a window's range settings and its
// Spec List anchor; `references` are the masses "MW or m/z max" stands for, by AnchorRow.
// The fixed bounds are shown and kept in ascending order. True, with both written back, on OK.
bool EditPlotRangeSettings(QWidget* parent, PlotRangeSettings& settings, SpecListAnchor& specList, bool anchorsOnly,
                           const std::array<int32_t, 3>& references, bool pair = true, bool search = true);

}  // namespace tolvan
