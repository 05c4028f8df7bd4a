#pragma once
// The score histogram of a library search (search type 8) or a structure similarity
// search (type 9): hit scores on the 0 to 1000 scale counted in bins of equal width, best
// scores at the left, drawn as bars on a linear or logarithmic count scale with one bin
// highlighted, and the bin under a mouse click.

#include <cstdint>
#include <vector>

#include "common/canvas/canvas.h"

namespace tolvan {

// Bin k holds the scores s with maxScore - (k + 1) binWidth < s <= maxScore - k binWidth.
struct HistogramData {
  std::vector<int32_t> counts;
  int32_t binWidth = 0;
  int32_t binCount = 0;
  int32_t maxCount = 0;
  bool autoRange = true;
  int32_t minScore = 0;
  int32_t maxScore = 1000;
};

// Counts the scores of a hit list of `searchType`; with `autoRange` the range is 0 to 1000
// and its lower end is afterwards moved up to a round score below the lowest filled bin.
// False, with no bins, for other search types, a bin width outside 1..1000, a range whose
// low end is not below its high end, or when no score falls in the range.
bool BuildScoreHistogram(bool autoRange, int32_t minScore, int32_t searchType, const std::vector<int32_t>& scores,
                         HistogramData& data, int32_t binWidth, int32_t maxScore);

// Draws the histogram into `rect`; `selectedScore` names the highlighted bin (none when it
// is negative).
void DrawScoreHistogram(const canvas::Rect& rect, const HistogramData& data, canvas::Canvas& c,
                        int32_t selectedScore, canvas::Color axisColor, canvas::Color barColor,
                        canvas::Color selectedColor, bool logScale);

// The upper score of the bin whose bar contains `point`; 0 when none does.
int32_t HistogramScoreAtPoint(canvas::Canvas& c, const HistogramData& data, const canvas::Rect& rect, bool logScale,
                              canvas::Point point);

}  // namespace tolvan
