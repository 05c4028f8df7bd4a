/*
 * Loads, saves, compares and resets the font, colours and options of the seven kinds of pane, each
 * in a profile section named by the caller. A derived Load or Save first runs the CAnyViewProp
 * version for font and colours, then passes its constexpr field table to LoadFields or SaveFields.
 * A constructor fills the default colours, and Load writes over that list by position, so a set
 * must have its list before it is loaded. Default colours, the default font and the conversion
 * between points and pixels all depend on the shared ViewScreen(), which therefore has to be
 * filled before sets are built or loaded.
 */
#include "tolvan/views/view_properties.h"

#include <cstdlib>

#include "platform/utf16.h"
#include "tolvan/base/profile_values.h"
#include "tolvan/base/record_fields.h"

namespace tolvan {

namespace {

using namespace record_fields;

constexpr ColorRef kRed = Rgb(255, 0, 0);
constexpr ColorRef kBlue = Rgb(0, 0, 255);
constexpr ColorRef kGreen = Rgb(0, 128, 0);
constexpr ColorRef kTeal = Rgb(0, 128, 128);
constexpr ColorRef kMagenta = Rgb(255, 0, 255);
constexpr ColorRef kGrey = Rgb(128, 128, 128);
// The upper limit for a stored colour, 16777215; ReadColorText ignores numbers above it.
constexpr ColorRef kLargestColor = Rgb(255, 255, 255);

// The two colours that follow the system's at the moment the defaults are set.
constexpr ColorRef kWindowText = 0xFF000001;
// Both markers have 0xFF in the top byte, which puts them above kLargestColor, so they cannot be
// mistaken for a colour that Rgb makes from three byte values. MakeColors replaces them, and they
// do not reach a finished list.
constexpr ColorRef kWindow = 0xFF000002;

// Builds a default list and swaps the two markers for the screen's present colours. The result
// holds plain colours, so a later change in ViewScreen() shows up only when a list is made again,
// as ResetColors does.
ColorList MakeColors(std::initializer_list<ColorEntry> entries) {
  ColorList list(entries);
  for (ColorEntry& e : list) {
    if (e.color == kWindowText) e.color = ViewScreen().windowTextColor;
    if (e.color == kWindow) e.color = ViewScreen().windowColor;
  }
  return list;
}

// The order of the entries is part of the stored format, because the profile text carries colours
// without ids. Inserting or moving an entry would give saved colours to the wrong elements. The
// hit list and the names pane share this list.
ColorList HitsColors() {
  return MakeColors({{679, kWindowText}, {680, kRed}, {681, kBlue}, {689, kWindow}, {690, kWindow}, {691, kWindowText}});
}

// Windows' MulDiv: a x b / c rounded half away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  // A zero divisor returns -1 instead of dividing. In Save the divisor is the screen resolution.
  if (c == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  // Adding half the divisor to the magnitude before the truncating division does the rounding. For
  // 10 x 96 / 72 the product is 960, half is 36, and 996 / 72 gives 13.
  const int64_t half = (c < 0 ? -c : c) / 2;
  // The sign is set aside and put back at the end, so negative heights round like positive ones:
  // -13 x 72 / 96 has magnitude (936 + 48) / 96 = 10 and returns -10.
  const bool negative = (product < 0) != (c < 0);
  const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Puts b0 in the lowest byte and b3 in the highest, the order in which ByteOf takes them out.
// Bytes 1, 0, 0, 2 give 1 + 2 x 16777216 = 33554433. Changing the order on one side only would
// scramble stored fonts.
uint32_t PackBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t{b0} | (uint32_t{b1} << 8) | (uint32_t{b2} << 16) | (uint32_t{b3} << 24);
}
uint8_t ByteOf(uint32_t packed, int index) { return static_cast<uint8_t>(packed >> (8 * index)); }

// Reads decimal numbers one after another into the colours in order. A number that is no
// colour (hand-edited or damaged) leaves its element at the colour it had.
void ReadColorText(std::string_view text, ColorList& colors) {
  // strtol needs a terminating zero, which a string_view does not promise, so the text is copied
  // first.
  std::string buffer(text);
  const char* at = buffer.c_str();
  for (ColorEntry& entry : colors) {
    char* end = nullptr;
    const long value = std::strtol(at, &end, 10);
    // No further number was found, either at the end of the text or at something that is not a
    // number. This colour and those after it keep their values, so a short text is valid.
    if (end == at) return;
    at = end;
    // A number too large for long is clamped by strtol to the largest or smallest long, and the
    // range test rejects both. Reading goes on with the next number, so the following colours stay
    // in step.
    if (value >= 0 && value <= static_cast<long>(kLargestColor)) entry.color = static_cast<ColorRef>(value);
  }
}

// Writes the values in list order, separated by single spaces, without ids: red followed by blue
// becomes "255 16711680". ReadColorText depends on the same order.
std::string FormatColorText(const ColorList& colors) {
  std::string text;
  for (const ColorEntry& entry : colors) {
    if (!text.empty()) text += ' ';
    text += std::to_string(static_cast<int32_t>(entry.color));
  }
  return text;
}

}  // namespace

std::string LogFont::FaceNameUtf8() const {
  // Building the view from a pointer makes it end at the first zero unit. This relies on faceName
  // keeping its terminator, which SetFaceName leaves in place.
  std::u16string_view units(faceName.data());
  return platform::Utf16ToUtf8(units);
}

void LogFont::SetFaceName(std::string_view utf8) {
  // Clearing the whole array matters for more than the terminator: LogFont's equality compares all
  // 32 units, so remains of a longer old name would make equal fonts differ.
  faceName.fill(0);
  const std::u16string units = platform::Utf8ToUtf16(utf8);
  // The last unit is held back for the terminating zero, which leaves at most 31 units of the
  // name.
  size_t n = std::min(units.size(), kFaceCapacity - 1);
  // Never keep half of a surrogate pair.
  if (n > 0 && n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
  std::copy_n(units.begin(), n, faceName.begin());
}

// The one shared record, made with fallback values on the first call. It is returned by reference,
// so a caller's changes are seen by later loads, saves and default lists.
ViewScreenInfo& ViewScreen() {
  static ViewScreenInfo info = [] {
    ViewScreenInfo made;
    // Twelve pixels of character height, which is 9 points at the default 96 pixels per inch.
    made.dialogFont.height = -12;
    made.dialogFont.weight = 400;
    made.dialogFont.SetFaceName("Sans Serif");
    return made;
  }();
  return info;
}

void DefaultViewFont(LogFont& font) { font = ViewScreen().dialogFont; }

ColorRef LookupColor(const ColorList& colors, int32_t id) {
  for (const ColorEntry& e : colors) {
    if (e.id == id) return e.color;
  }
  return kWhiteColor;
}

bool SameFontAndColors(const CAnyViewProp& a, const CAnyViewProp& b) {
  // The sizes are compared first because the loop uses one index for both lists.
  if (!(a.font == b.font) || a.colors.size() != b.colors.size()) return false;
  for (size_t i = 0; i < a.colors.size(); ++i) {
    if (a.colors[i].color != b.colors[i].color) return false;
  }
  return true;
}

// The stored face name decides about the whole font. When it is missing or empty, the dialog font
// is taken and the other font keys are not read. Otherwise each font field comes from its key or
// from the fallback given here.
void CAnyViewProp::Load(const platform::Profile& p, std::string_view s) {
  const std::string face = p.GetString(s, "Font Name", "");
  if (face.empty()) {
    DefaultViewFont(font);
  } else {
    font.SetFaceName(face);
    // The sign passes through the conversion, so a stored -9 at 96 pixels per inch becomes -12,
    // still a character height.
    font.height = MulDiv(p.GetInt(s, "Font Pts", 9), ViewScreen().pixelsPerInchY, 72);
    font.width = p.GetInt(s, "Font Width", 0);
    font.escapement = p.GetInt(s, "Font Esc", 0);
    font.orientation = p.GetInt(s, "Font Orientation", 0);
    font.weight = p.GetInt(s, "Font Weight", 400);
    // These four bytes travel as one signed integer. The cast to unsigned brings back the bit
    // pattern even when a charSet of 128 or more made the stored number negative.
    const auto iusc = static_cast<uint32_t>(p.GetInt(s, "Font IUSC", 0));
    font.italic = ByteOf(iusc, 0);
    font.underline = ByteOf(iusc, 1);
    font.strikeOut = ByteOf(iusc, 2);
    font.charSet = ByteOf(iusc, 3);
    const auto pcqp = static_cast<uint32_t>(p.GetInt(s, "Font PCQP", 0));
    font.outPrecision = ByteOf(pcqp, 0);
    font.clipPrecision = ByteOf(pcqp, 1);
    font.quality = ByteOf(pcqp, 2);
    font.pitchAndFamily = ByteOf(pcqp, 3);
  }
  const std::string colorText = p.GetString(s, "Color", "");
  // Without stored text the colours already in the list stay, which for a newly built set are its
  // defaults.
  if (!colorText.empty()) ReadColorText(colorText, colors);
}

// Writes the font and colours and returns false if any write failed. Each write stands to the left
// of "&& ok", so it is still attempted after an earlier failure; swapping the operands would skip
// the remaining keys.
bool CAnyViewProp::Save(platform::Profile& p, std::string_view s) const {
  // The height is rounded to whole points: at 96 pixels per inch -13 is stored as -10, which loads
  // as -13 again.
  const int32_t points = MulDiv(font.height, 72, ViewScreen().pixelsPerInchY);
  const std::string face = font.FaceNameUtf8();
  bool ok = p.WriteString(s, "Font Name", face);
  // An empty face name is written above and is enough to make the next Load choose the dialog
  // font, so the other font keys are left as they are.
  if (!face.empty()) {
    ok = p.WriteInt(s, "Font Pts", points) && ok;
    ok = p.WriteInt(s, "Font Width", font.width) && ok;
    ok = p.WriteInt(s, "Font Esc", font.escapement) && ok;
    ok = p.WriteInt(s, "Font Orientation", font.orientation) && ok;
    ok = p.WriteInt(s, "Font Weight", font.weight) && ok;
    const uint32_t iusc = PackBytes(font.italic, font.underline, font.strikeOut, font.charSet);
    const uint32_t pcqp = PackBytes(font.outPrecision, font.clipPrecision, font.quality, font.pitchAndFamily);
    ok = p.WriteInt(s, "Font IUSC", static_cast<int32_t>(iusc)) && ok;
    ok = p.WriteInt(s, "Font PCQP", static_cast<int32_t>(pcqp)) && ok;
  }
  // Colours taken from the system are stored as ordinary numbers, so once saved they no longer
  // follow the system's colours until ResetColors is called.
  return p.WriteString(s, "Color", FormatColorText(colors)) && ok;
}

// --- the hit list

namespace {
// Ties each option to its profile key and default, and serves both loading and saving, so the two
// cannot disagree on a key. The defaults repeat the member initialisers in the class; change both
// together. Renaming a key cuts the option off from values already saved.
constexpr auto kHitsFields = [] {
  using H = CHitsViewProp;
  return Fields<H>(
      FlagField(&H::structureOnly, "Structure Only", false),
      IntField(&H::structureSize, "Structure Size", 50).Range(10, 100, 50),
      FlagField(&H::clearHistory, "Clear History", false),
      FlagField(&H::shortLibraryNames, "Short Lib", true));
}();
static_assert(IsWellFormed(kHitsFields));
// The size of the buffer handed to ReadProfileIntList, one more than the 27 default columns.
constexpr int kSelectedColumnCapacity = 28;
}  // namespace

// Starts with columns 0 to 26 selected, in that order; Load keeps them when no selection is
// stored.
CHitsViewProp::CHitsViewProp() {
  colors = HitsColors();
  for (int32_t i = 0; i < 27; ++i) selectedColumns.push_back(i);
}

void CHitsViewProp::Load(const platform::Profile& p, std::string_view s) {
  CAnyViewProp::Load(p, s);
  LoadFields(kHitsFields, *this, p, s);
  // A missing or empty entry leaves the present selection alone instead of clearing it.
  if (p.GetString(s, "Selected Column", "").empty()) return;
  std::vector<int32_t> read(kSelectedColumnCapacity);
  const int count = ReadProfileIntList(p, s, "Selected Column", read);
  // Drops the unused end of the buffer; otherwise its zeros would count as selections of column 0.
  read.resize(static_cast<size_t>(count));
  selectedColumns = std::move(read);
}

bool CHitsViewProp::Save(platform::Profile& p, std::string_view s) const {
  bool ok = CAnyViewProp::Save(p, s);
  ok = SaveFields(kHitsFields, *this, p, s) && ok;
  return WriteProfileIntList(p, s, "Selected Column", selectedColumns) && ok;
}

void CHitsViewProp::ResetColors() { colors = HitsColors(); }

// The column selections compare element by element (the lists only decide whether the
// columns are rebuilt, and a rebuild on any difference is what the user expects).
bool CHitsViewProp::operator==(const CHitsViewProp& o) const {
  // clearHistory takes no part, so two sets that differ only in it are equal.
  return SameFontAndColors(*this, o) && shortLibraryNames == o.shortLibraryNames && structureOnly == o.structureOnly &&
         structureSize == o.structureSize && selectedColumns == o.selectedColumns;
}

// --- the names pane

namespace {
// The key "Structure Only" holds a size here but a flag in kHitsFields, so this set and a hit
// list's set need different profile sections.
constexpr auto kIncrFields = [] {
  using I = CIncrViewProp;
  return Fields<I>(FlagField(&I::autoDisplay, "Auto Display", true),
                   IntField(&I::structureSize, "Structure Only", 50).Range(10, 100, 50));
}();
static_assert(IsWellFormed(kIncrFields));
}  // namespace

CIncrViewProp::CIncrViewProp() { colors = HitsColors(); }
void CIncrViewProp::Load(const platform::Profile& p, std::string_view s) {
  CAnyViewProp::Load(p, s);
  LoadFields(kIncrFields, *this, p, s);
}
bool CIncrViewProp::Save(platform::Profile& p, std::string_view s) const {
  const bool ok = CAnyViewProp::Save(p, s);
  // SaveFields is called before ok is looked at, so the options are written even if saving the
  // font or colours failed. The other sets use the same order.
  return SaveFields(kIncrFields, *this, p, s) && ok;
}
void CIncrViewProp::ResetColors() { colors = HitsColors(); }

// --- spectrum plots

namespace {
ColorList PlotColors() {
  return MakeColors({{673, kWindowText}, {674, kRed}, {675, kBlue}, {677, kWindowText}, {678, kRed}, {689, kWindow}});
}
// An option added to this table also needs its member in the class and a term in operator==, which
// compares all the options listed here.
constexpr auto kPlotFields = [] {
  using P = CSpectPlotViewProp;
  return Fields<P>(
      FlagField(&P::limitsOn, "Limits ON", false), FlagField(&P::wrapLegend, "Wrap", false),
      FlagField(&P::showMw, "MW", false), FlagField(&P::showCas, "CAS", false),
      FlagField(&P::showFormula, "Formula", false),
      IntField(&P::threshold, "Threshold", 0).Range(0, 100, 0), FlagField(&P::showStructure, "Structure", true),
      IntField(&P::peakWidth, "Width", 1).Range(1, 5, 1), FlagField(&P::massLabels, "Mass Label", true),
      FlagField(&P::peptideLabels, "Pep Label", false), FlagField(&P::lossLabels, "Loss Label", false));
}();
static_assert(IsWellFormed(kPlotFields));
}  // namespace

CSpectPlotViewProp::CSpectPlotViewProp() { colors = PlotColors(); }
void CSpectPlotViewProp::Load(const platform::Profile& p, std::string_view s) {
  CAnyViewProp::Load(p, s);
  LoadFields(kPlotFields, *this, p, s);
}
bool CSpectPlotViewProp::Save(platform::Profile& p, std::string_view s) const {
  const bool ok = CAnyViewProp::Save(p, s);
  return SaveFields(kPlotFields, *this, p, s) && ok;
}
void CSpectPlotViewProp::ResetColors() { colors = PlotColors(); }
bool CSpectPlotViewProp::operator==(const CSpectPlotViewProp& o) const {
  return SameFontAndColors(*this, o) && limitsOn == o.limitsOn && wrapLegend == o.wrapLegend && showMw == o.showMw &&
         showCas == o.showCas && showFormula == o.showFormula && threshold == o.threshold &&
         showStructure == o.showStructure && peakWidth == o.peakWidth && massLabels == o.massLabels &&
         peptideLabels == o.peptideLabels && lossLabels == o.lossLabels;
}

// --- spectrum texts

namespace {
// These five positions fix the order of this set's stored colours; the background comes last.
ColorList TextColors() { return MakeColors({{683, kBlue}, {684, kWindowText}, {685, kRed}, {686, kTeal}, {689, kWindow}}); }
constexpr auto kTextFields = [] {
  using T = CSpectTextViewProp;
  return Fields<T>(
      FlagField(&T::tenLargestPeaks, "Ten Peaks", true), FlagField(&T::compoundInfo, "Compound", true),
      FlagField(&T::massIntensityList, "Intensity", false), FlagField(&T::synonyms, "Synonyms", true),
      IntField(&T::rows, "Rows", 0).Range(0, 1, 0), IntField(&T::noiseLevel, "Noise", 0).Range(0, 100, 0),
      FlagField(&T::wrapSynonyms, "Wrap Synonyms", false), FlagField(&T::retentionIndices, "RI", true),
      IntField(&T::retentionIndexChoice, "RI All", 1), IntField(&T::retentionIndexCount, "RI Num", 2));
}();
static_assert(IsWellFormed(kTextFields));
}  // namespace

CSpectTextViewProp::CSpectTextViewProp() { colors = TextColors(); }
void CSpectTextViewProp::Load(const platform::Profile& p, std::string_view s) {
  CAnyViewProp::Load(p, s);
  LoadFields(kTextFields, *this, p, s);
}
bool CSpectTextViewProp::Save(platform::Profile& p, std::string_view s) const {
  const bool ok = CAnyViewProp::Save(p, s);
  return SaveFields(kTextFields, *this, p, s) && ok;
}
void CSpectTextViewProp::ResetColors() { colors = TextColors(); }
// Covers all ten options of kTextFields besides font and colours; a new option left out here would
// go unnoticed as a difference.
bool CSpectTextViewProp::operator==(const CSpectTextViewProp& o) const {
  return SameFontAndColors(*this, o) && tenLargestPeaks == o.tenLargestPeaks && compoundInfo == o.compoundInfo &&
         massIntensityList == o.massIntensityList && synonyms == o.synonyms && rows == o.rows &&
         noiseLevel == o.noiseLevel && wrapSynonyms == o.wrapSynonyms && retentionIndices == o.retentionIndices &&
         retentionIndexChoice == o.retentionIndexChoice && retentionIndexCount == o.retentionIndexCount;
}

// --- the compare list

namespace {
// Has the ids of the plot list plus 672, but in another order: the background is fifth here and
// last in PlotColors. Stored colour text therefore cannot be exchanged between the two sets.
ColorList CompareListColors() {
  return MakeColors(
      {{672, kGreen}, {673, kWindowText}, {674, kRed}, {675, kBlue}, {689, kWindow}, {677, kWindowText}, {678, kRed}});
}
// Many keys, such as "Threshold" and "Width", are the same as in kPlotFields, so the two sets
// would overwrite each other's options in a shared section.
constexpr auto kCompareListFields = [] {
  using L = CCompareListProp;
  return Fields<L>(
      FlagField(&L::names, "Names", true), FlagField(&L::noStructure, "No Structure", false),
      FlagField(&L::limitsOn, "Limits ON", false), IntField(&L::threshold, "Threshold", 0).Range(0, 100, 0),
      IntField(&L::spectraPerPage, "Spectra on Page", 3).Range(0, 10, 3), FlagField(&L::overwrite, "Overwrite", true),
      FlagField(&L::insertBestHits, "Insert", true), IntField(&L::hitsToInsert, "Hits", 3).Range(0, 100, 3),
      FlagField(&L::wrapLegend, "Wrap", false), FlagField(&L::showMw, "MW", false),
      FlagField(&L::showCas, "CAS", false),
      FlagField(&L::showFormula, "Formula", false), IntField(&L::peakWidth, "Width", 1).Range(1, 5, 1),
      FlagField(&L::massLabels, "Mass Label", true), FlagField(&L::peptideLabels, "Pep Label", false),
      FlagField(&L::lossLabels, "Loss Label", false));
}();
static_assert(IsWellFormed(kCompareListFields));
}  // namespace

CCompareListProp::CCompareListProp() { colors = CompareListColors(); }
void CCompareListProp::Load(const platform::Profile& p, std::string_view s) {
  CAnyViewProp::Load(p, s);
  LoadFields(kCompareListFields, *this, p, s);
}
bool CCompareListProp::Save(platform::Profile& p, std::string_view s) const {
  const bool ok = CAnyViewProp::Save(p, s);
  return SaveFields(kCompareListFields, *this, p, s) && ok;
}
void CCompareListProp::ResetColors() { colors = CompareListColors(); }
// Compares all sixteen options of kCompareListFields, including those for inserting hits.
bool CCompareListProp::operator==(const CCompareListProp& o) const {
  return SameFontAndColors(*this, o) && names == o.names && noStructure == o.noStructure && limitsOn == o.limitsOn &&
         threshold == o.threshold && spectraPerPage == o.spectraPerPage && overwrite == o.overwrite &&
         insertBestHits == o.insertBestHits && hitsToInsert == o.hitsToInsert && wrapLegend == o.wrapLegend &&
         showMw == o.showMw && showCas == o.showCas && showFormula == o.showFormula && peakWidth == o.peakWidth &&
         massLabels == o.massLabels && peptideLabels == o.peptideLabels && lossLabels == o.lossLabels;
}

// --- the compare displays

namespace {
// A stored text with only five numbers sets the entries up to the background and leaves 754
// magenta and 755 grey in a newly built set.
ColorList CompareResultColors() {
  return MakeColors(
      {{668, kWindowText}, {669, kRed}, {670, kBlue}, {671, kGreen}, {689, kWindow}, {754, kMagenta}, {755, kGrey}});
}
// The key here is "Limit ON", while the plot and compare list tables use "Limits ON". The spelling
// is part of the stored format.
constexpr auto kCompareResultFields = [] {
  using C = CCompareResultViewProp;
  return Fields<C>(
      FlagField(&C::limitOn, "Limit ON", false), IntField(&C::threshold, "Threshold", 0).Range(0, 100, 0),
      FlagField(&C::show, "Show", true), FlagField(&C::showStructure, "Show Structure", false),
      FlagField(&C::independentZoom, "Independent Zoom", false), IntField(&C::peakWidth, "Width", 1).Range(1, 5, 1),
      FlagField(&C::massLabels, "Mass Label", true), FlagField(&C::peptideLabels, "Pep Label", false),
      FlagField(&C::lossLabels, "Loss Label", false));
}();
static_assert(IsWellFormed(kCompareResultFields));
}  // namespace

CCompareResultViewProp::CCompareResultViewProp() { colors = CompareResultColors(); }
void CCompareResultViewProp::Load(const platform::Profile& p, std::string_view s) {
  CAnyViewProp::Load(p, s);
  LoadFields(kCompareResultFields, *this, p, s);
}
bool CCompareResultViewProp::Save(platform::Profile& p, std::string_view s) const {
  const bool ok = CAnyViewProp::Save(p, s);
  return SaveFields(kCompareResultFields, *this, p, s) && ok;
}
void CCompareResultViewProp::ResetColors() { colors = CompareResultColors(); }
// Compares all nine options of kCompareResultFields, though in a different order from the table.
bool CCompareResultViewProp::operator==(const CCompareResultViewProp& o) const {
  return SameFontAndColors(*this, o) && show == o.show && showStructure == o.showStructure && limitOn == o.limitOn &&
         threshold == o.threshold && massLabels == o.massLabels && peptideLabels == o.peptideLabels &&
         lossLabels == o.lossLabels && independentZoom == o.independentZoom && peakWidth == o.peakWidth;
}

// --- the score histogram

namespace {
ColorList HistogramColors() { return MakeColors({{668, kWindowText}, {687, kBlue}, {688, kRed}, {689, kWindow}}); }
// Some keys do not resemble their members: "Discret" stores barWidth and "Axis" stores
// logarithmicY. Search by key as well as by member name before changing either.
constexpr auto kHistogramFields = [] {
  using G = CHistogramViewProp;
  return Fields<G>(
      IntField(&G::barWidth, "Discret", 25).Range(0, 500, 25), FlagField(&G::logarithmicY, "Axis", true),
      FlagField(&G::automaticX, "Automatic", true), IntField(&G::xMin, "Min", 0).Range(0, 1000, 0),
      IntField(&G::xMax, "Max", 1000).Range(0, 1000, 1000), FlagField(&G::showLibraries, "Libraries", true));
}();
static_assert(IsWellFormed(kHistogramFields));
}  // namespace

CHistogramViewProp::CHistogramViewProp() { colors = HistogramColors(); }
void CHistogramViewProp::Load(const platform::Profile& p, std::string_view s) {
  CAnyViewProp::Load(p, s);
  LoadFields(kHistogramFields, *this, p, s);
}
bool CHistogramViewProp::Save(platform::Profile& p, std::string_view s) const {
  const bool ok = CAnyViewProp::Save(p, s);
  return SaveFields(kHistogramFields, *this, p, s) && ok;
}
void CHistogramViewProp::ResetColors() { colors = HistogramColors(); }
// Compares all six options, so xMin and xMax count as a difference even while automaticX is on.
bool CHistogramViewProp::operator==(const CHistogramViewProp& o) const {
  return SameFontAndColors(*this, o) && barWidth == o.barWidth && logarithmicY == o.logarithmicY &&
         automaticX == o.automaticX && xMin == o.xMin && xMax == o.xMax && showLibraries == o.showLibraries;
}

}  // namespace tolvan
