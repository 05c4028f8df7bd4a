#pragma once
// The interpreter's options and pane fonts as its INI file keeps them: the section
// "Doc Values" (the fragment detection limit, two strings of one character per option, the
// rate limit) and the section "Fonts" (one text per pane font).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace brenzik {

struct InterpreterOptions {
  bool showFragments = false;
  bool showFragmentsWithoutPeak = false;
  bool mzWithoutPeak = true;
  bool showRelativeRate = true;
  int32_t fragmentSortOrder = 0;  // 0 by m/z, 1 by relative rate, 2 by abundance
  bool mzClickSetsLoss = false;
  int32_t ticColouringOff = 0;    // bits 0..4: molecular ion, protonated, ring opening, H-transfer, unspecified
  bool showUnspecifiedCleavage = true;
  bool markIsotopePeaks = false;
  bool showPpmError = false;
  int32_t rateLimit = 40;         // 0..300
  bool errorSound = true;
  bool onTop = false;
  bool statusBar = true;
  bool toolBar = true;
  bool reduceFlicker = false;
  bool printBlackAndWhite = false;
  bool chooseFontBeforePrinting = false;
  bool applyFontToAllViews = false;
};

// What "Doc Values" holds besides the options.
struct DocValues {
  InterpreterOptions options;
  double detectionLimit = 0;  // percent of the highest abundance, 0..99
  std::array<bool, 3> plotFlags{};
  int32_t ionisationMode = 0;  // stored as protonated or none
};

// The option strings, one character per option.
std::string EncodeDisplayOptions(const DocValues& v);
void DecodeDisplayOptions(std::string_view text, DocValues& v);
std::string EncodeSwitches(const DocValues& v);
void DecodeSwitches(std::string_view text, DocValues& v);

// Reads "Doc Values"; a missing file or key leaves the defaults.
DocValues LoadDocValues(const platform::Profile& ini);
// Replaces the section; false when the file could not be written.
bool SaveDocValues(platform::Profile& ini, const DocValues& v);

// A pane font as the INI text describes it: size in tenths of a point and the fields of a
// Windows logical font, which the pane maps to a Qt font.
struct PaneFont {
  int32_t sizeTenths = 0;  // 0: none stored
  int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  uint32_t italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0, clipPrecision = 0, quality = 0,
           pitchAndFamily = 0;
  std::string face;  // at most 31 characters
  bool operator==(const PaneFont&) const = default;
};

// "100 -13 0 0 0 400 0 0 0 0 0 0 0 0 :Arial"; nullopt unless all 14 numbers are there.
std::optional<PaneFont> ParseFontText(std::string_view text);
std::string FormatFontText(const PaneFont& font);

enum class Pane { kMassSpectrum = 0, kFormulaCalculator = 1, kStructure = 2 };
// The three pane fonts; a missing or malformed text gives a font of size 0 (the default).
std::array<PaneFont, 3> LoadPaneFonts(const platform::Profile& ini);
// Replaces the section with the fonts of non-zero size.
bool SavePaneFonts(platform::Profile& ini, const std::array<PaneFont, 3>& fonts);

// BRENZIK.INI beside the program when that folder can be written, else in
// ${XDG_CONFIG_HOME:-$HOME/.config}/brenzik.
std::filesystem::path InterpreterIniPath(const std::filesystem::path& programPath);

}  // namespace brenzik
