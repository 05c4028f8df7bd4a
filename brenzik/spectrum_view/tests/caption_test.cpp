// The caption of the spectrum pane: each part present or absent.
#include <gtest/gtest.h>

#include "brenzik/spectrum_view/caption.h"

namespace brenzik {
namespace {

TEST(SpectrumCaption, NamesFormulaMassNumbersAndPrecursorType) {
  struct Case {
    CaptionFacts facts;
    const char* caption;
  } cases[] = {
      {{"C6H6", true, 78, 0, 71432, 0, ""}, "Mass Spectrum for C6H6; Mass = 78; CAS = 71-43-2"},
      {{"C6H6", false, 0, 0, 0, 1234, ""}, "Mass Spectrum for C6H6; Kesp# = 1234"},
      {{"C6H12O6(H)", true, 181.0634, 4, 0, 0, "[M+H]+"}, "Mass Spectrum for C6H12O6(H); Mass = 181.0634; [M+H]+"},
      {{"", false, 0, 0, 0, 0, ""}, "Mass Spectrum"},  // a pasted peak list
      {{"", true, 146, 0, 0, 0, ""}, "Mass Spectrum; Mass = 146"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpectrumCaption(c.facts), c.caption);
}

}  // namespace
}  // namespace brenzik
