#pragma once
// The font, colours and display options of one pane (a view property set), kept in a profile
// section of its own. Seven kinds of pane add their own options to the shared font and colours.
//
// The font is a logical font description in the system's form: a height in pixels (negative:
// the character height), packed byte fields and a face name of at most 31 UTF-16 units. The
// profile stores the height in points, so loading and saving need the screen's resolution,
// which `ViewScreen()` holds (the desktop side fills it at start; tests set it).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace tolvan {

// A colour as red + 256 x green + 65536 x blue.
using ColorRef = uint32_t;
constexpr ColorRef Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
inline constexpr ColorRef kWhiteColor = Rgb(255, 255, 255);

struct LogFont {
  static constexpr size_t kFaceCapacity = 32;  // 31 units and the terminator

  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::array<char16_t, kFaceCapacity> faceName{};  // zero-terminated, zero-padded

  std::string FaceNameUtf8() const;
  // Keeps at most 31 units of `utf8`.
  void SetFaceName(std::string_view utf8);
  bool operator==(const LogFont&) const = default;
};

// What the property sets need of the screen: its vertical resolution, the system's window and
// window-text colours (the defaults of many colour elements) and the dialog font.
struct ViewScreenInfo {
  int32_t pixelsPerInchY = 96;
  ColorRef windowColor = kWhiteColor;
  ColorRef windowTextColor = 0;
  LogFont dialogFont;
};
ViewScreenInfo& ViewScreen();

// Fills `font` from the system's dialog font (the height as minus its ascent).
void DefaultViewFont(LogFont& font);

struct ColorEntry {
  int32_t id;  // the string that names the element in the options sheet's colour list
  ColorRef color;
  bool operator==(const ColorEntry&) const = default;
};
using ColorList = std::vector<ColorEntry>;

// The colour of the first element `id`; white when there is none.
ColorRef LookupColor(const ColorList& colors, int32_t id);

// Colour element ids shared by several sets.
inline constexpr int32_t kBackgroundColorId = 689;

class CAnyViewProp {
 public:
  virtual ~CAnyViewProp() = default;
  virtual void Load(const platform::Profile& profile, std::string_view section);
  virtual bool Save(platform::Profile& profile, std::string_view section) const;
  // Replaces the colour list by the set's default list; font and options stay.
  virtual void ResetColors() = 0;

  LogFont font;
  ColorList colors;

 protected:
  CAnyViewProp() = default;
  CAnyViewProp(const CAnyViewProp&) = default;
  CAnyViewProp& operator=(const CAnyViewProp&) = default;
};

// Equal fonts and equal colour values position by position (ids are not compared).
bool SameFontAndColors(const CAnyViewProp& a, const CAnyViewProp& b);

class CHitsViewProp : public CAnyViewProp {
 public:
  CHitsViewProp();
  void Load(const platform::Profile& profile, std::string_view section) override;
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void ResetColors() override;
  // Font, colours, short names, structure only and size, and the selected columns.
  bool operator==(const CHitsViewProp& other) const;

  bool structureOnly = false;
  int32_t structureSize = 50;
  bool clearHistory = false;
  std::vector<int32_t> selectedColumns;  // 0..26 at first
  bool shortLibraryNames = true;
};

// The names pane: keeps its structure size under "Structure Only" and uses the hit list's colours.
class CIncrViewProp : public CAnyViewProp {
 public:
  CIncrViewProp();
  void Load(const platform::Profile& profile, std::string_view section) override;
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void ResetColors() override;

  bool autoDisplay = true;
  int32_t structureSize = 50;
};

class CSpectPlotViewProp : public CAnyViewProp {
 public:
  CSpectPlotViewProp();
  void Load(const platform::Profile& profile, std::string_view section) override;
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void ResetColors() override;
  bool operator==(const CSpectPlotViewProp& other) const;

  bool limitsOn = false;
  bool wrapLegend = false;
  bool showMw = false;
  bool showCas = false;
  bool showFormula = false;
  int32_t threshold = 0;
  bool showStructure = true;
  int32_t peakWidth = 1;
  bool massLabels = true;
  bool peptideLabels = false;
  bool lossLabels = false;
};

class CSpectTextViewProp : public CAnyViewProp {
 public:
  CSpectTextViewProp();
  void Load(const platform::Profile& profile, std::string_view section) override;
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void ResetColors() override;
  bool operator==(const CSpectTextViewProp& other) const;

  bool tenLargestPeaks = true;
  bool compoundInfo = true;
  bool massIntensityList = false;
  bool synonyms = true;
  int32_t rows = 0;  // 0 rows, 1 columns
  int32_t noiseLevel = 0;
  bool wrapSynonyms = false;
  bool retentionIndices = true;
  int32_t retentionIndexChoice = 1;  // 0 all, 1 only the first ones
  int32_t retentionIndexCount = 2;
};

class CCompareListProp : public CAnyViewProp {
 public:
  CCompareListProp();
  void Load(const platform::Profile& profile, std::string_view section) override;
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void ResetColors() override;
  bool operator==(const CCompareListProp& other) const;

  bool names = true;
  bool noStructure = false;
  bool limitsOn = false;
  int32_t threshold = 0;
  int32_t spectraPerPage = 3;
  bool overwrite = true;
  bool insertBestHits = true;
  int32_t hitsToInsert = 3;
  bool wrapLegend = false;
  bool showMw = false;
  bool showCas = false;
  bool showFormula = false;
  int32_t peakWidth = 1;
  bool massLabels = true;
  bool peptideLabels = false;
  bool lossLabels = false;
};

class CCompareResultViewProp : public CAnyViewProp {
 public:
  CCompareResultViewProp();
  void Load(const platform::Profile& profile, std::string_view section) override;
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void ResetColors() override;
  bool operator==(const CCompareResultViewProp& other) const;

  bool show = true;
  bool showStructure = false;
  bool limitOn = false;
  int32_t threshold = 0;
  bool massLabels = true;
  bool peptideLabels = false;
  bool lossLabels = false;
  bool independentZoom = false;
  int32_t peakWidth = 1;
};

class CHistogramViewProp : public CAnyViewProp {
 public:
  CHistogramViewProp();
  void Load(const platform::Profile& profile, std::string_view section) override;
  bool Save(platform::Profile& profile, std::string_view section) const override;
  void ResetColors() override;
  bool operator==(const CHistogramViewProp& other) const;

  int32_t barWidth = 25;
  bool logarithmicY = true;
  bool automaticX = true;
  int32_t xMin = 0;
  int32_t xMax = 1000;
  bool showLibraries = true;
};

}  // namespace tolvan
