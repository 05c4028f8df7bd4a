/*
 * Turns hit records into what the list window shows: captions, cell texts, row order and the set
 * of columns. Cell texts are made per row, and a row is first mapped to its hit and to its
 * position within that hit, since replicates take rows of their own. Sorting reorders the hits
 * themselves, so row numbers held from before a sort no longer point at the same spectra. The
 * columns shown are the default set of the search type cut down to the user's selection.
 */
#include "tolvan/search_windows/hit_list_columns.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "platform/codepage.h"
#include "tolvan/engine_client/library_list.h"
#include "tolvan/engine_client/locator_services.h"
#include "common/name_codec.h"
#include "tolvan/search_windows/c_format.h"
#include "tolvan/search_windows/hits_cb.h"
#include "tolvan/base/string_table.h"

namespace tolvan {

namespace {

constexpr unsigned kCaptionNumber = 532;      // "  #  "
constexpr unsigned kCaptionDotProduct = 542;  // "DotProd"
constexpr unsigned kCaptionProbability = 534; // "Prob. (%)"
constexpr unsigned kCaptionLibrary = 604;     // "Library"
constexpr unsigned kCaptionLib = 605;         // "Lib."
constexpr unsigned kCaptionName = 606;        // "Name"
constexpr unsigned kCaptionMatch = 612;       // "Match"
constexpr unsigned kCaptionReverse = 613;     // "R.Match"
constexpr unsigned kCaptionDistance = 629;    // "Distance"
constexpr unsigned kCaptionScore = 720;       // "Score"
constexpr unsigned kCaptionSynonyms = 745;    // "Syn"
constexpr unsigned kCaptionOtherDbs = 746;    // "DBs"

// A first character that changes when lowered counts as upper case; digits and signs do not change
// and give false, as does text that cannot be decoded.
bool StartsWithUpperCase(const std::string& text) {
  size_t i = 0;
  const long c = platform::DecodeUtf8At(text, i);
  if (c < 0) return false;
  std::string first;
  platform::AppendUtf8(first, static_cast<char32_t>(c));
  return platform::LowerCaseNoCase(first) != first;
}

// The letters of the code page in upper case; other characters unchanged.
std::string UpperCaseNoCase(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const long c = platform::DecodeUtf8At(text, i);
    if (c < 0) {
      // Bytes that do not decode are copied as they are. The loop relies on the decoder moving `i`
      // past them.
      out.append(text, start, i - start);
      continue;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(std::toupper(static_cast<int>(c))));
    } else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      // In this range a capital lies 0x20 below its small letter, so 0xE9 becomes 0xC9. 0xF7 is
      // left out because it is the division sign.
      platform::AppendUtf8(out, static_cast<char32_t>(c - 0x20));
    } else if (c == 0xFF) {
      // Subtracting 0x20 here would give 0xDF, the sharp s; the capital of this letter lies
      // outside Latin-1.
      platform::AppendUtf8(out, U'\u0178');
    } else if (c == 0x161 || c == 0x153 || c == 0x17E) {
      // These three letters sit directly after their capitals, for example 0x161 after 0x160.
      platform::AppendUtf8(out, static_cast<char32_t>(c - 1));
    } else {
      platform::AppendUtf8(out, static_cast<char32_t>(c));
    }
  }
  return out;
}

// The upper bound keeps the value within the range of int, which FormatScoreCell casts it to.
// Infinities and not-a-number give false.
bool IsWholeNumber(double x) { return std::isfinite(x) && std::floor(x) == x && std::fabs(x) < 2147483648.0; }

// Removes the run of zeros right after the exponent's sign ("1.5e+03" -> "1.5e+3").
void StripExponentZeros(std::string& text) {
  const size_t e = text.find('e');
  if (e == std::string::npos || e + 2 > text.size()) return;
  size_t end = e + 2;
  while (end < text.size() && text[end] == '0') ++end;
  // Only zeros directly after the sign go: "1e-05" becomes "1e-5", while "1e+10" stays because a 1
  // follows the sign.
  text.erase(e + 2, end - (e + 2));
}

bool IsTandemHybrid(const CHitsCB& list) {
  return list.searchType == kSearchLibrarySpectrum && list.SubType() == kAlgorithmMsMsHybrid;
}

// Strict weak order for score values: not-a-number sorts as the lowest value.
double SortableScore(float v) { return std::isnan(v) ? -HUGE_VAL : static_cast<double>(v); }

}  // namespace

void GetHitColumnCaption(std::string& caption, const CHitsCB& hits, int32_t column, bool shortLibrary) {
  caption.clear();
  // Numbers above 10 are left to the score captions, which clear the text again for numbers beyond
  // 28.
  if (column > kColumnOtherDbs) {
    GetMSMSColumnCaption(column, caption);
    return;
  }
  unsigned id = 0;
  switch (column) {
    case kColumnNumber: id = kCaptionNumber; break;
    case kColumnLibrary: id = shortLibrary ? kCaptionLib : kCaptionLibrary; break;
    case kColumnName: id = kCaptionName; break;
    case kColumnMatch:
      // The same column carries three meanings: a dot product in structure similarity lists, a
      // match factor for sub-types 0 to 5 and a score for the remaining sub-types.
      if (hits.searchType == kSearchStructureSimilarity) id = kCaptionDotProduct;
      else id = IsEiSearchSubType(hits.SubType()) ? kCaptionMatch : kCaptionScore;
      break;
    case kColumnReverseMatch: id = kCaptionReverse; break;
    case kColumnDistance: id = kCaptionDistance; break;
    case kColumnDotProduct: id = kCaptionDotProduct; break;
    case kColumnProbability: id = kCaptionProbability; break;
    case kColumnSynonyms: id = kCaptionSynonyms; break;
    case kColumnOtherDbs: id = kCaptionOtherDbs; break;
    default: return;
  }
  caption = std::string(AppString(id));
}

std::string FormatScoreCell(int32_t kind, double x, bool deltaMassDecimals, bool plain) {
  std::string text;
  // A retention index of 0 counts as none: it shows as "-" in plain text and as an empty cell
  // otherwise. 1234 shows as "1234" or "1234RI". A value with a fraction falls through to the
  // general format below.
  if (kind == kColumnRi && IsWholeNumber(x)) {
    text = x == 0 ? "-" : CFormat("%d", static_cast<int>(x));
  } else if (kind == kColumnDeltaMass && deltaMassDecimals) {
    int decimals = 4;
    if (x != 0 && std::isfinite(x)) {
      // Larger values get fewer decimals. For 123.4 the logarithm truncates to 2, leaving 3
      // decimals and "123.400"; 5.2 would get 5, held to 4, and 250000 gets none. Zero and
      // non-finite values keep the 4 set above.
      const double magnitude = std::trunc(std::log10(std::fabs(x)));
      decimals = static_cast<int>(std::clamp(5.0 - magnitude, 0.0, 4.0));
    }
    text = FormatRealC(decimals == 0   ? "%.0f"
                       : decimals == 1 ? "%.1f"
                       : decimals == 2 ? "%.2f"
                       : decimals == 3 ? "%.3f"
                                       : "%.4f",
                       x);
  } else {
    text = FormatRealC("%.3g", x);
    StripExponentZeros(text);
  }
  if (kind == kColumnRi && !plain) text = text.empty() || text == "-" ? std::string() : text + "RI";
  return text;
}

// The number, library and name columns are answered for every valid row; the others hold values of
// the hit as a whole and are filled only on its first row. `plain` leaves out the letters that
// mark the kind of value.
std::string CHitsCB::GetCellText(int32_t row, int32_t column, bool plain, bool libraryTag,
                                 const LibraryList& programLibraries) const {
  if (row < 0 || row >= rows) return {};
  int32_t index = 0;
  int32_t position = 0;
  if (!LocateRow(hits, row, index, position)) return {};
  const HitRecord& hit = *hits[static_cast<size_t>(index)];
  const bool replicateRow = tolvan::GetRowKind(row, hits) == kRowReplicate;
  const char* suffix = plain ? "" : (searchType == kSearchStructureSimilarity ? "D" : "R");

  switch (column) {
    case kColumnNumber:
      // A replicate row has no number of its own: "*" marks an equivalent compound, "..." any
      // other replicate.
      if (replicateRow) return IsEquivalentCompoundRow(row, hits) ? "*" : "...";
      return CFormat("%d", VisibleHitNumberOfRow(row, hits) + 1);
    case kColumnLibrary: {
      const SpectrumLocator locator = GetRowLocator(row, hits);
      std::string text = libraryTag ? GetLibraryTag(locator, programLibraries)
                                    : GetLibraryDisplayName(programLibraries, locator);
      if (!text.empty() && IsEquivalentCompoundRow(row, hits)) {
        // Equivalent compounds are set apart by turning the case of the library name round: "Main"
        // becomes "main", and "mylib" becomes "MYLIB".
        text = StartsWithUpperCase(text) ? platform::LowerCaseNoCase(text) : UpperCaseNoCase(text);
      }
      if (searchType == kSearchRegistryNumber) {
        const std::string note = GetRowHitText(row, hits);
        if (!note.empty()) text += " " + note;
      }
      return text;
    }
    case kColumnName: {
      const HitCompound* c = GetRowCompound(row, hits);
      return c == nullptr ? std::string() : DecodeNameCodes(c->name);
    }
    default:
      break;
  }
  // This has to come after the three columns above, which replicate rows do fill.
  if (replicateRow) return {};
  switch (column) {
    case kColumnMatch: return CFormat("%3d", hit.match);
    case kColumnReverseMatch:
    case kColumnDistance:
    case kColumnDotProduct: return CFormat("%3d", hit.reverseMatch) + suffix;
    case kColumnProbability: {
      if (hit.probability < 0) return {};  // the search gave none
      // The probability is held in hundredths of a percent. 1234 is 12.34 and shows as "12.3", 567
      // shows as "5.67"; from 10 percent on, one decimal is enough to keep three digits.
      const double p = hit.probability / 100.0;
      return FormatRealC(hit.probability >= 1000 ? "%4.1f" : "%4.2f", p) + (plain ? "" : "P");
    }
    case kColumnSynonyms: return CFormat("%d", hit.synonymCount);
    case kColumnOtherDbs: return CFormat("%d", hit.otherDbCount);
    default: break;
  }
  if (column < kFirstScoreColumn || column > kLastScoreColumn) return {};
  const int32_t k = ScoreColumnPosition(column);
  // The list may not carry this score; a negative position would be no valid index into
  // extraScores, so the cell stays empty.
  if (k < 0) return {};
  return FormatScoreCell(column, hit.extraScores[static_cast<size_t>(k)], IsTandemHybrid(*this), plain);
}

bool CHitsCB::SortByColumn(int32_t column, bool& descending, int32_t& currentRow, const LibraryList& programLibraries) {
  if (hits.empty() || rows <= 0 || column < kColumnLibrary) return false;
  // Choosing the current sort column again turns its direction round. A newly chosen column starts
  // with the highest value first, except the name, which starts from A.
  const bool desc = column == sortColumn ? !sortDescending : column != kColumnName;

  SpectrumLocator remembered;
  const bool haveCurrent = currentRow >= 0 && currentRow < rows;
  // Sorting moves the rows, so the current one is remembered by its spectrum and looked up again
  // afterwards.
  if (haveCurrent) remembered = GetRowLocator(currentRow, hits);

  using Hit = std::unique_ptr<HitRecord>;
  auto byNumber = [&](auto key) {
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
      // Descending order swaps the operands instead of negating the result. Equal hits then
      // compare as equal both ways, as the sort requires, and ties keep their previous order.
      return desc ? key(*b) < key(*a) : key(*a) < key(*b);
    });
  };
  auto byText = [&](auto key) {
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
      const int c = platform::CompareNoCase(key(*a), key(*b));
      return desc ? c > 0 : c < 0;
    });
  };
  auto ownLocator = [](const HitRecord& h) { return h.locators.empty() ? SpectrumLocator{} : h.locators[0]; };

  switch (column) {
    case kColumnLibrary:
      byText([&](const HitRecord& h) { return GetLibraryDisplayName(programLibraries, ownLocator(h)); });
      break;
    case kColumnName:
      byText([](const HitRecord& h) { return h.compounds.empty() ? std::string() : h.compounds[0].name; });
      break;
    case kColumnMatch: byNumber([](const HitRecord& h) { return h.match; }); break;
    case kColumnReverseMatch:
    case kColumnDistance:
    case kColumnDotProduct: byNumber([](const HitRecord& h) { return h.reverseMatch; }); break;
    case kColumnProbability: byNumber([](const HitRecord& h) { return h.probability; }); break;
    case kColumnSynonyms:
      // Equal synonym counts are decided by the other-database count; the next column uses the
      // same pair the other way round.
      byNumber([](const HitRecord& h) { return std::pair(h.synonymCount, h.otherDbCount); });
      break;
    case kColumnOtherDbs:
      byNumber([](const HitRecord& h) { return std::pair(h.otherDbCount, h.synonymCount); });
      break;
    default: {
      const int32_t k = column <= kLastScoreColumn ? ScoreColumnPosition(column) : -1;
      if (k >= 0) {
        // Scores go through SortableScore because a not-a-number compares false with everything
        // and would break the ordering the sort depends on.
        byNumber([k](const HitRecord& h) { return SortableScore(h.extraScores[static_cast<size_t>(k)]); });
      }
      break;
    }
  }

  sortColumn = column;
  sortDescending = desc;
  descending = desc;
  // Gives -1 when no valid row was current before the sort.
  currentRow = haveCurrent ? FindRowOfLocator(remembered) : -1;
  return true;
}

std::vector<int32_t> CHitsCB::GetVisibleColumns(const std::vector<int32_t>& selectedColumns) const {
  std::vector<int32_t> columns;
  if (searchType == kSearchStructureSimilarity) {
    SetStructureSimilarityColumns(columns);
  } else if (searchType == kSearchLibrarySpectrum) {
    SetLibrarySearchColumns(columns, SubType(), libraryOptions.reverse);
    // The column appears only when the search delivered that score.
    if (ScoreColumnPosition(kColumnMatchNoRi) < 0) std::erase(columns, kColumnMatchNoRi);
  } else {
    SetOtherSearchColumns(columns);
  }
  // The selection only removes columns. The order stays that of the default set, and a selected
  // column outside that set is not added.
  std::erase_if(columns, [&](int32_t c) {
    return std::find(selectedColumns.begin(), selectedColumns.end(), c) == selectedColumns.end();
  });
  return columns;
}

int32_t CHitsCB::GetVisibleColumn(int32_t position, const std::vector<int32_t>& selectedColumns) const {
  const std::vector<int32_t> columns = GetVisibleColumns(selectedColumns);
  // 0 is no column number, so callers can tell a position past the end from a real column.
  if (position < 0 || position >= static_cast<int32_t>(columns.size())) return 0;
  return columns[static_cast<size_t>(position)];
}

}  // namespace tolvan
