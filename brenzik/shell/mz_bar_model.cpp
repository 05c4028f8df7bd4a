/*
 * Keeps one mass tolerance in step with its ppm text, its mDa text and the text of the box. User
 * actions end in ApplyPpmText or ApplyMdaText, which parse the text, store the tolerance, refresh
 * the selector and announce the result through the sink. The tolerance and two flags are
 * references to the caller's objects, which must outlive the model. The unit flag ppmMode decides
 * which value is the master and which is derived at the reference m/z, so it has to be set before
 * the texts are formatted.
 */
#include "brenzik/shell/mz_bar_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "brenzik/document/text_utilities.h"
#include "platform/ascii.h"

namespace brenzik {
namespace {

std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string WholeText(double value) { return std::to_string(std::lround(value)); }

using platform::IsAsciiDigit;

}  // namespace

// The first loop gathers the whole part and stops at the first character above "-" that is no
// digit, usually the point. "-12.5" gives 12.5, and "1,234" gives 1 because the comma ends a
// number that has begun.
double ParseLooseNumber(std::string_view text) {
  double whole = 0;
  bool seenDigit = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsAsciiDigit(c)) {
      whole = whole * 10 + (c - '0');
      seenDigit = true;
      continue;
    }
    // Characters at or below "-" (and the negative ones above 127) separate numbers.
    if (static_cast<signed char>(c) <= '-') {
      if (seenDigit) return whole;
      continue;
    }
    break;
  }
  if (i >= text.size()) return whole;
  double fraction = 0, scale = 0.1;
  // Characters that are no digits are skipped here rather than ending the number: "12.3x4" gives
  // 12.34.
  for (++i; i < text.size(); ++i)
    if (IsAsciiDigit(text[i])) {
      fraction += (text[i] - '0') * scale;
      scale /= 10;
    }
  return whole + fraction;
}

std::string FormatPpmText(double ppm) { return ppm >= 10 ? WholeText(ppm) : Printf("%.1f", ppm); }

std::string FormatMdaText(double absoluteTolerance) {
  return absoluteTolerance >= 0.01 ? WholeText(absoluteTolerance * 1000) : Printf("%.1f", absoluteTolerance * 1000);
}

MzBarModel::MzBarModel(MassTolerance& tolerance, bool& resolutionChanged, bool& showFragments, Sink sink)
    : tolerance_(tolerance), resolutionChanged_(resolutionChanged), showFragments_(showFragments),
      sink_(std::move(sink)) {}

void MzBarModel::Start(double x, bool lowResolution, int unitMode) {
  MassTolerance& t = tolerance_;
  t.lowResolution = lowResolution;
  t.ppmMode = !lowResolution && unitMode != 3;
  // A value outside the range is replaced by the unit's default, in the text too.
  const bool usable = x >= 0.1 && x <= 5000;
  if (usable) {
    if (lowResolution)
      t.absoluteTolerance = 0.5;
    else if (t.ppmMode)
      t.ppm = x;
    else
      t.absoluteTolerance = x / 1000;
  } else {
    t.absoluteTolerance = 0.5;
    t.ppm = 40;
    boxText_ = "20";
  }
  // Zero fails both range tests below, which selects the default text of the unit in force.
  if (!usable) x = 0;
  if (t.ppmMode)
    ppmText_ = x >= 1 && x < 10000 ? WholeText(x) : x > 0.1 && x < 1 ? Printf("%.1f", x) : "40";
  else
    mdaText_ = x >= 1 && x <= 1000 ? WholeText(x) : x > 0.1 && x < 1 ? Printf("%.1f", x) : "500";
  if (lowResolution) {
    // A start in low resolution works with unit masses, as entering it does.
    t.decimals = 0;
    // The low-resolution flag is already set, so this only disables the box and fills the
    // selector. Nothing is saved or announced, unlike in EnterLowResolution.
    SetToleranceMode(0);
    boxText_ = "500";
    showFragments_ = true;
  } else {
    SetToleranceMode(t.ppmMode ? 1 : 2);
  }
}

// Calls FormatMda in ppm mode, and FormatMda calls back here in mDa mode; the unit flag ends the
// exchange after one step. 40 ppm at m/z 500 gives 0.02 and the mDa text "20".
void MzBarModel::FormatPpm(double ppm, double mz) {
  // The limits apply to the text and the derived tolerance; the stored ppm value is not changed
  // here.
  ppm = std::clamp(ppm, 0.05, 99999.0);
  ppmText_ = FormatPpmText(ppm);
  if (tolerance_.ppmMode) {
    tolerance_.absoluteTolerance = ppm * mz * 0.000001;
    FormatMda(tolerance_.absoluteTolerance);
  }
}

void MzBarModel::FormatMda(double absoluteTolerance) {
  MassTolerance& t = tolerance_;
  mdaText_ = FormatMdaText(absoluteTolerance);
  if (!t.ppmMode && t.referenceMz > 1) {
    // Read before ppm is overwritten: a value that was shown whole stays whole after the
    // conversion.
    const bool whole = t.ppm >= 10;
    // Uses the stored tolerance, not the argument, so a caller must store the value before asking
    // for its text.
    t.ppm = t.absoluteTolerance * 1000000 / t.referenceMz;
    if (whole) t.ppm = std::round(t.ppm);
    FormatPpm(t.ppm, t.referenceMz);
  }
}

void MzBarModel::ShowPpmTolerance(double ppm, double mz, int) {
  if (showFragments_) FormatPpm(ppm, mz);
}

void MzBarModel::ShowMdaTolerance(double absoluteTolerance, int) {
  if (showFragments_) FormatMda(absoluteTolerance);
}

void MzBarModel::PutIntoBox(const std::string& text) {
  boxText_ = text;
  if (sink_.pushHistory) sink_.pushHistory(text);
}

// The pair holds the value and its unit: 1.0 marks ppm, 0.0 marks mDa.
void MzBarModel::Announce(std::pair<double, double> tolerance) {
  if (!sink_.announce) {
    resolutionChanged_ = false;
    return;
  }
  if (resolutionChanged_) {
    // Cleared before the call, so a further announcement made by the listener goes out as a plain
    // change of tolerance.
    resolutionChanged_ = false;
    // The panes that keep a tolerance of their own take the new one with this hint.
    tolerance_.changed = true;
    sink_.announce(kHintNewData, {});
    // The mark is set only while the announcement runs; a pane has to read it during the call.
    tolerance_.changed = false;
  } else {
    sink_.announce(kHintToleranceChanged, HintPayload{std::nullopt, tolerance});
  }
}

void MzBarModel::ApplyPpmText() {
  MassTolerance& t = tolerance_;
  const double v = ParseLooseNumber(ppmText_);
  // A text without a positive number leaves the mode, the text and the tolerance alone, and
  // nothing is announced.
  if (!(v > 0)) return;
  t.ppmMode = true;
  ppmText_ = FormatPpmText(v);
  t.ppm = v;
  if (t.referenceMz > 1) t.absoluteTolerance = v * 0.000001 * t.referenceMz;
  SetToleranceMode(3);
  Announce({t.ppm, 1.0});
}

// Unlike ApplyPpmText, this announces even when the number is refused; the text is then rebuilt
// from the stored tolerance.
void MzBarModel::ApplyMdaText() {
  MassTolerance& t = tolerance_;
  t.ppmMode = false;
  const char* start = mdaText_.c_str();
  char* end = nullptr;
  // The sign counts here, so "-5" is refused, whereas ParseLooseNumber would read it as 5.
  double v = std::strtod(start, &end);
  if (end == start) v = 0;
  // Characters after the number: only the mDa text is refreshed.
  t.ppmMode = end != nullptr && *end != '\0';
  if (v > 0 && v < 4900) {
    t.absoluteTolerance = v / 1000;
    if (t.referenceMz > 1) t.ppm = t.absoluteTolerance * 1000000 / t.referenceMz;
    ShowMdaTolerance(t.absoluteTolerance, t.decimals);
  } else {
    mdaText_ = FormatMdaText(t.absoluteTolerance);
  }
  // A refused value leaves the tolerance, and its unit, as they were.
  t.ppmMode = false;
  SetToleranceMode(3);
  Announce({t.absoluteTolerance * 1000, 0.0});
}

// Must not run while low resolution is already on, since it would save the 0.5 as the user's
// tolerance; both callers test the flag first.
void MzBarModel::EnterLowResolution() {
  MassTolerance& t = tolerance_;
  boxEnabled_ = false;
  t.savedPpmMode = t.ppmMode;
  // Only the value of the unit in force is kept, before 0.5 replaces it; the other is saved as 0.
  t.savedPpm = t.ppmMode ? t.ppm : 0;
  t.savedAbsoluteTolerance = t.ppmMode ? 0 : t.absoluteTolerance;
  t.absoluteTolerance = 0.5;
  t.lowResolution = true;
  // Set before ApplyMdaText, whose announcement then reports new data instead of a changed
  // tolerance.
  resolutionChanged_ = true;
  t.decimals = 0;
  // Has to precede FormatMda, which derives the ppm value from the 0.5 only in mDa mode.
  t.ppmMode = false;
  FormatMda(0.5);
  PutIntoBox(mdaText_);
  ApplyMdaText();
}

// Restores the value saved on entering. In low resolution the selector offers only the saved unit,
// so a choice made there agrees with the restored value.
void MzBarModel::LeaveLowResolution(bool toPpm) {
  MassTolerance& t = tolerance_;
  boxEnabled_ = true;
  t.lowResolution = false;
  resolutionChanged_ = true;
  t.decimals = 4;
  if (t.savedPpmMode)
    t.ppm = t.savedPpm;
  else
    t.absoluteTolerance = t.savedAbsoluteTolerance;
  if (toPpm) {
    FormatPpm(t.ppm, t.referenceMz);
    PutIntoBox(ppmText_);
    // Reading the text back stores the rounded value: 12.4 ppm is shown as "12" and becomes 12.
    ApplyPpmText();
  } else {
    FormatMda(t.absoluteTolerance);
    PutIntoBox(mdaText_);
    ApplyMdaText();
  }
}

// In low resolution the second item may carry mode 2 at index 1, so index and mode are not
// interchangeable. An index beyond the list becomes -1.
void MzBarModel::FillSelector(int index) {
  if (tolerance_.lowResolution)
    selector_ = {{"Low Res", 0}, {"Hi Res", tolerance_.savedPpmMode ? 1 : 2}};
  else
    selector_ = {{"Low Res", 0}, {"   ppm", 1}, {"   mDa", 2}};
  selectorIndex_ = index >= 0 && index < static_cast<int>(selector_.size()) ? index : -1;
}

void MzBarModel::SetToleranceMode(int mode) {
  // Mode 3 keeps the current selection, or takes the one of the unit when there is none.
  const int noted = selectorIndex_ >= 0 ? selectorIndex_ : tolerance_.ppmMode ? 1 : 2;
  const bool low = tolerance_.lowResolution;
  if (mode == 0) {
    if (!low)
      EnterLowResolution();
    else
      boxEnabled_ = false;
  } else if ((mode == 1 || mode == 2) && low) {
    LeaveLowResolution(mode == 1);
  } else if (mode == 1) {
    boxEnabled_ = true;
    PutIntoBox(ppmText_);
    ApplyPpmText();
  } else if (mode == 2) {
    boxEnabled_ = true;
    PutIntoBox(mdaText_);
    ApplyMdaText();
  }
  // Also corrects the nested refresh made by the Apply methods: on entering low resolution from
  // index 2, that refresh finds only two items and leaves -1.
  FillSelector(mode == 3 ? noted : mode);
}

void MzBarModel::ToggleResolution() {
  if (tolerance_.lowResolution)
    LeaveLowResolution(tolerance_.savedPpmMode);
  else
    EnterLowResolution();
  FillSelector(tolerance_.lowResolution ? 0 : tolerance_.ppmMode ? 1 : 2);
}

// The text of the other unit becomes the new tolerance, and the Apply method changes the mode.
void MzBarModel::SwitchUnit() {
  if (tolerance_.lowResolution) return;
  if (tolerance_.ppmMode) {
    PutIntoBox(mdaText_);
    ApplyMdaText();
  } else {
    PutIntoBox(ppmText_);
    ApplyPpmText();
  }
  // The mode is read afterwards because a refused ppm text leaves it at mDa.
  FillSelector(tolerance_.ppmMode ? 1 : 2);
}

void MzBarModel::ToleranceSelChange(const std::string& picked) {
  if (picked.empty()) return;
  boxText_ = picked;
  if (tolerance_.ppmMode) {
    ppmText_ = picked;
    ApplyPpmText();
  } else {
    mdaText_ = picked;
    ApplyMdaText();
  }
}

MzBarModel::Edit MzBarModel::ToleranceEditChange(const std::string& typed, int caret) {
  std::string t = TrimText(typed);
  size_t run = 0;
  while (run < t.size() && (IsAsciiDigit(t[run]) || t[run] == '.')) ++run;
  const bool removed = typed.size() > run;
  // One character goes per call: "1a2" becomes "12", and the caret moves from 2 to 1.
  if (run < t.size()) t.erase(run, 1);
  if (!t.empty()) {
    // Leading zeros go, but not the one before a point: "007" becomes "7" and "0.5" stays.
    if (!(t.size() > 1 && t[1] == '.'))
      while (t.size() > 1 && t[0] == '0') t.erase(0, 1);
    boxText_ = t;
  }
  const double v = std::atof(t.c_str());
  // Unfinished input such as "0." stays in the box without touching the tolerance.
  if (v >= 0.1 && v <= 10000) {
    if (tolerance_.ppmMode) {
      ppmText_ = t;
      ApplyPpmText();
    } else {
      mdaText_ = t;
      ApplyMdaText();
    }
    if (removed) --caret;
  }
  // The box keeps what was typed: "12.5" stays although ApplyPpmText has made ppmText_ "13".
  boxText_ = t;
  if (sink_.pushHistory) sink_.pushHistory(t);
  return {t, std::clamp(caret, 0, static_cast<int>(t.size()))};
}

void MzBarModel::SetReferenceMz(double mz) {
  tolerance_.referenceMz = mz;
  if (tolerance_.ppmMode)
    ShowPpmTolerance(tolerance_.ppm, mz, tolerance_.decimals);
  else
    ShowMdaTolerance(tolerance_.absoluteTolerance, tolerance_.decimals);
}

std::vector<std::string> FragmentComboTexts(double mz, int count) {
  std::vector<std::string> texts;
  // The point stops the first loop, so 100.0000 becomes "100" and not "1".
  std::string value = Printf("%.4f", mz);
  while (!value.empty() && value.back() == '0') value.pop_back();
  while (!value.empty() && value.back() == '.') value.pop_back();
  for (int i = 0; i < count; ++i)
    texts.push_back("mz=" + value + " (" + std::to_string(i + 1) + "/" + std::to_string(count) + ")");
  return texts;
}

}  // namespace brenzik
