/*
 * Keeps one in-memory list of formulas, newest first, beside a separate last-used formula that
 * fills in when the page would open empty.
 */
#include "tolvan/options_sheet/formula_history.h"

#include <algorithm>
#include <cctype>

namespace tolvan {

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

void FormulaHistory::Settle(std::string& formula) {
  if (formula.empty()) formula = lastUsed_;
  if (formula.empty()) return;
  const auto same = std::find_if(entries_.begin(), entries_.end(),
                                 [&formula](const std::string& entry) { return EqualIgnoringCase(entry, formula); });
  // Erasing before inserting keeps one entry per formula, spelled as last given: "ch4" replaces
  // "CH4" and moves to the front.
  if (same != entries_.end()) entries_.erase(same);
  entries_.insert(entries_.begin(), formula);
}

void FormulaHistory::Forget(std::string& formula) {
  formula.clear();
  // Without this the next Settle would bring the cancelled formula back; the entries stay.
  lastUsed_.clear();
}

FormulaHistory& ProgramFormulaHistory() {
  static FormulaHistory history;
  return history;
}

}  // namespace tolvan
