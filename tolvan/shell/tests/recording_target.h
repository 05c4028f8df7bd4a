/*
 * Turns each hand-over call into one text line, a keyword and then its argument if it has one, and
 * keeps the lines in call order for a test to compare.
 */
#pragma once
// A hand-over target that writes one line for each request it receives.

#include <string>
#include <vector>

#include "tolvan/shell/hand_over.h"

namespace tolvan {

class RecordingTarget : public HandOverTarget {
 public:
  std::vector<std::string> lines;

  void ReplaceStartFlags(int32_t flags) override { Add("flags " + std::to_string(flags)); }
  void LoadStructureFile(const std::string& path) override { Add("structure " + path); }
  void ActivateOrRunAutomation() override { Add("activate"); }
  void RunMolecularWeightRequest(int32_t mw) override { Add("mw " + std::to_string(mw)); }
  void ShowArchiveSpectrum(int32_t number) override { Add("archive " + std::to_string(number)); }
  // The numbers 5 and 7 give "registry 5 7"; an empty list gives "registry" alone.
  void ReceiveRegistryNumbers(std::vector<int32_t> numbers) override {
    std::string line = "registry";
    for (int32_t n : numbers) line += " " + std::to_string(n);
    Add(line);
  }

 protected:
  // Every override ends here, so a subclass can change the recording in one place.
  virtual void Add(const std::string& line) { lines.push_back(line); }
};

}  // namespace tolvan
