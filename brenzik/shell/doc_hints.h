#pragma once
// The update hints the interpreter's document sends its panes, and what they carry.

#include <optional>
#include <string>
#include <utility>

namespace brenzik {

enum UpdateHint : int {
  kHintRedraw = 0,             // repaint only
  kHintNewData = 1124,         // a new spectrum in slot 3, or the resolution changed
  kHintParentMz = 1125,
  kHintFragmentMz = 1126,
  kHintNominalMass = 1131,
  kHintFragmentChanged = 1139,  // value: the current fragment's position + 1, 0 when none is shown
  kHintShowFragment = 1140,     // value: the position + 1 to make current
  kHintToleranceChanged = 1141,
  kHintWindowShown = 1146,
  kHintReplacingSpectrum = 1153,
  kHintLassoMz = 1161,  // value: m/z of the part the structure pane's lasso enclosed; selector
};

struct HintPayload {
  std::optional<std::string> name;                     // 1124 after a hand-over: the compound's name
  std::optional<std::pair<double, double>> tolerance;  // 1141: (ppm, 1) or (mDa, 0)
  std::optional<double> value;                         // 1139, 1140, 1161
  int selector = 0;                                    // 1161
};

// A pane of the document. The sender of an update does not hear its own update.
class DocView {
 public:
  virtual ~DocView() = default;
  virtual void OnUpdate(DocView* sender, int hint, const HintPayload& payload) = 0;
};

}  // namespace brenzik
