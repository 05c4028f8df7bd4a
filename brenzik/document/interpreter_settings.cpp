/*
 * Converts the interpreter's options and pane fonts between their structures and the texts of an
 * INI file. Options are stored by character position, so each encoder and its decoder must agree
 * on the order. The load functions fall back to defaults where a text is absent, and the save
 * functions delete their section before writing it anew. InterpreterIniPath picks the place of the
 * file and neither creates nor opens it.
 */
#include "brenzik/document/interpreter_settings.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace brenzik {
namespace {

constexpr std::string_view kDocValues = "Doc Values";
constexpr std::string_view kDetectLimitKey = "FragmDetectLimit0";
constexpr std::string_view kDisplayOptionsKey = "FragmDisplayOptions";
constexpr std::string_view kSwitchesKey = "SoundTopSBarTBarSRedraw";
constexpr std::string_view kRateLimitKey = "RateLimit";
constexpr std::string_view kFonts = "Fonts";
// The order is that of the Pane values, which index the font array.
constexpr std::array<std::string_view, 3> kFontKeys = {"MassSpecViewFont", "FormCalcViewFont", "StructViewFont"};

char Flag(bool on) { return on ? '1' : '0'; }

}  // namespace

// Each option is known only by its position, 1 to 15, so a new one belongs at the end and needs
// its counterpart in DecodeDisplayOptions. The default values give "001100000000100".
std::string EncodeDisplayOptions(const DocValues& v) {
  const InterpreterOptions& o = v.options;
  std::string s;
  s += Flag(o.showFragments);
  s += Flag(o.showFragmentsWithoutPeak);
  s += Flag(o.mzWithoutPeak);
  s += Flag(o.showRelativeRate);
  // The clamp keeps the sort order to one digit; a second one would shift every later option.
  s += static_cast<char>('0' + std::clamp(o.fragmentSortOrder, 0, 9));
  s += Flag(o.mzClickSetsLoss);
  for (int bit = 0; bit < 5; ++bit) s += Flag((o.ticColouringOff >> bit) & 1);
  // Only zero or non-zero is stored, so a mode of 23 is read back as 1.
  s += Flag(v.ionisationMode != 0);
  s += Flag(o.showUnspecifiedCleavage);
  s += Flag(o.markIsotopePeaks);
  s += Flag(o.showPpmError);
  return s;
}

void DecodeDisplayOptions(std::string_view text, DocValues& v) {
  InterpreterOptions& o = v.options;
  const InterpreterOptions defaults;
  // Positions count from 1. A text that ends early, even an empty one, gives the fallback for the
  // positions it lacks.
  const auto on = [&text](size_t position, bool fallback) {
    return position <= text.size() ? text[position - 1] == '1' : fallback;
  };
  o.showFragments = on(1, defaults.showFragments);
  o.showFragmentsWithoutPeak = on(2, defaults.showFragmentsWithoutPeak);
  o.mzWithoutPeak = on(3, defaults.mzWithoutPeak);
  o.showRelativeRate = on(4, defaults.showRelativeRate);
  o.fragmentSortOrder = text.size() >= 5 ? text[4] - '0' : defaults.fragmentSortOrder;
  // The encoder can write digits up to 9, but only 0 to 2 are accepted here; other characters give
  // the default order.
  if (o.fragmentSortOrder < 0 || o.fragmentSortOrder > 2) o.fragmentSortOrder = defaults.fragmentSortOrder;
  o.mzClickSetsLoss = on(6, defaults.mzClickSetsLoss);
  o.ticColouringOff = 0;
  // Positions 7 to 11 hold bits 0 to 4, lowest bit first. A missing position leaves its bit clear.
  for (int bit = 0; bit < 5; ++bit)
    if (on(7 + static_cast<size_t>(bit), false)) o.ticColouringOff |= 1 << bit;
  v.ionisationMode = on(12, false) ? 1 : 0;
  o.showUnspecifiedCleavage = on(13, defaults.showUnspecifiedCleavage);
  o.markIsotopePeaks = on(14, defaults.markIsotopePeaks);
  o.showPpmError = on(15, defaults.showPpmError);
}

std::string EncodeSwitches(const DocValues& v) {
  const InterpreterOptions& o = v.options;
  std::string s;
  // Positions 1 to 8 are options and 9 to 11 the plot flags; DecodeSwitches reads them by the same
  // numbers. The default values give "10110000000".
  for (bool b : {o.errorSound, o.onTop, o.statusBar, o.toolBar, o.reduceFlicker, o.printBlackAndWhite,
                 o.chooseFontBeforePrinting, o.applyFontToAllViews, v.plotFlags[0], v.plotFlags[1], v.plotFlags[2]})
    s += Flag(b);
  return s;
}

void DecodeSwitches(std::string_view text, DocValues& v) {
  InterpreterOptions& o = v.options;
  const InterpreterOptions d;
  // Written as '1' and '0', read as off only for '0'.
  const auto on = [&text](size_t position, bool fallback) {
    return position <= text.size() ? text[position - 1] != '0' : fallback;
  };
  o.errorSound = on(1, d.errorSound);
  o.onTop = on(2, d.onTop);
  o.statusBar = on(3, d.statusBar);
  o.toolBar = on(4, d.toolBar);
  o.reduceFlicker = on(5, d.reduceFlicker);
  o.printBlackAndWhite = on(6, d.printBlackAndWhite);
  o.chooseFontBeforePrinting = on(7, d.chooseFontBeforePrinting);
  o.applyFontToAllViews = on(8, d.applyFontToAllViews);
  for (size_t i = 0; i < 3; ++i) v.plotFlags[i] = on(9 + i, false);
}

DocValues LoadDocValues(const platform::Profile& ini) {
  DocValues v;
  const std::string limit = ini.GetString(kDocValues, kDetectLimitKey, "");
  // A missing or unreadable number parses as 0. The value passes through float, so it keeps about
  // seven significant digits, and is then held to 0..99.
  v.detectionLimit = std::clamp(static_cast<double>(static_cast<float>(std::strtod(limit.c_str(), nullptr))), 0.0, 99.0);
  DecodeDisplayOptions(ini.GetString(kDocValues, kDisplayOptionsKey, "").substr(0, 255), v);
  DecodeSwitches(ini.GetString(kDocValues, kSwitchesKey, "").substr(0, 255), v);
  const std::string rate = ini.GetString(kDocValues, kRateLimitKey, "");
  // An empty text keeps the default of 40, while a stored 0 or negative number gives 0 and 500
  // gives 300.
  if (!rate.empty()) {
    const int32_t value = platform::ParseProfileInt(rate);
    v.options.rateLimit = value < 1 ? 0 : std::min(value, 300);
  }
  return v;
}

bool SaveDocValues(platform::Profile& ini, const DocValues& v) {
  platform::ProfileBatch batch(ini.path());
  char limit[64];
  std::snprintf(limit, sizeof limit, "%f", v.detectionLimit);
  // Each call stands before "&& ok", so a failure is remembered but the remaining writes and the
  // commit still run. With the operands the other way round the first failure would skip them.
  bool ok = ini.DeleteSection(kDocValues);
  ok = ini.WriteString(kDocValues, kDetectLimitKey, limit) && ok;
  ok = ini.WriteString(kDocValues, kDisplayOptionsKey, EncodeDisplayOptions(v)) && ok;
  ok = ini.WriteString(kDocValues, kSwitchesKey, EncodeSwitches(v)) && ok;
  ok = ini.WriteInt(kDocValues, kRateLimitKey, v.options.rateLimit) && ok;
  return batch.Commit() && ok;
}

std::optional<PaneFont> ParseFontText(std::string_view text) {
  // Without a colon the whole text is taken as numbers and the face stays empty.
  const std::string numbers(text.substr(0, text.find(':')));
  std::istringstream in(numbers);
  PaneFont f;
  long long u[8];
  if (!(in >> f.sizeTenths >> f.height >> f.width >> f.escapement >> f.orientation >> f.weight)) return std::nullopt;
  // Reading into a wide signed type lets values such as -1 or 300 be seen and refused instead of
  // wrapping into the unsigned fields. One bad number rejects the whole text.
  for (long long& x : u)
    if (!(in >> x) || x < 0 || x > 255) return std::nullopt;
  f.italic = static_cast<uint32_t>(u[0]);
  f.underline = static_cast<uint32_t>(u[1]);
  f.strikeOut = static_cast<uint32_t>(u[2]);
  f.charSet = static_cast<uint32_t>(u[3]);
  f.outPrecision = static_cast<uint32_t>(u[4]);
  f.clipPrecision = static_cast<uint32_t>(u[5]);
  f.quality = static_cast<uint32_t>(u[6]);
  f.pitchAndFamily = static_cast<uint32_t>(u[7]);
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) f.face = std::string(text.substr(colon + 1, 31));
  return f;
}

std::string FormatFontText(const PaneFont& f) {
  char text[160];
  std::snprintf(text, sizeof text, "%d %d %d %d %d %d %u %u %u %u %u %u %u %u :", f.sizeTenths, f.height, f.width,
                f.escapement, f.orientation, f.weight, f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision,
                f.clipPrecision, f.quality, f.pitchAndFamily);
  // The colon closes the numbers. ParseFontText splits at the first one, so a face name may itself
  // contain colons. Both sides cut the face to 31 bytes.
  return text + f.face.substr(0, 31);
}

std::array<PaneFont, 3> LoadPaneFonts(const platform::Profile& ini) {
  std::array<PaneFont, 3> fonts{};
  for (size_t i = 0; i < fonts.size(); ++i) {
    const std::string text = ini.GetString(kFonts, kFontKeys[i], "").substr(0, 511);
    // A text that can't be parsed leaves the size at 0, and SavePaneFonts then writes no key for
    // that pane.
    if (auto font = ParseFontText(text)) fonts[i] = *font;
  }
  return fonts;
}

bool SavePaneFonts(platform::Profile& ini, const std::array<PaneFont, 3>& fonts) {
  platform::ProfileBatch batch(ini.path());
  bool ok = ini.DeleteSection(kFonts);
  for (size_t i = 0; i < fonts.size(); ++i)
    if (fonts[i].sizeTenths != 0) ok = ini.WriteString(kFonts, kFontKeys[i], FormatFontText(fonts[i])) && ok;
  return batch.Commit() && ok;
}

std::filesystem::path InterpreterIniPath(const std::filesystem::path& programPath) {
  const std::filesystem::path folder = programPath.parent_path();
  // A program path without a folder part, such as a bare file name, goes straight to the
  // configuration folder.
  if (!folder.empty() && access(folder.c_str(), W_OK) == 0) return folder / "BRENZIK.INI";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_CONFIG_HOME counts as unset. Without HOME either, the path starts at the current
  // folder.
  const std::filesystem::path base = config != nullptr && *config != '\0' ? std::filesystem::path(config)
                                     : home != nullptr                   ? std::filesystem::path(home) / ".config"
                                                                         : std::filesystem::path(".");
  return base / "brenzik" / "BRENZIK.INI";
}

}  // namespace brenzik
