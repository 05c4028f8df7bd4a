/*
 * Turns engine values into the text rows of a substructure analysis and then into report lines.
 * ToPercentages runs first; its signed results are read from the end by PresentRows and from the
 * start by AbsentRows, so both rely on ascending input. Rows carry the index of their list entry,
 * through which the report fetches the description, so the same list has to be passed at each
 * step.
 */
#include "tolvan/substructure_info/substructure_rows.h"

#include <algorithm>
#include <cmath>

#include "tolvan/base/printf_format.h"

namespace tolvan {

namespace {

constexpr size_t kPresentReportRows = 20;
constexpr size_t kAbsentReportRows = 10;
constexpr size_t kMwRows = 4;
constexpr size_t kMaxChlorineBromineText = 2047;

// Checks the range before reading the entry; an index outside the list counts as not in use.
bool InUse(const SubstructureValue& v, const std::vector<SubstructureEntry>& list) {
  return v.index >= 0 && static_cast<size_t>(v.index) < list.size() && list[static_cast<size_t>(v.index)].selected;
}

// Indexes the list unchecked, so callers test InUse() first. A percentage of 100 is shown as 99,
// which keeps the cell at two digits.
SubstructureRow PercentRow(int32_t percent, const SubstructureValue& v, const std::vector<SubstructureEntry>& list) {
  return {FormatPrintfArgs("%2.2d", std::min(percent, 99)).text, list[static_cast<size_t>(v.index)].code, v.index};
}

}  // namespace

// The sign tells which side of one half the clamped value falls on, and the size how sure that is:
// 999 gives 100, 500 gives 50, 499 gives -50 and 0 gives -100. Results between -49 and 49 do not
// occur.
int32_t SubstructurePercent(int32_t engineValue) {
  const double present = std::clamp(engineValue, 0, 999) / 999.0;
  return present >= 0.5 ? static_cast<int32_t>(std::lround(100 * present))
                        : -static_cast<int32_t>(std::lround(100 * (1 - present)));
}

std::vector<SubstructureValue> ToPercentages(std::vector<SubstructureValue> pairs) {
  for (SubstructureValue& v : pairs) v.value = SubstructurePercent(v.value);
  return pairs;  // the order holds: the percentage grows with the value
}

std::vector<SubstructureRow> InUseRows(const std::vector<SubstructureEntry>& list) {
  std::vector<SubstructureRow> rows;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].selected) continue;
    rows.push_back({std::to_string(rows.size() + 1), list[i].code, static_cast<int32_t>(i)});
  }
  return rows;
}

std::vector<SubstructureRow> PresentRows(const std::vector<SubstructureValue>& percentages,
                                         const std::vector<SubstructureEntry>& list) {
  std::vector<SubstructureRow> rows;
  for (auto it = percentages.rbegin(); it != percentages.rend(); ++it)
    if (it->value > 0 && InUse(*it, list)) rows.push_back(PercentRow(it->value, *it, list));
  return rows;
}

std::vector<SubstructureRow> AbsentRows(const std::vector<SubstructureValue>& percentages,
                                        const std::vector<SubstructureEntry>& list) {
  std::vector<SubstructureRow> rows;
  for (const SubstructureValue& v : percentages) {
    // With ascending input the first non-negative value ends the absent ones; unsorted input would
    // lose rows here.
    if (v.value >= 0) break;
    if (InUse(v, list)) rows.push_back(PercentRow(-v.value, v, list));
  }
  return rows;
}

std::vector<MwRow> MwCandidateRows(const std::vector<int32_t>& mws, const std::vector<int32_t>& scores) {
  std::vector<MwRow> rows;
  // The shorter of the two vectors sets the limit, so neither is read past its end.
  const size_t n = std::min({mws.size(), scores.size(), kMwRows});
  for (size_t i = 0; i < n; ++i) {
    // Rounding comes before the zero test: 994 becomes 99, while 4 becomes 0 and leaves an empty
    // cell below the first row.
    const auto score = static_cast<int32_t>(std::lround(scores[i] / 10.0));
    const bool first = i == 0;
    rows.push_back({mws[i] != 0 || first ? std::to_string(mws[i]) : std::string(),
                    score != 0 || first ? std::to_string(score) : std::string()});
  }
  return rows;
}

SubstructureReportLines MakeSubstructureReportLines(const std::vector<SubstructureRow>& present,
                                                    const std::vector<SubstructureRow>& absent,
                                                    const std::vector<MwRow>& mw,
                                                    const std::vector<SubstructureEntry>& list,
                                                    const std::string& chlorineBromine) {
  SubstructureReportLines lines;
  const auto substructureLines = [&list](const std::vector<SubstructureRow>& rows, size_t most) {
    std::vector<std::string> out;
    for (size_t i = 0; i < std::min(rows.size(), most); ++i) {
      const std::string& description = list[static_cast<size_t>(rows[i].index)].description;
      out.push_back(std::to_string(i + 1) + "\t" + rows[i].number + "\t" + rows[i].name + ", " + description);
    }
    return out;
  };
  lines.present = substructureLines(present, kPresentReportRows);
  lines.absent = substructureLines(absent, kAbsentReportRows);
  for (size_t i = 0; i < mw.size(); ++i)
    lines.mw.push_back(std::to_string(i + 1) + "\t" + mw[i].mass + "\t" + mw[i].score);
  // The cut is made before splitting, so the last line may end in the middle.
  const std::string text = chlorineBromine.substr(0, kMaxChlorineBromineText);
  size_t at = 0;
  // The step moves `at` past the newline before searching again. "a\n\nb" gives "a", an empty line
  // and "b"; after a final newline nothing remains, so no empty line is added.
  for (size_t end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at))
    lines.chlorineBromine.push_back(text.substr(at, end - at));
  if (at < text.size()) lines.chlorineBromine.push_back(text.substr(at));
  return lines;
}

}  // namespace tolvan
