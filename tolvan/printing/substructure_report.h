#pragma once
// The substructure report of the substructure analysis: the search pattern, the
// substructures judged present and absent, the molecular-weight information and the
// chlorine/bromine information as text lists, page after page until the lists are done.

#include <string>
#include <vector>

#include "tolvan/printing/print_job.h"

namespace tolvan {

class CPrintSubstructureIdent : public PrintJob {
 public:
  // The present, absent and MW lines are tab-separated (number, value, text); the caller
  // keeps the lists alive while the job prints.
  CPrintSubstructureIdent(const std::string& patternName, const std::vector<std::string>& present,
                          const std::vector<std::string>& absent, const std::vector<std::string>& mwInfo,
                          const std::vector<std::string>& halogenInfo);

  void Begin(canvas::Canvas& c, PrintInfo& info) override;
  void PrintPage(canvas::Canvas& c, PrintInfo& info) override;

 private:
  // One line of a list section at the cursor; false when the section is done.
  bool PrintSectionLine(const char* heading, int& y, canvas::Canvas& c, const std::vector<std::string>& lines,
                        const char* columnHeader, const int (&tabs)[2], int x);

  std::string caption_;
  const std::vector<std::string>& present_;
  const std::vector<std::string>& absent_;
  const std::vector<std::string>& mwInfo_;
  const std::vector<std::string>& halogenInfo_;
  int lineIndex_ = 0;
  int lineHeight_ = 0;
  int section_ = 0;
  int listTabs_[2] = {0, 0};
  int mwTabs_[2] = {0, 0};
};

}  // namespace tolvan
