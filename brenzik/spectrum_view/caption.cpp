/*
 * Builds the caption by appending the parts that are present, each with its own leading "; ", so a
 * missing part leaves no stray separator.
 */
#include "brenzik/spectrum_view/caption.h"

#include <algorithm>
#include <cstdio>

#include "brenzik/document/text_utilities.h"

namespace brenzik {

std::string SpectrumCaption(const CaptionFacts& f) {
  std::string caption = f.ionFormula.empty() ? "Mass Spectrum" : "Mass Spectrum for " + f.ionFormula;
  char text[64];
  if (f.hasMolecularWeight) {
    // The clamp bounds the digits: decimals of 12 prints 8, and -1 prints none.
    std::snprintf(text, sizeof text, "; Mass = %.*f", std::clamp(f.decimals, 0, 8), f.parentIonMass);
    caption += text;
  }
  // A CAS number wins; the registry number appears only without one.
  if (f.casNumber != 0) {
    caption += "; CAS = " + FormatCasNumber(f.casNumber);
  } else if (f.registryNumber != 0) {
    std::snprintf(text, sizeof text, "; Kesp# = %ld", static_cast<long>(f.registryNumber));
    caption += text;
  }
  if (!f.precursorType.empty()) caption += "; " + f.precursorType;
  return caption;
}

}  // namespace brenzik
