/*
 * Finds the chemical formulas that fit a mass and shows them as one sortable table on the screen
 * and on paper. A calculation sets up a copy of the list's engine, searches on that copy and takes
 * the candidates back, after which sort keys, display order, heading and notice are rebuilt. Rows
 * reach their results through order_, which maps a display row to the engine's result index, so a
 * sort moves no engine data. Column widths are kept per target: MeasureColumns has to run for a
 * target after its results change and before rows or heading are drawn or a point is turned into a
 * column.
 */
#include "brenzik/calculators/formula_results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <strings.h>

#include "brenzik/calculators/formula_field.h"
#include "brenzik/depiction/formula_text.h"
#include "common/chem/element_tables.h"
#include "common/chem/formula_normaliser.h"

namespace brenzik {
namespace {

// Sort key codes as held in keys_, negative for descending. Codes from 6 up stand for element
// columns, 6 being the first element. The position and nothing codes take a place in keys_ but add
// no text to a sort key.
constexpr int kMassKey = 1, kParityKey = 2, kRdbKey = 3, kPositionKey = 4, kNothingKey = 5;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // snprintf cuts longer output at 127 characters instead of overrunning. The arguments pass
  // through C varargs, so give it numbers and char pointers, not std::string.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// The length is capped at 3 because a three-letter name may fill its field without a terminator.
std::string Symbol(const FormulaConstraint& c) { return std::string(c.elname, strnlen(c.elname, 3)); }

}  // namespace

// The figure's odd or even value gives the word, and -3 is a case of its own that must be tested
// first. In a loss list from a parent formula the words swap: figure 1 reads "Even" for an ion and
// "Odd" for a loss. Odd figures below -3 fall through to the last line.
std::string FormatElectronParity(int f, bool loss, bool elementList) {
  const bool lossList = loss && !elementList;
  if (f == -3) return "  + ";
  if (f % 2 != 0 && f >= -2) return lossList ? "Odd" : "Even";
  return lossList ? "Even" : "Odd";
}

// Takes twice the value to show, so that halves stay integers: 8 gives 4 and 7 gives 3.5. Negative
// input shows as 0. The callers pass the engine's rdbLow plus 2.
std::string FormatRdbValue(int a) {
  a = std::max(a, 0);
  return a % 2 == 0 ? Format("  %4d", a / 2) : Format("  %4.1f", a * 0.5);
}

// For mass 100.0005 against reference 100 the result is 0.5 in mDa and 5.0 in ppm. From 10 up the
// cast drops the decimals toward zero, so 12.9 shows as 12 and -12.9 as -12.
std::string FormatDeviation(double mass, double reference, int unit) {
  const double v = unit == kUnitMda ? (mass - reference) * 1000 : (mass - reference) / reference * 1e6;
  if (std::fabs(v) < 10) return Format("%.*f", 1, v);
  return Format("%d", static_cast<int>(v));
}

// Runs the three steps one after the other on the calling thread; a threaded caller makes the same
// calls itself, in this order.
void FormulaResultList::CalculateIntoList(std::string_view formulaText, std::string_view massText,
                                          const FormulaRequest& request) {
  Search search = PrepareSearch(formulaText, massText, request);
  RunSearch(search);
  TakeSearch(search);
}

FormulaResultList::Search FormulaResultList::PrepareSearch(std::string_view formulaText, std::string_view massText,
                                                           const FormulaRequest& request) const {
  // The engine is copied here, so the search leaves the list's own results on show until
  // TakeSearch. Both texts are cut to their first 50 characters.
  Search search{engine_, request, std::string(formulaText.substr(0, 50)), std::string(massText.substr(0, 50))};
  // Only a parent formula goes through the normaliser. An element list with count ranges such as
  // C20-40 is no formula and reaches the engine as typed.
  if (request.formulaOrElemLst == 0)
    chem::NormalizeFormulaText(search.formula, kFormulaFieldOptions, chem::InterpreterElementTables().massList);
  FormulaEngine& e = search.engine;
  // The copy still carries the last calculation's state, so the counts, the parent masses and the
  // stop pointer are reset along with the new inputs. Leaving one out would let an earlier request
  // leak into this search.
  e.formulaCount = 0;
  e.elementCount = 0;
  e.AllocateBuffers();
  e.formulaText = search.formula;
  e.listText = search.formula;
  e.massText = search.massText;
  e.usePpm = 1;
  e.UpdatePpm(request.ppm);
  e.massOffset = request.chargeCorrection;
  e.elementMode = request.formulaOrElemLst;
  e.lossMode = request.mwOrLoss;
  e.parentMass = 0;
  e.parentNominalMass = 0;
  e.stopRequest = nullptr;
  return search;
}

// Static and confined to the Search it is given, which is what lets it run on another thread while
// the list is being drawn.
void FormulaResultList::RunSearch(Search& search) {
  FormulaEngine& e = search.engine;
  if (search.request.mwOrLoss == 1) {
    // Loss mode needs the parent worked out before the candidates are generated. A measured parent
    // is written after this run, so it has the last word over what the formula gives.
    e.RunForIonList(kRequestParent);
    // A loss from a measured parent ion is its m/z less the fragment's, both ions of one
    // charge: a neutral, whatever the ion's type ([M-H]- is not the formula's mass).
    if (search.request.parentIonMz > 0) {
      e.parentMass = search.request.parentIonMz;
      e.massOffset = 0;
    }
  }
  search.result = e.RunForIonList(kRequestGenerate);
  // A run that did not come back as a completed generate request counts as having found nothing.
  // Zeroing the element count as well takes the element columns out of the table.
  if (search.result != kRequestGenerate) e.formulaCount = 0;
  if (e.formulaCount <= 0) {
    e.formulaCount = 0;
    e.elementCount = 0;
  }
}

void FormulaResultList::TakeSearch(const Search& search) {
  request_ = search.request;
  engine_.TakeCandidates(search.engine);
  // Read after TakeCandidates, because the number of columns comes from the engine's new results.
  const int n = ElementColumns();
  keys_.fill(0);
  // The starting order sorts by element counts first and then by the five fixed keys. With three
  // elements, positions 1 to 8 hold 6, 7, 8, 1, 2, 3, 4, 5. Position 0 is unused, and the 30 slots
  // have room for at most 24 elements.
  for (int i = 0; i < n; ++i) keys_[static_cast<size_t>(i + 1)] = 6 + i;
  for (int i = 0; i < 5; ++i) keys_[static_cast<size_t>(n + 1 + i)] = 1 + i;
  std::iota(order_.begin(), order_.end(), 0);
  sortColumn_ = -1;
  offset_ = 0;
  // SortResults rebuilds the heading too, but it is skipped for lists of none or one, hence the
  // separate call below.
  if (Count() > 1) SortResults();
  BuildHeadingText();
  BuildNotice(search.formula, search.massText);
}

// Picks the first case that applies: a cut list, a complete list (no notice), the engine's own
// message, and last an explanation worked out from the searched mass. Request, candidates and
// engine message must already be in place.
void FormulaResultList::BuildNotice(std::string_view formulaText, std::string_view massText) {
  notice_.clear();
  std::string why = engine_.message;
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  while (!why.empty() && why.front() == ' ') why.erase(0, 1);
  if (Partial()) {
    // The enumeration stopped at its buffer: the formula sought may lie beyond the cut.
    notice_ = why + ": only the first " + std::to_string(Count()) + " formulas found are listed. " +
              (request_.formulaOrElemLst == 1
                   ? "Narrow the search: fewer elements, counts for them (as C20-40 N0-4), or a smaller tolerance."
                   : "Narrow the search with a smaller tolerance.");
    return;
  }
  if (Count() > 0) return;
  if (!why.empty()) {
    notice_ = why;
    return;
  }
  // strtod needs a terminated string, which a string_view does not promise. If it consumes
  // nothing, or the mass is not above zero, nothing was really asked for and the notice stays
  // empty.
  const std::string text(massText);
  char* end = nullptr;
  const double mass = std::strtod(text.c_str(), &end);
  if (formulaText.empty() || end == text.c_str() || !(mass > 0)) return;
  // The loss mode's mass text is the ion's: the loss is what was searched.
  const bool loss = request_.formulaOrElemLst == 0 && request_.mwOrLoss == 1;
  const double searched = loss ? Reference() : mass;
  // In loss mode this is parent less ion, so an ion at or above the parent's mass ends here
  // without a notice.
  if (!(searched > 0)) return;
  // A unit mass searched within less than half a unit is the usual cause, outside Low Res.
  const bool unitMass = searched == std::floor(searched) && engine_.high - engine_.low < 1;
  notice_ = std::string("No formula fits ") + (loss ? "the loss " : "") + TrimmedNumber(searched, 4) +
            " within the tolerance: " +
            (unitMass && !request_.lowResolution
                 ? "a unit mass needs Low Res (Options > Hi or Low Mass Spectrum Resolution) or a wider tolerance."
                 : "widen the tolerance, or allow more elements in the Formula field.");
}

// An empty list gets a prompt to calculate in its first field and no element fields, since
// ElementColumns() is then 0. Otherwise the first field carries the count, as in "1 Ion" or "2
// Losses".
void FormulaResultList::BuildHeadingText() {
  const bool ppm = request_.unit != kUnitMda;
  const char* unit = ppm ? " Ppm" : "mDa";
  const bool parentLoss = request_.formulaOrElemLst == 0 && request_.mwOrLoss == 1;
  const int count = Count();
  if (count == 0) {
    const char* first = request_.formulaOrElemLst == 1 ? "Push to Calculate" : parentLoss ? "Recalculate Loss" : "Recalculate Ions";
    heading_ = Format("%s\t%s\tRDB\tMass\t%s  ", first, parentLoss ? "O,E" : "O+E", unit);
  } else if (parentLoss) {
    heading_ = Format("%d Loss%s\tO,E\tRDB\tMass\t%s", count, count == 1 ? "" : "es", unit);
  } else {
    heading_ = Format("%d Ion%s\tO+E\tRDB\tMass\t%s", count, count == 1 ? "" : "s", unit);
  }
  for (int i = 0; i < ElementColumns(); ++i) heading_ += "\t" + Symbol(engine_.elements[static_cast<size_t>(i)]);
  // HeadingFields takes a field only when a tab ends it; without this last tab the final element's
  // column would be lost.
  heading_ += "\t";
}

std::vector<std::string> FormulaResultList::HeadingFields() const {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab = heading_.find('\t'); tab != std::string::npos; tab = heading_.find('\t', start)) {
    fields.push_back(heading_.substr(start, tab - start));
    start = tab + 1;
  }
  return fields;
}

std::string FormulaResultList::FormulaAt(int row) const {
  // ResultAt does not check its row, so the range is tested here. Callers may pass -1 for no row.
  if (row < 0 || row >= Count()) return {};
  const char* f = engine_.GetResultFormula(ResultAt(row));
  return f ? f : "";
}

// The mass that deviations are measured from: the target itself for ions, the parent's mass less
// the target for losses, where the listed masses are those of the lost part.
double FormulaResultList::Reference() const {
  return request_.mwOrLoss == 1 ? engine_.LossParentMass(engine_.target) - engine_.target : engine_.target;
}

// Builds one string per result by joining fixed-width pieces in the order of keys_, so that plain
// string comparison sorts by the first key, then the second and so on. A descending key is written
// as a complement, which turns its order round without a second comparison rule.
std::string FormulaResultList::SortKeyOf(int r) const {
  const size_t n = static_cast<size_t>(engine_.elementCount);
  // The counts lie in one flat array, elementCount entries per result.
  const int16_t* counts = engine_.counts.data() + static_cast<size_t>(r) * n;
  const int parity = engine_.rdb[static_cast<size_t>(r)];
  const double mass = engine_.masses[static_cast<size_t>(r)];
  std::string key;
  for (int position = 1; position < 30; ++position) {
    const int k = keys_[static_cast<size_t>(position)];
    const int code = std::abs(k);
    const bool descending = k < 0;
    if (code >= 6 && static_cast<size_t>(code - 6) < n) {
      const int c = counts[code - 6] + 1;
      // Both forms stay four digits wide: a count of 12 gives 1012 ascending and 0986 descending,
      // a count of 0 gives 1000 and 0998. A change of width would break the comparison of
      // everything after it.
      key += Format("%04d", descending ? 999 - c : c + 999);
    } else if (code == kMassKey) {
      // Fixed width with the largest mass first when descending: the complement of the mass.
      key += Format("%012.5f", descending ? 1e6 - mass : mass);
    } else if (code == kParityKey) {
      const char p = parity == -3 ? '+' : (parity % 2 != 0 && parity >= -2) ? 'O' : 'E';
      const char ascending[] = {'+', 'E', 'O'};
      const int rank = p == '+' ? 0 : p == 'E' ? 1 : 2;
      // The three marks already sort as '+', 'E', 'O' by character code; descending takes the
      // mirrored mark.
      key += descending ? ascending[2 - rank] : ascending[rank];
    } else if (code == kRdbKey) {
      const int v = (parity + 2) / 2;
      // The added 100 and the subtraction from 990 keep three digits: a value of 4 gives 104
      // ascending and 986 descending.
      key += Format("%3d", descending ? 990 - v : v + 100);
    }
  }
  // The result index comes last, so results equal in the other keys keep the engine's order.
  key += Format("%4d", r);
  return key;
}

// Builds the keys once before sorting, since making them inside the comparison would repeat the
// work for each pair. Only the first Count() entries of order_ are rewritten, with values that
// stay engine indices.
void FormulaResultList::SortResults() {
  const int count = Count();
  std::vector<std::pair<std::string, int>> keyed;
  keyed.reserve(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) keyed.emplace_back(SortKeyOf(r), r);
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return strcasecmp(a.first.c_str(), b.first.c_str()) < 0; });
  for (int i = 0; i < count; ++i) order_[static_cast<size_t>(i)] = keyed[static_cast<size_t>(i)].second;
  BuildHeadingText();
}

int FormulaResultList::SortByColumn(int c, bool descendingWish, int s) {
  // The formula column has no sort of its own; the display order and keys stay as they are.
  if (c <= 1) {
    sortColumn_ = 0;
    return -1;
  }
  const int n = ElementColumns();
  int code;
  // Mass and deviation share the mass key, as the deviation grows with the mass for a fixed
  // reference. For element columns the column number is itself the key code: column 6 is the first
  // element.
  if (c == 2 || c == 3) code = c;
  else if (c == 4 || c == 5) code = kMassKey;
  else if (c <= n + 5) code = c;
  else return -99;
  // A second click on the same column reverses it; a new column starts in the wished direction.
  // The sign of sortColumn_ holds that direction.
  sortColumn_ = std::abs(sortColumn_) == c ? -sortColumn_ : (descendingWish ? -c : c);
  auto it = std::find_if(keys_.begin() + 1, keys_.end(), [&](int k) { return std::abs(k) == code; });
  if (it == keys_.end()) return s;
  // Moves the chosen key to the front and shifts those before it back by one, so earlier sorts
  // live on as tie-breakers. From 6, 7, 8, 1, 2 a click on the mass column gives 1, 6, 7, 8, 2.
  std::rotate(keys_.begin() + 1, it, it + 1);
  keys_[1] = sortColumn_ <= 0 ? -code : code;
  // Noted before the sort, as the row number means another result afterwards; the loop below then
  // finds the row where this result landed.
  const int shown = (s >= 0 && s < Count()) ? ResultAt(s) : -1;
  if (Count() > 1) SortResults();
  if (shown < 0) return s;
  for (int row = 0; row < Count(); ++row)
    if (ResultAt(row) == shown) return row;
  return s;
}

// Subtracts screen column widths until the rest turns negative. With widths 50 and 30 and no
// offset, x = 60 leaves 10 and then -20, which is column 2.
int FormulaResultList::ColumnAt(int x) const {
  int rest = x + offset_;
  const auto& w = layout_[0].widths;
  for (int k = 0; k <= ElementColumns() + 4 && k < 20; ++k) {
    rest -= w[static_cast<size_t>(k)];
    if (rest < 0) return k + 1;
  }
  return 0;
}

int FormulaResultList::TrackHeadingMouse(int message, int x, bool inside) {
  if (message == 0) {
    pressedColumn_ = -1;
    return -1;
  }
  const int column = inside ? ColumnAt(x) : 0;
  if (message == 514) {
    pressedColumn_ = -1;
    return column > 0 ? column : -1;
  }
  // Presses and moves share this path, so moving onto another column marks that one pressed.
  // Staying on the same column returns 0, which tells the caller that nothing changed.
  if (column > 0 && column != pressedColumn_) {
    pressedColumn_ = column;
    return column;
  }
  return 0;
}

// Starts from an empty layout and widens each column to its heading and then to its rows, so
// columns can shrink again after a new calculation. The 20 widths cover the five fixed columns and
// up to 15 elements.
int FormulaResultList::MeasureColumns(canvas::Canvas& c, int target) {
  ResultColumns& l = layout_[static_cast<size_t>(target)];
  l = ResultColumns{};
  for (char ch : std::string_view("1234567890-.")) l.digitCell = std::max(l.digitCell, c.TextExtent(std::string(1, ch)).width);
  const int pad = l.digitCell;
  const int n = ElementColumns();
  const std::vector<std::string> fields = HeadingFields();
  int elementWidth = 0;
  for (int k = 0; k < static_cast<int>(fields.size()) && k < n + 5 && k < 20; ++k) {
    l.widths[static_cast<size_t>(k)] = c.TextExtent(fields[static_cast<size_t>(k)]).width + pad;
    if (k >= 5) elementWidth = std::max(elementWidth, l.widths[static_cast<size_t>(k)]);
  }
  if (elementWidth == 0) elementWidth = 3 * l.digitCell;
  // The element columns start out equally wide, at the widest symbol or three digit cells when
  // there is none; large counts may widen single ones later.
  for (int k = 5; k < 20; ++k) l.widths[static_cast<size_t>(k)] = elementWidth;
  auto widen = [&](int k, int w) { l.widths[static_cast<size_t>(k)] = std::max(l.widths[static_cast<size_t>(k)], w); };
  const double reference = Reference();
  for (int row = 0; row < Count(); ++row) {
    const int r = ResultAt(row);
    widen(0, MeasureFormulaText(c, FormulaAt(row)) + pad);
    const int parity = engine_.rdb[static_cast<size_t>(r)];
    widen(1, c.TextExtent(FormatElectronParity(parity, request_.mwOrLoss == 1, request_.formulaOrElemLst == 1)).width + pad);
    widen(2, c.TextExtent(FormatRdbValue(engine_.rdbLow[static_cast<size_t>(r)] + 2)).width + pad);
    const std::string mass = Format("%7.5f", MassAt(row));
    const size_t point = mass.find('.');
    l.massInteger = std::max(l.massInteger, static_cast<int>(point));
    l.massFraction = std::max(l.massFraction, static_cast<int>(mass.size() - point));
    // Masses are drawn one character per cell, which can take more room than the plain text, so
    // the wider of the two counts. massFraction includes the point itself.
    widen(3, std::max(c.TextExtent(mass).width + pad, (l.massInteger + l.massFraction) * l.digitCell + pad));
    const std::string last = FormatDeviation(MassAt(row), reference, request_.unit);
    const size_t lp = std::min(last.find('.'), last.size());
    l.lastInteger = std::max(l.lastInteger, static_cast<int>(lp));
    l.lastFraction = std::max(l.lastFraction, static_cast<int>(last.size() - lp));
    // Two cells before the point hold a sign and one digit, enough because decimals appear only
    // for deviations under 10.
    widen(4, std::max(c.TextExtent(last).width + pad, (l.lastFraction + 2) * l.digitCell + pad));
    for (int k = 0; k < n && k < 15; ++k)
      widen(5 + k, c.TextExtent(Format("%3d", engine_.counts[static_cast<size_t>(r * engine_.elementCount + k)])).width + pad);
  }
  int total = 0;
  for (int k = 0; k < n + 5 && k < 20; ++k) total += l.widths[static_cast<size_t>(k)];
  return total + 1;
}

int DrawAlignedNumber(canvas::Canvas& c, std::string_view text, char align, int x, int y, int cell, int alignColumn) {
  // Text without the align character counts as ending there, so a whole number is right-aligned to
  // the column. With alignColumn 4, "180.06339" has its point at index 3 and starts one cell in.
  const size_t p = std::min(text.find(align), text.size());
  int start = cell * (alignColumn - static_cast<int>(p));
  for (char ch : text) {
    const std::string s(1, ch);
    // Each character is centred in its cell, so that digits line up under one another in a
    // proportional font.
    c.DrawText(x + start + (cell - c.TextExtent(s).width + 1) / 2, y, s);
    start += cell;
  }
  return start;
}

// A row outside the list, such as -1, draws just the grid; the printout uses this for an empty
// table. The target also serves as a number: 1 for the printer doubles the pen width and moves the
// horizontal rules by one unit.
void FormulaResultList::DrawRow(canvas::Canvas& c, const canvas::Rect& rect, int row, bool selected, int target,
                                canvas::Color background, canvas::Color text) const {
  canvas::CanvasStateSaver saver(c);
  const ResultColumns& l = layout_[static_cast<size_t>(target)];
  const int t = target;
  c.FillRect(rect, background);
  c.SetPen({text, t ? 2 : 1});
  c.SetTextColor(text);
  const int x0 = rect.left;  // the list hands rows already moved by its scrolling
  const int n = std::max(ElementColumns(), 0);
  int total = 0;
  for (int k = 0; k < n + 5 && k < 20; ++k) total += l.widths[static_cast<size_t>(k)];
  c.DrawLine({x0, rect.top - t}, {x0, rect.bottom});
  int right = x0;
  for (int k = 0; k < n + 5 && k < 20; ++k) {
    right += l.widths[static_cast<size_t>(k)];
    c.DrawLine({right, rect.top}, {right, rect.bottom});
  }
  if (row >= 0 && row < Count()) {
    const canvas::FontMetrics fm = c.Metrics();
    const int half = l.digitCell / 2 + 1;
    const int y = rect.top + fm.descent / 5;
    const int r = ResultAt(row);
    int left = x0;
    DrawSubscriptFormula(c, FormulaAt(row), left + half, rect.top + fm.descent + fm.descent / 5, fm.descent);
    left += l.widths[0];
    const int parity = engine_.rdb[static_cast<size_t>(r)];
    c.DrawText(left + half, y, FormatElectronParity(parity, request_.mwOrLoss == 1, request_.formulaOrElemLst == 1));
    left += l.widths[1];
    c.DrawText(left + 1, y, FormatRdbValue(engine_.rdbLow[static_cast<size_t>(r)] + 2));
    left += l.widths[2];
    DrawAlignedNumber(c, Format("%7.5f", MassAt(row)), '.', left + half, y, l.digitCell, l.massInteger);
    left += l.widths[3];
    const std::string last = FormatDeviation(MassAt(row), Reference(), request_.unit);
    const int w4 = l.widths[4];
    if (last.find('.') != std::string::npos) {
      const int p = std::max(0, w4 - ((l.lastFraction + 2) * l.digitCell + half));
      DrawAlignedNumber(c, last, '.', left + half - p / 2 + p / 2, y, l.digitCell, 2);
    } else {
      const int p = std::max(0, w4 - (c.TextExtent(last).width + half));
      c.DrawText(left + 1 + p / 2, y, last);
    }
    left += w4;
    for (int k = 0; k < n && k < 15; ++k) {
      c.DrawText(left + 1, y, Format("%3d", engine_.counts[static_cast<size_t>(r * engine_.elementCount + k)]));
      left += l.widths[static_cast<size_t>(5 + k)];
    }
  }
  // The selected row on the screen goes without its bottom rule; on paper the rule is drawn
  // regardless.
  if (!(selected && target == 0)) c.DrawLine({rect.left, rect.bottom - 1 + t}, {x0 + 1 + total - t, rect.bottom - 1 + t});
}

void DrawHeadingCell(canvas::Canvas& c, const canvas::Rect& cell, std::string_view text, int state, int target) {
  canvas::CanvasStateSaver saver(c);
  const bool printer = target == 1;
  const canvas::Color face = printer ? canvas::kWhite : canvas::Rgb(240, 240, 240);
  const canvas::Color shadow = printer ? canvas::kBlack : canvas::Rgb(160, 160, 160);
  const canvas::Color light = canvas::kWhite;
  const int pw = printer ? 2 : 1;
  if (printer) {
    c.SetPen({canvas::kBlack, pw});
    c.DrawLine({cell.right - 1, cell.top}, {cell.right - 1, cell.bottom});
    c.DrawLine({cell.left, cell.bottom - 1}, {cell.right, cell.bottom - 1});
  } else if (state == 0) {
    c.SetPen({shadow, 1});
    c.SetBrush({face});
    c.DrawRectangle({cell.left, cell.top, cell.right - 1, cell.bottom - 1});
    // The light and black edges go over the rectangle just drawn and give the raised look, so they
    // must come after it.
    c.SetPen({light, 1});
    c.DrawLine({cell.left, cell.top}, {cell.right - 1, cell.top});
    c.DrawLine({cell.left, cell.top}, {cell.left, cell.bottom - 1});
    c.SetPen({canvas::kBlack, 1});
    c.DrawLine({cell.left, cell.bottom - 1}, {cell.right, cell.bottom - 1});
    c.DrawLine({cell.right - 1, cell.top}, {cell.right - 1, cell.bottom});
  } else if (state == 1) {
    c.SetPen({shadow, 1});
    c.SetBrush({face});
    c.DrawRectangle(cell);
  } else {
    c.SetPen({canvas::kBlack, 1});
    c.SetBrush({face});
    // Starts one unit further left, so that its frame falls on the neighbouring cell's edge.
    c.DrawRectangle({cell.left - 1, cell.top, cell.right, cell.bottom});
  }
  const canvas::FontMetrics fm = c.Metrics();
  // One average character width is kept free, half of it on either side of the text.
  const int room = cell.Width() - fm.averageWidth;
  std::string shown(text);
  int width = c.TextExtent(shown).width;
  if (width > room) {
    const int dots = c.TextExtent("...").width;
    while (!shown.empty() && c.TextExtent(shown).width + dots > room) shown.pop_back();
    // Not even one character fits beside the dots: the cell keeps its frame and gets no text.
    if (shown.empty()) return;
    shown += "...";
    width = c.TextExtent(shown).width;
  }
  const int shiftBy = (!printer && state == 1) ? 1 : 0;
  c.SetTextColor(canvas::kBlack);
  c.DrawText(cell.left + (cell.Width() - fm.averageWidth - width) / 2 + fm.averageWidth / 2 + shiftBy,
             cell.top + fm.descent / 3 + shiftBy, shown);
}

int FormulaResultList::DrawHeading(canvas::Canvas& c, const canvas::Rect& rect, int target, canvas::Color background,
                                   canvas::Color text) const {
  if (heading_.empty()) return 0;
  canvas::CanvasStateSaver saver(c);
  const ResultColumns& l = layout_[static_cast<size_t>(target)];
  const bool printer = target == 1;
  // The screen heading follows the list's horizontal scrolling, while paper has none.
  int x = rect.left - (printer ? 0 : offset_);
  if (!printer) c.FillRect(rect, background);
  c.SetPen({text, printer ? 2 : 1});
  if (printer) {
    c.DrawLine({x, rect.top}, {x, rect.bottom + 1});
    c.DrawLine({rect.left, rect.top}, {rect.right, rect.top});
    c.DrawLine({rect.left, rect.bottom - 1}, {rect.right, rect.bottom - 1});
  }
  const std::vector<std::string> fields = HeadingFields();
  const int limit = ElementColumns() + 5;
  int drawn = 0;
  for (int k = 0; k < static_cast<int>(fields.size()) && k < limit && k < 20; ++k) {
    const int w = l.widths[static_cast<size_t>(k)];
    // With no results the first cell still looks like a button, since it carries the calculate
    // prompt; the others are flat.
    const int state = (k > 0 && Count() == 0) ? -1 : (pressedColumn_ == k + 1 ? 1 : 0);
    DrawHeadingCell(c, {x + 1, rect.top, x + 1 + w, rect.bottom}, fields[static_cast<size_t>(k)], state, target);
    x += w;
    ++drawn;
  }
  // Fills the strip to the right of the last column with a blank flat cell.
  if (!printer && x + 1 < rect.right) DrawHeadingCell(c, {x + 1, rect.top, rect.right, rect.bottom}, "", -1, target);
  return drawn;
}

std::string FormulaPrintTitle(std::string_view massText, std::string_view formulaText, std::string_view parentLabel) {
  std::string title = "Formula Calculation for";
  title += formulaText.empty() ? std::string(" ???") : " " + std::string(formulaText);
  if (!parentLabel.empty()) {
    // Drops the label's lead-in: "M = 180.0634" prints as "(Parent = 180.0634)". A label without
    // "= " is used whole.
    const size_t eq = parentLabel.find("= ");
    title += " (Parent = " + std::string(eq == std::string_view::npos ? parentLabel : parentLabel.substr(eq + 2)) + ")";
  }
  if (!massText.empty()) title = "m = " + std::string(massText) + " " + title;
  return title;
}

void PrintFormulaCalculation(canvas::Canvas& c, const canvas::Rect& page, const std::string& title,
                             FormulaResultList& list) {
  canvas::CanvasStateSaver saver(c);
  const canvas::FontMetrics fm = c.Metrics();
  const int R = fm.height + (fm.descent ? fm.descent : fm.height / 6);
  // Must come before any drawing: it fills the printer's layout that DrawHeading and DrawRow read,
  // and its width centres the table.
  const int W = list.MeasureColumns(c, 1);
  const int PW = page.Width();
  c.SetBrush({canvas::kWhite});
  c.SetPen({canvas::kBlack, 1});
  c.SetTextColor(canvas::kBlack);
  // Title, wrapped at words and centred; under it the notice of a cut list, which the table
  // alone would not tell (its heading counts only the formulas listed).
  std::vector<std::string> lines;
  // Fills lines greedily, word by word, and treats a run of spaces as one. A word wider than the
  // page is not split but gets a line of its own. Each call ends its last line, so title and
  // notice do not run together.
  const auto wrap = [&](std::string_view text) {
    std::string line, word;
    auto flush = [&](const std::string& w) {
      const std::string tried = line.empty() ? w : line + " " + w;
      if (!line.empty() && c.TextExtent(tried).width > PW) {
        lines.push_back(line);
        line = w;
      } else {
        line = tried;
      }
    };
    for (char ch : text) {
      if (ch == ' ') {
        if (!word.empty()) flush(word);
        word.clear();
      } else {
        word += ch;
      }
    }
    if (!word.empty()) flush(word);
    if (!line.empty()) lines.push_back(line);
  };
  wrap(title);
  if (list.Partial()) wrap(list.notice());
  int y = 0;
  for (const std::string& line : lines) {
    c.DrawText(page.left + PW / 2, page.top + y, line, canvas::HAlign::kCenter, canvas::VAlign::kTop);
    y += fm.height;
  }
  y += c.TextExtent("M").height;
  const int x = page.left + (PW - (W + 1)) / 2;
  list.DrawHeading(c, {x, page.top + y, x + W + 1, page.top + y + R + 1}, 1, canvas::kWhite, canvas::kBlack);
  int rowTop = page.top + y + R + 1;
  // An empty list prints three blank rows, so the page still shows a table.
  const int rows = list.Count() > 0 ? list.Count() : 3;
  // Prints a single page: no row is begun at or below its bottom edge.
  for (int i = 0; i < rows && rowTop < page.bottom; ++i) {
    list.DrawRow(c, {x, rowTop, x + W + 1, rowTop + R}, list.Count() > 0 ? i : -1, false, 1, canvas::kWhite, canvas::kBlack);
    rowTop += R;
  }
}

}  // namespace brenzik

namespace brenzik {

// 28.0000 becomes 28 and 43.0180 becomes 43.018. The test for a point protects whole numbers:
// without it 100 printed with no decimals would lose its zeros.
std::string TrimmedNumber(double value, int decimals) {
  std::string s = Format("%.*f", decimals, value);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

double ParentMassFromFormula(std::string_view text, double chargeCorrection) {
  if (text.empty()) return 0;
  std::string copy(text);
  const double mass = chem::NormalizeFormulaText(copy, kFormulaFieldOptions, chem::InterpreterElementTables().massList);
  // The correction is added only to a real mass; otherwise a text that is no formula would come
  // back as the bare correction instead of 0.
  return (mass > 0 && mass != chem::kHillNoMass) ? mass + chargeCorrection : 0;
}

// Runs the normaliser with each atom's mass rounded beforehand, because rounding the total goes
// wrong for large molecules: C100H202 weighs about 1403.58, which would round to 1404, while its
// nominal mass is 1402.
double NominalMassFromFormula(std::string_view text) {
  if (!(ParentMassFromFormula(text, 0) > 0)) return 0;
  // An isotope's mass number is its exact mass rounded.
  const auto& exact = chem::InterpreterElementTables().massList;
  std::array<double, chem::kFormulaSymbolCount> nominal{};
  std::transform(exact.begin(), exact.end(), nominal.begin(), [](double m) { return std::round(m); });
  std::string copy(text);
  return chem::NormalizeFormulaText(copy, kFormulaFieldOptions, nominal);
}

std::string ToleranceText(double v) {
  // From 10 up halves round upward, so 12.5 shows as 13; below 10 a trailing zero goes, so 5.0
  // shows as 5.
  return v < 10 ? TrimmedNumber(v, 1) : Format("%d", static_cast<int>(std::floor(v + 0.5)));
}

// Removes at most one refused character per call, which suits a filter run after each keystroke.
// For "  C+H" with the caret at 4, the blanks go and the caret moves to 2; then the plus is
// deleted before it, leaving "CH" and caret 1.
std::string FilterFormulaText(std::string_view text, int& caret) {
  static constexpr std::string_view kAllowed =
      " qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890-=!@#$%^&*()[]{};:?><.,";
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  std::string out(text.substr(start));
  // A caret that stood among the removed blanks goes to the start instead of below zero.
  caret = std::max(0, caret - static_cast<int>(start));
  for (size_t i = 0; i < out.size(); ++i)
    if (kAllowed.find(out[i]) == std::string_view::npos) {
      out.erase(i, 1);
      if (static_cast<int>(i) < caret) --caret;
      break;
    }
  return out;
}

}  // namespace brenzik

namespace brenzik {

// Without results the texts explain how to calculate, and heading column 1 speaks for the
// calculate button that it then is. With results, column 0 gives an empty text.
std::string ResultListPrompt(bool inHeading, int column, bool hasResults, bool loss, bool elementList, bool ppm) {
  if (!hasResults) {
    if (inHeading && column == 1) {
      if (!loss) return elementList ? "Find ions for the given M and a set of elements" : "Find ions for the given M and parent formula";
      return elementList ? "Find neutral losses for the given ion's M and parent formula"
                         : "Find ions or neutral losses for the given m and parent  formula";
    }
    return elementList ? "Enter or select m=mass and a set of elements; click Calculate"
                       : "Enter correct m=mass and parent chemical formula; click Calculate";
  }
  // Answered before heading and rows part, as both share this text; it does not offer a sort
  // because SortByColumn does none for column 1.
  if (column == 1) return loss ? "Neutral loss chemical formula" : "Fragment ion chemical formula";
  if (inHeading) {
    switch (column) {
      case 2:
        return loss ? "Odd or Even number of electrons. Click to sort" : "Odd or Even number of electrons; + = hypervalence. Click to sort";
      case 3:
        return "(no. of rings) + (no. of double bonds) + 2x(no. of triple bonds). Click to sort";
      case 4:
        return "Exact molecular weight. Click to sort.";
      case 5:
        return ppm ? "Tolerance in PPM. Click to sort." : "Tolerance in MMU. Click to sort.";
      default:
        return column >= 6 ? "Number of this element's atoms. Click to sort" : "";
    }
  }
  switch (column) {
    case 2:
      return loss ? "Odd or Even number of electrons" : "Odd or Even number of electrons; + = hypervalence";
    case 3:
      return "(no. of rings) + (no. of double bonds) + 2x(no. of triple bonds)";
    case 4:
      return "Exact molecular weight";
    case 5:
      return ppm ? "Tolerance in PPM" : "Tolerance in MMU";
    default:
      return column >= 6 ? "Number of this element's atoms" : "";
  }
}

}  // namespace brenzik
