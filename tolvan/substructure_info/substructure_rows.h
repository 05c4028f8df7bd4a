#pragma once
// What the "Substructure Information" dialog lists and prints, without a window: the
// substructures in use, those the hits say are present or absent, the molecular-weight
// candidates, and the report's lines.

#include <cstdint>
#include <string>
#include <vector>

#include "tolvan/engine_client/import_items.h"
#include "tolvan/engine_client/search_context.h"

namespace tolvan {

struct SubstructureRow {
  std::string number;  // the first column: a running number or a percentage
  std::string name;    // the short name
  int32_t index = 0;   // the substructure's place in the list
};

// The engine scores a substructure 0..999 for how sure its hits make it present; the
// dialog shows a percentage, positive for present and negative for absent.
int32_t SubstructurePercent(int32_t engineValue);
// The pairs of the hit list's analysis (ascending) with their values as percentages.
std::vector<SubstructureValue> ToPercentages(std::vector<SubstructureValue> pairs);

// One row per substructure in use, numbered from 1.
std::vector<SubstructureRow> InUseRows(const std::vector<SubstructureEntry>& list);
// From the largest percentage down, every one above 0 of a substructure in use; from the
// smallest up while negative, every one of a substructure in use (shown negated). The
// percentage is cut to 99 and shown with two digits.
std::vector<SubstructureRow> PresentRows(const std::vector<SubstructureValue>& percentages,
                                         const std::vector<SubstructureEntry>& list);
std::vector<SubstructureRow> AbsentRows(const std::vector<SubstructureValue>& percentages,
                                        const std::vector<SubstructureEntry>& list);

struct MwRow {
  std::string mass;
  std::string score;  // percent: the engine's tenths divided by ten
};
// The first four candidates; a zero mass or score is an empty cell except in the first row.
std::vector<MwRow> MwCandidateRows(const std::vector<int32_t>& mws, const std::vector<int32_t>& scores);

// The report's lines: the first 20 present and 10 absent rows ("n\tpercent\tname,
// description"), every candidate ("n\tmass\tscore"), and the chlorine and bromine text
// (at most 2047 characters) a line each.
struct SubstructureReportLines {
  std::vector<std::string> present, absent, mw, chlorineBromine;
};
SubstructureReportLines MakeSubstructureReportLines(const std::vector<SubstructureRow>& present,
                                                    const std::vector<SubstructureRow>& absent,
                                                    const std::vector<MwRow>& mw,
                                                    const std::vector<SubstructureEntry>& list,
                                                    const std::string& chlorineBromine);

}  // namespace tolvan
