#pragma once
// The update hints the interpreter's document sends its panes, and what they carry.

#include <optional>
#include <string>
#include <utility>

#include "brenzik/document/interpreter_settings.h"

namespace brenzik {

enum UpdateHint : int {
  kHintRedraw = 0,             // repaint only
  kHintNewData = 1124,         // a new spectrum in slot 3, or the resolution changed
  kHintParentMz = 1125,
  kHintFragmentMz = 1126,
  kHintParentSource = 1129,  // values: (source with flags, parent m/z); the "Selected m/z" pane sends it
  kHintNominalMass = 1131,
  kHintFragmentChanged = 1139,  // value: the current fragment's position + 1, 0 when none is shown
  kHintShowFragment = 1140,     // value: the position + 1 to make current
  kHintToleranceChanged = 1141,
  kHintWindowShown = 1146,
  kHintIsotopeCalculator = 1151,
  kHintReplacingSpectrum = 1153,
  kHintIsotopeTableImported = 1160,
  kHintViewFont = 1159,       // font: the font a pane chose for all panes
  kHintStructureMass = 1161,  // values: (m/z, selector); the structure pane's lasso sends it
};

struct HintPayload {
  std::optional<std::string> name;                     // 1124 after a hand-over: the compound's name
  std::optional<std::pair<double, double>> tolerance;  // 1141: (ppm, 1) or (mDa, 0)
  std::optional<double> value;                         // 1139, 1140; 1146: 1 shown, 0 hidden
  // 1131, 1161: (m/z, selector: odd the mass, even the parent mass; 8 set: the parent m/z
  // even where the field is hidden); 1151: (m/z, 0) or (0, 1) for the compound's formula;
  // 1129: (source, m/z).
  std::optional<std::pair<double, double>> values;
  std::optional<PaneFont> font;  // 1159
};

// A pane of the document. The sender of an update does not hear its own update.
class DocView {
 public:
  virtual ~DocView() = default;
  virtual void OnUpdate(DocView* sender, int hint, const HintPayload& payload) = 0;
};

}  // namespace brenzik
