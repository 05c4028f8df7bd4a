#pragma once
// Public EI spectra for the compare tests, read once, and a reader that serves them by
// locator: spectrum i of ei.msp is id i + 1 in whichever library the locator names, its
// locator set to match. Locators the reader should refuse name id 0.

#include <gtest/gtest.h>

#include <vector>

#include "tolvan/compare/compare_document.h"
#include "platform/testing/test_support.h"
#include "tolvan/engine_client/spectrum.h"

namespace tolvan::compare_testing {

// The spectra of ei.msp; empty when the public data is missing.
const std::vector<Spectrum>& EiSpectra();

SpectrumLocator Loc(int32_t id, int8_t library = 0);
// The ids of the document's entries, in its order.
std::vector<int32_t> Ids(const CompareDocument& document);
// Reads EiSpectra()[id - 1] with the locator's library; false for id 0 or past the end.
CompareSpectrumReader EiReader(int* reads = nullptr);

#define REQUIRE_EI_SPECTRA()                                                                        \
  if (::tolvan::compare_testing::EiSpectra().empty())                                              \
  SKIP_OR_FAIL_WITHOUT_DATA("ei.msp")

}  // namespace tolvan::compare_testing
