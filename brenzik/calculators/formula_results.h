#pragma once
// The Formula Calculator's result list without Qt: the request run through the formula
// engine, the heading text, the display order with its sort keys and the sort by a heading
// column, the column under a point, the column widths, and the drawing of rows and heading
// through the drawing interface (the same drawing serves the screen and the printer).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "brenzik/chem/formula_engine.h"
#include "common/canvas/canvas.h"

namespace brenzik {

inline constexpr int kUnitPpm = 2, kUnitMda = 3;

// What the pane asks for.
struct FormulaRequest {
  int formulaOrElemLst = 0;  // 0 parent formula, 1 element list
  int mwOrLoss = 0;          // 0 ions, 1 neutral losses
  int unit = kUnitPpm;
  double chargeCorrection = 0;
  double ppm = 5;            // tolerance in ppm
  bool lowResolution = false;  // the window is in Low Res (unit masses)
  // Losses: the parent ion's measured m/z (a precursor) when the formula is the compound's;
  // 0 counts losses from the formula's mass.
  double parentIonMz = 0;
};

std::string FormatElectronParity(int figure, bool loss, bool elementList);
std::string FormatRdbValue(int shownPlusTwo);
// The deviation of the last column ("%.1f" below 10, else whole numbers).
std::string FormatDeviation(double mass, double reference, int unit);

// Column layout of one target (0 screen, 1 printer).
struct ResultColumns {
  std::array<int, 20> widths{};
  int digitCell = 0;
  int massInteger = 0, massFraction = 0, lastInteger = 0, lastFraction = 0;
};

class FormulaResultList {
 public:
  explicit FormulaResultList(FormulaEngine& engine) : engine_(engine) {}

  // Runs the request for the formula (or element list) and mass texts and refills the list.
  void CalculateIntoList(std::string_view formulaText, std::string_view massText, const FormulaRequest& request);

  // The same in three steps, so that the search can run on another thread: the request set
  // up on a copy of this list's engine (reads the element tables), the search on that copy
  // (any thread; the element tables must stay as they are meanwhile), and its candidates
  // taken into this list.
  struct Search {
    FormulaEngine engine;
    FormulaRequest request;
    std::string formula, massText;
    int result = 0;
  };
  Search PrepareSearch(std::string_view formulaText, std::string_view massText, const FormulaRequest& request) const;
  static void RunSearch(Search& search);
  void TakeSearch(const Search& search);

  int Count() const { return engine_.formulaCount; }
  // The last calculation stopped at the engine's candidate limit: the list holds only the
  // formulas found up to there.
  bool Partial() const { return Count() > 0 && engine_.partialList != 0; }
  // For the user: why the last calculation listed nothing, or that its list is cut and how to
  // narrow the search; empty when it listed every formula or was not asked for any.
  const std::string& notice() const { return notice_; }
  int ElementColumns() const { return Count() > 0 ? engine_.elementCount : 0; }
  const std::string& HeadingText() const { return heading_; }
  std::vector<std::string> HeadingFields() const;
  // Result index shown in display row `row`.
  int ResultAt(int row) const { return order_[static_cast<size_t>(row)]; }
  std::string FormulaAt(int row) const;
  double MassAt(int row) const { return engine_.masses[static_cast<size_t>(ResultAt(row))]; }
  double Reference() const;
  const FormulaRequest& request() const { return request_; }
  int sortColumn() const { return sortColumn_; }
  int pressedColumn() const { return pressedColumn_; }
  void SetHorizontalOffset(int offset) { offset_ = offset; }

  void SortResults();
  // Sorts by heading column `column` (1-based); returns the new row of the result shown in
  // `selectedRow`, -1 for the formula column, -99 beyond the last column.
  int SortByColumn(int column, bool descendingWish, int selectedRow);
  // 1-based column at heading x (the list's horizontal offset added), 0 beyond the last.
  int ColumnAt(int x) const;
  // Mouse on the heading: 513 press, 512 move, 514 release, 0 left; returns the column to
  // act on (release), the newly pressed column, 0 or -1.
  int TrackHeadingMouse(int message, int x, bool inside);

  // Measures the columns with the canvas's font; returns the table width + 1.
  int MeasureColumns(canvas::Canvas& c, int target);
  const ResultColumns& columns(int target) const { return layout_[static_cast<size_t>(target)]; }
  void DrawRow(canvas::Canvas& c, const canvas::Rect& rect, int row, bool selected, int target,
               canvas::Color background, canvas::Color text) const;
  // Returns the number of heading fields drawn.
  int DrawHeading(canvas::Canvas& c, const canvas::Rect& rect, int target, canvas::Color background, canvas::Color text) const;

 private:
  void BuildHeadingText();
  void BuildNotice(std::string_view formulaText, std::string_view massText);
  std::string SortKeyOf(int result) const;

  FormulaEngine& engine_;
  FormulaRequest request_;
  std::string heading_;
  std::string notice_;
  std::array<int, 30> keys_{};  // positions 1..29
  std::vector<int> order_ = std::vector<int>(kMaxCandidates);
  int sortColumn_ = -1;
  int pressedColumn_ = -1;
  int offset_ = 0;
  std::array<ResultColumns, 2> layout_{};
};

// Draws a heading cell: state 0 raised, 1 pressed, -1 flat; the text cut with "..." to fit.
void DrawHeadingCell(canvas::Canvas& c, const canvas::Rect& cell, std::string_view text, int state, int target);
// Draws `text` one character per cell, the part before `align` right-aligned to cell column
// `alignColumn`; returns the x offset after the last character.
int DrawAlignedNumber(canvas::Canvas& c, std::string_view text, char align, int x, int y, int cell, int alignColumn);

// The printout title: "m = M Formula Calculation for F (Parent = P)".
std::string FormulaPrintTitle(std::string_view massText, std::string_view formulaText, std::string_view parentLabel);
// Prints title and table into `page`; a cut list's notice goes under the title.
void PrintFormulaCalculation(canvas::Canvas& c, const canvas::Rect& page, const std::string& title,
                             FormulaResultList& list);

}  // namespace brenzik

namespace brenzik {

// "%.*f" with the zeros after the decimal point removed (and the point when nothing follows).
std::string TrimmedNumber(double value, int decimals);
// The parent label's mass of a formula text: its monoisotopic mass plus the charge
// correction, 0 when the text is no formula.
double ParentMassFromFormula(std::string_view text, double chargeCorrection);
// The nominal mass of a formula text (the mass numbers of its atoms' most abundant
// isotopes), 0 when the text is no formula.
double NominalMassFromFormula(std::string_view text);
// A tolerance as the box shows it: one decimal below 10, else a whole number.
std::string ToleranceText(double value);
// The formula field's filter: leading blanks go, and the first character that a formula or
// element list cannot hold is deleted; `caret` moves left with a deletion before it.
std::string FilterFormulaText(std::string_view text, int& caret);

}  // namespace brenzik

namespace brenzik {

// The status prompt for the mouse over the result list (inHeading false) or its heading at
// 1-based `column` (0 none); empty for the idle text.
std::string ResultListPrompt(bool inHeading, int column, bool hasResults, bool loss, bool elementList, bool ppm);

}  // namespace brenzik
