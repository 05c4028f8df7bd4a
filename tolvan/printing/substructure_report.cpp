/*
 * Prints four text sections one after another as a state machine that outlives the page:
 * `section_` tells which list is being printed and `lineIndex_` which of its lines comes next.
 * Begin measures the line height and tab stops, which PrintPage relies on. PrintPage draws one
 * step at a time while there is room, so a section cut off by the page end resumes on the next
 * page. The first three sections share PrintSectionLine; the last has no column header and ends
 * the print.
 */
#include "tolvan/printing/substructure_report.h"

#include <string_view>

#include "tolvan/base/printf_format.h"
#include "tolvan/printing/report_print_job.h"

namespace tolvan {

namespace {

constexpr std::string_view kListHeader = "Number Probability Short Name And Description";
constexpr std::string_view kMwHeader = "Number MW    Probability";

}  // namespace

CPrintSubstructureIdent::CPrintSubstructureIdent(const std::string& patternName, const std::vector<std::string>& present,
                                                 const std::vector<std::string>& absent,
                                                 const std::vector<std::string>& mwInfo,
                                                 const std::vector<std::string>& halogenInfo)
    : caption_("Search Pattern: " + patternName),
      present_(present),
      absent_(absent),
      mwInfo_(mwInfo),
      halogenInfo_(halogenInfo) {}

void CPrintSubstructureIdent::Begin(canvas::Canvas& c, PrintInfo& info) {
  (void)info;  // the last page stays open: PrintPage ends the print
  lineHeight_ = ReportLineHeight(c);
  // Tab stops are the widths of the header up to its next column: 7 characters are "Number ", 19
  // are "Number Probability ". Values thus line up under their titles in a proportional font too.
  listTabs_[0] = c.TextExtent(kListHeader.substr(0, 7)).width;
  listTabs_[1] = c.TextExtent(kListHeader.substr(0, 19)).width;
  mwTabs_[0] = c.TextExtent(kMwHeader.substr(0, 7)).width;
  mwTabs_[1] = c.TextExtent(kMwHeader.substr(0, 13)).width;
}

// `lineIndex_` -2 draws the heading, -1 the column header, and 0 upwards the lines. With two lines
// the calls run through -2, -1, 0 and 1, and the fourth returns false. An empty list still gets
// its heading and column header.
bool CPrintSubstructureIdent::PrintSectionLine(const char* heading, int& y, canvas::Canvas& c,
                                               const std::vector<std::string>& lines, const char* columnHeader,
                                               const int (&tabs)[2], int x) {
  const int L = lineHeight_;
  if (lineIndex_ == -2) {
    c.DrawText(x, y, heading, canvas::HAlign::kLeft, canvas::VAlign::kTop);
    y += 2 * L;
  } else if (lineIndex_ == -1) {
    c.DrawText(x, y, columnHeader, canvas::HAlign::kLeft, canvas::VAlign::kTop);
    y += L;
  } else if (lineIndex_ >= 0 && static_cast<size_t>(lineIndex_) < lines.size()) {
    // The first two tabs go to the two tab stops; later ones stay as blanks.
    const std::string& line = lines[static_cast<size_t>(lineIndex_)];
    size_t at = 0;
    // "1\t95\tPhenyl ring" gives "1" at x, "95" at x + tabs[0] and "Phenyl ring" at x + tabs[1].
    for (int field = 0; at <= line.size(); ++field) {
      const size_t tab = field < 2 ? line.find('\t', at) : std::string::npos;
      std::string text = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
      if (field >= 2) {
        for (char& ch : text) {
          if (ch == '\t') ch = ' ';
        }
      }
      c.DrawText(x + (field == 0 ? 0 : tabs[field - 1]), y, text, canvas::HAlign::kLeft, canvas::VAlign::kTop);
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    y += L;
  }
  ++lineIndex_;
  // The cast keeps the comparison signed; against an unsigned size, -1 would count as huge and end
  // the section after its heading.
  if (lineIndex_ < static_cast<int>(lines.size())) return true;
  y += L;  // a blank line after the section
  return false;
}

void CPrintSubstructureIdent::PrintPage(canvas::Canvas& c, PrintInfo& info) {
  const canvas::Rect& D = info.drawRect;
  const int L = lineHeight_;
  if (L <= 0 || D.Height() < 3 * L) {
    info.continuePrinting = false;
    return;
  }
  const std::string title = FormatPrintfArgs("** Substructure Report Page %d **", info.currentPage).text;
  c.DrawTextInBox(canvas::Rect{D.left, D.top, D.right, D.top + L}, title, canvas::HAlign::kCenter,
                  canvas::VAlign::kTop);
  int y = D.top + 2 * L;
  // Only page 1 resets the position; later pages carry on from where the previous one stopped.
  if (info.currentPage == 1) {
    c.DrawText(D.left, y, caption_, canvas::HAlign::kLeft, canvas::VAlign::kTop);
    y += 2 * L;
    section_ = 0;
    lineIndex_ = -2;
  }
  while (info.continuePrinting && D.bottom - y > L) {
    switch (section_) {
      case 0:
        if (!PrintSectionLine("Structures present:", y, c, present_, kListHeader.data(), listTabs_, D.left)) {
          section_ = 1;
          lineIndex_ = -2;
        }
        break;
      case 1:
        if (!PrintSectionLine("Structures absent:", y, c, absent_, kListHeader.data(), listTabs_, D.left)) {
          section_ = 2;
          lineIndex_ = -2;
        }
        break;
      case 2:
        if (!PrintSectionLine("MW(Nominal Mass)Information:", y, c, mwInfo_, kMwHeader.data(), mwTabs_, D.left)) {
          section_ = 3;
          // Starts at -1, not -2, as this section has a heading but no column header.
          lineIndex_ = -1;
        }
        break;
      default:
        if (lineIndex_ == -1) {
          c.DrawText(D.left, y, "Clorine and/or Bromine Information:", canvas::HAlign::kLeft, canvas::VAlign::kTop);
          y += 2 * L;
          lineIndex_ = 0;
          // Ending here spares a further page bearing only the title when the heading was the last
          // thing to fit.
          if (halogenInfo_.empty()) info.continuePrinting = false;
          break;
        }
        if (lineIndex_ >= 0 && static_cast<size_t>(lineIndex_) < halogenInfo_.size()) {
          c.DrawText(D.left, y, halogenInfo_[static_cast<size_t>(lineIndex_)], canvas::HAlign::kLeft,
                     canvas::VAlign::kTop);
          y += L;
        }
        if (++lineIndex_ >= static_cast<int>(halogenInfo_.size())) info.continuePrinting = false;
        break;
    }
  }
}

}  // namespace tolvan
