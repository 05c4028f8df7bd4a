#pragma once
// The formulas searched for during this run of the program, most recent first, and the
// last formula used. Not saved.

#include <string>
#include <vector>

namespace tolvan {

class FormulaHistory {
 public:
  // Before the formula page shows `formula`: an empty formula takes the last one used; a
  // formula that is not empty moves to the front (replacing an entry equal to it but for
  // letter case).
  void Settle(std::string& formula);
  // The page stored `formula`: it is the last one used now.
  void Remember(const std::string& formula) { lastUsed_ = formula; }
  // The sheet was cancelled: neither the formula nor the last one used is kept.
  void Forget(std::string& formula);

  const std::vector<std::string>& Entries() const { return entries_; }
  const std::string& LastUsed() const { return lastUsed_; }

 private:
  std::vector<std::string> entries_;
  std::string lastUsed_;
};

// The one history of the program.
FormulaHistory& ProgramFormulaHistory();

}  // namespace tolvan
