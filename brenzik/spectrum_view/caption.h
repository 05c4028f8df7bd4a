#pragma once
// The caption of the spectrum pane and of its printed page: the compound's ion formula, its
// parent ion mass, its CAS or registry number and its precursor type.

#include <cstdint>
#include <string>

namespace brenzik {

struct CaptionFacts {
  std::string ionFormula;
  bool hasMolecularWeight = false;
  double parentIonMass = 0;
  int decimals = 0;
  int32_t casNumber = 0;
  int32_t registryNumber = 0;
  std::string precursorType;
};

std::string SpectrumCaption(const CaptionFacts& facts);

}  // namespace brenzik
