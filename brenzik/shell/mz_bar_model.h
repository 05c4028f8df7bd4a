#pragma once
// The m/z bar without its widgets: the resolution and unit selector, the tolerance box's
// text, and the program's mass tolerance they edit. The bar's widgets show what the model
// holds after each operation; the model tells the document's panes of a change (hint 1124
// after a change of resolution, else 1141 with the new tolerance) and pushes the values
// used into the tolerance box's history.
//
// The texts are formatted only while fragments are shown, as the panes read them then;
// entering and leaving low resolution always formats the value it puts into force.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brenzik/document/mass_tolerance.h"
#include "brenzik/shell/doc_hints.h"

namespace brenzik {

// Digits from the start, then the digits after the first character above "-" as the
// fraction; blanks, signs, commas and characters above 127 are skipped before the first
// digit and end the number after it. 0 without digits.
double ParseLooseNumber(std::string_view text);

// "12" for 10 and more (rounded), else one decimal: the m/z bar's ppm and mDa texts.
std::string FormatPpmText(double ppm);
std::string FormatMdaText(double absoluteTolerance);

struct SelectorItem {
  std::string text;
  int data = 0;  // the mode it chooses: 0 low resolution, 1 ppm, 2 mDa
  bool operator==(const SelectorItem&) const = default;
};

class MzBarModel {
 public:
  struct Sink {
    std::function<void(int hint, const HintPayload& payload)> announce;
    std::function<void(const std::string& text)> pushHistory;  // the tolerance box's history
  };
  MzBarModel(MassTolerance& tolerance, bool& resolutionChanged, bool& showFragments, Sink sink);

  // The start from the saved history: its last value, low-resolution flag and unit mode
  // (2 ppm, 3 mDa). A last value outside 0.1..5000 gives 40 ppm or 500 mDa.
  void Start(double lastValue, bool lowResolution, int unitMode);
  // The unit mode the history saves: 2 ppm, 3 mDa.
  int UnitMode() const { return tolerance_.ppmMode ? 2 : 3; }

  // 0 low resolution, 1 ppm, 2 mDa, 3 refresh the selector only.
  void SetToleranceMode(int mode);
  void ShowPpmTolerance(double ppm, double mz, int decimals);
  void ShowMdaTolerance(double absoluteTolerance, int decimals);
  void ApplyPpmText();
  void ApplyMdaText();
  // Command "Hi or Low Mass Spectrum Resolution".
  void ToggleResolution();
  // Command "Ppm or mD tolerance"; nothing in low resolution.
  void SwitchUnit();
  // A value picked from the tolerance box's list.
  void ToleranceSelChange(const std::string& picked);
  // Text typed into the tolerance box: the cleaned text and the caret position it keeps.
  struct Edit {
    std::string text;
    int caret = 0;
  };
  Edit ToleranceEditChange(const std::string& typed, int caret);
  // The m/z the user chose: the other tolerance follows at it.
  void SetReferenceMz(double mz);

  const std::string& ppmText() const { return ppmText_; }
  const std::string& mdaText() const { return mdaText_; }
  const std::string& boxText() const { return boxText_; }
  bool boxEnabled() const { return boxEnabled_; }
  const std::vector<SelectorItem>& selector() const { return selector_; }
  int selectorIndex() const { return selectorIndex_; }
  // The selector's current item was picked by the user.
  void SetSelectorIndex(int index) { selectorIndex_ = index; }
  const MassTolerance& tolerance() const { return tolerance_; }

 private:
  void FormatPpm(double ppm, double mz);
  void FormatMda(double absoluteTolerance);
  void EnterLowResolution();
  void LeaveLowResolution(bool toPpm);
  void PutIntoBox(const std::string& text);
  void Announce(std::pair<double, double> tolerance);
  void FillSelector(int index);

  MassTolerance& tolerance_;
  bool& resolutionChanged_;
  bool& showFragments_;
  Sink sink_;
  std::string ppmText_, mdaText_, boxText_;
  bool boxEnabled_ = true;
  std::vector<SelectorItem> selector_;
  int selectorIndex_ = -1;
};

// The fragments list of the m/z bar: "mz=91.0548 (2/3)" for each of `count` fragments.
std::vector<std::string> FragmentComboTexts(double mz, int count);

}  // namespace brenzik
