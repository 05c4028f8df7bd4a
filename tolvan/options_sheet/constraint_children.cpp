/*
 * Checks and converts what the user enters for peaks, element counts, element lists and groups of
 * type bits, and moves the results to and from SearchConstraints. The peak editor's bounds depend
 * on its state: the mode, whether the list is empty and whether the first peak is being edited
 * together select which columns of the type table apply. Check, Prompt and Accept share those
 * bounds, so a prompt shows the same limits that Accept enforces. The Store functions cut their
 * input to the item limit and report whether anything was lost.
 */
#include "tolvan/options_sheet/constraint_children.h"

#include <algorithm>
#include <cctype>

#include "common/chem/element_symbols.h"
#include "tolvan/base/printf_format.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

// The order is fixed: OfferedTypes returns indices into this table, and an unknown letter falls
// back to index 0. For Normal, a first relative peak starts from 1 to 100, while later ones run
// from 0 to 1000.
constexpr ConstraintPeakType kPeakTypes[] = {
    {u'N', "Normal", 1, 2000, 0, 100, 1, 1000},
    {u'L', "Loss", 0, 2000, 0, 100, 1, 1000},
    {u'R', "Rank", 1, 2000, 1, 16, 1, 16},
    {u'M', "Maxmass", 1, 2000, 0, 100, 1, 100},
};

constexpr unsigned kPromptMass = 521;          // "Enter mass between %d and %d"
constexpr unsigned kPromptOfBasePeak = 522;    // "Enter between %d%% and %d%% of base peak"
constexpr unsigned kPromptOfFirstPeak = 523;   // "Enter %d%% to %d%% of first peak"
constexpr unsigned kPromptRankFrom = 524;      // "Enter Rank (%d=largest) to %d"
constexpr unsigned kPromptRankTo = 525;        // "Enter Rank from %d to %d"

constexpr size_t kMostItems = static_cast<size_t>(kMaxConstraintItems);

int ClampedType(int type) { return std::clamp(type, 0, static_cast<int>(std::size(kPeakTypes)) - 1); }

// Text that did not parse arrives as an empty optional and fails like a number out of range.
bool Within(std::optional<int32_t> v, int32_t lo, int32_t hi) { return v && *v >= lo && *v <= hi; }

std::string Prompt(unsigned id, int32_t lo, int32_t hi) { return FormatPrintfArgs(AppString(id), lo, hi).text; }

bool IsSeparator(char ch) { return ch == ' ' || ch == ',' || ch == ';' || ch == '.'; }

}  // namespace

std::span<const ConstraintPeakType> ConstraintPeakTypes() { return kPeakTypes; }

int ConstraintPeakTypeIndex(char16_t letter) {
  for (size_t i = 0; i < std::size(kPeakTypes); ++i) {
    if (kPeakTypes[i].letter == letter) return static_cast<int>(i);
  }
  return 0;
}

void PeakListEditor::Load(const SearchConstraints& c) {
  // Any mode other than 0 loads as relative, and Store writes it back as 1.
  absolute_ = c.peaksMode == 0;
  rows_ = c.peaks;
  editingFirst_ = false;
}

bool PeakListEditor::Store(SearchConstraints& c) const {
  const bool dropped = rows_.size() > kMostItems;
  c.peaks.assign(rows_.begin(), rows_.begin() + static_cast<ptrdiff_t>(std::min(rows_.size(), kMostItems)));
  c.peaksMode = absolute_ ? 0 : 1;
  return dropped;
}

// The peaks after the first in relative mode may be Normal or Loss only; Rank and Maxmass are
// offered for the first peak or in absolute mode.
std::vector<int> PeakListEditor::OfferedTypes() const {
  if (NonFirst()) return {0, 1};
  return {0, 1, 2, 3};
}

// The order of the tests matters, since the lower bound of To is the accepted From. For a Normal
// peak in absolute mode, From 20 leaves 20 to 100 for To; for a later relative peak, From 0 leaves
// 1 to 1000.
PeakListEditor::Field PeakListEditor::Check(int type, std::string_view mz, std::string_view from,
                                            std::string_view to) const {
  const ConstraintPeakType& t = kPeakTypes[static_cast<size_t>(ClampedType(type))];
  if (!Within(ParseIntegerText(mz), t.mzMin, t.mzMax)) return Field::Mz;
  const std::optional<int32_t> low = ParseIntegerText(from);
  if (!Within(low, FromLow(t), Upper(t))) return Field::From;
  // A peak after the first may be absent (From 0) but must then allow some abundance.
  const int32_t toLow = *low == 0 && NonFirst() ? 1 : *low;
  if (!Within(ParseIntegerText(to), toLow, Upper(t))) return Field::To;
  return Field::None;
}

std::string PeakListEditor::Prompt(Field field, int type, std::string_view mz, std::string_view from) const {
  if (type < 0 || type > 3) return {};
  const ConstraintPeakType& t = kPeakTypes[static_cast<size_t>(type)];
  const bool rank = t.letter == u'R';
  switch (field) {
    case Field::Mz:
      return tolvan::Prompt(kPromptMass, t.mzMin, t.mzMax);
    case Field::From:
      // From and To are filled with their own bounds, which pass, so the m/z alone decides whether
      // there is a prompt.
      if (Check(type, mz, std::to_string(FromLow(t)), std::to_string(Upper(t))) == Field::Mz) return {};
      return tolvan::Prompt(rank ? kPromptRankFrom : NonFirst() ? kPromptOfFirstPeak : kPromptOfBasePeak, FromLow(t),
                            Upper(t));
    case Field::To: {
      const Field failed = Check(type, mz, from, std::to_string(Upper(t)));
      if (failed == Field::Mz || failed == Field::From) return {};
      // The check above has parsed this text and found it in range, so the optional holds a value.
      int32_t low = *ParseIntegerText(from);
      if (low == 0 && NonFirst()) low = 1;
      return tolvan::Prompt(rank ? kPromptRankTo : NonFirst() ? kPromptOfFirstPeak : kPromptOfBasePeak, low, Upper(t));
    }
    case Field::None:
      break;
  }
  return {};
}

PeakListEditor::Field PeakListEditor::Accept(int type, std::string_view mz, std::string_view from,
                                             std::string_view to) {
  type = ClampedType(type);
  // The check has to run before editingFirst_ is cleared below, because that flag selects the
  // bounds of the first peak.
  const Field failed = Check(type, mz, from, to);
  if (failed != Field::None) return failed;
  const PeakConstraint peak{*ParseIntegerText(mz), *ParseIntegerText(from), *ParseIntegerText(to),
                            kPeakTypes[static_cast<size_t>(type)].letter};
  if (editingFirst_ && !rows_.empty()) {
    rows_.front() = peak;
    editingFirst_ = false;
  } else {
    rows_.push_back(peak);
  }
  return Field::None;
}

PeakConstraint PeakListEditor::TakeBack(int row) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return {};
  const PeakConstraint peak = rows_[static_cast<size_t>(row)];
  // The first relative peak is the scale of the others, so it stays and the next Accept overwrites
  // it. Other rows are removed and come back at the end: taking back the second of A, B, C and
  // accepting it gives A, C, B.
  if (!absolute_ && row == 0) {
    editingFirst_ = true;
  } else {
    rows_.erase(rows_.begin() + row);
  }
  return peak;
}

void PeakListEditor::Delete(std::vector<int> rows) {
  // Deleting from the highest index down keeps the remaining indices valid: for rows 1 and 3,
  // removing 1 first would move row 3 to 2. Duplicates go as well, or the second one would remove
  // a neighbour.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (int row : rows) {
    if (row >= 0 && static_cast<size_t>(row) < rows_.size()) rows_.erase(rows_.begin() + row);
  }
  if (rows_.empty()) editingFirst_ = false;
}

// The first peak cannot go in relative mode, whatever else is selected. Delete does not test this
// itself, so ask here first.
bool PeakListEditor::CanDelete(const std::vector<int>& selectedRows) const {
  if (selectedRows.empty()) return false;
  return absolute_ || *std::min_element(selectedRows.begin(), selectedRows.end()) != 0;
}

void PeakListEditor::ClearAll() {
  rows_.clear();
  editingFirst_ = false;
}

// The bounds differ by mode, so old rows may not fit the new one: a later relative Normal peak may
// reach 1000, an absolute one only 100. The list is emptied even when the mode stays the same.
void PeakListEditor::SetAbsolute(bool absolute) {
  absolute_ = absolute;
  ClearAll();
}

std::string ElementCountRow(const ElementCondition& condition) {
  return condition.symbol + '\t' + static_cast<char>(condition.comparison) + '\t' + std::to_string(condition.count);
}

std::optional<ElementCondition> ParseElementCountRow(std::string_view row) {
  const size_t tab = row.find('\t');
  // In "Cl\t>\t2" the tab is at 2, the comparison at 3 and the count starts at 5, so a row shorter
  // than tab + 3 has no place for a count.
  if (tab == std::string_view::npos || tab + 3 > row.size()) return std::nullopt;
  ElementCondition condition;
  condition.symbol = std::string(row.substr(0, tab));
  condition.comparison = static_cast<char16_t>(row[tab + 1]);
  const std::optional<int32_t> count = ParseIntegerText(row.substr(tab + 3));
  if (!chem::IsElementSymbol(condition.symbol) || std::string_view("<>=").find(row[tab + 1]) == std::string_view::npos ||
      !Within(count, 0, 99)) {
    return std::nullopt;
  }
  condition.count = *count;
  return condition;
}

bool StoreElementCountRows(const std::vector<std::string>& rows, SearchConstraints& c) {
  c.elementCounts.clear();
  // The limit counts rows, not conditions: a row that does not parse is skipped but still uses up
  // one of the places.
  for (size_t i = 0; i < rows.size() && i < kMostItems; ++i) {
    if (const std::optional<ElementCondition> condition = ParseElementCountRow(rows[i])) {
      c.elementCounts.push_back(*condition);
    }
  }
  return rows.size() > kMostItems;
}

FieldCheck ParseElementList(std::string_view text, std::vector<std::string>& symbols) {
  std::vector<std::string> tokens;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsSeparator(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !IsSeparator(text[at])) ++at;
    // Separators at the end of the text leave an empty token, and token[0] below needs at least
    // one character.
    if (at == start) break;
    std::string token(text.substr(start, at - start));
    std::transform(token.begin(), token.end(), token.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    token[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(token[0])));
    if (!chem::IsElementSymbol(token)) return Refusal{kInvalidElement, {std::string(text.substr(start, at - start))}};
    tokens.push_back(std::move(token));
  }
  // The caller's list is replaced only once every token has passed; a refusal leaves it as it was.
  // Empty text passes and gives an empty list.
  symbols = std::move(tokens);
  return std::nullopt;
}

bool StoreElementList(std::vector<std::string> symbols, SearchConstraints& c) {
  const bool dropped = symbols.size() > kMostItems;
  if (dropped) symbols.resize(kMostItems);
  c.elements = std::move(symbols);
  return dropped;
}

std::string ElementListText(const std::vector<std::string>& symbols) {
  std::string text;
  for (const std::string& s : symbols) text += s + ' ';
  return text;
}

namespace {

constexpr int32_t kInstrumentOther = ~0x3F;      // every bit from 6 up
constexpr int32_t kPrecursorMsn = 0xF000;        // MSn spectra included
constexpr int32_t kPrecursorMs2Only = 0x2000;

constexpr TypeBitBox kOtherDbBoxes[] = {{0x001, "&Fine"}, {0x002, "&TSCA"},  {0x004, "&RTECS"},
                                       {0x008, "&EPA"},  {0x010, "&USP"},   {0x020, "&HODOC"},
                                       {0x040, "&NIH"},  {0x080, "EINEC&S"}, {0x100, "&IR"}};
constexpr TypeBitBox kInstrumentBoxes[] = {{0x01, "&Unspecified"},       {0x02, "&Ion Trap  "},
                                           {0x04, "&Q-TOF"},             {0x08, "&Triple quadrupole"},
                                           {0x10, "&HCD"},               {0x20, "Ion Tra&p + FT"},
                                           {kInstrumentOther, "&Other"}};
// The MSn box must stay last, because PrecursorBoxesTicked corrects the last tick.
constexpr TypeBitBox kPrecursorBoxes[] = {{0x0F, "M+aH+bNa+cK"},
                                          {0x30, "M+aH+bNa+cK-yH2O-zNH3"},
                                          {0x80, "All other"},
                                          {0x40, "Exclude isotopic precursors"},
                                          {kPrecursorMsn, "In addition to MS2, include MSn spectra"}};

}  // namespace

std::span<const TypeBitBox> OtherDbBoxes() { return kOtherDbBoxes; }
std::span<const TypeBitBox> InstrumentTypeBoxes() { return kInstrumentBoxes; }
std::span<const TypeBitBox> PrecursorTypeBoxes() { return kPrecursorBoxes; }

// Any bit of a group ticks its box, while BitsOf sets the whole group. A precursor value of 0x01
// ticks the first box and is given back as 0x0F.
std::vector<bool> BoxesTicked(std::span<const TypeBitBox> boxes, int32_t bits) {
  std::vector<bool> ticked;
  for (const TypeBitBox& box : boxes) ticked.push_back((bits & box.bits) != 0);
  return ticked;
}

int32_t BitsOf(std::span<const TypeBitBox> boxes, const std::vector<bool>& ticked) {
  int32_t bits = 0;
  for (size_t i = 0; i < ticked.size() && i < boxes.size(); ++i) {
    if (ticked[i]) bits |= boxes[i].bits;
  }
  return bits;
}

std::vector<bool> PrecursorBoxesTicked(int32_t bits) {
  std::vector<bool> ticked = BoxesTicked(kPrecursorBoxes, bits);
  // 0x2000 alone shares a bit with the MSn group and would tick its box, so the box is set again
  // here by asking for all of 0xF000.
  ticked.back() = (bits & kPrecursorMsn) == kPrecursorMsn;
  return ticked;
}

int32_t PrecursorBitsOf(const std::vector<bool>& ticked) {
  // 0x2000 lies within 0xF000: a ticked MSn box covers it.
  return BitsOf(kPrecursorBoxes, ticked) | kPrecursorMs2Only;
}

}  // namespace tolvan
